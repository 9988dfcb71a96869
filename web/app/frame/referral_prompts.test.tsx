// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { MemoryRouter, useLocation } from 'react-router';
import { Toaster, toast as host } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Analytics } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { defaultLayoutPreferences, layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { REFERRAL_CODE_KEY, REFERRAL_SOURCE_KEY, referralSignature, syncStoredReferral } from './referral_intake';

const WALLET = '0x00000000000000000000000000000000000000aB';
const NOW = 1_800_000_000_000;

const hoisted = vi.hoisted(() => ({
  account: { current: undefined as object | undefined },
  keyNonce: { current: 5 },
  eligible: { current: false },
  usedCode: { current: '' },
  referralUse: vi.fn(),
  changeAccountTier: vi.fn(),
}));

vi.mock('../../wallet/account_hooks', () => ({ useGeoFlag: () => false }));
vi.mock('../../core/signing/pipeline/services', () => ({ multipart: () => ({ changeAccountTier: hoisted.changeAccountTier }) }));
vi.mock('../../core/state/data_hooks', () => ({ useSelectedAccount: () => hoisted.account.current, useAccountList: () => ({ subAccounts: [] }) }));
vi.mock('../../core/state/query_client', async (load) => ({
  ...(await load<object>()),
  apiGroup: () => ({
    apikeys: async () => ({ api_keys: [{ api_key_index: 0, nonce: hoisted.keyNonce.current }] }),
    referralUserReferrals: async () => ({ code: 200, used_code: hoisted.usedCode.current, l1_eligible: hoisted.eligible.current, cursor: '', totals: {}, referrals: [] }),
    referralUse: hoisted.referralUse,
    guildByReferralCode: async () => ({ code: 200 }),
  }),
}));

const { InviteLandingDialog, ReferralDiscountPrompt } = await import('./ReferralPrompts');
const { OnboardingChoice } = await import('./AccountPrompts');

const initial = useAppState.getState();
const toasts = () => document.body.textContent ?? '';

function LocationProbe() {
  return <output data-testid="location">{useLocation().search}</output>;
}

let client = new QueryClient();

function renderWith(node: ReactNode, path = '/trade?referral=FRIEND7&source=x') {
  window.history.replaceState(null, '', path);
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <MemoryRouter initialEntries={[path]}>
      <QueryClientProvider client={client}>{node}</QueryClientProvider>
      <Toaster />
      <LocationProbe />
    </MemoryRouter>,
  );
}

function storeInvite(code = 'FRIEND7', source = 'x') {
  localStorage.setItem(REFERRAL_CODE_KEY, code);
  localStorage.setItem(REFERRAL_SOURCE_KEY, source);
  syncStoredReferral(localStorage);
}

/**
 * Waits until no query of the last render is still asking, then lets the query client tell the
 * views (it does so on a timer) and the views render it: what a dialog shows after this is what the
 * answers make of it, on a loaded machine too.
 */
async function settled() {
  await waitFor(() => expect(client.isFetching()).toBe(0));
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

/** A signed-in main account, terms accepted, type switch closed. */
function signedIn(tier: 'standard' | 'plus' | 'premium' = 'standard') {
  hoisted.account.current = { index: 9, isMainAccount: true, created_at: (NOW - 30 * 86_400_000) / 1000 };
  useAppState.setState({ accountExistence: 'Exists', accountIndex: 9, l1Address: WALLET, userTier: tier });
  layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences(), acceptedToS: true, closedAccountTierSwitch: true } });
}

beforeEach(() => {
  useAppState.setState(initial, true);
  layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences() } });
  localStorage.clear();
  syncStoredReferral(localStorage);
  hoisted.account.current = undefined;
  hoisted.keyNonce.current = 5;
  hoisted.eligible.current = false;
  hoisted.usedCode.current = '';
  hoisted.referralUse.mockReset().mockResolvedValue({ code: 200 });
  hoisted.changeAccountTier.mockReset().mockResolvedValue({ code: 200 });
});

afterEach(() => {
  cleanup();
  host.dismiss();
  vi.restoreAllMocks();
});

