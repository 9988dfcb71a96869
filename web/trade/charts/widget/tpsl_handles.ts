// The "+ TP" / "+ SL" handles beside the position's entry line on the advanced widget: where they
// show, the price under the pointer, whether a release places anything, and the placement itself
// (the trigger checks, the position-tied child and the requests that bring the existing tied order
// to it, sent as the fewest transactions).
import type { BatchResult } from '../../../core/signing/pipeline';
import { fromDisplayPrice, type DisplayDecimals } from '../../../core/state/calc/amounts';
import { childChange, childOrderSpec, tpSlPlan, type TiedOrder, type TpSlPlan } from '../../positions/tpsl';
import { triggerPnl } from '../../order/sizing';
import { checkTpSlTrigger, HANDLE_MIN_DRAG_PX, HANDLE_PROXIMITY_PX, tpSlChild } from '../model/trading_lines';

export type HandleKind = 'tp' | 'sl';

/**
 * Text of the draft line while a TP/SL handle is dragged: the PnL segment when PnL is shown (the
 * trigger estimate for the whole position at that price), then the kind and the display price.
 */
export function handleDraftText(
  kind: HandleKind,
  displayPrice: number,
  i: {
    position: { size: number; avgEntry: number };
    market: DisplayDecimals & { price_decimals: number };
    decimals: number;
    showPnl: boolean;
    formatPnl: (pnl: number) => string;
    t: (key: string) => string;
  },
): string {
  const text = displayPrice.toFixed(i.decimals);
  if (!i.showPnl) return `${i.t(kind)} ${text}`;
  const pnl = triggerPnl({ isLong: i.position.size > 0, entry: i.position.avgEntry, exit: fromDisplayPrice(text, i.market), size: i.position.size, leverage: 1 }).pnl;
  return `PnL ${i.formatPnl(pnl)} · ${i.t(kind)} ${text}`;
}

export interface PriceRange {
  from: number;
  to: number;
}

/** The price at `y` px from the top of a pane `height` px high showing `range` (top = `to`). */
export function priceAtY(y: number, range: PriceRange, height: number): number {
  if (height <= 0) return range.to;
  return range.to - (y / height) * (range.to - range.from);
}

export function yAtPrice(price: number, range: PriceRange, height: number): number {
  const span = range.to - range.from;
  if (span === 0) return height / 2;
  return ((range.to - price) / span) * height;
}

/** The handles show while the pointer is within 22 px of the entry line, 10 px right of the chart's middle. */
export function handlesAt(pointerY: number | null, entryY: number | null, chartWidth: number): { x: number; y: number } | null {
  if (pointerY === null || entryY === null) return null;
  if (Math.abs(pointerY - entryY) > HANDLE_PROXIMITY_PX) return null;
  return { x: chartWidth * 0.5 + 10, y: entryY };
}

/** A release places the order only after the pointer moved at least 10 px. */
export const releasePlaces = (startY: number, endY: number): boolean => Math.abs(endY - startY) >= HANDLE_MIN_DRAG_PX;

export interface PlacementMarket extends DisplayDecimals {
  market_id: number;
  symbol: string;
  price_decimals: number;
  size_decimals: number;
}

export interface PlacementDeps {
  market: PlacementMarket;
  isLong: boolean;
  /** the position's size as shown in the summary */
  sizeText: string;
  /** display prices */
  markPrice: number;
  liquidationPrice: number | null;
  slippagePercent: number;
  /** the position-tied order of the same kind, exchange prices */
  existing: TiedOrder | null;
  now: () => number;
  send: (plan: Exclude<TpSlPlan, { kind: 'nothing' }>) => Promise<BatchResult[]>;
  isInvalidOrderIndex: (error: Error) => boolean;
  track: (properties: Record<string, unknown>) => void;
  toastError: (key: string, values?: Record<string, unknown>) => void;
  toastWarning: (key: string, values?: Record<string, unknown>) => void;
  /** while sending: the summary of the position and the orders being created, or only cancels */
  sending: (summary: { onlyCancels: boolean; rows: { kind: HandleKind; trigger: string }[] }) => () => void;
  done: (summary: { onlyCancels: boolean; rows: { kind: HandleKind; trigger: string }[] }) => void;
  showError: (error: Error) => Promise<void> | void;
}

export type PlacementOutcome = { result: 'blocked'; key: string } | { result: 'nothing' } | { result: 'sent' } | { result: 'failed' };

/** Places the TP or SL dropped at `displayTrigger` (a display price) for the position. */
export async function placeHandleOrder(kind: HandleKind, displayTrigger: number, d: PlacementDeps): Promise<PlacementOutcome> {
  const decimals = d.market.display_price_decimals ?? d.market.price_decimals;
  const text = displayTrigger.toFixed(decimals);
  const check = checkTpSlTrigger(kind, text, d.isLong, d.markPrice, d.liquidationPrice, decimals);
  if (check.error) {
    d.toastError(check.error);
    return { result: 'blocked', key: check.error };
  }
  if (check.warning) d.toastWarning(check.warning, { price: d.liquidationPrice === null ? '' : d.liquidationPrice.toFixed(decimals) });
  // the trigger in exchange prices; a sell (closing a long) rounds up to the tick
  const trigger = fromDisplayPrice(text, d.market, d.isLong);
  const child = tpSlChild(kind, trigger, d.isLong, d.slippagePercent, d.market.price_decimals);
  const spec = childOrderSpec({ kind, trigger, limit: child.price }, { isLong: d.isLong, size: 0, maxSLTPSlippage: d.slippagePercent, now: d.now() });
  const change = childChange({ kind, trigger, limit: child.price }, d.existing, spec, d.market);
  const plan = tpSlPlan([change]);
  if (plan.kind === 'nothing') return { result: 'nothing' };
  d.track({
    marketId: d.market.market_id,
    marketName: d.market.symbol,
    side: d.isLong ? 'long' : 'short',
    type: kind === 'tp' ? 'take-profit-limit' : 'stop-loss-limit',
    triggerPrice: trigger,
    limitPrice: child.price,
    baseAmount: 0,
    entryPoint: 'CHART',
  });
  const onlyCancels = change.action === 'cancel';
  const summary = { onlyCancels, rows: onlyCancels ? [] : [{ kind, trigger: text }] };
  const dismiss = d.sending(summary);
  let results: BatchResult[];
  try {
    results = await d.send(plan);
  } catch (error) {
    results = [error instanceof Error ? error : new Error(String(error))];
  } finally {
    dismiss();
  }
  const failures = results.filter((r): r is Error => r instanceof Error);
  if (failures.some(d.isInvalidOrderIndex)) {
    d.toastWarning('order_already_filled_or_cancelled');
    return { result: 'failed' };
  }
  if (failures.length > 0) {
    await d.showError(failures[0]);
    return { result: 'failed' };
  }
  d.done(summary);
  return { result: 'sent' };
}
