// @vitest-environment happy-dom
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Order } from '../core/rest';
import { REASONS, StrategyLimitError, StrategyManager, TEXTS, type StrategyToastState } from './manager';
import type { StrategyOrderOps } from './order_ops';
import { newStrategyRecord, type StrategyConfig, type StrategyRecord } from './records';
import { createStrategyStoreStorage } from './storage';
import { STRATEGY_STORE_CHANNEL, createStrategyStore, type StrategyStore } from './store';
import { ENGINE_LOCK, TABS_CHANNEL, createStrategyTabs } from './tabs';
import { FakeLockManager } from './testing/fake_locks';
import { StandInWorker, type StandInVariant } from './testing/stand_in_worker';
import { attachResumeTriggers } from './resume_triggers';
import { strategyLaunchGate } from './app/launch';

let factory: IDBFactory;
let locks: FakeLockManager;
const cleanups: (() => void)[] = [];

beforeEach(() => {
  factory = new IDBFactory();
  locks = new FakeLockManager();
});

afterEach(() => {
  for (const c of cleanups.splice(0)) c();
  vi.useRealTimers();
});

/**
 * Awaits `work` with the manager's timers on a clock stepped 1 ms at a time, and the workers, the
 * database and the tabs' channel let run between steps: a stop pass pauses 1 s before the next.
 */
async function steppedClock<T>(work: () => Promise<T>): Promise<T> {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  let settled = false;
  const result = work().finally(() => (settled = true));
  while (!settled) {
    await vi.advanceTimersByTimeAsync(1);
    await new Promise((resolve) => setImmediate(resolve));
  }
  vi.useRealTimers();
  return result;
}

function newStore(rehydrateOnNotice: boolean): StrategyStore {
  const store = createStrategyStore({
    storage: createStrategyStoreStorage({ indexedDB: () => factory }),
    channel: () => new BroadcastChannel(STRATEGY_STORE_CHANNEL) as never,
    capture: () => '',
    sizeDecimals: () => 4,
    rehydrateOnNotice,
  });
  cleanups.push(() => store.dispose());
  return store;
}

const config = (accountIndex = 1, marketId = 0): StrategyConfig => ({ accountIndex, marketId, isAsk: 0, totalSize: 1, reduceOnly: false, repriceIntervalMs: 5_000 });

interface TabOptions {
  tier?: string | null;
  variant?: StandInVariant;
  withLocks?: boolean;
  grant?: (accountIndex: number) => Promise<{ accountIndex: number }>;
  orders?: Partial<StrategyOrderOps>;
  activeOrders?: (accountIndex: number) => Order[];
}