describe('invite landing dialog', () => {
  it('without a wallet: the login toast and the dialog once; with a signed-in wallet it opens again and applies the code', async () => {
    const track = vi.spyOn(Analytics, 'track');
    storeInvite();
    useAppState.setState({ accountExistence: 'NoWallet', l1Address: '' });
    renderWith(<InviteLandingDialog />);
    await screen.findByTestId('invite-landing');
    expect(screen.getByTestId('invite-landing-code').textContent).toBe('FRIEND7');
    expect(screen.getByTestId('invite-landing-connect')).toBeTruthy();
    await waitFor(() => expect(toasts()).toContain('Connect your wallet to use your invite code'));
    // not ready: putting it off keeps the code
    fireEvent.click(screen.getByTestId('invite-landing-later'));
    expect(screen.queryByTestId('invite-landing')).toBeNull();
    expect(localStorage.getItem(REFERRAL_CODE_KEY)).toBe('FRIEND7');
    // the account state changing without a wallet does not open it again
    act(() => useAppState.setState({ accountExistence: 'NoWallet' }));
    expect(screen.queryByTestId('invite-landing')).toBeNull();

    act(() => signedIn());
    await waitFor(() => expect(screen.getByTestId('invite-landing-apply').textContent).toBe('Apply'));
    await waitFor(() => expect(toasts()).not.toContain('Connect your wallet to use your invite code'));
    await act(async () => void fireEvent.click(screen.getByTestId('invite-landing-apply')));
    await waitFor(() => expect(screen.queryByTestId('invite-landing')).toBeNull());
    expect(hoisted.referralUse).toHaveBeenCalledWith({
      l1_address: WALLET,
      referral_code: 'FRIEND7',
      discord: '',
      telegram: '',
      x: '',
      signature: referralSignature(WALLET, 'FRIEND7', 'quarvel-referral-v1'),
      source: 'x',
    });
    expect(localStorage.getItem(REFERRAL_CODE_KEY)).toBeNull();
    expect(screen.getByTestId('location').textContent).toBe('');
    expect(track).toHaveBeenCalledWith('Invite Code Used', { referralCode: 'FRIEND7', source: 'x' });
    expect(hoisted.changeAccountTier).not.toHaveBeenCalled();
  });

  it.each([
    ['terms not accepted', { acceptedToS: false }, false],
    ['a new account whose type switch is still open', { closedAccountTierSwitch: false }, false],
    ['an account past its first days with the switch open', { closedAccountTierSwitch: false, oldAccount: true }, true],
  ])('%s: ready to apply = %s', async (_name, change, ready) => {
    signedIn();
    const { oldAccount, ...prefs } = change as { oldAccount?: boolean; acceptedToS?: boolean; closedAccountTierSwitch?: boolean };
    hoisted.keyNonce.current = oldAccount ? 5 : 1;
    hoisted.account.current = { index: 9, isMainAccount: true, created_at: (Date.now() - (oldAccount ? 30 * 86_400_000 : 3_600_000)) / 1000 };
    layoutPreferencesStore.setState({ layoutPreferences: { ...layoutPreferencesStore.getState().layoutPreferences, ...prefs } });
    storeInvite();
    renderWith(<InviteLandingDialog />);
    await screen.findByTestId('invite-landing');
    await settled();
    const apply = screen.getByTestId('invite-landing-apply') as HTMLButtonElement;
    expect(!apply.disabled).toBe(ready);
  });

  it('dismissing while ready discards the code; an eligible Standard account gets the discount form, counted per view', async () => {
    const track = vi.spyOn(Analytics, 'track');
    signedIn();
    storeInvite();
    const { unmount } = renderWith(<InviteLandingDialog />);
    await screen.findByTestId('invite-landing');
    fireEvent.click(screen.getByTestId('invite-landing-later'));
    expect(localStorage.getItem(REFERRAL_CODE_KEY)).toBeNull();
    expect(track).toHaveBeenCalledWith('Invite Code Discarded', { referralCode: 'FRIEND7', source: 'x' });
    await waitFor(() => expect(toasts()).toContain('Invite not applied'));
    unmount();

    hoisted.eligible.current = true;
    storeInvite('PAL9');
    renderWith(<InviteLandingDialog />);
    await waitFor(() => expect(screen.getByTestId('invite-landing-apply').textContent).toBe('Apply referral code and discount'));
    expect(layoutPreferencesStore.getState().layoutPreferences.referralDiscountPrompts[WALLET.toLowerCase()]?.views).toBe(1);
    expect(track).toHaveBeenCalledWith('Referral Discount Modal Viewed', { audience: 'existing', entry: 'invite_landing', tier: 'standard', viewCount: 1 });
    await act(async () => void fireEvent.click(screen.getByTestId('invite-landing-apply')));
    await waitFor(() => expect(hoisted.changeAccountTier).toHaveBeenCalledWith({ account_index: 9, new_tier: 'premium' }));
    expect(hoisted.referralUse.mock.calls[0]![0]).toMatchObject({ referral_code: 'PAL9' });
  });

  it('a final rejection discards the code; another failure keeps it for a retry', async () => {
    signedIn();
    hoisted.referralUse.mockResolvedValueOnce({ code: 500, message: 'busy' });
    storeInvite();
    renderWith(<InviteLandingDialog />);
    await act(async () => void fireEvent.click(await screen.findByTestId('invite-landing-apply')));
    await waitFor(() => expect(hoisted.referralUse).toHaveBeenCalledTimes(1));
    expect(localStorage.getItem(REFERRAL_CODE_KEY)).toBe('FRIEND7');
    expect(screen.getByTestId('invite-landing')).toBeTruthy();
    hoisted.referralUse.mockResolvedValueOnce({ code: 29404, message: 'referral code not found' });
    await act(async () => void fireEvent.click(screen.getByTestId('invite-landing-apply')));
    await waitFor(() => expect(localStorage.getItem(REFERRAL_CODE_KEY)).toBeNull());
    await waitFor(() => expect(screen.queryByTestId('invite-landing')).toBeNull());
  });
});

