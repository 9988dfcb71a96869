import { describe, expect, it } from 'vitest';
import {
  acceptTypedNumber,
  affordableSize,
  childInfo,
  conversionAtPrice,
  conversionByWalk,
  creditedUnits,
  creditedWalk,
  derivedSliderValue,
  marketOrderPrice,
  perpsSliderMax,
  repeatTwapSlices,
  scaleAveragePrice,
  scaleLevelPrices,
  scaleLevels,
  scaleWeights,
  slippagePercent,
  spotSliderMax,
  twapOrderCount,
  twapOrderPrice,
  twapRuntimeOfSlices,
  walkBaseToQuote,
  walkQuoteToBase,
  type ChildInfoInputs,
  type PerpsSliderInputs,
  type SpotSliderInputs,
} from './sizing';

const market = { size_decimals: 4, price_decimals: 2, display_size_decimals: 4, display_price_decimals: 2, multiplier: '1' };
const asks = [
  { price: 100, size: 1 },
  { price: 101, size: 2 },
];

describe('typed numbers', () => {
  it.each<[string, 'price' | 'size' | 'gainLoss' | 'count', string | null]>([
    ['0,5', 'price', '0.5'],
    ['1.2.3', 'price', '12.3'],
    ['1.234', 'price', null],
    ['1.23', 'price', '1.23'],
    ['-5', 'price', null],
    ['-5', 'gainLoss', '-5'],
    ['-', 'gainLoss', '-'],
    ['007', 'size', '7'],
    ['.', 'size', '0.'],
    ['1.00001', 'size', null],
    ['12345678901234567', 'count', null],
    ['42949672.95', 'price', '42949672.95'], // wire 2^32 - 1
    ['42949672.96', 'price', null], // wire 2^32
    ['28147497671.0655', 'size', '28147497671.0655'], // 2^48 - 1 units
    ['28147497671.0656', 'size', null],
  ])('%s in a %s field -> %s', (text, field, out) => {
    expect(acceptTypedNumber(text, field, market)).toBe(out);
  });
});

describe('prices', () => {
  it.each<[string, { price: number; size: number }[], number, boolean, number]>([
    ['buy within 2s of the best, average below the cap', [{ price: 100, size: 1 }, { price: 101, size: 1 }, { price: 103, size: 5 }], 1, true, 100.5],
    ['buy capped at best x (1 + s)', [{ price: 100, size: 1 }, { price: 102, size: 9 }], 1, true, 101],
    ['sell floored at best x (1 - s)', [{ price: 100, size: 1 }, { price: 98, size: 9 }], 1, false, 99],
    ['sell average above the floor', [{ price: 100, size: 3 }, { price: 99, size: 1 }], 1, false, 99.75],
    ['empty side', [], 1, true, 0],
  ])('market order price: %s', (_n, levels, s, isBuy, price) => {
    expect(marketOrderPrice(levels, s, isBuy)).toBe(price);
  });

  it.each([
    [false, true, 100, 50, 200],
    [false, false, 100, 50, 50],
    [true, true, 100, 50, 55],
    [true, false, 100, 50, 45],
    [false, true, null, 50, 0],
    [true, false, 100, null, 0],
  ])('TWAP price spot=%s buy=%s mark=%s index=%s -> %s', (isSpot, isBuy, mark, index, out) => {
    expect(twapOrderPrice(isSpot, isBuy, mark, index)).toBe(out);
  });

  it('slippage', () => {
    expect(slippagePercent(101, 100)).toBe(1);
    expect(slippagePercent(0, 100)).toBe(0);
  });
});

