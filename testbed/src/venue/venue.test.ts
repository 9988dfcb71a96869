import { describe, expect, it } from 'vitest';
import { toInfo, venueFixture } from './fixture.ts';
import { ExchangeError } from '../errors.ts';

// Matching rules on an empty ETH-perp book (price 2 decimals, size 4 decimals: 320000 = 3200.00,
// 100 lots = 0.01 ETH). Accounts 1..5 hold 10,000 USDC unless a row says otherwise.

const BUY = 0;
const SELL = 1;
const T = { limit: 0, market: 1, sl: 2, slLimit: 3, tp: 4, tpLimit: 5, twap: 6 };
const IOC = 0;
const GTT = 1;
const POST = 2;

function setup() {
  const f = venueFixture();
  const [a, b, c, d] = [1, 2, 3, 4].map((i) => f.account(i));
  f.venue.setMark(0, 320000);
  return { f, a, b, c, d };
}

const trades = (f: ReturnType<typeof venueFixture>, acc: { ledger: { trades: Record<string, unknown>[] } }) =>
  acc.ledger.trades.map((t) => [t.ask_account_id, t.bid_account_id, t.price, t.size]);

describe('order matching', () => {
  it('fills by price, then by time within a price', () => {
    const { f, a, b, c, d } = setup();
    f.place(a, { IsAsk: SELL, Price: 320100, BaseAmount: 100 });
    f.place(b, { IsAsk: SELL, Price: 320100, BaseAmount: 100 });
    f.place(c, { IsAsk: SELL, Price: 320000, BaseAmount: 100 });
    const { order } = f.place(d, { IsAsk: BUY, Price: 320100, BaseAmount: 250 });
    expect(trades(f, d)).toEqual([
      [3, 4, '3200.00', '0.0100'],
      [1, 4, '3201.00', '0.0100'],
      [2, 4, '3201.00', '0.0050'],
    ]);
    expect(order.status).toBe('filled');
    expect(f.venue.book(0).levels(true)).toEqual([[320100, 50]]);
  });

  it('a modify to a new price loses the queue place; a smaller size keeps it', () => {
    const { f, a, b, c } = setup();
    const first = f.place(a, { IsAsk: SELL, Price: 320100 }).order;
    f.place(b, { IsAsk: SELL, Price: 320100 });
    f.venue.modify(a, 0, first.order_index, 100, 320200, 0, 9);
    f.venue.modify(a, 0, first.order_index, 100, 320100, 0, 10);
    f.place(c, { IsAsk: BUY, Price: 320100, BaseAmount: 100 });
    expect(trades(f, c)).toEqual([[2, 3, '3201.00', '0.0100']]);

    const { f: g, a: a2, b: b2, c: c2 } = setup();
    const kept = g.place(a2, { IsAsk: SELL, Price: 320100 }).order;
    g.place(b2, { IsAsk: SELL, Price: 320100 });
    g.venue.modify(a2, 0, kept.order_index, 60, 320100, 0, 9);
    g.place(c2, { IsAsk: BUY, Price: 320100, BaseAmount: 60 });
    expect(trades(g, c2)).toEqual([[1, 3, '3201.00', '0.0060']]);
  });

  it.each([
    // what rests, the incoming order, its status, and what it filled
    ['IOC limit fills what its price reaches, the rest is canceled', [[SELL, 320000, 50], [SELL, 320200, 50]], { Type: T.limit, TimeInForce: IOC, Price: 320100, BaseAmount: 100, OrderExpiry: 0 }, 'canceled-not-enough-liquidity', 50],
    ['market order beyond its worst price', [[SELL, 320000, 50], [SELL, 320200, 50]], { Type: T.market, TimeInForce: IOC, Price: 320100, BaseAmount: 100, OrderExpiry: 0 }, 'canceled-too-much-slippage', 50],
    ['market order that empties the book', [[SELL, 320000, 50]], { Type: T.market, TimeInForce: IOC, Price: 330000, BaseAmount: 100, OrderExpiry: 0 }, 'canceled-not-enough-liquidity', 50],
    ['market order on an empty book has no counterparty and no fill', [], { Type: T.market, TimeInForce: IOC, Price: 330000, BaseAmount: 100, OrderExpiry: 0 }, 'canceled-not-enough-liquidity', 0],
    ['post-only that would cross', [[SELL, 320000, 50]], { Type: T.limit, TimeInForce: POST, Price: 320000, BaseAmount: 100 }, 'canceled-post-only', 0],
    ['post-only below the ask rests', [[SELL, 320000, 50]], { Type: T.limit, TimeInForce: POST, Price: 319900, BaseAmount: 100 }, 'open', 0],
    ['GTT limit rests its remainder', [[SELL, 320000, 50]], { Type: T.limit, TimeInForce: GTT, Price: 320000, BaseAmount: 100 }, 'open', 50],
  ] as const)('%s', (_name, resting, incoming, status, filled) => {
    const { f, a, d } = setup();
    for (const [side, price, size] of resting) f.place(a, { IsAsk: side, Price: price, BaseAmount: size });
    const { order } = f.place(d, { IsAsk: BUY, ...incoming });
    expect([order.status, order.filled_base_amount]).toEqual([status, filled]);
    expect(f.venue.book(0).crossed()).toBe(false);
    // a market order never reports a fill without a trade and a position behind it
    expect(d.ledger.trades.length > 0).toBe(filled > 0);
    expect(d.ledger.positions.get(0)?.size ?? 0n).toBe(BigInt(filled));
  });

  it('a self-trade cancels the incoming remainder after what it filled from others', () => {
    const { f, a, d } = setup();
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 40 });
    const own = f.place(d, { IsAsk: SELL, Price: 320100, BaseAmount: 40 }).order;
    const { order } = f.place(d, { IsAsk: BUY, Price: 320200, BaseAmount: 100 });
    expect([order.status, order.filled_base_amount]).toEqual(['canceled-self-trade', 40]);
    expect(own.status).toBe('open');
  });

  it('reduce-only is capped to the position and refused when it would grow it', () => {
    const { f, a, b, d } = setup();
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 60 });
    f.place(d, { IsAsk: BUY, Price: 320000, BaseAmount: 60 }); // d long 60
    f.place(b, { IsAsk: BUY, Price: 319000, BaseAmount: 500 });
    const capped = f.place(d, { IsAsk: SELL, Price: 319000, BaseAmount: 200, ReduceOnly: 1 }).order;
    expect([capped.status, capped.initial_base_amount, capped.filled_base_amount]).toEqual(['filled', 60, 60]);
    expect(d.ledger.positions.get(0)?.size).toBe(0n);
    const grows = f.place(d, { IsAsk: BUY, Price: 319000, BaseAmount: 10, ReduceOnly: 1 }).order;
    expect(grows.status).toBe('canceled-reduce-only');
  });

  it('a reduce-only market order without a size closes the whole position; without a position it is refused', () => {
    const { f, a, b, d } = setup();
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 70 });
    f.place(d, { IsAsk: BUY, Price: 320000, BaseAmount: 70 }); // d long 70
    f.place(b, { IsAsk: BUY, Price: 319000, BaseAmount: 500 });
    const close = { IsAsk: SELL, Price: 1, BaseAmount: 0, ReduceOnly: 1, Type: T.market, TimeInForce: IOC, OrderExpiry: 0 };
    const closed = f.place(d, close).order;
    expect([closed.status, closed.initial_base_amount, closed.filled_base_amount]).toEqual(['filled', 70, 70]);
    expect(d.ledger.positions.get(0)?.size).toBe(0n);
    expect(f.place(d, close).order.status).toBe('canceled-reduce-only');
  });

  it('refuses orders beyond the margin and spot orders beyond the balance', () => {
    const { f, a } = setup();
    const poor = f.account(9, '1');
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 10_000 });
    // 1 ETH at 3200 needs 160 USDC of initial margin at 5 %
    expect(f.place(poor, { IsAsk: BUY, Price: 320000, BaseAmount: 10_000 }).order.status).toBe('canceled-margin-not-allowed');
    expect(f.place(poor, { MarketIndex: 2048, IsAsk: BUY, Price: 320000, BaseAmount: 100 }).order.status).toBe('canceled-invalid-balance');
  });

  it('a resting spot order locks its balance until it fills or goes', () => {
    const { f, a, b } = setup();
    f.venue.setState(a, { assets: new Map([[3, 100_000_000n]]) }); // 100 USDC
    f.venue.setState(b, { assets: new Map([[1, 1_000n]]) }); // 0.1 ETH
    const bid = f.place(a, { MarketIndex: 2048, IsAsk: BUY, Price: 300000, BaseAmount: 200 }).order; // 60 USDC
    expect(f.venue.assetRecord(a, 3)).toMatchObject({ balance: '100.000000', locked_balance: '60.000000' });
    f.place(b, { MarketIndex: 2048, IsAsk: SELL, Price: 300000, BaseAmount: 50, TimeInForce: IOC, OrderExpiry: 0 });
    expect(f.venue.assetRecord(a, 3)).toMatchObject({ balance: '85.000000', locked_balance: '45.000000' });
    expect(f.venue.assetRecord(a, 1)).toMatchObject({ balance: '0.0050' });
    expect(f.venue.spotEntryRecord(a, 1)).toEqual({ asset_id: 1, avg_entry_price: '3000.000000', asset_size: '0.0050' });
    f.venue.cancel(a, 2048, bid.order_index);
    expect(f.venue.assetRecord(a, 3)).toMatchObject({ balance: '85.000000', locked_balance: '0.000000' });
  });

  it('cancel and modify of a missing order answer 21700; cancel-all keeps to its market', () => {
    const { f, a } = setup();
    expect(() => f.venue.cancel(a, 0, 12345n)).toThrow(expect.objectContaining({ code: 21700 }) as ExchangeError);
    expect(() => f.venue.modify(a, 0, 12345n, 10, 320000, 0, 1)).toThrow(expect.objectContaining({ code: 21700 }) as ExchangeError);
    const eth = f.place(a, { Price: 310000 }).order;
    const sol = f.place(a, { MarketIndex: 2, Price: 170000 }).order;
    f.venue.cancelAll(a, 2);
    expect([eth.status, sol.status]).toEqual(['open', 'canceled']);
    f.venue.cancelAll(a);
    expect(eth.status).toBe('canceled');
  });

  it('good-till-time orders expire on the testbed clock', () => {
    const { f, a } = setup();
    const o = f.place(a, { Price: 310000, OrderExpiry: f.clock.nowMs() + 60_000 }).order;
    f.clock.t += 59_999;
    f.venue.sweep();
    expect(o.status).toBe('open');
    f.clock.t += 1;
    f.venue.sweep();
    expect(o.status).toBe('canceled-expired');
    expect(f.venue.book(0).levels(false)).toEqual([]);
  });
});

