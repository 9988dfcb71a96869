// @vitest-environment happy-dom
import { QueryClientProvider } from '@tanstack/react-query';
import { renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { initCommonPackage, resetCommonPackageForTests, type CommonPackageOptions } from '../init/init_common_package';
import type { ListedAccount } from './account_list';
import { useAccountsEquity } from './equity_hooks';
import { createQueryClient } from './query_client';
import { createAppStore } from './store';
import { balance } from './testing/fixtures';

afterEach(resetCommonPackageForTests);

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const listed = (index: number, pool: number, tav: number) =>
  ({ index, account_type: 1, total_asset_value: tav, assets: [], shares: [{ public_pool_index: pool, shares_amount: 10, principal_amount: 10, entry_usdc: 0, entry_timestamp: 0 }], pending_unlocks: [], bo_positions: [] }) as unknown as ListedAccount;

describe('equity of the wallet accounts', () => {
  it('waits for the staking pools, uses live values for the selected account and leaves a loading pool open', async () => {
    const staking = deferred<unknown>();
    const publicPoolsMetadata = vi.fn((params: { filter: string; index: number }) => {
      if (params.filter === 'stake') return staking.promise;
      if (params.index === 6) return Promise.resolve({ code: 200, public_pools: [{ account_index: 5, total_shares: '100', total_asset_value: '1000', total_spot_value: '0', assets: [] }] });
      return new Promise(() => {});
    });
    initCommonPackage({
      setItem: () => {},
      getItem: () => null,
      env: 'mainnet',
      sha256: { digest: () => Promise.reject(new Error('unused')) },
      apiClients: { accountApi: { publicPoolsMetadata } },
      websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50 },
      captureException: () => '',
      showToastFromError: () => {},
      signers: null,
      getApiKeyIndex: () => 0,
      getPlatform: () => 0,
      isRegistered: () => false,
      rpcToken: null,
    } as unknown as CommonPackageOptions);
    const store = createAppStore();
    store.setState({
      accountExistence: 'Exists',
      accountIndex: 10,
      assetsStats: { 3: { index_price: 1 } },
      accounts: { 10: { positions: {}, boPositions: {}, assetBalances: { 3: balance(3, { margin_balance: 250 }) } } },
    });
    const accounts = [listed(10, 5, 999), listed(11, 6, 40)];
    const client = createQueryClient();
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
    const view = renderHook(() => useAccountsEquity(accounts, store), { wrapper });

    expect(view.result.current).toEqual({});
    staking.resolve({ code: 200, public_pools: [] });
    await waitFor(() => expect(view.result.current[10]?.poolEquity).toBe(100));
    // the selected account: live perps equity 250 instead of the listed 999
    expect(view.result.current[10]).toMatchObject({ perpsEquity: 250, spotEquity: 0, totalEquity: 350, isPending: false });
    expect(view.result.current[11]).toMatchObject({ perpsEquity: 40, poolEquity: null, totalEquity: null, isPending: true });
  });
});
