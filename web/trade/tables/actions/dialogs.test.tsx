// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initCommonPackage, resetCommonPackageForTests } from '../../../core/init/init_common_package';
import { TxError } from '../../../core/errors/errors';
import type { BatchRequest } from '../../../core/signing/pipeline';
import { balance, order, perpsMarket, position } from '../../../core/state/testing/fixtures';
import { defaultTableFilters, useAppState, type StoredOrder, type StoredPosition } from '../../../core/state';
import { useWebSocketState } from '../../../core/stream';
import { layoutPreferencesStore } from '../../../services/layout/layout_preferences';
import { AccountTables } from '../AccountTables';
import { useTableSelectionState } from '../../../services/tables/selection';
import type { ActionMessage } from './messages';
import { useTableActionDialogs } from './dialogs_store';

const pipeline = vi.hoisted(() => ({
  sendOrderBatch: vi.fn(),
  sendCancelAllOrders: vi.fn(),
  sendUpdateAccountConfig: vi.fn(),
  sendUpdateAccountAssetConfig: vi.fn(),
  sendUpdateMargin: vi.fn(),
}));
vi.mock('../../../core/signing/pipeline', async (original) => ({ ...(await original<object>()), ...pipeline }));

const shown = vi.hoisted(() => [] as ActionMessage[]);
vi.mock('./notify', () => ({
  showActionMessage: (m: ActionMessage) => void shown.push(m),
  showProgress: () => undefined,
  messageTitle: (m: ActionMessage) => m.key,
}));

const ACCOUNT = 7;

// whole tables render in these checks: allow a loaded machine

beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLElement.prototype, 'offsetWidth', { configurable: true, get: () => 1200 });
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => 1200 });
  HTMLElement.prototype.getBoundingClientRect = function () {
    return { x: 0, y: 0, top: 0, left: 0, bottom: 600, right: 1200, width: 1200, height: 600, toJSON: () => ({}) } as DOMRect;
  };
});

const initial = useAppState.getState();

function seed(accountFields: { positions?: Record<number, StoredPosition>; activeOrders?: Record<number, StoredOrder[]> } & Record<string, unknown>, fields: Partial<ReturnType<typeof useAppState.getState>> = {}) {
  const markets = Object.fromEntries(Array.from({ length: 60 }, (_, i) => [i + 1, perpsMarket(i + 1, `M${i + 1}`)]));
  const stats = Object.fromEntries(Array.from({ length: 60 }, (_, i) => [i + 1, { market_id: i + 1, mark_price: 100, best_bid_price: 99, best_ask_price: 101, mid_price: 100 }]));
  useAppState.setState({
    ...initial,
    accountIndex: ACCOUNT,
    accountExistence: 'Exists',
    currentMarketId: 1,
    perpsOrderBookMetas: markets,
    spotOrderBookMetas: {},
    perpsMarketsStats: stats,
    tableFilters: defaultTableFilters(),
    userTier: null,
    accounts: { [ACCOUNT]: { positions: {}, activeOrders: {}, inactiveOrders: {}, trades: {}, assetBalances: {}, ...accountFields } },
    ...fields,
  });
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

const ok = (r: readonly BatchRequest[]) => r.map(() => ({ hash: 'h', status: 2, event_info: '' }));

beforeEach(() => {
  initCommonPackage({
    setItem: () => undefined,
    getItem: () => null,
    env: 'mainnet',
    sha256: { digest: () => Promise.reject(new Error('unused')) },
    apiClients: { orderApi: { accountInactiveOrders: async () => ({ code: 200, orders: [] }) } as never },
    websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50 },
    captureException: () => 'id',
    showToastFromError: () => undefined,
    signers: null,
    getApiKeyIndex: () => 0,
    getPlatform: () => 0,
    isRegistered: () => false,
    rpcToken: null,
  } as never);
  useTableSelectionState.getState().clear();
  useTableActionDialogs.setState({ cancel: null, collateral: null, assetMargin: null, modifyMargin: null, extend: null });
  layoutPreferencesStore.getState().setLayoutPreference('visibleTableColumns', {});
  window.history.replaceState(null, '', '/trade/M1');
  shown.length = 0;
  for (const fn of Object.values(pipeline)) fn.mockReset();
  pipeline.sendOrderBatch.mockImplementation(async (_a: number, r: readonly BatchRequest[]) => ok(r));
  pipeline.sendCancelAllOrders.mockResolvedValue({ hash: 'h', status: 2 });
});

afterEach(() => {
  cleanup();
  resetCommonPackageForTests();
});

const ordersOf = (n: number) => ({ 1: Array.from({ length: n }, (_, i) => order(1, false, 1, 90 - i * 0.01, { order_id: `o${i}`, order_expiry: Date.now() + 86_400_000 * 20, time_in_force: 'good-till-time' })) });
const openTab = (id: string) => fireEvent.click(screen.getByTestId(`tab-${id}`));

