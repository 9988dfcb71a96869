import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { perpsMarket } from '../../core/state/testing/fixtures';
import type { AppState } from '../../core/state/slices';
import { RfqFlow, selectRfqActiveIntent, selectRfqStatus, type RfqApi } from './rfq_flow';
import type { RfqLike } from './rfq';

const initial = useAppState.getState();
const ACCOUNT = 7;
const market = perpsMarket(1, 'ETH', { size_decimals: 4, price_decimals: 2, supported_quote_decimals: 6 });
const book = { asks: [{ price: 100, size: 1 }], bids: [{ price: 99, size: 1 }] };

function record(patch: Partial<RfqLike> = {}): RfqLike {
  return { id: 42, market_index: 1, direction: 1, base_amount: '25000', quote_amount: '0', status: 'opened', responses: [], created_at: 1, ...patch };
}

function setup(api: Partial<RfqApi> = {}) {
  const deps = {
    api: { rfqCreate: vi.fn(async () => record()), rfqUpdate: vi.fn(async () => ({})), ...api },
    track: vi.fn(),
    report: vi.fn(),
    showError: vi.fn(),
    now: () => 1000,
  };
  return { deps, flow: new RfqFlow(useAppState, deps) };
}

/** A stream update of the current request (the account channel's fold keeps it by market and id). */
function streamUpdate(r: RfqLike) {
  useAppState.setState((s) => ({ accounts: { ...s.accounts, [ACCOUNT]: { ...s.accounts[ACCOUNT], rfqs: { 1: { [r.id]: r } } } } }) as unknown as Partial<AppState>);
}

beforeEach(() => {
  initCoreForTest();
  useAppState.setState(initial, true);
  useAppState.setState({ accountIndex: ACCOUNT, currentMarketId: 1, perpsOrderBookMetas: { 1: market }, orderBook: book, orderBookStale: false } as Partial<AppState>);
});
afterEach(() => vi.useRealTimers());

describe('request for quote flow', () => {
  it('a stale or missing book refuses before anything is sent', async () => {
    const { flow, deps } = setup();
    useAppState.setState({ orderBookStale: true });
    await expect(flow.requestQuote({ isShort: false, baseAmount: 2.5 })).rejects.toThrow('the order book is not live');
    useAppState.setState({ orderBookStale: false, orderBook: null });
    await expect(flow.requestQuote({ isShort: false, baseAmount: 2.5 })).rejects.toThrow('the order book is not live');
    expect(deps.api.rfqCreate).not.toHaveBeenCalled();
  });

  it('an optimistic record (-1) stands until the server record replaces it; the filling side is kept as the snapshot', async () => {
    let answer!: (r: RfqLike) => void;
    const { flow, deps } = setup({ rfqCreate: vi.fn(() => new Promise<RfqLike>((r) => (answer = r))) });
    const pending = flow.requestQuote({ isShort: false, baseAmount: 2.5 });
    expect(deps.api.rfqCreate).toHaveBeenCalledWith({ market_index: 1, direction: 1, base_amount: '25000' });
    expect(selectRfqActiveIntent(useAppState.getState())).toMatchObject({ rfqStatus: 'opened', baseAmount: 2.5, isShort: false });
    expect(selectRfqActiveIntent(useAppState.getState())).not.toHaveProperty('rfqId');
    expect(useAppState.getState().preferences.rfqOrderBookSnapshots[ACCOUNT][1]).toEqual({ asks: book.asks, bids: [] });
    answer(record());
    await pending;
    expect(selectRfqActiveIntent(useAppState.getState())?.rfqId).toBe(42);
    expect(useAppState.getState().accounts[ACCOUNT].rfqs?.[1]).not.toHaveProperty('-1');
    expect(deps.track.mock.calls.map(([e]) => e)).toEqual(['RFQ Intent Requested', 'RFQ Intent Created']);
  });

  it('a failed request removes the optimistic record, reports and shows the error', async () => {
    const error = new Error('market closed');
    const { flow, deps } = setup({ rfqCreate: vi.fn(async () => Promise.reject(error)) });
    await flow.requestQuote({ isShort: true, quoteAmount: 5000 });
    expect(selectRfqActiveIntent(useAppState.getState())).toBeNull();
    expect(deps.report).toHaveBeenCalledWith(error, { source: 'rfq.declareIntent' });
    expect(deps.showError).toHaveBeenCalledWith(error);
    expect(deps.track).toHaveBeenLastCalledWith('RFQ Intent Create Failed', expect.any(Object));
  });

  it('a request cancelled while rfqCreate is in flight is closed as soon as its answer arrives', async () => {
    let answer!: (r: RfqLike) => void;
    const { flow, deps } = setup({ rfqCreate: vi.fn(() => new Promise<RfqLike>((r) => (answer = r))) });
    const pending = flow.requestQuote({ isShort: false, baseAmount: 2.5 });
    await flow.cancelRfq();
    expect(selectRfqActiveIntent(useAppState.getState())).toBeNull();
    expect(deps.api.rfqUpdate).not.toHaveBeenCalled();
    answer(record({ id: 43 }));
    await pending;
    expect(deps.api.rfqUpdate).toHaveBeenCalledWith({ rfq_id: 43, status: 'closed' });
    expect(selectRfqActiveIntent(useAppState.getState())).toBeNull();
  });

  it('cancel closes an open request but sends nothing for one already closed', async () => {
    const { flow, deps } = setup();
    await flow.requestQuote({ isShort: false, baseAmount: 2.5 });
    await flow.cancelRfq();
    expect(deps.api.rfqUpdate).toHaveBeenCalledWith({ rfq_id: 42, status: 'closed' });
    await flow.requestQuote({ isShort: false, baseAmount: 2.5 });
    streamUpdate(record({ status: 'closed' }));
    vi.mocked(deps.api.rfqUpdate).mockClear();
    await flow.cancelRfq();
    expect(deps.api.rfqUpdate).not.toHaveBeenCalled();
  });

  it('quotes ready once a maker provides and the book fills; the market order marks the request order_created', async () => {
    const { flow, deps } = setup();
    await flow.requestQuote({ isShort: false, baseAmount: 1 });
    expect(selectRfqStatus(useAppState.getState())).toBe('loading');
    streamUpdate(record({ base_amount: '10000', responses: [{ status: 'acknowledged' }, { status: 'liquidity_provided' }] }));
    expect(selectRfqStatus(useAppState.getState())).toBe('ready');
    await flow.markOrderCreated();
    expect(deps.api.rfqUpdate).toHaveBeenCalledWith({ rfq_id: 42, status: 'order_created' });
    expect(selectRfqActiveIntent(useAppState.getState())).toBeNull();
  });

  it('an expired request is dismissed 5,000 ms after it ended', async () => {
    vi.useFakeTimers();
    const { flow } = setup();
    await flow.requestQuote({ isShort: false, baseAmount: 2.5 });
    streamUpdate(record({ status: 'closed', responses: [{ status: 'liquidity_provided' }] }));
    expect(selectRfqStatus(useAppState.getState())).toBe('expired');
    flow.watchEnded();
    flow.watchEnded();
    vi.advanceTimersByTime(4_999);
    expect(selectRfqActiveIntent(useAppState.getState())).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(selectRfqActiveIntent(useAppState.getState())).toBeNull();
    flow.dispose();
  });
});