function openTab(name: string, options: TabOptions = {}) {
  const store = newStore(true);
  const tabs = createStrategyTabs({ tabId: name, locks: () => (options.withLocks === false ? undefined : locks.forTab(name)), channel: () => new BroadcastChannel(TABS_CHANNEL) as never });
  const workers: StandInWorker[] = [];
  const toasts: [string, StrategyToastState | string][] = [];
  const tracked: [string, Record<string, unknown>][] = [];
  const guards = { installed: 0, removed: 0, quit: null as null | (() => Promise<void>) };
  let accountIndex = 1;
  const manager = new StrategyManager({
    store,
    tabs,
    createWorker: () => {
      const w = new StandInWorker(newStore(false), options.variant ?? 'ok');
      workers.push(w);
      w.postMessage({ kind: 'authenticate', signer: null, isPoolAccount: false });
      return w;
    },
    session: {
      accountIndex: () => accountIndex,
      userTier: () => (options.tier === undefined ? 'premium_1' : options.tier),
      signingBlocked: () => false,
      market: (id) => (id === 0 ? { symbol: 'ETH', sizeDecimals: 4, isSpot: false } : null),
      midPrice: () => 2_000,
      activeOrders: options.activeOrders ?? (() => []),
    },
    requestSigningGrant: options.grant ?? (async (a) => ({ accountIndex: a })),
    orders: {
      cancelOrderUntilDone: async (input) => ({ order_id: input.orderId, status: 'canceled', filled_base_amount: '0', filled_quote_amount: '0' }) as unknown as Order,
      fetchMakerTakerSplit: async () => ({ makerBaseAmount: 0, takerBaseAmount: 0 }),
      settleUnconfirmedOrders: async () => undefined,
      ...options.orders,
    },
    toasts: {
      strategy: (record, state) => toasts.push([record.id, state]),
      dismiss: (id) => toasts.push([id, 'dismissed']),
      refreshPage: () => toasts.push(['', 'refresh']),
      resumed: () => toasts.push(['', 'resumed']),
      aborted: () => toasts.push(['', 'strategies_aborted']),
    },
    track: (event, data) => tracked.push([event, data]),
    capture: () => '',
    closeGuards: {
      install: (quit) => {
        guards.installed += 1;
        guards.quit = quit;
      },
      remove: () => (guards.removed += 1),
    },
    events: { started: 'Strategy Started', ended: 'Strategy Ended' },
  });
  cleanups.push(() => {
    manager.dispose();
    tabs.releaseLeader();
    tabs.dispose();
  });
  return { name, store, tabs, manager, workers, toasts, tracked, guards, setAccount: (a: number) => (accountIndex = a) };
}

async function seed(records: StrategyRecord[]) {
  const store = newStore(false);
  await store.rehydrate();
  for (const r of records) await store.upsert(r);
}

const running = (id: string, accountIndex = 1) => newStrategyRecord(id, 'iceberg', config(accountIndex), 1_000);

describe('start checks', () => {
  it('counts pending starts: a standard account with 3 running and 1 pending is refused with 3', async () => {
    await seed([running('r1'), running('r2')]);
    const tab = openTab('a', { tier: 'standard', variant: 'neverInit' });
    await tab.store.rehydrate();
    await tab.manager.start('iceberg', config(), 'p1');
    // 2 running + 1 pending = 3
    const refusal = await tab.manager.start('iceberg', config(), 'p2').catch((e: unknown) => e);
    expect(refusal).toBeInstanceOf(StrategyLimitError);
    expect(refusal).toMatchObject({ message: 'strategy_plus_tier_required', maxNumStrategies: 3 });
  });

  it.each([
    ['premium allows 10', 'premium_2', 9, null],
    ['premium refuses the 11th', 'premium_2', 10, TEXTS.tooMany],
    ['unknown tier counts as standard', null, 3, 'strategy_plus_tier_required'],
  ])('%s', async (_name, tier, count, expected) => {
    await seed(Array.from({ length: count }, (_, i) => running(`r${i}`)));
    const tab = openTab('a', { tier, variant: 'neverInit' });
    await tab.store.rehydrate();
    const outcome = await tab.manager.start('iceberg', config(), 'new').then(() => null, (e: Error) => e.message);
    expect(outcome).toBe(expected);
  });

  it('refuses an unknown market, and the other-tab case when leadership is lost meanwhile', async () => {
    let releaseGrant: (() => void) | null = null;
    const tab = openTab('a', { grant: (a) => new Promise((resolve) => (releaseGrant = () => resolve({ accountIndex: a }))) });
    await expect(tab.manager.start('iceberg', config(1, 7), 'x')).rejects.toThrow('Market 7 not found');
    const starting = tab.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(releaseGrant).not.toBeNull());
    expect(locks.holder(ENGINE_LOCK)).toBe('a');
    tab.tabs.releaseLeader();
    releaseGrant!();
    await expect(starting).rejects.toThrow(TEXTS.otherTab);
    expect(locks.holder(ENGINE_LOCK)).toBeUndefined();
  });

  it('refuses when the account changed while starting', async () => {
    let releaseGrant: (() => void) | null = null;
    const tab = openTab('a', { grant: (a) => new Promise((resolve) => (releaseGrant = () => resolve({ accountIndex: a }))) });
    const starting = tab.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(releaseGrant).not.toBeNull());
    tab.setAccount(2);
    releaseGrant!();
    await expect(starting).rejects.toThrow(TEXTS.accountChanged);
  });

  it('without Web Locks no tab runs strategies', async () => {
    await seed([running('r1')]);
    const tab = openTab('a', { withLocks: false });
    await expect(tab.manager.start('iceberg', config(), 's1')).rejects.toThrow(TEXTS.noLocks);
    expect(await tab.manager.resumeInterruptedStrategies()).toBe(0);
    expect(tab.workers).toHaveLength(0);
  });
});

