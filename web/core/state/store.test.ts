import { afterEach, describe, expect, it, vi } from 'vitest';
import { resetCommonPackageForTests } from '../init/init_common_package';
import { SLICES, defaultTableFilters, type AppState } from './slices';
import { withBackendSymbols } from './reference_data';
import { bindReferenceSnapshotReset, createAppStore, type AppStore } from './store';
import { initCoreForTest } from './testing/core_services';
import type { PerpsMarketMeta, Token } from './types';

afterEach(resetCommonPackageForTests);

/** Every object reachable from a value (functions excluded). */
function objectsIn(value: unknown, seen = new Set<object>()): Set<object> {
  if (typeof value !== 'object' || value === null || seen.has(value)) return seen;
  seen.add(value);
  const children = value instanceof Set || value instanceof Map ? [...value.values()] : Object.values(value);
  for (const child of children) objectsIn(child, seen);
  return seen;
}

describe('the store factory', () => {
  it('merges ten slices whose field names never repeat', () => {
    const store = createAppStore();
    const api = store as unknown as Parameters<(typeof SLICES)[number]>[2];
    const names = SLICES.flatMap((slice) => Object.keys(slice(store.setState, store.getState, api)));
    expect(SLICES).toHaveLength(10);
    expect(new Set(names).size).toBe(names.length);
    expect(Object.keys(store.getState()).sort()).toEqual([...names].sort());
  });

  it('gives every store its own objects', () => {
    const a = objectsIn(createAppStore().getState());
    const shared = [...objectsIn(createAppStore().getState())].filter((object) => a.has(object));
    expect(shared).toEqual([]);
  });

  it('starts with the initial session, form and market values', () => {
    expect(createAppStore().getState()).toMatchObject({
      accounts: {},
      accountTradingMode: null,
      agentThreads: {},
      feeTiers: null,
      orderBookMetasLoaded: false,
      assetMetasLoaded: false,
      currentMarketId: -1,
      trades: null,
      orderBook: null,
      orderBookStale: false,
      height: null,
      accountIndex: 0,
      l1Address: '',
      accountExistence: 'Deciding',
      tradeChartSection: 'price',
      closeAllPositionsFilter: 'all',
      spotPerpsTransferModalFrom: 1,
      transferModalToAccountIndex: 0,
      showLeverageModalByMarket: null,
      timeInForce: 'gtd',
      timeInForceValue: '28',
      timeInForceUnit: 'd',
      runtimeMinutes: '30',
      stopLoss: { pinnedInput: 'triggerPrice', pinnedValueInputValue: '', limitPriceInputValue: '' },
      scale: { startPriceInputValue: '', endPriceInputValue: '', orderCountInputValue: '', skewInputValue: '1.00' },
      displayedForm: { type: 'placeOrder' },
      pendingRepeatOrder: null,
      tableFilters: { side: 'all', orderType: 'all', tradeType: 'all', role: 'all', transferHistoryType: 'all', marketType: 'all' },
      boSide: 'buy',
      boDirection: 1,
      boPinnedInput: 'quote',
      boOrderType: 'market',
      boTimeInForce: 'gtt',
    });
    const state = createAppStore().getState();
    expect('marketId' in state.tableFilters).toBe(false);
    expect(state.urlEnabledMarketIds).toEqual(new Set());
    expect(state.systemConfig.staking_pool_lockup_period).toBe(259_200_000);
  });

  it('calls selector listeners with new and previous values, honouring equalityFn and fireImmediately', () => {
    const store = createAppStore();
    const listener = vi.fn();
    store.subscribe((s) => s.currentMarketId, listener, { fireImmediately: true });
    store.setState({ height: 5 });
    store.setState({ currentMarketId: 2 });
    expect(listener.mock.calls).toEqual([
      [-1, -1],
      [2, -1],
    ]);

    const byParity = vi.fn();
    store.subscribe((s) => s.currentMarketId, byParity, { equalityFn: (a, b) => a % 2 === b % 2 });
    store.setState({ currentMarketId: 4 });
    store.setState({ currentMarketId: 5 });
    expect(byParity.mock.calls).toEqual([[5, 2]]);
  });
});

describe('table filters', () => {
  const setters: [keyof ReturnType<typeof defaultTableFilters> | 'marketId', keyof AppState, unknown][] = [
    ['side', 'setTableFilterSide', 'asks'],
    ['marketId', 'setTableFilterMarketId', 3],
    ['orderType', 'setTableFilterOrderType', 'limit'],
    ['tradeType', 'setTableFilterTradeType', 'liquidation'],
    ['role', 'setTableFilterRole', 'maker'],
    ['transferHistoryType', 'setTableFilterTransferHistoryType', 'deposit'],
    ['marketType', 'setTableFilterMarketType', 'spot'],
  ];

  it('each setter replaces its one field and the reset restores all seven', () => {
    const store = createAppStore();
    const expected: Record<string, unknown> = { ...defaultTableFilters() };
    for (const [field, setter, value] of setters) {
      (store.getState()[setter] as (v: unknown) => void)(value);
      expected[field] = value;
      expect(store.getState().tableFilters).toStrictEqual(expected);
    }
    store.getState().resetTableFilters();
    expect(store.getState().tableFilters).toStrictEqual(defaultTableFilters());
  });

  it('clearing the market filter means all markets again', () => {
    const store = createAppStore();
    store.getState().setTableFilterMarketId(3);
    store.getState().setTableFilterMarketId(undefined);
    expect('marketId' in store.getState().tableFilters).toBe(false);
  });
});

describe('tokens', () => {
  it('always carry a backend symbol, the display symbol when the list gives none', () => {
    const entry = (symbol: string, backend_symbol?: string) =>
      ({ symbol, backend_symbol, name: symbol, market: 'PERPS' }) as unknown as Token;
    expect(withBackendSymbols([entry('ETH'), entry('kBONK', '1000BONK'), entry('SOL', '')]).map((t) => t.backend_symbol)).toEqual([
      'ETH',
      '1000BONK',
      'SOL',
    ]);
  });
});

describe('built-in reference data in partner editions', () => {
  const market = { market_id: 0, symbol: 'ETH' } as PerpsMarketMeta;
  const token = { symbol: 'ETH', backend_symbol: 'ETH' } as Token;

  function storeWithReferenceData(): AppStore {
    const store = createAppStore();
    store.setState({
      perpsOrderBookMetas: { 0: market },
      spotOrderBookMetas: { 2048: market as never },
      assetMetas: { 1: { asset_id: 1 } as never },
      tokens: [token],
      currentMarketId: 0,
    });
    bindReferenceSnapshotReset(store);
    return store;
  }

  it.each(['pexa-mainnet', 'pexa-testnet', 'wendmark-mainnet', 'wendmark-testnet'])('%s empties markets, assets and tokens', (env) => {
    const store = storeWithReferenceData();
    initCoreForTest({ env });
    expect(store.getState()).toMatchObject({ perpsOrderBookMetas: {}, spotOrderBookMetas: {}, assetMetas: {}, tokens: [], currentMarketId: 0 });
  });

  it('the main edition keeps them', () => {
    const store = storeWithReferenceData();
    initCoreForTest({ env: 'mainnet' });
    expect(store.getState().perpsOrderBookMetas).toEqual({ 0: market });
    expect(store.getState().tokens).toEqual([token]);
  });
});
