// @vitest-environment happy-dom
// The data hooks against the testbed exchange (reference data) and against scripted REST groups
// (account list refresh, account limits, pool listings).
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { act, renderHook, waitFor } from '@testing-library/react';
import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { ResponseError, buildApiClients, type Account, type AccountLimits } from '../rest';
import { initCommonPackage, resetCommonPackageForTests, type ApiClientRegistry } from '../init/init_common_package';
import { bindReferenceSnapshotReset, createAppStore, type AppStore } from './store';
import { createQueryClient } from './query_client';
import {
  accountPoolMetadataQuery,
  fetchAllPublicPoolsMetadata,
  orderBookDetailsQuery,
  useAccountLimitsWriter,
  useAccountList,
  useIsSelectedPoolFrozen,
  useOrderBookDetailsWriter,
  useReferenceDataWriters,
  useSubAccountAllowance,
} from './data_hooks';
import { sessionTierFields } from './account_list';
import { withBackendSymbols } from './reference_data';
import { orderBookDetailsSnapshot, tokenListSnapshot } from './snapshots';

interface TestbedHandle {
  url: string;
  close(): Promise<void>;
}

const testbedDir = fileURLToPath(new globalThis.URL('../../../testbed', import.meta.url).href);

/** The testbed in a child process on a free port (this file runs in a page environment). */
function startTestbedProcess(): Promise<TestbedHandle> {
  const child = spawn(process.execPath, ['--import', 'tsx', 'src/main.ts'], {
    cwd: testbedDir,
    env: { ...process.env, TESTBED_PORT: '0', TESTBED_TICK_MS: '0' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('the testbed did not start within 30 s')), 30_000);
    child.once('exit', (code) => reject(new Error(`the testbed exited (${code})`)));
    child.stdout.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (!match) return;
      clearTimeout(timer);
      resolve({
        url: match[1],
        close: () =>
          new Promise<void>((done) => {
            child.once('exit', () => done());
            child.kill('SIGTERM');
          }),
      });
    });
  });
}

let client: QueryClient;
const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;

/** Initialises the core with the given REST groups (the rest of the core as in other tests). */
function initWith(apiClients: Partial<ApiClientRegistry>, env = 'mainnet') {
  initCommonPackage({
    setItem: () => {},
    getItem: () => null,
    env,
    sha256: { digest: () => Promise.reject(new Error('unused')) },
    apiClients,
    websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50 },
    captureException: () => '',
    showToastFromError: () => {},
    signers: null,
    getApiKeyIndex: () => 0,
    getPlatform: () => 0,
    isRegistered: () => false,
    rpcToken: null,
  });
}

afterEach(() => {
  client?.clear();
  resetCommonPackageForTests();
  vi.useRealTimers();
});

// the testbed runs in another process, and the suite may share the machine with other work
const SLOW = { timeout: 10_000 };

