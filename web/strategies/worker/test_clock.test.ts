import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { STRATEGY_CLOCK_SETTING, createSteppedClock, testStrategyClock, type MachineTime, type SteppedMessage } from './test_clock';

const machine: MachineTime = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};
const settle = () => Promise.resolve();

describe('the stepped strategy clock', () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: 1_000_000 });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('runs with the machine clock between steps, and a step fires what falls due within it, each at its time, in order', async () => {
    const clock = createSteppedClock(machine, settle);
    const fired: [string, number][] = [];
    const at = (name: string) => () => fired.push([name, clock.now()]);
    clock.setTimeout(at('b'), 5_000);
    clock.setTimeout(at('a'), 2_000);
    clock.setTimeout(at('a2'), 2_000);
    const late = clock.setTimeout(at('late'), 60_000);
    // a timer that a fired one sets, due within the same step
    clock.setTimeout(() => {
      at('c')();
      clock.setTimeout(at('c+1s'), 1_000);
    }, 6_000);
    // the machine's time still moves it
    await vi.advanceTimersByTimeAsync(1_000);
    expect(clock.now()).toBe(1_001_000);
    expect(fired).toEqual([]);

    expect(await clock.step(9_000)).toBe(1_010_000);
    expect(fired).toEqual([
      ['a', 1_002_000],
      ['a2', 1_002_000],
      ['b', 1_005_000],
      ['c', 1_006_000],
      ['c+1s', 1_007_000],
    ]);
    // what is left is due that much sooner on the machine's clock; a cleared timer never fires
    clock.setTimeout(at('d'), 3_000);
    clock.clearTimeout(late);
    await vi.advanceTimersByTimeAsync(2_999);
    expect(fired.map(([name]) => name)).not.toContain('d');
    await vi.advanceTimersByTimeAsync(1);
    expect(fired.at(-1)).toEqual(['d', 1_013_000]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fired.map(([name]) => name)).not.toContain('late');
  });

  it("lets each fired timer's work go on before the next fires, and runs steps one after another", async () => {
    const log: string[] = [];
    const clock = createSteppedClock(machine, async () => {
      log.push('settle');
    });
    clock.setTimeout(() => log.push('first'), 1_000);
    clock.setTimeout(() => log.push('second'), 2_000);
    const [one, two] = await Promise.all([clock.step(1_500), clock.step(1_000)]);
    expect([one, two]).toEqual([1_001_500, 1_002_500]);
    expect(log).toEqual(['first', 'settle', 'settle', 'second', 'settle', 'settle']);
  });
});

describe('the test setting of the strategies clock', () => {
  it('gives the machine clock by default, a stepped one answering steps on its channel, and refuses another value', async () => {
    expect(testStrategyClock({})).toBeNull();
    expect(() => testStrategyClock({ [STRATEGY_CLOCK_SETTING]: 'fast' })).toThrow(/QUARVEL_STRATEGY_CLOCK must be "stepped"/);

    vi.useFakeTimers({ now: 5_000_000 });
    try {
      const channel = { onmessage: null as ((e: MessageEvent) => void) | null, postMessage: vi.fn() };
      const clock = testStrategyClock({ [STRATEGY_CLOCK_SETTING]: 'stepped' }, () => channel)!;
      const fired = vi.fn();
      clock.setTimeout(fired, 5_000);
      // other messages on the channel, its own answers among them, are no steps
      for (const data of [null, { kind: 'stepped', id: 'x', now: 1 }, { kind: 'step', id: 'y', ms: -1 }]) channel.onmessage!({ data } as MessageEvent);
      await vi.advanceTimersByTimeAsync(0);
      expect(channel.postMessage).not.toHaveBeenCalled();
      channel.onmessage!({ data: { kind: 'step', id: 'k1', ms: 5_000 } } as MessageEvent);
      // the step's turns of the event loop
      await vi.runAllTimersAsync();
      expect(fired).toHaveBeenCalledTimes(1);
      expect(channel.postMessage).toHaveBeenCalledWith({ kind: 'stepped', id: 'k1', now: 5_005_000 } satisfies SteppedMessage);
    } finally {
      vi.useRealTimers();
    }
  });
});
