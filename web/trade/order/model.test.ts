import { describe, expect, it } from 'vitest';
import {
  ExchangeOrderType as T,
  ExchangeTimeInForce as F,
  GroupingType,
  MINIMUM_SIZE_REFUSAL,
  NO_LIQUIDITY_REFUSAL,
  PRICE_OUT_OF_RANGE_ERROR,
  buildOrderSet,
  clampTimeInForceValue,
  exchangeOrderType,
  exchangeTimeInForce,
  isReduceOnlyOrder,
  orderStatusPresentation,
  orderTypeAfterPriceClick,
  orderTypeLabelKey,
  sizeWireInteger,
  typedPrice,
  wireInteger,
  type OrderSetInput,
  type ReduceOnlyInputs,
} from './model';
import { getApiErrorKey } from '../../core/errors/api_error_key';

const NOW = 1_700_000_000_000;
const DAY = 86_400_000;

function input(fields: Partial<OrderSetInput> = {}): OrderSetInput {
  return {
    accountIndex: 7,
    market: { market_id: 1, size_decimals: 4, price_decimals: 2 },
    orderType: 'limit',
    isShort: false,
    baseAmount: 1,
    reduceOnly: false,
    limitPrice: 100,
    triggerPrice: 0,
    timeInForce: 'gtd',
    timeInForceValue: '28',
    timeInForceUnit: 'd',
    postOnly: false,
    runtimeHours: '',
    runtimeMinutes: '30',
    marketOrderPrice: 0,
    twapOrderPrice: 0,
    markPrice: 100,
    maxSLTPSlippage: 3,
    now: NOW,
    ...fields,
  };
}

const mainOf = (fields: Partial<OrderSetInput>) => buildOrderSet(input(fields)).orders[0];

describe('exchange type and time in force of every form type', () => {
  // type, side, form tif, post-only, limit, trigger, mark -> exchange type, exchange tif
  const rows: [string, boolean, string, boolean, number, number, number, number, number][] = [
    ['market', false, 'gtd', true, 0, 0, 100, T.Market, F.ImmediateOrCancel],
    ['market', true, 'gtd', false, 0, 0, 100, T.Market, F.ImmediateOrCancel],
    ['limit', false, 'gtd', false, 99, 0, 100, T.Limit, F.GoodTillTime],
    ['limit', true, 'gtd', true, 101, 0, 100, T.Limit, F.PostOnly],
    ['limit', false, 'ioc', true, 99, 0, 100, T.Limit, F.ImmediateOrCancel],
    ['scale', true, 'ioc', false, 0, 0, 100, T.Limit, F.ImmediateOrCancel],
    ['scale', false, 'gtd', true, 0, 0, 100, T.Limit, F.PostOnly],
    ['twap', false, 'ioc', true, 0, 0, 100, T.Twap, F.GoodTillTime],
    ['twap', true, 'gtd', false, 0, 0, 100, T.Twap, F.GoodTillTime],
    ['limit', true, 'ioc', false, 101, 0, 100, T.Limit, F.ImmediateOrCancel],
    ['scale', true, 'gtd', false, 0, 0, 100, T.Limit, F.GoodTillTime],
    ['conditional', true, 'ioc', true, 94, 95, 100, T.StopLossLimit, F.GoodTillTime],
    ['conditional', false, 'gtd', true, 94, 95, 100, T.TakeProfitLimit, F.GoodTillTime],
    // conditional: buy above mark / sell below mark are stop-losses (strictly)
    ['conditional', false, 'gtd', true, 0, 105, 100, T.StopLoss, F.ImmediateOrCancel],
    ['conditional', false, 'ioc', false, 106, 105, 100, T.StopLossLimit, F.GoodTillTime],
    ['conditional', false, 'gtd', false, 0, 95, 100, T.TakeProfit, F.ImmediateOrCancel],
    ['conditional', false, 'gtd', false, 0, 100, 100, T.TakeProfit, F.ImmediateOrCancel],
    ['conditional', true, 'gtd', false, 0, 95, 100, T.StopLoss, F.ImmediateOrCancel],
    ['conditional', true, 'gtd', false, 0, 100, 100, T.TakeProfit, F.ImmediateOrCancel],
    ['conditional', true, 'gtd', false, 104, 105, 100, T.TakeProfitLimit, F.GoodTillTime],
    // a missing mark counts as 0: every buy trigger is above it
    ['conditional', false, 'gtd', false, 0, 5, 0, T.StopLoss, F.ImmediateOrCancel],
  ];
  it.each(rows)('%s short=%s %s postOnly=%s limit=%s trigger=%s mark=%s', (type, isShort, tif, postOnly, limit, trigger, mark, eType, eTif) => {
    expect(exchangeOrderType(type, trigger, limit, mark, isShort)).toBe(eType);
    expect(exchangeTimeInForce(type, tif, postOnly, limit)).toBe(eTif);
  });
});

