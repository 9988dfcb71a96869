// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { toast } from 'sonner';
import { useAppState } from '../../core/state/app_state';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { asset, balance, order, perpsMarket, position } from '../../core/state/testing/fixtures';
import type { StoredOrder, StoredPosition } from '../../core/state/types';
import { ClosePositionForm } from './ClosePositionForm';
import { LeverageDialog, MarginModeDialog } from './LeverageDialogs';
import { PositionActionsHost } from './PositionActionsHost';
import { PositionTpSlForm } from './PositionTpSlForm';
import { ReversePositionDialog } from './ReverseDialog';

const sent = vi.hoisted(() => ({
  leverage: [] as unknown[],
  orders: [] as Record<string, unknown>[],
  groups: [] as Record<string, unknown>[],
  batches: [] as unknown[],
}));
vi.mock('../../core/signing/pipeline', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  sendUpdateLeverage: async (r: unknown) => (sent.leverage.push(r), { hash: 'l', status: 2 }),
  sendCreateOrder: async (r: Record<string, unknown>) => (sent.orders.push(r), { hash: 'o', status: 2, event_info: '' }),
  sendCreateGroupedOrders: async (r: Record<string, unknown>) => (sent.groups.push(r), { hash: 'g', status: 2, event_info: '' }),
  sendOrderBatch: async (_a: number, r: unknown[]) => (sent.batches.push(r), r.map(() => ({ hash: 'b', status: 2 }))),
  sendOrderGroups: async (_a: number, g: unknown[][]) => (sent.batches.push(g), g.flat().map(() => ({ hash: 'b', status: 2 }))),
  nextClientOrderIndex: async () => 7,
  findOrderByClientOrderIndex: async () => null,
}));

const M = 1;
const initial = useAppState.getState();
// ETH: size 4 decimals, price 2; 10x default, 50x at most; maintenance 5 %
const market = perpsMarket(M, 'ETH', {
  size_decimals: 4,
  display_size_decimals: 4,
  price_decimals: 2,
  display_price_decimals: 2,
  default_initial_margin_fraction: 1000,
  min_initial_margin_fraction: 200,
  min_base_amount: '0.0001',
  min_quote_amount: '0',
});

function setup(pos: StoredPosition | null, { collateral = 10_000, orders = [] as StoredOrder[], book = { asks: [{ price: 100, size: 50 }], bids: [{ price: 99.9, size: 50 }] } } = {}) {
  useAppState.setState({
    currentMarketId: M,
    accountIndex: 5,
    accountExistence: 'Exists',
    perpsOrderBookMetas: { [M]: market },
    orderBookMetasLoaded: true,
    perpsMarketsStats: { [M]: { market_id: M, mark_price: 100, index_price: 100 } },
    assetMetas: { 3: asset(3, 'USDC') },
    assetsStats: { 3: { index_price: 1 } },
    orderBook: book,
    orderBookStale: false,
    accounts: { 5: { positions: pos ? { [M]: pos } : {}, activeOrders: { [M]: orders }, assetBalances: { 3: balance(3, { margin_balance: collateral }) } } },
  } as never);
}

function show(node: ReactNode) {
  return render(<QueryClientProvider client={new QueryClient()}>{node}</QueryClientProvider>);
}

const type = (testId: string, value: string) => fireEvent.change(screen.getByTestId(testId), { target: { value } });
const button = (testId: string) => screen.getByTestId(testId) as HTMLButtonElement;

beforeEach(() => {
  initCoreForTest();
  useAppState.setState(initial, true);
  for (const list of Object.values(sent)) list.length = 0;
});
afterEach(async () => {
  cleanup();
  // toasts shown by a test leave before the environment goes
  toast.dismiss();
  await new Promise((r) => setTimeout(r, 0));
});

