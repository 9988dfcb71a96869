// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createQueryClient } from '../state/query_client';
import { watchHealth, type HealthDeps } from './health';

class HttpError extends Error {
  constructor(readonly status: number) {
    super(`status ${status}`);
  }
}

describe('health watch', () => {
  let answers: Array<number | Error>; // drift in ms, or a failure; the last one repeats
  let calls: number[];
  let probes: number;
  let captcha: number;
  let events: string[];
  let stop: () => void;
  const capture = vi.fn();

  function start() {
    const deps: HealthDeps = {
      status: async () => {
        calls.push(Date.now());
        const a = answers.length > 1 ? answers.shift()! : answers[0];
        if (a instanceof Error) throw a;
        return { timestamp: (Date.now() - a) / 1000 };
      },
      statusOf: (e) => (e instanceof HttpError ? e.status : undefined),
      probe: async () => {
        probes++;
        return true;
      },
      now: Date.now,
      capture,
      requestCaptcha: () => captcha++,
    };
    stop = watchHealth(createQueryClient(), deps, {
      showClock: () => events.push('clock'),
      hideClock: () => events.push('-clock'),
      showServer: () => events.push('server'),
      hideServer: () => events.push('-server'),
    });
  }

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(Date.UTC(2026, 0, 5));
    calls = [];
    probes = 0;
    captcha = 0;
    events = [];
    capture.mockReset();
  });
  afterEach(() => {
    stop();
    vi.useRealTimers();
  });

  it.each([
    ['70, 70, 10 s drift: nothing', [70_000, 70_000, 10_000], false],
    ['three of 70 s: the clock toast', [70_000, -70_000, 70_000], true],
    ['a failed check between does not break the run', [70_000, 70_000, new HttpError(429), 70_000], true],
  ])('%s', async (_n, drifts, shown) => {
    answers = [...drifts];
    start();
    await vi.advanceTimersByTimeAsync(10_000 * (drifts.length - 1) + 1);
    expect(calls).toHaveLength(drifts.length);
    expect(events.includes('clock')).toBe(shown);
  });

  it('405 opens the captcha without marking the server failing', async () => {
    answers = [new HttpError(405), 0];
    start();
    await vi.advanceTimersByTimeAsync(1);
    expect(captcha).toBe(1);
    expect(events).not.toContain('server');
    expect(probes).toBe(0);
    expect(capture).not.toHaveBeenCalled();
  });

  it('429 keeps the 10 s cadence and sends no probe', async () => {
    answers = [new HttpError(429)];
    start();
    await vi.advanceTimersByTimeAsync(30_001);
    expect(calls.map((t) => t - calls[0])).toEqual([0, 10_000, 20_000, 30_000]);
    expect(probes).toBe(0);
  });

  it('a failing server shows its toast after the second run, then polls every second, and a fine answer removes it', async () => {
    answers = [new HttpError(502), new HttpError(502), new HttpError(502), 0];
    start();
    await vi.advanceTimersByTimeAsync(4_999);
    expect(events).not.toContain('server');
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.map((t) => t - calls[0])).toEqual([0, 5_000]);
    expect(events).toContain('server');
    expect(capture.mock.calls[1][1]).toEqual({ error: 'health_query_error', statusCode: 502, type: 'second' });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(calls[2] - calls[1]).toBe(1_000);
    await vi.advanceTimersByTimeAsync(5_000); // the third run's second check is fine
    expect(events[events.length - 1]).toBe('-server');
  });
});