describe('main order of a submission', () => {
  it('conditional buy above mark without limit: stop-loss, IOC, 28 days, price trigger x 1.03', () => {
    const order = mainOf({ orderType: 'conditional', triggerPrice: 110, limitPrice: 0, markPrice: 100 });
    expect(order).toMatchObject({ orderType: T.StopLoss, timeInForce: F.ImmediateOrCancel, orderExpiry: NOW + 28 * DAY, price: 11330, triggerPrice: 11000 });
  });

  it('conditional with a limit: stop-loss-limit, good till time, price = limit', () => {
    const order = mainOf({ orderType: 'conditional', triggerPrice: 110, limitPrice: 111.5, markPrice: 100 });
    expect(order).toMatchObject({ orderType: T.StopLossLimit, timeInForce: F.GoodTillTime, price: 11150, triggerPrice: 11000 });
  });

  it('conditional sell at mark is a take-profit moved down by the slippage', () => {
    const order = mainOf({ orderType: 'conditional', isShort: true, triggerPrice: 100, limitPrice: 0, markPrice: 100 });
    expect(order).toMatchObject({ orderType: T.TakeProfit, isAsk: 1, price: 9700 });
  });

  const expiries: [string, Partial<OrderSetInput>, number][] = [
    ['ioc limit with post-only on', { timeInForce: 'ioc', postOnly: true }, 0],
    ['gtd "28" d', {}, NOW + 2_419_200_000],
    ['gtd "90" m', { timeInForceValue: '90', timeInForceUnit: 'm' }, NOW + 5_400_000],
    ['gtd "45" s', { timeInForceValue: '45', timeInForceUnit: 's' }, NOW + 45_000],
    ['market', { orderType: 'market', marketOrderPrice: 101 }, 0],
    ['twap 1 h 30 min', { orderType: 'twap', twapOrderPrice: 200, runtimeHours: '1', runtimeMinutes: '30' }, NOW + 5_410_000],
    ['twap empty hours', { orderType: 'twap', twapOrderPrice: 200, runtimeHours: '', runtimeMinutes: '5' }, NOW + 310_000],
  ];
  it.each(expiries)('expiry: %s', (_name, fields, expiry) => {
    expect(mainOf(fields).orderExpiry).toBe(expiry);
  });

  it('ioc limit with post-only on is IOC', () => {
    expect(mainOf({ timeInForce: 'ioc', postOnly: true }).timeInForce).toBe(F.ImmediateOrCancel);
  });

  it('a market price under one unit is sent as 1; sizes and prices use the wire rule', () => {
    expect(mainOf({ orderType: 'market', marketOrderPrice: 0.004 }).price).toBe(1);
    expect(mainOf({ limitPrice: 0.29, baseAmount: 0.29 })).toMatchObject({ price: 29, baseAmount: 2900 });
  });

  it('scale main orders carry price 1 (levels are priced by the scale form)', () => {
    expect(mainOf({ orderType: 'scale' }).price).toBe(1);
  });
});

