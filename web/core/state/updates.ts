// Copy-on-write updates of the store's maps. Each function returns a new map only when something
// changed and copies only the path it touches, so every untouched branch keeps its identity (and
// memoised selectors over it keep their results). None of them mutates its input.
import type { AppState } from './slices';
import type { AccountEntry, IdMap } from './types';

type Key = number | string;
type AnyMap<V> = Readonly<Record<Key, V>>;

/** The map with `key` set to `value` (the same map when it already holds that value). */
export function setEntry<V, M extends AnyMap<V>>(map: M, key: Key, value: V): M {
  if (map[key] === value && key in map) return map;
  return { ...map, [key]: value };
}

/** The map without `key` (the same map when the key is absent). */
export function removeEntry<M extends AnyMap<unknown>>(map: M, key: Key): M {
  if (!(key in map)) return map;
  const next = { ...map };
  delete (next as Record<Key, unknown>)[key];
  return next;
}

/**
 * Field-wise merge per key: each updated entry becomes {...stored, ...update}; entries without an
 * update keep their identity. The same map when `updates` is empty.
 */
export function mergeById<V extends object>(map: AnyMap<V>, updates: AnyMap<Partial<V>>): Record<Key, V> {
  const keys = Object.keys(updates);
  if (keys.length === 0) return map;
  const next: Record<Key, V> = { ...map };
  for (const key of keys) next[key] = { ...map[key], ...updates[key] } as V;
  return next;
}

/** The accounts map with some parts of one account's entry replaced (the entry is created when absent). */
export function patchAccountEntry(
  accounts: IdMap<AccountEntry>,
  accountIndex: number,
  parts: Partial<AccountEntry>,
): IdMap<AccountEntry> {
  const current = accounts[accountIndex];
  if (current && (Object.keys(parts) as (keyof AccountEntry)[]).every((k) => current[k] === parts[k])) return accounts;
  return { ...accounts, [accountIndex]: { ...current, ...parts } };
}

/** The accounts map with one entry's parts replaced by what `update` returns for the current entry. */
export function updateAccountEntry(
  accounts: IdMap<AccountEntry>,
  accountIndex: number,
  update: (entry: AccountEntry) => Partial<AccountEntry>,
): IdMap<AccountEntry> {
  return patchAccountEntry(accounts, accountIndex, update(accounts[accountIndex] ?? {}));
}

/** The part of a store the writers need. */
export interface StoreWriter {
  getState: () => AppState;
  setState: (partial: Partial<AppState> | ((state: AppState) => Partial<AppState>)) => void;
}

export type AccountsUpdate = (accounts: IdMap<AccountEntry>) => IdMap<AccountEntry>;

/** Runs the updates in order over `accounts` and writes the result in one store change (none when nothing changed). */
export function updateAccounts(store: StoreWriter, updates: readonly AccountsUpdate[]): void {
  const before = store.getState().accounts;
  let accounts = before;
  for (const update of updates) accounts = update(accounts);
  if (accounts !== before) store.setState({ accounts });
}

/** Sets parts of one account's entry in one store change. */
export function setAccountParts(store: StoreWriter, accountIndex: number, parts: Partial<AccountEntry>): void {
  updateAccounts(store, [(accounts) => patchAccountEntry(accounts, accountIndex, parts)]);
}

type StatsField = 'perpsMarketsStats' | 'spotMarketsStats' | 'boMarketsStats' | 'assetsStats';

/** Merges statistics updates field by field into one of the statistics maps, in one store change. */
export function mergeStats<F extends StatsField>(
  store: StoreWriter,
  field: F,
  updates: AnyMap<Partial<AppState[F][number]>>,
): void {
  const current = store.getState()[field] as AnyMap<AppState[F][number]>;
  const next = mergeById(current, updates);
  if (next !== current) store.setState({ [field]: next } as Partial<AppState>);
}

/**
 * Logout: no account is selected, the logged-out account's entry and every assistant thread are
 * gone; entries of other watched accounts (sub-accounts, pools) stay.
 */
export function logoutAccount(store: StoreWriter, accountIndex: number): void {
  store.setState((state) => ({
    accountIndex: 0,
    accounts: removeEntry(state.accounts, accountIndex),
    agentThreads: {},
  }));
}
