import { describe, expect, it, vi } from 'vitest';
import { createAppStore } from './store';
import type { AccountEntry, MarketStats, StoredPosition } from './types';
import {
  logoutAccount,
  mergeById,
  mergeStats,
  patchAccountEntry,
  removeEntry,
  setAccountParts,
  setEntry,
  updateAccountEntry,
  updateAccounts,
} from './updates';

const position = (market_id: number, size: number) => ({ market_id, position: size, sign: 1 }) as StoredPosition;

function accountsFixture() {
  const ownPositions = { 1: position(1, 2) };
  const own: AccountEntry = { positions: ownPositions, activeOrders: {} };
  const sub: AccountEntry = { positions: { 0: position(0, 1) } };
  return { accounts: { 7: own, 8: sub }, own, sub, ownPositions };
}

describe('copy-on-write map updates', () => {
  it('replace only the touched path and leave the input untouched', () => {
    const { accounts, own, sub, ownPositions } = accountsFixture();
    const frozen = structuredClone(accounts);
    const next = updateAccountEntry(accounts, 7, (entry) => ({ positions: setEntry(entry.positions!, 2, position(2, 5)) }));
    expect(accounts).toEqual(frozen);
    expect(next).not.toBe(accounts);
    expect(next[8]).toBe(sub);
    expect(next[7]).not.toBe(own);
    expect(next[7].activeOrders).toBe(own.activeOrders);
    expect(next[7].positions![1]).toBe(ownPositions[1]);
    expect(Object.keys(next[7].positions!)).toEqual(['1', '2']);
  });

  it('answer the same map when nothing changes', () => {
    const { accounts, own, ownPositions } = accountsFixture();
    expect(patchAccountEntry(accounts, 7, { positions: ownPositions, activeOrders: own.activeOrders })).toBe(accounts);
    expect(setEntry(ownPositions, 1, ownPositions[1])).toBe(ownPositions);
    expect(removeEntry(ownPositions, 9)).toBe(ownPositions);
    expect(mergeById(ownPositions, {})).toBe(ownPositions);
  });

  it('create an absent account entry with just the given parts', () => {
    const next = patchAccountEntry({}, 12, { totalVolume: 0 });
    expect(next).toEqual({ 12: { totalVolume: 0 } });
  });

  it('merge statistics field by field and keep untouched markets', () => {
    const eth: MarketStats = { market_id: 0, mark_price: 3000, index_price: 2999 };
    const btc: MarketStats = { market_id: 1, mark_price: 90000 };
    const next = mergeById({ 0: eth, 1: btc }, { 0: { mark_price: 3001 } });
    expect(next[0]).toEqual({ market_id: 0, mark_price: 3001, index_price: 2999 });
    expect(next[1]).toBe(btc);
  });

  it('remove an entry without touching the others', () => {
    const { accounts, sub } = accountsFixture();
    const next = removeEntry(accounts, 7);
    expect(Object.keys(next)).toEqual(['8']);
    expect(next[8]).toBe(sub);
    expect(Object.keys(accounts)).toEqual(['7', '8']);
  });
});

describe('store writers', () => {
  it('apply queued account updates in order in one store change', () => {
    const store = createAppStore();
    const listener = vi.fn();
    store.subscribe(listener);
    updateAccounts(store, [
      (accounts) => patchAccountEntry(accounts, 7, { totalVolume: 10 }),
      (accounts) => updateAccountEntry(accounts, 7, (entry) => ({ totalVolume: (entry.totalVolume ?? 0) + 5 })),
      (accounts) => patchAccountEntry(accounts, 8, { shares: [] }),
    ]);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(store.getState().accounts).toEqual({ 7: { totalVolume: 15 }, 8: { shares: [] } });

    updateAccounts(store, [(accounts) => accounts]);
    setAccountParts(store, 7, { totalVolume: 15 });
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it('merge statistics into the named map only', () => {
    const store = createAppStore();
    const spot = store.getState().spotMarketsStats;
    mergeStats(store, 'perpsMarketsStats', { 0: { market_id: 0, mark_price: 3000 } });
    mergeStats(store, 'perpsMarketsStats', { 0: { index_price: 2990 } });
    expect(store.getState().perpsMarketsStats).toEqual({ 0: { market_id: 0, mark_price: 3000, index_price: 2990 } });
    expect(store.getState().spotMarketsStats).toBe(spot);
  });

  it('logout clears the selection, the account entry and every assistant thread, keeping watched sub-accounts', () => {
    const store = createAppStore();
    const { accounts, sub } = accountsFixture();
    store.setState({
      accountIndex: 7,
      accounts,
      agentThreads: { 7: { exchanges: [], isUnauthorized: true } },
    });
    logoutAccount(store, 7);
    expect(store.getState().accountIndex).toBe(0);
    expect(store.getState().accounts).toEqual({ 8: sub });
    expect(store.getState().accounts[8]).toBe(sub);
    expect(store.getState().agentThreads).toEqual({});
  });
});
