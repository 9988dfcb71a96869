// Pure folds of the account channels into one account's entry. Each returns a new entry and
// replaces only the maps it touches. Entries of markets and assets the page does not know yet are
// kept (a new market's position must not be lost); selectors decide what is shown.
import Decimal from 'decimal.js';
import { MarketKind, OrderStatus, PositionMarginMode } from '../rest/enumerations';
import {
  RfqStatus,
  type AccountEntry,
  type StreamAsset,
  type StreamBoPosition,
  type StreamOrder,
  type StreamPosition,
  type StreamRfq,
  type StreamShare,
  type StreamSpotEntry,
  type StreamTrade,
} from './records';

export const ACCOUNT_TRADES_KEPT = 50;
export const INACTIVE_ORDERS_KEPT = 50;

type Fold = (entry: AccountEntry) => AccountEntry;

const plus = (a: number, b: number): number => new Decimal(a).plus(b).toNumber();

function byMarket<T>(map: Record<string, T[]> | undefined, kindOf: (item: T) => string | undefined): { bo: Map<number, T[]>; other: Map<number, T[]> } {
  const bo = new Map<number, T[]>();
  const other = new Map<number, T[]>();
  for (const key in map ?? {}) {
    const market = Number(key);
    for (const item of map![key] ?? []) {
      const target = kindOf(item) === MarketKind.Bo ? bo : other;
      let list = target.get(market);
      if (!list) target.set(market, (list = []));
      list.push(item);
    }
  }
  return { bo, other };
}

// ---- trades

export function tradesSnapshot(totalVolume: unknown): Fold {
  return (entry) => ({ ...entry, totalVolume: Number(totalVolume ?? 0) || 0, trades: {}, boTrades: {} });
}

function prependTrades(stored: Record<number, StreamTrade[]> | undefined, incoming: Map<number, StreamTrade[]>): Record<number, StreamTrade[]> | undefined {
  if (incoming.size === 0) return stored;
  const next = { ...stored };
  for (const [market, list] of incoming) next[market] = list.concat(stored?.[market] ?? []).slice(0, ACCOUNT_TRADES_KEPT);
  return next;
}

export function tradesUpdate(trades: Record<string, StreamTrade[]> | undefined): Fold {
  return (entry) => {
    const { bo, other } = byMarket(trades, (t) => t.market_kind);
    let volume = entry.totalVolume ?? 0;
    for (const group of [bo, other]) for (const list of group.values()) for (const t of list) volume = plus(volume, t.usd_amount || 0);
    return { ...entry, trades: prependTrades(entry.trades, other) ?? {}, boTrades: prependTrades(entry.boTrades, bo) ?? {}, totalVolume: volume };
  };
}

// ---- positions, binary-option positions and pool shares

/** flags 0 and 1: cross by default; anything else: isolated */
export function defaultMarginMode(marketFlags: number): number {
  return marketFlags === 0 || marketFlags === 1 ? PositionMarginMode.Cross : PositionMarginMode.Isolated;
}

export function positionsSnapshot(
  positions: Record<string, StreamPosition> | undefined,
  boPositions: Record<string, StreamBoPosition> | undefined,
  shares: StreamShare[] | undefined,
  marketFlags: (market: number) => number | undefined,
): Fold {
  return (entry) => {
    const next: Record<number, StreamPosition> = {};
    for (const key in positions ?? {}) {
      const p = positions![key];
      const market = Number(key);
      const flags = marketFlags(market);
      next[market] = !p.margin_set_flag && p.margin_mode === PositionMarginMode.Cross && flags !== undefined ? { ...p, margin_mode: defaultMarginMode(flags) } : p;
    }
    return { ...entry, positions: next, boPositions: { ...boPositions }, shares: shares ?? [] };
  };
}

export interface PositionsUpdate {
  positions?: Record<string, StreamPosition>;
  bo_positions?: Record<string, StreamBoPosition>;
  shares?: StreamShare[];
  last_funding_round?: Record<string, number>;
  last_funding_discount?: Record<string, number>;
}

