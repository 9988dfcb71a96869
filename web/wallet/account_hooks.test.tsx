// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import type { Account } from '../core/rest';
import { createAppStore } from '../core/state/store';
import { accountQueryKey } from '../core/state/data_hooks';
import { deriveAccountList } from '../core/state/account_list';
import { configureErrorServices, resetErrorServices } from '../core/errors/error_services';
import { pageCreateAccountDeps, pollAccountsAfterAction, POST_ACTION_POLL_MS, useAccountSelection, useSwitchAccount, waitForAccountCreation, type AccountServices, type CreateAccountDeps } from './account_hooks';

const ADDRESS = '0x00000000000000000000000000000000000a11ce';
const account = (index: number, account_type: number, account_trading_mode = 0): Account =>
  ({ index, account_type, account_trading_mode, l1_address: ADDRESS, assets: [], shares: [], positions: [], pool_info: {} }) as unknown as Account;

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function mount(services: Partial<AccountServices>, accounts: Account[] = [account(10, 0, 1), account(11, 1)]) {
  const store = createAppStore();
  store.setState({ l1Address: ADDRESS, l1Initialized: true, didJustConnect: true });
  const client = new QueryClient({ defaultOptions: { queries: { retry: 0, staleTime: Infinity } } });
  client.setQueryData(accountQueryKey(ADDRESS), deriveAccountList(accounts));
  let epoch = 'e1';
  const full: AccountServices = {
    verify: async () => 'verified',
    vaultGeneration: () => epoch,
    sessionSlot: () => 0,
    hasRememberedKey: async () => false,
    isLockedPasskeyKey: () => false,
    capture: vi.fn(),
    clearTableSelection: vi.fn(),
    ...services,
  };
  function Probe() {
    useAccountSelection(full, store);
    return null;
  }
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  render(<Probe />, { wrapper });
  return { store, setEpoch: (e: string) => (epoch = e), services: full };
}

describe('account selection', () => {
  it('selects the main account, takes its trading mode and opens onboarding for a new connection without a remembered key', async () => {
    const { store } = mount({});
    await act(async () => {});
    expect(store.getState()).toMatchObject({ accountIndex: 10, accountTradingMode: 1, accountExistence: 'Deciding', showOnboarding: true, didJustConnect: false });
  });

  it('does not open onboarding when a remembered key exists', async () => {
    const { store } = mount({ hasRememberedKey: async () => true });
    await act(async () => {});
    expect(store.getState()).toMatchObject({ accountIndex: 10, showOnboarding: false });
  });

  it('drops its write when the vault epoch changed while it looked up the remembered key', async () => {
    const lookup = deferred<boolean>();
    const { store, setEpoch } = mount({ hasRememberedKey: () => lookup.promise });
    setEpoch('e2');
    await act(async () => lookup.resolve(true));
    expect(store.getState()).toMatchObject({ accountIndex: 0, didJustConnect: true });
  });

  it('drops its write when the account index changed meanwhile (a switch won the race)', async () => {
    const lookup = deferred<boolean>();
    const { store } = mount({ hasRememberedKey: () => lookup.promise });
    store.setState({ accountIndex: 11 });
    await act(async () => lookup.resolve(false));
    expect(store.getState().accountIndex).toBe(11);
  });
});

describe('the table selection belongs to the account being left', () => {
  it('is cleared when the selection moves to another account', async () => {
    const { store, services } = mount({});
    await act(async () => {});
    expect(store.getState().accountIndex).toBe(10);
    expect(services.clearTableSelection).toHaveBeenCalledTimes(1);
  });

  it('is cleared by a switch', async () => {
    const store = createAppStore();
    store.setState({ accountIndex: 10, l1Address: ADDRESS });
    const clear = vi.fn();
    const services: AccountServices = {
      verify: async () => 'verified',
      vaultGeneration: () => 'e',
      sessionSlot: () => 0,
      hasRememberedKey: async () => true,
      isLockedPasskeyKey: () => false,
      capture: vi.fn(),
      clearTableSelection: clear,
    };
    const client = new QueryClient();
    let mutate: ((a: never) => Promise<unknown>) | null = null;
    function Probe() {
      mutate = useSwitchAccount(services, store, client).mutateAsync as never;
      return null;
    }
    render(
      <QueryClientProvider client={client}>
        <Probe />
      </QueryClientProvider>,
    );
    await act(async () => {
      await mutate!(deriveAccountList([account(11, 1)]).accountsByIndex[11] as never);
    });
    expect(clear).toHaveBeenCalledTimes(1);
    expect(store.getState()).toMatchObject({ accountIndex: 11, accountExistence: 'Exists' });
  });
});