describe('leverage dialog', () => {
  it('12.5x on a cross position is sent as fraction 800 with the current margin mode', async () => {
    setup(position(M, 2, 100));
    useAppState.setState({ showLeverageModalByMarket: M });
    show(<LeverageDialog />);
    expect((screen.getByTestId('leverage-input') as HTMLInputElement).value).toBe('10');
    type('leverage-input', '12.5');
    fireEvent.click(button('leverage-confirm'));
    await waitFor(() => expect(sent.leverage).toEqual([{ accountIndex: 5, marketId: M, initialMarginFraction: 800, marginMode: 0 }]));
    await waitFor(() => expect(useAppState.getState().showLeverageModalByMarket).toBeNull());
  });

  it('typing above the maximum writes it; lowering leverage beyond the isolated margin is refused', () => {
    // isolated 2 ETH at 100 with 21 allocated: 10x holds 20, so 1 is spare
    setup(position(M, 2, 100, { margin_mode: 1, allocated_margin: 21 }));
    useAppState.setState({ showLeverageModalByMarket: M });
    show(<LeverageDialog />);
    type('leverage-input', '80');
    expect((screen.getByTestId('leverage-input') as HTMLInputElement).value).toBe('50');
    expect(button('leverage-confirm').disabled).toBe(false);
    // 9x needs 22.2: 2.2 more than the 1 spare
    type('leverage-input', '9');
    expect(button('leverage-confirm').textContent).toBe('Not Enough Margin');
    expect(button('leverage-confirm').disabled).toBe(true);
    // 9.6x needs 0.8 more: allowed
    type('leverage-input', '9.6');
    expect(button('leverage-confirm').disabled).toBe(false);
  });
});

describe('margin mode dialog', () => {
  it('is locked with a position and with orders, naming them', () => {
    setup(position(M, 2, 100), { orders: [order(M, false, 1, 90), order(M, false, 1, 91)] });
    useAppState.setState({ showMarginModeModal: true });
    show(<MarginModeDialog />);
    expect(screen.getByTestId('margin-mode-blocked').textContent).toBe('Close your ETH position and cancel 2 open orders to switch margin mode.');
    expect(button('margin-mode-isolated').disabled).toBe(true);
    cleanup();
    setup(null, { orders: [order(M, false, 1, 90)] });
    show(<MarginModeDialog />);
    expect(screen.getByTestId('margin-mode-blocked').textContent).toBe('Cancel 1 open ETH order to switch margin mode.');
  });

  it('without either, isolated is sent with the current fraction', async () => {
    setup(null);
    useAppState.setState({ showMarginModeModal: true });
    show(<MarginModeDialog />);
    expect(button('margin-mode-confirm').disabled).toBe(true);
    fireEvent.click(button('margin-mode-isolated'));
    fireEvent.click(button('margin-mode-confirm'));
    await waitFor(() => expect(sent.leverage).toEqual([{ accountIndex: 5, marketId: M, initialMarginFraction: 1000, marginMode: 1 }]));
  });
});

describe('reverse dialog', () => {
  it('a long of 3 with plenty of margin sends a market sell of 6, priced from the bids', async () => {
    setup(position(M, 3, 100));
    useAppState.setState({ showReversePositionModal: true });
    show(<ReversePositionDialog />);
    expect(screen.getByTestId('reverse-order-size').textContent).toBe('6.0000 ETH');
    expect(screen.queryByTestId('reverse-warning-you_can_buy_sell_only_amount')).toBeNull();
    fireEvent.click(button('reverse-position-submit'));
    await waitFor(() => expect(sent.orders).toHaveLength(1));
    // a market sell takes its price from the bids (99.90), never from the asks (100.00)
    expect(sent.orders[0]).toMatchObject({ orderBookIndex: M, baseAmount: 60000, isAsk: 1, orderType: 1, timeInForce: 0, reduceOnly: 0, price: 9990 });
  });

  it('with margin for less than twice the position it sends what fits and says so', async () => {
    // 80 of collateral at 10x buys about 7.9 ETH of notional at 100: less than the 6 needed past the close
    setup(position(M, 3, 100), { collateral: 20 });
    useAppState.setState({ showReversePositionModal: true });
    show(<ReversePositionDialog />);
    const note = screen.getByTestId('reverse-warning-you_can_buy_sell_only_amount').textContent ?? '';
    expect(note).toMatch(/^You can sell only \d+\.\d{4} ETH$/);
    const size = Number(/only (\S+)/.exec(note)![1]);
    expect(size).toBeGreaterThan(3);
    expect(size).toBeLessThan(6);
    fireEvent.click(button('reverse-position-submit'));
    await waitFor(() => expect(sent.orders).toHaveLength(1));
    expect(sent.orders[0].baseAmount).toBe(Math.round(size * 10_000));
  });
});

