// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Analytics } from '../../services/analytics';
import { OrderDirection, type AppState } from '../../core/state';
import { useAppState } from '../../core/state/app_state';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { perpsMarket } from '../../core/state/testing/fixtures';
import { OrderForm } from '../order/form/components/panel';
import { leaveOrderTabs } from './order_tabs';
import type { RfqLike } from './rfq';
import { rfqCardKind, rfqInputsLocked } from './rfq';
import { rfqApprovalBlocks, useRfqPlaceInstead } from './RfqPanel';

const initial = useAppState.getState();
const ACCOUNT = 7;
const market = perpsMarket(1, 'ETH', { size_decimals: 4, display_size_decimals: 4, price_decimals: 2, display_price_decimals: 2, supported_quote_decimals: 6 });
const mount = () => render(<QueryClientProvider client={new QueryClient()}><OrderForm /></QueryClientProvider>);

function request(patch: Partial<RfqLike> = {}) {
  const r: RfqLike = { id: 42, market_index: 1, direction: 1, base_amount: '20000', quote_amount: '0', status: 'opened', responses: [{ status: 'acknowledged' }], created_at: 1, ...patch };
  act(() => {
    useAppState.setState((s) => ({ accounts: { [ACCOUNT]: { ...s.accounts[ACCOUNT], rfqs: { 1: { [r.id]: r } } } } }) as unknown as Partial<AppState>);
    useAppState.getState().setPreference('currentRfqIds', { [ACCOUNT]: { 1: r.id } });
  });
}

beforeEach(() => {
  initCoreForTest();
  useAppState.setState(initial, true);
  useAppState.setState({
    accountIndex: ACCOUNT,
    currentMarketId: 1,
    perpsOrderBookMetas: { 1: market },
    perpsMarketsStats: { 1: { market_id: 1, mark_price: 100, mid_price: 100 } },
    orderBook: { asks: [{ price: 100, size: 10 }], bids: [{ price: 99, size: 10 }] },
    orderBookStale: false,
    pinnedValueInputValue: '2',
  } as Partial<AppState>);
  useAppState.setState({ preferences: { ...useAppState.getState().preferences, orderType: 'limit', orderDirection: OrderDirection.Long, pinnedInput: 'base', isAmountInBase: true } });
});
afterEach(() => {
  cleanup();
  leaveOrderTabs();
});

