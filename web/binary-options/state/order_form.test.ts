import { describe, expect, it } from 'vitest';
import { BODirection } from './prices';
import { buyFromLevels } from './queries';
import {
  boAvailableToTradeLimit,
  boAvailableToTradeMarket,
  boLimitPriceWarning,
  boMarketLocked,
  boMatchInfo,
  boNotEnoughBalance,
  boOrderSizeError,
  boPayoff,
  boPositionOrderOffset,
  boSliderMax,
  boTooMuchSlippage,
  limitInputAfterDirectionChange,
  oneTapBookWarning,
  oneTapDecision,
  oneTapPlan,
  toleranceFromInput,
  walkBookByQuote,
} from './order_form';

const { Long, Short } = BODirection;
const levels = [
  { price: 0.4, size: 50 },
  { price: 0.5, size: 20 },
  { price: 0.6, size: 1000 },
];

describe('collateral', () => {
  it.each([
    ['a bid locks price x size', [{ is_ask: false, price: 0.4, remaining_base_amount: 10 }], null, 4],
    ['an ask locks (1 - price) x size', [{ is_ask: true, price: 0.7, remaining_base_amount: 10 }], null, 3],
    ['held Up shares cover a resting sell', [{ is_ask: true, price: 0.7, remaining_base_amount: 10 }], { sign: 1, size: 10 }, 0],
    ['one held share covers 1 USDC of the sell', [{ is_ask: true, price: 0.7, remaining_base_amount: 10 }], { sign: 1, size: 1 }, 2],
    ['the larger side counts', [{ is_ask: false, price: 0.4, remaining_base_amount: 10 }, { is_ask: true, price: 0.5, remaining_base_amount: 2 }], null, 4],
  ])('%s', (_, orders, position, locked) => expect(boMarketLocked(orders, position)).toBe(locked));

  it('the offset of an order frees what the other side already locks', () => {
    const orders = [{ is_ask: false, price: 0.4, remaining_base_amount: 10 }];
    // a Short (ask) order up to the bid's value uses no new USDC
    expect(boPositionOrderOffset(orders, null, Short)).toBe(4);
    expect(boPositionOrderOffset(orders, null, Long)).toBe(0);
    expect(boPositionOrderOffset([], null, Long)).toBe(0);
  });

  it.each([
    ['margin mode off: the balance', { usdc: { balance: 120, margin_balance: 0, margin_mode: 'disabled' }, crossTotalValue: 0, crossInitialMargin: 0, offset: 1 }, 121],
    ['margin mode: min(margin balance, value - requirement)', { usdc: { balance: 0, margin_balance: 100, margin_mode: 'enabled' }, crossTotalValue: 90, crossInitialMargin: 20, offset: 0 }, 70],
    ['no USDC: the offset', { usdc: null, crossTotalValue: null, crossInitialMargin: null, offset: 2 }, 2],
    ['unknown while loading', { usdc: { balance: 0, margin_balance: 100, margin_mode: 'enabled' }, crossTotalValue: null, crossInitialMargin: 0, offset: 0 }, null],
  ])('market availability: %s', (_, inputs, want) => expect(boAvailableToTradeMarket(inputs)).toBe(want));

  it('limit availability is capped by the margin balance less what is locked', () => {
    expect(boAvailableToTradeLimit({ availableToTransfer: 100, offset: 0, usdcInMargin: true, availableMarginBalance: 80, locked: 30 })).toBe(50);
    expect(boAvailableToTradeLimit({ availableToTransfer: 100, offset: 5, usdcInMargin: false, availableMarginBalance: 0, locked: 30 })).toBe(105);
  });
});

describe('sizing', () => {
  it.each([
    ['Simple mode: the full amount', true, 163.3986],
    ['a cross margin requirement keeps 0.5 %', false, 162.5816],
  ])('limit buy at 60 cents, 100 USD, fee 0.02: %s', (_, full, want) =>
    expect(boSliderMax({ side: 'buy', orderType: 'limit', sellable: 0, available: 100, feeRate: 0.02, levels: [], limitPrice: 0.6, fullAmountAllowed: full })).toBe(want));

  it('selling: the sellable shares; no balance: 0', () => {
    expect(boSliderMax({ side: 'sell', orderType: 'market', sellable: 12.34567, available: null, feeRate: 0, levels, limitPrice: null, fullAmountAllowed: true })).toBe(12.3456);
    expect(boSliderMax({ side: 'buy', orderType: 'market', sellable: 0, available: null, feeRate: 0, levels, limitPrice: null, fullAmountAllowed: true })).toBe(0);
  });

  it('a quote of 50 USD spent through three levels gives the weighted price', () => {
    // 20 at 0.40 (8 USD: the level's 50 shares would cost 20), then 20 at 0.50, then the rest at 0.60
    const fill = walkBookByQuote(levels, 50);
    // 50 x 0.4 = 20, 20 x 0.5 = 10, then 20 / 0.6 = 33.3333
    expect(fill.size).toBe(103.3333);
    expect(fill.quote).toBe(49.99);
    expect(fill.price).toBeCloseTo((20 + 10 + 33.3333 * 0.6) / 103.3333, 10);
  });

  it.each([
    ['limit by shares', { pinned: 'base', value: 10.55555, orderType: 'limit', price: 0.35 }, { size: 10.5555, quote: 3.69 }],
    ['limit by USD', { pinned: 'quote', value: 10, orderType: 'limit', price: 0.3 }, { size: 33.3333, quote: 9.99 }],
    ['limit by percentage', { pinned: 'percentage', value: 50, orderType: 'limit', price: 0.5 }, { size: 50, quote: 25 }],
    ['market by shares walks the book', { pinned: 'base', value: 60, orderType: 'market', price: null }, { size: 60, quote: 25, price: 25 / 60 }],
  ] as const)('match info: %s', (_, i, want) => expect(boMatchInfo({ levels, sliderMax: 100, ...i })).toMatchObject(want));

  it('10,000 shares at 0.30 meet the quote limit as 7,000', () => {
    const market = { order_quote_limit: '7000', min_base_amount: '1' };
    expect(boOrderSizeError(10_000, 0.3, market, false)).toBeNull();
    expect(boOrderSizeError(10_000.0001, 0.3, market, false)).toBe('maximum');
    expect(boOrderSizeError(0.5, 0.3, market, true)).toBe('minimum');
    expect(boOrderSizeError(0.5, 0.3, market, false)).toBeNull();
  });
});

