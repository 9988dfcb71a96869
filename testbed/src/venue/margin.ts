import { ASSETS, MARKETS, marketById, type MarketDef, type MarketSim } from '../markets.ts';
import type { BinaryOptions } from './binary_options.ts';
import { ASSET_MARGIN, abs, assetDecimals, quoteOf, usd, type Position } from './ledger.ts';
import type { OrderIndex } from './order_index.ts';
import { isSynthetic, type AccountState, type OrderState } from './state.ts';

/**
 * Margin and positions: mark prices, account values, the initial and maintenance requirements and
 * the risk figures. The orders' share of the initial requirement comes from the order indexes, where
 * it is kept as orders change; the positions' share follows the mark and is summed over the
 * positions (a handful per account).
 */

/** The account trading mode in which USDC is one balance for spot and margin. */
export const TRADING_MODE_UNIFIED = 1;

/** What the margin figures read of the venue. */
export interface MarginOptions {
  accounts: Map<number, AccountState>;
  sims: () => Map<number, MarketSim>;
  orders: OrderIndex;
  /** the account's live orders (the walked requirement goes over them) */
  liveOrders(account: number): OrderState[];
  /** the share of the initial requirement the index keeps for a live order */
  orderShare(o: OrderState): bigint;
  /** the binary-options books, whose shares count at their cost */
  bo(): BinaryOptions | undefined;
}

export class Margin {
  constructor(private o: MarginOptions) {}

  /** the mark price of a perpetual market in ticks: a price set by the control API, else the index */
  mark(market: number): number {
    const s = this.o.sims().get(market);
    if (!s) return 0;
    return s.markOverride ?? s.mid;
  }

  /** cross account value: collateral (USDC and the margined assets) + unrealised PnL of cross positions at the mark */
  accountValue(acc: AccountState): bigint {
    // binary-options shares count at their cost
    let v = acc.collateral + this.marginCollateral(acc) + (this.o.bo()?.entryQuotes(acc.index) ?? 0n);
    for (const p of acc.ledger.positions.values()) {
      if (p.size === 0n || p.marginMode === 1) continue;
      v += this.unrealized(p);
    }
    return v;
  }

  /** micro-USDC of one whole unit of an asset: the mark of its perpetual market, else its listed index price */
  assetPrice(assetId: number): bigint {
    const def = MARKETS.find((m) => m.market_type === 'perp' && m.base_asset_id === assetId);
    const ticks = def ? this.mark(def.market_id) : 0;
    if (def && ticks > 0) return quoteOf(def, ticks, 10n ** BigInt(def.size_decimals));
    const a = ASSETS.find((x) => x.asset_id === assetId);
    return BigInt(Math.round((a?.index_price ?? 0) * 1_000_000));
  }

  /** what `units` of an asset's margin balance back: value at the index price x loan-to-value, micro-USDC */
  marginValue(assetId: number, units: bigint): bigint {
    return (units * this.assetPrice(assetId) * BigInt(ASSET_MARGIN.ltvBps)) / (10n ** BigInt(assetDecimals(assetId)) * 10_000n);
  }

  /** the cross collateral of the account's margined assets other than USDC */
  marginCollateral(acc: AccountState): bigint {
    let v = 0n;
    for (const [assetId, units] of acc.ledger.assetMargin) if (units > 0n) v += this.marginValue(assetId, units);
    return v;
  }

  /** the margin balances of an asset over every account (smallest units) */
  totalSupplied(assetId: number): bigint {
    let v = 0n;
    for (const acc of this.o.accounts.values()) v += acc.ledger.assetMargin.get(assetId) ?? 0n;
    return v;
  }

  unrealized(p: Position): bigint {
    const def = marketById(p.market)!;
    const value = quoteOf(def, this.mark(p.market), abs(p.size));
    return p.size > 0n ? value - p.entryQuote : p.entryQuote - value;
  }

  /** the value at the mark of the cross positions, each times its margin fraction (basis points) */
  private crossPositionsMargin(acc: AccountState, fraction: (p: Position, def: MarketDef) => number): bigint {
    let r = 0n;
    for (const p of acc.ledger.positions.values()) {
      if (p.size === 0n || p.marginMode === 1) continue;
      const def = marketById(p.market)!;
      r += (quoteOf(def, this.mark(p.market), abs(p.size)) * BigInt(fraction(p, def))) / 10_000n;
    }
    return r;
  }

