// @vitest-environment happy-dom
import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initCommonPackage, resetCommonPackageForTests } from '../../core/init/init_common_package';
import type { TransferRecord } from '../../core/rest';
import { asset } from '../../core/state/testing/fixtures';
import { defaultTableFilters, useAppState } from '../../core/state';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { buildSettings } from '../../services/build_settings';
import { TransferHistoryTable } from './HistoryTables';

const openExternal = vi.hoisted(() => vi.fn(() => true));
vi.mock('../../services/desktop/external', async (original) => ({ ...(await original<object>()), openExternal }));

beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLElement.prototype, 'offsetWidth', { configurable: true, get: () => 1200 });
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => 1200 });
  HTMLElement.prototype.getBoundingClientRect = function () {
    return { x: 0, y: 0, top: 0, left: 0, bottom: 600, right: 1200, width: 1200, height: 600, toJSON: () => ({}) } as DOMRect;
  };
});

const transferHistory = vi.fn();
const initial = useAppState.getState();
const HASH = `0x${'ab'.repeat(32)}`;

const transfer = (id: number, fields: Partial<TransferRecord> = {}): TransferRecord => ({
  id,
  asset_id: 3,
  amount: '25.000000',
  fee: '0.000000',
  timestamp: 1_800_000_000_000 + id,
  type: 'L2TransferInflow',
  from_l1_address: `0x${'11'.repeat(20)}`,
  to_l1_address: `0x${'22'.repeat(20)}`,
  from_account_index: 40,
  to_account_index: 7,
  from_route: 'perps',
  to_route: 'perps',
  tx_hash: HASH,
  ...fields,
});

beforeEach(() => {
  initCommonPackage({
    setItem: () => undefined,
    getItem: () => null,
    env: 'mainnet',
    sha256: { digest: () => Promise.reject(new Error('unused')) },
    apiClients: { transactionApi: { transferHistory } as never, accountApi: { accountsByL1Address: async () => ({ code: 200, accounts: [] }) } as never },
    websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50 },
    captureException: () => 'id',
    showToastFromError: () => undefined,
    signers: null,
    getApiKeyIndex: () => 0,
    getPlatform: () => 0,
    isRegistered: () => false,
    rpcToken: null,
  } as never);
  useAppState.setState({ ...initial, accountIndex: 7, assetMetas: { 3: asset(3, 'USDC'), 1: asset(1, 'ETH', { size_decimals: 4, display_size_decimals: 4 }) }, tableFilters: defaultTableFilters() });
  layoutPreferencesStore.getState().setLayoutPreference('visibleTableColumns', {});
  transferHistory.mockReset();
});

afterEach(() => {
  cleanup();
  resetCommonPackageForTests();
  vi.useRealTimers();
});

function renderTable() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <TransferHistoryTable accountIndex={7} allowActions />
    </QueryClientProvider>,
  );
}

const rows = () => within(screen.getByTestId('transfer-history-table')).queryAllByTestId(/^row-\d+$/);

describe('transfers table', () => {
  it('lists newest first with type labels; an explorer link only for a hex hash; a spot/perps move shows its routes', async () => {
    transferHistory.mockResolvedValue({
      code: 200,
      cursor: '',
      transfers: [
        transfer(1, { tx_hash: 'javascript:alert(1)' }),
        transfer(3, { type: 'L2SelfTransfer', from_route: 'spot', to_route: 'perps', from_account_index: 7 }),
        transfer(2, { type: 'L2TransferOutflow', asset_id: 1, amount: '0.5000', from_account_index: 7, to_account_index: 40 }),
      ],
    });
    renderTable();
    await waitFor(() => expect(rows()).toHaveLength(3));
    const [self, out, inflow] = rows();
    expect(self.textContent).toContain('→');
    expect(out.textContent).toContain('ETH');
    expect(within(inflow).queryByRole('link')).toBeNull();
    expect(within(out).getByRole('link').getAttribute('href')).toBe(`/explorer/logs/${HASH}`);
  });

  it("a payer's payout carries the program's docs link, by sender index or address; its click does not copy the sender", async () => {
    const saved = { accounts: buildSettings.social.referralPayerAccounts, addresses: buildSettings.transferSenders.referralPayout, docs: buildSettings.outside.docs };
    buildSettings.social.referralPayerAccounts = [3];
    buildSettings.transferSenders.referralPayout = [`0x${'Ab'.repeat(20)}`];
    buildSettings.outside.docs = 'https://docs.example/';
    const copy = vi.fn(async () => undefined);
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: copy } });
    try {
      transferHistory.mockResolvedValue({
        code: 200,
        cursor: '',
        transfers: [
          transfer(3, { from_account_index: 3, from_l1_address: '' }),
          transfer(2, { from_account_index: 99, from_l1_address: `0x${'ab'.repeat(20)}` }),
          transfer(1),
        ],
      });
      renderTable();
      await waitFor(() => expect(rows()).toHaveLength(3));
      const links = rows().map((r) => within(r).queryByTestId('referral-program-docs-link'));
      expect(links.map((l) => l !== null)).toEqual([true, true, false]);
      expect(links[0]!.getAttribute('href')).toBe('https://docs.example/programs/referral-program');
      links[0]!.click();
      expect(openExternal).toHaveBeenCalledWith('https://docs.example/programs/referral-program');
      expect(copy).not.toHaveBeenCalled();
    } finally {
      buildSettings.social.referralPayerAccounts = saved.accounts;
      buildSettings.transferSenders.referralPayout = saved.addresses;
      buildSettings.outside.docs = saved.docs;
    }
  });

  it('asks again every 10 s while shown', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    transferHistory.mockResolvedValue({ code: 200, cursor: '', transfers: [transfer(1)] });
    renderTable();
    await waitFor(() => expect(transferHistory).toHaveBeenCalledTimes(1));
    await vi.advanceTimersByTimeAsync(9_000);
    expect(transferHistory).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1_500);
    await waitFor(() => expect(transferHistory).toHaveBeenCalledTimes(2));
  });
});
