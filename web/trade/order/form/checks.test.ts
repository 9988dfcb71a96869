import { beforeEach, describe, expect, it } from 'vitest';
import { createAppStore, OrderDirection, type AppState, type AppStore, type SelectorArgs } from '../../../core/state';
import { initCoreForTest } from '../../../core/state/testing/core_services';
import { perpsMarket, position } from '../../../core/state/testing/fixtures';
import { sizeLimitError, type SizeLimitOrder } from '../../../services/orders/checks_core';
import {
  childTriggerProblem,
  isLimitFarThroughTrigger,
  isPriceFarFromFair,
  selectIsPlaceOrderSizeInvalid,
  selectInvalidStopLossPriceText,
  selectNotEnoughLiquidity,
  selectOrderFormBanners,
  selectPlaceOrderSizeErrorText,
  selectReduceOnlyInvalidText,
  selectShouldShowLimitPriceWarning,
  selectShowMarketPriceProtectionWarning,
  selectShowTriggerLimitPriceProtectionWarning,
  selectTooMuchSlippage,
  selectVeryHighSpread,
} from './checks';
import type { ChildInfo } from '../sizing';

beforeEach(() => {
  initCoreForTest();
});

const M = 1;
function storeWith(fields: Partial<AppState> = {}, market: Record<string, unknown> = {}): AppStore {
  const store = createAppStore();
  store.setState({
    currentMarketId: M,
    accountIndex: 5,
    perpsOrderBookMetas: {
      [M]: perpsMarket(M, 'ETH', { size_decimals: 2, price_decimals: 2, min_base_amount: '0.1', min_quote_amount: '10', order_quote_limit: '1000', ...market }),
    },
    perpsMarketsStats: { [M]: { market_id: M, mark_price: 100 } },
    orderBook: { asks: [{ price: 100, size: 10 }], bids: [{ price: 99, size: 10 }] },
    ...fields,
  });
  return store;
}
const form = (fields: Partial<AppState>, prefs: Partial<AppState['preferences']> = {}) => {
  const store = storeWith(fields);
  store.setState({ preferences: { ...store.getState().preferences, ...prefs } });
  return store.getState();
};

describe('size limit of one order', () => {
  const market = { min_base_amount: '0.1', min_quote_amount: '10', order_quote_limit: '1000' };
  const o = (fields: Partial<SizeLimitOrder>): SizeLimitOrder => ({ size: 1, price: 100, exchangeType: 'limit', immediateOrCancel: false, market, ...fields });
  it.each<[string, Partial<SizeLimitOrder>, string | null]>([
    ['inside the limits', {}, null],
    ['value above order_quote_limit', { size: 10.01 }, 'maximum'],
    ['market order above the limit', { size: 11, exchangeType: 'market' }, 'maximum'],
    ['market order below the minimum', { size: 0.01, exchangeType: 'market' }, null],
    ['ioc limit below the minimum', { size: 0.01, immediateOrCancel: true }, null],
    ['size below min_base_amount', { size: 0.09, price: 1000 }, 'minimum'],
    ['value below min_quote_amount', { size: 0.09999, price: 100 }, 'minimum'],
    ['value exactly at min_quote_amount', { size: 0.1, price: 100 }, null],
    ['stop-loss-limit child of size 0', { size: 0, exchangeType: 'stop-loss-limit' }, null],
    ['take-profit-limit below the minimum', { size: 0.01, exchangeType: 'take-profit-limit' }, 'minimum'],
    ['empty limit means none', { size: 1e9, market: { ...market, order_quote_limit: '' } }, null],
    ['zero limit means none', { size: 1e9, market: { ...market, order_quote_limit: '0' } }, null],
    ['unreadable limit means none', { size: 1e9, market: { ...market, order_quote_limit: 'n/a' } }, null],
  ])('%s', (_n, fields, out) => {
    expect(sizeLimitError(o(fields))).toBe(out);
  });
});

describe('size error of the form', () => {
  it.each<[string, Partial<AppState>, Partial<AppState['preferences']>, string | null]>([
    ['empty size: none', {}, {}, null],
    ['market order above the quote limit', { pinnedValueInputValue: '11' }, { orderType: 'market' }, 'maximum_order_size_warning'],
    ['limit below the minimum', { pinnedValueInputValue: '0.05', limitPriceInputValue: '100' }, { orderType: 'limit' }, 'min_order_size_warning'],
    ['ioc limit below the minimum: none', { pinnedValueInputValue: '0.05', limitPriceInputValue: '100', timeInForce: 'ioc' }, { orderType: 'limit' }, null],
    ['a size that rounds to 0', { pinnedValueInputValue: '0.001' }, { orderType: 'market' }, 'order_size_zero_warning'],
    [
      'scale: smallest level below the minimum',
      { pinnedValueInputValue: '0.3', scale: { startPriceInputValue: '90', endPriceInputValue: '80', orderCountInputValue: '3', skewInputValue: '1.00' } },
      { orderType: 'scale' },
      'minimum_order_size_warning_scale',
    ],
    [
      'scale: levels inside the limits',
      { pinnedValueInputValue: '3', scale: { startPriceInputValue: '90', endPriceInputValue: '80', orderCountInputValue: '3', skewInputValue: '1.00' } },
      { orderType: 'scale' },
      null,
    ],
  ])('%s', (_n, fields, prefs, key) => {
    const state = form(fields, prefs);
    expect(selectPlaceOrderSizeErrorText(state)?.key ?? null).toBe(key);
  });

  it('the maximum message names the limit; an invalid size blocks', () => {
    const state = form({ pinnedValueInputValue: '11' }, { orderType: 'market' });
    expect(selectPlaceOrderSizeErrorText(state)?.values).toMatchObject({ amount: '$1,000.00' });
    expect(selectIsPlaceOrderSizeInvalid(state)).toBe(true);
    expect(selectIsPlaceOrderSizeInvalid(form({ pinnedValueInputValue: '1' }, { orderType: 'market' }))).toBe(false);
  });
});

