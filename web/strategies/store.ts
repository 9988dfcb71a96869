// The strategy store: the records of one context (a page tab or the strategy worker) over the shared
// IndexedDB value. Every change is written at once; a write keeps the stored records this context
// did not change, so two contexts writing different records never undo each other. Other contexts
// announce their writes on a broadcast channel and a page re-reads on each notice. Changes made
// while a write waits for its turn ride on that write: it builds its value from the records as they
// are when its transaction runs, so a burst of changes costs one or two transactions, not one each.
// A notice names the records its write changed or removed and carries them, so a page applies just
// those instead of reading every record back; a notice without them makes the page read everything.
import { debounce } from 'lodash-es';
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { Order } from '../core/rest';
import {
  HIGHER_VERSION_ERROR,
  STRATEGY_STORE_NAME,
  STRATEGY_STORE_VERSION,
  applyRetention,
  creditProgress,
  loadPersisted,
  orderFillDelta,
  type Credit,
  type PersistedStrategies,
  type StrategyMap,
  type StrategyProgress,
  type StrategyRecord,
  type UnconfirmedOrder,
} from './records';
import type { StrategyStoreStorage } from './storage';

export const STRATEGY_STORE_CHANNEL = 'quarvel-strategy-store';
export const REHYDRATE_DEBOUNCE_MS = 50;
export const REHYDRATE_MAX_WAIT_MS = 100;
export const READ_FEATURE = 'strategy-store-read';
export const WRITE_FEATURE = 'strategy-store-write';

export interface WrittenNotice {
  type: 'written';
  name: string;
  /** the stored version the records below belong to */
  version?: number;
  /** the records the write changed, as written */
  records?: Record<string, StrategyRecord>;
  /** the ids the write removed */
  removed?: string[];
  /** the client order index slot, when the write changed it */
  slot?: string | null;
}

export interface StrategyStoreState {
  strategies: StrategyMap;
  /** the stored records were read at least once */
  loaded: boolean;
  /** a newer version is stored: this context never writes again */
  outdated: boolean;
  loadError: string | null;
  /** The worker's client order index slot ("seconds:counter"), kept with the records. */
  clientOrderIndexSlot: string | null;
}

export interface StrategyStoreActions {
  upsert(record: StrategyRecord): Promise<boolean>;
  patchProgress(id: string, patch: Partial<StrategyProgress>): Promise<boolean>;
  patchRecord(id: string, patch: Partial<Pick<StrategyRecord, 'createdAt'>>): Promise<boolean>;
  setWorkingOrders(id: string, orders: Record<string, Order>): Promise<boolean>;
  setWorkingOrder(id: string, order: Order): Promise<boolean>;
  addWorkingOrder(id: string, order: Order): Promise<boolean>;
  removeWorkingOrder(id: string, orderId: string): Promise<boolean>;
  addUnconfirmedOrder(id: string, clientOrderIndex: number | string, entry: UnconfirmedOrder, progress?: Partial<StrategyProgress>): Promise<boolean>;
  removeUnconfirmedOrder(id: string, clientOrderIndex: number | string): Promise<boolean>;
  remove(id: string): Promise<boolean>;
  credit(id: string, credit: Credit): Promise<boolean>;
  creditOrderChange(id: string, before: Order | null | undefined, after: Order): Promise<boolean>;
  /** Sets the slot in memory; the next write stores it. */
  setClientOrderIndexSlot(slot: string): void;
}

export interface StrategyStore extends StrategyStoreActions {
  readonly api: StoreApi<StrategyStoreState>;
  getState(): StrategyStoreState;
  subscribe(listener: (state: StrategyStoreState, previous: StrategyStoreState) => void): () => void;
  /** Reads the stored records (never writes). */
  rehydrate(): Promise<void>;
  /** Resolves once every write started so far has settled, also those started meanwhile. */
  waitForWrites(): Promise<void>;
  /** The promise of the last write started (true: written). */
  lastWrite(): Promise<boolean>;
  /** Written notices of other contexts. */
  onWritten(listener: (name: string) => void): () => void;
  dispose(): void;
}

