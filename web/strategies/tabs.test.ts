import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ENGINE_LOCK, TABS_CHANNEL, createStrategyTabs, type StrategyTabs } from './tabs';
import { FakeLockManager } from './testing/fake_locks';

const tabs: StrategyTabs[] = [];
let locks: FakeLockManager;

function tab(name: string, withLocks = true) {
  const t = createStrategyTabs({
    tabId: name,
    locks: () => (withLocks ? locks.forTab(name) : undefined),
    channel: () => new BroadcastChannel(TABS_CHANNEL) as never,
  });
  tabs.push(t);
  return t;
}

beforeEach(() => {
  locks = new FakeLockManager();
});

afterEach(() => {
  for (const t of tabs.splice(0)) {
    t.releaseLeader();
    t.dispose();
  }
  vi.useRealTimers();
});

describe('leader election', () => {
  it('two tabs at once: one leads, the other answers false within 400 ms; after release the other leads', async () => {
    vi.useFakeTimers();
    const a = tab('a');
    const b = tab('b');
    let bAnswer: boolean | undefined;
    const aStart = a.start();
    void b.start().then((v) => (bAnswer = v));
    expect(await aStart).toBe(true);
    await vi.advanceTimersByTimeAsync(399);
    expect(bAnswer).toBe(false);
    expect(locks.holder(ENGINE_LOCK)).toBe('a');

    const released = vi.fn();
    a.onReleaseLeader(released);
    a.releaseLeader();
    expect(released).toHaveBeenCalledTimes(1);
    expect(a.isLeader()).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    const became = vi.fn();
    b.onBecameLeader(became);
    expect(await b.start()).toBe(true);
    expect(became).toHaveBeenCalledTimes(1);
    expect(locks.holder(ENGINE_LOCK)).toBe('b');
  });

  it('wins a lock released during its window', async () => {
    vi.useFakeTimers();
    const a = tab('a');
    const b = tab('b');
    await a.start();
    const election = b.start();
    await vi.advanceTimersByTimeAsync(150);
    a.releaseLeader();
    await vi.advanceTimersByTimeAsync(100);
    expect(await election).toBe(true);
  });

  it('leads at once without Web Locks', async () => {
    const a = tab('a', false);
    expect(await a.start()).toBe(true);
    expect(a.isLeader()).toBe(true);
  });
});

describe('tabs channel', () => {
  it('only the leader hears stop and remove requests, and never its own', async () => {
    const a = tab('a');
    const b = tab('b');
    const c = tab('c');
    await a.start();
    const heard = { a: [] as unknown[], c: [] as unknown[] };
    a.onStopRequest((r) => heard.a.push(['stop', r]));
    a.onRemoveRequest((r) => heard.a.push(['remove', r]));
    c.onStopRequest((r) => heard.c.push(['stop', r]));
    a.requestStop('own', 'x');
    b.requestStop('s1', 'Stopped by user');
    b.requestRemove('s2');
    await vi.waitFor(() => expect(heard.a).toHaveLength(2));
    expect(heard.a).toEqual([
      ['stop', { id: 's1', reason: 'Stopped by user' }],
      ['remove', { id: 's2' }],
    ]);
    expect(heard.c).toEqual([]);
  });
});

describe('runExclusive', () => {
  it('a second call while one waits gets the waiting one; tasks never overlap', async () => {
    const a = tab('a');
    const b = tab('b');
    let running = 0;
    let overlap = false;
    const task = (label: string, log: string[]) => async () => {
      running += 1;
      if (running > 1) overlap = true;
      await new Promise((r) => setTimeout(r, 5));
      log.push(label);
      running -= 1;
      return label;
    };
    const log: string[] = [];
    const first = a.runExclusive('cleanup', task('a1', log));
    const second = b.runExclusive('cleanup', task('b1', log));
    const third = b.runExclusive('cleanup', task('b2', log));
    expect(third).toBe(second);
    expect(await Promise.all([first, second, third])).toEqual(['a1', 'b1', 'b1']);
    expect(log).toEqual(['a1', 'b1']);
    expect(overlap).toBe(false);
  });

  it('runs one after another in this tab without Web Locks', async () => {
    const a = tab('a', false);
    const log: string[] = [];
    const first = a.runExclusive('x', async () => {
      await new Promise((r) => setTimeout(r, 5));
      log.push('one');
    });
    await Promise.resolve();
    const second = a.runExclusive('x', async () => {
      log.push('two');
    });
    await Promise.all([first, second]);
    expect(log).toEqual(['one', 'two']);
  });
});
