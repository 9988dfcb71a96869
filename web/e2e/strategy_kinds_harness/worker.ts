// The strategy worker of the kinds harness: the product's worker on the testbed named in its address.
// With `now` in its address its time stands at that instant and moves only when the page steps it
// (every timer of the worker, the strategies' and the stream's alike, fires in its step), so that a
// run of minutes takes as long as its work. The page may freeze the strategies' clock before it
// kills the worker.
import { serveSteps } from '../stepped_worker_boot';
import { startStrategyWorker } from '../../strategies/worker/strategy_worker';
import '../../strategies/worker/kinds';

const params = new URL(self.location.href).searchParams;
// once frozen (before the page kills this worker) no timer of the strategies' clock fires again: the
// operation under way ends on the stream's answers, and no step starts a new order
let frozen = false;

startStrategyWorker(
  self as unknown as Parameters<typeof startStrategyWorker>[0],
  { env: 'mainnet', restApiBase: params.get('rest') ?? '', wsApiBase: params.get('ws') ?? '' },
  {
    clock: {
      now: () => Date.now(),
      setTimeout: (fn: () => void, ms: number) =>
        setTimeout(() => {
          if (!frozen) fn();
        }, ms),
      clearTimeout: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
    },
  },
);

serveSteps(() => {
  frozen = true;
});
