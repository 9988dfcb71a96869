// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { OrderDirection, type AppState } from '../../core/state';
import { useAppState } from '../../core/state/app_state';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { perpsMarket } from '../../core/state/testing/fixtures';
import { setLayoutPreferenceWith } from '../../services/layout/layout_preferences';
import { AdvancedTwapFields, readAdvancedTwap, useTwapStrategyForm } from './AdvancedTwap';
import { defaultTwapStrategyForm } from '../../strategies/app/strategy_forms';

const initial = useAppState.getState();
const market = perpsMarket(1, 'ETH', { size_decimals: 4, display_size_decimals: 4, price_decimals: 2, display_price_decimals: 2, min_base_amount: '0.01', min_quote_amount: '10' });

beforeEach(() => {
  initCoreForTest();
  useAppState.setState(initial, true);
  useAppState.setState({
    accountIndex: 7,
    currentMarketId: 1,
    perpsOrderBookMetas: { 1: market },
    orderBook: { asks: [{ price: 100, size: 10 }], bids: [{ price: 99, size: 10 }] },
    runtimeHours: '30',
    runtimeMinutes: '15',
    pinnedValueInputValue: '2',
  } as Partial<AppState>);
  useAppState.setState({ preferences: { ...useAppState.getState().preferences, orderType: 'twap', orderDirection: OrderDirection.Short, pinnedInput: 'base', isAmountInBase: true } });
  useTwapStrategyForm.setState(defaultTwapStrategyForm());
});
afterEach(() => {
  cleanup();
  setLayoutPreferenceWith('advancedTwapEnabled', false);
});

describe('advanced TWAP in the order panel', () => {
  it('switching it on with more than 24 hours sets 24 hours and empty minutes', () => {
    render(<AdvancedTwapFields />);
    fireEvent.click(screen.getByTestId('advanced-twap-switch'));
    expect(useAppState.getState()).toMatchObject({ runtimeHours: '24', runtimeMinutes: '' });
    fireEvent.change(screen.getByTestId('advanced-twap-frequency'), { target: { value: '7200' } });
    expect(useTwapStrategyForm.getState().randomizeFrequencySec).toBe(3600);
  });

  it('reads the form into the configuration the manager gets, or into its first failing check', () => {
    useAppState.setState({ runtimeHours: '24', runtimeMinutes: '' });
    useTwapStrategyForm.setState({ twapPriceBound: '95.5', twapWickPercentage: '1', twapExecutionStyle: 'passive' });
    expect(readAdvancedTwap(useAppState.getState())).toEqual({
      check: null,
      config: {
        accountIndex: 7,
        marketId: 1,
        isAsk: 1,
        totalSize: 2,
        sliceCount: 5000,
        baseIntervalMs: 17_283,
        intervalJitter: 0.4,
        sizeJitter: 0.3,
        reduceOnly: false,
        maxSlippagePct: 3,
        executionStyle: 'passive',
        minPrice: 95.5,
        maxIndexPriceDistancePercent: 1,
      },
    });
    useTwapStrategyForm.setState({ twapWickPercentage: '6' });
    expect(readAdvancedTwap(useAppState.getState()).check?.key).toBe('invalid_max_index_price_distance');
  });
});
