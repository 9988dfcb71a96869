// @vitest-environment happy-dom
import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useAppState } from './app_state';
import {
  EMPTY_MAP,
  argAccountIndex,
  argDirection,
  argMarketId,
  clearSelectorStats,
  createAppSelector,
  createDeepEqualSelector,
  fieldSelector,
  getSelectorStats,
  setSelectorDiagnostics,
  type SelectorStat,
} from './selectors';
import { createAppStore } from './store';
import type { MarketStats, StoredOrder } from './types';

afterEach(() => {
  setSelectorDiagnostics(false);
  clearSelectorStats();
});

const stats = (entries: [number, number][]) =>
  Object.fromEntries(entries.map(([id, mark]) => [id, { market_id: id, mark_price: mark } as MarketStats]));

function marketStatsSelector() {
  return createAppSelector(
    'selectTestMarketStats',
    [(s) => s.perpsMarketsStats, argMarketId],
    (all, marketId) => ({ marketId, stats: all[marketId] ?? null }),
  );
}

describe('memoised selectors', () => {
  it('answer fresh but equal argument records with the same object', () => {
    const state = createAppStore().getState();
    const select = marketStatsSelector();
    const first = select(state, { marketId: 3 });
    expect(select(state, { marketId: 3 })).toBe(first);
    expect(select(state, { marketId: 3, accountIndex: undefined })).not.toBe(undefined);
    expect(select.recomputations()).toBe(1);
  });

  it('keep the results of two market ids called alternately', () => {
    const store = createAppStore();
    store.setState({ perpsMarketsStats: stats([[0, 3000], [1, 90000]]) });
    const state = store.getState();
    const select = marketStatsSelector();
    const eth = select(state, { marketId: 0 });
    const btc = select(state, { marketId: 1 });
    for (let i = 0; i < 10; i++) {
      expect(select(state, { marketId: 0 })).toBe(eth);
      expect(select(state, { marketId: 1 })).toBe(btc);
    }
    expect(select.recomputations()).toBe(2);
  });

  it('keep five argument sets, the most recently used ones', () => {
    const state = createAppStore().getState();
    const select = marketStatsSelector();
    const results = [0, 1, 2, 3, 4].map((marketId) => select(state, { marketId }));
    expect([0, 1, 2, 3, 4].map((marketId) => select(state, { marketId }))).toEqual(results);
    select(state, { marketId: 0 });
    select(state, { marketId: 5 });
    expect(select(state, { marketId: 0 })).toBe(results[0]);
    expect(select.recomputations()).toBe(6);
  });

  it('fall back to the store for missing overrides', () => {
    const store = createAppStore();
    store.setState({ currentMarketId: 4, accountIndex: 77 });
    const select = createAppSelector('selectTestOverrides', [argMarketId, argAccountIndex, argDirection], (m, a, d) => [m, a, d]);
    expect(select(store.getState())).toEqual([4, 77, 1]);
    expect(select(store.getState(), { marketId: 0, accountIndex: 5, direction: 0 })).toEqual([0, 5, 0]);
  });

  it('keep an equal-by-value price map when the statistics change identity', () => {
    const store = createAppStore();
    const prices = (all: Record<number, MarketStats>) =>
      Object.fromEntries(Object.values(all).map((s) => [s.market_id, s.mark_price]));
    const selectDeep = createDeepEqualSelector('selectTestMarkPrices', [(s) => s.perpsMarketsStats], (all) => prices(all));
    const selectPlain = createAppSelector('selectTestMarkPricesPlain', [(s) => s.perpsMarketsStats], (all) => prices(all));

    store.setState({ perpsMarketsStats: stats([[0, 3000], [1, 90000]]) });
    const deep = selectDeep(store.getState());
    const plain = selectPlain(store.getState());
    store.setState({ perpsMarketsStats: stats([[0, 3000], [1, 90000]]) });
    expect(selectDeep(store.getState())).toBe(deep);
    expect(selectPlain(store.getState())).not.toBe(plain);

    store.setState({ perpsMarketsStats: stats([[0, 3001], [1, 90000]]) });
    expect(selectDeep(store.getState())).toEqual({ 0: 3001, 1: 90000 });
  });

  it('give the named price maps the deep-equality flavour by name', () => {
    const store = createAppStore();
    const prices = (all: Record<number, MarketStats>) => Object.values(all).map((s) => s.mark_price);
    const selectNamed = createAppSelector('selectPositionsMarkPrices', [(s) => s.perpsMarketsStats], (all) => prices(all));
    store.setState({ perpsMarketsStats: stats([[0, 3000]]) });
    const first = selectNamed(store.getState());
    store.setState({ perpsMarketsStats: stats([[0, 3000]]) });
    expect(selectNamed(store.getState())).toBe(first);
  });

  it('answer the one empty constant while an account part is absent', () => {
    const store = createAppStore();
    const selectActiveOrders = createAppSelector(
      'selectTestActiveOrders',
      [(s) => s.accounts, argAccountIndex],
      (accounts, index): Record<number, StoredOrder[]> => accounts[index]?.activeOrders ?? EMPTY_MAP,
    );
    store.setState({ accountIndex: 7, accounts: { 7: { positions: {} } } });
    const first = selectActiveOrders(store.getState());
    store.setState({ accounts: { 7: { positions: {} }, 8: {} } });
    expect(first).toBe(EMPTY_MAP);
    expect(selectActiveOrders(store.getState())).toBe(first);
    expect(selectActiveOrders(store.getState(), { accountIndex: 8 })).toBe(first);
  });

  it('field selectors read one field and are one function per field', () => {
    const store = createAppStore();
    store.setState({ height: 42 });
    expect(fieldSelector('height')(store.getState())).toBe(42);
    expect(fieldSelector('height')).toBe(fieldSelector('height'));
  });

  it('must be named "select..."', () => {
    expect(() => createAppSelector('marketStats', [argMarketId], (m) => m)).toThrow(/select/);
  });
});