describe('reduce-only, book and slippage checks', () => {
  it.each<[string, Partial<AppState>, SelectorArgs, string | null]>([
    ['no position', {}, { direction: OrderDirection.Short }, 'reduce_only_requires_position'],
    ['while short, selling', { accounts: { 5: { positions: { [M]: position(M, -2, 100) } } } }, { direction: OrderDirection.Short }, 'reduce_only_same_direction'],
    ['while long 2, selling 3', { accounts: { 5: { positions: { [M]: position(M, 2, 100) } } } }, { direction: OrderDirection.Short }, 'reduce_only_too_large'],
    ['while long 2, selling 1', { accounts: { 5: { positions: { [M]: position(M, 2, 100) } } }, pinnedValueInputValue: '1' }, { direction: OrderDirection.Short }, null],
  ])('reduce-only %s', (_n, fields, args, key) => {
    const state = form({ reduceOnly: true, pinnedValueInputValue: '3', ...fields });
    expect(selectReduceOnlyInvalidText(state, args)).toBe(key);
  });

  it('not enough liquidity, hidden on a stale or missing book', () => {
    expect(selectNotEnoughLiquidity(form({ pinnedValueInputValue: '11' }))).toBe(true);
    expect(selectNotEnoughLiquidity(form({ pinnedValueInputValue: '10' }))).toBe(false);
    expect(selectNotEnoughLiquidity(form({ pinnedValueInputValue: '11', orderBookStale: true }))).toBe(false);
    expect(selectNotEnoughLiquidity(form({ pinnedValueInputValue: '11' }, { orderType: 'limit' }))).toBe(false);
  });

  it('too much slippage against maxSlippage; very high spread', () => {
    const book = { asks: [{ price: 100, size: 1 }, { price: 101.5, size: 10 }], bids: [{ price: 95, size: 1 }] };
    expect(selectTooMuchSlippage(form({ orderBook: book, pinnedValueInputValue: '2' }))).toBe(false); // est 100.75
    expect(selectTooMuchSlippage(form({ orderBook: book, pinnedValueInputValue: '4' }))).toBe(true); // est ~101.125
    expect(selectVeryHighSpread(form({ orderBook: book }))).toBe(true); // 5 %
    expect(selectVeryHighSpread(form({ orderBook: book }, { maxSlippage: 5 }))).toBe(false);
  });

  it('immediate fill of a resting limit at or through the opposite best', () => {
    expect(selectShouldShowLimitPriceWarning(form({ pinnedValueInputValue: '1', limitPriceInputValue: '100' }, { orderType: 'limit' }))).toBe(true);
    expect(selectShouldShowLimitPriceWarning(form({ pinnedValueInputValue: '1', limitPriceInputValue: '99.99' }, { orderType: 'limit' }))).toBe(false);
    expect(selectShouldShowLimitPriceWarning(form({ pinnedValueInputValue: '1', limitPriceInputValue: '100', timeInForce: 'ioc' }, { orderType: 'limit' }))).toBe(false);
    expect(selectShouldShowLimitPriceWarning(form({ pinnedValueInputValue: '1', limitPriceInputValue: '99' }, { orderType: 'limit', orderDirection: OrderDirection.Short }))).toBe(true);
  });
});