describe('triggers and groups', () => {
  it.each([
    // type, side, trigger, mark that does not fire, mark that fires
    ['stop-loss sell', T.sl, SELL, 310000, 310100, 310000],
    ['stop-loss buy', T.sl, BUY, 330000, 329900, 330000],
    ['take-profit sell', T.tp, SELL, 330000, 329900, 330000],
    ['take-profit buy', T.tp, BUY, 310000, 310100, 310000],
  ] as const)('%s fires when the mark reaches its trigger', (_name, type, side, trigger, quiet, fire) => {
    const { f, a, b, d } = setup();
    f.place(a, { IsAsk: SELL, Price: 340000, BaseAmount: 1000 });
    f.place(b, { IsAsk: BUY, Price: 300000, BaseAmount: 1000 });
    const o = f.place(d, { Type: type, TimeInForce: IOC, IsAsk: side, TriggerPrice: trigger, Price: side === SELL ? 300000 : 340000, BaseAmount: 100 }).order;
    expect([o.status, o.trigger_status]).toEqual(['pending', 'mark-price']);
    f.venue.setMark(0, quiet);
    expect(o.status).toBe('pending');
    f.venue.setMark(0, fire);
    expect([o.status, o.filled_base_amount]).toEqual(['filled', 100]);
  });

  it('an OCO pair: the sibling of the one that fires is canceled-oco', () => {
    const { f, a, b, d } = setup();
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 100 });
    f.place(d, { IsAsk: BUY, Price: 320000, BaseAmount: 100 }); // d long 100
    f.place(b, { IsAsk: BUY, Price: 300000, BaseAmount: 1000 });
    const [tp, sl] = f.group(d, 2, [
      { Type: T.tp, TimeInForce: IOC, IsAsk: SELL, TriggerPrice: 330000, Price: 300000, BaseAmount: 100, ReduceOnly: 1 },
      { Type: T.sl, TimeInForce: IOC, IsAsk: SELL, TriggerPrice: 310000, Price: 300000, BaseAmount: 100, ReduceOnly: 1 },
    ]);
    f.venue.setMark(0, 309000);
    expect([sl.status, tp.status]).toEqual(['filled', 'canceled-oco']);
  });

  it('OTOCO children wait for the parent, attach with its filled size, and go with an unfilled parent', () => {
    const { f, a, b, d } = setup();
    const tpsl = (trigger: number, type: number) => ({ Type: type, TimeInForce: IOC, IsAsk: SELL, TriggerPrice: trigger, Price: 300000, BaseAmount: 0, ReduceOnly: 1 });
    const [parent, tp, sl] = f.group(d, 3, [{ IsAsk: BUY, Price: 320000, BaseAmount: 100 }, tpsl(330000, T.tp), tpsl(310000, T.sl)]);
    expect([parent.status, tp.trigger_status, sl.trigger_status]).toEqual(['open', 'parent-order', 'parent-order']);
    expect(tp.parent_order_index).toBe(parent.order_index);
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 100 });
    expect(parent.status).toBe('filled');
    expect([tp.trigger_status, tp.initial_base_amount, sl.trigger_status]).toEqual(['mark-price', 100, 'mark-price']);
    f.place(b, { IsAsk: BUY, Price: 300000, BaseAmount: 1000 });
    f.venue.setMark(0, 331000);
    expect([tp.status, sl.status, d.ledger.positions.get(0)?.size]).toEqual(['filled', 'canceled-oco', 0n]);

    const [p2, c1, c2] = f.group(d, 3, [{ IsAsk: BUY, Price: 290000, BaseAmount: 100 }, tpsl(330000, T.tp), tpsl(280000, T.sl)]);
    f.venue.cancel(d, 0, p2.order_index);
    expect([c1.status, c2.status]).toEqual(['canceled-child', 'canceled-child']);
  });

  it("a grouped create's event info lists its indexes main first, in exact digits", () => {
    const { f, d } = setup();
    const tpsl = (trigger: number, type: number) => ({ Type: type, TimeInForce: IOC, IsAsk: SELL, TriggerPrice: trigger, Price: 300000, BaseAmount: 0, ReduceOnly: 1 });
    const infos = [{ IsAsk: BUY, Price: 290000, BaseAmount: 100 }, tpsl(330000, T.tp), tpsl(280000, T.sl)];
    const eventInfo = f.venue.placeGroup(d, 3, infos.map((o) => toInfo(o, f.clock.nowMs())), 1, 'hg');
    const m = /^\{"m":0,"to":\{"i":"(\d+),(\d+),(\d+)","a":(\d+)\}\}$/.exec(eventInfo);
    expect(m).not.toBeNull();
    const [parent, tp, sl] = m!.slice(1, 4).map((i) => f.venue.orderByIndex(BigInt(i))!);
    expect([parent.type, tp.type, sl.type]).toEqual([T.limit, T.tp, T.sl]);
    expect(tp.parent_order_index).toBe(parent.order_index);
    expect(Number(m![4])).toBe(d.index);
  });

  it('a position-tied take-profit closes the whole position, and goes when the position goes', () => {
    const { f, a, b, d } = setup();
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 300 });
    f.place(d, { IsAsk: BUY, Price: 320000, BaseAmount: 300 });
    const tied = f.place(d, { Type: T.tp, TimeInForce: IOC, IsAsk: SELL, TriggerPrice: 330000, Price: 300000, BaseAmount: 0, ReduceOnly: 1 }).order;
    expect(f.venue.positionRecord(d, d.ledger.positions.get(0)!).position_tied_order_count).toBe(1);
    f.place(b, { IsAsk: BUY, Price: 300000, BaseAmount: 1000 });
    f.venue.setMark(0, 330000);
    expect([tied.status, tied.filled_base_amount, d.ledger.positions.get(0)?.size]).toEqual(['filled', 300, 0n]);

    const other = f.place(d, { IsAsk: BUY, Price: 300000, BaseAmount: 100, TimeInForce: IOC, OrderExpiry: 0 });
    expect(other.order.filled_base_amount).toBe(0); // b's bid is on the same side; no liquidity
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 100 });
    f.place(d, { IsAsk: BUY, Price: 320000, BaseAmount: 100 });
    const tied2 = f.place(d, { Type: T.sl, TimeInForce: IOC, IsAsk: SELL, TriggerPrice: 300000, Price: 290000, BaseAmount: 0, ReduceOnly: 1 }).order;
    f.place(d, { IsAsk: SELL, Price: 300000, BaseAmount: 100 }); // closed by hand against b
    expect([d.ledger.positions.get(0)?.size, tied2.status]).toEqual([0n, 'canceled']);
  });

  it('a 600 s TWAP of 3 lots sends 3 slices 30 s apart', () => {
    const { f, a, d } = setup();
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 1000 });
    const t0 = f.clock.nowMs();
    const twap = f.place(d, { Type: T.twap, TimeInForce: GTT, IsAsk: BUY, Price: 321000, BaseAmount: 3, OrderExpiry: t0 + 600_000 }).order;
    const slices = () => d.ledger.trades.map((t) => [t.timestamp, t.size]);
    expect(slices()).toEqual([[t0, '0.0001']]);
    f.clock.t += 29_999;
    f.venue.sweep();
    expect(slices()).toHaveLength(1);
    f.clock.t += 1;
    f.venue.sweep();
    f.clock.t += 30_000;
    f.venue.sweep();
    f.clock.t += 300_000;
    f.venue.sweep();
    expect(slices()).toEqual([[t0, '0.0001'], [t0 + 30_000, '0.0001'], [t0 + 60_000, '0.0001']]);
    expect([twap.status, twap.filled_base_amount]).toEqual(['filled', 3]);
    const subs = [...d.orders.values()].filter((o) => o.parent_order_index === twap.order_index);
    expect(subs.map((o) => f.venue.orderRecord(o).type)).toEqual(['twap-sub', 'twap-sub', 'twap-sub']);
  });
});

