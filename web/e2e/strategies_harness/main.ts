// Exposes one tab's strategy services as window.harness. The query parameter `worker` picks the
// stand-in worker's behaviour (ok, failInit, neverInit).
import { StrategyManager } from '../../strategies/manager';
import { createCloseGuards } from '../../strategies/close_guards';
import type { StrategyConfig } from '../../strategies/records';
import { attachResumeTriggers } from '../../strategies/resume_triggers';
import { createStrategyStoreStorage } from '../../strategies/storage';
import { STRATEGY_STORE_CHANNEL, createStrategyStore } from '../../strategies/store';
import { TABS_CHANNEL, createStrategyTabs, type LockManagerLike } from '../../strategies/tabs';
import { StandInWorker, type StandInVariant } from '../../strategies/testing/stand_in_worker';
import type { Order } from '../../core/rest';

const variant = (new URLSearchParams(location.search).get('worker') ?? 'ok') as StandInVariant;
const channel = (name: string) => () => new BroadcastChannel(name);
const storeOf = (rehydrateOnNotice: boolean) =>
  createStrategyStore({
    storage: createStrategyStoreStorage({ indexedDB: () => indexedDB }),
    channel: channel(STRATEGY_STORE_CHANNEL),
    capture: (error) => {
      console.error('captured', error);
      return '';
    },
    sizeDecimals: () => 4,
    rehydrateOnNotice,
  });

const store = storeOf(true);
const tabs = createStrategyTabs({ locks: () => navigator.locks as unknown as LockManagerLike, channel: channel(TABS_CHANNEL) });
const workers: StandInWorker[] = [];
const toasts: string[] = [];

const manager = new StrategyManager({
  store,
  tabs,
  createWorker: () => {
    const worker = new StandInWorker(storeOf(false), variant);
    workers.push(worker);
    worker.postMessage({ kind: 'authenticate', signer: null, isPoolAccount: false });
    return worker;
  },
  session: {
    accountIndex: () => 1,
    userTier: () => 'premium_1',
    signingBlocked: () => false,
    market: (id) => (id === 0 ? { symbol: 'ETH', sizeDecimals: 4, isSpot: false } : null),
    midPrice: () => 3200,
    activeOrders: () => [],
  },
  requestSigningGrant: async (accountIndex) => ({ accountIndex }),
  orders: {
    cancelOrderUntilDone: async (input) => ({ order_id: input.orderId, status: 'canceled', filled_base_amount: '0', filled_quote_amount: '0' }) as unknown as Order,
    fetchMakerTakerSplit: async () => ({ makerBaseAmount: 0, takerBaseAmount: 0 }),
    settleUnconfirmedOrders: async () => undefined,
  },
  toasts: {
    strategy: (record, state) => toasts.push(`${record.id}:${state}`),
    dismiss: (id) => toasts.push(`${id}:dismissed`),
    refreshPage: () => toasts.push('refresh'),
    resumed: () => toasts.push('resumed'),
    aborted: () => toasts.push('aborted'),
  },
  track: () => undefined,
  capture: (error) => console.error('captured', error),
  closeGuards: createCloseGuards({ window, desktop: null, capture: (e) => console.error(e) }),
  events: { started: 'Strategy Started', ended: 'Strategy Ended' },
});

attachResumeTriggers({ window, document, isReady: () => true, resume: () => manager.resumeInterruptedStrategies() });
const loaded = store.rehydrate();

const config: StrategyConfig = { accountIndex: 1, marketId: 0, isAsk: 0, totalSize: 1, reduceOnly: false, repriceIntervalMs: 5_000 };
const outcome = (work: Promise<unknown>) => work.then(() => 'ok', (e: Error) => e.message);

Object.assign(window, {
  harness: {
    loaded: () => loaded,
    start: (id: string) => outcome(manager.start('iceberg', config, id)),
    stop: (id: string) => outcome(manager.stop(id)),
    remove: (id: string) => outcome(manager.remove(id)),
    resume: () => manager.resumeInterruptedStrategies(),
    isLeader: () => tabs.isLeader(),
    status: (id: string) => store.getState().strategies[id]?.progress.status ?? null,
    ids: () => Object.keys(store.getState().strategies).sort(),
    workers: () => workers.map((w) => ({ received: w.received.map((m) => ('id' in m ? `${m.kind}:${m.id}` : m.kind)), terminated: w.terminated })),
    toasts: () => [...toasts],
  },
});
