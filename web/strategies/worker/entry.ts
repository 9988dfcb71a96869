// The strategy worker's module entry.
import { readBuildSettings } from '../../app/build_settings';
import { startStrategyWorker } from './strategy_worker';
// the kinds register themselves with the engine registry when loaded
import './kinds';

const build = readBuildSettings(import.meta.env as unknown as Record<string, string | undefined>);
startStrategyWorker(self as unknown as Parameters<typeof startStrategyWorker>[0], {
  env: build.env,
  restApiBase: build.restBaseUrl,
  wsApiBase: build.streamUrl,
});
