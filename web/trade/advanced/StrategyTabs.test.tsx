// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Analytics, Events } from '../../services/analytics';
import { OrderDirection, type AppState } from '../../core/state';
import { useAppState } from '../../core/state/app_state';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { perpsMarket } from '../../core/state/testing/fixtures';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { OrderTypeTabs } from '../order/form/components/panel';
import { ChaseLimitFields, IcebergFields, leaveStrategyTabs, readChaseLimit, readIceberg, readStrategyTab, useChaseForm, useIcebergForm } from './StrategyTabs';
import { defaultChaseForm, defaultIcebergForm } from '../../strategies/app/strategy_forms';

const initial = useAppState.getState();
const market = perpsMarket(1, 'ETH', { size_decimals: 4, display_size_decimals: 4, price_decimals: 2, display_price_decimals: 2, min_base_amount: '0.1', min_quote_amount: '10' });
const tabs = () => {
  const p = layoutPreferencesStore.getState().layoutPreferences;
  return { iceberg: p.isIcebergTabSelected, chase: p.isChaseLimitTabSelected };
};

beforeEach(() => {
  initCoreForTest();
  useAppState.setState(initial, true);
  useAppState.setState({
    accountIndex: 7,
    currentMarketId: 1,
    perpsOrderBookMetas: { 1: market },
    orderBook: { asks: [{ price: 100.5, size: 10 }], bids: [{ price: 99.5, size: 10 }] },
    pinnedValueInputValue: '10',
    limitPriceInputValue: '100',
  } as Partial<AppState>);
  useAppState.setState({ preferences: { ...useAppState.getState().preferences, orderType: 'market', orderDirection: OrderDirection.Long, pinnedInput: 'base', isAmountInBase: true, postOnly: true } });
  useIcebergForm.setState(defaultIcebergForm());
  useChaseForm.setState(defaultChaseForm());
});
afterEach(() => {
  vi.restoreAllMocks();
  cleanup();
  leaveStrategyTabs();
});

