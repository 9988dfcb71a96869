// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Analytics } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import type { AccountLimits } from '../../core/rest';
import { MemoryRouter } from 'react-router';
import { defaultLayoutPreferences, layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { syncStoredReferral } from './referral_intake';
import { configureErrorServices, resetErrorServices } from '../../core/errors/error_services';
import { TIER_NAMING_SESSION_KEY } from '../../core/errors/tier';

const hoisted = vi.hoisted(() => ({ geo: { blocked: false }, subs: { count: 0 }, changeAccountTier: vi.fn(), account: { current: undefined as object | undefined }, keyNonce: { current: 1 } }));

vi.mock('../../wallet/account_hooks', () => ({ useGeoFlag: () => hoisted.geo.blocked }));
vi.mock('../../wallet/l1/use_l1_contract', () => ({ pageL1Operations: { getPendingBalances: async () => ({}) } }));
vi.mock('../../core/signing/pipeline/services', () => ({ multipart: () => ({ changeAccountTier: hoisted.changeAccountTier }) }));
vi.mock('../../core/state/data_hooks', () => ({
  useAccountList: () => ({ subAccounts: Array.from({ length: hoisted.subs.count }) }),
  useSelectedAccount: () => hoisted.account.current,
}));
vi.mock('../../core/state/query_client', async (load) => ({
  ...(await load<object>()),
  apiGroup: () => ({ apikeys: async () => ({ api_keys: [{ api_key_index: 0, nonce: hoisted.keyNonce.current }] }) }),
}));
vi.mock('@tanstack/react-query', async (load) => ({ ...(await load<object>()), useQueryClient: () => ({ invalidateQueries: vi.fn() }) }));

const { AccountTypeDialog, FeeTiersModal, OnboardingChoice, WelcomeDialog } = await import('./AccountPrompts');

const initial = useAppState.getState();

beforeEach(() => {
  useAppState.setState(initial, true);
  layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences() } });
  hoisted.geo.blocked = false;
  hoisted.subs.count = 0;
  hoisted.changeAccountTier.mockReset();
  hoisted.account.current = undefined;
  hoisted.keyNonce.current = 1;
  localStorage.clear();
  syncStoredReferral(localStorage);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('fee-tier dialog', () => {
  it('names the third premium row 3rd, highlights its row and tracks each opening; closing clears the flag', () => {
    const track = vi.spyOn(Analytics, 'track');
    useAppState.setState({
      showFeeTiersModal: true,
      userTier: 'premium',
      userTierName: 'premium_2', // the third premium row: premium, premium_1, premium_2
      accountLimits: { effective_qrv_stakes: '24000.7', leased_qrv: '1000' } as AccountLimits,
    });
    render(<FeeTiersModal />);
    expect(screen.getByTestId('fee-tiers-holding').textContent).toBe('You currently hold 25,000 QRV, which gives you access to the 3rd tier.');
    const current = screen.getAllByTestId(/^fee-tier-row-/).filter((row) => row.dataset.current);
    expect(current.map((row) => row.dataset.testid)).toEqual(['fee-tier-row-premium_2']);
    expect(screen.getAllByTestId('fee-tier-you')).toHaveLength(1);
    expect(track).toHaveBeenCalledWith('Fee Schedule Modal Opened');

    fireEvent.click(screen.getByTestId('modal-close-button'));
    expect(useAppState.getState().showFeeTiersModal).toBe(false);
  });

  it('a Standard account sees its own row and no holding line; a blocked visitor gets nothing', () => {
    useAppState.setState({ showFeeTiersModal: true, userTier: 'standard', userTierName: 'standard' });
    const { unmount } = render(<FeeTiersModal />);
    expect(screen.queryByTestId('fee-tiers-holding')).toBeNull();
    expect(screen.getByTestId('fee-tiers-standard').querySelector('[data-current]')).not.toBeNull();
    unmount();

    hoisted.geo.blocked = true;
    const track = vi.spyOn(Analytics, 'track');
    render(<FeeTiersModal />);
    expect(screen.queryByTestId('fee-tiers-modal')).toBeNull();
    expect(track).not.toHaveBeenCalled();
  });
});

