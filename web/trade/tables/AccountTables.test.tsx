// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initCommonPackage, resetCommonPackageForTests } from '../../core/init/init_common_package';
import { defaultTableFilters, useAppState } from '../../core/state';
import { asset, balance, order, perpsMarket, position } from '../../core/state/testing/fixtures';
import { useWebSocketState } from '../../core/stream';
import type { Order } from '../../core/rest';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { AccountTables } from './AccountTables';
import { useTableSelectionState } from '../../services/tables/selection';
import { setOrderTableActions, useStrategyPort } from './ports';
import { Analytics } from '../../services/analytics';
import { useShareCardStore } from '../../services/share/stores';
import type { StoredTrade } from '../../core/state';

const ACCOUNT = 7;
const eth = perpsMarket(1, 'ETH');
const btc = perpsMarket(2, 'BTC', { size_decimals: 4, display_size_decimals: 4 });

// the virtualised body draws only rows inside a measured viewport
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLElement.prototype, 'offsetWidth', { configurable: true, get: () => 1200 });
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => 1200 });
  HTMLElement.prototype.getBoundingClientRect = function () {
    return { x: 0, y: 0, top: 0, left: 0, bottom: 600, right: 1200, width: 1200, height: 600, toJSON: () => ({}) } as DOMRect;
  };
});

const inactiveOrders = vi.fn();

function initCore() {
  initCommonPackage({
    setItem: () => undefined,
    getItem: () => null,
    env: 'mainnet',
    sha256: { digest: () => Promise.reject(new Error('unused')) },
    apiClients: {
      orderApi: { accountInactiveOrders: inactiveOrders, trades: async () => ({ code: 200, trades: [] }) } as never,
      accountApi: { positionFunding: async () => ({ code: 200, position_fundings: [] }) } as never,
    },
    websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50 },
    captureException: () => 'id',
    showToastFromError: () => undefined,
    signers: null,
    getApiKeyIndex: () => 0,
    getPlatform: () => 0,
    isRegistered: () => false,
    rpcToken: null,
  });
}

const initial = useAppState.getState();

function seed(fields: Partial<ReturnType<typeof useAppState.getState>> = {}) {
  useAppState.setState({
    ...initial,
    accountIndex: ACCOUNT,
    accountExistence: 'Exists',
    currentMarketId: 1,
    perpsOrderBookMetas: { 1: eth, 2: btc },
    spotOrderBookMetas: {},
    perpsMarketsStats: { 1: { market_id: 1, mark_price: 110 }, 2: { market_id: 2, mark_price: 50_000 } },
    tableFilters: defaultTableFilters(),
    accounts: {
      [ACCOUNT]: {
        positions: { 1: position(1, 2, 100, { total_funding_paid_out: 3.5 }), 2: position(2, -0.5, 52_000) },
        activeOrders: { 1: [order(1, false, 1, 90, { order_id: 'o1', created_at: 1, updated_at: 1 })], 2: [order(2, true, 0.1, 60_000, { order_id: 'o2', created_at: 1, updated_at: 1 })] },
        inactiveOrders: {},
        trades: {},
        assetBalances: {},
      },
    },
    ...fields,
  });
  // every account channel subscribed
  const channels: Record<string, { retries: number; timeout: null }> = {};
  for (const kind of ['account_all_orders', 'account_all_positions_fe', 'account_all_trades', 'account_all_assets']) channels[`${kind}/${ACCOUNT}`] = { retries: 1, timeout: null };
  useWebSocketState.setState({ channels });
}

function renderTables() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <AccountTables />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  initCore();
  seed();
  useTableSelectionState.getState().clear();
  layoutPreferencesStore.getState().setLayoutPreference('visibleTableColumns', {});
  window.history.replaceState(null, '', '/trade/ETH');
  inactiveOrders.mockReset();
  inactiveOrders.mockResolvedValue({ code: 200, orders: [] });
});

afterEach(() => {
  cleanup();
  resetCommonPackageForTests();
  vi.useRealTimers();
});

const rowsOf = (testId: string) => within(screen.getByTestId(testId)).queryAllByTestId(/^row-\d+$/);

