import { describe, expect, it } from 'vitest';
import { order, perpsMarket, spotMarket } from '../../../core/state/testing/fixtures';
import { defaultTableFilters, type StoredTrade } from '../../../core/state';
import type { PositionFunding } from '../../../core/rest';
import { fundingPaymentText, fundingRateText, fundingRows, fundingTone } from './funding';
import { orderHistoryRows, orderStatusText, repeatForm } from './order_history';
import { explorerPath } from './records';
import {
  SIDE_TEXT_CUTOFF_MS,
  SPOT_PNL_CUTOFF_MS,
  TRADE_PAGE_SIZE,
  closedPnl,
  feeText,
  nextTradePage,
  tradeFee,
  tradeRows,
  tradeSideText,
  type TradeRowInputs,
} from './trade_history';
import { closedTradeCard } from './share_cards';

const A = 7;
const B = 9;
const perp = perpsMarket(1, 'ETH');
const spot = spotMarket(2048, 'ETH/USDC', 1, 3);
const markets = { 1: perp, 2048: spot };
const AFTER = SIDE_TEXT_CUTOFF_MS + 1000;

let tradeSeq = 0;
/** A trade of `size` at `price` where A is the ask (seller) or the bid, A the taker unless said. */
function trade(aSells: boolean, size: number, price: number, fields: Partial<StoredTrade> = {}): StoredTrade {
  tradeSeq++;
  return {
    trade_id: tradeSeq,
    trade_id_str: String(tradeSeq),
    tx_hash: 'ab'.repeat(16),
    type: 'trade',
    market_id: 1,
    size,
    price,
    usd_amount: size * price,
    ask_id: 100 + tradeSeq,
    ask_id_str: String(100 + tradeSeq),
    bid_id: 200 + tradeSeq,
    bid_id_str: String(200 + tradeSeq),
    ask_account_id: aSells ? A : B,
    bid_account_id: aSells ? B : A,
    // A is the taker: the maker is the other side
    is_maker_ask: !aSells,
    timestamp: AFTER,
    taker_fee: 0,
    maker_fee: 0,
    integrator_taker_fee: 0,
    integrator_maker_fee: 0,
    taker_position_size_before: null,
    taker_entry_quote_before: null,
    taker_initial_margin_fraction_before: 1000,
    maker_position_size_before: null,
    maker_entry_quote_before: null,
    maker_initial_margin_fraction_before: 1000,
    ask_account_pnl: null,
    bid_account_pnl: null,
    ...fields,
  } as StoredTrade;
}