describe('children and grouping', () => {
  it('a stop-loss alone gives two orders grouped one-triggers-other', () => {
    const set = buildOrderSet(input({ orderType: 'market', marketOrderPrice: 101, stopLossInfo: { triggerPrice: 90, limitPrice: 0 } }));
    expect(set.kind).toBe('grouped');
    if (set.kind !== 'grouped') return;
    expect(set.request.groupingType).toBe(GroupingType.Oto);
    expect(set.request.orders[1]).toEqual({
      orderBookIndex: 1,
      baseAmount: 0,
      price: 8730, // the child sells: 90 x 0.97
      isAsk: 1,
      reduceOnly: 1,
      orderType: T.StopLoss,
      timeInForce: F.ImmediateOrCancel,
      orderExpiry: NOW + 28 * DAY, // market parent
      triggerPrice: 9000,
    });
  });

  it('both children: [main, take-profit, stop-loss] grouped 3, integrator fees kept, children sized 0', () => {
    const fees = { accountIndex: 9, takerFee: 10, makerFee: 5 };
    const set = buildOrderSet(
      input({
        isShort: true,
        timeInForceValue: '2',
        timeInForceUnit: 'h',
        takeProfitInfo: { triggerPrice: 90, limitPrice: 0 },
        stopLossInfo: { triggerPrice: 110, limitPrice: 111 },
        integratorFees: fees,
      }),
    );
    if (set.kind !== 'grouped') throw new Error('expected a group');
    expect(set.request.groupingType).toBe(GroupingType.Otoco);
    expect(set.request.integratorFees).toEqual(fees);
    const [main, tp, sl] = set.orders;
    expect(main).toMatchObject({ orderType: T.Limit, isAsk: 1, reduceOnly: 0 });
    expect(tp).toMatchObject({ orderType: T.TakeProfit, isAsk: 0, baseAmount: 0, reduceOnly: 1, price: 9270, orderExpiry: NOW + 2 * 3_600_000 });
    expect(sl).toMatchObject({ orderType: T.StopLossLimit, timeInForce: F.GoodTillTime, price: 11100, triggerPrice: 11000 });
  });

  it('integrator fees travel with a single order', () => {
    const set = buildOrderSet(input({ integratorFees: { accountIndex: 1, takerFee: 1, makerFee: 1 } }));
    expect(set.kind).toBe('single');
    expect(set.request).toMatchObject({ integratorFees: { accountIndex: 1 } });
  });
});

describe('refusals before signing', () => {
  const refusals: [string, Partial<OrderSetInput>, string | null][] = [
    ['size 0.00009 at 4 decimals', { baseAmount: 0.00009 }, MINIMUM_SIZE_REFUSAL],
    ['size 0.0001 at 4 decimals', { baseAmount: 0.0001 }, null],
    ['market without a price', { orderType: 'market', marketOrderPrice: 0 }, NO_LIQUIDITY_REFUSAL],
    ['twap without a price', { orderType: 'twap', twapOrderPrice: 0 }, NO_LIQUIDITY_REFUSAL],
    ['price integer 2^32 - 1', { limitPrice: (2 ** 32 - 1) / 100 }, null],
    ['price integer 2^32', { limitPrice: 2 ** 32 / 100 }, PRICE_OUT_OF_RANGE_ERROR],
    ['trigger integer 2^32', { orderType: 'conditional', limitPrice: 1, triggerPrice: 2 ** 32 / 100 }, PRICE_OUT_OF_RANGE_ERROR],
  ];
  it.each(refusals)('%s', (_name, fields, message) => {
    const build = () => buildOrderSet(input(fields));
    if (message === null) expect(build).not.toThrow();
    else expect(build).toThrow(message);
  });

  it('the two refusal texts map to their message keys', async () => {
    expect(await getApiErrorKey(new Error(NO_LIQUIDITY_REFUSAL))).toBe('not_enough_liquidity');
    expect(await getApiErrorKey(new Error(MINIMUM_SIZE_REFUSAL))).toBe('api_errors.minimum_base_amount');
  });
});