// each case allows its waits for the other process; the hook starts that process, which loads the
// testbed's sources
describe('reference data from the testbed', { timeout: 15_000 }, () => {
  let tb: TestbedHandle;
  beforeAll(async () => {
    tb = await startTestbedProcess();
  }, 20_000);
  afterAll(() => tb?.close());

  function mountWriters(store: AppStore) {
    client = createQueryClient();
    return renderHook(() => useReferenceDataWriters({ store }), { wrapper });
  }

  it('keeps the built-in markets and the loaded flags false while the exchange is unreachable', async () => {
    initWith(buildApiClients('http://127.0.0.1:1', []));
    const store = createAppStore();
    const before = store.getState();
    mountWriters(store);
    await waitFor(() => expect(client.getQueryState(['orderBookDetails'])?.status).toBe('error'), SLOW);
    await waitFor(() => expect(client.getQueryState(['tokenList'])?.status).toBe('error'), SLOW);
    const after = store.getState();
    expect(Object.keys(after.perpsOrderBookMetas)).toHaveLength(244);
    expect([after.orderBookMetasLoaded, after.assetMetasLoaded, after.feeTiers]).toEqual([false, false, null]);
    expect([after.perpsOrderBookMetas, after.assetMetas, after.tokens, after.systemConfig]).toEqual([
      before.perpsOrderBookMetas,
      before.assetMetas,
      before.tokens,
      before.systemConfig,
    ]);
  });

  it("replaces them with the exchange's markets (four crypto, three of a tokenised stock and fund), turns both flags true and keeps them when a refresh fails", async () => {
    initWith(buildApiClients(tb.url, []));
    const store = createAppStore();
    mountWriters(store);
    await waitFor(() => expect(store.getState().orderBookMetasLoaded && store.getState().assetMetasLoaded).toBe(true), SLOW);
    await waitFor(() => expect(store.getState().feeTiers).not.toBeNull(), SLOW);
    const state = store.getState();
    expect(Object.keys(state.perpsOrderBookMetas)).toEqual(['0', '1', '2', '3']);
    expect(Object.keys(state.spotOrderBookMetas)).toEqual(['2048', '2049', '2050']);
    expect(Object.keys(state.assetMetas)).toEqual(['1', '2', '3', '4', '5']);
    expect(state.perpsOrderBookMetas[0]).toMatchObject({ symbol: 'ETH', backend_symbol: 'ETH', display_price_decimals: 2 });
    // the live list first, then the built-ins it lacks (main edition)
    await waitFor(() => expect(store.getState().tokens.length).toBeGreaterThan(4), SLOW);
    expect(store.getState().tokens.slice(0, 4).map((t) => t.symbol)).toEqual(['ETH', 'BTC', 'SOL', 'ETH']);
    expect(store.getState().tokens.some((t) => t.symbol === 'kBONK')).toBe(true);

    const good = store.getState();
    const fault = await fetch(`${tb.url}/__testbed/faults`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ path: '/api/v1/*', status: 500, body: { code: 29500, message: 'down' }, count: 0 }),
    });
    expect(fault.ok).toBe(true);
    try {
      await act(() => client.refetchQueries());
      expect(client.getQueryState(['orderBookDetails'])?.status).toBe('error');
      const after = store.getState();
      expect([after.perpsOrderBookMetas, after.assetMetas, after.tokens, after.feeTiers]).toEqual([
        good.perpsOrderBookMetas,
        good.assetMetas,
        good.tokens,
        good.feeTiers,
      ]);
      expect(after.perpsOrderBookMetas).toBe(good.perpsOrderBookMetas);
    } finally {
      await fetch(`${tb.url}/__testbed/faults`, { method: 'DELETE' });
    }
  });

  it('starts a partner edition with empty markets, assets and tokens', () => {
    const store = createAppStore();
    bindReferenceSnapshotReset(store);
    initWith({}, 'pexa-mainnet');
    const s = store.getState();
    expect([s.perpsOrderBookMetas, s.spotOrderBookMetas, s.assetMetas, s.tokens]).toEqual([{}, {}, {}, []]);
  });
});

describe('the market writer', () => {
  it('maps display symbols again whenever the token list changes', async () => {
    initWith({});
    client = createQueryClient();
    const market = { ...structuredClone(orderBookDetailsSnapshot.order_book_details[15]), market_id: 15, symbol: '1000BONK' };
    client.setQueryData(orderBookDetailsQuery.queryKey, { code: 200, order_book_details: [market], spot_order_book_details: [] });
    const store = createAppStore();
    store.setState({ tokens: [] });
    renderHook(() => useOrderBookDetailsWriter({ store }), { wrapper });
    await waitFor(() => expect(store.getState().orderBookMetasLoaded).toBe(true));
    expect(store.getState().perpsOrderBookMetas[15]).toMatchObject({ symbol: '1000BONK', backend_symbol: '1000BONK' });
    act(() => store.setState({ tokens: withBackendSymbols([{ ...tokenListSnapshot.tokens[0], symbol: 'kBONK', backend_symbol: '1000BONK' }]) }));
    expect(store.getState().perpsOrderBookMetas[15]).toMatchObject({ symbol: 'kBONK', backend_symbol: '1000BONK' });
  });
});

