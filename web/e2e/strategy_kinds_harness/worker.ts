// The strategy worker of the kinds harness: the product's worker on the testbed named in its address,
// its strategies' clock running `rate` times faster than the machine's from `base` (ms) on, so that
// a run of minutes takes seconds; every worker of one page life shares that time line. The stream
// and the signer keep the machine's time. The page may freeze that clock before it kills the worker.
import { startStrategyWorker } from '../../strategies/worker/strategy_worker';
import '../../strategies/worker/kinds';

const params = new URL(self.location.href).searchParams;
const rate = Math.max(1, Number(params.get('rate') ?? '1'));
const base = Number(params.get('base') ?? '0') || Date.now();
// once frozen (before the page kills this worker) no timer of the strategies' clock fires again: the
// operation under way ends on the stream's answers, and no step starts a new order
let frozen = false;

startStrategyWorker(
  self as unknown as Parameters<typeof startStrategyWorker>[0],
  { env: 'mainnet', restApiBase: params.get('rest') ?? '', wsApiBase: params.get('ws') ?? '' },
  {
    clock: {
      now: () => Math.round(base + (Date.now() - base) * rate),
      setTimeout: (fn: () => void, ms: number) =>
        setTimeout(() => {
          if (!frozen) fn();
        }, ms / rate),
      clearTimeout: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
    },
  },
);

const answer = self.onmessage;
self.onmessage = (event: MessageEvent) => {
  if ((event.data as { kind?: string } | null)?.kind === 'harness-freeze') frozen = true;
  else answer?.call(self, event);
};