describe('fee-tier dialog notes', () => {
  afterEach(() => resetErrorServices());

  it('a Standard account reads the advanced-order fee note; a Premium one does not; the advanced naming renames the premium section', () => {
    useAppState.setState({ showFeeTiersModal: true, userTier: 'standard', userTierName: 'standard' });
    const { unmount } = render(<FeeTiersModal />);
    expect(screen.getByTestId('fee-tiers-paid-action-note').textContent).toBe(
      'Standard accounts pay a 0.01% fee on advanced order types (RFQ, TWAP and strategies). Plus and Premium accounts pay their regular tier fees for these order types.',
    );
    expect(screen.getByTestId('fee-tiers-premium').querySelector('h3')?.textContent).toBe('Premium Account');
    unmount();

    configureErrorServices({ getSessionItem: (key) => (key === TIER_NAMING_SESSION_KEY ? 'advanced' : null) });
    const { unmount: again } = render(<FeeTiersModal />);
    expect(screen.getByTestId('fee-tiers-premium').querySelector('h3')?.textContent).toBe('Advanced Account');
    expect(screen.getByTestId('fee-tiers-paid-action-note').textContent).toContain('Plus and Advanced accounts pay their regular tier fees');
    again();

    useAppState.setState({ userTier: 'premium', userTierName: 'premium' });
    render(<FeeTiersModal />);
    expect(screen.queryByTestId('fee-tiers-paid-action-note')).toBeNull();
  });
});

describe('welcome dialog', () => {
  it('shows on a main network for a wallet without an account, and never again once closed', () => {
    useAppState.setState({ accountExistence: 'ShouldDeposit' });
    const { unmount } = render(<WelcomeDialog mainnet />);
    fireEvent.click(screen.getByTestId('welcome-start'));
    expect(screen.queryByTestId('welcome-modal')).toBeNull();
    expect(layoutPreferencesStore.getState().layoutPreferences.closedWelcomeModal).toBe(true);
    unmount();
    render(<WelcomeDialog mainnet />);
    expect(screen.queryByTestId('welcome-modal')).toBeNull();
  });

  it('stays away from an existing account and from test networks', () => {
    useAppState.setState({ accountExistence: 'Exists' });
    const { unmount } = render(<WelcomeDialog mainnet />);
    expect(screen.queryByTestId('welcome-modal')).toBeNull();
    unmount();
    useAppState.setState({ accountExistence: 'ShouldDeposit' });
    render(<WelcomeDialog mainnet={false} />);
    expect(screen.queryByTestId('welcome-modal')).toBeNull();
  });
});

describe('account type dialog', () => {
  it('posts the chosen type, tracks it and closes; the current type only closes', async () => {
    const track = vi.spyOn(Analytics, 'track');
    hoisted.changeAccountTier.mockResolvedValue({ code: 200 });
    useAppState.setState({ showAccountTierSwitch: true, userTier: 'standard', accountIndex: 7 });
    const { unmount } = render(<AccountTypeDialog />);
    expect(screen.getByTestId('tier-card-plus').getAttribute('aria-checked')).toBe('true');
    fireEvent.click(screen.getByTestId('tier-card-premium'));
    await act(async () => void fireEvent.click(screen.getByTestId('switch-tier-confirm')));
    await waitFor(() => expect(useAppState.getState().showAccountTierSwitch).toBe(false));
    expect(hoisted.changeAccountTier).toHaveBeenCalledWith({ account_index: 7, new_tier: 'premium' });
    expect(track).toHaveBeenCalledWith('Tier Switched', { oldTier: 'standard', newTier: 'premium', onboarding: false });
    unmount();

    useAppState.setState({ showAccountTierSwitch: true, userTier: 'premium' });
    render(<AccountTypeDialog />);
    fireEvent.click(screen.getByTestId('switch-tier-confirm'));
    expect(useAppState.getState().showAccountTierSwitch).toBe(false);
    expect(hoisted.changeAccountTier).toHaveBeenCalledTimes(1);
  });

  it('keeps the dialog open when the exchange refuses, and closes types the sub-accounts exceed', async () => {
    hoisted.changeAccountTier.mockResolvedValue({ code: 21500, message: 'once every 24 hours' });
    hoisted.subs.count = 5; // the built-in Standard type allows 4
    useAppState.setState({ showAccountTierSwitch: true, userTier: 'plus', accountIndex: 7 });
    render(<AccountTypeDialog />);
    expect((screen.getByTestId('tier-card-standard') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId('tier-card-premium') as HTMLButtonElement).disabled).toBe(false);
    await act(async () => void fireEvent.click(screen.getByTestId('switch-tier-confirm')));
    await waitFor(() => expect(hoisted.changeAccountTier).toHaveBeenCalled());
    expect(useAppState.getState().showAccountTierSwitch).toBe(true);
  });
});