describe('order history', () => {
  it('lists same-millisecond orders of one market bids first, asks by price descending, bids ascending', () => {
    const t = 1_750_000_000;
    const sell11 = order(1, true, 0, 11, { order_id: 'sell11', updated_at: t, status: 'filled' });
    const buy10 = order(1, false, 0, 10, { order_id: 'buy10', updated_at: t, status: 'filled' });
    const sell12 = order(1, true, 0, 12, { order_id: 'sell12', updated_at: t, status: 'filled' });
    const buy9 = order(1, false, 0, 9, { order_id: 'buy9', updated_at: t, status: 'filled' });
    const newer = order(2048, true, 0, 1, { order_id: 'newer', updated_at: t + 1, status: 'filled' });
    const older = order(0 as number, true, 0, 1, { order_id: 'older', updated_at: t - 1, status: 'filled', market_index: 1 });
    const rows = orderHistoryRows({ 1: [sell11, buy10] }, [older, sell12, buy9, newer], markets, defaultTableFilters(), {});
    expect(rows.map((r) => r.id)).toEqual(['newer', 'buy9', 'buy10', 'sell12', 'sell11', 'older']);
  });

  it('an order that is live and also on a fetched page is listed once, live first', () => {
    const live = order(1, false, 0, 10, { order_id: 'x', updated_at: 5, status: 'filled' });
    const fetched = { ...live, status: 'open' };
    const rows = orderHistoryRows({ 1: [live] }, [fetched], markets, defaultTableFilters(), {});
    expect(rows).toHaveLength(1);
    expect(rows[0].status.title).toBe('filled');
  });

  it('filters live rows by market, side and market type', () => {
    const live = { 1: [order(1, false, 0, 10, { order_id: 'perp-buy' }), order(1, true, 0, 10, { order_id: 'perp-sell' })], 2048: [order(2048, true, 0, 1, { order_id: 'spot-sell' })] };
    const ids = (f: object) => orderHistoryRows(live, [], markets, { ...defaultTableFilters(), ...f }, {}).map((r) => r.id).sort();
    expect(ids({ side: 'asks' })).toEqual(['perp-sell', 'spot-sell']);
    expect(ids({ marketType: 'spot' })).toEqual(['spot-sell']);
    expect(ids({ marketId: 1, side: 'bids' })).toEqual(['perp-buy']);
  });

  it.each([
    { status: 'filled', tif: 'good-till-time', isAsk: false, title: 'filled', explanation: null },
    { status: 'in-progress', tif: 'good-till-time', isAsk: false, title: 'in_progress', explanation: null },
    { status: 'canceled', tif: 'good-till-time', isAsk: false, title: 'canceled', explanation: 'order_status_canceled_description' },
    { status: 'canceled-self-trade', tif: 'good-till-time', isAsk: false, title: 'canceled', explanation: 'order_status_canceled_self_trade_description' },
    { status: 'canceled-not-enough-liquidity', tif: 'good-till-time', isAsk: true, title: 'canceled', explanation: 'order_status_canceled_not_enough_liquidity_description' },
    { status: 'canceled-not-enough-liquidity', tif: 'immediate-or-cancel', isAsk: false, title: 'canceled', explanation: 'order_status_canceled_not_enough_liquidity_ioc_bid_description' },
    { status: 'canceled-not-enough-liquidity', tif: 'immediate-or-cancel', isAsk: true, title: 'canceled', explanation: 'order_status_canceled_not_enough_liquidity_ioc_ask_description' },
  ])('status $status ($tif): $title / $explanation', ({ status, tif, isAsk, title, explanation }) => {
    expect(orderStatusText({ status, time_in_force: tif, is_ask: isAsk })).toEqual({ title, explanation });
  });

  it.each([
    { type: 'limit', subOrders: 0, form: 'limit', limit: 10, trigger: null, hours: '', minutes: '' },
    { type: 'stop-loss', subOrders: 0, form: 'conditional', limit: null, trigger: 9, hours: '', minutes: '' },
    { type: 'take-profit-limit', subOrders: 0, form: 'conditional', limit: 10, trigger: 9, hours: '', minutes: '' },
    // 21 sub-orders 30 s apart: 600 s
    { type: 'twap', subOrders: 21, form: 'twap', limit: null, trigger: null, hours: '0', minutes: '10' },
    // 2881 sub-orders: 86,400 s = 24 h and no minutes; more is capped at 24 h
    { type: 'twap', subOrders: 2881, form: 'twap', limit: null, trigger: null, hours: '24', minutes: '' },
    { type: 'twap', subOrders: 5000, form: 'twap', limit: null, trigger: null, hours: '24', minutes: '' },
    { type: 'twap', subOrders: 0, form: 'twap', limit: null, trigger: null, hours: '0', minutes: '0' },
  ])('repeat of a $type ($subOrders sub-orders)', ({ type, subOrders, form, limit, trigger, hours, minutes }) => {
    const f = repeatForm({ type, price: 10, trigger_price: 9, reduce_only: true, is_ask: false }, subOrders);
    expect(f).toMatchObject({ formType: form, limitPrice: limit, triggerPrice: trigger, runtimeHours: hours, runtimeMinutes: minutes, reduceOnly: true });
  });

  it('does not repeat twap sub-orders or liquidations', () => {
    expect(repeatForm({ type: 'liquidation', price: 1, trigger_price: 0, reduce_only: false, is_ask: true }, 0)).toBeNull();
    expect(repeatForm({ type: 'twap-sub', price: 1, trigger_price: 0, reduce_only: false, is_ask: true }, 0)).toBeNull();
  });
});

