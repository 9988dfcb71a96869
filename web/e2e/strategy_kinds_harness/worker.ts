// The strategy worker of the kinds harness: the product's worker on the testbed named in its address.
// With `now` in its address its time stands at that instant and moves only when the page steps it
// (every timer of the worker, the strategies' and the stream's alike, fires in its step), so that a
// run of minutes takes as long as its work. The page may freeze the strategies' clock before it
// kills the worker.
import { clock, settle } from './clock_boot';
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

type HarnessMessage = { kind: 'harness-freeze' } | { kind: 'harness-step'; id: number; to: number; barrier: number };

const answer = self.onmessage;
self.onmessage = (event: MessageEvent) => {
  const message = event.data as HarnessMessage | null;
  if (message?.kind === 'harness-freeze') frozen = true;
  else if (message?.kind === 'harness-step') void step(message);
  else answer?.call(self, event);
};

/** Once the frames before the barrier are handled, every timer due by `to` fires, each one's work coming to rest. */
async function step(message: Extract<HarnessMessage, { kind: 'harness-step' }>): Promise<void> {
  await settle(message.barrier);
  if (clock) await clock.step(message.to, () => settle());
  self.postMessage({ kind: 'harness-stepped', id: message.id });
}