describe('RFQ tab', () => {
  it.each([
    ['no request, suggested', { status: null, suggested: true, quoteTyped: false, hasEstimate: false }, 'readyToRequest'],
    ['no request, a quote amount typed', { status: null, suggested: false, quoteTyped: true, hasEstimate: false }, 'notNeeded'],
    ['no request, a base size typed', { status: null, suggested: false, quoteTyped: false, hasEstimate: false }, 'eligibility'],
    ['ready with an estimate', { status: 'ready', suggested: false, quoteTyped: false, hasEstimate: true }, 'quotes'],
    ['partial with an estimate', { status: 'partialLiquidity', suggested: false, quoteTyped: false, hasEstimate: true }, 'quotes'],
    ['ready, no estimate on the book', { status: 'ready', suggested: false, quoteTyped: false, hasEstimate: false }, 'waiting'],
    ['loading', { status: 'loading', suggested: true, quoteTyped: false, hasEstimate: true }, 'waiting'],
    ['expired', { status: 'expired', suggested: false, quoteTyped: false, hasEstimate: true }, 'waiting'],
  ] as const)('the state card: %s -> %s', (_name, input, kind) => {
    expect(rfqCardKind(input)).toBe(kind);
  });

  it.each([
    [true, 'loading', true],
    [true, 'ready', true],
    [true, 'partialLiquidity', true],
    [true, 'noOffers', false],
    [true, 'expired', false],
    [true, null, false],
    [false, 'loading', false],
  ] as const)('on the tab %s with status %s the inputs are locked: %s', (tab, status, locked) => {
    expect(rfqInputsLocked(tab, status)).toBe(locked);
  });

  it('the tab makes a market order with the eligibility card; a running request locks size, slider and side until it ends', () => {
    mount();
    fireEvent.click(screen.getByTestId('order-type-tab-rfq'));
    expect(useAppState.getState().preferences).toMatchObject({ orderType: 'market', isRfqTabSelected: true });
    expect(screen.getByTestId('rfq-state-card').getAttribute('data-kind')).toBe('eligibility');
    expect(screen.getByTestId('rfq-card-title').textContent).toBe('RFQ Eligibility');
    const locked = () => [(screen.getByTestId('order-form-size-inputs') as HTMLFieldSetElement).disabled, (screen.getByTestId('order-form-side') as HTMLFieldSetElement).disabled];
    expect(locked()).toEqual([false, false]);
    request();
    expect(screen.getByTestId('rfq-card-status').textContent).toBe('Fetching Quotes');
    expect(locked()).toEqual([true, true]);
    request({ status: 'closed', responses: [{ status: 'not_interested' }] });
    expect(screen.getByTestId('rfq-card-status').textContent).toBe('No Offers');
    expect(locked()).toEqual([false, false]);
    // outside the tab nothing is held
    request();
    fireEvent.click(screen.getByTestId('order-type-tab-market'));
    expect(useAppState.getState().preferences.isRfqTabSelected).toBe(false);
    expect(locked()).toEqual([false, false]);
    expect(screen.queryByTestId('rfq-state-card')).toBeNull();
  });

  it('quotes ready: the estimate on the current book against the book at request time, with the savings', () => {
    mount();
    fireEvent.click(screen.getByTestId('order-type-tab-rfq'));
    // at request time 2 ETH walked 1 @ 100 and 1 @ 102; a maker has since filled the book at 100
    act(() => useAppState.getState().setPreference('rfqOrderBookSnapshots', { [ACCOUNT]: { 1: { asks: [{ price: 100, size: 1 }, { price: 102, size: 5 }], bids: [] } } }));
    request({ responses: [{ status: 'acknowledged' }, { status: 'liquidity_provided' }] });
    expect(screen.getByTestId('rfq-card-status').textContent).toBe('Quotes Ready');
    expect(screen.getByTestId('rfq-card-est-price').textContent).toBe('100.00');
    // slippage 1.00 % -> 0.00 % on a notional of 2 x 100
    expect(screen.getByTestId('rfq-card-savings').textContent).toBe('$2.00');
  });

  it('a size that needs no quote is placed as a plain market order from the tab; a suggested size or a running request is not', () => {
    mount();
    const instead = renderHook(() => useRfqPlaceInstead());
    expect(instead.result.current).toBe(false);
    fireEvent.click(screen.getByTestId('order-type-tab-rfq'));
    // 2 ETH at 100 fill within the book's first level
    expect(instead.result.current).toBe(true);
    // 600 ETH cannot be filled by a book of 10: a request is suggested
    act(() => useAppState.setState({ pinnedValueInputValue: '600' } as Partial<AppState>));
    expect(instead.result.current).toBe(false);
    act(() => useAppState.setState({ pinnedValueInputValue: '2' } as Partial<AppState>));
    request({ base_amount: '20000' });
    expect(instead.result.current).toBe(false);
  });

  it('"How Does It Work?" explains the request and records its opening and closing', () => {
    const track = vi.spyOn(Analytics, 'track').mockImplementation(() => {});
    mount();
    fireEvent.click(screen.getByTestId('order-type-tab-rfq'));
    fireEvent.click(screen.getByTestId('rfq-info'));
    expect(screen.getByTestId('rfq-info-dialog').textContent).toContain('market makers');
    fireEvent.keyDown(screen.getByTestId('rfq-info-dialog'), { key: 'Escape' });
    const names = track.mock.calls.map((c) => c[0]).filter((n) => String(n).startsWith('RFQ Info') || String(n).startsWith('RFQ_INFO'));
    expect(names).toHaveLength(2);
    track.mockRestore();
  });
});

