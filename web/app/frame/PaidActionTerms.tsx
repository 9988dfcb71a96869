// The fee terms of advanced order types on Standard accounts: the dialog that features open through
// the approval store (RFQ, strategies) and that opens by itself for accounts a few days old, the
// terms text it shares with the terms-of-service dialog (which asks for the same signature when
// the account still has to approve the fee), and the Plus offer after an approval.
import { useEffect, useState } from 'react';
import { toast as host } from 'sonner';
import { Analytics } from '../../services/analytics';
import { core } from '../../core/init/init_common_package';
import { sendApproveIntegrator } from '../../core/signing/pipeline/operations';
import { useAppState } from '../../core/state/app_state';
import { formatPercent } from '../../core/state/calc/format';
import { selectFeeTierConfigs } from '../../core/state/fee_selectors';
import { queryClient } from '../../core/state/query_client';
import { ADVANCED_ORDER_FEE_TICKS, shouldAutoOpenTerms, shouldOfferPlusUpsell, type FeeSystemConfig } from '../../trade';
import { approveAdvancedOrderFee, useFeeApprovalStore } from '../../trade';
import { useAdvancedOrderFee, useApprovalReread } from '../../trade';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { ToastCard, ToastFooter, ToastHeader } from '../../ui/components/toasts';
import { useAccountList } from '../../core/state/data_hooks';
import { tr } from '../../ui/i18n';
import { requireWallet } from '../../wallet';
import { buildSettings } from '../../services/build_settings';
import { showToastFromError } from '../../services/errors/error_toasts';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { accountCreatedAtMs } from './account_prompt_hooks';
import { ExternalLink } from './rich_texts';

const Events = () => Analytics.Constants.Events;

/** The fee of advanced order types as shown: 100 fee ticks (millionths) = 0.01%. */
export const PAID_ACTION_FEE_TEXT = `${ADVANCED_ORDER_FEE_TICKS / 10_000}%`;
const PAID_ACTION_FEE_RATE = ADVANCED_ORDER_FEE_TICKS / 1_000_000;