function rowInputs(fields: Partial<TradeRowInputs>): TradeRowInputs {
  return { account: A, live: {}, fetched: [], markets, spotAvgEntries: {}, filters: defaultTableFilters(), aggregate: false, ...fields };
}

describe('trade history', () => {
  it.each([
    { name: 'before the cutoff: plain long', sells: false, before: -5, size: 1, ts: SIDE_TEXT_CUTOFF_MS - 1, market: perp, text: 'long' },
    { name: 'opening a long', sells: false, before: null, size: 1, ts: AFTER, market: perp, text: 'open_long' },
    { name: 'adding to a short', sells: true, before: -2, size: 1, ts: AFTER, market: perp, text: 'open_short' },
    { name: 'reducing a long', sells: true, before: 3, size: 1, ts: AFTER, market: perp, text: 'close_long' },
    { name: 'closing a short exactly', sells: false, before: -2, size: 2, ts: AFTER, market: perp, text: 'close_short' },
    { name: 'flipping long to short', sells: true, before: 1, size: 3, ts: AFTER, market: perp, text: 'change_short' },
    { name: 'spot buy', sells: false, before: null, size: 1, ts: AFTER, market: spot, text: 'buy' },
  ])('side text: $name', ({ sells, before, size, ts, market, text }) => {
    const t = trade(sells, size, 100, { market_id: market.market_id, timestamp: ts, taker_position_size_before: before, taker_entry_quote_before: before === null ? null : Math.abs(before) * 90 });
    expect(tradeSideText(t, market, A)).toBe(text);
  });

  it.each([
    // amount 10 USD at 400 ticks (0.04 %): 0.004
    { name: 'below a cent', market: perp, sells: true, size: 0.1, price: 100, ticks: 400, text: '< 0.01 USD', total: 0.004 },
    { name: 'zero', market: perp, sells: true, size: 1, price: 100, ticks: 0, text: '-', total: 0 },
    // 4.35 at 1,000,000 ticks (100 %) stays 4.35, not 4.34
    { name: 'exact cents', market: perp, sells: false, size: 1, price: 4.35, ticks: 1_000_000, text: '4.35 USD', total: 4.35 },
    // a spot buy pays in base: 2 ETH at 0.05 % = 0.001 ETH
    { name: 'spot buy in base', market: spot, sells: false, size: 2, price: 3000, ticks: 500, text: '< 0.01 ETH', total: 0.001 },
    // a spot sell pays in quote: 6000 USDC at 0.05 % = 3
    { name: 'spot sell in quote', market: spot, sells: true, size: 2, price: 3000, ticks: 500, text: '3.00 USDC', total: 3 },
  ])('fee: $name', ({ market, sells, size, price, ticks, text, total }) => {
    const t = trade(sells, size, price, { market_id: market.market_id, taker_fee: ticks });
    const fee = tradeFee(t, market, A);
    expect(fee.total).toBe(total);
    expect(feeText(fee, market)).toBe(text);
  });

  it('adds the integrator fee at the maker rates when A made the trade', () => {
    const t = trade(true, 1, 1000, { is_maker_ask: true, maker_fee: 100, integrator_maker_fee: 250, taker_fee: 999_999 });
    expect(tradeFee(t, perp, A)).toMatchObject({ protocol: 0.1, integrator: 0.25, total: 0.35 });
  });

  it('a deleverage of 2 units for 200 reads price 100 and value 200, "full_liquidation_title" for the taker', () => {
    const t = trade(true, 2, 555, { type: 'deleverage', usd_amount: 200 });
    const [row] = tradeRows(rowInputs({ live: { 1: [t] } }));
    expect([row.price, row.quoteAmount, row.typeText]).toEqual([100, 200, 'full_liquidation_title']);
    const made = tradeRows(rowInputs({ live: { 1: [{ ...t, is_maker_ask: true }] } }))[0];
    expect([made.typeText, made.typeExplanation]).toEqual(['adl_title', 'maker_liquidation_trade_explanation']);
  });

  it.each([
    // long 2 entered at 100 (quote 200), sells 5 at 110: flips, closes only 2 -> +20
    { name: 'flip closes only the old size', sells: true, before: 2, entryQuote: 200, size: 5, price: 110, pnl: 20, ratio: 20 / 20 },
    // short 4 entered at 50, buys 1 at 40: +10 on 1
    { name: 'reducing a short', sells: false, before: -4, entryQuote: 200, size: 1, price: 40, pnl: 10, ratio: 10 / 5 },
    { name: 'opening closes nothing', sells: false, before: 1, entryQuote: 100, size: 1, price: 40, pnl: null, ratio: null },
  ])('closed PnL: $name', ({ sells, before, entryQuote, size, price, pnl, ratio }) => {
    const t = trade(sells, size, price, { taker_position_size_before: before, taker_entry_quote_before: entryQuote });
    const result = closedPnl(t, perp, A, null);
    if (pnl === null) expect(result).toBeNull();
    else expect(result).toEqual({ pnl: expect.closeTo(pnl, 9), ratio: expect.closeTo(ratio!, 9) });
  });

  it('closed PnL of a deleverage uses usd_amount / size as the close price; A’s PnL field wins when present', () => {
    const t = trade(true, 2, 555, { type: 'deleverage', usd_amount: 200, taker_position_size_before: 2, taker_entry_quote_before: 180 });
    expect(closedPnl(t, perp, A, null)).toMatchObject({ pnl: 20 });
    expect(closedPnl({ ...t, ask_account_pnl: 7 }, perp, A, null)).toMatchObject({ pnl: 7 });
  });

  it.each([
    { name: 'field present', field: 50, ts: AFTER, avg: null, result: { pnl: 50, ratio: 50 / (300 - 50) } },
    { name: 'sell after the spot cutoff from the average entry', field: null, ts: SPOT_PNL_CUTOFF_MS, avg: 80, result: { pnl: 20, ratio: 20 / 80 } },
    { name: 'older sell without a field', field: null, ts: SPOT_PNL_CUTOFF_MS - 1, avg: 80, result: 'spot_cutoff' },
    { name: 'gain above the proceeds: no cost, +infinity', field: 400, ts: AFTER, avg: null, result: { pnl: 400, ratio: Number.POSITIVE_INFINITY } },
  ])('spot closed PnL: $name', ({ field, ts, avg, result }) => {
    const size = field === 50 || field === 400 ? 3 : 1;
    const t = trade(true, size, 100, { market_id: 2048, ask_account_pnl: field, timestamp: ts });
    expect(closedPnl(t, spot, A, avg)).toEqual(result);
  });

  it('live trades come first and duplicates by trade id are listed once, newest first', () => {
    const a = trade(false, 1, 10, { timestamp: AFTER + 2 });
    const b = trade(false, 1, 10, { timestamp: AFTER + 1 });
    const c = trade(false, 1, 10, { timestamp: AFTER + 3 });
    const rows = tradeRows(rowInputs({ live: { 1: [a] }, fetched: [{ ...a, price: 99 }, b, c] }));
    expect(rows.map((r) => r.trade.trade_id)).toEqual([c.trade_id, a.trade_id, b.trade_id]);
    expect(rows[1].price).toBe(10);
  });

  it('filters live trades by role, side and trade type from A’s side (fetched pages come filtered by the query)', () => {
    const taker = trade(true, 1, 10);
    const maker = trade(false, 1, 10, { is_maker_ask: false });
    const liq = trade(false, 1, 10, { type: 'liquidation' });
    const ids = (f: object) => tradeRows(rowInputs({ live: { 1: [taker, maker, liq] }, filters: { ...defaultTableFilters(), ...f } })).map((r) => r.trade.trade_id).sort();
    expect(ids({ role: 'maker' })).toEqual([maker.trade_id]);
    expect(ids({ side: 'asks' })).toEqual([taker.trade_id]);
    expect(ids({ tradeType: 'liquidation' })).toEqual([liq.trade_id]);
  });

  it('aggregates the fills of one order across a page boundary into one row, and the next page skips that order', () => {
    // three fills of A's sell order 555, newest first; a full first page ends with the second fill
    const fills = [3, 2, 1].map((i) => trade(true, 1, 100 + i, { ask_id_str: '555', timestamp: AFTER + i, taker_fee: 1000 }));
    const filler = Array.from({ length: TRADE_PAGE_SIZE - 2 }, (_, i) => trade(false, 1, 1, { timestamp: AFTER + 1000 + i }));
    const page1 = [...filler, fills[0], fills[1]];
    const next = nextTradePage({ next_cursor: 'c1', trades: page1 }, A, true);
    expect(next).toEqual({ cursor: 'c1', skip_ask_order_id: '555' });
    expect(nextTradePage({ next_cursor: 'c1', trades: page1 }, A, false)).toEqual({ cursor: 'c1' });
    expect(nextTradePage({ trades: page1 }, A, true)).toBeUndefined();

    const rows = tradeRows(rowInputs({ fetched: [...page1, fills[2]], aggregate: true }));
    const group = rows.filter((r) => r.id === 'order:555');
    expect(group).toHaveLength(1);
    expect(group[0].baseAmount).toBe(3);
    expect(group[0].price).toBeCloseTo(102, 9);
    expect(group[0].trade.timestamp).toBe(AFTER + 3);
    expect(group[0].fee.total).toBeCloseTo(0.306, 9);
  });

  it('an aggregated flip reads "change_short" and closes only up to the flip', () => {
    // long 2 at 100: sell 1 at 110 (closes 1), sell 3 at 120 (flips: closes 1), sell 1 at 130 (opens)
    const before = [2, 1, -2];
    const prices = [110, 120, 130];
    const sizes = [1, 3, 1];
    const list = [0, 1, 2].map((i) =>
      trade(true, sizes[i], prices[i], { ask_id_str: '77', timestamp: AFTER + i, taker_position_size_before: before[i], taker_entry_quote_before: Math.abs(before[i]) * 100 }),
    );
    const [row] = tradeRows(rowInputs({ fetched: [...list].reverse(), aggregate: true }));
    expect(row.sideText).toBe('change_short');
    // closed 2 at (110 + 120) / 2 = 115 against entry 100: +30
    expect(row.closedPnl).toMatchObject({ pnl: expect.closeTo(30, 9) });
  });
});

