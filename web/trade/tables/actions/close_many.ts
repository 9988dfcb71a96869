// Closing many positions with market orders: the candidates and their filter, the orders and
// strategies tied to their markets, the warnings, the worst-price reduce-only orders sent in
// batches of 50, and the reading of the results.
import Decimal from 'decimal.js';
import { isTxTimeoutError } from '../../../core/errors/errors';
import type { BatchRequest, BatchResult } from '../../../core/signing/pipeline';
import type { IdMap, PerpsMarketMeta, StoredOrder, StoredPosition } from '../../../core/state';
import { unrealizedPnl } from '../../../core/state';
import { OrderTriggerStatus } from '../../../core/rest/enumerations';
import { orderStatusText } from '../model/order_history';
import type { StrategyRecord } from '../model/strategies';
import { STANDARD_LIMIT } from './limits';
import { parseJsonIntegersAsText } from '../../../core/text/json_integers';

export const CLOSE_BATCH_SIZE = 50;
const MARKET_ORDER = 1;
const IMMEDIATE_OR_CANCEL = 0;
/** a position at or below this size counts as closed */
export const CLOSED_EPSILON = 1e-9;
const FAR_FROM_MARK = 0.05;

export type CloseFilter = 'all' | 'profitable' | 'lossMaking';

export interface CloseCandidate {
  position: StoredPosition;
  market: PerpsMarketMeta | undefined;
  /** best bid for longs, best ask for shorts, else mid */
  closePrice: number | undefined;
  markPrice: number | undefined;
}

const isLong = (p: Pick<StoredPosition, 'sign'>) => p.sign >= 0;

/** Unrealised PnL at the close price, else at the mark price; 0 without either. */
export function closePnl(c: CloseCandidate): number {
  const price = c.closePrice ?? c.markPrice;
  return price === undefined ? 0 : unrealizedPnl(c.position, price);
}

/** The candidates the radio filter keeps: profitable > 0, loss-making < 0. */
export function filterCandidates(candidates: readonly CloseCandidate[], filter: CloseFilter): CloseCandidate[] {
  if (filter === 'all') return [...candidates];
  return candidates.filter((c) => (filter === 'profitable' ? closePnl(c) > 0 : closePnl(c) < 0));
}

/**
 * The candidate list: in selection mode the selected positions in the table's order; otherwise
 * the positions of the side filter in the order the table showed them.
 */
export function closeCandidates(args: {
  positions: IdMap<StoredPosition>;
  order: readonly number[];
  selected: ReadonlySet<number> | null;
  side: string;
  markets: IdMap<PerpsMarketMeta>;
  closePrices: IdMap<number>;
  markPrices: IdMap<number>;
}): CloseCandidate[] {
  const out: CloseCandidate[] = [];
  const seen = new Set<number>();
  const take = (marketId: number) => {
    const position = args.positions[marketId];
    if (!position || position.position === 0 || seen.has(marketId)) return;
    if (!args.selected) {
      if (args.side === 'bids' && !isLong(position)) return;
      if (args.side === 'asks' && isLong(position)) return;
    } else if (!args.selected.has(marketId)) return;
    seen.add(marketId);
    out.push({ position, market: args.markets[marketId], closePrice: args.closePrices[marketId], markPrice: args.markPrices[marketId] });
  };
  for (const id of args.order) take(id);
  // positions the table had not shown yet go last, by market
  for (const id of Object.keys(args.positions).map(Number).sort((a, b) => a - b)) take(id);
  return out;
}

/** The reduce-only market order that closes a position at its worst acceptable price; null without market or price. */
export function closeOrderRequest(c: CloseCandidate, slippagePercent: number): BatchRequest | null {
  const price = c.closePrice || c.markPrice;
  if (!c.market || !price || !(price > 0)) return null;
  const long = isLong(c.position);
  const factor = new Decimal(1).plus(new Decimal(slippagePercent).div(100).times(long ? -1 : 1));
  const worst = new Decimal(price).times(factor).times(new Decimal(10).pow(c.market.price_decimals)).toDecimalPlaces(0, Decimal.ROUND_DOWN);
  return {
    type: 'create',
    params: {
      orderBookIndex: c.market.market_id,
      baseAmount: 0,
      price: Decimal.max(1, worst).toNumber(),
      isAsk: long ? 1 : 0,
      orderType: MARKET_ORDER,
      timeInForce: IMMEDIATE_OR_CANCEL,
      reduceOnly: 1,
      triggerPrice: 0,
      orderExpiry: 0,
    },
  };
}

