import { describe, expect, it } from 'vitest';
import {
  CROSS,
  ISOLATED,
  boLockedBalance,
  liquidationPrice,
  mergePosition,
  orderMarginOffset,
  orderSideMargins,
  realizedPnl,
  unrealizedPnl,
  updatedLiqCollateral,
  usage,
  type PositionLike,
} from './margin';

const pos = (signed: number, entry: number, fields: Partial<PositionLike> = {}): PositionLike => ({
  market_id: 1,
  sign: signed < 0 ? -1 : 1,
  position: Math.abs(signed),
  avg_entry_price: entry,
  initial_margin_fraction: 1000,
  margin_mode: CROSS,
  allocated_margin: 0,
  ...fields,
});

describe('PnL and usage', () => {
  it.each([
    [2, 100, 110, 20],
    [-2, 100, 110, -20],
    [-2, 100, 90, 20],
    [0, 100, 110, 0],
  ])('size %s entered at %s, mark %s: PnL %s', (size, entry, mark, pnl) => {
    expect(unrealizedPnl(pos(size, entry), mark)).toBe(pnl);
  });

  it.each([
    [-0.005, 10, Number.POSITIVE_INFINITY],
    [0, 10, Number.POSITIVE_INFINITY],
    [-5, 10, Number.POSITIVE_INFINITY],
    [0, 0, 0],
    [-5, 0, 0],
    [200, 10, 5],
    [null, 10, null],
    [100, null, null],
  ])('usage(value %s, requirement %s) = %s', (value, requirement, expected) => {
    expect(usage(value, requirement)).toBe(expected);
  });
});

describe('liquidation price', () => {
  const mmf = 500;

  it.each([
    ['cross long', pos(2, 100), 50, 10, 78.9474],
    ['cross short', pos(-2, 100), 50, 10, 119.0476],
    ['cross long with too little collateral clamps to the mark', pos(2, 100), 5, 10, 100],
    ['cross short with too little collateral clamps to the mark', pos(-2, 100), 5, 10, 100],
  ])('%s', (_name, p, c, r, expected) => {
    expect(liquidationPrice(p, 100, c, r, mmf)).toBeCloseTo(expected, 4);
  });

  it('gives none when the price would be negative', () => {
    expect(liquidationPrice(pos(2, 100), 100, 1000, 10, mmf)).toBeNull();
  });

  it('prices an isolated long from its own equity and requirement only', () => {
    const isolated = pos(2, 100, { margin_mode: ISOLATED, allocated_margin: 20 });
    // equity 20 at mark 100, requirement 2 x 100 x 5 % = 10
    expect(liquidationPrice(isolated, 100, 20, 10, mmf)).toBeCloseTo(94.7368, 4);
  });
});