describe('payoff and warnings', () => {
  it('profit and ROI of a buy; what a sell receives', () => {
    expect(boPayoff('buy', 100, 40, 0.4, 0.48, 0)).toMatchObject({ pay: 40.48, win: 100, profit: 59.52, feeDecimals: 2 });
    expect(boPayoff('buy', 100, 40, 0.4, 0.48, 0).roi).toBeCloseTo(147.0356, 4);
    expect(boPayoff('sell', 10, 0, 0.7, 0.004, 25)).toMatchObject({ pay: 10, win: 6.996, sharesRemaining: 15, feeDecimals: 4 });
    expect(boPayoff('buy', 0, 0, 0.5, 0, 0).roi).toBe(0);
  });

  it('an estimate above best + tolerance shows the slippage banner', () => {
    expect(boTooMuchSlippage('market', 0.48, 0.47)).toBe(true);
    expect(boTooMuchSlippage('market', 0.47, 0.47)).toBe(false);
    expect(boTooMuchSlippage('limit', 0.9, 0.47)).toBe(false);
  });

  it.each([
    ['Long at the best ask', Long, 0.45, true],
    ['Long below it', Long, 0.44, false],
    ['Short at the best bid', Short, 0.41, true],
    ['Short above it', Short, 0.42, false],
  ])('limit price warning: %s', (_, d, p, want) =>
    expect(boLimitPriceWarning({ orderType: 'limit', timeInForce: 'gtt', size: 1, upPrice: p, orderDirection: d, bestBid: 0.41, bestAsk: 0.45 })).toBe(want));

  it('not enough balance beyond the maximum, never for a market buy on an empty book', () => {
    expect(boNotEnoughBalance({ side: 'buy', orderType: 'limit', liquidity: 0, size: 10.0001, sliderMax: 10 })).toBe(true);
    expect(boNotEnoughBalance({ side: 'buy', orderType: 'limit', liquidity: 0, size: 10.00001, sliderMax: 10 })).toBe(false);
    expect(boNotEnoughBalance({ side: 'buy', orderType: 'market', liquidity: 0, size: 99, sliderMax: 10 })).toBe(false);
  });

  it.each([['35', '65'], ['40', '60'], ['0', '0'], ['', '']])('Up to Down turns %j into %j', (a, b) => expect(limitInputAfterDirectionChange(a)).toBe(b));

  it('tolerance: integer cents, at most 10', () => {
    expect([toleranceFromInput('3'), toleranceFromInput('25'), toleranceFromInput('1.5'), toleranceFromInput('')]).toEqual([3, 10, null, null]);
  });

  it('one-tap plan: size = floor(notional / worst price)', () => {
    expect(oneTapPlan(25, 0.45, 2)).toEqual({ bestPrice: 0.45, worstPrice: 0.47, size: 53.1914 });
    expect(oneTapPlan(25, null, 2)).toBeNull();
  });
});

describe('one-tap', () => {
  const base = { oneTapOn: true, canTrade: true, eventActive: true, notional: '25', hasMarketAndStats: true, live: true, bestBuy: 0.45, toleranceCents: 2, farFromMid: false };
  it.each([
    ['places at once', {}, 'place'],
    ['4.99 USD opens the settings', { notional: '4.99' }, 'open_settings'],
    ['5 USD trades', { notional: '5' }, 'place'],
    ['far from mid asks first', { farFromMid: true }, 'confirm'],
    ['one-tap off opens the event', { oneTapOn: false }, 'open_event'],
    ['stale data opens the event', { live: false }, 'open_event'],
    ['no price opens the event', { bestBuy: null }, 'open_event'],
  ] as const)('%s', (_, over, kind) => expect(oneTapDecision({ ...base, ...over }).kind).toBe(kind));
});

describe('the one-tap confirmation reads the book', () => {
  // a Down buy takes the Up bids at their complement: bids 0.58 x 30 and 0.55 x 40 sell Down at 0.42 and 0.45
  const book = { asks: [{ price: 0.61, size: 5 }], bids: [{ price: 0.55, size: 40 }, { price: 0.58, size: 30 }, { price: 0.5, size: 0 }] };
  it('the buy-from levels of each direction, best first, empty ones left out', () => {
    expect(buyFromLevels(book, Short)).toEqual([{ price: 0.42, size: 30 }, { price: 0.45, size: 40 }]);
    expect(buyFromLevels(book, Long)).toEqual([{ price: 0.61, size: 5 }]);
  });
  it.each([
    ['fills within the worst price', 70, 0.45, null],
    ['more shares than the book holds', 70.0001, 0.47, 'not_enough_liquidity'],
    // 60 shares average 0.435 (under 0.44) yet only 30 rest at or under 0.44
    ['part would rest beyond the worst price although the average stays under it', 60, 0.44, 'bo_too_much_slippage'],
    ['exactly the shares at the worst price', 30, 0.42, null],
  ] as const)('%s', (_, size, worst, warning) => expect(oneTapBookWarning(buyFromLevels(book, Short), size, worst)).toBe(warning));
});
