// Rows of the positions table: every figure derives from the account's position, its market and
// the prices the selectors give.
import type { IdMap, PerpsMarketMeta, StoredOrder, StoredPosition } from '../../../core/state';
import {
  CROSS,
  MARGIN_FRACTION_BASE,
  baseBackendSymbol,
  isolatedEquity,
  leverageOfFraction,
  marginRequirement,
  returnOnEquity,
  unrealizedPnl,
} from '../../../core/state';
import { OrderTriggerStatus } from '../../../core/rest/enumerations';
import { isStopLossType, isTakeProfitType, isTpSlType } from './orders';

export interface PositionRow {
  id: string;
  position: StoredPosition;
  market: PerpsMarketMeta;
  isLong: boolean;
  sizeCoin: number;
  sizeUsd: number;
  markPrice: number;
  midPrice: number;
  isRwaMarket: boolean;
  pnlPrice: number;
  unrealizedPnl: number;
  unrealizedPnlPercentage: number;
  margin: number;
  maxLeverage: number;
  leverage: number | null;
  liquidationPrice: number | null;
  funding: number;
  positionTiedTpOrder: StoredOrder | null;
  positionTiedSlOrder: StoredOrder | null;
  anyTpSl: boolean;
  showMarginMode: boolean;
  isCurrentMarket: boolean;
}

export interface PositionInputs {
  positions: IdMap<StoredPosition>;
  markets: IdMap<PerpsMarketMeta>;
  marks: IdMap<number>;
  mids: IdMap<number>;
  rwaCoins: ReadonlySet<string>;
  liqPrices: IdMap<number>;
  crossAccountValue: number | null;
  activeOrders: IdMap<readonly StoredOrder[]>;
  /** "all", "bids" (longs) or "asks" (shorts); pool accounts pass "all" */
  side: string;
  currentMarketId: number;
}

function tiedOrder(orders: readonly StoredOrder[], takeProfit: boolean): StoredOrder | null {
  return (
    orders.find(
      (o) =>
        (takeProfit ? isTakeProfitType(o.type) : isStopLossType(o.type)) &&
        o.trigger_status === OrderTriggerStatus.MarkPrice &&
        o.initial_base_amount === 0,
    ) ?? null
  );
}

export function positionRows(input: PositionInputs): PositionRow[] {
  const all = Object.values(input.positions).filter((p) => p.position !== 0);
  const showMarginMode = all.some((p) => p.margin_mode !== CROSS);
  const rows: PositionRow[] = [];
  for (const position of all) {
    const market = input.markets[position.market_id];
    if (!market) continue;
    const isLong = position.sign >= 0;
    if (input.side === 'bids' && !isLong) continue;
    if (input.side === 'asks' && isLong) continue;
    const markPrice = input.marks[position.market_id] ?? 0;
    const midPrice = input.mids[position.market_id] || markPrice;
    const isRwaMarket = input.rwaCoins.has(baseBackendSymbol(market));
    const pnlPrice = isRwaMarket ? midPrice : markPrice;
    const cross = position.margin_mode === CROSS;
    const notional = position.position * markPrice;
    const leverageBase = cross ? input.crossAccountValue : isolatedEquity(position, markPrice);
    const orders = input.activeOrders[position.market_id] ?? [];
    rows.push({
      id: String(position.market_id),
      position,
      market,
      isLong,
      sizeCoin: position.position,
      sizeUsd: notional,
      markPrice,
      midPrice,
      isRwaMarket,
      pnlPrice,
      unrealizedPnl: unrealizedPnl(position, pnlPrice),
      unrealizedPnlPercentage: returnOnEquity(position, pnlPrice),
      margin: cross ? marginRequirement(position.position, markPrice, position.initial_margin_fraction) : position.allocated_margin,
      maxLeverage: leverageOfFraction(position.initial_margin_fraction),
      leverage: leverageBase ? notional / leverageBase : null,
      liquidationPrice: input.liqPrices[position.market_id] ?? null,
      funding: position.total_funding_paid_out ?? 0,
      positionTiedTpOrder: tiedOrder(orders, true),
      positionTiedSlOrder: tiedOrder(orders, false),
      anyTpSl: orders.some((o) => isTpSlType(o.type)),
      showMarginMode,
      isCurrentMarket: position.market_id === input.currentMarketId,
    });
  }
  return rows;
}