/** Market and order index of a create's `event_info` (large integers read as text). */
export function readEventInfo(text: string | null | undefined): { marketId: number | null; orderId: string | null } {
  if (typeof text !== 'string' || text === '') return { marketId: null, orderId: null };
  try {
    const parsed = parseJsonIntegersAsText(text) as { m?: unknown; to?: { i?: unknown }; i?: unknown };
    const m = Number(parsed.m);
    const raw = parsed.to?.i ?? parsed.i;
    const id = typeof raw === 'string' || typeof raw === 'number' ? String(raw).split(',')[0] : null;
    return { marketId: Number.isInteger(m) ? m : null, orderId: id && /^\d+$/.test(id) ? id : null };
  } catch {
    return { marketId: null, orderId: null };
  }
}

export type CloseFailure = { kind: 'timeout' } | { kind: 'error'; message: string | null } | { kind: 'unknown' };

export interface ClosePositionResult {
  marketId: number;
  /** the confirmed order's market and index */
  resultMarketId: number | null;
  orderId: string | null;
  failure: CloseFailure | null;
}

export interface CloseRun {
  attempted: number;
  results: ClosePositionResult[];
}

export interface CloseRunDeps {
  isStandardTier: boolean;
  sendOrderBatch(accountIndex: number, requests: readonly BatchRequest[]): Promise<BatchResult[]>;
}

function failureOf(result: BatchResult | undefined): CloseFailure | null {
  if (result === undefined) return { kind: 'unknown' };
  if (isTxTimeoutError(result)) return { kind: 'timeout' };
  if (result instanceof Error) return { kind: 'error', message: result.message || null };
  return null;
}

/**
 * Sends the closing orders (the first 40 for standard sessions) in batches of 50. A batch that
 * fails as a whole gives each of its positions that error.
 */
export async function runCloseMany(accountIndex: number, candidates: readonly CloseCandidate[], slippagePercent: number, deps: CloseRunDeps): Promise<CloseRun> {
  const taken = deps.isStandardTier ? candidates.slice(0, STANDARD_LIMIT) : [...candidates];
  const results: ClosePositionResult[] = [];
  const sendable: { candidate: CloseCandidate; request: BatchRequest }[] = [];
  for (const candidate of taken) {
    const request = closeOrderRequest(candidate, slippagePercent);
    if (request) sendable.push({ candidate, request });
    else results.push({ marketId: candidate.position.market_id, resultMarketId: null, orderId: null, failure: { kind: 'unknown' } });
  }
  for (let start = 0; start < sendable.length; start += CLOSE_BATCH_SIZE) {
    const chunk = sendable.slice(start, start + CLOSE_BATCH_SIZE);
    let answers: BatchResult[];
    try {
      answers = await deps.sendOrderBatch(accountIndex, chunk.map((x) => x.request));
    } catch (error) {
      const message = error instanceof Error ? error.message : null;
      for (const x of chunk) results.push({ marketId: x.candidate.position.market_id, resultMarketId: null, orderId: null, failure: { kind: 'error', message } });
      continue;
    }
    chunk.forEach((x, i) => {
      const answer = answers[i];
      const failure = failureOf(answer);
      const info = failure ? { marketId: null, orderId: null } : readEventInfo((answer as { event_info?: string }).event_info);
      results.push({ marketId: x.candidate.position.market_id, resultMarketId: info.marketId ?? (failure ? null : x.candidate.position.market_id), orderId: info.orderId, failure });
    });
  }
  return { attempted: taken.length, results };
}

export interface CloseFailureRow {
  marketId: number;
  /** translation key and values, or a plain error text */
  reason: { key: string; values?: Record<string, string> } | { text: string };
}

export type CloseOutcome =
  | { state: 'success' }
  | { state: 'pending' }
  | { state: 'failed'; failures: CloseFailureRow[]; attempted: number };

/**
 * Reads a run against the account as it stands: success once nothing failed and no result
 * market still holds a position; a confirmed order whose market still holds a position fails with
 * its order's cancel reason once that order is known finished, and is pending until then.
 */
