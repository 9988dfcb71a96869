import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppStore, OrderDirection, PREFERENCES_STORAGE_KEY, type AppStore } from '../../../core/state';
import { initCoreForTest, memoryStorage } from '../../../core/state/testing/core_services';
import { perpsMarket, position, spotMarket } from '../../../core/state/testing/fixtures';
import { Analytics } from '../../../services/analytics';
import { createOrderFormActions, slippedPriceText } from './actions';
import {
  selectLimitPrice,
  selectMarketOrderPrice,
  selectMatchInfo,
  selectOrderType,
  selectReduceOnly,
  selectSliderMax,
  selectSlippage,
  selectTWAPOrderPrice,
  selectTakeProfitInfo,
  selectTriggerPrice,
} from './selectors';

const MARKET_ID = 1;

function tradingStore(): AppStore {
  const store = createAppStore();
  store.setState({
    currentMarketId: MARKET_ID,
    accountIndex: 5,
    perpsOrderBookMetas: { [MARKET_ID]: perpsMarket(MARKET_ID, 'ETH', { size_decimals: 4, display_size_decimals: 4, price_decimals: 2, display_price_decimals: 2 }) },
    spotOrderBookMetas: {},
    perpsMarketsStats: { [MARKET_ID]: { market_id: MARKET_ID, mark_price: 100, index_price: 100 } },
    orderBook: {
      asks: [
        { price: 100, size: 1 },
        { price: 101, size: 2 },
      ],
      bids: [{ price: 99, size: 5 }],
    },
  });
  return store;
}

let storage: ReturnType<typeof memoryStorage>;
beforeEach(() => {
  storage = memoryStorage();
  initCoreForTest({ storage });
});

describe('setters', () => {
  it('a trigger price fills the limit moved by the TP/SL slippage against the order', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    a.setTriggerPrice('100');
    expect(store.getState()).toMatchObject({ triggerPriceInputValue: '100', limitPriceInputValue: '103.00' });
    a.setDirection(OrderDirection.Short);
    a.setTriggerPrice('100');
    expect(store.getState().limitPriceInputValue).toBe('97.00');
    a.setTriggerPrice('');
    expect(store.getState().limitPriceInputValue).toBe('');
    store.setState({ preferences: { ...store.getState().preferences, conditionalLimitPrefill: false }, limitPriceInputValue: '5' });
    a.setTriggerPrice('120');
    expect(store.getState().limitPriceInputValue).toBe('5');
  });

  it('the time-in-force value is clamped on typing and on a unit change', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    a.setTimeInForceUnit('h');
    expect(store.getState()).toMatchObject({ timeInForceUnit: 'h', timeInForceValue: '28' });
    a.setTimeInForceValue('1000');
    expect(store.getState().timeInForceValue).toBe('672');
    a.setTimeInForceUnit('d');
    expect(store.getState().timeInForceValue).toBe('28');
    a.setTimeInForceValue('x');
    expect(store.getState().timeInForceValue).toBe('');
  });

  it('the pinned size and its preference change in one update and the preference is stored', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    const listener = vi.fn();
    store.subscribe(listener);
    a.setPinnedSize('quote', '250');
    expect(listener).toHaveBeenCalledTimes(1);
    expect(store.getState().pinnedValueInputValue).toBe('250');
    expect(store.getState().preferences.pinnedInput).toBe('quote');
    expect(JSON.parse(storage.entries.get(PREFERENCES_STORAGE_KEY) as string).preferences.pinnedInput).toBe('quote');
  });

  it('a failed preference write keeps the old preference but still takes the text', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    vi.mocked(storage.setItem).mockImplementation(() => {
      throw new Error('quota');
    });
    a.setPinnedSize('quote', '9');
    expect(store.getState().pinnedValueInputValue).toBe('9');
    expect(store.getState().preferences.pinnedInput).toBe('base');
  });

  it('a direction change clears both children; a type change clears prices, keeps the size and records once', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    const track = vi.spyOn(Analytics, 'track');
    a.setTakeProfit('percent', '10');
    a.setStopLoss('triggerPrice', '90');
    a.setDirection(OrderDirection.Short);
    expect(store.getState().takeProfit.pinnedValueInputValue).toBe('');
    expect(store.getState().stopLoss.pinnedValueInputValue).toBe('');

    a.setPinnedSize('base', '2');
    a.setLimitPrice('101');
    store.setState({ triggerPriceInputValue: '99', timeInForce: 'ioc' });
    a.setOrderType('limit', { marketId: 1, marketName: 'ETH' });
    a.setOrderType('limit', { marketId: 1, marketName: 'ETH' });
    expect(store.getState()).toMatchObject({ limitPriceInputValue: '', triggerPriceInputValue: '', timeInForce: 'gtd', pinnedValueInputValue: '2' });
    expect(track).toHaveBeenCalledTimes(1);
    expect(track).toHaveBeenCalledWith('Order Type Changed', { type: 'limit', marketId: 1, marketName: 'ETH' });
    track.mockRestore();
  });

  it('a conditional order with an open position takes the position size', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    a.setOrderType('conditional', { positionSizeText: '3.5' });
    expect(store.getState()).toMatchObject({ pinnedValueInputValue: '3.5' });
    expect(store.getState().preferences).toMatchObject({ orderType: 'conditional', pinnedInput: 'base', isAmountInBase: true });
  });

  it('a child limit re-pins the child to its computed trigger', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    a.setPinnedSize('base', '2');
    a.setTakeProfit('percent', '10'); // market long at est 100.5, 10x
    const trigger = selectTakeProfitInfo(store.getState()).triggerPriceInputValue;
    expect(store.getState().takeProfit.limitPriceInputValue).toBe(slippedPriceText(trigger, 3, false, 2));
    a.setTakeProfitLimit('102');
    expect(store.getState().takeProfit).toEqual({ pinnedInput: 'triggerPrice', pinnedValueInputValue: trigger, limitPriceInputValue: '102' });
  });

  it('a price click turns market into limit and fills the price; conditional keeps its type', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    a.applyPriceClick('99.50');
    expect(store.getState().preferences.orderType).toBe('limit');
    expect(store.getState().limitPriceInputValue).toBe('99.50');
    a.setOrderType('conditional');
    a.applyPriceClick('98');
    expect(store.getState().preferences.orderType).toBe('conditional');
    expect(store.getState().limitPriceInputValue).toBe('98');
  });

  it('resets', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    store.setState({ reduceOnly: true, isInputLocked: true, pinnedValueInputValue: '1', triggerPriceInputValue: '3', displayedForm: { type: 'closePosition' } });
    a.setStopLoss('triggerPrice', '90');
    a.resetAfterSubmission();
    expect(store.getState()).toMatchObject({ isInputLocked: false, reduceOnly: true, pinnedValueInputValue: '1' });
    expect(store.getState().stopLoss.pinnedValueInputValue).toBe('');
    a.resetToOrderForm();
    expect(store.getState()).toMatchObject({ displayedForm: { type: 'placeOrder' }, reduceOnly: false, pinnedValueInputValue: '', triggerPriceInputValue: '' });
  });
});