export interface BroadcastChannelLike {
  postMessage(message: unknown): void;
  close(): void;
  onmessage: ((event: MessageEvent) => void) | null;
}

export interface StrategyStoreDeps {
  storage: StrategyStoreStorage | null;
  channel?: () => BroadcastChannelLike | null;
  capture: (error: unknown, context: { tags: Record<string, string> }) => unknown;
  /** Size decimals of a market, null when unknown. */
  sizeDecimals?: (marketId: number) => number | null;
  /** The selected account, for retention after a rehydration. */
  accountIndex?: () => number | null;
  /** Re-read on other contexts' notices (pages; the worker reads once). */
  rehydrateOnNotice?: boolean;
}

export function createStrategyStore(deps: StrategyStoreDeps): StrategyStore {
  const api = createStore<StrategyStoreState>(() => ({ strategies: {}, loaded: false, outdated: false, loadError: null, clientOrderIndexSlot: null }));
  const storage = deps.storage && deps.storage.available ? deps.storage : null;
  const reported = new Set<string>();
  const pending = new Set<Promise<unknown>>();
  const noticeListeners = new Set<(name: string) => void>();
  let lastSynced: StrategyMap = {};
  let lastSyncedSlot: string | null = null;
  let readOnce = false;
  let last: Promise<boolean> = Promise.resolve(true);
  let disposed = false;
  /** records named by notices while a read was in flight (null: removed), laid over what it read */
  const namedDuringReads = new Set<Map<string, StrategyRecord | null>>();
  /** the write asked of the storage whose value is not built yet (later changes join it) */
  let waiting: { promise: Promise<boolean> } | null = null;

  const report = (feature: string, error: unknown) => {
    if (reported.has(feature)) return;
    reported.add(feature);
    deps.capture(error, { tags: { feature } });
  };

  let channel: BroadcastChannelLike | null = null;
  try {
    channel = deps.channel?.() ?? null;
  } catch {
    channel = null;
  }
  const rehydrateSoon = debounce(() => void store.rehydrate(), REHYDRATE_DEBOUNCE_MS, { maxWait: REHYDRATE_MAX_WAIT_MS });
  if (channel) {
    channel.onmessage = (event: MessageEvent) => {
      const data = event.data as Partial<WrittenNotice> | null;
      if (!data || data.type !== 'written' || data.name !== STRATEGY_STORE_NAME) return;
      for (const listener of noticeListeners) listener(data.name);
      if (!deps.rehydrateOnNotice || disposed) return;
      if (readOnce && data.version === STRATEGY_STORE_VERSION && data.records && Array.isArray(data.removed)) applyNamed(data.records, data.removed, data.slot);
      else rehydrateSoon();
    };
  }

  /** Takes another context's written records (those it names only); this context's unwritten changes stay on top. */
  function applyNamed(records: Record<string, StrategyRecord>, removed: readonly string[], slot: string | null | undefined) {
    const state = api.getState();
    const local = diff(state.strategies, lastSynced);
    const mine = new Set([...local.changed, ...local.removed]);
    const synced: Record<string, StrategyRecord> = { ...lastSynced };
    const next: Record<string, StrategyRecord> = { ...state.strategies };
    for (const [id, record] of Object.entries(records)) {
      synced[id] = record;
      if (!mine.has(id)) next[id] = record;
      for (const named of namedDuringReads) named.set(id, record);
    }
    for (const id of removed) {
      delete synced[id];
      if (!mine.has(id)) delete next[id];
      for (const named of namedDuringReads) named.set(id, null);
    }
    lastSynced = synced;
    let nextSlot = state.clientOrderIndexSlot;
    if (slot !== undefined) {
      if (state.clientOrderIndexSlot === lastSyncedSlot) nextSlot = slot;
      lastSyncedSlot = slot;
    }
    api.setState({ strategies: applyRetention(next, deps.accountIndex?.() ?? null), clientOrderIndexSlot: nextSlot });
  }

  const track = <T>(promise: Promise<T>): Promise<T> => {
    pending.add(promise);
    const done = () => pending.delete(promise);
    promise.then(done, done);
    return promise;
  };

  const notify = (records: Record<string, StrategyRecord>, removed: string[], slot: string | null | undefined) => {
    try {
      const notice: WrittenNotice = { type: 'written', name: STRATEGY_STORE_NAME, version: STRATEGY_STORE_VERSION, records, removed };
      if (slot !== undefined) notice.slot = slot;
      channel?.postMessage(notice);
    } catch {
      // a closed channel: the others re-read on their next notice
    }
  };

  /** Changed and removed ids of `current` against `base` (records are replaced, never mutated). */
  function diff(current: StrategyMap, base: StrategyMap) {
    const changed: string[] = [];
    const removed: string[] = [];
    for (const [id, record] of Object.entries(current)) if (base[id] !== record) changed.push(id);
    for (const id of Object.keys(base)) if (!(id in current)) removed.push(id);
    return { changed, removed };
  }

  function persist(): Promise<boolean> {
    const state = api.getState();
    if (state.outdated) return Promise.resolve(false);
    if (!storage) return Promise.resolve(true);
    if (!readOnce) return Promise.resolve(false);
    if (waiting) return waiting.promise;
    let written: StrategyMap | null = null;
    let writtenSlot: string | null = null;
    const own: { promise: Promise<boolean> } = { promise: Promise.resolve(true) };
    const started = () => {
      if (waiting === own) waiting = null;
    };
    const write = storage
      .write(STRATEGY_STORE_NAME, (stored) => {
        started();
        const storedVersion = (stored as { version?: number } | null)?.version ?? 0;
        if (storedVersion > STRATEGY_STORE_VERSION) return { version: STRATEGY_STORE_VERSION };
        const current = api.getState().strategies;
        const slot = api.getState().clientOrderIndexSlot;
        const { changed, removed } = diff(current, lastSynced);
        written = current;
        writtenSlot = slot;
        const slotChanged = slot !== lastSyncedSlot;
        if (changed.length === 0 && removed.length === 0 && !slotChanged) return null;
        const loaded = loadPersisted(stored);
        const merged: Record<string, StrategyRecord> = { ...loaded.strategies };
        for (const id of changed) merged[id] = current[id];
        for (const id of removed) delete merged[id];
        const keptSlot = slotChanged ? slot : loaded.clientOrderIndexSlot;
        const state = keptSlot ? { strategies: merged, clientOrderIndexSlot: keptSlot } : { strategies: merged };
        return { state, version: STRATEGY_STORE_VERSION } satisfies PersistedStrategies;
      })
      .then(
        (ok) => {
          started();
          if (!ok) {
            api.setState({ outdated: true, loadError: HIGHER_VERSION_ERROR });
            return false;
          }
          if (written) {
            const writtenNow: StrategyMap = written;
            const { changed, removed } = diff(writtenNow, lastSynced);
            const slotChanged = writtenSlot !== lastSyncedSlot;
            lastSynced = writtenNow;
            lastSyncedSlot = writtenSlot;
            if (changed.length > 0 || removed.length > 0) notify(Object.fromEntries(changed.map((id) => [id, writtenNow[id]])), removed, slotChanged ? writtenSlot : undefined);
          }
          return true;
        },
        (error: unknown) => {
          started();
          report(WRITE_FEATURE, error);
          return false;
        },
      );
    own.promise = write;
    waiting = own;
    last = track(write);
    return write;
  }

  function update(mutate: (strategies: StrategyMap) => StrategyMap | null): Promise<boolean> {
    const current = api.getState().strategies;
    const next = mutate(current);
    if (next === null || next === current) return Promise.resolve(true);
    api.setState({ strategies: next });
    return persist();
  }

  function withRecord(id: string, change: (record: StrategyRecord) => StrategyRecord | null): Promise<boolean> {
    return update((strategies) => {
      const record = strategies[id];
      if (!record) return null;
      const next = change(record);
      if (next === null || next === record) return null;
      return { ...strategies, [id]: next };
    });
  }

  const decimalsOf = (record: StrategyRecord) => deps.sizeDecimals?.(record.config.marketId) ?? null;

  function dropUnconfirmed(record: StrategyRecord, clientOrderIndex: number | string | undefined): Pick<StrategyRecord, 'unconfirmedOrders'> {
    const entries = { ...(record.unconfirmedOrders ?? {}) };
    if (clientOrderIndex !== undefined) delete entries[String(clientOrderIndex)];
    return Object.keys(entries).length > 0 ? { unconfirmedOrders: entries } : { unconfirmedOrders: undefined };
  }

  function withoutUndefined(record: StrategyRecord): StrategyRecord {
    if (record.unconfirmedOrders !== undefined) return record;
    const { unconfirmedOrders: _drop, ...rest } = record;
    return rest as StrategyRecord;
  }

  const store: StrategyStore = {
    api,
    getState: () => api.getState(),
    subscribe: (listener) => api.subscribe(listener),

    upsert(record) {
      return update((strategies) => applyRetention({ ...strategies, [record.id]: record }, record.config.accountIndex));
    },

    patchProgress(id, patch) {
      return withRecord(id, (r) => ({ ...r, progress: { ...r.progress, ...patch } }));
    },

    patchRecord(id, patch) {
      return withRecord(id, (r) => ({ ...r, ...patch }));
    },

    setWorkingOrders(id, orders) {
      return withRecord(id, (r) => ({ ...r, workingOrders: { ...orders } }));
    },

    setWorkingOrder(id, order) {
      return withRecord(id, (r) => {
        const known = order.order_id in r.workingOrders || (r.unconfirmedOrders !== undefined && String(order.client_order_index) in r.unconfirmedOrders);
        if (!known) return null;
        return withoutUndefined({ ...r, workingOrders: { ...r.workingOrders, [order.order_id]: order }, ...dropUnconfirmed(r, order.client_order_index) });
      });
    },

    addWorkingOrder(id, order) {
      return withRecord(id, (r) =>
        withoutUndefined({ ...r, workingOrders: { ...r.workingOrders, [order.order_id]: order }, ...dropUnconfirmed(r, order.client_order_index) }),
      );
    },

    removeWorkingOrder(id, orderId) {
      return withRecord(id, (r) => {
        if (!(orderId in r.workingOrders)) return null;
        const { [orderId]: _gone, ...rest } = r.workingOrders;
        return { ...r, workingOrders: rest };
      });
    },

    addUnconfirmedOrder(id, clientOrderIndex, entry, progress) {
      return withRecord(id, (r) => ({
        ...r,
        ...(progress ? { progress: { ...r.progress, ...progress } } : {}),
        unconfirmedOrders: { ...(r.unconfirmedOrders ?? {}), [String(clientOrderIndex)]: entry },
      }));
    },

    removeUnconfirmedOrder(id, clientOrderIndex) {
      return withRecord(id, (r) => {
        if (!r.unconfirmedOrders || !(String(clientOrderIndex) in r.unconfirmedOrders)) return null;
        return withoutUndefined({ ...r, ...dropUnconfirmed(r, clientOrderIndex) });
      });
    },

    remove(id) {
      return update((strategies) => {
        if (!(id in strategies)) return null;
        const { [id]: _gone, ...rest } = strategies;
        return rest;
      });
    },

    credit(id, credit) {
      return withRecord(id, (r) => {
        const progress = creditProgress(r.progress, credit, decimalsOf(r));
        return progress === r.progress ? null : { ...r, progress };
      });
    },

    creditOrderChange(id, before, after) {
      const { baseDelta, quoteDelta } = orderFillDelta(before, after);
      return store.credit(id, { baseDelta, quoteDelta, isMaker: true });
    },

    async rehydrate() {
      if (disposed) return;
      let value: unknown;
      const named = new Map<string, StrategyRecord | null>();
      if (storage) {
        namedDuringReads.add(named);
        try {
          value = await storage.read(STRATEGY_STORE_NAME);
          readOnce = true;
        } catch (error) {
          report(READ_FEATURE, error);
          return;
        } finally {
          namedDuringReads.delete(named);
        }
      } else {
        readOnce = true;
        api.setState({ loaded: true });
        return;
      }
      let stored: StrategyMap;
      let storedSlot: string | null;
      try {
        ({ strategies: stored, clientOrderIndexSlot: storedSlot } = loadPersisted(value));
      } catch (error) {
        api.setState({ outdated: true, loadError: error instanceof Error ? error.message : String(error) });
        return;
      }
      // records that notices named while the read was in flight are newer than what it read
      if (named.size > 0) {
        const newer: Record<string, StrategyRecord> = { ...stored };
        for (const [id, record] of named) {
          if (record) newer[id] = record;
          else delete newer[id];
        }
        stored = newer;
      }
      // changes of this context not yet written stay on top of what was read
      const current = api.getState().strategies;
      const { changed, removed } = diff(current, lastSynced);
      const merged: Record<string, StrategyRecord> = { ...stored };
      for (const id of changed) merged[id] = current[id];
      for (const id of removed) delete merged[id];
      lastSynced = stored;
      const localSlot = api.getState().clientOrderIndexSlot;
      const slot = localSlot !== lastSyncedSlot ? localSlot : storedSlot;
      lastSyncedSlot = storedSlot;
      api.setState({ strategies: applyRetention(merged, deps.accountIndex?.() ?? null), loaded: true, loadError: null, clientOrderIndexSlot: slot });
    },

    async waitForWrites() {
      while (pending.size > 0) await Promise.allSettled([...pending]);
    },

    lastWrite: () => last,

    setClientOrderIndexSlot(slot) {
      api.setState({ clientOrderIndexSlot: slot });
    },

    onWritten(listener) {
      noticeListeners.add(listener);
      return () => noticeListeners.delete(listener);
    },

    dispose() {
      disposed = true;
      rehydrateSoon.cancel();
      noticeListeners.clear();
      try {
        channel?.close();
      } catch {
        // already closed
      }
      channel = null;
    },
  };
  return store;
}

