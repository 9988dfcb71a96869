// Take-profit and stop-loss of an open position: the trigger checks, the orders the form's two
// children become, and the requests that bring the position-tied orders to them.
import type { BatchRequest } from '../../core/signing/pipeline';
import { ExchangeOrderType, ExchangeTimeInForce, GroupingType, PRICE_WIRE_LIMIT, TWENTY_EIGHT_DAYS_MS, slippedPrice, sizeWireInteger, wireInteger } from '../order/model';

export type ChildKind = 'tp' | 'sl';

/** "Estimated PnL" of a child: the signed amount, " | ", the signed ROI and "ROI"; "N/A" without an estimate. */
export function estimatedPnlText(est: { pnl: number; roi: number } | null): string {
  if (!est) return 'N/A';
  const pnl = Number(est.pnl.toFixed(2));
  const roi = Number(est.roi.toFixed(2));
  return `${pnl < 0 ? '-' : ''}$${Math.abs(pnl).toFixed(2)} | ${roi > 0 ? '+' : roi < 0 ? '-' : ''}${Math.abs(roi).toFixed(2)}% ROI`;
}

export interface TriggerMessage {
  key: string;
  text: string;
  values?: Record<string, unknown>;
  /** false: shown, but the form may still be sent */
  blocking: boolean;
}

export interface TriggerCheckInputs {
  kind: ChildKind;
  /** the typed trigger; '' when empty */
  triggerText: string;
  /** the trigger in exchange units */
  trigger: number;
  priceDecimals: number;
  isLong: boolean;
  mark: number | null;
  liqPrice: number | null;
  /** the liquidation price as shown */
  liqPriceText?: string;
}

/** The first message of a child's trigger, in the order the form checks them; null when it passes. */
export function triggerCheck(i: TriggerCheckInputs): TriggerMessage | null {
  if (i.triggerText.trim() === '') return null;
  const sl = i.kind === 'sl';
  const value = Number(i.triggerText);
  if (!(value > 0) || !(i.trigger > 0))
    return sl
      ? { key: 'sl_price_above_zero', text: 'SL price must be above zero.', blocking: true }
      : { key: 'tp_price_above_zero', text: 'TP price must be above zero.', blocking: true };
  if (wireInteger(i.trigger, i.priceDecimals) >= PRICE_WIRE_LIMIT)
    return sl ? { key: 'sl_price_too_high', text: 'SL price is too high.', blocking: true } : { key: 'tp_price_too_high', text: 'TP price is too high.', blocking: true };
  if (sl && i.liqPrice !== null && i.liqPrice > 0) {
    const values = { price: i.liqPriceText ?? String(i.liqPrice) };
    if (i.isLong && i.trigger <= i.liqPrice)
      return { key: 'sl_price_below_liq_price', text: 'SL price is below the liquidation price ({{price}}).', values, blocking: false };
    if (!i.isLong && i.trigger >= i.liqPrice)
      return { key: 'sl_price_above_liq_price', text: 'SL price is above the liquidation price ({{price}})', values, blocking: false };
  }
  if (i.mark !== null && i.mark > 0) {
    if (sl && i.isLong && i.trigger >= i.mark)
      return { key: 'sl_trigger_price_below_mark_price', text: 'SL price must be below the current mark price.', blocking: true };
    if (sl && !i.isLong && i.trigger <= i.mark)
      return { key: 'sl_trigger_price_above_mark_price', text: 'SL price must be above the current mark price.', blocking: true };
    if (!sl && i.isLong && i.trigger <= i.mark)
      return { key: 'tp_trigger_price_above_mark_price', text: 'TP price must be above the current mark price.', blocking: true };
    if (!sl && !i.isLong && i.trigger >= i.mark)
      return { key: 'tp_trigger_price_below_mark_price', text: 'TP price must be below the current mark price.', blocking: true };
  }
  return null;
}

// ---- the child orders ------------------------------------------------------------------------------

export interface PositionChild {
  kind: ChildKind;
  /** exchange units; 0 when empty */
  trigger: number;
  /** exchange units; 0 for a market-type child */
  limit: number;
}

export interface TpSlMarket {
  market_id: number;
  size_decimals: number;
  price_decimals: number;
}

export interface ChildOrderSpec {
  kind: ChildKind;
  orderType: number;
  /** base size in exchange units; 0 ties the order to the position */
  size: number;
  price: number;
  trigger: number;
  isAsk: boolean;
  timeInForce: number;
  expiry: number;
}

/** The order a child becomes: the closing side, reduce-only, limit or the trigger slipped against the close. */
export function childOrderSpec(child: PositionChild, o: { isLong: boolean; size: number; maxSLTPSlippage: number; now: number }): ChildOrderSpec {
  const withLimit = child.limit > 0;
  const closingIsBuy = !o.isLong;
  const orderType =
    child.kind === 'tp'
      ? withLimit
        ? ExchangeOrderType.TakeProfitLimit
        : ExchangeOrderType.TakeProfit
      : withLimit
        ? ExchangeOrderType.StopLossLimit
        : ExchangeOrderType.StopLoss;
  return {
    kind: child.kind,
    orderType,
    size: o.size,
    price: withLimit ? child.limit : slippedPrice(child.trigger, o.maxSLTPSlippage, closingIsBuy),
    trigger: child.trigger,
    isAsk: o.isLong,
    timeInForce: withLimit ? ExchangeTimeInForce.GoodTillTime : ExchangeTimeInForce.ImmediateOrCancel,
    expiry: o.now + TWENTY_EIGHT_DAYS_MS,
  };
}