describe('RFQ invitation outside the tab', () => {
  const marketOrder = (size: string) =>
    act(() => {
      useAppState.setState({ pinnedValueInputValue: size } as Partial<AppState>);
      useAppState.getState().setPreference('orderType', 'market');
    });
  const text = (id: string) => screen.getByTestId(id).textContent;

  it('a size the book cannot fill is invited to a request, and stays invited while that form is unchanged', () => {
    mount();
    marketOrder('2');
    expect(screen.queryByTestId('rfq-panel')).toBeNull();
    // 600 ETH against a book of 10
    marketOrder('600');
    expect(screen.getByTestId('rfq-panel').dataset.suggested).toBe('true');
    expect((screen.getByTestId('rfq-request') as HTMLButtonElement).disabled).toBe(false);
    // the book fills up: the same form keeps its invitation
    act(() => useAppState.setState({ orderBook: { asks: [{ price: 100, size: 1000 }], bids: [{ price: 99, size: 1000 }] } } as Partial<AppState>));
    expect(screen.getByTestId('rfq-panel')).toBeTruthy();
    // another size lets it go
    marketOrder('60');
    expect(screen.queryByTestId('rfq-panel')).toBeNull();
    // the setting turns invitations off
    act(() => useAppState.setState({ orderBook: { asks: [{ price: 100, size: 10 }], bids: [] } } as Partial<AppState>));
    act(() => useAppState.getState().setPreference('showRfqSuggestions', false));
    marketOrder('600');
    expect(screen.queryByTestId('rfq-panel')).toBeNull();
  });

  it('the compact console: "--" while fetching; then fills before and after when the old book fell short', () => {
    mount();
    marketOrder('600');
    act(() => useAppState.getState().setPreference('rfqOrderBookSnapshots', { [ACCOUNT]: { 1: { asks: [{ price: 100, size: 10 }], bids: [] } } }));
    request({ base_amount: '6000000' });
    expect(text('rfq-status')).toContain('Fetching Quotes');
    expect([text('rfq-console-size'), text('rfq-console-fills'), text('rfq-console-est-price')]).toEqual(['600 ETH', '--', '--']);
    act(() => useAppState.setState({ orderBook: { asks: [{ price: 100, size: 1000 }], bids: [] } } as Partial<AppState>));
    request({ base_amount: '6000000', responses: [{ status: 'acknowledged' }, { status: 'liquidity_provided' }] });
    expect(text('rfq-status')).toContain('Quotes Ready');
    expect([text('rfq-console-fills'), text('rfq-console-est-price')]).toEqual(['1.66% → 100%', '100.00']);
    expect(screen.getByTestId('rfq-execute')).toBeTruthy();
  });

  it('the compact console in price mode: price and slippage before and after, and the savings; all "--" once ended', () => {
    mount();
    marketOrder('2');
    // at request time 2 ETH walked 1 @ 100 and 1 @ 102; now 10 rest at 100
    act(() => useAppState.getState().setPreference('rfqOrderBookSnapshots', { [ACCOUNT]: { 1: { asks: [{ price: 100, size: 1 }, { price: 102, size: 5 }], bids: [] } } }));
    request({ responses: [{ status: 'liquidity_provided' }] });
    expect([text('rfq-console-est-price'), text('rfq-console-slippage'), text('rfq-console-savings')]).toEqual(['101.00 → 100.00', '1.00% → 0.00%', '$2.00']);
    request({ status: 'closed', responses: [{ status: 'liquidity_provided' }] });
    expect(text('rfq-status')).toBe('Expired');
    expect([text('rfq-console-est-price'), text('rfq-console-slippage'), text('rfq-console-savings')]).toEqual(['--', '--', '--']);
  });
});

describe('fee approval holding a request back', () => {
  it.each([
    ['required here', 'required', false, true],
    ['required on the wallet device', 'requiredElsewhere', true, true],
    ['still deciding in a QR-login session', 'deciding', true, true],
    ['still deciding with the wallet here', 'deciding', false, false],
    ['approved or not needed', 'notRequired', false, false],
  ] as const)('%s', (_name, requirement, qr, blocked) => {
    expect(rfqApprovalBlocks(requirement, qr)).toBe(blocked);
  });
});