describe('cancelling many orders', () => {
  it('standard session, 45 filtered orders: 40 cancelled in one batch and the partial message; the dialog keeps the 5 deferred', async () => {
    seed({ activeOrders: ordersOf(45) }, { tableFilters: { ...defaultTableFilters(), side: 'bids' } });
    renderTables();
    openTab('open_orders');
    fireEvent.click(await screen.findByTestId('cancel-all-orders-button'));
    const dialog = await screen.findByTestId('cancel-orders-modal');
    expect(within(dialog).getByTestId('cancel-free-tier-warning')).toBeTruthy();
    expect(within(dialog).getAllByTestId('cancel-orders-row')).toHaveLength(45);
    fireEvent.click(within(dialog).getByTestId('confirm-cancel-all-orders-button'));
    await waitFor(() => expect(shown).toHaveLength(1));
    expect(pipeline.sendOrderBatch.mock.calls.map((c) => (c[1] as BatchRequest[]).length)).toEqual([40]);
    expect(shown[0]).toMatchObject({ key: 'orders_cancelled_successfully_partial', values: { count: 40, outOf: 45 } });
    await waitFor(() => expect(within(screen.getByTestId('cancel-orders-modal')).getAllByTestId('cancel-orders-row')).toHaveLength(5));
  });

  it('no filter: one cancel-all transaction for every market, no free-tier warning', async () => {
    seed({ activeOrders: { ...ordersOf(44), 2: [order(2, true, 1, 120, { order_id: 'x2' })] } });
    renderTables();
    openTab('open_orders');
    fireEvent.click(await screen.findByTestId('cancel-all-orders-button'));
    const dialog = await screen.findByTestId('cancel-orders-modal');
    expect(within(dialog).queryByTestId('cancel-free-tier-warning')).toBeNull();
    fireEvent.click(within(dialog).getByTestId('confirm-cancel-all-orders-button'));
    await waitFor(() => expect(shown).toEqual([expect.objectContaining({ key: 'orders_cancelled' })]));
    expect(pipeline.sendCancelAllOrders).toHaveBeenCalledWith({ accountIndex: ACCOUNT, timeInForce: 0, time: 0, marketId: 255 });
    expect(pipeline.sendOrderBatch).not.toHaveBeenCalled();
    await waitFor(() => expect(screen.queryByTestId('cancel-orders-modal')).toBeNull());
  });

  it('orders all filled meanwhile: "order_already_filled_or_cancelled"', async () => {
    seed({ activeOrders: ordersOf(3) }, { tableFilters: { ...defaultTableFilters(), side: 'bids' } });
    pipeline.sendOrderBatch.mockImplementation(async (_a: number, r: readonly BatchRequest[]) => r.map(() => new TxError('invalid order index', 21700)));
    renderTables();
    openTab('open_orders');
    fireEvent.click(await screen.findByTestId('cancel-all-orders-button'));
    fireEvent.click(within(await screen.findByTestId('cancel-orders-modal')).getByTestId('confirm-cancel-all-orders-button'));
    await waitFor(() => expect(shown).toEqual([expect.objectContaining({ tone: 'warning', key: 'order_already_filled_or_cancelled' })]));
  });
});

describe('closing many positions', () => {
  const positions = (n: number) => Object.fromEntries(Array.from({ length: n }, (_, i) => [i + 1, position(i + 1, 1, 90)]));

  it('41 positions of a standard session: the free-tier warning before confirming, then 40 closing orders', async () => {
    seed({ positions: positions(41) });
    renderTables();
    fireEvent.click(await screen.findByTestId('close-all-positions-button'));
    const dialog = await screen.findByTestId('close-all-positions-modal');
    expect(within(dialog).getByTestId('close-all-free-tier-warning')).toBeTruthy();
    fireEvent.click(within(dialog).getByTestId('confirm-close-all-positions-button'));
    await waitFor(() => expect(pipeline.sendOrderBatch).toHaveBeenCalledTimes(1));
    const sent = pipeline.sendOrderBatch.mock.calls[0][1] as BatchRequest[];
    expect(sent).toHaveLength(40);
    // best bid 99 less 1 % slippage, at 2 price decimals; reduce-only market sell of the whole position
    expect(sent[0]).toEqual({ type: 'create', params: expect.objectContaining({ baseAmount: 0, price: 9801, isAsk: 1, reduceOnly: 1, orderType: 1, timeInForce: 0 }) });
  });

  it('the loss-making filter re-checks the candidates', async () => {
    seed({ positions: { 1: position(1, 1, 90), 2: position(2, 1, 120) } });
    renderTables();
    fireEvent.click(await screen.findByTestId('close-all-positions-button'));
    const dialog = await screen.findByTestId('close-all-positions-modal');
    fireEvent.click(within(dialog).getByTestId('close-all-filter-lossMaking'));
    expect((within(dialog).getByTestId('close-position-check-1') as HTMLInputElement).checked).toBe(false);
    expect((within(dialog).getByTestId('close-position-check-2') as HTMLInputElement).checked).toBe(true);
  });
});