describe('take-profit and stop-loss triggers', () => {
  const info = (trigger: number): ChildInfo => ({
    triggerPriceInputValue: String(trigger),
    amountInputValue: '',
    percentageInputValue: '',
    limitPriceInputValue: '',
    triggerPrice: trigger,
    amount: 0,
    percentage: 0,
    limitPrice: 0,
  });
  const buyMarket: Parameters<typeof childTriggerProblem>[2] = { isBuy: true, isLimit: false, limitPrice: 0, estPrice: 100, markPrice: 100, liqAfter: 80, priceDecimals: 2 };
  it.each<[string, 'tp' | 'sl', number, Partial<typeof buyMarket>, string | null]>([
    ['SL at the estimated price', 'sl', 100, {}, null],
    ['SL one tick above the estimate', 'sl', 100.01, { markPrice: 101 }, 'stop_price_below_estimated_price'],
    ['SL above mark', 'sl', 100.5, { estPrice: 101 }, 'sl_trigger_price_below_mark_price'],
    ['SL of a sell below the estimate', 'sl', 99, { isBuy: false, liqAfter: 120 }, 'stop_price_above_estimated_price'],
    ['SL below liquidation', 'sl', 79, {}, 'sl_trigger_price_below_liq_price'],
    ['SL of a sell above liquidation', 'sl', 121, { isBuy: false, liqAfter: 120 }, 'sl_trigger_price_above_liq_price'],
    ['SL of a limit buy above its limit', 'sl', 96, { isLimit: true, limitPrice: 95 }, 'stop_price_below_limit_price'],
    ['TP of a limit buy below its limit', 'tp', 94, { isLimit: true, limitPrice: 95 }, 'tp_price_above_limit_price'],
    ['TP of a market sell above the estimate', 'tp', 101, { isBuy: false }, 'tp_price_below_estimated_price'],
    ['TP at zero', 'tp', 0, {}, 'tp_price_above_zero'],
    ['TP beyond the price field', 'tp', 2 ** 32 / 100, {}, 'tp_price_too_high'],
    ['nothing without a mark price', 'sl', 200, { markPrice: null }, null],
  ])('%s', (_n, kind, trigger, parent, key) => {
    expect(childTriggerProblem(kind, info(trigger), { ...buyMarket, ...parent })).toBe(key);
  });

  it('from the store: a stop-loss one tick above the estimate of a market buy fails', () => {
    const pass = form({ pinnedValueInputValue: '1', stopLoss: { pinnedInput: 'triggerPrice', pinnedValueInputValue: '100', limitPriceInputValue: '' } });
    expect(selectInvalidStopLossPriceText(pass)).toBe(null);
    const fail = form({ pinnedValueInputValue: '1', stopLoss: { pinnedInput: 'triggerPrice', pinnedValueInputValue: '100.01', limitPriceInputValue: '' } });
    expect(selectInvalidStopLossPriceText(fail)).toBe('stop_price_below_estimated_price');
  });
});

describe('price protection', () => {
  it.each<[number, boolean, number, number | null, boolean]>([
    [105.01, true, 100, 100, true],
    [105, true, 100, 100, false],
    [104, true, 100, 99, true], // min(fair, best) = 99
    [94.99, false, 100, 100, true],
    [95, false, 100, 100, false],
    [96, false, 100, 101.5, true], // max(fair, best) = 101.5
    [200, true, 100, null, true], // a missing best counts as unlimited
  ])('price %s buy=%s fair %s best %s -> %s', (price, isBuy, fair, best, far) => {
    expect(isPriceFarFromFair(price, isBuy, fair, best)).toBe(far);
  });

  it.each([
    [94.99, 100, false, true],
    [95, 100, false, false],
    [105.01, 100, true, true],
    [105, 100, true, false],
  ])('limit %s through trigger %s (buy=%s) -> %s', (limit, trigger, isBuy, far) => {
    expect(isLimitFarThroughTrigger(limit, trigger, isBuy)).toBe(far);
  });

  it('the market warning follows the estimated price; the conditional warning its limit', () => {
    const book = (ask: number) => ({ asks: [{ price: 100, size: 1 }, { price: ask, size: 100 }], bids: [{ price: 99, size: 1 }] });
    // 1 at 100 + 1 at ask: a market buy of 2 estimates (100 + ask) / 2
    expect(selectShowMarketPriceProtectionWarning(form({ orderBook: book(110.02), pinnedValueInputValue: '2' }, { maxSlippage: 10 }))).toBe(true);
    expect(selectShowMarketPriceProtectionWarning(form({ orderBook: book(110), pinnedValueInputValue: '2' }, { maxSlippage: 10 }))).toBe(false);
    const conditional = (limit: string) =>
      form({ triggerPriceInputValue: '100', limitPriceInputValue: limit }, { orderType: 'conditional', orderDirection: OrderDirection.Short });
    expect(selectShowTriggerLimitPriceProtectionWarning(conditional('94.99'))).toBe(true);
    expect(selectShowTriggerLimitPriceProtectionWarning(conditional('95'))).toBe(false);
  });
});

it('banners stand in their order and a stale book drops the liquidity banner', () => {
  const state = form({ pinnedValueInputValue: '11', reduceOnly: true }, { orderType: 'market' });
  expect(selectOrderFormBanners(state).map((b) => b.key)).toEqual(['maximum_order_size_warning', 'reduce_only_requires_position', 'not_enough_liquidity']);
  const stale = form({ pinnedValueInputValue: '11', reduceOnly: true, orderBookStale: true }, { orderType: 'market' });
  expect(selectOrderFormBanners(stale).map((b) => b.key)).toEqual(['maximum_order_size_warning', 'reduce_only_requires_position']);
});
