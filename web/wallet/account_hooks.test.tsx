import { describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import type { Account } from '../core/rest';
import { createAppStore } from '../core/state/store';
import { accountQueryKey } from '../core/state/data_hooks';
import { deriveAccountList } from '../core/state/account_list';
import { useAccountSelection, waitForAccountCreation, type AccountServices, type CreateAccountDeps } from './account_hooks';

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
    ...services,
  };
  function Probe() {
    useAccountSelection(full, store);
    return null;
  }
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  render(<Probe />, { wrapper });
  return { store, setEpoch: (e: string) => (epoch = e) };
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
});