describe('share cards of closed trades', () => {
  const card = (t: StoredTrade, fields: Partial<TradeRowInputs> = {}) => {
    const [row] = tradeRows(rowInputs({ live: { [t.market_id]: [t] }, ...fields }));
    return closedTradeCard(row);
  };

  it.each([
    // long 2 entered at 100 (margin fraction 10 %), sells 1 at 110: +10 on a margin of 10
    { name: 'a long reduced', sells: true, before: 2, entryQuote: 200, size: 1, price: 110, want: { isShort: false, entryPrice: 100, markPrice: 110, size: '1.00', pnl: 10, gainLossPercentage: '100%', initialMarginFraction: 1000 } },
    // short 4 entered at 50, buys 1 at 40
    { name: 'a short reduced', sells: false, before: -4, entryQuote: 200, size: 1, price: 40, want: { isShort: true, entryPrice: 50, markPrice: 40, size: '1.00', pnl: 10 } },
    // a flip closes only the 2 held: the card's size is the closed size, not the trade's 5
    { name: 'a flip', sells: true, before: 2, entryQuote: 200, size: 5, price: 110, want: { isShort: false, entryPrice: 100, markPrice: 110, size: '2.00', pnl: 20 } },
  ])('perps: $name', ({ sells, before, entryQuote, size, price, want }) => {
    const t = trade(sells, size, price, { taker_position_size_before: before, taker_entry_quote_before: entryQuote });
    expect(card(t)).toMatchObject({ marketId: 1, ...want });
    expect(card(t)).not.toHaveProperty('isSpot');
  });

  it('an order closed in several fills shares the closed size at the average close price', () => {
    // long 2 at 100: sell 1 at 110, then 3 at 120 (flips after closing 1), then 1 at 130
    const before = [2, 1, -2];
    const list = [0, 1, 2].map((i) =>
      trade(true, [1, 3, 1][i], [110, 120, 130][i], { ask_id_str: '78', timestamp: AFTER + i, taker_position_size_before: before[i], taker_entry_quote_before: Math.abs(before[i]) * 100 }),
    );
    const [row] = tradeRows(rowInputs({ fetched: [...list].reverse(), aggregate: true }));
    expect(closedTradeCard(row)).toMatchObject({ isShort: false, entryPrice: 100, markPrice: 115, size: '2.00', pnl: expect.closeTo(30, 9) });
  });

  it('a spot sale is a spot card entered at its cost per unit', () => {
    // 3 sold at 100 with a PnL of 50: the cost was 250, 83.33 a unit
    const t = trade(true, 3, 100, { market_id: 2048, ask_account_pnl: 50 });
    expect(card(t)).toMatchObject({ marketId: 2048, isSpot: true, isShort: false, entryPrice: expect.closeTo(250 / 3, 9), markPrice: 100, pnl: 50, gainLossPercentage: '20%' });
  });

  it.each([
    { name: 'an opening trade (no closed PnL)', t: () => trade(false, 1, 40, { taker_position_size_before: 1, taker_entry_quote_before: 100 }) },
    { name: 'an old spot sale without a PnL', t: () => trade(true, 1, 100, { market_id: 2048, timestamp: SPOT_PNL_CUTOFF_MS - 1 }) },
    { name: 'a spot gain above the proceeds (infinite ratio)', t: () => trade(true, 3, 100, { market_id: 2048, ask_account_pnl: 400 }) },
    { name: 'a close without a margin fraction (no ratio)', t: () => trade(true, 1, 110, { taker_position_size_before: 2, taker_entry_quote_before: 200, taker_initial_margin_fraction_before: 0 }) },
  ])('nothing to share: $name', ({ t }) => {
    expect(card(t())).toBeNull();
  });
});

