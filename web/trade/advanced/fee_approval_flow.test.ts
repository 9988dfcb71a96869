import { afterEach, describe, expect, it, vi } from 'vitest';
import { approveAdvancedOrderFee, revokeAdvancedOrderFee, startApprovalReread, type ApprovalDeps } from './fee_approval_flow';

const config = { fee_collector_account_index: 3, max_integrator_perps_taker_fee: 1000, max_integrator_perps_maker_fee: 1000, max_integrator_spot_taker_fee: 10000, max_integrator_spot_maker_fee: 10000 };
const NOW = 1_800_000_000_000;

function deps(send: ApprovalDeps['send'] = vi.fn(async () => ({}))) {
  return {
    send: vi.fn(send),
    signMessage: vi.fn(async () => '0xsig'),
    setLocalExpiry: vi.fn(),
    resetDismissedTerms: vi.fn(),
    refreshAccount: vi.fn(),
    report: vi.fn(),
    showError: vi.fn(),
    now: () => NOW,
    schedule: (run: () => void, ms: number) => setTimeout(run, ms),
  };
}

afterEach(() => vi.useRealTimers());

describe('advanced-order fee approval', () => {
  it('approves at the system maxima for 365 days, records it here and re-reads the account 1,000 ms later', async () => {
    vi.useFakeTimers();
    const d = deps();
    expect(await approveAdvancedOrderFee(7, config, d)).toBe(true);
    expect(d.send).toHaveBeenCalledWith({
      accountIndex: 7,
      integratorAccountIndex: 3,
      maxPerpsTakerFee: 1000,
      maxPerpsMakerFee: 1000,
      maxSpotTakerFee: 10000,
      maxSpotMakerFee: 10000,
      approvalExpiry: NOW + 365 * 86_400_000,
      signMessage: d.signMessage,
    });
    expect(d.setLocalExpiry).toHaveBeenCalledWith(7, NOW + 365 * 86_400_000);
    expect(d.resetDismissedTerms).toHaveBeenCalled();
    vi.advanceTimersByTime(999);
    expect(d.refreshAccount).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(d.refreshAccount).toHaveBeenCalledTimes(1);
  });

  it('a refused signature is reported and shown and records nothing', async () => {
    const error = new Error('User rejected the request');
    const d = deps(async () => Promise.reject(error));
    expect(await approveAdvancedOrderFee(7, config, d)).toBe(false);
    expect(d.report).toHaveBeenCalledWith(error, 'useApproveIntegratorMutation');
    expect(d.showError).toHaveBeenCalledWith(error);
    expect(d.setLocalExpiry).not.toHaveBeenCalled();
  });

  it('revoking sends zero fees and expiry and records 0 here', async () => {
    const d = deps();
    await revokeAdvancedOrderFee(7, config, d);
    expect(d.send).toHaveBeenCalledWith(expect.objectContaining({ maxPerpsTakerFee: 0, maxSpotMakerFee: 0, approvalExpiry: 0 }));
    expect(d.setLocalExpiry).toHaveBeenCalledWith(7, 0);
  });

  it('a QR-login session re-reads the account every 15 s while focused and on focus, until stopped', () => {
    vi.useFakeTimers();
    let focused = true;
    let focusListener: () => void = () => {};
    const reread = vi.fn();
    const stop = startApprovalReread({ isFocused: () => focused, onFocus: (l) => ((focusListener = l), () => (focusListener = () => {})), reread });
    vi.advanceTimersByTime(15_000);
    expect(reread).toHaveBeenCalledTimes(1);
    focused = false;
    vi.advanceTimersByTime(30_000);
    expect(reread).toHaveBeenCalledTimes(1);
    focusListener();
    expect(reread).toHaveBeenCalledTimes(2);
    stop();
    focused = true;
    vi.advanceTimersByTime(60_000);
    focusListener();
    expect(reread).toHaveBeenCalledTimes(2);
  });
});
