// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { OrderDirection, type AppState } from '../../core/state';
import { useAppState } from '../../core/state/app_state';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { perpsMarket } from '../../core/state/testing/fixtures';
import { ScaleOrderFields, TwapRuntimeFields } from './SpreadOrderFields';

const initial = useAppState.getState();
const market = perpsMarket(1, 'ETH', { size_decimals: 0, display_size_decimals: 0, price_decimals: 2, display_price_decimals: 2 });
const type = (id: string, value: string) => fireEvent.change(screen.getByTestId(id), { target: { value } });

beforeEach(() => {
  initCoreForTest();
  useAppState.setState(initial, true);
  useAppState.setState({ currentMarketId: 1, perpsOrderBookMetas: { 1: market }, perpsMarketsStats: { 1: { market_id: 1, mark_price: 100 } } as AppState['perpsMarketsStats'] });
  useAppState.setState({ preferences: { ...useAppState.getState().preferences, orderType: 'scale', orderDirection: OrderDirection.Short, pinnedInput: 'base', isAmountInBase: true } });
});
afterEach(cleanup);

describe('scale fields', () => {
  it.each([
    ['standard', '35', '20'],
    ['plus', '35', '35'],
    ['premium', '60', '50'],
  ] as const)('a count typed on the %s tier is capped at its maximum', (tier, typed, stored) => {
    useAppState.setState({ userTier: tier });
    render(<ScaleOrderFields />);
    type('order-form-scale-count', typed);
    expect(useAppState.getState().scale.orderCountInputValue).toBe(stored);
  });

  it('a skew of 250 stores "100"; the preview lists the levels from start to end with their share', () => {
    render(<ScaleOrderFields />);
    type('order-form-scale-skew', '250');
    expect(useAppState.getState().scale.skewInputValue).toBe('100');
    type('order-form-scale-skew', '2');
    type('order-form-scale-start', '100');
    type('order-form-scale-end', '101');
    type('order-form-scale-count', '3');
    act(() => useAppState.setState({ pinnedValueInputValue: '9' }));
    fireEvent.click(screen.getByTestId('scale-preview-button'));
    const rows = within(screen.getByTestId('scale-preview-rows')).getAllByRole('row').map((r) => r.textContent);
    expect(rows).toEqual(['100.002 ETH22.22%', '100.503 ETH33.33%', '101.004 ETH44.44%']);
  });
});

describe('TWAP running time', () => {
  it('720 hours or more empties the minutes and locks them; minutes above 59 become 59', () => {
    useAppState.setState({ runtimeHours: '', runtimeMinutes: '30' });
    render(<TwapRuntimeFields />);
    type('order-form-runtime-minutes', '75');
    expect(useAppState.getState().runtimeMinutes).toBe('59');
    type('order-form-runtime-hours', '900');
    expect(useAppState.getState()).toMatchObject({ runtimeHours: '720', runtimeMinutes: '' });
    expect(screen.getByTestId('order-form-runtime-minutes')).toHaveProperty('disabled', true);
  });
});