describe('wire integers and typed prices', () => {
  it.each([
    [0.29, 2, 29],
    [4.35, 2, 435],
    [1.005, 3, 1005],
    ['', 2, 0],
  ])('price-rule integer: %s at %s decimals -> %s', (value, d, n) => {
    expect(wireInteger(value, d)).toBe(n);
  });

  it.each([
    [0.00009, 4, 0],
    [0.0001, 4, 1],
    [0.7 + 0.1, 1, 8], // 0.7999999999999999 in doubles
    [0.29, 2, 29],
    [1.23456, 4, 12345],
  ])('size integer: %s at %s decimals -> %s (never rounded up)', (value, d, n) => {
    expect(sizeWireInteger(value, d)).toBe(n);
  });

  it('with multiplier 0.001 and 2 price decimals a typed 12345 is 12.35 for a seller and 12.34 for a buyer', () => {
    const market = { price_decimals: 2, display_price_decimals: 0, size_decimals: 2, display_size_decimals: 5, multiplier: '0.001' };
    expect(typedPrice('12345', market, true)).toBe(12.35);
    expect(typedPrice('12345', market, false)).toBe(12.34);
    expect(typedPrice('12340', market, true)).toBe(12.34);
  });
});

describe('time-in-force value clamp', () => {
  it.each([
    ['1000', 'h', '672'],
    ['28', 'h', '28'],
    ['29', 'd', '28'],
    ['12.7', 'm', '12'],
    ['99999999', 's', '2419200'],
    ['', 'd', ''],
    ['abc', 'd', ''],
  ])('%s in %s -> %s', (text, unit, out) => {
    expect(clampTimeInForceValue(text, unit)).toBe(out);
  });
});

describe('reduce-only', () => {
  const base: ReduceOnlyInputs = {
    isSpot: false,
    formType: 'market',
    reduceOnlySwitch: false,
    isClosePositionForm: false,
    forceReduceOnly: false,
    openInterest: 10,
    openInterestLimitRaw: 100_000_000,
    marketMarginMode: 0,
    marketFlags: 0,
    positionMarginMode: null,
  };
  it.each<[string, Partial<ReduceOnlyInputs>, boolean]>([
    ['plain order', {}, false],
    ['switch on', { reduceOnlySwitch: true }, true],
    ['spot ignores everything', { isSpot: true, reduceOnlySwitch: true, forceReduceOnly: true }, false],
    ['close-position form', { isClosePositionForm: true }, true],
    ['forced by the market', { forceReduceOnly: true }, true],
    ['open interest x 2 at the limit', { openInterest: 50 }, true],
    ['open interest limit reached but a limit order', { openInterest: 50, formType: 'limit' }, false],
    ['limit at 72057594037927940 is no limit', { openInterest: 1e12, openInterestLimitRaw: 72057594037927940 }, false],
    ['isolated-only market with a cross position', { marketMarginMode: 1, positionMarginMode: 0 }, true],
    ['flags 1 with a cross position', { marketFlags: 1, positionMarginMode: 0 }, true],
    ['flags 2 with a cross position', { marketFlags: 2, positionMarginMode: 0 }, false],
    ['isolated-only market without a position', { marketMarginMode: 1, positionMarginMode: null }, false],
    ['isolated-only market with an isolated position', { marketMarginMode: 1, positionMarginMode: 1 }, false],
  ])('%s', (_name, fields, expected) => {
    expect(isReduceOnlyOrder({ ...base, ...fields })).toBe(expected);
  });
});

