// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { toast as host } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Analytics } from '../../services/analytics';
import type { StrategyGuard } from '../../services/app_parts';
import { useAppState } from '../../core/state/app_state';
import { useFeeApprovalStore } from '../../trade/advanced/fee_approval_flow';
import { defaultLayoutPreferences, layoutPreferencesStore } from '../../services/layout/layout_preferences';

const hoisted = vi.hoisted(() => ({ requirement: { current: 'required' as string }, approve: vi.fn(), mainAccount: { current: undefined as { created_at: number } | undefined } }));

vi.mock('../../trade/advanced/AdvancedOrderFee', () => ({
  useAdvancedOrderFee: () => ({ accountIndex: 9, config: {}, requirement: hoisted.requirement.current }),
  useApprovalReread: () => {},
}));
vi.mock('../../trade/advanced/fee_approval_flow', async (load) => ({ ...(await load<object>()), approveAdvancedOrderFee: hoisted.approve }));
vi.mock('../../core/state/data_hooks', async (load) => ({ ...(await load<object>()), useAccountList: () => ({ mainAccount: hoisted.mainAccount.current }) }));

const { PaidActionFeeTermsDialog, PaidActionTermsAutoOpen, offerPlusUpsell } = await import('./PaidActionTerms');
const { provideAppParts } = await import('../../services/app_parts');
const { buildSettings } = await import('../../services/build_settings');
const { TermsDialog } = await import('./TermsDialog');

const initial = useAppState.getState();

beforeEach(() => {
  useAppState.setState({ ...initial, accountExistence: 'Exists', userTier: 'standard' }, true);
  layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences() } });
  useFeeApprovalStore.setState({ dialogOpen: false, dialogSource: null });
  hoisted.requirement.current = 'required';
  hoisted.approve.mockReset();
  hoisted.mainAccount.current = undefined;
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('paid-action fee terms dialog', () => {
  it('tracks the view by source, states both fees, opens the type switch, and cancel tracks and closes', () => {
    const track = vi.spyOn(Analytics, 'track');
    render(<PaidActionFeeTermsDialog />);
    expect(screen.queryByTestId('advanced-fee-dialog')).toBeNull();
    act(() => useFeeApprovalStore.getState().openDialog('rfq'));
    expect(track).toHaveBeenCalledWith('Paid Action Fee Terms Viewed', { source: 'rfq' });
    // the built-in Standard type pays a TWAP fee of 100 ticks
    expect(screen.getByTestId('paid-action-terms-text').textContent).toContain('carry a 0.01% fee on Standard Accounts, and TWAP orders a 0.01% fee');
    fireEvent.click(screen.getByTestId('paid-action-terms-switch'));
    expect(track).toHaveBeenCalledWith('Tier Switch Button Clicked', { source: 'paid_action_fee_terms' });
    expect(useAppState.getState().showAccountTierSwitch).toBe(true);
    fireEvent.click(screen.getByTestId('advanced-fee-cancel'));
    expect(track).toHaveBeenCalledWith('Paid Action Fee Terms Dismissed', { source: 'rfq' });
    expect(useFeeApprovalStore.getState().dialogOpen).toBe(false);
  });

  it('Agree & Sign closes only after the approval went through; a QR session gets no sign button', async () => {
    let finish: (ok: boolean) => void = () => {};
    hoisted.approve.mockImplementation(() => new Promise<boolean>((r) => (finish = r)));
    useFeeApprovalStore.getState().openDialog('strategy');
    const { unmount } = render(<PaidActionFeeTermsDialog />);
    fireEvent.click(screen.getByTestId('advanced-fee-approve'));
    // while signing it cannot be cancelled
    expect((screen.getByTestId('advanced-fee-cancel') as HTMLButtonElement).disabled).toBe(true);
    await act(async () => finish(false));
    expect(useFeeApprovalStore.getState().dialogOpen).toBe(true);
    hoisted.approve.mockResolvedValue(true);
    await act(async () => void fireEvent.click(screen.getByTestId('advanced-fee-approve')));
    await waitFor(() => expect(useFeeApprovalStore.getState().dialogOpen).toBe(false));
    expect(hoisted.approve).toHaveBeenCalledWith(9, {}, expect.anything());
    unmount();

    hoisted.requirement.current = 'requiredElsewhere';
    useFeeApprovalStore.getState().openDialog('rfq');
    render(<PaidActionFeeTermsDialog />);
    expect(screen.getByTestId('advanced-fee-elsewhere')).toBeTruthy();
    expect(screen.queryByTestId('advanced-fee-approve')).toBeNull();
  });
});

