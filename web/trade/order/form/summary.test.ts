import { beforeEach, describe, expect, it } from 'vitest';
import { createAppStore, OrderDirection, type AppState } from '../../../core/state';
import { initCoreForTest } from '../../../core/state/testing/core_services';
import { perpsMarket, spotMarket } from '../../../core/state/testing/fixtures';
import { feePercentText, selectOrderSummary, summaryRowIds, summaryVariant, twapRuntimeParts, type SummaryVariant } from './summary';

beforeEach(() => {
  initCoreForTest();
});

describe('rows of the ten forms', () => {
  it.each<[boolean, string, string, string, SummaryVariant, string]>([
    [false, 'market', 'placeOrder', 'market', 'perpsMarket', 'orderSize orderValue liqPrice positionMargin estPrice slippage sltpSlippage fees'],
    [false, 'limit', 'placeOrder', 'market', 'perpsLimit', 'orderSize orderValue limitPrice liqPrice positionMargin sltpSlippage fees'],
    [false, 'conditional', 'placeOrder', 'market', 'conditional', 'orderSize orderValue triggerPrice limitPrice sltpSlippage fees'],
    [false, 'scale', 'placeOrder', 'market', 'perpsScale', 'orderSize orderValue start end liqPrice positionMargin fees'],
    [false, 'twap', 'placeOrder', 'market', 'twap', 'orderSize frequency runtime orderCount sizePerSuborder fees'],
    [true, 'twap', 'placeOrder', 'market', 'twap', 'orderSize frequency runtime orderCount sizePerSuborder maxPrice fees'],
    [true, 'market', 'placeOrder', 'market', 'spotMarket', 'orderSize orderValue estPrice slippage fees'],
    [true, 'limit', 'placeOrder', 'market', 'spotLimit', 'orderSize orderValue limitPrice fees'],
    [true, 'scale', 'placeOrder', 'market', 'spotScale', 'orderSize orderValue start end fees'],
    [false, 'market', 'closePosition', 'limit', 'closeLimit', 'position liqPrice positionMargin closedPnl fees'],
    [false, 'limit', 'closePosition', 'market', 'closeMarket', 'position liqPrice positionMargin estPrice closedPnl slippage fees'],
  ])('spot=%s %s on %s (close %s) -> %s', (isSpot, type, form, closeType, variant, rows) => {
    expect(summaryVariant(isSpot, type, form, closeType)).toBe(variant);
    expect(summaryRowIds(variant, { isSpot, isShort: false, hidePnl: false }).join(' ')).toBe(rows);
  });

  it('a sell TWAP on spot shows the minimum price; hidePnl drops the closed PnL', () => {
    expect(summaryRowIds('twap', { isSpot: true, isShort: true, hidePnl: false })).toContain('minPrice');
    expect(summaryRowIds('closeMarket', { isSpot: false, isShort: false, hidePnl: true })).not.toContain('closedPnl');
  });
});

describe('values', () => {
  it.each([
    [1, { hours: 0, minutes: 0, seconds: 0 }],
    [4, { hours: 0, minutes: 1, seconds: 30 }],
    [181, { hours: 1, minutes: 30, seconds: 0 }],
  ])('runtime of %s orders', (n, parts) => {
    expect(twapRuntimeParts(n)).toEqual(parts);
  });

  it('fees as percentages with up to 4 decimals', () => {
    expect(feePercentText(0.0003)).toBe('0.03%');
    expect(feePercentText(0.0000123)).toBe('0.0012%');
    expect(feePercentText(0)).toBe('0%');
  });

  const state = (fields: Partial<AppState>, prefs: Partial<AppState['preferences']>): AppState => {
    const store = createAppStore();
    store.setState({
      currentMarketId: 1,
      perpsOrderBookMetas: { 1: perpsMarket(1, 'ETH', { size_decimals: 2, display_size_decimals: 2 }) },
      spotOrderBookMetas: { 2: spotMarket(2, 'ETH/USDC', 1, 3, { size_decimals: 2, display_size_decimals: 2, price_decimals: 2, display_price_decimals: 2 }) },
      perpsMarketsStats: { 1: { market_id: 1, mark_price: 100 } },
      spotMarketsStats: { 2: { market_id: 2, index_price: 100 } },
      orderBook: { asks: [{ price: 100, size: 1 }, { price: 101, size: 2 }], bids: [{ price: 99, size: 2 }] },
      ...fields,
    });
    store.setState({ preferences: { ...store.getState().preferences, ...prefs } });
    return store.getState();
  };
  const value = (rows: ReturnType<typeof selectOrderSummary>, id: string) => rows.find((r) => r.id === id);

  it('a TWAP of 1 h 30 min on spot: 181 orders, size per suborder, runtime, max price', () => {
    const rows = selectOrderSummary(state({ currentMarketId: 2, pinnedValueInputValue: '3.62', runtimeHours: '1', runtimeMinutes: '30' }, { orderType: 'twap' }));
    expect(value(rows, 'orderCount')?.value).toBe('181');
    expect(value(rows, 'sizePerSuborder')?.value).toBe('0.02 ETH');
    expect(value(rows, 'runtime')?.valueKey?.map((v) => v.key)).toEqual(['count_hours_short', 'count_minutes_short']);
    expect(value(rows, 'maxPrice')?.value).toBe('110.00');
  });

  it('a market buy shows size, value, estimated price and the slippage figures', () => {
    const rows = selectOrderSummary(state({ pinnedValueInputValue: '2' }, { orderType: 'market', orderDirection: OrderDirection.Long }));
    expect(value(rows, 'orderSize')?.value).toBe('2.00 ETH');
    expect(value(rows, 'orderValue')?.value).toBe('$201.00');
    expect(value(rows, 'estPrice')?.value).toBe('100.50');
    expect(value(rows, 'slippage')?.valueKey?.[0].values).toEqual({ estSlippage: '0.5%', maxSlippage: '1%' });
    expect(value(rows, 'sltpSlippage')?.value).toBe('Max: 3%');
  });

  it('a conditional without limit reads Market', () => {
    const rows = selectOrderSummary(state({ triggerPriceInputValue: '105', pinnedValueInputValue: '1' }, { orderType: 'conditional', conditionalLimitPrefill: false }));
    expect(value(rows, 'limitPrice')?.value).toBe('Market');
    expect(value(rows, 'triggerPrice')?.value).toBe('105.00');
  });
});