/** A position-tied order as the account holds it (prices in exchange units). */
export interface TiedOrder {
  order_id: string;
  type: string;
  price: number;
  trigger_price: number;
}

const EXCHANGE_TYPE_OF: Readonly<Record<string, number>> = {
  'stop-loss': ExchangeOrderType.StopLoss,
  'stop-loss-limit': ExchangeOrderType.StopLossLimit,
  'take-profit': ExchangeOrderType.TakeProfit,
  'take-profit-limit': ExchangeOrderType.TakeProfitLimit,
};

export interface ChildChange {
  kind: ChildKind;
  /** what the child does to the account's orders */
  action: 'none' | 'create' | 'modify' | 'cancel' | 'replace';
  requests: BatchRequest[];
  spec: ChildOrderSpec | null;
}

function createRequest(spec: ChildOrderSpec, market: TpSlMarket): BatchRequest {
  return {
    type: 'create',
    params: {
      orderBookIndex: market.market_id,
      baseAmount: sizeWireInteger(spec.size, market.size_decimals),
      price: wireInteger(spec.price, market.price_decimals),
      isAsk: spec.isAsk ? 1 : 0,
      orderType: spec.orderType,
      timeInForce: spec.timeInForce,
      reduceOnly: 1,
      triggerPrice: wireInteger(spec.trigger, market.price_decimals),
      orderExpiry: spec.expiry,
    },
  };
}

/** Two prices the exchange would hold as the same wire integer. */
const samePrice = (a: number, b: number, decimals: number) => wireInteger(a, decimals) === wireInteger(b, decimals);

/**
 * The requests of one child. With an existing tied order (entire position only): trigger 0 cancels
 * it; the same exchange type modifies it unless price and trigger stay; another type cancels it and
 * creates the new one. Without one, a set trigger creates.
 */
export function childChange(child: PositionChild, existing: TiedOrder | null, spec: ChildOrderSpec, market: TpSlMarket): ChildChange {
  const cancel = (o: TiedOrder): BatchRequest => ({ type: 'cancel', params: { marketId: market.market_id, orderId: o.order_id } });
  if (!existing) return child.trigger > 0 ? { kind: child.kind, action: 'create', requests: [createRequest(spec, market)], spec } : { kind: child.kind, action: 'none', requests: [], spec: null };
  if (!(child.trigger > 0)) return { kind: child.kind, action: 'cancel', requests: [cancel(existing)], spec: null };
  if (EXCHANGE_TYPE_OF[existing.type] === spec.orderType) {
    const pd = market.price_decimals;
    if (samePrice(existing.price, spec.price, pd) && samePrice(existing.trigger_price, spec.trigger, pd)) return { kind: child.kind, action: 'none', requests: [], spec: null };
    return {
      kind: child.kind,
      action: 'modify',
      requests: [
        {
          type: 'modify',
          params: {
            marketId: market.market_id,
            orderId: existing.order_id,
            baseAmount: 0,
            price: wireInteger(spec.price, pd),
            triggerPrice: wireInteger(spec.trigger, pd),
          },
        },
      ],
      spec,
    };
  }
  return { kind: child.kind, action: 'replace', requests: [createRequest(spec, market), cancel(existing)], spec };
}

export type TpSlPlan =
  | { kind: 'nothing' }
  /** exactly two creates: one grouped transaction, each cancelling the other */
  | { kind: 'oco'; groupingType: number; orders: Extract<BatchRequest, { type: 'create' }>['params'][] }
  /** anything else: per child one group; a group's cancel goes only when its create succeeded */
  | { kind: 'groups'; groups: BatchRequest[][] };

export function tpSlPlan(changes: readonly ChildChange[]): TpSlPlan {
  const active = changes.filter((c) => c.requests.length > 0);
  if (active.length === 0) return { kind: 'nothing' };
  const all = active.flatMap((c) => c.requests);
  if (all.length === 2 && all.every((r) => r.type === 'create')) {
    return { kind: 'oco', groupingType: GroupingType.Oco, orders: all.map((r) => (r as Extract<BatchRequest, { type: 'create' }>).params) };
  }
  return { kind: 'groups', groups: active.map((c) => c.requests) };
}

/**
 * A pre-IPO market's thin book can fill a market-type take-profit or stop-loss far from its trigger:
 * such a child waits for the warning to be accepted once.
 */
export function needsPreIpoAcceptance(changes: readonly ChildChange[], preIpoMarket: boolean, acknowledged: boolean): boolean {
  if (!preIpoMarket || acknowledged) return false;
  return changes.some((c) => c.spec !== null && (c.action === 'create' || c.action === 'modify' || c.action === 'replace') && (c.spec.orderType === 2 || c.spec.orderType === 4));
}