describe('fills, fees and funding', () => {
  it('writes both sides of a fill: tier fees, PnL, the "before" fields, value and position', () => {
    const { f, a, d } = setup();
    f.venue.setState(a, { tier: 1 });
    f.venue.setState(d, { tier: 1 });
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 10_000 }); // maker sells 1 ETH
    f.place(d, { IsAsk: BUY, Price: 320000, BaseAmount: 10_000 }); // taker buys
    // premium tier: maker 20 ticks, taker 200 ticks of 10^-6 of the 3,200 USDC value
    expect(d.collateral).toBe(10_000_000_000n - 640_000n);
    expect(a.collateral).toBe(10_000_000_000n - 64_000n);
    f.place(a, { IsAsk: BUY, Price: 330000, BaseAmount: 20_000 });
    f.place(d, { IsAsk: SELL, Price: 330000, BaseAmount: 4_000 });
    const t = d.ledger.trades[1];
    expect(t).toMatchObject({
      type: 'trade', price: '3300.00', size: '0.4000', usd_amount: '1320.000000', is_maker_ask: false,
      ask_account_id: 4, bid_account_id: 1, taker_fee: '200', maker_fee: '20',
      taker_position_size_before: '1.0000', taker_entry_quote_before: '3200.000000', taker_initial_margin_fraction_before: 500,
      maker_position_size_before: '-1.0000', maker_entry_quote_before: '3200.000000', taker_position_sign_changed: false,
      ask_account_pnl: '40.000000', bid_account_pnl: '-40.000000',
    });
    expect(f.venue.positionRecord(d, d.ledger.positions.get(0)!)).toMatchObject({ sign: 1, position: '0.6000', avg_entry_price: '3200.00', realized_pnl: '40.000000' });
    // a fill through zero flips the side and starts a new entry at the fill price
    f.place(d, { IsAsk: SELL, Price: 330000, BaseAmount: 6_000 + 1_000 });
    expect(f.venue.positionRecord(d, d.ledger.positions.get(0)!)).toMatchObject({ sign: -1, position: '0.1000', avg_entry_price: '3300.00' });
    expect(d.ledger.trades[2].taker_position_sign_changed).toBe(true);
  });

  it.each([
    // rate (%), long's change, short's change (micro-USDC) on 1 ETH at 3,200
    ['0.0100', -320_000n, 320_000n],
    ['-0.0100', 320_000n, -320_000n],
  ])('funding at %s %%: longs pay when positive', (rate, longChange, shortChange) => {
    const { f, a, d } = setup();
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 10_000 });
    f.place(d, { IsAsk: BUY, Price: 320000, BaseAmount: 10_000 });
    const before = [d.collateral, a.collateral];
    f.venue.funding(new Map([[0, rate], [1, '0'], [2, '0']]));
    expect([d.collateral - before[0], a.collateral - before[1]]).toEqual([longChange, shortChange]);
    expect(d.ledger.fundings[0]).toMatchObject({ market_id: 0, change: longChange, rate, side: 'long' });
    expect(f.venue.positionRecord(d, d.ledger.positions.get(0)!).total_funding_paid_out).toBe(longChange < 0n ? '0.320000' : '-0.320000');
    f.venue.flush();
    const frame = f.frames.filter((x) => x.channel === 'account_all_positions_fe/4').pop()!;
    expect(frame.payload.last_funding_round).toEqual({ 0: longChange < 0n ? '0.320000' : '-0.320000' });
  });

  it('funding runs by itself once the hour turns', () => {
    const { f, a, d } = setup();
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 10_000 });
    f.place(d, { IsAsk: BUY, Price: 320000, BaseAmount: 10_000 });
    f.clock.t += 3_600_000;
    f.venue.sweep();
    expect(d.ledger.fundings).toHaveLength(1);
    f.venue.sweep();
    expect(d.ledger.fundings).toHaveLength(1);
  });
});

