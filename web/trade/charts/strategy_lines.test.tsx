// @vitest-environment happy-dom
// The built-in chart's line gestures on an order a running strategy holds: cancel and modify are
// refused with the error toast and nothing is sent; another order's line cancels as usual.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, renderHook } from '@testing-library/react';
import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';
import translations from '../../content/i18n/resources/en/translations.json';
import { useAppState } from '../../core/state/app_state';

const held = new Set<string>();
const mutate = vi.fn();
const openModifyOrderForm = vi.fn();
const toastError = vi.fn();
vi.mock('../order/actions', () => ({ openModifyOrderForm: (id: string) => openModifyOrderForm(id), useCancelOrder: () => ({ mutate, mutateAsync: async (order: unknown) => mutate(order), isPending: false }), useModifyOrder: () => ({ mutateAsync: vi.fn() }) }));
vi.mock('../order/actions/strategy_orders', () => ({ selectStrategyManagedOrderIds: () => held }));
vi.mock('../../ui/components/toasts', () => ({ toastError: (o: unknown) => toastError(o), toastWarning: vi.fn() }));

const { useChartGestures } = await import('./use_chart_gestures');

const MANAGED = 'This order is managed by a strategy and cannot be modified manually';
const market = { market_id: 0, price_decimals: 2, size_decimals: 4, display_price_decimals: 2 } as never;
const line = (orderId: string) =>
  ({ id: `order-${orderId}`, price: 3000, kind: 'order', data: { overlayType: 'order', lineColor: '#fff', priceText: '' }, order: { order_id: orderId, order_index: Number(orderId), is_ask: false, type: 'limit' } }) as never;

const initial = useAppState.getState();
beforeAll(async () => {
  await i18next.use(initReactI18next).init({ lng: 'en', fallbackLng: 'en', resources: { en: { translation: translations } } });
});
beforeEach(() => {
  useAppState.setState({ accountIndex: 7, accountExistence: 'Exists' } as never);
  held.clear();
  held.add('11');
  vi.clearAllMocks();
});
afterEach(() => {
  cleanup();
  useAppState.setState(initial, true);
});

describe('chart lines of strategy-held orders', () => {
  it.each([
    ['cancel', (g: NonNullable<ReturnType<typeof useChartGestures>['gestures']>, pill: never) => g.onCancel?.(pill)],
    ['modify', (g: NonNullable<ReturnType<typeof useChartGestures>['gestures']>, pill: never) => g.onModify?.(pill)],
  ])('%s on a held order shows the error toast and sends nothing; on another order it goes through', (name, act) => {
    const { result } = renderHook(() => useChartGestures(market, [line('11'), line('12')], 3000));
    const gestures = result.current.gestures!;
    act(gestures, line('11'));
    expect(toastError).toHaveBeenCalledWith({ title: MANAGED });
    expect(mutate).not.toHaveBeenCalled();
    expect(openModifyOrderForm).not.toHaveBeenCalled();

    toastError.mockClear();
    act(gestures, line('12'));
    expect(toastError).not.toHaveBeenCalled();
    if (name === 'cancel') expect(mutate).toHaveBeenCalledWith(expect.objectContaining({ order_id: '12', market_index: 0 }));
    else expect(openModifyOrderForm).toHaveBeenCalledWith('12');
  });
});