  /** initial margin of the cross positions at the mark */
  private positionsRequirement(acc: AccountState): bigint {
    return this.crossPositionsMargin(acc, (p) => p.imf);
  }

  /**
   * Initial margin of positions and of resting orders that add exposure; the orders' share is kept
   * as they change (the positions' follows the mark, so it is summed over the positions).
   */
  initialRequirement(acc: AccountState, except?: OrderState): bigint {
    const orders = this.o.orders.marginOf(acc.index) - (except && except.owner_account_index === acc.index ? this.o.orderShare(except) : 0n);
    return this.positionsRequirement(acc) + orders;
  }

  /** initial requirement summed over every live order: what the kept share must always equal */
  walkedInitialRequirement(acc: AccountState, except?: OrderState): bigint {
    let r = this.positionsRequirement(acc);
    for (const o of this.o.liveOrders(acc.index)) if (o !== except) r += this.imShare(o);
    return r;
  }

  maintenanceRequirement(acc: AccountState): bigint {
    return this.crossPositionsMargin(acc, (_p, def) => def.maintenance_margin_fraction);
  }

  /** whether an order of `qty` lots at `price` leaves the account within its initial margin */
  marginAllows(acc: AccountState, def: MarketDef, isAsk: boolean, qty: number, price: number, self?: OrderState): boolean {
    if (isSynthetic(acc.index)) return true;
    const p = acc.ledger.positions.get(def.market_id);
    const size = p?.size ?? 0n;
    // an order that only reduces the position needs no margin
    if (size !== 0n && (size > 0n) === isAsk && BigInt(qty) <= abs(size)) return true;
    const imf = p?.imf ?? def.default_initial_margin_fraction;
    const need = (quoteOf(def, price, qty) * BigInt(imf)) / 10_000n;
    // unrealised gains do not back new exposure: only what the account would keep if they vanished
    const value = this.accountValue(acc);
    const held = acc.collateral + this.marginCollateral(acc);
    const backing = value < held ? value : held;
    return backing - this.initialRequirement(acc, self) >= need;
  }

  marginEnabled(acc: AccountState, assetId: number): boolean {
    const mode = acc.ledger.assetMarginModes.get(assetId);
    return mode === undefined ? ASSETS.find((a) => a.asset_id === assetId)?.margin_mode === 'enabled' : mode === 1;
  }

  /** the account's risk figures: cross, and one entry per isolated position */
  riskInfo(acc: AccountState): Record<string, unknown> {
    const cross = this.accountValue(acc);
    const params = (market: number, value: bigint, im: bigint, mm: bigint, co: bigint) => ({
      market_id: market,
      total_account_value: usd(value),
      initial_margin_req: usd(im),
      maintenance_margin_req: usd(mm),
      close_out_margin_req: usd(co),
      total_account_liquidation_threshold: usd(mm),
      collateral: usd(acc.collateral),
      usdc_collateral_with_funding: usd(acc.collateral),
      usdc_portfolio_value: usd(value),
      total_portfolio_value: usd(value),
    });
    const closeout = this.crossPositionsMargin(acc, (_p, def) => def.closeout_margin_fraction);
    const isolated = [...acc.ledger.positions.values()]
      .filter((p) => p.size !== 0n && p.marginMode === 1)
      .map((p) => {
        const def = marketById(p.market)!;
        const value = quoteOf(def, this.mark(p.market), abs(p.size));
        return params(p.market, p.allocated + this.unrealized(p), (value * BigInt(p.imf)) / 10_000n, (value * BigInt(def.maintenance_margin_fraction)) / 10_000n, (value * BigInt(def.closeout_margin_fraction)) / 10_000n);
      });
    return { cross_risk_parameters: params(255, cross, this.initialRequirement(acc), this.maintenanceRequirement(acc), closeout), isolated_risk_parameters: isolated };
  }

  /** the initial-margin share of a live order: resting exposure of a perpetual that is not reduce-only */
  imShare(o: OrderState): bigint {
    if (o.reduce_only || o.remaining_base_amount === 0) return 0n;
    const def = marketById(o.market_index)!;
    if (def.market_type !== 'perp') return 0n;
    const imf = this.o.accounts.get(o.owner_account_index)?.ledger.positions.get(o.market_index)?.imf ?? def.default_initial_margin_fraction;
    return (quoteOf(def, o.price, o.remaining_base_amount) * BigInt(imf)) / 10_000n;
  }
}
