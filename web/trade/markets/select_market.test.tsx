// @vitest-environment happy-dom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { Analytics } from '../../services/analytics';
import { useAppState } from '../../core/state';
import { perpsMarket } from '../../core/state/testing/fixtures';
import { useWebSocketState, type StreamConnection } from '../../core/stream';
import { readTradeLayout } from './layout_keys';
import { selectMarket, useTradeMarketSubscription } from './select_market';

const sent: unknown[] = [];
const fakeSocket = { sendMessage: (m: unknown) => sent.push(m), close: () => undefined } as unknown as StreamConnection;

beforeEach(() => {
  sent.length = 0;
  // without the trade page's router the switch goes through the history
  window.history.replaceState(null, '', '/');
  layoutPreferencesStore.getState().loadLayoutPreferences();
  useAppState.setState({ currentMarketId: 0, showMarketSelector: true, perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH'), 1: perpsMarket(1, 'BTC'), 2: perpsMarket(2, 'SOL') } });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  useWebSocketState.setState({ ws: null, marketId: null, channels: {} });
});

describe('selecting a market', () => {
  it('records the choice, keeps the recent markets, closes the selector and opens the route', () => {
    const track = vi.spyOn(Analytics, 'track');
    for (const [id, symbol] of [[1, 'A'], [2, 'B'], [3, 'C'], [4, 'D'], [5, 'E'], [6, 'F']] as const) selectMarket(id, symbol, 'market_dock');
    expect(readTradeLayout('recentMarkets')).toEqual(['F', 'E', 'D', 'C', 'B']);
    expect(track).toHaveBeenLastCalledWith('Market Selected', { market_id: 6, symbol: 'F', source: 'market_dock' });
    expect(useAppState.getState()).toMatchObject({ currentMarketId: 6, showMarketSelector: false });
    expect(window.location.pathname).toBe('/trade/F');
  });

  it('opens an upcoming market by its route only, "/" written "_"', () => {
    const push = vi.spyOn(window.history, 'pushState');
    selectMarket(-3, 'NEW/USDC', 'market_selector');
    expect(push.mock.calls.map((call) => call[2])).toEqual(['/trade/NEW_USDC']);
    expect(useAppState.getState().currentMarketId).toBe(0);
  });
});

describe('the market channels of the trade page', () => {
  const channels = () => sent.map((m) => `${(m as { type: string }).type} ${(m as { channel: string }).channel}`);

  it('subscribes once the socket opens, moves both channels on a market change and resets the form', () => {
    act(() => useAppState.setState({ limitPriceInputValue: '3200.00', pinnedValueInputValue: '1' }));
    renderHook(() => useTradeMarketSubscription());
    expect(sent).toEqual([]);
    act(() => useWebSocketState.setState({ ws: fakeSocket }));
    expect(channels()).toEqual(['subscribe trade_fe/0', 'subscribe order_book@tier2/0']);
    sent.length = 0;
    act(() => useAppState.setState({ currentMarketId: 1 }));
    expect(channels()).toEqual(['unsubscribe trade_fe/0', 'unsubscribe order_book@tier2/0', 'subscribe trade_fe/1', 'subscribe order_book@tier2/1']);
    expect(useAppState.getState()).toMatchObject({ limitPriceInputValue: '', pinnedValueInputValue: '' });
    // leaving for an upcoming market drops the channels and subscribes nothing
    sent.length = 0;
    act(() => useAppState.setState({ currentMarketId: -2 }));
    expect(channels()).toEqual(['unsubscribe trade_fe/1', 'unsubscribe order_book@tier2/1']);
  });

  it('drops the channels of a market that is delisted while shown, subscribes none for a delisted one, and takes them up again once it trades', () => {
    const setStatus = (id: number, status: 'active' | 'inactive') =>
      act(() => useAppState.setState((s) => ({ perpsOrderBookMetas: { ...s.perpsOrderBookMetas, [id]: { ...s.perpsOrderBookMetas[id], status } } })));
    act(() => useWebSocketState.setState({ ws: fakeSocket }));
    renderHook(() => useTradeMarketSubscription());
    expect(channels()).toEqual(['subscribe trade_fe/0', 'subscribe order_book@tier2/0']);
    sent.length = 0;
    setStatus(0, 'inactive');
    expect(channels()).toEqual(['unsubscribe trade_fe/0', 'unsubscribe order_book@tier2/0']);
    expect(useWebSocketState.getState().channels).toEqual({});
    // moving to another delisted market subscribes nothing
    sent.length = 0;
    setStatus(2, 'inactive');
    act(() => useAppState.setState({ currentMarketId: 2 }));
    expect(channels()).toEqual([]);
    setStatus(2, 'active');
    expect(channels()).toEqual(['subscribe trade_fe/2', 'subscribe order_book@tier2/2']);
  });
});