describe('post-action account poll', () => {
  const list = (n: number) => deriveAccountList(Array.from({ length: n }, (_, i) => account(10 + i, i === 0 ? 0 : 1)));

  it('reads every 10 s until the predicate holds, then writes the list once', async () => {
    const answers = [list(1), list(1), list(2)];
    const commit = vi.fn();
    const sleep = vi.fn(async (_ms: number) => {});
    const done = await pollAccountsAfterAction((l) => l.subAccounts.length === 1, { queryExists: () => true, fetchList: async () => answers.shift()!, commit, sleep });
    expect(done).toBe(true);
    expect(sleep.mock.calls).toEqual([[POST_ACTION_POLL_MS], [POST_ACTION_POLL_MS], [POST_ACTION_POLL_MS]]);
    expect(commit).toHaveBeenCalledTimes(1);
    expect(commit.mock.calls[0][0].subAccounts).toHaveLength(1);
  });

  it('gives up after 30 rounds; a failed read is one round', async () => {
    const sleep = vi.fn(async (_ms: number) => {});
    let reads = 0;
    const done = await pollAccountsAfterAction(() => false, {
      queryExists: () => true,
      fetchList: async () => {
        if (++reads % 2 === 0) throw new Error('offline');
        return list(1);
      },
      commit: vi.fn(),
      sleep,
    });
    expect(done).toBe(false);
    expect(sleep).toHaveBeenCalledTimes(30);
  });

  it('stops when the list query is gone (logout) and writes nothing', async () => {
    let exists = true;
    const commit = vi.fn();
    const done = await pollAccountsAfterAction(() => true, {
      queryExists: () => exists,
      fetchList: async () => {
        exists = false;
        return list(2);
      },
      commit,
      sleep: async () => {},
    });
    expect(done).toBe(false);
    expect(commit).not.toHaveBeenCalled();
  });
});

describe('account creation wait', () => {
  function deps(over: Partial<CreateAccountDeps> = {}) {
    const state = { fetches: 0 };
    const d = {
      faucet: vi.fn(async (_address: string, _l1: boolean): Promise<unknown> => ({})),
      fetchAccounts: async (): Promise<readonly unknown[] | undefined> => {
        state.fetches += 1;
        return state.fetches >= 3 ? [{}] : undefined;
      },
      invalidateAccounts: vi.fn(async () => {}),
      capture: vi.fn((_error: unknown) => undefined),
      sleep: vi.fn(async (_ms: number) => {}),
      mainnet: false,
      servedFromLocalhost: true,
    };
    return { ...d, ...over, mocks: d };
  }

  it('asks the faucet (first with the L1 transfer on localhost), then polls every 3 s until an account appears', async () => {
    const d = deps();
    expect(await waitForAccountCreation(ADDRESS, d, () => true)).toBe(true);
    expect(d.mocks.faucet.mock.calls).toEqual([
      [ADDRESS, true],
      [ADDRESS, false],
    ]);
    expect(d.mocks.sleep.mock.calls).toEqual([[3_000], [3_000]]);
    expect(d.mocks.invalidateAccounts).toHaveBeenCalledOnce();
  });

  it('stops when it is no longer wanted (address changed or watcher gone) instead of polling forever', async () => {
    let wanted = true;
    const d = deps({
      mainnet: true,
      fetchAccounts: async () => {
        wanted = false;
        return [];
      },
    });
    expect(await waitForAccountCreation(ADDRESS, d, () => wanted)).toBe(false);
    expect(d.mocks.faucet).not.toHaveBeenCalled();
    expect(d.mocks.invalidateAccounts).not.toHaveBeenCalled();
  });

  it('reports a missing address and ends', async () => {
    const d = deps();
    expect(await waitForAccountCreation('', d, () => true)).toBe(false);
    expect((d.mocks.capture.mock.calls[0][0] as Error).message).toBe('User address is required for creating account');
  });

  it("the page's wait reports a missing address to the error reporter", async () => {
    const report = vi.fn(() => 'id');
    configureErrorServices({ report });
    try {
      expect(await waitForAccountCreation('', pageCreateAccountDeps(new QueryClient()), () => true)).toBe(false);
    } finally {
      resetErrorServices();
    }
    expect(report).toHaveBeenCalledOnce();
    expect((report.mock.calls[0] as unknown[])[0]).toMatchObject({ message: 'User address is required for creating account' });
  });
});