describe('close form', () => {
  it('opens with the whole position and also-cancel on; a partial size turns it off; it sends reduce-only', async () => {
    setup(position(M, 2, 100), { orders: [order(M, false, 1, 90)] });
    // the order form's own type does not change the close's (market by default)
    useAppState.setState({ displayedForm: { type: 'closePosition', marketId: M }, preferences: { ...useAppState.getState().preferences, orderType: 'limit' } });
    show(<ClosePositionForm />);
    expect((screen.getByTestId('order-form-size') as HTMLInputElement).value).toBe('2.0000');
    expect(screen.getByTestId('close-also-cancel-text').textContent).toBe('Also cancel 1 open order');
    expect(button('close-position-submit').textContent).toBe('Close & cancel orders');
    type('order-form-size', '0.5');
    expect(button('close-position-submit').textContent).toBe('Close Position');
    expect(screen.getByTestId('close-orders-remain')).toBeTruthy();
    fireEvent.click(button('close-position-submit'));
    fireEvent.click(button('close-position-submit'));
    await waitFor(() => expect(sent.orders).toHaveLength(1));
    // a sell of 0.5 from the bids, reduce-only, and the market's order left alone
    expect(sent.orders[0]).toMatchObject({ baseAmount: 5000, isAsk: 1, orderType: 1, reduceOnly: 1, price: 9990 });
    await waitFor(() => expect(useAppState.getState().displayedForm.type).toBe('placeOrder'));
    expect(sent.batches).toEqual([]);
  });

  it('a slider moved just before the press closes the size it shows, not the one written before', async () => {
    setup(position(M, 2, 100));
    useAppState.setState({ displayedForm: { type: 'closePosition', marketId: M } });
    show(<ClosePositionForm />);
    const track = { left: 100, right: 300, width: 200, top: 0, bottom: 10, height: 10, x: 100, y: 0 };
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ ...track, toJSON: () => track } as DOMRect);
    const slider = screen.getByTestId('order-form-slider-track');
    // half the position, released and pressed at once: the slider's own write is still waiting
    fireEvent.pointerDown(slider, { clientX: 200, pointerId: 1, button: 0, pointerType: 'mouse' });
    fireEvent.pointerUp(slider, { clientX: 200, pointerId: 1, button: 0, pointerType: 'mouse' });
    fireEvent.click(button('close-position-submit'));
    await waitFor(() => expect(sent.orders).toHaveLength(1));
    expect(sent.orders[0]).toMatchObject({ baseAmount: 10000, isAsk: 1, reduceOnly: 1 });
  });

  it('a full close with the switch on cancels the chosen orders after the close', async () => {
    const resting = order(M, false, 1, 90);
    setup(position(M, 2, 100), { orders: [resting] });
    useAppState.setState({ displayedForm: { type: 'closePosition', marketId: M } });
    show(<ClosePositionForm />);
    fireEvent.click(button('close-position-submit'));
    await waitFor(() => expect(sent.orders).toHaveLength(1));
    expect(sent.orders[0]).toMatchObject({ baseAmount: 20000, reduceOnly: 1 });
    // the cancels wait for the position to come down
    await new Promise((r) => setTimeout(r, 50));
    expect(sent.batches).toEqual([]);
    act(() => {
      const s = useAppState.getState();
      useAppState.setState({ accounts: { 5: { ...s.accounts[5], positions: {} } } } as never);
    });
    await waitFor(() => expect(sent.batches).toHaveLength(1));
    expect(sent.batches[0]).toEqual([{ type: 'cancel', params: { marketId: M, orderId: resting.order_id } }]);
  });
});