describe('worker life', () => {
  it('a stop for a start still queued posts neither', async () => {
    const tab = openTab('a', { variant: 'neverInit' });
    await tab.manager.start('iceberg', config(), 's1');
    await tab.manager.stop('s1');
    expect(tab.workers[0].received).toEqual([{ kind: 'authenticate', signer: null, isPoolAccount: false }]);
  });

  it('a worker that never initialises is replaced; the refresh text shows once, at the second attempt', async () => {
    vi.useFakeTimers({ now: 0, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const tab = openTab('a', { variant: 'neverInit' });
    await tab.manager.start('iceberg', config(), 's1');
    for (let i = 0; i < 4; i++) await vi.advanceTimersByTimeAsync(150_000 + 30_000);
    expect(tab.workers.length).toBeGreaterThanOrEqual(4);
    expect(tab.toasts.filter(([, s]) => s === 'refresh')).toHaveLength(1);
  });

  it('a silent initialised worker is replaced and its running records resumed', async () => {
    vi.useFakeTimers({ now: 0, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const tab = openTab('a');
    await tab.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(tab.workers[0].engines.has('s1')).toBe(true));
    await vi.waitFor(() => expect(tab.store.getState().strategies.s1).toBeDefined());
    tab.workers[0].silent = true;
    await vi.advanceTimersByTimeAsync(20_000 + 1_000);
    expect(tab.workers[0].terminated).toBe(true);
    await vi.waitFor(() => expect(tab.workers).toHaveLength(2));
    await vi.waitFor(() => expect(tab.workers[1].received.find((m) => m.kind === 'start')).toMatchObject({ kind: 'start', id: 's1', resume: { filledBaseAmount: 0 } }));
  });

  it('the worker going idle removes the guards, ends the worker and releases the lock', async () => {
    const tab = openTab('a');
    await tab.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(tab.workers[0].engines.has('s1')).toBe(true));
    expect(tab.guards.installed).toBe(1);
    await tab.workers[0].complete('s1');
    await vi.waitFor(() => expect(tab.guards.removed).toBe(1));
    expect(tab.workers[0].terminated).toBe(true);
    await vi.waitFor(() => expect(locks.holder(ENGINE_LOCK)).toBeUndefined());
    expect(tab.toasts).toContainEqual(['s1', 'completed']);
    expect(tab.tracked.filter(([e]) => e === 'Strategy Ended')).toHaveLength(1);
  });
});

describe('two tabs', () => {
  it('a follower cannot start; its stop and remove reach the leader', async () => {
    const a = openTab('a');
    const b = openTab('b');
    await a.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(b.store.getState().strategies.s1).toBeDefined());
    await expect(b.manager.start('iceberg', config(), 's2')).rejects.toThrow(TEXTS.otherTab);
    await b.manager.stop('s1');
    expect(b.toasts).toContainEqual(['s1', 'aborting']);
    await vi.waitFor(() => expect(a.workers[0].received).toContainEqual({ kind: 'stop', id: 's1', reason: REASONS.user }));
    await vi.waitFor(() => expect(b.store.getState().strategies.s1?.progress.status).toBe('aborted'));
    await b.manager.remove('s1');
    await vi.waitFor(() => expect(a.store.getState().strategies.s1).toBeUndefined());
  });

  it('after the leader leaves, the follower resumes the running records from their stored progress', async () => {
    const a = openTab('a');
    await a.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(a.store.getState().strategies.s1).toBeDefined());
    await a.workers[0].store.patchProgress('s1', { filledBaseAmount: 0.4 });
    const b = openTab('b');
    expect(await b.manager.resumeInterruptedStrategies()).toBe(0);
    // the leader tab closes: its worker and lock go
    a.workers[0].terminate();
    a.manager.dispose();
    a.tabs.releaseLeader();
    expect(await b.manager.resumeInterruptedStrategies()).toBe(1);
    await vi.waitFor(() => expect(b.workers[0].received.find((m) => m.kind === 'start')).toMatchObject({ id: 's1', resume: { filledBaseAmount: 0.4 } }));
    expect(b.toasts).toContainEqual(['', 'resumed']);
  });

  it('visible and focused at once: one resume, and none before the account is ready', async () => {
    await seed([running('r1')]);
    const a = openTab('a');
    const resume = vi.spyOn(a.manager, 'resumeInterruptedStrategies');
    let ready = false;
    const detach = attachResumeTriggers({ window, document, isReady: () => ready, resume: () => a.manager.resumeInterruptedStrategies() });
    cleanups.push(detach);
    window.dispatchEvent(new Event('focus'));
    expect(resume).not.toHaveBeenCalled();
    ready = true;
    document.dispatchEvent(new Event('visibilitychange'));
    window.dispatchEvent(new Event('focus'));
    expect(resume).toHaveBeenCalledTimes(2);
    await resume.mock.results[0].value;
    await vi.waitFor(() => expect(a.workers[0]?.received.filter((m) => m.kind === 'start')).toHaveLength(1));
    expect(a.workers).toHaveLength(1);
  });

  it('resume runs once for calls at the same time', async () => {
    await seed([running('r1')]);
    const a = openTab('a');
    const [x, y] = await Promise.all([a.manager.resumeInterruptedStrategies(), a.manager.resumeInterruptedStrategies()]);
    expect([x, y]).toEqual([1, 1]);
    await vi.waitFor(() => expect(a.workers[0].received.filter((m) => m.kind === 'start')).toHaveLength(1));
  });
});

