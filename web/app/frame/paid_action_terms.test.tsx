import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Analytics } from '../../content/analytics';
import { useAppState } from '../../core/state/app_state';
import { useFeeApprovalStore } from '../../trade/advanced/fee_approval_flow';
import { defaultLayoutPreferences, layoutPreferencesStore } from '../layout/layout_preferences';

const hoisted = vi.hoisted(() => ({ requirement: { current: 'required' as string }, approve: vi.fn() }));

vi.mock('../../trade/advanced/AdvancedOrderFee', () => ({
  useAdvancedOrderFee: () => ({ accountIndex: 9, config: {}, requirement: hoisted.requirement.current }),
  useApprovalReread: () => {},
}));
vi.mock('../../trade/advanced/fee_approval_flow', async (load) => ({ ...(await load<object>()), approveAdvancedOrderFee: hoisted.approve }));

const { PaidActionFeeTermsDialog } = await import('./PaidActionTerms');
const { TermsDialog } = await import('./TermsDialog');

const initial = useAppState.getState();

beforeEach(() => {
  useAppState.setState({ ...initial, accountExistence: 'Exists', userTier: 'standard' }, true);
  layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences() } });
  useFeeApprovalStore.setState({ dialogOpen: false, dialogSource: null });
  hoisted.requirement.current = 'required';
  hoisted.approve.mockReset();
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