describe('book walks', () => {
  it('base -> quote over what the book holds, the remainder at the last price', () => {
    expect(walkBaseToQuote(asks, 2, 2)).toEqual({ estPrice: 100.5, quote: 201 });
    const five = walkBaseToQuote(asks, 5, 2);
    expect(five.quote).toBe(504);
    expect(five.estPrice).toBeCloseTo(302 / 3, 10);
    expect(walkBaseToQuote([], 1, 2)).toEqual({ estPrice: 0, quote: 0 });
  });

  it('quote -> base in whole size units, stopping at a level not used up', () => {
    expect(walkQuoteToBase(asks, 201, 4).base).toBe(2);
    expect(walkQuoteToBase(asks, 504, 4).base).toBe(5); // the last level takes the rest
    expect(walkQuoteToBase(asks, 50, 4)).toEqual({ base: 0.5, estPrice: 100 });
    expect(walkQuoteToBase(asks, 10, 0).base).toBe(0);
  });

  it('the size record by pinned input', () => {
    expect(conversionByWalk('base', '2', asks, 0, market)).toMatchObject({ estPrice: 100.5, quoteAmountInputValue: '201.00', baseAmount: 2, quoteAmount: 201 });
    expect(conversionByWalk('quote', '201', asks, 0, market)).toMatchObject({ baseAmountInputValue: '2.0000', baseAmount: 2 });
    expect(conversionByWalk('percentage', '33', asks, 0.3, market)).toMatchObject({ baseAmountInputValue: '0.0990', baseAmount: 0.099 });
    expect(conversionAtPrice('percentage', '33', 100, 0.3, market)).toMatchObject({ baseAmountInputValue: '0.0990', baseAmount: 0.099, quoteAmount: 9.9 });
    expect(conversionAtPrice('percentage', '50', 100, 0, market)).toMatchObject({ baseAmount: 0, baseAmountInputValue: '' });
    expect(conversionAtPrice('base', '0.29', 4.35, 0, market)).toMatchObject({ baseAmount: 0.29, quoteAmount: 1.26 });
    expect(conversionAtPrice('quote', '100', 0, 0, market)).toMatchObject({ baseAmount: 0, baseAmountInputValue: '' });
  });

  it.each([
    ['percentage', '37', 1, 10, '37'],
    ['base', '', 1, 0, '0'],
    ['base', '', 2.5, 10, '25'],
    ['base', '', 20, 10, '100'],
  ])('derived slider value pinned %s', (pinned, text, base, max, out) => {
    expect(derivedSliderValue(pinned, text, base, max)).toBe(out);
  });
});

describe('perpetual slider maximum', () => {
  const base: PerpsSliderInputs = {
    formType: 'market',
    timeInForce: 'gtd',
    isBuy: true,
    reduceOnly: false,
    marketMargin: 1000,
    limitMargin: 1000,
    conversionPrice: 100,
    limitPrice: null,
    mark: 100,
    initialMarginFraction: 1000, // 10x
    takerFee: 0,
    position: null,
    levels: [{ price: 100, size: 1000 }],
    market,
  };
  it.each<[string, Partial<PerpsSliderInputs>, number]>([
    ['no mark price', { mark: null }, 0],
    ['market margin unknown', { marketMargin: null }, 0],
    ['market buy: 1000 margin at 10x buys 100, x 0.99', {}, 99],
    ['reduce-only buy while short 3', { reduceOnly: true, position: { size: 3, isLong: false } }, 3],
    ['reduce-only buy while long', { reduceOnly: true, position: { size: 3, isLong: true } }, 0],
    ['reduce-only resting limit bounded by the limit maximum', { reduceOnly: true, formType: 'limit', limitMargin: 10, position: { size: 3, isLong: false } }, 0.99],
    ['conditional: limit maximum x 0.99', { formType: 'conditional', limitMargin: 500 }, 49.5],
    ['limit buy: limit maximum x 0.99', { formType: 'limit', limitPrice: 100, limitMargin: 500 }, 49.5],
    ['limit sell: the smaller of walk and limit maximum', { formType: 'limit', isBuy: false, limitPrice: 100, bids: undefined, limitMargin: 2000 } as Partial<PerpsSliderInputs>, 99],
    ['limit without a conversion price', { formType: 'limit', conversionPrice: null }, 0],
  ])('%s', (_n, fields, out) => {
    expect(perpsSliderMax({ ...base, ...fields })).toBe(out);
  });

  it('the affordable walk pays the taker fee and moves through levels', () => {
    // 10x at mark 100, fee 0.1 %: 10.1 per unit at 100
    expect(affordableSize({ margin: 101, mark: 100, leverage: 10, fee: 0.001, isBuy: true, levels: [{ price: 100, size: 100 }], unboundedLast: false, sizeDecimals: 4 })).toBe(10);
    // the first level is used up, the rest fills at 110 (costlier by the 10 above mark)
    expect(affordableSize({ margin: 30, mark: 100, leverage: 10, fee: 0, isBuy: true, levels: [{ price: 100, size: 1 }, { price: 110, size: 5 }], unboundedLast: true, sizeDecimals: 4 })).toBe(2);
    // running out of levels is "not found"; a level beyond the limit too
    expect(affordableSize({ margin: 1000, mark: 100, leverage: 10, fee: 0, isBuy: true, levels: [{ price: 100, size: 1 }], unboundedLast: false, sizeDecimals: 4 })).toBeNull();
    expect(affordableSize({ margin: 1000, mark: 100, leverage: 10, fee: 0, isBuy: true, levels: [{ price: 105, size: 100 }], unboundedLast: false, limitPrice: 101, sizeDecimals: 4 })).toBeNull();
    // a market order with an empty book walks one level at mark
    expect(affordableSize({ margin: 100, mark: 100, leverage: 10, fee: 0, isBuy: false, levels: [], unboundedLast: true, sizeDecimals: 4 })).toBe(10);
  });
});