export function closeOutcome(run: CloseRun, positions: IdMap<StoredPosition>, inactiveOrders: IdMap<readonly StoredOrder[]>): CloseOutcome {
  const failures: CloseFailureRow[] = [];
  let pending = false;
  for (const r of run.results) {
    if (r.failure) {
      const reason =
        r.failure.kind === 'timeout'
          ? { key: 'order_may_still_go_through' }
          : r.failure.kind === 'error' && r.failure.message
            ? { text: r.failure.message }
            : { key: 'close_all_positions_unknown_error' };
      failures.push({ marketId: r.marketId, reason });
      continue;
    }
    const market = r.resultMarketId ?? r.marketId;
    const left = positions[market];
    if (!left || Math.abs(left.position) <= CLOSED_EPSILON) continue;
    const order = r.orderId ? inactiveOrders[market]?.find((o) => o.order_id === r.orderId) : undefined;
    if (!order) {
      pending = true;
      continue;
    }
    const status = orderStatusText(order);
    failures.push({ marketId: r.marketId, reason: { key: status.explanation ?? status.title } });
  }
  if (failures.length > 0 || run.results.length < run.attempted) {
    if (pending) return { state: 'pending' };
    return { state: 'failed', failures, attempted: run.attempted };
  }
  return pending ? { state: 'pending' } : { state: 'success' };
}

// ---- related orders and strategies ---------------------------------------------------------------

export interface RelatedWork {
  marketIds: number[];
  orders: StoredOrder[];
  twaps: number;
  openOrders: number;
  strategies: StrategyRecord[];
}

const isTied = (o: StoredOrder) => o.trigger_status === OrderTriggerStatus.MarkPrice && o.initial_base_amount === 0;

/**
 * What else works in the markets of the first 40 checked positions (all of them for other
 * sessions): their active orders except strategy-held and position-tied ones, and the account's
 * running strategies there.
 */
export function relatedWork(args: {
  checked: readonly CloseCandidate[];
  isStandardTier: boolean;
  activeOrders: IdMap<readonly StoredOrder[]>;
  managedOrderIds: ReadonlySet<string>;
  strategies: readonly StrategyRecord[];
  accountIndex: number;
}): RelatedWork {
  const scope = args.isStandardTier ? args.checked.slice(0, STANDARD_LIMIT) : args.checked;
  const marketIds = scope.map((c) => c.position.market_id);
  const markets = new Set(marketIds);
  const orders: StoredOrder[] = [];
  for (const id of marketIds) for (const o of args.activeOrders[id] ?? []) if (!args.managedOrderIds.has(o.order_id) && !isTied(o)) orders.push(o);
  const strategies = args.strategies.filter((s) => s.progress.status === 'running' && s.config.accountIndex === args.accountIndex && markets.has(s.config.marketId));
  const twaps = orders.filter((o) => o.type === 'twap').length;
  return { marketIds, orders, twaps, openOrders: orders.length - twaps, strategies };
}

/** The categories text of the "also cancel" checkbox: the first two or all three present categories. */
export function relatedCategoriesText(w: Pick<RelatedWork, 'twaps' | 'openOrders'> & { strategyCount: number }, t: (key: string, values?: Record<string, unknown>) => string): string {
  const parts: string[] = [];
  if (w.twaps > 0) parts.push(t('close_positions_running_twaps', { count: w.twaps }));
  if (w.strategyCount > 0) parts.push(t('close_positions_running_strategies', { count: w.strategyCount }));
  if (w.openOrders > 0) parts.push(t('close_positions_open_orders', { count: w.openOrders }));
  if (parts.length === 3) return t('close_positions_order_categories_three', { twaps: parts[0], strategies: parts[1], orders: parts[2] });
  if (parts.length === 2) return t('close_positions_order_categories', { twaps: parts[0], orders: parts[1] });
  return parts[0] ?? '';
}

export interface CloseWarnings {
  /** symbols whose slippage-limit price lies more than 5 % beyond the mark */
  farFromMark: string[];
  /** symbols without a mark price */
  noMark: string[];
  freeTierPositions: boolean;
  freeTierOrders: boolean;
}

export function closeWarnings(args: { checked: readonly CloseCandidate[]; slippagePercent: number; isStandardTier: boolean; cancelling: boolean; relatedBeyondLimit: boolean }): CloseWarnings {
  const farFromMark: string[] = [];
  const noMark: string[] = [];
  for (const c of args.checked) {
    const symbol = c.market?.symbol ?? String(c.position.market_id);
    if (!c.markPrice) {
      noMark.push(symbol);
      continue;
    }
    const close = c.closePrice || c.markPrice;
    const long = isLong(c.position);
    const limit = close * (1 + (args.slippagePercent / 100) * (long ? -1 : 1));
    const far = long ? limit < (1 - FAR_FROM_MARK) * Math.max(c.markPrice, close) : limit > (1 + FAR_FROM_MARK) * Math.min(c.markPrice, close);
    if (far) farFromMark.push(symbol);
  }
  const freeTierPositions = args.isStandardTier && args.checked.length > STANDARD_LIMIT;
  return { farFromMark, noMark, freeTierPositions, freeTierOrders: freeTierPositions && args.cancelling && args.relatedBeyondLimit };
}
