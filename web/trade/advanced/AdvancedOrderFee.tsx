// The advanced-order fee in the page: the approval state and requirement of the selected account,
// the integrator fees its advanced orders carry and the re-read of a QR-login session. The terms
// dialog that signs the approval is one of the page's global prompts.
import { useEffect } from 'react';
import { useAppState } from '../../core/state/app_state';
import { queryClient } from '../../core/state/query_client';
import { useSelectedAccount } from '../../core/state/data_hooks';
import { isPoolAccount } from '../../core/state/account_list';
import { useFeatureBlock } from '../../core/state/preference_hooks';
import { approvalRequirement, approvalState, feesConfigured, integratorFeesFor } from './fee_approval';
import { startApprovalReread, useFeeApprovalStore } from './fee_approval_flow';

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