describe('stopping everything', () => {
  it('a key merely locked by its passkey stops nothing; a key that no longer matches stops all', async () => {
    const a = openTab('a');
    await a.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(a.store.getState().strategies.s1?.progress.status).toBe('running'));
    await a.manager.onKeysDontMatch(true);
    expect(a.workers[0].received.some((m) => m.kind === 'stop')).toBe(false);
    await steppedClock(() => a.manager.onKeysDontMatch(false));
    expect(a.workers[0].received).toContainEqual({ kind: 'stop', id: 's1', reason: REASONS.lostAuthentication });
    expect(a.toasts).toContainEqual(['', 'strategies_aborted']);
  });

  it('abort-all marks every running record aborted and cancels and credits its working orders', async () => {
    const record = running('r1');
    const working = { order_id: '9', market_index: 0, client_order_index: 5, status: 'open', filled_base_amount: '0.1', filled_quote_amount: '200' } as unknown as Order;
    await seed([{ ...record, workingOrders: { '9': working } }]);
    const cancelled: string[] = [];
    const a = openTab('a', {
      orders: {
        cancelOrderUntilDone: async (input) => {
          cancelled.push(input.orderId);
          return { ...working, status: 'canceled', filled_base_amount: '0.3', filled_quote_amount: '600' } as unknown as Order;
        },
        fetchMakerTakerSplit: async () => ({ makerBaseAmount: 0.2, takerBaseAmount: 0.1 }),
      },
    });
    await a.manager.abortAllRunningStrategies(REASONS.accountSwitch);
    const r1 = a.store.getState().strategies.r1;
    expect(cancelled).toEqual(['9']);
    expect(r1.progress).toMatchObject({ status: 'aborted', reason: REASONS.accountSwitch, filledBaseAmount: 0.2, makerBaseAmountV2: 0.2, takerBaseAmountV2: 0.1 });
    expect(r1.workingOrders).toEqual({});
  });
});