describe('funding history', () => {
  it.each([
    { rate: 0.0001, side: 'short', tone: 'up' },
    { rate: 0.0001, side: 'long', tone: 'down' },
    { rate: -0.0001, side: 'long', tone: 'up' },
    { rate: -0.0001, side: 'short', tone: 'down' },
    { rate: 0, side: 'short', tone: 'neutral' },
  ])('rate $rate on a $side is $tone', ({ rate, side, tone }) => {
    expect(fundingTone(rate, side)).toBe(tone);
  });

  it('payment with exactly 6 decimals and rate as percent with exactly 4', () => {
    expect(fundingPaymentText('0.1')).toBe('$0.100000');
    expect(fundingPaymentText('-0.0000015')).toBe('-$0.000002');
    expect(fundingRateText('0.0001')).toBe('0.0100%');
    const f: PositionFunding = { timestamp: 1, market_id: 1, funding_id: 3, change: '1.5', rate: '0.0001', position_size: '2', position_side: 'short', discount: '0' };
    expect(fundingRows([f, { ...f, market_id: 2048 }], { 1: perp })).toMatchObject([{ payment: '$1.500000', rate: '0.0100%', tone: 'up', sideText: 'short' }]);
  });
});

describe('explorer links', () => {
  it.each([
    { hash: 'ab'.repeat(32), path: `/explorer/logs/${'ab'.repeat(32)}` },
    { hash: '0xDEADbeef01', path: '/explorer/logs/0xDEADbeef01' },
    { hash: '', path: null },
    { hash: '../../admin', path: null },
    { hash: 'abc"><script>', path: null },
    { hash: undefined, path: null },
  ])('$hash -> $path', ({ hash, path }) => {
    expect(explorerPath(hash)).toBe(path);
  });
});
