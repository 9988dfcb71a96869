// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { useAppState } from '../../core/state/app_state';
import { perpsMarket, spotMarket } from '../../core/state/testing/fixtures';
import { TradeRoute } from './TradeRoute';

vi.mock('../../trade/page/TradePage', () => ({ default: () => <div data-testid="trade-page" /> }));

const eth = perpsMarket(0, 'ETH');
const btc = perpsMarket(1, 'BTC');
const ethUsdc = spotMarket(2048, 'ETH/USDC', 1, 3);

function open(path: string) {
  const router = createMemoryRouter(
    [
      { path: '/trade', element: <TradeRoute /> },
      { path: '/trade/:symbol', element: <TradeRoute /> },
      { path: '/portfolio', element: <div data-testid="portfolio" /> },
    ],
    { initialEntries: [path] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

beforeEach(() => {
  localStorage.clear();
  useAppState.setState({ perpsOrderBookMetas: { 0: eth, 1: btc }, spotOrderBookMetas: { 2048: ethUsdc }, orderBookMetasLoaded: true, currentMarketId: -1, showMarketSelector: false });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('trade route', () => {
  it('opens a known market, stores it as the last symbol, and clears the market on leaving', async () => {
    const router = open('/trade/ETH_USDC');
    expect(await screen.findByTestId('trade-page')).toBeTruthy();
    expect(useAppState.getState().currentMarketId).toBe(2048);
    expect(localStorage.getItem('lastSymbol')).toBe('ETH_USDC');
    await act(() => router.navigate('/portfolio'));
    expect(useAppState.getState().currentMarketId).toBe(-1);
  });

  it('opens and closes the market selector with its hot keys', async () => {
    open('/trade/ETH');
    await screen.findByTestId('trade-page');
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true })));
    expect(useAppState.getState().showMarketSelector).toBe(true);
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(useAppState.getState().showMarketSelector).toBe(false);
  });

  it('waits up to 3,000 ms for the market list, then redirects with what it has', async () => {
    vi.useFakeTimers();
    useAppState.setState({ orderBookMetasLoaded: false });
    const router = open('/trade?x=1');
    expect(screen.getByRole('status', { name: 'Loading' })).toBeTruthy();
    await act(async () => void vi.advanceTimersByTime(2_999));
    expect(router.state.location.pathname).toBe('/trade');
    await act(async () => void vi.advanceTimersByTime(1));
    expect(`${router.state.location.pathname}${router.state.location.search}`).toBe('/trade/ETH?x=1');
  });

  it('shows the error page when there is no market at all', async () => {
    useAppState.setState({ perpsOrderBookMetas: {}, spotOrderBookMetas: {}, tokens: [] });
    open('/trade/ETH');
    expect(await screen.findByText('Something unexpected happened')).toBeTruthy();
  });
});