describe('margin reserved by resting orders', () => {
  const bid = (size: number, price: number) => ({ is_ask: false, remaining_base_amount: size, price, trigger_status: 'na' });
  const ask = (size: number, price: number) => ({ is_ask: true, remaining_base_amount: size, price, trigger_status: 'na' });

  it('counts resting orders by side and frees what closing the position needs', () => {
    expect(orderSideMargins(undefined, 0.1, 100, [bid(1, 90), ask(2, 110)])).toEqual({ same: 9, opposite: 22 });
    // a cross long of 2 at mark 100: its closing asks are covered up to 2 x 2 x 100 x 0.1 = 40
    const m = orderSideMargins(pos(2, 100), 0.1, 100, [bid(1, 90), ask(2, 110)]);
    expect(m.same).toBeCloseTo(9);
    expect(m.opposite).toBeCloseTo(-18);
    // trigger orders do not rest in the book
    expect(orderSideMargins(undefined, 0.1, 100, [{ ...bid(1, 90), trigger_status: 'ready' }])).toEqual({ same: 0, opposite: 0 });
  });

  it.each([
    ['sell against a cross long', pos(2, 100), true, 40],
    ['buy with a cross long', pos(2, 100), false, 0],
    ['buy against a cross short', pos(-2, 100), false, 40],
    ['sell against an isolated long', pos(2, 100, { margin_mode: ISOLATED, allocated_margin: 20 }), true, 40],
  ])('position-margin offset: %s', (_name, p, isSell, expected) => {
    expect(orderMarginOffset(p, 0.1, 100, [], isSell)).toBeCloseTo(expected, 10);
  });

  it('lets an order take the margin its side reserves below the larger side', () => {
    // bids reserve 9, asks 22: a buy may use 22 - 9 = 13 without raising the reservation
    expect(orderMarginOffset(undefined, 0.1, 100, [bid(1, 90), ask(2, 110)], false)).toBeCloseTo(13);
    expect(orderMarginOffset(undefined, 0.1, 100, [bid(1, 90), ask(2, 110)], true)).toBeCloseTo(0);
  });

  it('locks binary-option collateral per market: bids at price, asks at 1 - price, less held shares', () => {
    const orders = { 7: [bid(10, 0.4), ask(5, 0.7)], 8: [ask(10, 0.25)], 9: [] };
    const positions = { 8: { sign: 1, size: 4 } };
    // market 7: max(4, 1.5) = 4; market 8: long 4 -> same = bids 0, opposite = 7.5 - 4 = 3.5
    expect(boLockedBalance(orders, positions)).toBeCloseTo(7.5, 10);
  });
});

describe('the position after an order', () => {
  it('realises the closed part and keeps the remaining side and entry', () => {
    const short = pos(-3, 100);
    const buy = pos(1, 90);
    expect(realizedPnl(short, buy)).toBe(10);
    expect(mergePosition(short, buy)).toMatchObject({ sign: -1, position: 2, avg_entry_price: 100 });
  });

  it.each([
    ['exact close is flat', pos(2, 100), pos(-2, 120), { position: 0, avg_entry_price: 0, allocated_margin: 0 }],
    ['adding averages the entry', pos(2, 100), pos(2, 110), { sign: 1, position: 4, avg_entry_price: 105 }],
    ['flipping takes the order entry', pos(2, 100), pos(-5, 120), { sign: -1, position: 3, avg_entry_price: 120 }],
    [
      'isolated reduction keeps a share of the margin',
      pos(4, 100, { margin_mode: ISOLATED, allocated_margin: 40 }),
      pos(-1, 100, { margin_mode: ISOLATED, allocated_margin: 10 }),
      { position: 3, allocated_margin: 30 },
    ],
    [
      'isolated flip keeps a share of the order margin',
      pos(1, 100, { margin_mode: ISOLATED, allocated_margin: 10 }),
      pos(-4, 100, { margin_mode: ISOLATED, allocated_margin: 40 }),
      { sign: -1, position: 3, allocated_margin: 30 },
    ],
    ['no position takes the delta', undefined, pos(1, 50), { position: 1, avg_entry_price: 50 }],
  ])('%s', (_name, current, delta, expected) => {
    expect(mergePosition(current, delta)).toMatchObject(expected);
  });

  it.each([
    ['no delta', pos(2, 100), null, 500],
    ['cross: + realised - fee', pos(-3, 100), pos(1, 90), 500 + 10 - 0.9],
    ['isolated opening: - allocated - fee', undefined, pos(1, 100, { margin_mode: ISOLATED, allocated_margin: 10 }), 500 - 10 - 1],
  ])('updated liquidation collateral: %s', (_name, current, delta, expected) => {
    const merged = delta ? mergePosition(current, delta) : current;
    expect(updatedLiqCollateral(500, 100, current, delta, merged, 0.01)).toBeCloseTo(expected, 10);
  });

  it('gives no updated collateral without a mark price', () => {
    expect(updatedLiqCollateral(500, null, undefined, null, undefined, 0)).toBeNull();
  });
});