describe('account switch and leftover orders', () => {
  const order = (order_id: string, client_order_index: number, filled = '0') =>
    ({ order_id, market_index: 0, client_order_index, status: 'open', filled_base_amount: filled, filled_quote_amount: '0' }) as unknown as Order;

  it('stops running strategies with the switch reason; once idle, cancels the leftovers of this account only', async () => {
    const stale = { ...running('old1'), progress: { ...running('old1').progress, status: 'aborted' as const } };
    const otherAccount = { ...running('old2', 2), progress: { ...running('old2', 2).progress, status: 'aborted' as const } };
    await seed([
      // a working order still resting, one already gone, and an unconfirmed send that reached the book
      { ...stale, workingOrders: { '7': order('7', 3), '70': order('70', 4) }, unconfirmedOrders: { '11': { marketId: 0, orderType: 0, sentAt: 1_000 } } },
      { ...otherAccount, workingOrders: { '8': order('8', 5) } },
    ]);
    const cancelled: string[] = [];
    const a = openTab('a', {
      activeOrders: (accountIndex) => (accountIndex === 1 ? [order('7', 3), order('12', 11)] : [order('8', 5)]),
      orders: {
        cancelOrderUntilDone: async (input) => {
          cancelled.push(input.orderId);
          return { ...order(input.orderId, 0, input.orderId === '12' ? '0.25' : '0'), status: 'canceled', filled_quote_amount: input.orderId === '12' ? '500' : '0' } as unknown as Order;
        },
      },
    });
    await a.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(a.store.getState().strategies.s1?.progress.status).toBe('running'));

    await steppedClock(() => a.manager.stopForAccountSwitch());

    expect(a.workers[0].received).toContainEqual({ kind: 'stop', id: 's1', reason: REASONS.accountSwitch });
    expect(a.store.getState().strategies.s1.progress).toMatchObject({ status: 'aborted', reason: REASONS.accountSwitch });
    await vi.waitFor(() => expect(a.workers[0].terminated).toBe(true));
    await vi.waitFor(() => expect(cancelled.sort()).toEqual(['12', '7']));
    await vi.waitFor(() => expect(a.store.getState().strategies.old1.progress.filledBaseAmount).toBeCloseTo(0.25, 10));
    expect(cancelled).not.toContain('8');
    expect(cancelled).not.toContain('70');
  });
});

describe('launch readiness', () => {
  const gate = (tab: ReturnType<typeof openTab>) =>
    strategyLaunchGate({ resumeStatus: tab.manager.tabState.getState().resumeStatus, shouldRememberMe: true, userTier: 'premium_1', runningCount: 0 }).kind;

  it('loads until the resume ran; then ready as a follower, and ready in a tab that found nothing and let go', async () => {
    const a = openTab('a');
    await a.manager.start('iceberg', config(), 's1');
    const b = openTab('b');
    expect(gate(b)).toBe('loading');
    const resuming = b.manager.resumeInterruptedStrategies();
    expect(gate(b)).toBe('loading');
    expect(await resuming).toBe(0);
    // b follows: it never held the lock, yet its launch is not left loading
    expect(b.manager.tabState.getState().isLeaderTab).toBe(false);
    expect(gate(b)).toBe('ready');
    await expect(b.manager.start('iceberg', config(), 's2')).rejects.toThrow(TEXTS.otherTab);

    a.workers[0].terminate();
    a.manager.dispose();
    a.tabs.releaseLeader();
    const c = openTab('c');
    await c.store.rehydrate();
    await c.store.patchProgress('s1', { status: 'aborted', nextActionAt: null });
    expect(await c.manager.resumeInterruptedStrategies()).toBe(0);
    // nothing to resume: c let go of the lock, and its launch is ready all the same
    await vi.waitFor(() => expect(locks.holder(ENGINE_LOCK)).toBeUndefined());
    expect(gate(c)).toBe('ready');
    await c.manager.start('iceberg', config(), 's3');
    expect(locks.holder(ENGINE_LOCK)).toBe('c');
  });
});

