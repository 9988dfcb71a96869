import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Clock } from './clock.ts';
import { control, start } from './test_support.ts';

describe('exchange clock timers', () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: 1_700_000_000_000 });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('a pending timer waits what it had left at the new rate, from the new anchor', () => {
    const clock = new Clock();
    const fired: number[] = [];
    clock.setTimeout(() => fired.push(Date.now()), 10_000);
    vi.advanceTimersByTime(2_000);
    const changedAt = Date.now();
    clock.set({ rate: 20 });
    // 8 s of exchange time were left: 400 ms of machine time at 20x
    vi.advanceTimersByTime(399);
    expect(fired).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(fired).toEqual([changedAt + 400]);
  });

  it('a repeating timer steps at the rate, and an offset jump neither fires nor delays it', () => {
    const clock = new Clock();
    let steps = 0;
    const timer = clock.every(1_000, () => steps++);
    vi.advanceTimersByTime(3_000);
    expect(steps).toBe(3);
    clock.set({ rate: 20 });
    // one machine second: 20 exchange seconds
    vi.advanceTimersByTime(1_000);
    expect(steps).toBe(23);
    clock.set({ offsetMs: 3_600_000 });
    expect(steps).toBe(23);
    vi.advanceTimersByTime(50);
    expect(steps).toBe(24);
    clock.set({ rate: 1 });
    vi.advanceTimersByTime(999);
    expect(steps).toBe(24);
    vi.advanceTimersByTime(1);
    expect(steps).toBe(25);
    clock.clearTimeout(timer);
    vi.advanceTimersByTime(10_000);
    expect(steps).toBe(25);
  });
});