describe('selector diagnostics', () => {
  it('record nothing while the diagnostics setting is off', () => {
    const select = marketStatsSelector();
    select(createAppStore().getState(), { marketId: 1 });
    expect(getSelectorStats()).toEqual([]);
    const onWindow = window as unknown as { getSelectorStats: () => SelectorStat[] };
    expect(onWindow.getSelectorStats()).toEqual([]);
  });

  it('time each result-function run per name, most called first, until cleared', () => {
    setSelectorDiagnostics(true);
    const selectOften = marketStatsSelector();
    const selectOnce = createAppSelector('selectTestOnce', [argAccountIndex], (a) => ({ a }));
    const state = createAppStore().getState();
    selectOnce(state);
    for (const marketId of [0, 1, 2, 0]) selectOften(state, { marketId });

    const [often, once] = getSelectorStats();
    // the second read of market 0 comes from the cache
    expect(often).toMatchObject({ name: 'selectTestMarketStats', totalCalls: 3, reads: 4, hitRate: 0.25 });
    expect(once).toMatchObject({ name: 'selectTestOnce', totalCalls: 1, reads: 1, hitRate: 0 });
    expect(often.avgTimeMs).toBeCloseTo(often.totalTimeMs / 3);
    expect(often.maxTimeMs).toBeLessThanOrEqual(often.totalTimeMs);

    (window as unknown as { clearSelectorStats: () => void }).clearSelectorStats();
    expect(getSelectorStats()).toEqual([]);
  });
});

describe('components reading through a selector', () => {
  it('do not render again when an unrelated slice changes', () => {
    const selectCurrentStats = createAppSelector(
      'selectTestCurrentStats',
      [(s) => s.perpsMarketsStats, argMarketId],
      (all, marketId) => all[marketId] ?? null,
    );
    let renders = 0;
    function MarkPrice() {
      renders++;
      const current = useAppState((s) => selectCurrentStats(s, { marketId: 0 }));
      return <span>{current?.mark_price ?? '-'}</span>;
    }
    useAppState.setState({ perpsMarketsStats: stats([[0, 3000]]) });
    const view = render(<MarkPrice />);
    expect(view.container.textContent).toBe('3000');
    const before = renders;

    act(() => {
      useAppState.setState({ showFeedback: true, accountIndex: 5 });
      useAppState.getState().setTableFilterSide('asks');
      useAppState.setState((s) => ({ perpsMarketsStats: { ...s.perpsMarketsStats, 1: { market_id: 1, mark_price: 1 } } }));
    });
    expect(renders).toBe(before);

    act(() => useAppState.setState({ perpsMarketsStats: stats([[0, 3100]]) }));
    expect(view.container.textContent).toBe('3100');
    view.unmount();
  });
});