describe('account transactions', () => {
  const transfer = (to: number, asset: number, fromRoute: number, toRoute: number, amount: bigint, fee = 0n) =>
    ({ ToAccountIndex: BigInt(to), AssetIndex: BigInt(asset), FromRouteType: BigInt(fromRoute), ToRouteType: BigInt(toRoute), Amount: amount, USDCFee: fee }) as never;

  it('transfers between routes of one account and to another account, into both histories', () => {
    const { f, a, b } = setup();
    f.venue.transfer(a, transfer(1, 3, 0, 1, 2_500_000_000n), 'h1'); // perps -> spot, to self
    expect([a.collateral, f.venue.assetRecord(a, 3).balance]).toEqual([7_500_000_000n, '2500.000000']);
    f.venue.transfer(a, transfer(2, 3, 1, 0, 500_000_000n, 1_000_000n), 'h2'); // spot -> b's perps, 1 USDC fee
    expect([f.venue.assetRecord(a, 3).balance, b.collateral, f.venue.fees.get(3)]).toEqual(['1999.000000', 10_500_000_000n, 1_000_000n]);
    expect(a.ledger.transfers.map((t) => [t.record.type, t.record.from_route, t.record.to_route, t.record.amount])).toEqual([
      ['L2SelfTransfer', 'perps', 'spot', '2500.000000'],
      ['L2TransferOutflow', 'spot', 'perps', '500.000000'],
    ]);
    expect(b.ledger.transfers.map((t) => [t.record.type, t.record.from_account_index, t.record.fee])).toEqual([['L2TransferInflow', 1, '1.000000']]);
  });

  it.each([
    ['more than the collateral', 0, 1, 3, 20_000_000_000n, 0n, 21119],
    ['more than the spot balance', 1, 0, 3, 1n, 0n, 21119],
    ['a fee beyond what is left', 0, 1, 3, 10_000_000_000n, 1n, 21119],
    ['an asset other than USDC out of margin in the simple mode', 0, 1, 1, 1n, 0n, 21802],
    ['the same route to itself', 0, 0, 3, 1n, 0n, 21148],
  ] as const)('refuses a transfer of %s and keeps the balances', (_name, fromRoute, toRoute, asset, amount, fee, code) => {
    const { f, a } = setup();
    expect(() => f.venue.transfer(a, transfer(1, asset, fromRoute, toRoute, amount, fee), 'h')).toThrow(expect.objectContaining({ code }) as ExchangeError);
    expect([a.collateral, a.ledger.assets.get(3)?.balance ?? 0n, a.ledger.transfers]).toEqual([10_000_000_000n, 0n, []]);
  });

  it('leverage, isolated margin, trading mode and asset margin mode', () => {
    const { f, a, d } = setup();
    f.venue.updateLeverage(d, 0, 1000, 1);
    const p = () => f.venue.positionRecord(d, d.ledger.positions.get(0)!);
    expect(p()).toMatchObject({ initial_margin_fraction: '10.00', margin_mode: 1, margin_set_flag: true });
    expect(() => f.venue.updateLeverage(d, 0, 100, 1)).toThrow(expect.objectContaining({ code: 21113 }) as ExchangeError);
    f.venue.updateMargin(d, 0, 50_000_000n, 1);
    expect([p().allocated_margin, d.collateral]).toEqual(['50.000000', 9_950_000_000n]);
    expect(() => f.venue.updateMargin(d, 0, 60_000_000n, 0)).toThrow(expect.objectContaining({ code: 21119 }) as ExchangeError);
    f.venue.updateMargin(d, 0, 20_000_000n, 0);
    expect(p().allocated_margin).toBe('30.000000');
    // with an open position the margin mode stays
    f.place(a, { IsAsk: SELL, Price: 320000, BaseAmount: 100 });
    f.place(d, { IsAsk: BUY, Price: 320000, BaseAmount: 100 });
    expect(() => f.venue.updateLeverage(d, 0, 1000, 0)).toThrow(expect.objectContaining({ code: 21132 }) as ExchangeError);
    f.venue.updateAccountConfig(d, 1);
    f.venue.updateAssetConfig(d, 1, 1);
    expect([d.account_trading_mode, f.venue.assetRecord(d, 1).margin_mode]).toEqual([1, 'enabled']);
  });
  it.each([
    // amount, direction (1 adds to the position, 0 takes back), the code or null, allocated and collateral after
    [-10_000_000n, 1, 21148, '30.000000', 9_970_000_000n],
    [-10_000_000n, 0, 21148, '30.000000', 9_970_000_000n],
    [0n, 1, 21148, '30.000000', 9_970_000_000n],
    [0n, 0, 21148, '30.000000', 9_970_000_000n],
    [10_000_000n, 1, null, '40.000000', 9_960_000_000n],
    [10_000_000n, 0, null, '20.000000', 9_980_000_000n],
  ] as const)('isolated margin move of %s in direction %s', (amount, direction, code, allocated, collateral) => {
    const { f, d } = setup();
    f.venue.updateLeverage(d, 0, 1000, 1);
    f.venue.updateMargin(d, 0, 30_000_000n, 1);
    const move = () => f.venue.updateMargin(d, 0, amount, direction);
    if (code === null) move();
    else expect(move).toThrow(expect.objectContaining({ code, message: 'invalid internal transfer params' }) as ExchangeError);
    expect([f.venue.positionRecord(d, d.ledger.positions.get(0)!).allocated_margin, d.collateral]).toEqual([allocated, collateral]);
  });

  // ETH at 3200.00 with a loan-to-value of 0.8: one margined ETH backs 2560 USDC
  describe('asset margin (unified mode, collateral on)', () => {
    function margined(collateral: string) {
      const { f, a, d } = setup();
      f.venue.setState(d, { collateral: BigInt(collateral) * 1_000_000n, assets: new Map([[1, 20_000n]]) });
      f.venue.updateAccountConfig(d, 1);
      return { f, a, d };
    }

    it('moves ETH from spot into margin and back, counting it at the loan-to-value', () => {
      const { f, d } = margined('1000');
      const before = f.venue.accountValue(d);
      f.venue.transfer(d, transfer(4, 1, 1, 0, 15_000n), 'h1'); // 1.5 ETH into margin
      expect(f.venue.assetRecord(d, 1)).toMatchObject({ balance: '0.5000', margin_balance: '1.5000', margin_mode: 'enabled' });
      expect([f.venue.accountValue(d) - before, d.collateral, f.venue.totalSupplied(1)]).toEqual([3_840_000_000n, 1_000_000_000n, 15_000n]);
      f.venue.transfer(d, transfer(4, 1, 0, 1, 5_000n), 'h2'); // 0.5 ETH back
      expect(f.venue.assetRecord(d, 1)).toMatchObject({ balance: '1.0000', margin_balance: '1.0000' });
      expect(d.ledger.transfers.map((t) => [t.record.type, t.record.from_route, t.record.to_route, t.record.amount])).toEqual([
        ['L2SelfTransfer', 'spot', 'perps', '1.5000'],
        ['L2SelfTransfer', 'perps', 'spot', '0.5000'],
      ]);
      // turning collateral off returns the margin balance to spot
      f.venue.updateAssetConfig(d, 1, 0);
      expect(f.venue.assetRecord(d, 1)).toMatchObject({ balance: '2.0000', margin_balance: '0.0000' });
      expect(f.venue.accountValue(d)).toBe(before);
    });

    it.each([
      ['to another account', (f: Fixture, d: Acc) => f.venue.transfer(d, transfer(1, 1, 1, 0, 1n), 'h'), 21148],
      ['with a fee', (f: Fixture, d: Acc) => f.venue.transfer(d, transfer(4, 1, 1, 0, 1n, 1n), 'h'), 21148],
      ['beyond the free spot balance', (f: Fixture, d: Acc) => f.venue.transfer(d, transfer(4, 1, 1, 0, 20_001n), 'h'), 21119],
      ['while collateral is off', (f: Fixture, d: Acc) => (f.venue.updateAssetConfig(d, 1, 0), f.venue.transfer(d, transfer(4, 1, 1, 0, 1n), 'h')), 21802],
      ['an asset that is never collateral', (f: Fixture, d: Acc) => (f.venue.setState(d, { assets: new Map([[2, 100n]]) }), f.venue.transfer(d, transfer(4, 2, 1, 0, 1n), 'h')), 21802],
      ['more than the margin balance out', (f: Fixture, d: Acc) => f.venue.transfer(d, transfer(4, 1, 0, 1, 1n), 'h'), 21119],
    ] as const)('refuses a move %s', (_name, run, code) => {
      const { f, d } = margined('1000');
      expect(() => run(f, d)).toThrow(expect.objectContaining({ code }) as ExchangeError);
      expect([f.venue.assetRecord(d, 1).balance, f.venue.assetRecord(d, 1).margin_balance]).toEqual(['2.0000', '0.0000']);
    });

    it('keeps in margin what backs the positions: out, collateral off and the simple mode are refused beyond it', () => {
      // no USDC; 10 ETH long needs 1600 USDC at 5 %; 1.5 margined ETH back 3840
      const { f, d } = margined('0');
      f.venue.transfer(d, transfer(4, 1, 1, 0, 15_000n), 'h');
      f.venue.setState(d, { positions: [{ market: 0, size: 100_000n, entryQuote: 32_000_000_000n }] });
      const refused = [
        () => f.venue.transfer(d, transfer(4, 1, 0, 1, 10_000n), 'h'), // 1 ETH out would leave 1280 against 1600
        () => f.venue.updateAssetConfig(d, 1, 0),
        () => f.venue.updateAccountConfig(d, 0),
      ].map((run) => {
        try {
          run();
          return 0;
        } catch (e) {
          return (e as ExchangeError).code;
        }
      });
      expect(refused).toEqual([21119, 21508, 21802]);
      f.venue.transfer(d, transfer(4, 1, 0, 1, 5_000n), 'h'); // 0.5 ETH out leaves 2560
      expect(f.venue.assetRecord(d, 1)).toMatchObject({ balance: '1.0000', margin_balance: '1.0000', margin_mode: 'enabled' });
    });
  });
});

type Fixture = ReturnType<typeof venueFixture>;
type Acc = ReturnType<Fixture['account']>;