describe('account type choice of a new account', () => {
  const NOW = 1_800_000_000_000;
  const withQueries = (node: React.ReactNode) => (
    <MemoryRouter>
      <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>{node}</QueryClientProvider>
    </MemoryRouter>
  );
  const freshAccount = () => {
    hoisted.account.current = { index: 9, isMainAccount: true, created_at: (NOW - 3_600_000) / 1000 };
    useAppState.setState({ accountExistence: 'Exists', accountIndex: 9, userTier: 'standard' });
    layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences(), acceptedToS: true } });
  };

  it('asks once; closing tracks the dismissal, discards the pending invite and never asks again', async () => {
    const track = vi.spyOn(Analytics, 'track');
    freshAccount();
    localStorage.setItem('referralCode', 'FRIEND');
    localStorage.setItem('referralSource', 'x');
    syncStoredReferral(localStorage);
    const { unmount } = render(withQueries(<OnboardingChoice nowMs={() => NOW} />));
    await screen.findByTestId('onboarding-choice');
    expect(screen.getByTestId('onboarding-invite-note')).toBeTruthy();
    expect(track).toHaveBeenCalledWith('Onboarding Modal Viewed', { referred: true });
    fireEvent.click(screen.getByTestId('modal-close-button'));
    expect(track).toHaveBeenCalledWith('Tier Switch Dismissed');
    expect(layoutPreferencesStore.getState().layoutPreferences.closedAccountTierSwitch).toBe(true);
    expect([localStorage.getItem('referralCode'), localStorage.getItem('referralSource')]).toEqual([null, null]);
    unmount();
    render(withQueries(<OnboardingChoice nowMs={() => NOW} />));
    await act(async () => {});
    expect(screen.queryByTestId('onboarding-choice')).toBeNull();
  });

  it('posts a new type as an onboarding switch; an account past its first transactions is not asked', async () => {
    const track = vi.spyOn(Analytics, 'track');
    hoisted.changeAccountTier.mockResolvedValue({ code: 200 });
    freshAccount();
    const { unmount } = render(withQueries(<OnboardingChoice nowMs={() => NOW} />));
    await act(async () => void fireEvent.click(await screen.findByTestId('onboarding-plus')));
    await waitFor(() => expect(layoutPreferencesStore.getState().layoutPreferences.closedAccountTierSwitch).toBe(true));
    expect(hoisted.changeAccountTier).toHaveBeenCalledWith({ account_index: 9, new_tier: 'plus' });
    expect(track).toHaveBeenCalledWith('Tier Switched', { oldTier: 'standard', newTier: 'plus', onboarding: true, referralDiscount: false });
    unmount();

    freshAccount();
    hoisted.keyNonce.current = 3;
    render(withQueries(<OnboardingChoice nowMs={() => NOW} />));
    await act(async () => {});
    await act(async () => {});
    expect(screen.queryByTestId('onboarding-choice')).toBeNull();
  });
});
