// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useAppState } from '../../../core/state/app_state';
import { initCoreForTest } from '../../../core/state/testing/core_services';
import { asset, balance, perpsMarket } from '../../../core/state/testing/fixtures';
import { QuickOrderPill } from './QuickOrderPill';

const sendCreateOrder = vi.fn(async (_request: unknown) => ({ hash: 'h', event_info: '{"m":1,"to":{"i":9,"a":5}}' }));
vi.mock('../../../core/signing/pipeline', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  sendCreateOrder: (request: unknown) => sendCreateOrder(request),
  nextClientOrderIndex: async () => 4242,
}));

const M = 1;
const initial = useAppState.getState();
beforeEach(() => {
  initCoreForTest();
  sendCreateOrder.mockClear();
  useAppState.setState({
    currentMarketId: M,
    accountIndex: 5,
    perpsOrderBookMetas: { [M]: perpsMarket(M, 'ETH', { size_decimals: 2, price_decimals: 2, display_size_decimals: 2, display_price_decimals: 2, min_base_amount: '0.01', min_quote_amount: '1' }) },
    perpsMarketsStats: { [M]: { market_id: M, mark_price: 100, index_price: 100 } },
    orderBook: { asks: [{ price: 100.5, size: 50 }], bids: [{ price: 99.5, size: 50 }] },
    orderBookStale: false,
    assetMetas: { 3: asset(3, 'USDC', { loan_to_value: '1', liquidation_threshold: '1' } as never) },
    assetsStats: { 3: { asset_id: 3, index_price: 1 } },
    accounts: { 5: { positions: {}, activeOrders: {}, assetBalances: { 3: balance(3, { balance: 100_000, margin_balance: 100_000 }) } } },
  });
});
afterEach(() => {
  cleanup();
  useAppState.setState(initial, true);
});

const mount = (ui: React.ReactNode) => render(<QueryClientProvider client={new QueryClient()}>{ui}</QueryClientProvider>);

describe('QuickOrderPill', () => {
  it('a limit pill above the mid price offers only a sell', () => {
    mount(<QuickOrderPill orderType="limit" displayLimitPrice="101" position={{ x: 0, y: 0 }} onClose={vi.fn()} />);
    expect(screen.queryByTestId('quick-order-buy')).toBeNull();
    expect(screen.getByTestId('quick-order-sell').textContent).toBe('Sell / Short 101');
  });

  it('a market buy with a quantity goes out at once as an immediate-or-cancel market order from the quick-order entry point', async () => {
    mount(<QuickOrderPill orderType="market" position={{ x: 0, y: 0 }} onClose={vi.fn()} />);
    const buy = screen.getByTestId('quick-order-buy') as HTMLButtonElement;
    expect(buy.disabled).toBe(true);
    fireEvent.change(screen.getByTestId('quick-order-quantity'), { target: { value: '2' } });
    expect(buy.disabled).toBe(false);
    await act(async () => fireEvent.click(buy));
    expect(sendCreateOrder).toHaveBeenCalledWith(expect.objectContaining({ orderBookIndex: M, baseAmount: 200, isAsk: 0, orderType: 1, timeInForce: 0, reduceOnly: 0, clientOrderIndex: 4242 }));
  });

  it.each([
    ['a market that takes any order', false, true],
    ['a reduce-only market', true, false],
  ])('on %s the pill shows: %s', (_name, forceReduceOnly, shown) => {
    const meta = useAppState.getState().perpsOrderBookMetas[M];
    useAppState.setState({ perpsOrderBookMetas: { [M]: { ...meta, market_config: { ...meta.market_config, force_reduce_only: forceReduceOnly } } as never } });
    mount(<QuickOrderPill orderType="market" position={{ x: 0, y: 0 }} onClose={vi.fn()} />);
    expect(screen.queryByTestId('quick-order-pill-market') !== null).toBe(shown);
  });

  it('an open pill goes away when its market turns reduce-only', () => {
    mount(<QuickOrderPill orderType="limit" displayLimitPrice="99" position={{ x: 0, y: 0 }} onClose={vi.fn()} />);
    expect(screen.getByTestId('quick-order-pill-limit')).toBeTruthy();
    const meta = useAppState.getState().perpsOrderBookMetas[M];
    act(() => useAppState.setState({ perpsOrderBookMetas: { [M]: { ...meta, market_config: { ...meta.market_config, force_reduce_only: true } } as never } }));
    expect(screen.queryByTestId('quick-order-pill-limit')).toBeNull();
  });
});