describe('selectors', () => {
  it('size record of a market buy walks the asks', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    a.setPinnedSize('base', '2');
    expect(selectMatchInfo(store.getState())).toMatchObject({ estPrice: 100.5, quoteAmount: 201, quoteAmountInputValue: '201.00' });
    expect(selectSlippage(store.getState())).toBeCloseTo(0.5, 10);
    a.setPinnedSize('base', '5');
    expect(selectMatchInfo(store.getState()).quoteAmount).toBe(504);
  });

  it('the override record evaluates another order without touching the store', () => {
    const store = tradingStore();
    createOrderFormActions(store).setPinnedSize('base', '2');
    const state = store.getState();
    const asLimit = selectMatchInfo(state, { orderType: 'limit', limitPriceInputValue: '90' });
    expect(asLimit).toMatchObject({ estPrice: 90, quoteAmount: 180 });
    const asSell = selectMarketOrderPrice(state, { direction: OrderDirection.Short });
    expect(asSell).toBe(99);
    expect(selectMatchInfo(state).estPrice).toBe(100.5);
  });

  it('prices: sell-side limit and trigger round up; TWAP at mark x 2 for a buy', () => {
    const store = tradingStore();
    store.setState({ perpsOrderBookMetas: { [MARKET_ID]: perpsMarket(MARKET_ID, 'X', { price_decimals: 2, display_price_decimals: 0, multiplier: '0.001' }) } });
    store.setState({ limitPriceInputValue: '12345', triggerPriceInputValue: '12345' });
    const s = store.getState();
    expect(selectLimitPrice(s, { direction: OrderDirection.Short })).toBe(12.35);
    expect(selectLimitPrice(s, { direction: OrderDirection.Long })).toBe(12.34);
    expect(selectTriggerPrice(s)).toBe(12.34);
    expect(selectTWAPOrderPrice(s)).toBe(200);
  });

  it('no mark price: slider maximum 0, and a percentage gives no size', () => {
    const store = tradingStore();
    store.setState({ perpsMarketsStats: {} });
    createOrderFormActions(store).setPinnedSize('percentage', '50');
    expect(selectSliderMax(store.getState())).toBe(0);
    expect(selectMatchInfo(store.getState()).baseAmount).toBe(0);
  });

  it('conditional on spot works as market', () => {
    const store = tradingStore();
    store.setState({ spotOrderBookMetas: { 2: spotMarket(2, 'ETH/USDC', 1, 3) }, currentMarketId: 2 });
    createOrderFormActions(store).setOrderType('conditional');
    expect(selectOrderType(store.getState())).toBe('market');
    expect(selectOrderType(tradingStore().getState(), { orderType: 'conditional' })).toBe('conditional');
  });

  it('reduce-only from the switch, the close form and an isolated-only market with a cross position', () => {
    const store = tradingStore();
    expect(selectReduceOnly(store.getState())).toBe(false);
    expect(selectReduceOnly(store.getState(), { reduceOnly: true })).toBe(true);
    expect(selectReduceOnly(store.getState(), { displayedForm: { type: 'closePosition' } })).toBe(true);
    store.setState({
      perpsOrderBookMetas: { [MARKET_ID]: perpsMarket(MARKET_ID, 'ETH', { market_flags: 1 }) },
      accounts: { 5: { positions: { [MARKET_ID]: position(MARKET_ID, 2, 100, { margin_mode: 0 }) } } },
    });
    expect(selectReduceOnly(store.getState())).toBe(true);
  });

  it('take-profit at 10 % on a 10x long limit at 100 triggers at 101', () => {
    const store = tradingStore();
    const a = createOrderFormActions(store);
    a.setOrderType('limit');
    a.setLimitPrice('100');
    a.setPinnedSize('base', '1');
    a.setTakeProfit('percent', '10');
    expect(selectTakeProfitInfo(store.getState())).toMatchObject({ triggerPrice: 101, amountInputValue: '1.00' });
  });
});