describe('account settings', () => {
  it('Simple is refused while USDC is locked in orders', async () => {
    seed({ assetBalances: { 3: balance(3, { balance: 100, margin_balance: 1000, locked_balance: 5 }) } }, { accountTradingMode: 1 });
    renderTables();
    fireEvent.click(await screen.findByTestId('account-trading-mode-button'));
    const dialog = await screen.findByTestId('account-trading-mode-modal');
    expect((within(dialog).getByTestId('use-simple-trading-button') as HTMLButtonElement).disabled).toBe(true);
    expect(within(dialog).getByText('modify_account_trading_mode_error')).toBeTruthy();
  });

  it('switching to Unified sends the account config and sets the mode', async () => {
    seed({}, { accountTradingMode: 0 });
    pipeline.sendUpdateAccountConfig.mockResolvedValue({ hash: 'h', status: 2 });
    renderTables();
    fireEvent.click(await screen.findByTestId('account-trading-mode-button'));
    fireEvent.click(within(await screen.findByTestId('account-trading-mode-modal')).getByTestId('use-unified-trading-button'));
    await waitFor(() => expect(useAppState.getState().accountTradingMode).toBe(1));
    expect(pipeline.sendUpdateAccountConfig).toHaveBeenCalledWith({ accountIndex: ACCOUNT, accountTradingMode: 1 });
    expect(shown).toEqual([expect.objectContaining({ key: 'account_trading_mode_changed_successfully' })]);
  });
});

describe('isolated margin', () => {
  it('removes margin up to 99 % of the bound cut to 2 decimals, sent as an integer with 6 decimals', async () => {
    // 1 unit long at 100 with 50 allocated, mark 100: the bound is min(50, 50 + 0 - 100 x 1000 / 10000) = 40
    seed({ positions: { 1: position(1, 1, 100, { margin_mode: 1, allocated_margin: 50 }) } });
    pipeline.sendUpdateMargin.mockResolvedValue({ hash: 'h', status: 2 });
    renderTables();
    fireEvent.click(await screen.findByTestId('modify-margin-position-button'));
    const dialog = await screen.findByTestId('modify-margin-position-modal');
    fireEvent.click(within(dialog).getByTestId('modify-margin-tab-remove'));
    expect(within(dialog).getByTestId('modify-margin-max').textContent).toContain('39.60');
    fireEvent.click(within(dialog).getByTestId('modify-margin-max-button'));
    fireEvent.click(within(dialog).getByTestId('modify-margin-confirm'));
    await waitFor(() => expect(pipeline.sendUpdateMargin).toHaveBeenCalledWith({ accountIndex: ACCOUNT, marketId: 1, usdcAmount: 39_600_000, direction: 0 }));
    await waitFor(() => expect(screen.queryByTestId('modify-margin-position-modal')).toBeNull());
    expect(shown).toEqual([expect.objectContaining({ key: 'margin_updated_successfully' })]);
  });

  it('a loss beyond the allocated margin leaves nothing to remove', async () => {
    seed({ positions: { 1: position(1, 1, 120, { margin_mode: 1, allocated_margin: 10 }) } });
    renderTables();
    fireEvent.click(await screen.findByTestId('modify-margin-position-button'));
    const dialog = await screen.findByTestId('modify-margin-position-modal');
    fireEvent.click(within(dialog).getByTestId('modify-margin-tab-remove'));
    expect(within(dialog).getByTestId('modify-margin-max').textContent).toContain('0.00');
    fireEvent.change(within(dialog).getByTestId('modify-margin-input'), { target: { value: '1' } });
    expect((within(dialog).getByTestId('modify-margin-confirm') as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('extend expiry', () => {
  it('an order with TP/SL children shows the button disabled, not hidden', async () => {
    const parent = order(1, false, 1, 90, { order_id: 'p1', order_expiry: Date.now() + 86_400_000 * 20, time_in_force: 'good-till-time' });
    const child = order(1, true, 1, 0, { order_id: 'c1', type: 'take-profit', status: 'pending', trigger_status: 'mark-price', parent_order_id: 'p1', trigger_price: 120 });
    seed({ activeOrders: { 1: [parent, child] } }, { userTier: 'plus' as never });
    renderTables();
    openTab('open_orders');
    const buttons = await screen.findAllByTestId('extend-order-button');
    expect(buttons).toHaveLength(1);
    expect((buttons[0] as HTMLButtonElement).disabled).toBe(true);
  });
});