describe('the testbed on a faster or a stepped clock', () => {
  it('steps its markets at the rate the clock is set through control', async () => {
    // the machine's timers and time are faked, so the rate is seen in the steps per machine interval;
    // the turns of the event loop the requests take are real
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ['Date', 'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    const tb = await start({ tickMs: 1_000 });
    try {
      const step = vi.spyOn(tb.feed, 'step');
      await control(tb, 'POST', '/clock', { rate: 50 });
      step.mockClear();
      // at 50x a 1-second generator steps every 20 machine milliseconds
      vi.advanceTimersByTime(100);
      expect(step).toHaveBeenCalledTimes(5);
      await control(tb, 'POST', '/clock', { rate: 1 });
      step.mockClear();
      // back at 1x, the step due 20 ms on at 50x waits its exchange time again: a machine second
      vi.advanceTimersByTime(999);
      expect(step).toHaveBeenCalledTimes(0);
      vi.advanceTimersByTime(1);
      expect(step).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
      await tb.close();
    }
  });

  it('steps its markets once per generator interval within a step', async () => {
    const tb = await start({ tickMs: 1_000 });
    try {
      const step = vi.spyOn(tb.feed, 'step');
      await control(tb, 'POST', '/clock', { stepped: true });
      step.mockClear();
      // whatever the generator's phase, a step of five intervals holds five of its points
      await control(tb, 'POST', '/clock/step', { ms: 5_000 });
      expect(step).toHaveBeenCalledTimes(5);
      await control(tb, 'POST', '/clock/step', { ms: 0 });
      expect(step).toHaveBeenCalledTimes(5);
      await control(tb, 'POST', '/clock/step', { ms: 3_000 });
      expect(step).toHaveBeenCalledTimes(8);
    } finally {
      await tb.close();
    }
  });
});

describe('the stepped clock', () => {
  // machine timers are faked so that a test shows the held time does not move with them; the turns
  // of the event loop a step waits for are real
  beforeEach(() => {
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ['Date', 'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  /** A stepped clock at exchange time 0 and a log of which timer fired at what exchange time. */
  function held() {
    const clock = new Clock();
    clock.set({ offsetMs: -Date.now(), stepped: true });
    const fired: string[] = [];
    const at = (name: string) => () => fired.push(`${name}@${clock.nowMs()}`);
    return { clock, fired, at };
  }

  type Setup = (c: ReturnType<typeof held>) => void;
  it.each<[string, Setup, number[], string[][]]>([
    ['in the order of their times, timers due together in the order they were set',
      ({ clock, at }) => {
        clock.setTimeout(at('a'), 300);
        clock.setTimeout(at('b'), 100);
        clock.setTimeout(at('c'), 100);
        clock.setTimeout(at('d'), 500);
      }, [400, 99, 1], [['b@100', 'c@100', 'a@300'], [], ['d@500']]],
    ['a timer set by a fired one fires in the same step when due within it, else in a later one',
      ({ clock, at }) => {
        clock.setTimeout(() => {
          at('a')();
          clock.setTimeout(at('soon'), 50);
          clock.setTimeout(at('late'), 1_000);
          clock.setTimeout(at('now'), 0);
        }, 100);
      }, [500, 599, 1], [['a@100', 'now@100', 'soon@150'], [], ['late@1100']]],
    ['a repeating timer fires at every point of its grid, none made up or skipped',
      ({ clock, at }) => {
        clock.every(300, at('tick'));
        clock.setTimeout(at('between'), 450);
      }, [1_000, 200, 0], [['tick@300', 'between@450', 'tick@600', 'tick@900'], ['tick@1200'], []]],
    ['a cleared timer does not fire, nor does a repeating one cleared by its own firing',
      ({ clock, at }) => {
        const gone = clock.setTimeout(at('gone'), 100);
        const tick = clock.every(100, () => {
          at('tick')();
          clock.clearTimeout(tick);
        });
        clock.clearTimeout(gone);
      }, [1_000], [['tick@100']]],
  ])('fires %s', async (_name, setup, steps, expected) => {
    const c = held();
    setup(c);
    for (const [k, ms] of steps.entries()) {
      c.fired.length = 0;
      expect(await c.clock.step({ ms })).toBe(steps.slice(0, k + 1).reduce((a, b) => a + b, 0));
      expect(c.fired).toEqual(expected[k]);
    }
  });

  it('holds the exchange time while machine time passes, and the timers with it', async () => {
    const { clock, fired, at } = held();
    clock.setTimeout(at('a'), 1_000);
    vi.advanceTimersByTime(60_000);
    expect(clock.nowMs()).toBe(0);
    expect(fired).toEqual([]);
    expect(clock.info()).toMatchObject({ stepped: true, now_ms: 0 });
    await clock.step({ toMs: 1_000 });
    expect(fired).toEqual(['a@1000']);
  });

  it('answers after the work a firing started: its promise, and what it set going', async () => {
    const { clock } = held();
    const done: string[] = [];
    clock.setTimeout(async () => {
      for (let k = 0; k < 5; k++) await new Promise((r) => setImmediate(r));
      done.push('awaited');
      // a timer the promise's work sets, due within the step, fires in it too
      clock.setTimeout(() => done.push(`after the work@${clock.nowMs()}`), 10);
    }, 100);
    clock.setTimeout(() => {
      void Promise.resolve().then(() => done.push('set going'));
    }, 200);
    clock.setTimeout(() => Promise.reject(new Error('broken')), 300);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await clock.step({ ms: 1_000 });
    expect(done).toEqual(['awaited', 'after the work@110', 'set going']);
    // a failed firing is reported and the step goes on to its end
    expect(error).toHaveBeenCalledWith(expect.stringContaining('broken'));
    expect(clock.nowMs()).toBe(1_000);
    error.mockRestore();
  });

  it('runs steps one after the other, the second counting from where the first left the clock', async () => {
    const { clock, fired, at } = held();
    clock.setTimeout(async () => {
      at('slow')();
      for (let k = 0; k < 5; k++) await new Promise((r) => setImmediate(r));
    }, 100);
    clock.setTimeout(at('b'), 250);
    const [first, second] = await Promise.all([clock.step({ ms: 200 }), clock.step({ ms: 100 })]);
    expect([first, second]).toEqual([200, 300]);
    expect(fired).toEqual(['slow@100', 'b@250']);
  });

  it.each([
    ['a clock that runs', (c: Clock) => c.step({ ms: 10 }), 'the clock is not stepped'],
    ['a step back', (c: Clock) => (c.set({ stepped: true }), c.step({ toMs: c.nowMs() - 1 })), 'a step cannot go back'],
  ])('refuses %s', async (_name, go, message) => {
    await expect(go(new Clock())).rejects.toThrow(message);
  });

  it('runs on from the held time when left, each timer waiting what it had left at the rate; a reset returns to the machine clock', () => {
    const { clock, fired, at } = held();
    clock.set({ rate: 10 });
    clock.setTimeout(at('a'), 5_000);
    vi.advanceTimersByTime(60_000);
    clock.set({ stepped: false });
    expect(clock.stepped).toBe(false);
    // 5 s of exchange time at 10x: half a machine second
    vi.advanceTimersByTime(499);
    expect(fired).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(fired).toEqual(['a@5000']);
    clock.set({ stepped: true });
    const heldAt = clock.nowMs();
    vi.advanceTimersByTime(1_000);
    expect(clock.nowMs()).toBe(heldAt);
    clock.reset();
    expect(clock.info()).toMatchObject({ stepped: false, rate: 1, offset_ms: 0 });
    expect(clock.nowMs()).toBe(Date.now());
  });
});
