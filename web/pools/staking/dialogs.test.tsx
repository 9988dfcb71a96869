// @vitest-environment happy-dom
// The stake, unstake and lease dialogs as a user drives them: what each sends for a typed amount,
// the messages that keep the send disabled, one send per double click, and a refused send that
// leaves the dialog open with the error shown.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import Decimal from 'decimal.js';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import type { AccountLimits } from '../../core/rest';
import { LeaseDialog } from './LeaseViews';
import { StakeDialog, UnstakeDialog } from './StakeDialogs';
import { maxStakeShares } from './model';
import type { StakingView } from './staking_view';

const sent = vi.hoisted(() => ({ stake: vi.fn(), unstake: vi.fn(), lease: vi.fn(), errors: vi.fn() }));
vi.mock('./actions', () => ({ stake: sent.stake, unstake: sent.unstake, lease: sent.lease }));
vi.mock('../../services/errors/error_toasts', () => ({ showToastFromError: sent.errors }));

const INCENTIVES = 281474976624700;
const flush = () => act(async () => void (await Promise.resolve()));

/** a staking view at `price` QRV per share; amounts in QRV, the QLP principal in USDC */
function view(over: Partial<StakingView> & { price?: Decimal | null } = {}): StakingView {
  const price = over.price === undefined ? new Decimal('0.001') : over.price;
  const qrvAvailable = over.qrvAvailable === undefined ? 1000 : over.qrvAvailable;
  return {
    poolIndex: 281474976710654,
    pool: null,
    poolsQuery: {} as StakingView['poolsQuery'],
    price,
    frozen: false,
    heldShares: 0,
    stakedQrv: new Decimal(0),
    qlpPrincipal: 0,
    qrvAvailable,
    qrvTotal: '1200',
    maxShares: maxStakeShares(price, qrvAvailable),
    lockupMs: 259_200_000,
    pendingUnlocks: [],
    accountIndex: 1001,
    exists: true,
    isMain: true,
    isPool: false,
    leasedQrv: 0,
    effectiveQrv: 0,
    ...over,
  } as StakingView;
}

const type = (testId: string, value: string) => fireEvent.change(screen.getByTestId(testId), { target: { value } });
const button = (testId: string) => screen.getByTestId(testId) as HTMLButtonElement;
const message = (testId: string) => screen.queryByTestId(testId)?.getAttribute('data-key') ?? null;

beforeEach(() => {
  for (const f of Object.values(sent)) f.mockReset();
});
afterEach(cleanup);

describe('stake dialog', () => {
  it('mints amount / price rounded half up, capped by the maximum, and closes once sent', async () => {
    const onClose = vi.fn();
    sent.stake.mockResolvedValue(undefined);
    // 3 QRV per share: 10.5 QRV is 3.5 shares, sent as 4
    render(<StakeDialog view={view({ price: new Decimal(3) })} open onClose={onClose} />);
    type('stake-amount', '10.5');
    fireEvent.click(button('stake-submit'));
    await flush();
    expect(sent.stake).toHaveBeenCalledTimes(1);
    expect(sent.stake.mock.calls[0][0]).toMatchObject({ accountIndex: 1001, poolIndex: 281474976710654 });
    expect(sent.stake.mock.calls[0][0].shares.toFixed()).toBe('4');
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ['1000.01', 'insufficient_funds'],
    ['1.99', 'min_stake'],
    ['0', null],
  ])('%s QRV of 1,000 available: message %s, nothing to send', (amount, key) => {
    render(<StakeDialog view={view()} open onClose={vi.fn()} />);
    type('stake-amount', amount);
    expect(message('stake-message')).toBe(key);
    if (key === 'min_stake') expect(screen.getByTestId('stake-message').textContent).toContain('2 QRV');
    expect(button('stake-submit').disabled).toBe(true);
  });

  it('"Max" stakes the whole available amount; a double click sends once; a refusal keeps the dialog open', async () => {
    const onClose = vi.fn();
    let refuse: (e: Error) => void = () => undefined;
    sent.stake.mockReturnValue(new Promise((_, reject) => (refuse = reject)));
    render(<StakeDialog view={view()} open onClose={onClose} />);
    fireEvent.click(screen.getByTestId('stake-amount-max'));
    expect((screen.getByTestId('stake-amount') as HTMLInputElement).value).toBe('1000.00');
    fireEvent.click(button('stake-submit'));
    fireEvent.click(button('stake-submit'));
    expect(sent.stake).toHaveBeenCalledTimes(1);
    expect(sent.stake.mock.calls[0][0].shares.toFixed()).toBe('1000000');
    const error = new Error('nonce too low');
    await act(async () => refuse(error));
    expect(sent.errors).toHaveBeenCalledWith(error);
    expect(onClose).not.toHaveBeenCalled();
    expect(button('stake-submit').disabled).toBe(false);
  });

  it('an account holding no QRV reads 0.00 QRV available and in total', () => {
    render(<StakeDialog view={view({ qrvAvailable: null, qrvTotal: null })} open onClose={vi.fn()} />);
    expect(screen.getByTestId('stake-available-value').textContent).toBe('0.00 QRV');
    expect(screen.getByTestId('stake-balance').textContent).toContain('0.00 QRV');
    expect(button('stake-submit').disabled).toBe(true);
  });

  it('a frozen pool offers only its notice', () => {
    render(<StakeDialog view={view({ frozen: true })} open onClose={vi.fn()} />);
    expect(screen.getByTestId('staking-frozen-description')).toBeTruthy();
    expect(screen.queryByTestId('stake-submit')).toBeNull();
  });
});