describe('status presentation', () => {
  const order = (status: string, fields: Partial<{ type: string; time_in_force: string; is_ask: boolean; filled_base_amount: string }> = {}) => ({
    status,
    type: 'limit',
    time_in_force: 'good-till-time',
    is_ask: false,
    filled_base_amount: '0',
    ...fields,
  });
  const c = 'canceled';
  it.each<[string, ReturnType<typeof order>, string, string | null, string]>([
    ['in-progress', order('in-progress'), '', null, 'pending'],
    ['pending limit', order('pending'), 'pending', null, 'pending'],
    ['pending stop-loss', order('pending', { type: 'stop-loss' }), 'open', null, 'success'],
    ['pending twap', order('pending', { type: 'twap' }), 'open', null, 'success'],
    ['open', order('open'), 'open', null, 'success'],
    ['filled', order('filled'), 'filled', null, 'success'],
    ['canceled', order(c), 'canceled', null, 'fail'],
    ['canceled after a fill', order(c, { filled_base_amount: '0.5' }), 'partially_filled', null, 'success'],
    ['expired', order('canceled-expired'), 'expired', null, 'fail'],
    ['expired after a fill', order('canceled-expired', { filled_base_amount: '1' }), 'expired', null, 'success'],
    ['post-only', order('canceled-post-only'), 'canceled', 'post_only', 'fail'],
    ['reduce-only', order('canceled-reduce-only'), 'canceled', 'reduce_only', 'fail'],
    ['position not allowed', order('canceled-position-not-allowed'), 'canceled', 'order_status_canceled_position_not_allowed_description', 'fail'],
    ['margin not allowed', order('canceled-margin-not-allowed'), 'canceled', 'order_status_canceled_margin_not_allowed_description', 'fail'],
    ['too much slippage', order('canceled-too-much-slippage'), 'canceled', 'order_status_canceled_too_much_slippage_description', 'fail'],
    ['self trade', order('canceled-self-trade'), 'canceled', 'order_status_canceled_self_trade_description', 'fail'],
    ['invalid balance', order('canceled-invalid-balance'), 'canceled', 'order_status_canceled_invalid_balance_description', 'fail'],
    ['not enough liquidity', order('canceled-not-enough-liquidity'), 'canceled', 'order_status_canceled_not_enough_liquidity_description', 'fail'],
    [
      'ioc limit sell without liquidity',
      order('canceled-not-enough-liquidity', { time_in_force: 'immediate-or-cancel', is_ask: true }),
      'canceled',
      'order_status_canceled_not_enough_liquidity_ioc_ask_description',
      'fail',
    ],
    [
      'ioc limit buy without liquidity',
      order('canceled-not-enough-liquidity', { time_in_force: 'immediate-or-cancel' }),
      'canceled',
      'order_status_canceled_not_enough_liquidity_ioc_bid_description',
      'fail',
    ],
    ['oco', order('canceled-oco'), 'canceled', null, 'fail'],
    ['child', order('canceled-child'), 'canceled', null, 'fail'],
    ['liquidation', order('canceled-liquidation'), 'canceled', null, 'fail'],
  ])('%s', (_name, o, label, description, outcome) => {
    expect(orderStatusPresentation(o)).toEqual({ labelKey: label, descriptionKey: description, outcome });
  });

  it('type labels', () => {
    expect(['market', 'limit', 'stop-loss', 'stop-loss-limit', 'take-profit', 'take-profit-limit', 'twap', 'twap-sub', 'liquidation'].map(orderTypeLabelKey)).toEqual([
      'market',
      'limit',
      'sl_market',
      'sl_limit',
      'tp_market',
      'tp_limit',
      'twap',
      '',
      '',
    ]);
  });
});

it('a price click turns market, twap and scale into limit and keeps limit and conditional', () => {
  expect(['market', 'limit', 'conditional', 'twap', 'scale'].map(orderTypeAfterPriceClick)).toEqual(['limit', 'limit', 'conditional', 'limit', 'limit']);
});
