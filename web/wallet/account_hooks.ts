// The account hooks of the session: the registered check of the current account, the choice of the
// account at load and on every change of the list, the existence state, the account switch, the
// geo check and the account-creation wait. The page shell mounts the session ones once.
import { useEffect, useRef } from 'react';
import { useMutation, useQuery, type QueryClient } from '@tanstack/react-query';
import { useStore } from 'zustand';
import { ResponseError } from '../core/rest';
import { captureException } from '../core/errors/capture_exception';
import { isRegisteredQueryKey } from '../core/rest/setup/page_client';
import { useAppState } from '../core/state/app_state';
import { accountQuery, accountQueryKey, useAccountList } from '../core/state/data_hooks';
import { apiGroup, queryClient as pageQueryClient } from '../core/state/query_client';
import { sessionSlice, type SessionSlice } from '../core/state/slices';
import type { AppStore } from '../core/state/store';
import type { AccountListData, ListedAccount } from '../core/state/account_list';
import { runsGeoCheck, isMainNetwork } from '../core/editions/edition';
import type { KeyVerification } from '../core/signing/verify_remembered_key';
import {
  chooseAccount,
  deriveAccountExistence,
  rememberAccount,
  supportToken,
  type FirstDepositStatus,
} from './account_model';
import { stopAllStrategies, ACCOUNT_SWITCH_REASON } from './strategies';
import { useWalletFlagged } from './compliance';

export interface AccountServices {
  verify: (accountIndex: number, force?: boolean) => Promise<KeyVerification>;
  vaultGeneration: () => string;
  sessionSlot: () => number;
  /** Whether a remembered key (plain or passkey-protected) exists for the pair. */
  hasRememberedKey: (accountIndex: number, apiKeyIndex: number) => Promise<boolean>;
  /** Whether the pair's key is passkey-protected and still locked. */
  isLockedPasskeyKey: (accountIndex: number, apiKeyIndex: number) => boolean;
  capture: (error: unknown, context?: { tags?: Record<string, string> }) => unknown;
  /** Clears the account tables' row selection (it belongs to the account being left). */
  clearTableSelection: () => void;
}

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** The session's dialog flags at their defaults (every `show...` field and its companions). */
export function dialogFlagDefaults(): Partial<SessionSlice> {
  const defaults = sessionSlice(
    () => {},
    () => ({}) as never,
    {} as never,
  ) as SessionSlice;
  const flags: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(defaults)) if (key.startsWith('show')) flags[key] = value;
  return flags as Partial<SessionSlice>;
}

// ---- registered check ------------------------------------------------------------------------

const REGISTERED_RETRY_MS = 2_000;

/** Whether the current account's remembered key is the one the exchange knows (null: not yet known). */
export function useRegisteredCheck(services: AccountServices, store: AppStore = useAppState): boolean | null {
  const accountIndex = useAppStateOf(store, (s) => s.accountIndex);
  const query = useQuery<boolean | null>({
    queryKey: isRegisteredQueryKey(accountIndex),
    queryFn: async () => (await services.verify(accountIndex)) === 'verified',
    enabled: accountIndex !== 0,
    refetchInterval: (q) => (q.state.data === null && accountIndex !== 0 ? REGISTERED_RETRY_MS : false),
    staleTime: Infinity,
  });
  return query.data ?? null;
}

function useAppStateOf<T>(store: AppStore, select: (s: ReturnType<AppStore['getState']>) => T): T {
  return useStore(store, select);
}

// ---- selection -------------------------------------------------------------------------------

/** Chooses the account at load and on every change of the list; writes only if nothing moved meanwhile. */
export function useAccountSelection(services: AccountServices, store: AppStore = useAppState): void {
  const { query, accountsByIndex, mainAccount } = useAccountList(store);
  const { status, data, isRefetchError } = query;
  useEffect(() => {
    if (status === 'pending') return;
    let superseded = false;
    const state = store.getState();
    if (status === 'error') {
      if (state.accountIndex !== 0) {
        services.clearTableSelection();
        if (!isRefetchError) void stopAllStrategies(ACCOUNT_SWITCH_REASON, services.capture);
      }
      store.setState({ accountIndex: 0, accountExistence: 'Deciding' });
      return;
    }
    const { chosen, target } = chooseAccount({ accountsByIndex, mainAccount }, storage());
    const epoch = services.vaultGeneration();
    const current = state.accountIndex;
    const slot = services.sessionSlot();
    void (async () => {
      const remembered = chosen ? await services.hasRememberedKey(chosen.index, slot).catch(() => false) : false;
      if (current !== 0 && target !== current) await stopAllStrategies(ACCOUNT_SWITCH_REASON, services.capture);
      if (superseded || services.vaultGeneration() !== epoch || store.getState().accountIndex !== current) return;
      const changed = target !== current;
      if (changed) services.clearTableSelection();
      const s = store.getState();
      const locked = chosen ? services.isLockedPasskeyKey(chosen.index, slot) : false;
      store.setState({
        ...(changed ? dialogFlagDefaults() : {}),
        accountIndex: target,
        accountTradingMode: chosen ? (chosen.account_trading_mode as SessionTradingMode) : null,
        accountExistence: changed ? 'Deciding' : s.accountExistence,
        showOnboarding: (s.didJustConnect && !remembered) || (locked && changed) || (!changed && s.showOnboarding),
        didJustConnect: false,
      });
    })();
    return () => {
      superseded = true;
    };
  }, [status, data, isRefetchError, accountsByIndex, mainAccount, services, store]);
}

