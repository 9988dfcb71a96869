// The advanced-order fee in the page: the approval state and requirement of the selected account,
// the integrator fees its advanced orders carry, the re-read of a QR-login session, and the terms
// dialog whose button signs the approval with the wallet.
import { useEffect } from 'react';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { useAppState } from '../../core/state/app_state';
import { queryClient } from '../../core/state/query_client';
import { useSelectedAccount } from '../../core/state/data_hooks';
import { isPoolAccount } from '../../core/state/account_list';
import { useFeatureBlock } from '../../core/state/preference_hooks';
import { sendApproveIntegrator } from '../../core/signing/pipeline/operations';
import { core } from '../../core/init/init_common_package';
import { showToastFromError } from '../../app/errors/error_toasts';
import { requireWallet } from '../../wallet/wallet_services';
import { approvalRequirement, approvalState, feesConfigured, integratorFeesFor, ADVANCED_ORDER_FEE_TICKS } from './fee_approval';
import { approveAdvancedOrderFee, startApprovalReread, useFeeApprovalStore } from './fee_approval_flow';

export function useAdvancedOrderFee() {
  const account = useSelectedAccount();
  const accountIndex = useAppState((s) => s.accountIndex);
  const config = useAppState((s) => s.systemConfig);
  const tier = useAppState((s) => s.userTier);
  const isQrSession = useAppState((s) => !!s.preferences.mobileLoginL1Address);
  const block = useFeatureBlock();
  const localExpiry = useFeeApprovalStore((s) => s.expiries[accountIndex]);
  const approval = approvalState({ localExpiry, approvedIntegrators: account ? (account.approved_integrators ?? []) : undefined, config, now: Date.now() });
  const requirement = approvalRequirement({
    feesConfigured: feesConfigured(config),
    accessBlocked: block.isBlocked,
    isQrSession,
    isPoolAccount: isPoolAccount(account),
    tier,
    approval,
  });
  const integratorFees = integratorFeesFor({ config, tier, accessBlocked: block.isBlocked && !isQrSession, isQrSession, approval });
  return { approval, requirement, integratorFees, accountIndex, config };
}

/** While the approval is required on another device, the account is re-read on focus and every 15 s. */
export function useApprovalReread(requirement: string): void {
  useEffect(() => {
    if (requirement !== 'requiredElsewhere') return;
    return startApprovalReread({
      isFocused: () => document.hasFocus(),
      onFocus: (listener) => {
        window.addEventListener('focus', listener);
        return () => window.removeEventListener('focus', listener);
      },
      reread: () => void queryClient.invalidateQueries({ queryKey: ['account'] }),
    });
  }, [requirement]);
}

/** "New fees for advanced order types": the terms and the approval button. */
export function AdvancedOrderFeeDialog() {
  const open = useFeeApprovalStore((s) => s.dialogOpen);
  return open ? <FeeTermsDialog /> : null;
}
AdvancedOrderFeeDialog.displayName = 'AdvancedOrderFeeDialog';

function FeeTermsDialog() {
  const open = useFeeApprovalStore((s) => s.dialogOpen);
  const close = useFeeApprovalStore((s) => s.closeDialog);
  const { accountIndex, config, requirement } = useAdvancedOrderFee();
  const twapFee = useAppState((s) => s.userTier === 'standard');
  useApprovalReread(requirement);
  const approve = async () => {
    const ok = await approveAdvancedOrderFee(accountIndex, config, {
      send: (input) => sendApproveIntegrator(input),
      signMessage: (m) => requireWallet().signMessage(m),
      setLocalExpiry: (account, expiry) => useFeeApprovalStore.setState((s) => ({ expiries: { ...s.expiries, [account]: expiry } })),
      resetDismissedTerms: () => useAppState.getState().setPreference('dismissedPaidActionFeeTerms', false),
      refreshAccount: () => void queryClient.invalidateQueries({ queryKey: ['account'] }),
      report: (error, context) => core.captureException(error, { tags: { source: context } }),
      showError: (error) => void showToastFromError(error),
      now: () => Date.now(),
      schedule: (run, ms) => setTimeout(run, ms),
    });
    if (ok) close();
  };
  const fee = `${ADVANCED_ORDER_FEE_TICKS / 10_000}%`;
  return (
    <Modal
      open={open}
      onOpenChange={(o) => (o ? undefined : close())}
      title={tr('paid_action_fee_modal_title', 'New fees for advanced order types')}
      dataTestId="advanced-fee-dialog"
      buttons={
        requirement === 'requiredElsewhere'
          ? []
          : [<Button key="approve" variant="primary" text={tr('enable_advanced_order_types', 'Enable Advanced Order Types')} dataTestId="advanced-fee-approve" onClick={() => void approve()} />]
      }
    >
      <div className="flex flex-col gap-2 text-sm">
        <p>
          {twapFee
            ? tr('paid_action_fee_terms_intro_with_twap', 'Advanced order types (RFQ, TWAP and strategies) carry a {{fee}} fee on Standard Accounts.', { fee })
            : tr('paid_action_fee_terms_intro', 'Advanced order types (RFQ and strategies) carry a {{fee}} fee on Standard Accounts.', { fee })}
        </p>
        <p>{tr('paid_action_fee_terms_plus', 'Plus and Premium accounts pay no extra fee.')}</p>
        {requirement === 'requiredElsewhere' ? (
          <p data-testid="advanced-fee-elsewhere">
            {tr('paid_action_fee_approve_elsewhere', 'RFQ includes a {{fee}} fee on Standard Accounts. To use it, approve the fee on the device where your wallet is connected, then come back here.', { fee })}
          </p>
        ) : (
          <p>{tr('paid_action_fee_terms_sign', 'Sign once with your wallet to approve the fee.')}</p>
        )}
      </div>
    </Modal>
  );
}
FeeTermsDialog.displayName = 'FeeTermsDialog';