// ---- selectors -------------------------------------------------------------------------------

const NO_IDS: ReadonlySet<string> = Object.freeze(new Set<string>());
const NO_RECORDS: readonly StrategyRecord[] = Object.freeze([]);

let managedFor: StrategyMap | null = null;
let managedIds: ReadonlySet<string> = NO_IDS;

/** Order ids held as working orders of running strategies: manual cancel and modify refuse them. */
export function selectManagedOrderIds(state: Pick<StrategyStoreState, 'strategies'>): ReadonlySet<string> {
  if (state.strategies === managedFor) return managedIds;
  const ids = new Set<string>();
  for (const record of Object.values(state.strategies)) {
    if (record.progress.status !== 'running') continue;
    for (const id of Object.keys(record.workingOrders)) ids.add(id);
  }
  managedFor = state.strategies;
  managedIds = ids.size > 0 ? ids : NO_IDS;
  return managedIds;
}

export function selectRunningStrategies(state: Pick<StrategyStoreState, 'strategies'>, accountIndex?: number): readonly StrategyRecord[] {
  const out = Object.values(state.strategies).filter(
    (r) => r.progress.status === 'running' && (accountIndex === undefined || r.config.accountIndex === accountIndex),
  );
  return out.length > 0 ? out : NO_RECORDS;
}

export const selectRunningCount = (state: Pick<StrategyStoreState, 'strategies'>, accountIndex?: number): number =>
  selectRunningStrategies(state, accountIndex).length;

export const selectHasRunningStrategy = (state: Pick<StrategyStoreState, 'strategies'>): boolean =>
  Object.values(state.strategies).some((r) => r.progress.status === 'running');