describe('unstake dialog', () => {
  // 1,000,000 shares at 0.001 QRV: 1,000 QRV staked; 5,000 USDC in the liquidity pool keeps 500
  const backed = () => view({ heldShares: 1_000_000, qlpPrincipal: 5_000 });

  it('keeps the liquidity-pool backing staked: "Max" burns only the free shares', async () => {
    sent.unstake.mockResolvedValue(undefined);
    render(<UnstakeDialog view={backed()} open onClose={vi.fn()} />);
    expect(screen.getByTestId('unstake-backing').textContent).toContain('500.00 QRV');
    expect(screen.getByTestId('unstake-available-value').textContent).toBe('500.00 QRV');
    fireEvent.click(screen.getByTestId('unstake-amount-max'));
    fireEvent.click(button('unstake-submit'));
    await flush();
    expect(sent.unstake.mock.calls[0][0].shares.toFixed()).toBe('500000');
  });

  it.each([
    ['500.01', 'insufficient_funds', true],
    ['1.5', 'min_unstake_amount', true],
    ['120.4', null, false],
  ])('%s QRV of 500 available: message %s, send disabled %s', (amount, key, disabled) => {
    render(<UnstakeDialog view={backed()} open onClose={vi.fn()} />);
    type('unstake-amount', amount);
    expect(message('unstake-message')).toBe(key);
    expect(button('unstake-submit').disabled).toBe(disabled);
  });

  it('below 2 QRV available offers only "Unstake all" of the free shares', async () => {
    sent.unstake.mockResolvedValue(undefined);
    // 1,500 shares at 0.001: 1.5 QRV and no backing
    render(<UnstakeDialog view={view({ heldShares: 1_500 })} open onClose={vi.fn()} />);
    expect(screen.queryByTestId('unstake-amount')).toBeNull();
    fireEvent.click(button('unstake-all'));
    await flush();
    expect(sent.unstake.mock.calls[0][0].shares.toFixed()).toBe('1500');
  });

  it('"Unstake all" is disabled when every share backs the liquidity pool', () => {
    render(<UnstakeDialog view={view({ heldShares: 1_000, qlpPrincipal: 10 })} open onClose={vi.fn()} />);
    expect(button('unstake-all').disabled).toBe(true);
  });
});

