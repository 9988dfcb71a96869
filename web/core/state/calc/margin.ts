// Account arithmetic: PnL, margin requirements and usage, liquidation prices, the margin that
// resting orders reserve, what may be moved out, and the position after an order. Pure functions
// over plain records; the selectors feed them from the store.
import { MARGIN_FRACTION_BASE } from '../constants/enumerations';

export { MARGIN_FRACTION_BASE };
export const CROSS = 0;
export const ISOLATED = 1;
export const LONG = 1;
export const SHORT = -1;

export interface PositionLike {
  market_id: number;
  sign: number;
  position: number;
  avg_entry_price: number;
  initial_margin_fraction: number;
  margin_mode: number;
  allocated_margin: number;
}

export interface OrderLike {
  is_ask: boolean;
  remaining_base_amount: number;
  price: number;
  trigger_status?: string;
}

export function unrealizedPnl(p: Pick<PositionLike, 'position' | 'avg_entry_price' | 'sign'>, price: number): number {
  return p.position * (price - p.avg_entry_price) * p.sign;
}

export function marginRequirement(size: number, price: number, fraction: number): number {
  return (size * price * fraction) / MARGIN_FRACTION_BASE;
}

export function returnOnEquity(p: PositionLike, price: number): number {
  return unrealizedPnl(p, price) / ((p.position * p.avg_entry_price * p.initial_margin_fraction) / MARGIN_FRACTION_BASE);
}

/**
 * Requirement as a percentage of value: 0 without a requirement; infinite once the value is at or
 * below 0 (an underwater account shows the margin call); null when either is unknown.
 */
export function usage(value: number | null | undefined, requirement: number | null | undefined): number | null {
  if (value === null || value === undefined || requirement === null || requirement === undefined) return null;
  if (requirement === 0) return 0;
  if (value <= 0) return Number.POSITIVE_INFINITY;
  const result = (requirement / value) * 100;
  return Number.isNaN(result) ? null : result;
}

export function isolatedEquity(p: PositionLike, price: number): number {
  return p.allocated_margin + unrealizedPnl(p, price);
}

export function leverageOfFraction(fraction: number): number {
  return MARGIN_FRACTION_BASE / fraction;
}

/**
 * Liquidation price at mark p with collateral C and maintenance requirement R:
 * p + (C - R) / (size x (MMF / 10000 - sign)); null when not finite or negative; clamped to p when
 * it lies on the wrong side (liquidation is due now).
 */
export function liquidationPrice(p: Pick<PositionLike, 'position' | 'sign'>, mark: number, collateral: number, requirement: number, mmf: number): number | null {
  const l = mark + (collateral - requirement) / (p.position * (mmf / MARGIN_FRACTION_BASE - p.sign));
  if (!Number.isFinite(l) || l < 0) return null;
  if (p.sign === LONG && l >= mark) return mark;
  if (p.sign === SHORT && l <= mark) return mark;
  return l;
}

export interface SideMargins {
  same: number;
  opposite: number;
}

/**
 * The margin a market's resting orders reserve on each side: the side that would enlarge the
 * position (bids for a long or no position) and the other one, less what closing the position frees.
 */
export function orderSideMargins(position: PositionLike | undefined, fraction: number, mark: number, orders: readonly OrderLike[]): SideMargins {
  let bids = 0;
  let asks = 0;
  for (const order of orders) {
    if (order.trigger_status !== undefined && order.trigger_status !== 'na') continue;
    const value = order.remaining_base_amount * order.price;
    if (order.is_ask) asks += value;
    else bids += value;
  }
  const short = !!position && position.position !== 0 && position.sign === SHORT;
  const same = (short ? asks : bids) * fraction;
  let opposite = (short ? bids : asks) * fraction;
  if (position && position.position !== 0) {
    const s = position.position;
    opposite -= position.margin_mode === CROSS ? 2 * s * mark * fraction : s * mark * fraction + isolatedEquity(position, mark);
  }
  return { same, opposite };
}