describe('close form with a request for quote', () => {
  // a long of 2 closes with a sell of 2: the request follows the close when it is a sell of 2 ETH
  const requestFor = (base: string, responses: { status: string }[]) =>
    act(() => {
      const s = useAppState.getState();
      const record = { id: 42, market_index: M, direction: 0, base_amount: base, quote_amount: '0', status: 'opened', responses, created_at: 1 };
      useAppState.setState({ accounts: { 5: { ...s.accounts[5], rfqs: { [M]: { 42: record } } } } } as never);
      s.setPreference('currentRfqIds', { 5: { [M]: 42 } });
    });

  it('quotes ready for the close: the close button executes them with the integrator fees and the request is closed as order_created', async () => {
    setup(position(M, 2, 100));
    useAppState.setState({
      displayedForm: { type: 'closePosition', marketId: M },
      userTier: 'standard',
      systemConfig: { ...useAppState.getState().systemConfig, fee_collector_account_index: 9, max_integrator_perps_taker_fee: 500, max_integrator_perps_maker_fee: 40 },
    } as never);
    show(<ClosePositionForm />);
    expect(screen.queryByTestId('close-rfq-panel')).toBeNull();
    // a request for another size stays out of the close form
    requestFor('10000', [{ status: 'liquidity_provided' }]);
    expect(screen.queryByTestId('close-rfq-panel')).toBeNull();
    requestFor('20000', [{ status: 'acknowledged' }]);
    expect(screen.getByTestId('rfq-status').textContent).toContain('Fetching Quotes');
    expect(screen.getByTestId('rfq-console-est-price').textContent).toBe('--');
    expect(button('close-position-submit').textContent).toBe('Close Position');
    requestFor('20000', [{ status: 'acknowledged' }, { status: 'liquidity_provided' }]);
    expect(screen.getByTestId('rfq-status').textContent).toContain('Quotes Ready');
    // the close form has no button of its own in the console: its close button executes
    expect(screen.queryByTestId('rfq-execute')).toBeNull();
    expect(button('close-position-submit').textContent).toBe('Execute Quote');
    fireEvent.click(button('close-position-submit'));
    await waitFor(() => expect(sent.orders).toHaveLength(1));
    expect(sent.orders[0]).toMatchObject({ baseAmount: 20000, isAsk: 1, reduceOnly: 1, integratorFees: { accountIndex: 9, takerFee: 100, makerFee: 40 } });
    await waitFor(() => expect(useAppState.getState().preferences.currentRfqIds?.['5']?.[String(M)]).toBeUndefined());
  });

  it('a limit close neither shows the request nor executes it', async () => {
    setup(position(M, 2, 100));
    useAppState.setState({ displayedForm: { type: 'closePosition', marketId: M } } as never);
    useAppState.getState().setPreference('closePositionOrderType', 'limit');
    show(<ClosePositionForm />);
    requestFor('20000', [{ status: 'liquidity_provided' }]);
    expect(screen.queryByTestId('close-rfq-panel')).toBeNull();
    expect(button('close-position-submit').textContent).not.toBe('Execute Quote');
  });
});

describe('position forms as dialogs', () => {
  it.each([
    ['modifyPosition', 'TP/SL for Position'],
    ['closePosition', 'Close Position'],
  ] as const)('%s: the dialog is titled %j once, with no second heading inside', (type, title) => {
    setup(position(M, 2, 100));
    // the forms open as dialogs by default
    useAppState.setState({ displayedForm: { type, marketId: M } });
    show(<PositionActionsHost />);
    expect(screen.getByTestId('position-form-dialog')).toBeTruthy();
    // the close form's button may read the same words; only headings count
    expect(screen.getAllByText(title).filter((el) => el.closest('button') === null)).toHaveLength(1);
  });
});

