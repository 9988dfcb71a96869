// The harness's strategy worker: the product's worker on the testbed named in its address, with the
// test-only fixed-slices kind. With `now` in its address its time stands at that instant and moves
// only when the page steps it (installed first, before any module of the worker is evaluated).
import { serveSteps } from '../stepped_worker_boot';
import { startStrategyWorker } from '../../strategies/worker/strategy_worker';
import '../../strategies/worker/kinds';
import '../../strategies/testing/fixed_slices';

const params = new URL(self.location.href).searchParams;
startStrategyWorker(self as unknown as Parameters<typeof startStrategyWorker>[0], {
  env: 'mainnet',
  restApiBase: params.get('rest') ?? '',
  wsApiBase: params.get('ws') ?? '',
});
serveSteps();
