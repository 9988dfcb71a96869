// Figures of the account dialogs: collateral estimates, the asset margin dialog's bounds and
// transfer, the isolated margin dialog's bound, preview and amount, and the debt repayment walk.
import Decimal from 'decimal.js';
import { MARGIN_FRACTION_BASE, liquidationPrice, unrealizedPnl } from '../../../core/state';

const D = (x: Decimal.Value) => new Decimal(x);
const pow10 = (d: number) => new Decimal(10).pow(d);
/** an amount as the integer the exchange carries at d decimals (cut toward zero) */
export const wireInteger = (x: Decimal.Value, d: number) => D(x).times(pow10(d)).toDecimalPlaces(0, Decimal.ROUND_DOWN).toNumber();

// ---- collateral ----------------------------------------------------------------------------------

export interface CollateralAsset {
  balance: number;
  marginBalance: number;
  userSupplyCap: number;
  globalSupplyCap: number;
  totalSupplied: number;
  indexPrice: number;
  ltv: number;
}

/** A loan-to-value within (0, 1]. */
export const isValidLtv = (ltv: number) => Number.isFinite(ltv) && ltv > 0 && ltv <= 1;

/** The amount enabling may put to margin: max(0, min(balance, user cap - margin balance, global cap - total supplied)). */
export function marginizable(a: Pick<CollateralAsset, 'balance' | 'marginBalance' | 'userSupplyCap' | 'globalSupplyCap' | 'totalSupplied'>): number {
  return Decimal.max(0, Decimal.min(a.balance, D(a.userSupplyCap).minus(a.marginBalance), D(a.globalSupplyCap).minus(a.totalSupplied))).toNumber();
}

/** Estimated change of collateral value in USD: enabling adds the marginizable amount, disabling removes the margin balance. */
export function collateralChange(enable: boolean, a: CollateralAsset): number {
  const amount = enable ? marginizable(a) : -a.marginBalance;
  return D(amount).times(a.indexPrice).times(a.ltv).toNumber();
}

// ---- asset margin dialog -------------------------------------------------------------------------

export interface AssetMarginBounds {
  min: number;
  max: number;
}

export function assetMarginBounds(a: Pick<CollateralAsset, 'balance' | 'marginBalance' | 'userSupplyCap' | 'globalSupplyCap' | 'totalSupplied'>, availableToDemarginize: number): AssetMarginBounds {
  const add = Decimal.max(0, Decimal.min(a.balance, D(a.globalSupplyCap).minus(a.totalSupplied), D(a.userSupplyCap).minus(a.marginBalance)));
  return { min: D(a.marginBalance).minus(availableToDemarginize).toNumber(), max: D(a.marginBalance).plus(add).toNumber() };
}

export const ROUTE_PERPS = 0;
export const ROUTE_SPOT = 1;

export interface AssetMarginTransfer {
  amount: number;
  fromRouteType: number;
  toRouteType: number;
  action: 'add' | 'subtract';
}

/**
 * The move from the current margin balance to the target: adding margin goes from spot to perps,
 * removing it back; null when nothing moves or the target is out of bounds.
 */
export function assetMarginTransfer(marginBalance: number, target: number, bounds: AssetMarginBounds, sizeDecimals: number): AssetMarginTransfer | null {
  const x = D(marginBalance).minus(target);
  if (x.isZero() || !Number.isFinite(target) || target < bounds.min || target > bounds.max) return null;
  const amount = wireInteger(x.abs(), sizeDecimals);
  if (amount <= 0) return null;
  const adding = x.isNegative();
  return { amount, fromRouteType: adding ? ROUTE_SPOT : ROUTE_PERPS, toRouteType: adding ? ROUTE_PERPS : ROUTE_SPOT, action: adding ? 'add' : 'subtract' };
}

// ---- isolated position margin --------------------------------------------------------------------

export interface IsolatedPosition {
  position: number;
  sign: number;
  avg_entry_price: number;
  allocated_margin: number;
  initial_margin_fraction: number;
}

