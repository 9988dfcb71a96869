// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setEnvironmentName } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';

const hoisted = vi.hoisted(() => ({
  equity: { current: null as number | null },
  faucet: vi.fn(),
  slots: new Map<string, ((p: { close: () => void }) => ReactNode) | null>(),
  toast: vi.fn(),
}));

vi.mock('../connect/WalletDropdownButton', () => ({
  registerWalletMenuSlot: (slot: string, renderSlot: ((p: { close: () => void }) => ReactNode) | null) => hoisted.slots.set(slot, renderSlot),
}));
vi.mock('../../core/state/equity_hooks', () => ({ useAccountEquity: () => ({ totalEquity: hoisted.equity.current }) }));
vi.mock('../../core/state/query_client', async (load) => ({ ...(await load<object>()), apiGroup: () => ({ faucet: hoisted.faucet }) }));
vi.mock('../../ui/components/toasts', async (load) => ({ ...(await load<object>()), toastSuccess: hoisted.toast }));
vi.mock('./DepositDialog', () => ({ DepositDialog: () => null, announceCollateral: vi.fn() }));
vi.mock('./deposit_hooks', async (load) => ({
  ...(await load<object>()),
  useBridges: () => ({ data: undefined }),
  useIntegrationChoice: () => ({ potentialIntegration: 'quarvel', selectedIntegration: 'quarvel' }),
}));
vi.mock('../account_hooks', () => ({ useGeoFlag: () => false, useSwitchAccount: () => ({ mutate: vi.fn() }) }));
vi.mock('../../core/state/data_hooks', () => ({ useSelectedAccount: () => undefined, useAccountList: () => ({ accountsByIndex: {} }) }));

const { DepositHost } = await import('./DepositHost');

const ADDRESS = '0x00000000000000000000000000000000000a11ce';
const initial = useAppState.getState();

function mountHost(env: string) {
  setEnvironmentName(env);
  const client = new QueryClient({ defaultOptions: { queries: { retry: 0 } } });
  render(
    <QueryClientProvider client={client}>
      <DepositHost />
    </QueryClientProvider>,
  );
  return client;
}

/** The wallet menu's test-funds slot as the menu would draw it. */
function openTestFunds(client: QueryClient, close = vi.fn()) {
  const slot = hoisted.slots.get('testFunds');
  if (!slot) throw new Error('no test-funds slot');
  render(<QueryClientProvider client={client}>{slot({ close })}</QueryClientProvider>);
  fireEvent.click(screen.getByTestId('wallet-menu-test-funds'));
  return close;
}

beforeEach(() => {
  useAppState.setState({ ...initial, l1Address: ADDRESS, accountIndex: 7, accountExistence: 'Exists' }, true);
  hoisted.slots.clear();
  hoisted.faucet.mockReset().mockResolvedValue({});
  hoisted.toast.mockReset();
  hoisted.equity.current = 40;
});

afterEach(() => {
  cleanup();
  setEnvironmentName(null);
});

describe('test funds', () => {
  it('exist on a test network only, for an account that exists', () => {
    mountHost('mainnet');
    expect(hoisted.slots.get('testFunds')).toBeFalsy();
    cleanup();
    const client = mountHost('testnet');
    expect(hoisted.slots.get('testFunds')).toBeTruthy();
    act(() => useAppState.setState({ accountExistence: 'KeysDontMatch' }));
    expect(render(<QueryClientProvider client={client}>{hoisted.slots.get('testFunds')?.({ close: vi.fn() })}</QueryClientProvider>).container.textContent).toBe('');
  });

  it('on a page served from localhost ask the faucet with the L1 transfer first, then without, and say "Funds received"', async () => {
    const client = mountHost('testnet');
    const close = openTestFunds(client);
    await act(async () => fireEvent.click(screen.getByTestId('test-funds-request')));
    await waitFor(() => expect(hoisted.toast).toHaveBeenCalledWith(expect.objectContaining({ title: 'Funds received' })));
    expect(hoisted.faucet.mock.calls).toEqual([[{ l1_address: ADDRESS, do_l1_transfer: true }], [{ l1_address: ADDRESS, do_l1_transfer: false }]]);
    expect(screen.queryByTestId('test-funds-dialog')).toBeNull();
    expect(close).toHaveBeenCalled();
  });

  it('are refused above a portfolio of 100, and a faucet failure stays in the dialog', async () => {
    hoisted.equity.current = 100.01;
    const client = mountHost('testnet');
    openTestFunds(client);
    expect((screen.getByTestId('test-funds-request') as HTMLButtonElement).disabled).toBe(true);
    cleanup();

    hoisted.equity.current = 100;
    hoisted.faucet.mockReset().mockRejectedValue(new Error('faucet is dry'));
    const again = mountHost('testnet');
    openTestFunds(again);
    await act(async () => fireEvent.click(screen.getByTestId('test-funds-request')));
    expect(await screen.findByText('faucet is dry')).toBeTruthy();
    expect(screen.getByTestId('test-funds-dialog')).toBeTruthy();
    expect(hoisted.toast).not.toHaveBeenCalled();
  });
});