function foldPositions(stored: Record<number, StreamPosition> | undefined, u: PositionsUpdate): Record<number, StreamPosition> | undefined {
  const incoming = u.positions ?? {};
  const rounds = u.last_funding_round ?? {};
  const discounts = u.last_funding_discount ?? {};
  if (Object.keys(incoming).length === 0 && Object.keys(rounds).length === 0 && Object.keys(discounts).length === 0) return stored;
  const next: Record<number, StreamPosition> = { ...stored };
  for (const key in incoming) {
    const p = incoming[key];
    const market = Number(key);
    const old = next[market];
    if (p.position === 0 || (old !== undefined && old.sign !== p.sign)) next[market] = { ...p, total_funding_paid_out: 0, total_discount: 0 };
    else next[market] = { ...old, ...p, total_funding_paid_out: old?.total_funding_paid_out ?? 0, total_discount: old?.total_discount ?? 0 };
  }
  for (const key in rounds) {
    const p = next[Number(key)];
    if (p) next[Number(key)] = { ...p, total_funding_paid_out: plus(p.total_funding_paid_out ?? 0, rounds[key]) };
  }
  for (const key in discounts) {
    const p = next[Number(key)];
    if (p) next[Number(key)] = { ...p, total_discount: plus(p.total_discount ?? 0, discounts[key]) };
  }
  return next;
}

function foldBoPositions(stored: Record<number, StreamBoPosition> | undefined, incoming: Record<string, StreamBoPosition> | undefined): Record<number, StreamBoPosition> | undefined {
  if (!incoming || Object.keys(incoming).length === 0) return stored;
  const next: Record<number, StreamBoPosition> = { ...stored };
  for (const key in incoming) {
    if (incoming[key].size !== 0) next[Number(key)] = incoming[key];
    else delete next[Number(key)];
  }
  return next;
}

function foldShares(stored: StreamShare[] | undefined, incoming: StreamShare[] | undefined): StreamShare[] | undefined {
  if (!incoming || incoming.length === 0) return stored;
  const next = [...(stored ?? [])];
  for (const s of incoming) {
    const at = next.findIndex((x) => x.public_pool_index === s.public_pool_index);
    if (at === -1) next.push(s);
    // a further deposit moves the holding's entry time (the liquidity pool's cooldown runs from it);
    // an update without one (0) keeps the stored time
    else next[at] = { ...next[at], shares_amount: s.shares_amount, principal_amount: s.principal_amount, ...(s.entry_timestamp > 0 ? { entry_timestamp: s.entry_timestamp } : {}) };
  }
  return next.filter((s) => s.shares_amount !== 0);
}

export function positionsUpdate(u: PositionsUpdate): Fold {
  return (entry) => ({
    ...entry,
    positions: foldPositions(entry.positions, u),
    boPositions: foldBoPositions(entry.boPositions, u.bo_positions),
    shares: foldShares(entry.shares, u.shares),
  });
}

// ---- orders

const LIVE_STATUSES: ReadonlySet<string> = new Set([OrderStatus.Open, OrderStatus.Pending, OrderStatus.InProgress]);