describe('spot slider maximum', () => {
  const quote = { balance: 1000, margin_balance: 0, available_balance: 1000, available_margin_balance: 0 };
  const base: SpotSliderInputs = {
    formType: 'market',
    isBuy: true,
    availableMarket: 1000,
    availableLimit: 1000,
    quoteBalance: quote,
    conversionPrice: 100,
    credit: null,
    asks: [{ price: 100, size: 100 }],
    canPlaceLimitFullAmount: false,
    sizeDecimals: 4,
  };
  it.each<[string, Partial<SpotSliderInputs>, number]>([
    ['unknown availability', { availableLimit: null }, 0],
    ['sell market: what is available', { isBuy: false, availableMarket: 3.5 }, 3.5],
    ['sell limit', { isBuy: false, formType: 'limit', availableLimit: 2 }, 2],
    ['sell conditional', { isBuy: false, formType: 'conditional' }, 0],
    ['buy without a quote balance', { quoteBalance: null }, 0],
    ['buy market: 10 units x 0.995', {}, 9.95],
    ['buy limit x 0.995', { formType: 'limit' }, 9.95],
    ['buy limit for the full amount', { formType: 'limit', canPlaceLimitFullAmount: true }, 10],
    ['buy limit bounded by own balance, credit aside', { formType: 'limit', availableLimit: 5000, credit: { perUnit: 50, maxUnits: 100 }, canPlaceLimitFullAmount: true }, 10],
  ])('%s', (_n, fields, out) => {
    expect(spotSliderMax({ ...base, ...fields })).toBe(out);
  });

  it('credit covers part of each unit up to the cap', () => {
    expect(creditedUnits(1000, 100, { perUnit: 50, maxUnits: 10 }, 4)).toBe(15); // 10 units at 50 net, the 500 left buys 5 at 100
    expect(creditedUnits(1000, 100, null, 4)).toBe(10);
    expect(creditedUnits(1000, 40, { perUnit: 50, maxUnits: 3 }, 4)).toBe(28); // credit above the price: all 3 free, 1000 / 40 = 25
    expect(creditedWalk([{ price: 100, size: 2 }, { price: 200, size: 100 }], 1000, null, 4)).toBe(6); // 2 at 100, 800 / 200 = 4
  });
});