/** The margin an order on the given side may take in its market without raising the market's reserved margin. */
export function orderMarginOffset(position: PositionLike | undefined, fraction: number, mark: number, orders: readonly OrderLike[], isSell: boolean): number {
  const { same, opposite } = orderSideMargins(position, fraction, mark, orders);
  const positionShort = !!position && position.position !== 0 && position.sign === SHORT;
  const onPositionSide = isSell === positionShort;
  return Math.max(same, opposite) - (onPositionSide ? same : opposite);
}

/**
 * USDC locked by binary-option orders: per market max(same, opposite, 0) of the resting orders'
 * values (bids at their price, asks at 1 - price), the opposite side reduced by the position size.
 */
export function boLockedBalance(
  ordersByMarket: Readonly<Record<number, readonly OrderLike[]>>,
  positions: Readonly<Record<number, { sign: number; size: number }>>,
): number {
  let total = 0;
  for (const [id, orders] of Object.entries(ordersByMarket)) {
    if (!orders || orders.length === 0) continue;
    const position = positions[Number(id)];
    const short = !!position && position.size !== 0 && position.sign < 0;
    let bids = 0;
    let asks = 0;
    for (const order of orders) {
      if (order.trigger_status !== undefined && order.trigger_status !== 'na') continue;
      if (order.is_ask) asks += order.remaining_base_amount * Math.round((1 - order.price) * 100) / 100;
      else bids += order.remaining_base_amount * order.price;
    }
    const same = short ? asks : bids;
    const opposite = (short ? bids : asks) - (position?.size ?? 0);
    total += Math.max(same, opposite, 0);
  }
  return total;
}

// ---- the position after an order -------------------------------------------------------------

/** The signed sum of a position and an order's delta; entry, allocated margin and side of what remains. */
export function mergePosition<P extends PositionLike>(current: P | undefined, delta: P): P {
  if (!current || current.position === 0) return delta;
  const n = current.position * current.sign + delta.position * delta.sign;
  if (n === 0) return { ...current, position: 0, avg_entry_price: 0, allocated_margin: 0 };
  const agree = current.sign === delta.sign;
  let entry: number;
  if (agree) entry = (current.position * current.avg_entry_price + delta.position * delta.avg_entry_price) / (current.position + delta.position);
  else entry = current.position >= delta.position ? current.avg_entry_price : delta.avg_entry_price;
  let allocated = 0;
  if (current.margin_mode !== CROSS) {
    if (agree) allocated = current.allocated_margin + delta.allocated_margin;
    else if (delta.position < current.position) allocated = current.allocated_margin * (1 - delta.position / current.position);
    else allocated = delta.allocated_margin * (1 - current.position / delta.position);
  }
  return { ...current, sign: n < 0 ? SHORT : LONG, position: Math.abs(n), avg_entry_price: entry, allocated_margin: allocated };
}

/** PnL the order realises by reducing the position: min(size) x (order price - entry) x position sign. */
export function realizedPnl(current: PositionLike | undefined, delta: PositionLike | null): number {
  if (!current || current.position === 0 || !delta || current.sign === delta.sign) return 0;
  return Math.min(delta.position, current.position) * (delta.avg_entry_price - current.avg_entry_price) * current.sign;
}

/** Liquidation collateral after the order (fee = taker fee x size x price). */
export function updatedLiqCollateral(
  collateral: number | null,
  mark: number | null,
  current: PositionLike | undefined,
  delta: PositionLike | null,
  merged: PositionLike | undefined,
  takerFee: number,
): number | null {
  if (collateral === null || mark === null) return null;
  if (!delta) return collateral;
  const fee = takerFee * delta.position * delta.avg_entry_price;
  const r = realizedPnl(current, delta);
  if (delta.margin_mode === CROSS) return collateral + r - fee;
  if (!current || current.position === 0 || current.sign === delta.sign) return collateral - delta.allocated_margin - fee;
  if (delta.position >= current.position) {
    return collateral + r + current.allocated_margin - delta.allocated_margin * (1 - current.position / delta.position) - fee;
  }
  const m = merged ?? current;
  const excess = m.allocated_margin - marginRequirement(m.position, mark, m.initial_margin_fraction);
  return collateral + r + (current.allocated_margin * delta.position) / current.position - Math.max(0, fee - excess);
}
