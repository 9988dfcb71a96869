// @vitest-environment happy-dom
import { act, cleanup, render } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import { order, perpsMarket, spotMarket } from '../../core/state/testing/fixtures';
import type { StoredOrder } from '../../core/state/types';
import { setAudioFactory } from '../../ui/sounds/player';
import { fillToastModel, InactiveOrderNotifier, orderToastTestId } from './inactive_orders';

const LOAD = 1_800_000_000;
let played: string[];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(LOAD * 1000);
  played = [];
  setAudioFactory((src) => ({ src, volume: 1, preload: '', currentTime: 0, play: () => (played.push(src), Promise.resolve()) }) as unknown as HTMLAudioElement);
  const s = useAppState.getState();
  s.setPreference('backgroundFillNotification', true);
  s.setPreference('orderFilledSound', true);
  s.setPreference('orderFillSoundVariant', 'chime');
  useAppState.setState({
    accountIndex: 5,
    accounts: {},
    perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH') },
    spotOrderBookMetas: { 2048: spotMarket(2048, 'ETH/USDC', 1, 3) },
    boMarketsStats: {},
  });
});
afterEach(() => {
  cleanup();
  toast.dismiss();
  setAudioFactory(null);
  vi.useRealTimers();
});

const finished = (market: number, status: string, updatedAt: number, fields: Partial<StoredOrder> = {}) =>
  order(market, false, 0, 3000, { status, updated_at: updatedAt, initial_base_amount: 2, filled_base_amount: status === 'filled' ? 2 : 0, filled_quote_amount: status === 'filled' ? 6100 : 0, ...fields });

const setInactive = (byMarket: Record<number, StoredOrder[]>, active: Record<number, StoredOrder[]> = {}) =>
  act(() => useAppState.setState({ accounts: { 5: { inactiveOrders: byMarket, activeOrders: active } } }));
const toastIds = () => toast.getToasts().map((t) => t.id);

describe('background fills', () => {
  it('fills and expiries after the page loaded show once each; older ones, unknown markets and cancels do not', () => {
    render(<InactiveOrderNotifier />);
    const fill = finished(0, 'filled', LOAD + 5);
    const expiry = finished(2048, 'canceled-expired', LOAD + 6);
    const before = finished(0, 'filled', LOAD - 1);
    const unknown = finished(77, 'filled', LOAD + 7);
    const cancel = finished(0, 'canceled', LOAD + 8);
    setInactive({ 0: [fill, before, cancel], 2048: [expiry], 77: [unknown] });
    expect(toastIds().sort()).toEqual([fill.order_id, expiry.order_id].sort());
    expect(played).toEqual(['/sounds/order-fill-chime.mp3']);
    // the seen time moved on: the same records again show nothing more
    toast.dismiss();
    setInactive({ 0: [fill, before, cancel], 2048: [expiry], 77: [unknown] });
    expect(toastIds()).toEqual([]);
    const later = finished(0, 'filled', LOAD + 9);
    setInactive({ 0: [later, fill] });
    expect(toastIds()).toEqual([later.order_id]);
  });

  it('a fill the page already shows for the same market, side and size gets no second toast', () => {
    toast('Limit Order', { id: 'pending-1', testId: orderToastTestId(0, false, 2) });
    render(<InactiveOrderNotifier />);
    const fill = finished(0, 'filled', LOAD + 5);
    setInactive({ 0: [fill] });
    expect(toastIds()).toEqual(['pending-1']);
    // the sound still plays
    expect(played).toHaveLength(1);
  });

  it('with both preferences off nothing is played or shown', () => {
    act(() => {
      useAppState.getState().setPreference('backgroundFillNotification', false);
      useAppState.getState().setPreference('orderFilledSound', false);
    });
    render(<InactiveOrderNotifier />);
    setInactive({ 0: [finished(0, 'filled', LOAD + 5)] });
    expect([toastIds(), played]).toEqual([[], []]);
  });
});

describe('fill toast content', () => {
  it('perps: average fill price, LONG/SHORT, and the take-profit and stop-loss children among the active orders', () => {
    const parent = finished(0, 'filled', LOAD + 5, { is_ask: true, type: 'market' });
    const tp = order(0, false, 0, 2800, { type: 'take-profit-limit', trigger_price: 2810, parent_order_id: parent.order_id });
    const sl = order(0, false, 0, 0, { type: 'stop-loss', trigger_price: 3300, parent_order_id: parent.order_id });
    const other = order(0, false, 0, 0, { type: 'stop-loss', trigger_price: 1, parent_order_id: 'x' });
    const m = fillToastModel({ order: parent, sound: false, toast: true, size: 2 }, { symbol: 'ETH', spot: false, binary: false }, [tp, sl, other]);
    expect(m).toMatchObject({ title: 'Market Order', side: 'SHORT', price: 3050, size: 2, status: 'filled', testId: orderToastTestId(0, true, 2) });
    expect(m.children).toEqual([
      { label: 'Take Profit Limit', triggerPrice: 2810, limitPrice: 2800 },
      { label: 'Stop Loss', triggerPrice: 3300, limitPrice: null },
    ]);
  });

  it.each([
    ['spot expiry: order price, BUY, initial size', { spot: true, binary: false }, 'canceled-expired', 'limit', { title: 'Limit Order', side: 'BUY', price: 3000, status: 'expired' }],
    ['binary-option order: market or limit only', { spot: false, binary: true }, 'filled', 'stop-loss', { title: 'Limit Order', side: 'BUY' }],
  ])('%s', (_name, kind, status, type, want) => {
    const o = finished(0, status, LOAD + 5, { type });
    expect(fillToastModel({ order: o, sound: false, toast: true, size: 2 }, { symbol: 'X', ...kind }, [])).toMatchObject({ ...want, children: [] });
  });
});
