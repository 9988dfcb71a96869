// The strategies' clock the browser checks can step (testbed builds only; entry.ts leaves it out of a
// build for a real exchange). With the test setting QUARVEL_STRATEGY_CLOCK=stepped the worker's
// strategy clock runs with the machine's and a check moves it on at once by a step sent on the
// TEST_CLOCK_CHANNEL broadcast channel: every strategy timer due within the step fires at its own
// time, so a TWAP of a minute runs through in as long as its work takes. The stream and the signer
// keep the machine's time.
import type { Clock } from './order_client';
import { STEPPED, STRATEGY_CLOCK_SETTING, TEST_CLOCK_CHANNEL, type StepMessage, type SteppedMessage } from './test_clock_channel';

export { STEPPED, STRATEGY_CLOCK_SETTING, TEST_CLOCK_CHANNEL, type StepMessage, type SteppedMessage };

/** The machine's time and timers the clock runs on. */
export interface MachineTime {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface SteppedClock extends Clock {
  /**
   * Moves the clock on by `ms` (the machine's time plus all steps so far): each timer due by then
   * fires at its own time, the earliest first (those due together in the order they were set), and
   * so do those a fired one sets within the step; `settle` runs after each firing, so that the work
   * it started can go on before the next. Steps run one after another. Resolves with the time reached.
   */
  step(ms: number): Promise<number>;
}

export function createSteppedClock(machine: MachineTime, settle: () => Promise<void>): SteppedClock {
  let skipped = 0;
  const now = () => machine.now() + skipped;
  interface Timer {
    due: number;
    seq: number;
    fn: () => void;
    handle: unknown;
  }
  const timers = new Map<number, Timer>();
  let ids = 0;
  const arm = (id: number, timer: Timer) => {
    machine.clearTimeout(timer.handle);
    timer.handle = machine.setTimeout(() => fire(id), Math.max(0, timer.due - now()));
  };
  const fire = (id: number) => {
    const timer = timers.get(id);
    if (!timer) return;
    timers.delete(id);
    timer.fn();
  };
  const earliest = (by: number): [number, Timer] | null => {
    let next: [number, Timer] | null = null;
    for (const entry of timers) {
      const t = entry[1];
      if (t.due <= by && (!next || t.due < next[1].due || (t.due === next[1].due && t.seq < next[1].seq))) next = entry;
    }
    return next;
  };
  let stepping: Promise<unknown> = Promise.resolve();
  const stepBy = async (ms: number): Promise<number> => {
    const target = now() + Math.max(0, ms);
    for (;;) {
      const next = earliest(target);
      if (!next) break;
      const [id, timer] = next;
      skipped += Math.max(0, timer.due - now());
      machine.clearTimeout(timer.handle);
      fire(id);
      await settle();
    }
    skipped += Math.max(0, target - now());
    // the timers still to come are that much nearer on the machine's clock
    for (const [id, timer] of timers) arm(id, timer);
    await settle();
    return now();
  };
  return {
    now,
    setTimeout(fn, ms) {
      const id = ++ids;
      const timer: Timer = { due: now() + Math.max(0, Number(ms) || 0), seq: id, fn, handle: undefined };
      timers.set(id, timer);
      arm(id, timer);
      return id;
    },
    clearTimeout(handle) {
      const timer = timers.get(handle as number);
      if (!timer) return;
      machine.clearTimeout(timer.handle);
      timers.delete(handle as number);
    },
    step(ms) {
      const run = stepping.then(() => stepBy(ms));
      stepping = run.catch(() => undefined);
      return run;
    },
  };
}

interface ChannelLike {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown): void;
}

/** Steps the clock on every step message of the channel and answers each once it is done. */
export function listenForSteps(clock: SteppedClock, channel: ChannelLike): void {
  channel.onmessage = (event: MessageEvent) => {
    const message = event.data as Partial<StepMessage> | null;
    if (message?.kind !== 'step' || typeof message.ms !== 'number' || !(message.ms >= 0)) return;
    const id = String(message.id);
    void clock.step(message.ms).then((reached) => channel.postMessage({ kind: 'stepped', id, now: reached } satisfies SteppedMessage));
  };
}

/** A few turns of the event loop: what a fired timer started (its promise chains, messages) goes on. */
async function turns(setTimeoutOf: (fn: () => void, ms: number) => unknown): Promise<void> {
  for (let k = 0; k < 3; k++) await new Promise<void>((resolve) => setTimeoutOf(resolve, 0));
}

/**
 * The strategies' clock the worker's test settings ask for: none by default (the worker keeps the
 * machine's), a stepped one listening on its channel for STEPPED, and any other value refused.
 */
export function testStrategyClock(settings: Readonly<Record<string, string>>, channel: () => ChannelLike = () => new BroadcastChannel(TEST_CLOCK_CHANNEL)): SteppedClock | null {
  const value = settings[STRATEGY_CLOCK_SETTING];
  if (value === undefined) return null;
  if (value !== STEPPED) throw new Error(`${STRATEGY_CLOCK_SETTING} must be "${STEPPED}", got "${value}"`);
  const machine: MachineTime = {
    now: () => Date.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  };
  const clock = createSteppedClock(machine, () => turns(machine.setTimeout));
  listenForSteps(clock, channel());
  return clock;
}