type SessionTradingMode = NonNullable<ReturnType<AppStore['getState']>['accountTradingMode']>;

// ---- existence -------------------------------------------------------------------------------

function httpStatusOf(error: unknown): number | null {
  return error instanceof ResponseError ? error.response.status : null;
}

/** Keeps `accountExistence` derived from the wallet, the list, the registered check and the first deposit. */
export function useAccountExistence(services: AccountServices, firstDeposit: FirstDepositStatus = 'none', store: AppStore = useAppState): void {
  const l1Initialized = useAppStateOf(store, (s) => s.l1Initialized);
  const l1Address = useAppStateOf(store, (s) => s.l1Address);
  const accountIndex = useAppStateOf(store, (s) => s.accountIndex);
  const { query } = useAccountList(store);
  const registered = useRegisteredCheck(services, store);
  const list =
    query.status === 'pending'
      ? ({ status: 'pending' } as const)
      : query.status === 'error'
        ? ({ status: 'error', httpStatus: httpStatusOf(query.error) } as const)
        : ({ status: 'success' } as const);
  // a disabled query (no wallet) stays pending; the wallet rule comes first anyway
  const existence = deriveAccountExistence({
    l1Initialized,
    l1Address,
    list,
    accountIndex,
    supportSession: supportToken(storage()) !== null,
    registered,
    firstDeposit,
  });
  useEffect(() => {
    if (store.getState().accountExistence !== existence) store.setState({ accountExistence: existence });
  }, [existence, store]);
}

// ---- switch ----------------------------------------------------------------------------------

export function useSwitchAccount(services: AccountServices, store: AppStore = useAppState, client: QueryClient = pageQueryClient) {
  return useMutation({
    mutationKey: ['verify'],
    mutationFn: async (account: ListedAccount) => {
      const state = store.getState();
      if (state.accountIndex !== 0 && state.accountIndex !== account.index) await stopAllStrategies(ACCOUNT_SWITCH_REASON, services.capture);
      const verified = (await services.verify(account.index)) === 'verified';
      client.setQueryData(isRegisteredQueryKey(account.index), verified);
      rememberAccount(storage(), account.index, account.l1_address);
      services.clearTableSelection();
      store.setState({
        ...dialogFlagDefaults(),
        accountIndex: account.index,
        accountTradingMode: account.account_trading_mode as SessionTradingMode,
        accountExistence: verified ? 'Exists' : 'KeysDontMatch',
        showOnboarding: !verified,
      });
      return verified;
    },
  });
}

// ---- post-action poll -------------------------------------------------------------------------

export const POST_ACTION_POLL_ROUNDS = 30;
export const POST_ACTION_POLL_MS = 10_000;

export interface PostActionPollDeps {
  /** Whether the account-list query still exists (it goes with logout or a wallet change). */
  queryExists: () => boolean;
  fetchList: () => Promise<AccountListData>;
  /** Writes the derived list into the cache and invalidates `accountMetadata` and `explorerAccount`. */
  commit: (list: AccountListData) => Promise<unknown> | unknown;
  sleep: (ms: number) => Promise<void>;
}

/**
 * After an action whose result shows in the account list (a pool or sub-account created, shares
 * bought): reads the list again every 10 s, up to 30 times, until the caller's predicate holds.
 * Answers whether it did.
 */
export async function pollAccountsAfterAction(predicate: (list: AccountListData) => boolean, deps: PostActionPollDeps): Promise<boolean> {
  for (let round = 0; round < POST_ACTION_POLL_ROUNDS; round++) {
    await deps.sleep(POST_ACTION_POLL_MS);
    if (!deps.queryExists()) return false;
    let list: AccountListData;
    try {
      list = await deps.fetchList();
    } catch {
      continue;
    }
    if (predicate(list) && deps.queryExists()) {
      await deps.commit(list);
      return true;
    }
  }
  return false;
}

export function pagePostActionPollDeps(address: string, client: QueryClient = pageQueryClient): PostActionPollDeps {
  const key = accountQueryKey(address);
  return {
    queryExists: () => client.getQueryCache().find({ queryKey: key, exact: true }) !== undefined,
    fetchList: async () => {
      const query = accountQuery(address);
      return query.queryFn!({ queryKey: query.queryKey, signal: new AbortController().signal, meta: undefined, client } as never);
    },
    commit: async (list) => {
      client.setQueryData(key, list);
      await Promise.all([client.invalidateQueries({ queryKey: ['accountMetadata'] }), client.invalidateQueries({ queryKey: ['explorerAccount'] })]);
    },
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  };
}