// ---- account list ----------------------------------------------------------------------------

const T0 = Date.UTC(2026, 11, 13, 12, 0, 0);
const MINUTE = 60_000;

function account(fields: Partial<Account> & { index: number }): Account {
  return {
    account_type: 0,
    l1_address: '0xabc',
    available_balance: '10.5',
    collateral: '100',
    total_asset_value: '100',
    cross_asset_value: '100',
    cross_initial_margin_requirement: '0',
    cross_maintenance_margin_requirement: '0',
    referral_points_percentage: '0',
    assets: [],
    shares: [],
    positions: [],
    pool_info: { status: 0, operator_fee: '0', min_operator_share_rate: '0', total_shares: '0', operator_shares: '0', annual_percentage_yield: '0', sharpe_ratio: '0', daily_returns: [], share_prices: [], strategies: [] },
    ...fields,
  } as Account;
}

function accountStore(fields: Partial<ReturnType<AppStore['getState']>> = {}): AppStore {
  const store = createAppStore();
  store.setState({ l1Address: '0xabc', ...fields });
  return store;
}

describe('the account list', () => {
  function mountList(answer: () => Promise<{ code: number; total: number; accounts: Account[] }>) {
    const accountApi = { account: vi.fn(answer) };
    initWith({ accountApi } as unknown as Partial<ApiClientRegistry>);
    client = createQueryClient();
    const store = accountStore();
    const view = renderHook(() => useAccountList(store), { wrapper });
    return { accountApi, view, store };
  }

  it('derives main, sub and pool accounts with numbers and flags', async () => {
    const { view } = mountList(async () => ({
      code: 200,
      total: 3,
      accounts: [account({ index: 1 }), account({ index: 2, account_type: 1 }), account({ index: 3, account_type: 2, pool_info: { ...account({ index: 0 }).pool_info, status: 1, operator_fee: '0.1' } })],
    }));
    await waitFor(() => expect(view.result.current.mainAccount).toBeDefined());
    const r = view.result.current;
    expect(r.mainAccount?.available_balance).toBe(10.5);
    expect(r.subAccounts.map((a) => a.index)).toEqual([2]);
    expect(r.publicPoolAccounts.map((a) => a.index)).toEqual([3]);
    expect(r.accountsByIndex[3]).toMatchObject({ isMainAccount: false, isSubAccount: true, isPublicPoolAccount: true });
    expect(r.accountsByIndex[3].pool_info.operator_fee).toBe(0.1);
    expect(r.accountsByIndex[1]).toMatchObject({ isMainAccount: true, isSubAccount: false, isPublicPoolAccount: false });
  });

  it('tells whether the selected pool is frozen', async () => {
    const frozen = { ...account({ index: 0 }).pool_info, status: 1 };
    initWith({ accountApi: { account: async () => ({ code: 200, total: 2, accounts: [account({ index: 1 }), account({ index: 3, account_type: 2, pool_info: frozen })] }) } } as unknown as Partial<ApiClientRegistry>);
    client = createQueryClient();
    const store = accountStore({ accountIndex: 3 });
    const view = renderHook(() => useIsSelectedPoolFrozen(store), { wrapper });
    await waitFor(() => expect(view.result.current).toBe(true));
    act(() => store.setState({ accountIndex: 1 }));
    expect(view.result.current).toBe(false);
  });

  it('refreshes a minute before the earliest future unlock, then every 5 s', async () => {
    vi.useFakeTimers({ now: T0 });
    const unlocks = [
      { unlock_timestamp: T0 + 10 * MINUTE, asset_index: 2, amount: '5' },
      { unlock_timestamp: Math.floor((T0 - MINUTE) / 1000), asset_index: 2, amount: '1' },
    ];
    const { accountApi } = mountList(async () => ({ code: 200, total: 1, accounts: [account({ index: 1, pending_unlocks: unlocks })] }));
    await vi.advanceTimersByTimeAsync(0);
    expect(accountApi.account).toHaveBeenCalledTimes(1);
    expect(accountApi.account).toHaveBeenCalledWith({ by: 'l1_address', value: '0xabc' });
    await vi.advanceTimersByTimeAsync(9 * MINUTE - 10);
    expect(accountApi.account).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(10);
    expect(accountApi.account).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(accountApi.account).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(accountApi.account).toHaveBeenCalledTimes(4);
  });

  it.each([
    ['a server failure', 5_000, () => new ResponseError(new Response(null, { status: 500 }))],
    ['a network failure', 5_000, () => new TypeError('fetch failed')],
    ['HTTP 400 (no account)', null, () => new ResponseError(new Response(null, { status: 400 }))],
  ])('after %s refreshes every %s ms', async (_label, every, failure) => {
    vi.useFakeTimers({ now: T0 });
    const { accountApi } = mountList(() => Promise.reject(failure()));
    await vi.advanceTimersByTimeAsync(0);
    expect(accountApi.account).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    expect(accountApi.account).toHaveBeenCalledTimes(every === null ? 1 : 1 + (10 * MINUTE) / every);
  });

  it('does not refresh without pending unlocks', async () => {
    vi.useFakeTimers({ now: T0 });
    const { accountApi } = mountList(async () => ({ code: 200, total: 1, accounts: [account({ index: 1 })] }));
    await vi.advanceTimersByTimeAsync(60 * MINUTE);
    expect(accountApi.account).toHaveBeenCalledTimes(1);
  });

  it('counts sub-accounts and pools against the tier limit', async () => {
    const accounts = [account({ index: 1 }), ...[2, 3, 4].map((index) => account({ index, account_type: 1 })), account({ index: 5, account_type: 3 })];
    initWith({ accountApi: { account: async () => ({ code: 200, total: 5, accounts }) } } as unknown as Partial<ApiClientRegistry>);
    client = createQueryClient();
    const store = accountStore({ userTier: 'standard' });
    const view = renderHook(() => useSubAccountAllowance(store), { wrapper });
    await waitFor(() => expect(view.result.current).toEqual({ used: 4, max: 4, atLimit: true }));
    act(() => store.setState({ userTier: 'plus' }));
    expect(view.result.current).toEqual({ used: 4, max: 16, atLimit: false });
  });
});