describe('account tables', () => {
  it('shows the position and order counts on their tabs', async () => {
    renderTables();
    await waitFor(() => expect(screen.getByTestId('tab-count-positions').textContent).toBe('(2)'));
    expect(screen.getByTestId('tab-count-open_orders').textContent).toBe('(2)');
    expect(screen.queryByTestId('tab-count-twap')).toBeNull();
    expect(rowsOf('positions-table')).toHaveLength(2);
  });

  // a visitor without a wallet: nothing is subscribed or awaited, so no tab keeps loading rows
  it.each(['positions', 'assets', 'open_orders', 'order_history', 'trade_history'])('without an account, the %s tab shows its empty text', async (tab) => {
    seed({ accountIndex: 0, accountExistence: 'NoWallet', accounts: {} });
    useWebSocketState.setState({ channels: {} });
    window.history.replaceState(null, '', `/trade/ETH?tab=${tab}`);
    renderTables();
    await waitFor(() => expect(screen.getByTestId('table-empty')).toBeTruthy());
    expect(screen.queryByTestId('table-channel-error')).toBeNull();
  });

  it.each([
    { search: '?tab=funding_history&x=1', selected: 'funding_history', after: '?x=1' },
    { search: '?tab=nonsense', selected: 'positions', after: '?tab=nonsense' },
  ])('the address $search selects $selected', async ({ search, selected, after }) => {
    window.history.replaceState(null, '', `/trade/ETH${search}`);
    renderTables();
    await waitFor(() => expect(screen.getByTestId(`tab-${selected}`).getAttribute('aria-selected')).toBe('true'));
    expect(window.location.search).toBe(after);
  });

  it('a page adds its tabs after the shared ones, reports its source and opens one from the address', async () => {
    const track = vi.spyOn(Analytics, 'track').mockImplementation(() => undefined);
    window.history.replaceState(null, '', '/portfolio?tab=deposits');
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const extra = ['liquidations', 'public_pools', 'deposits'].map((id) => ({ id, label: id, render: () => <div data-testid={`extra-${id}`} /> }));
    render(
      <QueryClientProvider client={client}>
        <AccountTables extraTabs={extra} source="portfolio" />
      </QueryClientProvider>,
    );
    await waitFor(() => expect(screen.getByTestId('extra-deposits')).toBeTruthy());
    const ids = screen.getAllByRole('tab').map((b) => b.getAttribute('data-testid'));
    expect(ids.slice(-4)).toEqual(['tab-funding_history', 'tab-liquidations', 'tab-public_pools', 'tab-deposits']);
    fireEvent.click(screen.getByTestId('tab-liquidations'));
    expect(screen.getByTestId('extra-liquidations')).toBeTruthy();
    expect(track).toHaveBeenCalledWith('Tables Tab Changed', { tab: 'liquidations', source: 'portfolio' });
    track.mockRestore();
  });

  it('a tab parameter arriving later switches the tab and clears the selection', async () => {
    renderTables();
    useTableSelectionState.getState().setSelection({ table: 'orders', filters: {}, rowSelection: { o1: true } });
    act(() => {
      window.history.pushState(null, '', '/trade/ETH?tab=trade_history');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    await waitFor(() => expect(screen.getByTestId('tab-trade_history').getAttribute('aria-selected')).toBe('true'));
    expect(useTableSelectionState.getState().selection.table).toBeNull();
    expect(window.location.search).toBe('');
  });

  it('changing the side filter clears the selection; the positions table keeps only longs for bids', async () => {
    renderTables();
    fireEvent.click(screen.getByTestId('tab-open_orders'));
    fireEvent.click(screen.getByTestId('orders-select-button'));
    fireEvent.click(await screen.findByTestId('select-row-o1'));
    expect(useTableSelectionState.getState().selection.rowSelection).toEqual({ o1: true });
    fireEvent.click(screen.getByTestId('open_orders-side-filter-bids'));
    expect(useTableSelectionState.getState().selection).toMatchObject({ table: null, rowSelection: {} });
    expect(rowsOf('open-orders-table')).toHaveLength(1);
    fireEvent.click(screen.getByTestId('tab-positions'));
    expect(rowsOf('positions-table')).toHaveLength(1);
  });

  it('hidePnl masks PnL and margin but not funding; hidePositionSize masks size and value', async () => {
    seed({ preferences: { ...initial.preferences, hidePnl: true } });
    renderTables();
    const table = await screen.findByTestId('positions-table');
    // cells are "row-<index>-cell-<row id>_<column id>"; the ETH position's row id is its market id
    const cell = (id: string) => table.querySelector(`[data-testid$="-cell-1_${id}"]`)?.textContent;
    expect(cell('unrealizedPnl')).toBe('***');
    expect(cell('margin')).toBe('***');
    expect(cell('funding')).toBe('$3.50');
    expect(cell('sizeCoin')).toBe('2.00');
    cleanup();
    seed({ preferences: { ...initial.preferences, hidePositionSize: true } });
    renderTables();
    const again = await screen.findByTestId('positions-table');
    const masked = (id: string) => again.querySelector(`[data-testid$="-cell-1_${id}"]`)?.textContent;
    expect([masked('sizeCoin'), masked('sizeUsd'), masked('margin')]).toEqual(['***', '***', '$22.00']);
  });

  it('the balances table shows loan-to-value fractions as percents: USDC 1.0000 is 100%', async () => {
    seed({ accountTradingMode: 1, assetMetas: { 3: asset(3, 'USDC', { loan_to_value: '1.0000' }), 1: asset(1, 'ETH', { loan_to_value: '0.8250' }), 2: asset(2, 'QRV', { loan_to_value: '0.5000' }) } });
    useAppState.setState((s) => ({
      accounts: { [ACCOUNT]: { ...s.accounts[ACCOUNT], assetBalances: { 3: balance(3, { balance: 100 }), 1: balance(1, { balance: 2 }), 2: balance(2, { balance: 5, margin_mode: 'disabled' }) } } },
    }));
    window.history.replaceState(null, '', '/trade/ETH?tab=assets');
    renderTables();
    const table = await screen.findByTestId('assets-table');
    const ltv = (id: number) => table.querySelector(`[data-testid$="-cell-${id}_ltv"]`)?.textContent;
    await waitFor(() => expect(ltv(3)).toBe('100%'));
    expect([ltv(1), ltv(2)]).toEqual(['82.5%', '-']);
  });

  it('the share buttons of a position and of a closed trade open their cards and record their events', async () => {
    const track = vi.spyOn(Analytics, 'track').mockImplementation(() => undefined);
    // the account sells 1 of its long 2 entered at 100 (margin fraction 10 %), at 110
    const closing = {
      trade_id: 41, trade_id_str: '41', tx_hash: 'ab'.repeat(16), type: 'trade', market_id: 1, size: 1, price: 110, usd_amount: 110,
      ask_id: 1, ask_id_str: '1', bid_id: 2, bid_id_str: '2', ask_account_id: ACCOUNT, bid_account_id: 99, is_maker_ask: false,
      timestamp: 1_780_000_000_000, taker_fee: 0, maker_fee: 0, integrator_taker_fee: 0, integrator_maker_fee: 0,
      taker_position_size_before: 2, taker_entry_quote_before: 200, taker_initial_margin_fraction_before: 1000,
      maker_position_size_before: null, maker_entry_quote_before: null, maker_initial_margin_fraction_before: null,
      ask_account_pnl: null, bid_account_pnl: null,
    } as unknown as StoredTrade;
    useAppState.setState((s) => ({ accounts: { [ACCOUNT]: { ...s.accounts[ACCOUNT], trades: { 1: [closing] } } } }));
    useShareCardStore.setState({ sharableCard: null, isCardRendering: false });
    renderTables();
    const positions = await screen.findByTestId('positions-table');
    // the ETH position's PnL cell (row id = market id)
    fireEvent.click(within(positions.querySelector<HTMLElement>('[data-testid$="-cell-1_unrealizedPnl"]')!).getByRole('button', { name: 'share' }));
    expect(useShareCardStore.getState().sharableCard).toMatchObject({ marketId: 1, isShort: false, entryPrice: 100, markPrice: 110, priceType: 'mark' });
    expect(track).toHaveBeenCalledWith('PnL Position Share Clicked', { market: 'ETH' });

    fireEvent.click(screen.getByTestId('tab-trade_history'));
    const history = await screen.findByTestId('trade-history-table');
    await waitFor(() => expect(within(history).getAllByRole('button', { name: 'share' })).toHaveLength(1));
    fireEvent.click(within(history).getByRole('button', { name: 'share' }));
    expect(useShareCardStore.getState().sharableCard).toEqual({ marketId: 1, isShort: false, gainLossPercentage: '100%', pnl: 10, entryPrice: 100, markPrice: 110, size: '1.00', initialMarginFraction: 1000 });
    expect(track).toHaveBeenCalledWith('PnL Trade History Share Clicked', { market_id: 1 });
  });

  it('a new mark price updates the positions in place: the buttons of a row stay the same elements', async () => {
    renderTables();
    const positions = await screen.findByTestId('positions-table');
    const shareOf = () => within(positions.querySelector<HTMLElement>('[data-testid$="-cell-1_unrealizedPnl"]')!).getByRole('button', { name: 'share' });
    const before = shareOf();
    const pnlText = () => positions.querySelector<HTMLElement>('[data-testid$="-cell-1_unrealizedPnl"]')!.textContent;
    const textBefore = pnlText();
    act(() => useAppState.setState((s) => ({ perpsMarketsStats: { ...s.perpsMarketsStats, 1: { market_id: 1, mark_price: 120 } } })));
    await waitFor(() => expect(pnlText()).not.toBe(textBefore));
    // a remounted cell would have replaced the button, and a click landing during a price update is lost
    expect(shareOf()).toBe(before);
  });

  it('the TWAP countdown ticks inside its cell: the cancel button of its row stays the same element', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const now = Math.floor(Date.now() / 1000);
    const twap = order(1, false, 3, 100, { order_id: 't1', type: 'twap', trigger_status: 'twap', created_at: now, updated_at: now, order_expiry: (now + 600) * 1000 });
    seed();
    useAppState.setState((s) => ({ accounts: { [ACCOUNT]: { ...s.accounts[ACCOUNT], activeOrders: { 1: [twap] } } } }));
    renderTables();
    fireEvent.click(screen.getByTestId('tab-twap'));
    const table = screen.getByTestId('twap-orders-table');
    const cancel = within(table).getByTestId('cancel-order-button');
    act(() => {
      vi.advanceTimersByTime(3000);
    });
    // columns rebuilt on every tick would mount the cells afresh, and a click in flight is lost
    expect(within(table).getByTestId('cancel-order-button')).toBe(cancel);
  });

  it('shows the channel error when the account channel failed after its retries', async () => {
    useWebSocketState.setState({ channels: { [`account_all_positions_fe/${ACCOUNT}`]: { retries: 10, timeout: setTimeout(() => undefined, 0) } } });
    renderTables();
    expect(await screen.findByText('channel_subscribe_something_went_wrong')).toBeTruthy();
  });

  it('lists an inactive order that is live and also on a fetched page once', async () => {
    const done = order(1, false, 0, 95, { order_id: 'done1', status: 'filled', updated_at: 5 });
    seed();
    useAppState.setState((s) => ({ accounts: { [ACCOUNT]: { ...s.accounts[ACCOUNT], inactiveOrders: { 1: [done] } } } }));
    const wire = { ...done, price: '95', filled_base_amount: '1', filled_quote_amount: '95', initial_base_amount: '1', remaining_base_amount: '0', trigger_price: '0' } as unknown as Order;
    const older = { ...wire, order_id: 'old1', updated_at: 1 };
    inactiveOrders.mockResolvedValue({ code: 200, orders: [wire, older] });
    renderTables();
    fireEvent.click(screen.getByTestId('tab-order_history'));
    await waitFor(() => expect(rowsOf('order-history-table')).toHaveLength(2));
    expect(inactiveOrders).toHaveBeenCalledWith(expect.objectContaining({ account_index: ACCOUNT, limit: 100, ask_filter: -1, market_type: ['all'] }));
  });

  it('open-order buttons call modify and cancel; orders of a running strategy are refused', async () => {
    const cancelOrder = vi.fn(async () => 'cancelled' as const);
    const modifyOrder = vi.fn();
    setOrderTableActions({ cancelOrder, modifyOrder });
    useStrategyPort.setState({
      strategies: [
        {
          id: 's1', kind: 'iceberg', createdAt: 1, workingOrders: { o2: {} as Order },
          config: { accountIndex: ACCOUNT, marketId: 2, isAsk: 1, totalSize: 1, reduceOnly: false },
          progress: { status: 'running', totalBaseAmount: 1, filledBaseAmount: 0, filledQuoteAmount: 0, makerBaseAmount: 0, nextActionAt: null },
        },
      ],
    });
    renderTables();
    fireEvent.click(screen.getByTestId('tab-open_orders'));
    const modify = await screen.findAllByTestId('modify-order-button');
    const cancel = screen.getAllByTestId('cancel-order-button');
    const byOrder = (list: HTMLElement[], disabled: boolean) => list.filter((b) => (b as HTMLButtonElement).disabled === disabled);
    expect(byOrder(cancel, true)).toHaveLength(1);
    fireEvent.click(byOrder(modify, false)[0]!);
    expect(modifyOrder).toHaveBeenCalledWith(expect.objectContaining({ order_id: 'o1' }), 'ETH');
    fireEvent.click(byOrder(cancel, false)[0]!);
    await waitFor(() => expect(cancelOrder).toHaveBeenCalledWith(expect.objectContaining({ order_id: 'o1' })));
    useStrategyPort.setState({ strategies: [] });
  });

  it('"Abort all" waits for the resume, then stops every running strategy and leaves the ended ones', async () => {
    const stop = vi.fn();
    const record = (id: string, status: 'running' | 'completed') => ({
      id, kind: 'iceberg' as const, createdAt: 1, workingOrders: {},
      config: { accountIndex: ACCOUNT, marketId: 1, isAsk: 0, totalSize: 1, reduceOnly: false },
      progress: { status, totalBaseAmount: 1, filledBaseAmount: 0, filledQuoteAmount: 0, makerBaseAmount: 0, nextActionAt: null },
    });
    // another account's running strategy is not this table's to stop
    const other = { ...record('s4', 'running'), config: { ...record('s4', 'running').config, accountIndex: ACCOUNT + 1 } };
    useStrategyPort.setState({ strategies: [record('s1', 'running'), record('s2', 'completed'), record('s3', 'running'), other], resumeStatus: 'loading', manager: { stop, remove: vi.fn() } });
    try {
      renderTables();
      fireEvent.click(screen.getByTestId('tab-strategies'));
      const button = await screen.findByTestId('abort-all-strategies');
      expect((button as HTMLButtonElement).disabled).toBe(true);
      expect(button.getAttribute('title')).toBe('strategies_still_loading');
      fireEvent.click(button);
      expect(stop).not.toHaveBeenCalled();

      act(() => useStrategyPort.setState({ resumeStatus: 'done' }));
      await waitFor(() => expect((screen.getByTestId('abort-all-strategies') as HTMLButtonElement).disabled).toBe(false));
      fireEvent.click(screen.getByTestId('abort-all-strategies'));
      expect(stop.mock.calls).toEqual([
        ['s1', 'Stopped by user'],
        ['s3', 'Stopped by user'],
      ]);
    } finally {
      useStrategyPort.setState({ strategies: [], resumeStatus: 'done', manager: { stop: () => undefined, remove: () => undefined } });
    }
  });

  it('a renamed column comes back visible in the column menu; toggling hides it', async () => {
    layoutPreferencesStore.getState().setLayoutPreference('visibleTableColumns', { positions: { sizeOld: { label: 'size', visible: false } } });
    renderTables();
    const entry = () => layoutPreferencesStore.getState().layoutPreferences.visibleTableColumns.positions!;
    await waitFor(() => expect(entry().sizeCoin).toEqual({ label: 'size', visible: true }));
    expect(entry().sizeOld).toBeUndefined();
    fireEvent.click(screen.getByTestId('positions-columns'));
    fireEvent.click(screen.getByTestId('positions-column-sizeCoin'));
    expect(entry().sizeCoin!.visible).toBe(false);
    const header = within(screen.getByTestId('positions-table')).queryAllByRole('columnheader').map((h) => h.textContent);
    expect(header).not.toContain('size');
  });
});

describe('account tables on mobile', () => {
  beforeEach(() => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 500 });
  });
  afterEach(() => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1440 });
  });

  it('a tap on the market cell of another market opens it and leaves the row folded; the current market has no link', async () => {
    renderTables();
    const links = await within(screen.getByTestId('positions-table')).findAllByTestId('mobile-market-link');
    expect(links.map((l) => l.textContent)).toEqual([expect.stringContaining('BTC')]);
    fireEvent.click(links[0]!);
    expect(window.location.pathname).toBe('/trade/BTC');
    expect(links[0]!.closest('[aria-expanded]')!.getAttribute('aria-expanded')).toBe('false');
  });

  it('has no strategies tab and the side control cycles all, bids, asks', async () => {
    renderTables();
    expect(screen.queryByTestId('tab-strategies')).toBeNull();
    const side = screen.getByTestId('positions-side-filter');
    const sides: string[] = [];
    for (let i = 0; i < 3; i++) {
      fireEvent.click(side);
      sides.push(useAppState.getState().tableFilters.side);
    }
    expect(sides).toEqual(['bids', 'asks', 'all']);
  });
});