describe('iceberg and chase-limit tabs', () => {
  it('the menu selects a tab with the limit type; any other type leaves it', () => {
    render(<OrderTypeTabs />);
    fireEvent.click(screen.getByTestId('order-type-menu'));
    fireEvent.click(screen.getByTestId('order-type-option-iceberg'));
    expect([useAppState.getState().preferences.orderType, tabs()]).toEqual(['limit', { iceberg: true, chase: false }]);
    expect(screen.getByTestId('order-type-menu').textContent).toBe('Iceberg');
    fireEvent.click(screen.getByTestId('order-type-menu'));
    fireEvent.click(screen.getByTestId('order-type-option-chase-limit'));
    expect(tabs()).toEqual({ iceberg: false, chase: true });
    fireEvent.click(screen.getByTestId('order-type-tab-limit'));
    expect(tabs()).toEqual({ iceberg: false, chase: false });
  });

  it('choosing a tab from another type records one type change, the tab', () => {
    const track = vi.spyOn(Analytics, 'track').mockImplementation(() => undefined);
    render(<OrderTypeTabs />);
    fireEvent.click(screen.getByTestId('order-type-menu'));
    fireEvent.click(screen.getByTestId('order-type-option-chase-limit'));
    const changes = () => track.mock.calls.filter(([event]) => event === Events.ORDER_TYPE_CHANGED).map(([, data]) => (data as { type: string }).type);
    expect(changes()).toEqual(['chase-limit']);
    expect(useAppState.getState().preferences.orderType).toBe('limit');
    // leaving the tab for a menu type records that type
    fireEvent.click(screen.getByTestId('order-type-menu'));
    fireEvent.click(screen.getByTestId('order-type-option-scale'));
    expect(changes()).toEqual(['chase-limit', 'scale']);
  });

  it('a unit change converts the typed chunk (iceberg at the limit price), and outside percent the chunk follows the size field', () => {
    render(<IcebergFields />);
    const input = () => screen.getByTestId('iceberg-chunk') as HTMLInputElement;
    fireEvent.change(input(), { target: { value: '0.5' } });
    fireEvent.click(screen.getByTestId('iceberg-chunk-unit-percent'));
    expect([input().value, useIcebergForm.getState().icebergChunkUnit]).toEqual(['5', 'percent']);
    fireEvent.click(screen.getByTestId('iceberg-chunk-unit-quote'));
    expect(input().value).toBe('50');
    fireEvent.click(screen.getByTestId('iceberg-chunk-unit-base'));
    expect(input().value).toBe('0.5');
    // the size typed in quote: the base chunk turns into quote
    act(() => useAppState.setState({ preferences: { ...useAppState.getState().preferences, isAmountInBase: false } }));
    expect([input().value, useIcebergForm.getState().icebergChunkUnit]).toEqual(['50', 'quote']);
    // a percent chunk stays in percent
    fireEvent.click(screen.getByTestId('iceberg-chunk-unit-percent'));
    act(() => useAppState.setState({ preferences: { ...useAppState.getState().preferences, isAmountInBase: true } }));
    expect([input().value, useIcebergForm.getState().icebergChunkUnit]).toEqual(['5', 'percent']);
  });

  it('the chase chunk converts at the best price', () => {
    render(<ChaseLimitFields />);
    const input = () => screen.getByTestId('chase-chunk') as HTMLInputElement;
    fireEvent.change(input(), { target: { value: '2' } });
    fireEvent.click(screen.getByTestId('chase-chunk-unit-quote'));
    // 2 at the best bid 99.50
    expect(input().value).toBe('199');
  });

  it('no strategy tabs on mobile', () => {
    render(<OrderTypeTabs isMobile />);
    fireEvent.click(screen.getByTestId('order-type-menu'));
    expect(screen.queryByTestId('order-type-option-iceberg')).toBeNull();
  });

  it('the iceberg form goes through its builder: an empty chunk is refused with the minimum, a typed one gives the configuration', () => {
    const s = () => useAppState.getState();
    expect(readIceberg(s()).check).toEqual({ key: 'chase_chunk_out_of_range', values: { percent: '0.2 ETH' } });
    useIcebergForm.setState({ icebergChunkSizeInputValue: '20', icebergChunkUnit: 'percent' });
    expect(readIceberg(s())).toEqual({
      check: null,
      config: { accountIndex: 7, marketId: 1, isAsk: 0, totalSize: 10, reduceOnly: false, limitPrice: 100, postOnly: true, restingChunkBaseAmount: 2, repriceIntervalMs: 5000, maxRestingOrders: 10 },
    });
  });

  it('the chase form rests at the best bid for a buy; a distance above 5 % is refused', () => {
    render(<ChaseLimitFields />);
    expect(useAppState.getState().limitPriceInputValue).toBe('99.50');
    useChaseForm.setState({ chaseDistancePercent: '0.5', chaseChunkSizeInputValue: '1' });
    expect(readChaseLimit(useAppState.getState()).config).toEqual({ accountIndex: 7, marketId: 1, isAsk: 0, totalSize: 10, reduceOnly: false, maxDistancePercent: 0.5, restingChunkBaseAmount: 1, repriceIntervalMs: 5000 });
    useChaseForm.setState({ chaseDistancePercent: '5.01' });
    expect(readStrategyTab(useAppState.getState(), 'chase-limit')).toMatchObject({ kind: 'chase-limit', check: { key: 'chase_distance_out_of_range' }, config: null });
  });

  it('a size short of margin is refused in the form once the account is known; never before its entry arrives', () => {
    useIcebergForm.setState({ icebergChunkSizeInputValue: '20', icebergChunkUnit: 'percent' });
    useChaseForm.setState({ chaseDistancePercent: '0.5', chaseChunkSizeInputValue: '1' });
    expect(readIceberg(useAppState.getState()).config).not.toBeNull();
    // the account's entry without collateral: nothing can be bought
    useAppState.setState({ accounts: { 7: { positions: {} } } } as Partial<AppState>);
    expect(readIceberg(useAppState.getState())).toMatchObject({ check: { key: 'not_enough_margin' }, config: null });
    expect(readChaseLimit(useAppState.getState())).toMatchObject({ check: { key: 'not_enough_margin' }, config: null });
  });
});
