// Installs the stepped clock named in a harness worker's address (`now`, ms) before any other module
// of the worker is evaluated (imported first by the harness's worker.ts), and follows what the worker has under way:
// requests and their bodies, database transactions, zero-delay timers, pings without their pong, so
// that a step lets the work each timer starts come to rest before the next fires. A barrier frame
// the test sends down the worker's stream says that every frame sent before it has been handled.
import { installSteppedClock, type SteppedClock } from './stepped_clock';

const params = new URL(self.location.href).searchParams;
const start = Number(params.get('now'));
export const clock: SteppedClock | null = start > 0 ? installSteppedClock(start, self) : null;

// the machine's timer, taken after the install: a zero delay runs at once
const turn = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });

let busy = 0;
// the settle waiting for a change of what is under way
let wake: (() => void) | null = null;
const changed = () => {
  const w = wake;
  wake = null;
  w?.();
};
const tracked = async <T>(work: () => Promise<T>): Promise<T> => {
  busy++;
  try {
    return await work();
  } finally {
    busy--;
    changed();
  }
};

if (clock) {
  const realFetch = self.fetch.bind(self);
  self.fetch = ((...args: Parameters<typeof fetch>) => tracked(() => realFetch(...args))) as typeof fetch;
  for (const name of ['json', 'text', 'arrayBuffer', 'blob'] as const) {
    const read = Response.prototype[name] as (this: Response) => Promise<unknown>;
    Object.defineProperty(Response.prototype, name, {
      configurable: true,
      writable: true,
      value(this: Response) {
        return tracked(() => read.call(this));
      },
    });
  }
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (this: IDBDatabase, ...args: Parameters<IDBDatabase['transaction']>) {
    const tx = transaction.apply(this, args);
    busy++;
    let open = true;
    const end = () => {
      if (open) busy--;
      open = false;
      changed();
    };
    tx.addEventListener('complete', end);
    tx.addEventListener('abort', end);
    return tx;
  } as IDBDatabase['transaction'];
}

let barrier = 0;
let pingsOut = 0;
// barriers come on the account's orders channel: without a socket subscribed to it none is awaited
let subscribedSockets = 0;
const RealSocket = self.WebSocket;
if (clock) {
  class HarnessSocket extends RealSocket {
    private pings = 0;
    private subscribed = false;
    constructor(url: string | URL, protocols?: string | string[]) {
      super(url, protocols);
      // the first listener: a barrier is the test's, never the stream's
      this.addEventListener('message', (event: MessageEvent) => {
        if (typeof event.data !== 'string') return;
        if (event.data.includes('"update/harness_barrier"')) {
          barrier = Math.max(barrier, Number((JSON.parse(event.data) as { barrier: number }).barrier));
          event.stopImmediatePropagation();
          changed();
        } else if (!this.subscribed && event.data.includes('"subscribed/account_all_orders"')) {
          // the exchange has taken the subscription: the barriers published from now on come here
          this.subscribed = true;
          subscribedSockets++;
        } else if (this.pings > 0 && event.data.includes('"pong"') && (JSON.parse(event.data) as { type?: string }).type === 'pong') {
          this.pings--;
          pingsOut--;
          changed();
        }
      });
      this.addEventListener('close', () => {
        if (this.subscribed) subscribedSockets--;
        this.subscribed = false;
        pingsOut -= this.pings;
        this.pings = 0;
        changed();
      });
    }
    override send(data: Parameters<WebSocket['send']>[0]): void {
      if (typeof data === 'string' && data.includes('"ping"') && (JSON.parse(data) as { type?: string }).type === 'ping') {
        this.pings++;
        pingsOut++;
      }
      if (this.subscribed && typeof data === 'string' && data.includes('"unsubscribe"') && data.includes('account_all_orders')) {
        this.subscribed = false;
        subscribedSockets--;
        changed();
      }
      super.send(data);
    }
  }
  self.WebSocket = HarnessSocket as unknown as typeof WebSocket;
}

/**
 * Resolves once the barrier `wanted` (0: none) has come down the stream and nothing is under way
 * for two turns of the event loop in a row (a promise chain that goes on starts its next request
 * within one).
 */
export async function settle(wanted = 0): Promise<void> {
  const waiting = () => busy > 0 || pingsOut > 0 || (barrier < wanted && subscribedSockets > 0);
  let quiet = 0;
  while (quiet < 2) {
    // a request, a transaction, a pong or the barrier: woken when it ends or comes
    if (waiting()) await new Promise<void>((resolve) => (wake = resolve));
    else await turn();
    quiet = !waiting() && (clock?.pending() ?? 0) === 0 ? quiet + 1 : 0;
  }
}

type StepMessage = { kind: 'harness-freeze' } | { kind: 'harness-step'; id: number; to: number; barrier: number };

/**
 * Answers the page's steps (and `harness-freeze`, when `freeze` is given) ahead of the worker's own
 * message handler, which must be installed already: once the frames before the step's barrier are
 * handled, every timer due by its time fires, each one's work coming to rest, and the page is told.
 */
export function serveSteps(freeze?: () => void): void {
  const answer = self.onmessage;
  self.onmessage = (event: MessageEvent) => {
    const message = event.data as StepMessage | null;
    if (message?.kind === 'harness-freeze' && freeze) freeze();
    else if (message?.kind === 'harness-step') void step(message);
    else answer?.call(self, event);
  };
}

async function step(message: Extract<StepMessage, { kind: 'harness-step' }>): Promise<void> {
  await settle(message.barrier);
  if (clock) await clock.step(message.to, () => settle());
  self.postMessage({ kind: 'harness-stepped', id: message.id });
}
