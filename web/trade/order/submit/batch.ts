// Orders sent as one batch (scale levels, atomic legs): each request is confirmed on its own, and the
// failures and time-outs are reported grouped by their text, each naming the orders it hit.
import { groupTxResults, type BatchRequest, type BatchResult, type GroupedTxResults } from '../../../core/signing/pipeline';
import type { Transaction } from '../../../core/rest';
import { toInteger } from '../../../core/state/calc/amounts';
import { Events, type EntryPoint } from '../../../core/analytics/events';
import type { PlacementMarket } from './place_order';

/** One order of a batch in exchange units (not wire integers). */
export interface BatchLevel {
  size: number;
  price: number;
}

export interface BatchFeedbackEntry {
  index: number;
  error: unknown;
}

export interface BatchPlacementDeps {
  sendOrderBatch(accountIndex: number, requests: readonly BatchRequest[]): Promise<BatchResult[]>;
  /** grouped failure and time-out toasts; `labelOf` names the order at an index */
  showBatchResultToasts(groups: { failed: readonly BatchFeedbackEntry[]; timedOut: readonly BatchFeedbackEntry[] }, labelOf: (index: number) => string): Promise<void> | void;
  /** the error toast of a batch that failed as a whole */
  showError(error: unknown): Promise<void> | void;
}

/** "size @ price" of a level, in display form. */
export type LevelLabel = (level: BatchLevel) => string;

/**
 * Sends the requests as one batch and reports the failed and timed-out ones. Resolves with the
 * grouped results, or null when the batch failed as a whole (already shown).
 */
export async function sendBatchWithFeedback(
  accountIndex: number,
  requests: readonly BatchRequest[],
  levels: readonly BatchLevel[],
  label: LevelLabel,
  deps: BatchPlacementDeps,
): Promise<GroupedTxResults<Transaction> | null> {
  let results: BatchResult[];
  try {
    results = await deps.sendOrderBatch(accountIndex, requests);
  } catch (error) {
    await deps.showError(error);
    return null;
  }
  const grouped = groupTxResults<Transaction>(results);
  if (grouped.failed.length > 0 || grouped.timedOut.length > 0) {
    await deps.showBatchResultToasts({ failed: grouped.failed, timedOut: grouped.timedOut }, (index) => (levels[index] ? label(levels[index]) : ''));
  }
  return grouped;
}

// ---- scale orders -----------------------------------------------------------------------------

export const LIMIT_ORDER_TYPE = 0;

export interface ScalePlacementArgs {
  accountIndex: number;
  market: PlacementMarket;
  isShort: boolean;
  reduceOnly: boolean;
  levels: readonly BatchLevel[];
  /** the start price: the level nearest to it is the toast's "Start", the farthest its "End" */
  startPrice: number;
  /** the exchange time in force and expiry of a scale level */
  exchangeTimeInForce: number;
  orderExpiry: number;
  /** exchange units, 0 when none */
  triggerPrice: number;
  // for the analytics event
  timeInForce: string;
  timeInForceValue: string;
  timeInForceUnit: string;
  postOnly: boolean;
  runtimeHours: string;
  runtimeMinutes: string;
  slippage: number;
  markPrice: number;
  entryPoint: EntryPoint;
}

export interface ScaleToastContent {
  status: 'pending' | 'open';
  symbol: string;
  marketId: number;
  isShort: boolean;
  totalSize: number;
  start: BatchLevel;
  end: BatchLevel;
}

export interface ScalePlacementDeps extends BatchPlacementDeps {
  track(event: string, properties: Record<string, unknown>): void;
  newToastId(): string;
  showScaleToast(toastId: string, content: ScaleToastContent): void;
  dismiss(toastId: string): void;
  /** unlocks the size inputs */
  onSettled(): void;
  label: LevelLabel;
}

/** The create requests of the levels: limit orders with the scale's time in force and expiry. */
export function scaleLevelRequests(a: ScalePlacementArgs): BatchRequest[] {
  const { size_decimals: sd, price_decimals: pd, market_id } = a.market;
  return a.levels.map((level) => ({
    type: 'create',
    params: {
      orderBookIndex: market_id,
      baseAmount: toInteger(level.size, sd),
      price: toInteger(level.price, pd),
      isAsk: a.isShort ? 1 : 0,
      orderType: LIMIT_ORDER_TYPE,
      timeInForce: a.exchangeTimeInForce,
      reduceOnly: a.reduceOnly ? 1 : 0,
      triggerPrice: a.triggerPrice ? toInteger(a.triggerPrice, pd) : 0,
      orderExpiry: a.orderExpiry,
    },
  }));
}

/** The levels nearest to and farthest from the start price. */
export function startAndEnd(levels: readonly BatchLevel[], startPrice: number): { start: BatchLevel; end: BatchLevel } {
  const distance = (l: BatchLevel) => Math.abs(l.price - startPrice);
  let start = levels[0];
  let end = levels[0];
  for (const l of levels) {
    if (distance(l) < distance(start)) start = l;
    if (distance(l) > distance(end)) end = l;
  }
  return { start, end };
}

/** Sum of sizes in decimal steps of the market (no binary drift in the toast). */
function sumSizes(levels: readonly BatchLevel[], decimals: number): number {
  const units = levels.reduce((sum, l) => sum + toInteger(l.size, decimals), 0);
  return units / 10 ** decimals;
}

/** Places the levels of a scale order as one batch. Resolves with the grouped results (null when nothing was sent). */
export async function placeScaleOrders(a: ScalePlacementArgs, deps: ScalePlacementDeps): Promise<GroupedTxResults<Transaction> | null> {
  const { levels, market } = a;
  if (levels.length === 0) return null;
  const totalSize = sumSizes(levels, market.size_decimals);
  const average = levels.reduce((s, l) => s + l.size * l.price, 0) / (totalSize || 1);
  deps.track(Events.ORDER_PLACED, {
    orderType: 'scale',
    marketId: market.market_id,
    marketName: market.symbol,
    direction: a.isShort ? 'short' : 'long',
    totalSize,
    totalOrderValue: totalSize * average,
    totalScaleOrders: levels.length,
    reduceOnly: a.reduceOnly,
    timeInForce: a.timeInForce,
    timeInForceValue: a.timeInForceValue,
    timeInForceUnit: a.timeInForceUnit,
    postOnly: a.postOnly,
    runtimeHours: a.runtimeHours,
    runtimeMinutes: a.runtimeMinutes,
    slippage: a.slippage,
    markPrice: a.markPrice,
    scaleOrders: levels.map((l, orderIndex) => ({ orderIndex, size: l.size, price: l.price, orderValue: l.size * l.price })),
    entryPoint: a.entryPoint,
  });
  const toastId = deps.newToastId();
  const base = { symbol: market.symbol, marketId: market.market_id, isShort: a.isShort };
  deps.showScaleToast(toastId, { ...base, status: 'pending', totalSize, ...startAndEnd(levels, a.startPrice) });
  let grouped: GroupedTxResults<Transaction> | null;
  try {
    grouped = await sendBatchWithFeedback(a.accountIndex, scaleLevelRequests(a), levels, deps.label, deps);
  } finally {
    deps.onSettled();
  }
  if (!grouped || grouped.succeeded.length === 0) {
    deps.dismiss(toastId);
    return grouped;
  }
  const placed = grouped.succeeded.map((s) => levels[s.index]);
  deps.showScaleToast(toastId, {
    ...base,
    status: 'open',
    totalSize: sumSizes(placed, market.size_decimals),
    ...startAndEnd(placed, a.startPrice),
  });
  return grouped;
}