function uniqueById(list: StreamOrder[]): StreamOrder[] {
  const seen = new Set<string>();
  return list.filter((o) => {
    const id = String(o.order_id);
    if (seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}

/** called with a live frame that came after the order's terminal status and was left out */
export type StaleOrderFrame = (order: StreamOrder) => void;

function foldOrderPair(
  active: Record<number, StreamOrder[]> | undefined,
  inactive: Record<number, StreamOrder[]> | undefined,
  incoming: Map<number, StreamOrder[]>,
  onStale: StaleOrderFrame | undefined,
): [Record<number, StreamOrder[]>, Record<number, StreamOrder[]>] {
  if (incoming.size === 0) return [active ?? {}, inactive ?? {}];
  const nextActive = { ...active };
  const nextInactive = { ...inactive };
  for (const [market, orders] of incoming) {
    const live: StreamOrder[] = [];
    const finished: StreamOrder[] = [];
    for (const o of orders) (LIVE_STATUSES.has(o.status) ? live : finished).push(o);
    const finishedIds = new Set(finished.map((o) => String(o.order_id)));
    const notFinished = (o: StreamOrder) => !finishedIds.has(String(o.order_id));
    // a filled, cancelled or expired order stays so: frames may arrive out of order, and a late
    // "open" for it would put it back among the active orders while it also sits in the inactive
    const terminalIds = new Set(finishedIds);
    for (const o of inactive?.[market] ?? []) terminalIds.add(String(o.order_id));
    const fresh = live.filter((o) => {
      if (!terminalIds.has(String(o.order_id))) return true;
      onStale?.(o);
      return false;
    });
    nextActive[market] = uniqueById(fresh.concat((active?.[market] ?? []).filter(notFinished)));
    nextInactive[market] = uniqueById(finished.concat(inactive?.[market] ?? [])).slice(0, INACTIVE_ORDERS_KEPT);
  }
  return [nextActive, nextInactive];
}

export function ordersUpdate(orders: Record<string, StreamOrder[]> | undefined, onStale?: StaleOrderFrame): Fold {
  return (entry) => {
    const { bo, other } = byMarket(orders, (o) => o.market_kind);
    const [activeOrders, inactiveOrders] = foldOrderPair(entry.activeOrders, entry.inactiveOrders, other, onStale);
    const [boActiveOrders, boInactiveOrders] = foldOrderPair(entry.boActiveOrders, entry.boInactiveOrders, bo, onStale);
    return { ...entry, activeOrders, inactiveOrders, boActiveOrders, boInactiveOrders };
  };
}

export function ordersSnapshot(orders: Record<string, StreamOrder[]> | undefined, onStale?: StaleOrderFrame): Fold {
  const update = ordersUpdate(orders, onStale);
  return (entry) => update({ ...entry, activeOrders: {}, inactiveOrders: {}, boActiveOrders: {}, boInactiveOrders: {} });
}

// ---- balances and spot entry prices

export function assetsFold(assets: Record<string, StreamAsset> | undefined, snapshot: boolean): Fold {
  return (entry) => ({ ...entry, assetBalances: snapshot ? { ...assets } : { ...entry.assetBalances, ...assets } });
}

export function spotEntriesFold(entries: Record<string, StreamSpotEntry> | undefined, snapshot: boolean): Fold {
  return (entry) => ({ ...entry, spotAvgEntryPrices: snapshot ? { ...entries } : { ...entry.spotAvgEntryPrices, ...entries } });
}

// ---- requests for quote

/**
 * Folds requests for quote of `account` into its map. A snapshot first drops the page's optimistic
 * records (id -1). A request that became an order is removed; a closed one is kept only when it was
 * already known.
 */
export function foldRfqs(
  stored: Record<number, Record<number, StreamRfq>> | undefined,
  rfqs: readonly StreamRfq[],
  account: number,
  snapshot: boolean,
): Record<number, Record<number, StreamRfq>> {
  const next: Record<number, Record<number, StreamRfq>> = {};
  for (const key in stored ?? {}) {
    const market = { ...stored![key] };
    if (snapshot) delete market[-1];
    if (!snapshot || Object.keys(market).length > 0) next[Number(key)] = market;
  }
  for (const r of rfqs) {
    // stored under its market and id: a request without both is not kept
    if (r.account_index !== account || !Number.isSafeInteger(r.market_index) || !Number.isSafeInteger(r.id)) continue;
    const market = r.market_index;
    const known = next[market]?.[r.id] !== undefined;
    if (r.status === RfqStatus.OrderCreated) {
      if (known) delete next[market][r.id];
      continue;
    }
    if (r.status === RfqStatus.Closed && !known) continue;
    next[market] = { ...next[market], [r.id]: r };
  }
  return next;
}

/** The account's current request ids with those no longer stored removed; null when unchanged. */
export function pruneCurrentRfqIds(
  current: Record<string, Record<string, number>>,
  account: number,
  rfqs: Record<number, Record<number, StreamRfq>>,
): Record<string, Record<string, number>> | null {
  const mine = current[String(account)];
  if (!mine) return null;
  let changed = false;
  const kept: Record<string, number> = {};
  for (const market in mine) {
    if (rfqs[Number(market)]?.[mine[market]] !== undefined) kept[market] = mine[market];
    else changed = true;
  }
  return changed ? { ...current, [String(account)]: kept } : null;
}