describe('take-profit and stop-loss figures', () => {
  const base: ChildInfoInputs = { kind: 'tp', pinned: 'percent', text: '10', limitText: '', parentIsBuy: true, refPrice: 100, size: 2, leverage: 10, market };
  it.each<[string, Partial<ChildInfoInputs>, Partial<ReturnType<typeof childInfo>>]>([
    ['TP at 10 % on a 10x long at 100', {}, { triggerPrice: 101, triggerPriceInputValue: '101.00', amountInputValue: '2.00' }],
    ['SL at 10 % on a 10x long at 100', { kind: 'sl' }, { triggerPrice: 99, amountInputValue: '2.00' }],
    ['TP at 10 % on a 10x short', { parentIsBuy: false }, { triggerPrice: 99 }],
    ['TP by a gain of $4 on 2 units long', { pinned: 'usd', text: '4' }, { triggerPrice: 102, percentageInputValue: '20.00' }],
    ['SL by trigger on a long', { kind: 'sl', pinned: 'triggerPrice', text: '95' }, { triggerPrice: 95, amount: 10, percentageInputValue: '50.00' }],
    ['TP by trigger with a limit beyond it', { pinned: 'triggerPrice', text: '105', limitText: '106' }, { amountInputValue: '12.00', limitPrice: 106 }],
    ['empty text', { text: '' }, { triggerPriceInputValue: '', amount: 0, percentage: 0 }],
    ['a lone minus', { pinned: 'usd', text: '-' }, { triggerPriceInputValue: '', amountInputValue: '-' }],
    ['no reference price', { refPrice: null }, { triggerPriceInputValue: '', triggerPrice: 0 }],
  ])('%s', (_n, fields, out) => {
    expect(childInfo({ ...base, ...fields })).toMatchObject(out);
  });

  it('a limit that fails the market minimum makes a market child', () => {
    const info = childInfo({ ...base, kind: 'sl', pinned: 'triggerPrice', text: '95', limitText: '94', failsMinimum: () => true });
    expect(info.limitPrice).toBe(0);
  });
});

describe('TWAP slices', () => {
  it.each([
    [121, '1', '0'],
    [2881, '24', ''],
    [5000, '24', ''],
    [1, '0', '0'],
    [62, '0', '30'],
  ])('%s slices -> %s h %s min', (slices, h, m) => {
    expect(twapRuntimeOfSlices(slices)).toEqual({ runtimeHours: h, runtimeMinutes: m });
  });

  it('slices of an order to repeat: by runtime, at most one per size unit', () => {
    const created = 1_700_000_000;
    expect(repeatTwapSlices((created + 3600) * 1000, created, 10, 2)).toBe(121);
    expect(repeatTwapSlices((created + 3600) * 1000, created, 0.5, 2)).toBe(50);
    expect(twapOrderCount(3600, 10, 2)).toBe(121);
    expect(twapOrderCount(3600, 0, 2)).toBe(1);
  });
});

describe('scale ladders', () => {
  it('level prices: nearest tick to even spacing, halves up; weights grow linearly to skew x the first', () => {
    expect(scaleLevelPrices(1000, 1010, 3)).toEqual([1000, 1005, 1010]);
    expect(scaleLevelPrices(1000, 1001, 3)).toEqual([1000, 1001, 1001]); // 0.5 rounds up
    expect(scaleLevelPrices(1010, 1000, 3)).toEqual([1010, 1005, 1000]);
    expect(scaleLevelPrices(1000, 1010, 1)).toEqual([]);
    expect(scaleWeights(1, 3)).toEqual([200, 200, 200]);
    expect(scaleWeights(2, 3)).toEqual([200, 300, 400]);
    expect(scaleWeights(0.001, 3)).toBeNull();
  });

  it('levels are ordered nearest to the market first and the floored units go to the levels after the first', () => {
    const m = { size_decimals: 0, price_decimals: 0 };
    // 10 units over 3 equal levels: 3 each, the one left to the second level
    expect(scaleLevels({ startPrice: 90, endPrice: 80, count: 3, skew: 1, baseAmount: 10, isBuy: true, market: m })).toEqual([
      { price: 90, size: 3 },
      { price: 85, size: 4 },
      { price: 80, size: 3 },
    ]);
    expect(scaleLevels({ startPrice: 90, endPrice: 80, count: 3, skew: 1, baseAmount: 10, isBuy: false, market: m })[0]).toEqual({ price: 80, size: 3 });
    expect(scaleAveragePrice({ startPrice: 100, endPrice: 200, count: 2, skew: 3, market: m })).toBe(175);
  });
});