describe('position TP/SL form', () => {
  it('a new TP and a new SL on the entire position go as one grouped transaction of two tied orders', async () => {
    setup(position(M, 2, 100));
    useAppState.setState({ displayedForm: { type: 'modifyPosition', marketId: M } });
    show(<PositionTpSlForm />);
    type('position-tp-trigger', '120');
    type('position-sl-trigger', '90');
    // the limits follow the triggers, moved by the 3 % TP/SL slippage against the sell
    expect((screen.getByTestId('position-tp-limit') as HTMLInputElement).value).toBe('116.40');
    type('position-tp-limit', '');
    type('position-sl-limit', '');
    fireEvent.click(button('position-tpsl-submit'));
    await waitFor(() => expect(sent.groups).toHaveLength(1));
    const g = sent.groups[0] as { groupingType: number; orders: Record<string, number>[] };
    expect(g.groupingType).toBe(2);
    expect(g.orders.map((o) => [o.orderType, o.baseAmount, o.reduceOnly, o.isAsk, o.triggerPrice])).toEqual([
      [2, 0, 1, 1, 9000],
      [4, 0, 1, 1, 12000],
    ]);
  });

  it.each([
    { preIpo: false, limit: '', waits: false },
    { preIpo: true, limit: '89', waits: false },
    { preIpo: true, limit: '', waits: true },
  ])('pre-IPO $preIpo, SL limit "$limit": a market-type child waits for the warning ($waits)', async ({ preIpo, limit, waits }) => {
    setup(position(M, 2, 100));
    useAppState.setState({
      displayedForm: { type: 'modifyPosition', marketId: M },
      tokens: preIpo ? [{ symbol: 'ETH', backend_symbol: 'ETH', name: 'ETH', categories: ['PRE_IPO'], is_allowed_mainnet: true }] : [],
    } as never);
    show(<PositionTpSlForm />);
    type('position-sl-trigger', '90');
    type('position-sl-limit', limit);
    expect(screen.queryByTestId('position-tpsl-pre-ipo-warning') !== null).toBe(waits);
    expect(button('position-tpsl-submit').disabled).toBe(waits);
    if (waits) {
      fireEvent.click(button('position-tpsl-pre-ipo-accept'));
      expect(useAppState.getState().preferences.preIpoSLTPWarningAcknowledged).toBe(true);
      expect(screen.queryByTestId('position-tpsl-pre-ipo-warning')).toBeNull();
    }
    fireEvent.click(button('position-tpsl-submit'));
    await waitFor(() => expect(sent.orders.length + sent.groups.length + sent.batches.length).toBe(1));
  });

  it('starts from the tied orders; unchanged it sends nothing; an SL at mark is refused with its text', () => {
    const tp = order(M, true, 0, 119, { type: 'take-profit-limit', trigger_price: 120, trigger_status: 'mark-price', initial_base_amount: 0 } as never);
    setup(position(M, 2, 100), { orders: [tp] });
    useAppState.setState({ displayedForm: { type: 'modifyPosition', marketId: M } });
    show(<PositionTpSlForm />);
    expect((screen.getByTestId('position-tp-trigger') as HTMLInputElement).value).toBe('120.00');
    expect((screen.getByTestId('position-tp-limit') as HTMLInputElement).value).toBe('119.00');
    expect(button('position-tpsl-submit').disabled).toBe(true);
    type('position-sl-trigger', '100');
    expect(screen.getByTestId('position-tpsl-warning-sl_trigger_price_below_mark_price').textContent).toBe('SL price must be below the current mark price.');
    expect(button('position-tpsl-submit').disabled).toBe(true);
    act(() => undefined);
  });
});