/** 2 with both tied orders, 1 with one of them or any TP/SL order, else 0. */
export function tpSlSlots(row: Pick<PositionRow, 'positionTiedTpOrder' | 'positionTiedSlOrder' | 'anyTpSl'>): number {
  if (row.positionTiedTpOrder && row.positionTiedSlOrder) return 2;
  return row.positionTiedTpOrder || row.positionTiedSlOrder || row.anyTpSl ? 1 : 0;
}

/** Width of the TP/SL column: 40 + 40 per slot of the fullest row. */
export const tpSlColumnWidth = (rows: readonly PositionRow[]) => 40 + 40 * rows.reduce((m, r) => Math.max(m, tpSlSlots(r)), 0);

/** Room the TP/SL cell needs beyond its prices: the "TP/SL" header and the edit button. */
export const TP_SL_EDIT_ROOM = 56;

/** Size of the TP/SL column: its width by slots plus the room for the header and the edit button. */
export const tpSlColumnSize = (rows: readonly PositionRow[]) => tpSlColumnWidth(rows) + TP_SL_EDIT_ROOM;

/** Width of the actions column. */
export function actionsColumnWidth(selecting: boolean, side: string): number {
  if (selecting) return 150;
  return side !== 'all' ? 120 : 100;
}

export interface PriceCap {
  referencePrice: number;
  capBps: number;
}

interface OracleSide {
  price_cap_bps?: string | number | null;
  price_cap_reference_price?: string | number | null;
}

/**
 * Symbol -> price cap from the price-oracle records: the mark's cap (the price the positions are
 * valued at), else the index's; markets without a positive cap and reference price are left out.
 */
export function priceCapsFromOracle(markets: readonly { symbol: string; index?: OracleSide | null; mark?: OracleSide | null }[]): Record<string, PriceCap> {
  const out: Record<string, PriceCap> = {};
  const capOf = (side: OracleSide | null | undefined): PriceCap | null => {
    const capBps = Number(side?.price_cap_bps ?? 0);
    const referencePrice = Number(side?.price_cap_reference_price ?? 0);
    return capBps > 0 && referencePrice > 0 && Number.isFinite(capBps) && Number.isFinite(referencePrice) ? { referencePrice, capBps } : null;
  };
  for (const m of markets) {
    const cap = capOf(m.mark) ?? capOf(m.index);
    if (cap) out[m.symbol] = cap;
  }
  return out;
}

/** The band [max(0, ref - ref x bps / 10000), ref + ref x bps / 10000] when the liquidation price lies inside it. */
export function liqPriceWithinCap(liquidationPrice: number | null, cap: PriceCap | null | undefined): { lower: number; upper: number } | null {
  if (liquidationPrice === null || !cap || !(cap.capBps > 0) || !(cap.referencePrice > 0)) return null;
  const delta = (cap.referencePrice * cap.capBps) / MARGIN_FRACTION_BASE;
  const lower = Math.max(0, cap.referencePrice - delta);
  const upper = cap.referencePrice + delta;
  return liquidationPrice >= lower && liquidationPrice <= upper ? { lower, upper } : null;
}

/** The TP/SL cell shows trigger prices when a tied order exists, for pools, or without any TP/SL; else a link to the orders. */
export const tpSlCellShowsPrices = (row: PositionRow, isPool: boolean) =>
  !!row.positionTiedTpOrder || !!row.positionTiedSlOrder || isPool || !row.anyTpSl;