/** What may be removed: max(0, min(allocated, allocated + PnL at mark - size x mark x IMF / 10000)). */
export function removableMargin(p: IsolatedPosition, mark: number): number {
  const pnl = unrealizedPnl(p, mark);
  const requirement = D(p.position).abs().times(mark).times(p.initial_margin_fraction).div(MARGIN_FRACTION_BASE);
  return Decimal.max(0, Decimal.min(p.allocated_margin, D(p.allocated_margin).plus(pnl).minus(requirement))).toNumber();
}

/** The maximum shown and set by "max": 99 % of the bound written with 5 decimals, the last 3 digits dropped. */
export function shownMaximum(bound: number): string {
  if (!(bound > 0)) return '0.00';
  return D(bound).times(0.99).toFixed(5).slice(0, -3);
}

export interface MarginPreview {
  margin: number;
  liquidationPrice: number | null;
  leverage: number | null;
}

/** Margin, liquidation price (isolated formula) and leverage with a given allocated margin. */
export function isolatedPreview(p: IsolatedPosition, mark: number, maintenanceFraction: number, margin: number): MarginPreview {
  const pnl = unrealizedPnl(p, mark);
  const collateral = margin + pnl;
  const requirement = (Math.abs(p.position) * mark * maintenanceFraction) / MARGIN_FRACTION_BASE;
  const leverage = collateral > 0 ? Math.abs(p.position) * mark / collateral : null;
  return { margin, liquidationPrice: liquidationPrice(p, mark, collateral, requirement, maintenanceFraction), leverage };
}

/** The USDC amount of a margin update as an integer with 6 decimals; null for an empty, zero, invalid or too large amount. */
export function marginUpdateAmount(text: string, bound: number): number | null {
  if (!/^\d*\.?\d*$/.test(text.trim()) || text.trim() === '' || text.trim() === '.') return null;
  const amount = D(text.trim());
  if (amount.lte(0) || amount.gt(bound)) return null;
  const units = wireInteger(amount, 6);
  return units > 0 ? units : null;
}

// ---- repaying debt -------------------------------------------------------------------------------

export interface RepayAsset {
  assetId: number;
  marginEnabled: boolean;
  marginBalance: number;
  /** its spot market quoted in USDC */
  market: { market_id: number; symbol: string; size_decimals: number; price_decimals: number } | null;
  bestBid: number | undefined;
  indexPrice: number | undefined;
}

export interface RepayOrder {
  marketId: number;
  symbol: string;
  baseAmount: number;
  price: number;
}

export interface RepayPlan {
  orders: RepayOrder[];
  /** symbols of markets left out for want of a price */
  skipped: string[];
}

/**
 * Sells margined collateral, asset by asset in map order, at h = max(best bid x 0.99, index x 0.9)
 * until the debt is covered. USDC, assets without margin and empty margin balances are skipped;
 * markets without a live price are skipped and named.
 */
export function repayDebtPlan(debt: number, assets: readonly RepayAsset[], live: boolean, usdcAssetId: number): RepayPlan {
  const orders: RepayOrder[] = [];
  const skipped: string[] = [];
  let remaining = D(debt);
  if (remaining.lte(0)) return { orders, skipped };
  for (const a of assets) {
    if (a.assetId === usdcAssetId || !a.marginEnabled || !(a.marginBalance > 0) || !a.market) continue;
    const available = wireInteger(a.marginBalance, a.market.size_decimals);
    if (available < 1) continue;
    const bid = a.bestBid ?? 0;
    const index = a.indexPrice ?? 0;
    const h = Decimal.max(D(bid).times(0.99), D(index).times(0.9));
    const priceInt = wireInteger(h, a.market.price_decimals);
    if (!live || !(bid > 0) || !(index > 0) || priceInt < 1) {
      skipped.push(a.market.symbol);
      continue;
    }
    const needed = remaining.div(h);
    const neededInt = Math.max(1, wireInteger(needed, a.market.size_decimals));
    orders.push({ marketId: a.market.market_id, symbol: a.market.symbol, baseAmount: Math.min(neededInt, available), price: priceInt });
    if (needed.gt(a.marginBalance)) remaining = remaining.minus(D(a.marginBalance).times(h));
    else break;
  }
  return { orders, skipped };
}