// ---- account limits --------------------------------------------------------------------------

const LIMITS = { code: 200, user_tier: 'plus', user_tier_name: 'premium_9', user_tier_last_update: '1765000000' } as unknown as AccountLimits;

describe('the session tier from the account limits', () => {

  it.each([
    [{ user_tier: 'premium', user_tier_name: 'premium_3' }, false, ['premium', 'premium_3']],
    [{ user_tier: 'plus', user_tier_name: 'premium_9' }, false, ['plus', null]],
    [{ user_tier: 'gold', user_tier_name: 'standard' }, false, ['standard', 'standard']],
    [{ user_tier: 'standard', user_tier_name: 'standard' }, true, ['premium', 'premium']],
  ])('%j (pool: %s) gives %j', (answer, isPool, [tier, name]) => {
    const fields = sessionTierFields({ ...LIMITS, ...answer } as AccountLimits, isPool);
    expect([fields.userTier, fields.userTierName]).toEqual([tier, name]);
  });

  it('reads the last tier change as a number or null', () => {
    expect(sessionTierFields(LIMITS, false).userTierLastUpdate).toBe(1765000000);
    expect(sessionTierFields({ ...LIMITS, user_tier_last_update: undefined }, false).userTierLastUpdate).toBeNull();
  });

  it('writes the four fields in one store change, a pool account as premium', async () => {
    const accountApi = {
      account: async () => ({ code: 200, total: 2, accounts: [account({ index: 1 }), account({ index: 7, account_type: 2 })] }),
      accountLimits: vi.fn(async () => LIMITS),
    };
    initWith({ accountApi } as unknown as Partial<ApiClientRegistry>);
    client = createQueryClient();
    const store = accountStore({ accountIndex: 7, accountExistence: 'Exists' });
    const changes: unknown[] = [];
    store.subscribe((s) => changes.push([s.userTier, s.userTierName, s.userTierLastUpdate, s.accountLimits]));
    renderHook(() => useAccountLimitsWriter(store), { wrapper });
    await waitFor(() => expect(store.getState().userTierName).toBe('premium'));
    expect(accountApi.accountLimits).toHaveBeenCalledWith({ account_index: 7 });
    expect(changes.at(-1)).toEqual(['premium', 'premium', 1765000000, LIMITS]);
    // before the account list arrived the same answer was written once for a non-pool account
    expect(changes.length).toBeLessThanOrEqual(2);
    expect(changes.every((c) => Array.isArray(c) && c[3] === LIMITS)).toBe(true);
  });

  it('asks nothing until the account exists', async () => {
    const accountApi = { account: async () => ({ code: 200, total: 0, accounts: [] }), accountLimits: vi.fn(async () => LIMITS) };
    initWith({ accountApi } as unknown as Partial<ApiClientRegistry>);
    client = createQueryClient();
    const store = accountStore({ accountIndex: 7, accountExistence: 'ShouldDeposit' });
    renderHook(() => useAccountLimitsWriter(store), { wrapper });
    await new Promise((r) => setTimeout(r, 20));
    expect(accountApi.accountLimits).not.toHaveBeenCalled();
    expect(store.getState().accountLimits).toBeNull();
  });
});