/** Signs the fee approval with the wallet; answers whether it went through (a failure is shown). */
export function approveWithWallet(accountIndex: number, config: FeeSystemConfig): Promise<boolean> {
  return approveAdvancedOrderFee(accountIndex, config, {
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
}

/** The approval requirement of the selected account and the signing of its approval. */
export function usePaidActionSigning() {
  const { accountIndex, config, requirement } = useAdvancedOrderFee();
  const [signing, setSigning] = useState(false);
  const sign = async () => {
    setSigning(true);
    try {
      const approved = await approveWithWallet(accountIndex, config);
      if (approved) offerPlusUpsell();
      return approved;
    } finally {
      setSigning(false);
    }
  };
  return { requirement, signing, sign };
}
export type PaidActionSigning = ReturnType<typeof usePaidActionSigning>;

/** The terms: the fee (with the TWAP fee when Standard pays one), the signing terms, the cheaper Plus fee and the type switch. */
export function PaidActionTermsText({ elsewhere = false, onSwitchTier }: { elsewhere?: boolean; onSwitchTier?: () => void }) {
  const configs = useAppState(selectFeeTierConfigs);
  const twap = configs?.standard.twap ?? 0;
  const plusTaker = configs?.plus.taker ?? null;
  const terms = buildSettings.outside.terms;
  return (
    <div className="flex flex-col gap-2 text-sm" data-testid="paid-action-terms-text">
      <p>
        {twap > 0
          ? tr('paid_action_fee_terms_intro_with_twap', 'Advanced order types (RFQ and strategies) carry a {{fee}} fee on Standard Accounts, and TWAP orders a {{twapFee}} fee.', {
              fee: PAID_ACTION_FEE_TEXT,
              twapFee: formatPercent(twap, 0, 4),
            })
          : tr('paid_action_fee_terms_intro', 'Advanced order types (RFQ and strategies) carry a {{fee}} fee on Standard Accounts.', { fee: PAID_ACTION_FEE_TEXT })}
      </p>
      {elsewhere ? (
        <p data-testid="advanced-fee-elsewhere">
          {tr('paid_action_fee_approve_elsewhere', 'RFQ includes a {{fee}} fee on Standard Accounts. To use it, approve the fee on the device where your wallet is connected, then come back here.', {
            fee: PAID_ACTION_FEE_TEXT,
          })}
        </p>
      ) : (
        <p>
          {tr('paid_action_fee_terms_sign', 'Sign once with your wallet to approve the fee.')}
          {terms !== '' && (
            <>
              {' '}
              <ExternalLink href={terms}>{tr('tos_modal_links', 'Read the Terms of Service')}</ExternalLink>
            </>
          )}
        </p>
      )}
      {plusTaker !== null && plusTaker < PAID_ACTION_FEE_RATE && (
        <p data-testid="paid-action-terms-plus">{tr('paid_action_fee_terms_plus', 'On a Plus account these orders pay {{plusFee}} instead.', { plusFee: formatPercent(plusTaker, 0, 4) })}</p>
      )}
      {onSwitchTier && (
        <button
          type="button"
          data-testid="paid-action-terms-switch"
          className="self-start text-xs text-primary underline"
          onClick={() => {
            Analytics.track(Events().TIER_SWITCH_BUTTON_CLICKED, { source: 'paid_action_fee_terms' });
            onSwitchTier();
          }}
        >
          {tr('switch_tier', 'Switch tier')}
        </button>
      )}
    </div>
  );
}
PaidActionTermsText.displayName = 'PaidActionTermsText';

/** "New fees for advanced order types", opened by features through the approval store. */
export function PaidActionFeeTermsDialog() {
  const open = useFeeApprovalStore((s) => s.dialogOpen);
  return open ? <PaidActionFeeTermsBody /> : null;
}
PaidActionFeeTermsDialog.displayName = 'PaidActionFeeTermsDialog';

function PaidActionFeeTermsBody() {
  const source = useFeeApprovalStore((s) => s.dialogSource);
  const closeDialog = useFeeApprovalStore((s) => s.closeDialog);
  const signedIn = useAppState((s) => s.accountExistence === 'Exists');
  const { requirement, signing, sign } = usePaidActionSigning();
  useApprovalReread(requirement);
  useEffect(() => {
    Analytics.track(Events().PAID_ACTION_FEE_TERMS_VIEWED, { source });
  }, [source]);
  const cancel = () => {
    if (signing) return;
    Analytics.track(Events().PAID_ACTION_FEE_TERMS_DISMISSED, { source });
    // the terms that opened by themselves stay closed once put off
    if (source === AUTO_OPEN_SOURCE) useAppState.getState().setPreference('dismissedPaidActionFeeTerms', true);
    closeDialog();
  };
  const agree = async () => {
    if (await sign()) closeDialog();
  };
  const elsewhere = requirement === 'requiredElsewhere';
  return (
    <Modal
      open
      preventClose={signing}
      preventCloseByClickingOutside
      onOpenChange={(o) => !o && cancel()}
      title={tr('paid_action_fee_modal_title', 'New fees for advanced order types')}
      dataTestId="advanced-fee-dialog"
      buttons={[
        <Button key="cancel" variant="neutral" dataTestId="advanced-fee-cancel" text={tr('cancel', 'Cancel')} disabled={signing} onClick={cancel} />,
        ...(elsewhere
          ? []
          : [<Button key="sign" dataTestId="advanced-fee-approve" text={tr('agree_and_sign', 'Agree & Sign')} isLoading={signing} disabled={signing} onClick={() => void agree()} />]),
      ]}
    >
      <PaidActionTermsText elsewhere={elsewhere} onSwitchTier={signedIn && !elsewhere ? () => useAppState.setState({ showAccountTierSwitch: true }) : undefined} />
    </Modal>
  );
}

/** The source of the terms when they open by themselves. */
export const AUTO_OPEN_SOURCE = 'terms';

/**
 * The fee terms open by themselves for a signed-in account that must still approve the fee and whose
 * main account is at least 3 days old, until they are put off. Not while the terms of service are
 * still to be accepted: that dialog asks for the same signature.
 */
export function usePaidActionTermsAutoOpen(now: () => number = Date.now): void {
  const signedIn = useAppState((s) => s.accountExistence === 'Exists');
  const dismissed = useAppState((s) => s.preferences.dismissedPaidActionFeeTerms);
  const [termsAccepted] = useLayoutPreference('acceptedToS');
  const termsPending = !termsAccepted && buildSettings.outside.terms !== '';
  const { requirement, accountIndex } = useAdvancedOrderFee();
  const { mainAccount } = useAccountList();
  const due = signedIn && !termsPending && shouldAutoOpenTerms(accountCreatedAtMs(mainAccount), dismissed, requirement, now());
  useEffect(() => {
    const store = useFeeApprovalStore.getState();
    if (due && !store.dialogOpen) store.openDialog(AUTO_OPEN_SOURCE);
  }, [due, accountIndex]);
}

export const PLUS_UPSELL_TOAST_ID = 'paid-action-plus-upsell';

/**
 * After an approval: the Plus account type when its taker fee is below the fee of advanced order
 * types, at most once per 30 days. Answers whether it was offered.
 */
export function offerPlusUpsell(now: number = Date.now()): boolean {
  const state = useAppState.getState();
  const plusTaker = selectFeeTierConfigs(state)?.plus.taker;
  if (plusTaker === undefined) return false;
  if (!shouldOfferPlusUpsell(Math.round(plusTaker * 1_000_000), state.preferences.paidActionPlusUpsellPromptedAt, now)) return false;
  state.setPreference('paidActionPlusUpsellPromptedAt', now);
  const close = () => {
    Analytics.track(Events().PAID_ACTION_PLUS_UPSELL_DISMISSED);
    host.dismiss(PLUS_UPSELL_TOAST_ID);
  };
  host.custom(
    (id) => (
      <ToastCard id={id}>
        <div data-testid="toast-plus-upsell">
          <ToastHeader title={tr('plus_tier', 'Plus Account')} onClose={close} />
          <p className="text-sm text-dim">
            {tr('paid_action_plus_upsell', 'Plus accounts pay {{plusFee}} on advanced order types instead of the {{fee}} fee.', { plusFee: formatPercent(plusTaker, 0, 4), fee: PAID_ACTION_FEE_TEXT })}
          </p>
          <ToastFooter>
            <Button
              size="sm"
              dataTestId="plus-upsell-switch"
              text={tr('switch_tier', 'Switch tier')}
              onClick={() => {
                Analytics.track(Events().TIER_SWITCH_BUTTON_CLICKED, { source: 'paid_action_plus_upsell' });
                host.dismiss(PLUS_UPSELL_TOAST_ID);
                useAppState.setState({ showAccountTierSwitch: true });
              }}
            />
          </ToastFooter>
        </div>
      </ToastCard>
    ),
    { id: PLUS_UPSELL_TOAST_ID, duration: Infinity },
  );
  return true;
}

export function PaidActionTermsAutoOpen({ now }: { now?: () => number }) {
  usePaidActionTermsAutoOpen(now);
  return null;
}
PaidActionTermsAutoOpen.displayName = 'PaidActionTermsAutoOpen';