describe('lease dialog', () => {
  const options = { options: [{ duration_days: 30, annual_rate: 5 }, { duration_days: 90, annual_rate: 6 }], qrv_incentives_account_index: INCENTIVES };
  let client: QueryClient;
  const wrap = (node: ReactNode) => <QueryClientProvider client={client}>{node}</QueryClientProvider>;

  beforeEach(() => {
    client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity, retry: false } } });
    client.setQueryData(['leaseOptions'], options);
    useAppState.setState({
      userTier: 'premium',
      feeTiers: null,
      accountLimits: { effective_qrv_stakes: '500', leased_qrv: '0' } as AccountLimits,
      assetMetas: { ...useAppState.getState().assetMetas, 2: { ...useAppState.getState().assetMetas[2], size_decimals: 6 } },
      showAccountTierSwitch: false,
    });
  });

  it('prices 10,000 QRV for 30 days at 5 % at 41,666,666 base units and sends that fee with the lease', async () => {
    const onClose = vi.fn();
    sent.lease.mockResolvedValue(undefined);
    render(wrap(<LeaseDialog view={view()} open onClose={onClose} />));
    // shown in reverse: 90 days first and preselected
    expect(screen.getByTestId('lease-durations').textContent).toMatch(/90D.*30D/);
    expect(screen.getByTestId('lease-rate').textContent).toContain('6%');
    fireEvent.click(screen.getByTestId('lease-duration-30'));
    type('lease-amount', '10000');
    expect(screen.getByTestId('lease-fee-value').textContent).toBe('41.666666 QRV');
    // 500 effective QRV is the first premium tier; 10,500 reaches the one at 10,000 (the fourth)
    expect(screen.getByTestId('lease-tier-now-name').textContent).toBe('Tier 1');
    expect(screen.getByTestId('lease-tier-after').getAttribute('data-tier')).toBe('premium_3');
    expect(screen.getByTestId('lease-tier-after-name').textContent).toBe('Tier 4');
    fireEvent.click(button('lease-confirm'));
    fireEvent.click(button('lease-confirm'));
    await flush();
    expect(sent.lease).toHaveBeenCalledTimes(1);
    expect(sent.lease).toHaveBeenCalledWith({ accountIndex: 1001, incentivesAccountIndex: INCENTIVES, fee: 41_666_666n, leaseAmount: 10_000_000_000n, durationDays: 30 });
    expect(onClose).toHaveBeenCalled();
  });

  it('"QRV needed" tops the amount up to the next tier', () => {
    render(wrap(<LeaseDialog view={view()} open onClose={vi.fn()} />));
    type('lease-amount', '10000');
    // the next tier needs 30,000: 30,000 - (500 + 10,000)
    expect(screen.getByTestId('lease-qrv-needed').textContent).toContain('19500');
    fireEvent.click(screen.getByTestId('lease-qrv-needed'));
    expect((screen.getByTestId('lease-amount') as HTMLInputElement).value).toBe('29500');
    expect(screen.getByTestId('lease-tier-after').getAttribute('data-tier')).toBe('premium_4');
  });

  it.each([
    // amount, available QRV, message: 100 QRV for 90 days at 6 % costs 1.5 QRV, 50 QRV 0.75
    ['50', 1000, 'lease_minimum_fee'],
    ['10000', 100, 'insufficient_balance'],
    ['100', 1000, null],
  ])('%s QRV with %s available: %s', (amount, available, key) => {
    render(wrap(<LeaseDialog view={view({ qrvAvailable: available })} open onClose={vi.fn()} />));
    type('lease-amount', amount);
    expect(message('lease-message')).toBe(key);
    expect(button('lease-confirm').disabled).toBe(key !== null);
  });

  it('a refused lease shows the error and stays open', async () => {
    const onClose = vi.fn();
    const error = new Error('lease fee does not match the lease');
    sent.lease.mockRejectedValue(error);
    render(wrap(<LeaseDialog view={view()} open onClose={onClose} />));
    type('lease-amount', '100');
    fireEvent.click(button('lease-confirm'));
    await flush();
    expect(sent.errors).toHaveBeenCalledWith(error);
    expect(onClose).not.toHaveBeenCalled();
    expect(button('lease-confirm').disabled).toBe(false);
  });

  it('below premium the form sits behind the tier switch', () => {
    useAppState.setState({ userTier: 'plus' });
    render(wrap(<LeaseDialog view={view()} open onClose={vi.fn()} />));
    type('lease-amount', '100');
    expect(button('lease-confirm').disabled).toBe(true);
    fireEvent.click(screen.getByTestId('lease-switch-tier'));
    expect(useAppState.getState().showAccountTierSwitch).toBe(true);
  });
});
