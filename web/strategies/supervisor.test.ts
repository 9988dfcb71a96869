import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PageToWorker, WorkerToPage } from './protocol';
import { StrategyWorkerSupervisor, type WorkerLike } from './supervisor';

class ScriptedWorker implements WorkerLike {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent | Event) => void) | null = null;
  received: unknown[] = [];
  terminated = false;
  constructor(readonly createdAt: number) {}
  postMessage(message: unknown) {
    this.received.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  send(message: WorkerToPage) {
    this.onmessage?.({ data: message } as MessageEvent);
  }
}

let workers: ScriptedWorker[];
let failures: [string, number][];
let messages: WorkerToPage[];

function supervisor(extra: { onReplacedSilentWorker?: () => void } = {}) {
  return new StrategyWorkerSupervisor({
    createWorker: () => {
      const w = new ScriptedWorker(Date.now());
      workers.push(w);
      return w;
    },
    onMessage: (m) => messages.push(m),
    onInitFailure: (error, attempt) => failures.push([error, attempt]),
    ...extra,
  });
}

const start = (id: string, resume = false): PageToWorker =>
  resume
    ? { kind: 'start', id, strategyKind: 'iceberg', config: {} as never, createdAt: 1, resume: {} as never }
    : { kind: 'start', id, strategyKind: 'iceberg', config: {} as never, createdAt: 1, record: {} as never };

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  workers = [];
  failures = [];
  messages = [];
});

afterEach(() => {
  vi.useRealTimers();
});

describe('strategy worker supervisor', () => {
  it('replaces a worker that never initialises after 150 s, backing off 1, 2, 4, 8, 16, 30, 30 s', async () => {
    const s = supervisor();
    const gaps: number[] = [];
    for (let i = 0; i < 7; i++) {
      const before = workers.length;
      await vi.advanceTimersByTimeAsync(150_000);
      const stoppedAt = Date.now();
      expect(workers[before - 1].terminated).toBe(true);
      for (let waited = 0; workers.length === before && waited < 60; waited++) await vi.advanceTimersByTimeAsync(1_000);
      gaps.push((workers[workers.length - 1].createdAt - stoppedAt) / 1000);
    }
    expect(gaps).toEqual([1, 2, 4, 8, 16, 30, 30]);
    expect(failures[0]).toEqual(['Strategy worker did not initialise within 150s', 1]);
    expect(failures.map((f) => f[1])).toEqual([1, 2, 3, 4, 5, 6, 7]);
    s.terminate();
  });

  it('queues until initialised; a stop for a queued new start posts neither; resets the backoff', async () => {
    const s = supervisor();
    s.postMessage(start('a'));
    s.postMessage(start('b', true));
    s.postMessage({ kind: 'stop', id: 'a' });
    s.postMessage({ kind: 'stop', id: 'b' });
    workers[0].send({ kind: 'initFailed', error: 'missing signer' });
    expect(workers[0].terminated).toBe(true);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(failures).toEqual([['Strategy worker init failed: missing signer', 1]]);
    // a message of the replaced worker is ignored
    workers[0].send({ kind: 'initialised' });
    expect(s.isInitialised()).toBe(false);
    workers[1].send({ kind: 'initialised' });
    expect(workers[1].received).toEqual([start('b', true), { kind: 'stop', id: 'b' }]);
    s.postMessage({ kind: 'remove', id: 'c' });
    expect(workers[1].received).toHaveLength(3);
    s.terminate();
  });

  it('a load error before initialisation respawns with its text', async () => {
    const s = supervisor();
    workers[0].onerror?.({ message: '' } as ErrorEvent);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(failures).toEqual([['Strategy worker failed to load: unknown error', 1]]);
    s.terminate();
  });

  it('replaces an initialised worker that stops answering pings, and says so', async () => {
    const replaced = vi.fn();
    const s = supervisor({ onReplacedSilentWorker: replaced });
    workers[0].send({ kind: 'initialised' });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(workers[0].received).toEqual([{ kind: 'ping' }]);
    workers[0].send({ kind: 'pong' });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(workers[0].terminated).toBe(false);
    // silent since 5 s: replaced at the ping 15 s after the last pong
    await vi.advanceTimersByTimeAsync(5_000);
    expect(workers[0].terminated).toBe(true);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(workers).toHaveLength(2);
    expect(replaced).toHaveBeenCalledTimes(1);
    // other messages pass through
    workers[1].send({ kind: 'initialised' });
    workers[1].send({ kind: 'idle' });
    expect(messages).toEqual([{ kind: 'idle' }]);
    s.terminate();
  });
});