describe('stops before signing and on account changes', () => {
  it('guardedAction runs its action only after the running strategies stopped', async () => {
    const a = openTab('a');
    await a.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(a.store.getState().strategies.s1?.progress.status).toBe('running'));
    const seen: string[] = [];
    const answer = await steppedClock(() =>
      a.manager.guardedAction(async () => {
        seen.push(a.store.getState().strategies.s1.progress.status, String(a.workers[0].engines.has('s1')));
        return 'signed';
      }),
    );
    expect(answer).toBe('signed');
    expect(seen).toEqual(['aborted', 'false']);
    expect(a.store.getState().strategies.s1.progress.reason).toBe(REASONS.signing);
    expect(a.manager.isCancellingStrategies()).toBe(false);
  });

  it('"Quit anyway" lets the window close only once the running strategy ended', async () => {
    const a = openTab('a');
    await a.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(a.store.getState().strategies.s1?.progress.status).toBe('running'));
    await a.guards.quit!();
    // the page's own copy already holds the ended record when the window may close
    expect(a.store.getState().strategies.s1.progress).toMatchObject({ status: 'aborted', reason: REASONS.user });
  });

  it('"Quit anyway" with a strategy that never answers its stop holds the window 10 s at most', async () => {
    vi.useFakeTimers({ now: 0, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const b = openTab('b', { variant: 'deaf' });
    await b.manager.start('iceberg', config(), 's2');
    await vi.waitFor(() => expect(b.store.getState().strategies.s2?.progress.status).toBe('running'));
    let closed = false;
    const quitting = b.guards.quit!().then(() => (closed = true));
    await vi.advanceTimersByTimeAsync(9_000);
    expect(closed).toBe(false);
    await vi.advanceTimersByTimeAsync(1_100);
    await quitting;
    expect(closed).toBe(true);
  });

  it('guardedAction with nothing running runs the action at once and stops nothing', async () => {
    const a = openTab('a');
    const stop = vi.spyOn(a.manager, 'stopRunningStrategies');
    expect(await a.manager.guardedAction(() => 5)).toBe(5);
    expect(stop).not.toHaveBeenCalled();
  });

  it('an account switch that leaves one running aborts all with the switch reason', async () => {
    vi.useFakeTimers({ now: 0, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const a = openTab('a', { variant: 'deaf' });
    await a.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(a.store.getState().strategies.s1?.progress.status).toBe('running'));
    const switching = a.manager.stopForAccountSwitch();
    // two passes, each waiting 10 s for the record and pausing 1 s
    await vi.advanceTimersByTimeAsync(2 * (10_000 + 1_000) + 100);
    await switching;
    const s1 = a.store.getState().strategies.s1;
    expect(s1.progress).toMatchObject({ status: 'aborted', reason: REASONS.accountSwitch });
    expect(a.workers[0].received.filter((m) => m.kind === 'stop')).toHaveLength(2);
    expect(a.workers[0].terminated).toBe(true);
    expect(a.toasts).toContainEqual(['s1', 'aborted']);
  });

  it('an account switch whose stop ends them all aborts nothing more', async () => {
    const a = openTab('a');
    await a.manager.start('iceberg', config(), 's1');
    await vi.waitFor(() => expect(a.store.getState().strategies.s1?.progress.status).toBe('running'));
    const abortAll = vi.spyOn(a.manager, 'abortAllRunningStrategies');
    await steppedClock(() => a.manager.stopForAccountSwitch());
    expect(a.store.getState().strategies.s1.progress).toMatchObject({ status: 'aborted', reason: REASONS.accountSwitch });
    expect(abortAll).not.toHaveBeenCalled();
  });
});