// ---- pools -----------------------------------------------------------------------------------

describe('pool listings', () => {
  const pool = (account_index: number) => ({ code: 200, account_index }) as never;

  it('reads every page from 2^48 - 1 down, each from the last pool of the one before, until an empty page', async () => {
    const pages = [[pool(900), pool(800)], [pool(700)], []];
    const publicPoolsMetadata = vi.fn(async () => ({ code: 200, public_pools: pages.shift() ?? [] }));
    initWith({ accountApi: { publicPoolsMetadata } } as unknown as Partial<ApiClientRegistry>);
    const pools = await fetchAllPublicPoolsMetadata({ limit: 100, filter: 'account_index', account_index: 5 });
    expect(pools.map((p) => p.account_index)).toEqual([900, 800, 700]);
    expect(publicPoolsMetadata.mock.calls.map((c) => (c as unknown[])[0])).toEqual([
      { limit: 100, filter: 'account_index', account_index: 5, index: 281474976710655 },
      { limit: 100, filter: 'account_index', account_index: 5, index: 800 },
      { limit: 100, filter: 'account_index', account_index: 5, index: 700 },
    ]);
  });

  it('stops on a page that does not move down instead of asking forever', async () => {
    const publicPoolsMetadata = vi.fn(async () => ({ code: 200, public_pools: [pool(281474976710655)] }));
    initWith({ accountApi: { publicPoolsMetadata } } as unknown as Partial<ApiClientRegistry>);
    expect(await fetchAllPublicPoolsMetadata({ limit: 100 })).toHaveLength(1);
    expect(publicPoolsMetadata).toHaveBeenCalledTimes(1);
  });

  it('finds one pool by asking for the pool below its index plus one', async () => {
    const publicPoolsMetadata = vi.fn(async (req: { index: number }) => ({ code: 200, public_pools: req.index === 43 ? [pool(42)] : [pool(req.index - 2)] }));
    initWith({ accountApi: { publicPoolsMetadata } } as unknown as Partial<ApiClientRegistry>);
    client = createQueryClient();
    expect(await client.fetchQuery(accountPoolMetadataQuery(42))).toMatchObject({ account_index: 42 });
    expect(publicPoolsMetadata).toHaveBeenCalledWith({ index: 43, limit: 1, filter: 'all' });
    expect(await client.fetchQuery(accountPoolMetadataQuery(50))).toBeNull();
  });
});