// ---- geo -------------------------------------------------------------------------------------

export const GEO_BLOCKED_CODE = 20558;

async function exchangeCodeOf(error: unknown): Promise<number | null> {
  if (typeof error === 'object' && error !== null && typeof (error as { code?: unknown }).code === 'number') return (error as { code: number }).code;
  if (error instanceof ResponseError) {
    try {
      const body = (await error.response.clone().json()) as { code?: unknown };
      return typeof body.code === 'number' ? body.code : null;
    } catch {
      return null;
    }
  }
  return null;
}

/** true when the exchange refuses this place (20558); any other failure counts as allowed. */
export async function fetchGeoBlocked(): Promise<boolean> {
  try {
    const answer = await apiGroup('geoApi').geoLocation();
    return answer.code === GEO_BLOCKED_CODE;
  } catch (error) {
    return (await exchangeCodeOf(error)) === GEO_BLOCKED_CODE;
  }
}

export function useGeoBlocked(): boolean {
  const query = useQuery({
    queryKey: ['geoLocation'],
    queryFn: fetchGeoBlocked,
    enabled: runsGeoCheck(),
    staleTime: 30_000,
    refetchInterval: (q) => (q.state.data ? 5_000 : 30_000),
  });
  return query.data === true;
}

export function useGeoFlag(): boolean {
  const blocked = useGeoBlocked();
  const flagged = useWalletFlagged();
  return blocked || flagged;
}

export function useCanTrade(store: AppStore = useAppState): boolean {
  const exists = useAppStateOf(store, (s) => s.accountExistence === 'Exists');
  const geo = useGeoFlag();
  return exists && !geo;
}

// ---- account creation ------------------------------------------------------------------------

export const CREATE_ACCOUNT_POLL_MS = 3_000;

export interface CreateAccountDeps {
  faucet: (address: string, doL1Transfer: boolean) => Promise<unknown>;
  fetchAccounts: (address: string) => Promise<readonly unknown[] | undefined>;
  invalidateAccounts: () => Promise<unknown>;
  capture: (error: unknown) => unknown;
  sleep: (ms: number) => Promise<void>;
  mainnet: boolean;
  servedFromLocalhost: boolean;
}

/**
 * Waits until the exchange lists an account for the address, asking the faucet first off mainnet.
 * Stops (answering false) when `stillWanted` turns false: the address changed or the watcher went.
 */
export async function waitForAccountCreation(address: string, deps: CreateAccountDeps, stillWanted: () => boolean): Promise<boolean> {
  if (!address) {
    deps.capture(new Error('User address is required for creating account'));
    return false;
  }
  if (!deps.mainnet) {
    if (deps.servedFromLocalhost) await deps.faucet(address, true).catch(() => {});
    await deps.faucet(address, false);
  }
  for (;;) {
    if (!stillWanted()) return false;
    let accounts: readonly unknown[] | undefined;
    try {
      accounts = await deps.fetchAccounts(address);
    } catch {
      accounts = undefined;
    }
    if (!stillWanted()) return false;
    if (accounts && accounts.length > 0) {
      await deps.invalidateAccounts();
      return true;
    }
    await deps.sleep(CREATE_ACCOUNT_POLL_MS);
  }
}

export function pageCreateAccountDeps(client: QueryClient = pageQueryClient): CreateAccountDeps {
  return {
    faucet: (address, doL1Transfer) => apiGroup('accountApi').faucet({ l1_address: address, do_l1_transfer: doL1Transfer }),
    fetchAccounts: async (address) => {
      try {
        return (await apiGroup('accountApi').account({ by: 'l1_address', value: address })).accounts;
      } catch {
        return undefined;
      }
    },
    invalidateAccounts: () => client.invalidateQueries({ queryKey: ['account'] }),
    capture: (error) => captureException(error),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    mainnet: isMainNetwork(),
    servedFromLocalhost: typeof location !== 'undefined' && location.hostname === 'localhost',
  };
}

/**
 * Starts the creation wait once per address on mainnet editions while the wallet has no account and
 * a first deposit says an account is coming; it stops when the address changes or this unmounts.
 */
export function useCreateAccountWatcher(shouldCreateAccount: boolean, deps: CreateAccountDeps = pageCreateAccountDeps(), store: AppStore = useAppState): void {
  const address = useAppStateOf(store, (s) => s.l1Address);
  const accountIndex = useAppStateOf(store, (s) => s.accountIndex);
  const attempted = useRef(new Set<string>());
  useEffect(() => {
    if (!deps.mainnet || !address || accountIndex !== 0 || !shouldCreateAccount || attempted.current.has(address)) return;
    attempted.current.add(address);
    let active = true;
    void waitForAccountCreation(address, deps, () => active && store.getState().l1Address === address).catch(deps.capture);
    return () => {
      active = false;
    };
  }, [address, accountIndex, shouldCreateAccount, deps, store]);
}

export { accountQueryKey };
