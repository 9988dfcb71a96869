// The strategy worker's module entry.
import { readBuildSettings } from '../../services/build_settings';
import { withTestSettings, workerTestSettings } from '../../services/test_settings';
import { startStrategyWorker } from './strategy_worker';
import { testStrategyClock } from './test_clock';
// the kinds register themselves with the engine registry when loaded
import './kinds';

// with the test settings its page started with, if any (test_settings.ts)
const testSettings = workerTestSettings(self.location.href);
const build = readBuildSettings(withTestSettings(import.meta.env as unknown as Record<string, string | undefined>, testSettings));
// the strategies' clock a browser check steps, when its settings ask; a build for a real exchange leaves this out
const clock = import.meta.env.QUARVEL_REST_URL ? null : testStrategyClock(testSettings);
startStrategyWorker(
  self as unknown as Parameters<typeof startStrategyWorker>[0],
  { env: build.env, restApiBase: build.restBaseUrl, wsApiBase: build.streamUrl },
  clock ? { clock } : {},
);