describe('new account type choice with an invite', () => {
  it('an eligible wallet gets the discount form: Start trading applies the code, then switches to Premium', async () => {
    const track = vi.spyOn(Analytics, 'track');
    hoisted.eligible.current = true;
    hoisted.keyNonce.current = 1;
    hoisted.account.current = { index: 9, isMainAccount: true, created_at: (NOW - 3_600_000) / 1000 };
    useAppState.setState({ accountExistence: 'Exists', accountIndex: 9, l1Address: WALLET, userTier: 'standard' });
    layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences(), acceptedToS: true } });
    storeInvite();
    renderWith(<OnboardingChoice nowMs={() => NOW} />);
    await act(async () => void fireEvent.click(await screen.findByTestId('onboarding-discount-start')));
    await waitFor(() => expect(layoutPreferencesStore.getState().layoutPreferences.closedAccountTierSwitch).toBe(true));
    expect(track).toHaveBeenCalledWith('Referral Discount Modal Viewed', { audience: 'new' });
    expect(hoisted.referralUse).toHaveBeenCalledTimes(1);
    expect(hoisted.changeAccountTier).toHaveBeenCalledWith({ account_index: 9, new_tier: 'premium' });
    expect(track).toHaveBeenCalledWith('Tier Switched', { oldTier: 'standard', newTier: 'premium', onboarding: true, referralDiscount: true });
    expect(hoisted.referralUse.mock.invocationCallOrder[0]!).toBeLessThan(hoisted.changeAccountTier.mock.invocationCallOrder[0]!);
  });
});

describe('referral discount prompt', () => {
  it('asks a Standard account that joined with a code; a close holds for this page load, "Don\'t show again" for good', async () => {
    signedIn();
    hoisted.eligible.current = true;
    hoisted.usedCode.current = 'FRIEND7';
    const pageStart = Date.now() - 1_000;
    const { unmount } = renderWith(<ReferralDiscountPrompt pageStart={pageStart} />, '/portfolio');
    await screen.findByTestId('referral-discount-prompt');
    fireEvent.click(screen.getByTestId('modal-close-button'));
    const record = () => layoutPreferencesStore.getState().layoutPreferences.referralDiscountPrompts[WALLET.toLowerCase()];
    expect(record()).toMatchObject({ views: 1, optedOut: false });
    expect(record()!.closedAt).toBeGreaterThanOrEqual(pageStart);
    expect(screen.queryByTestId('referral-discount-prompt')).toBeNull();
    unmount();

    // the next page load asks again; this time the box is ticked
    const { unmount: unmount2 } = renderWith(<ReferralDiscountPrompt pageStart={Date.now() + 1} />, '/portfolio');
    await screen.findByTestId('referral-discount-prompt');
    fireEvent.click(screen.getByTestId('referral-discount-dont-show'));
    fireEvent.click(screen.getByTestId('modal-close-button'));
    expect(record()).toMatchObject({ views: 2, optedOut: true });
    unmount2();
    renderWith(<ReferralDiscountPrompt pageStart={Date.now() + 1} />, '/portfolio');
    await settled();
    expect(screen.queryByTestId('referral-discount-prompt')).toBeNull();
  });

  it.each<[string, { usedCode?: string; eligible?: boolean; stored?: boolean }]>([
    ['a wallet without a used code', { usedCode: '' }],
    ['an address the exchange does not count as eligible', { eligible: false }],
    ['a pending invite code', { stored: true }],
  ])('stays away from %s', async (_name, change) => {
    signedIn();
    hoisted.eligible.current = change.eligible ?? true;
    hoisted.usedCode.current = change.usedCode ?? 'FRIEND7';
    if (change.stored) storeInvite();
    renderWith(<ReferralDiscountPrompt pageStart={0} />, '/portfolio');
    await settled();
    expect(screen.queryByTestId('referral-discount-prompt')).toBeNull();
  });

  it('Apply discount switches to Premium and opts the address out; a Premium account is opted out by itself', async () => {
    signedIn();
    hoisted.eligible.current = true;
    hoisted.usedCode.current = 'FRIEND7';
    const { unmount } = renderWith(<ReferralDiscountPrompt pageStart={0} />, '/portfolio');
    await act(async () => void fireEvent.click(await screen.findByTestId('referral-discount-apply')));
    await waitFor(() => expect(layoutPreferencesStore.getState().layoutPreferences.referralDiscountPrompts[WALLET.toLowerCase()]?.optedOut).toBe(true));
    expect(hoisted.changeAccountTier).toHaveBeenCalledWith({ account_index: 9, new_tier: 'premium' });
    unmount();

    signedIn('premium');
    renderWith(<ReferralDiscountPrompt pageStart={0} />, '/portfolio');
    await waitFor(() => expect(layoutPreferencesStore.getState().layoutPreferences.referralDiscountPrompts[WALLET.toLowerCase()]?.optedOut).toBe(true));
    expect(screen.queryByTestId('referral-discount-prompt')).toBeNull();
  });
});