describe('terms of service with the fee terms', () => {
  it('signing accepts the terms; a failed signature keeps the dialog', async () => {
    const track = vi.spyOn(Analytics, 'track');
    const sign = vi.fn().mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    render(<TermsDialog termsUrl="https://terms.test" feeTerms={{ signing: false, sign }} />);
    expect(track).toHaveBeenCalledWith('Paid Action Fee Terms Viewed', { source: 'tos_modal' });
    await act(async () => void fireEvent.click(screen.getByTestId('tos-fee-terms-sign')));
    expect(layoutPreferencesStore.getState().layoutPreferences.acceptedToS).toBe(false);
    expect(track).not.toHaveBeenCalledWith('ToS Accepted', expect.anything());
    await act(async () => void fireEvent.click(screen.getByTestId('tos-fee-terms-sign')));
    expect(layoutPreferencesStore.getState().layoutPreferences.acceptedToS).toBe(true);
    expect(track).toHaveBeenCalledWith('ToS Accepted', { method: 'fee_terms_signature' });
    expect(screen.queryByTestId('tos-fee-terms')).toBeNull();
  });

  it('closing puts the fee terms off (tracked); nothing closes while a signature is pending', () => {
    const track = vi.spyOn(Analytics, 'track');
    const { rerender } = render(<TermsDialog termsUrl="https://terms.test" feeTerms={{ signing: true, sign: vi.fn() }} />);
    fireEvent.keyDown(screen.getByTestId('tos-fee-terms'), { key: 'Escape' });
    expect(useAppState.getState().preferences.dismissedPaidActionFeeTerms).toBe(false);
    rerender(<TermsDialog termsUrl="https://terms.test" feeTerms={{ signing: false, sign: vi.fn() }} />);
    fireEvent.click(screen.getByTestId('modal-close-button'));
    expect(useAppState.getState().preferences.dismissedPaidActionFeeTerms).toBe(true);
    expect(track).toHaveBeenCalledWith('Paid Action Fee Terms Dismissed', { source: 'tos_modal' });
    // the terms themselves still wait for their acceptance
    rerender(<TermsDialog termsUrl="https://terms.test" feeTerms={null} />);
    expect(screen.getByTestId('tos-modal')).toBeTruthy();
  });
});

describe('stopping running strategies before the fee signature of the terms', () => {
  // the strategy engine's guard as the page provides it at start
  const registerStrategyGuard = (guard: StrategyGuard) => {
    provideAppParts({ guardStrategies: guard });
    return () => provideAppParts({ guardStrategies: undefined });
  };

  it('signs only once the strategies have stopped, holds the dialog meanwhile, and signs nothing when the stop fails', async () => {
    const steps: string[] = [];
    let stopped: () => void = () => {};
    const unguard = registerStrategyGuard(async (action) => {
      steps.push('stop');
      await new Promise<void>((r) => (stopped = r));
      steps.push('stopped');
      return action();
    });
    try {
      const sign = vi.fn(async () => {
        steps.push('sign');
        return true;
      });
      render(<TermsDialog termsUrl="https://terms.test" feeTerms={{ signing: false, sign }} />);
      await act(async () => void fireEvent.click(screen.getByTestId('tos-fee-terms-sign')));
      expect(steps).toEqual(['stop']);
      // while the strategies stop, the dialog neither signs twice nor closes
      expect((screen.getByTestId('tos-fee-terms-sign') as HTMLButtonElement).disabled).toBe(true);
      fireEvent.keyDown(screen.getByTestId('tos-fee-terms'), { key: 'Escape' });
      expect(useAppState.getState().preferences.dismissedPaidActionFeeTerms).toBe(false);
      await act(async () => stopped());
      expect(steps).toEqual(['stop', 'stopped', 'sign']);
      expect(layoutPreferencesStore.getState().layoutPreferences.acceptedToS).toBe(true);
    } finally {
      unguard();
    }
    cleanup();
    layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences() } });
    const refuse = registerStrategyGuard(() => Promise.reject(new Error('strategies still running')));
    try {
      const sign = vi.fn(async () => true);
      render(<TermsDialog termsUrl="https://terms.test" feeTerms={{ signing: false, sign }} />);
      await act(async () => void fireEvent.click(screen.getByTestId('tos-fee-terms-sign')));
      expect(sign).not.toHaveBeenCalled();
      expect(layoutPreferencesStore.getState().layoutPreferences.acceptedToS).toBe(false);
      expect((screen.getByTestId('tos-fee-terms-sign') as HTMLButtonElement).disabled).toBe(false);
    } finally {
      refuse();
    }
  });
});

