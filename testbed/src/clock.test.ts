import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Clock } from './clock.ts';
import { start } from './test-support.ts';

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

describe('the testbed on a faster clock', () => {
  it('steps its markets at the rate the clock is set to', async () => {
    const tb = await start({ tickMs: 1_000 });
    try {
      const step = vi.spyOn(tb.feed, 'step');
      const setAt = Date.now();
      await fetch(`${tb.url}/__testbed/clock`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ rate: 50 }) });
      // five steps of a 1-second generator in less than five machine seconds: it follows the rate
      // (on a quiet machine it takes a tenth of a second)
      await vi.waitFor(() => expect(step.mock.calls.length).toBeGreaterThanOrEqual(5), { timeout: 10_000, interval: 20 });
      expect(Date.now() - setAt).toBeLessThan(5_000);
      await fetch(`${tb.url}/__testbed/clock`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ rate: 1 }) });
      step.mockClear();
      const backAt = Date.now();
      await new Promise((r) => setTimeout(r, 400));
      // at rate 1 a 1-second generator steps about once per machine second, however late a busy
      // machine wakes this test (one already due and one more of slack for a loaded machine's
      // timers); at rate 50 it would be twenty steps in the 400 ms
      expect(step.mock.calls.length).toBeLessThanOrEqual(Math.floor((Date.now() - backAt) / 1_000) + 2);
    } finally {
      await tb.close();
    }
  });
});
