// The strategy worker's module entry.
import { readBuildSettings } from '../../app/build_settings';
import { withTestSettings, workerTestSettings } from '../../app/test_settings';
import { startStrategyWorker } from './strategy_worker';
// the kinds register themselves with the engine registry when loaded
import './kinds';

// with the test settings its page started with, if any (test_settings.ts)
const build = readBuildSettings(withTestSettings(import.meta.env as unknown as Record<string, string | undefined>, workerTestSettings(self.location.href)));
startStrategyWorker(self as unknown as Parameters<typeof startStrategyWorker>[0], {
  env: build.env,
  restApiBase: build.restBaseUrl,
  wsApiBase: build.streamUrl,
});