describe('the fee terms opening by themselves', () => {
  const DAY = 86_400_000;
  const NOW = Date.UTC(2026, 11, 15, 12);
  const accept = () => layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences(), acceptedToS: true } });

  it('open for a signed-in account 3 days old that must approve, until put off', () => {
    accept();
    const cases: [string, { ageMs: number | null; requirement?: string; dismissed?: boolean; existence?: 'Exists' | 'KeysDontMatch' }, boolean][] = [
      ['3 days old', { ageMs: 3 * DAY }, true],
      ['a minute short of 3 days', { ageMs: 3 * DAY - 60_000 }, false],
      ['a new account', { ageMs: 60_000 }, false],
      ['creation time unknown', { ageMs: null }, false],
      ['put off before', { ageMs: 10 * DAY, dismissed: true }, false],
      ['approval already made', { ageMs: 10 * DAY, requirement: 'notRequired' }, false],
      ['a QR-login session', { ageMs: 10 * DAY, requirement: 'requiredElsewhere' }, false],
      ['not signed in', { ageMs: 10 * DAY, existence: 'KeysDontMatch' }, false],
    ];
    for (const [name, c, opens] of cases) {
      useFeeApprovalStore.setState({ dialogOpen: false, dialogSource: null });
      hoisted.requirement.current = c.requirement ?? 'required';
      hoisted.mainAccount.current = c.ageMs === null ? undefined : { created_at: Math.floor((NOW - c.ageMs) / 1000) };
      useAppState.setState({ accountExistence: c.existence ?? 'Exists' });
      useAppState.getState().setPreference('dismissedPaidActionFeeTerms', c.dismissed ?? false);
      render(<PaidActionTermsAutoOpen now={() => NOW} />);
      expect(useFeeApprovalStore.getState().dialogOpen, name).toBe(opens);
      cleanup();
    }
  });

  it('putting off the opened terms keeps them closed; a dialog a feature opened does not; none while the terms of service wait', () => {
    accept();
    const track = vi.spyOn(Analytics, 'track');
    hoisted.mainAccount.current = { created_at: Math.floor((NOW - 5 * DAY) / 1000) };
    const { rerender } = render(
      <>
        <PaidActionTermsAutoOpen now={() => NOW} />
        <PaidActionFeeTermsDialog />
      </>,
    );
    expect(track).toHaveBeenCalledWith('Paid Action Fee Terms Viewed', { source: 'terms' });
    fireEvent.click(screen.getByTestId('advanced-fee-cancel'));
    expect(useAppState.getState().preferences.dismissedPaidActionFeeTerms).toBe(true);
    rerender(
      <>
        <PaidActionTermsAutoOpen now={() => NOW + 1} />
        <PaidActionFeeTermsDialog />
      </>,
    );
    expect(screen.queryByTestId('advanced-fee-dialog')).toBeNull();
    // a feature's dialog, cancelled, leaves the automatic opening as it was
    useAppState.getState().setPreference('dismissedPaidActionFeeTerms', false);
    cleanup();
    useFeeApprovalStore.getState().openDialog('rfq');
    render(<PaidActionFeeTermsDialog />);
    fireEvent.click(screen.getByTestId('advanced-fee-cancel'));
    expect(useAppState.getState().preferences.dismissedPaidActionFeeTerms).toBe(false);
    cleanup();
    // with a terms page and the terms not yet accepted, the terms of service ask for the signature
    layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences() } });
    const terms = buildSettings.outside.terms;
    buildSettings.outside.terms = 'https://terms.test';
    try {
      render(<PaidActionTermsAutoOpen now={() => NOW} />);
      expect(useFeeApprovalStore.getState().dialogOpen).toBe(false);
    } finally {
      buildSettings.outside.terms = terms;
    }
  });
});

describe('the Plus offer after an approval', () => {
  it('offers Plus when its taker fee is below the fee, at most once per 30 days; dismissing is tracked', () => {
    const track = vi.spyOn(Analytics, 'track');
    const custom = vi.spyOn(host, 'custom');
    const T = Date.UTC(2026, 11, 15);
    // the built-in Plus type pays 0.005% as taker, below the 0.01% fee
    expect(offerPlusUpsell(T)).toBe(true);
    expect(useAppState.getState().preferences.paidActionPlusUpsellPromptedAt).toBe(T);
    expect(offerPlusUpsell(T + 29 * 86_400_000)).toBe(false);
    expect(offerPlusUpsell(T + 30 * 86_400_000)).toBe(true);
    expect(custom).toHaveBeenCalledTimes(2);
    const card = render(<>{(custom.mock.calls[0]![0] as (id: string) => React.ReactNode)('x')}</>);
    expect(card.getByTestId('toast-plus-upsell').textContent).toContain('Plus accounts pay 0.005% on advanced order types instead of the 0.01% fee.');
    fireEvent.click(card.getByTestId('notification-close-button'));
    expect(track).toHaveBeenCalledWith('Paid Action Plus Upsell Dismissed');
    fireEvent.click(card.getByTestId('plus-upsell-switch'));
    expect(track).toHaveBeenCalledWith('Tier Switch Button Clicked', { source: 'paid_action_plus_upsell' });
    expect(useAppState.getState().showAccountTierSwitch).toBe(true);
    // a Plus type at the fee itself is no offer
    const live = useAppState.getState().feeTiers;
    const table = { user_tiers: [['standard', 0], ['plus', 100], ['premium', 280]].map(([name, taker]) => ({ name, taker_fee_ticks: taker, maker_fee_ticks: 0, required_qrv_stakes: '0', required_volume: '0' })) };
    useAppState.setState({ feeTiers: table as never });
    try {
      expect(offerPlusUpsell(T + 90 * 86_400_000)).toBe(false);
    } finally {
      useAppState.setState({ feeTiers: live });
    }
  });
});
