// The terms of service prompt; while the account still has to approve the fee of advanced order
// types it asks for that signature instead, which accepts the terms too. Running strategies are
// stopped before that signature, so that none signs with the key at the same time.
import { useEffect } from 'react';
import { Analytics } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { Button } from '../../ui/components/Button';
import { useBusySend } from '../../ui/components/busy_send';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { guardedAction } from '../../wallet';
import { buildSettings } from '../../services/build_settings';
import { showToastFromError } from '../../services/errors/error_toasts';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { PaidActionTermsText, usePaidActionSigning, type PaidActionSigning } from './PaidActionTerms';
import { ExternalLink } from './rich_texts';

const Events = () => Analytics.Constants.Events;

/**
 * Shown until the terms are accepted; it cannot be closed. Only in builds that link a terms page:
 * without one there is nothing to accept. With `feeTerms` it shows the fee terms and their signature.
 */
export function TermsDialog({ termsUrl = buildSettings.outside.terms, feeTerms = null }: { termsUrl?: string; feeTerms?: Pick<PaidActionSigning, 'signing' | 'sign'> | null }) {
  const [accepted, setAccepted] = useLayoutPreference('acceptedToS');
  if (accepted || termsUrl === '') return null;
  if (feeTerms) return <FeeTermsMode feeTerms={feeTerms} accept={() => setAccepted(true)} />;
  return (
    <Modal
      open
      preventClose
      byPassModalDisabledRoutes
      title={tr('tos_modal_title', 'Terms of Service Updated')}
      dataTestId="tos-modal"
      buttons={[
        <Button
          key="accept"
          dataTestId="tos-accept"
          text={tr('tos_modal_cta', 'Accept and Continue')}
          onClick={() => {
            Analytics.track(Events().TOS_ACCEPTED, { method: 'click' });
            setAccepted(true);
          }}
        />,
      ]}
    >
      <p className="text-sm text-dim">{tr('tos_modal_description', 'We have updated our Terms of Service. Please review and accept them to continue using Quarvel.')}</p>
      <p className="mt-2 text-sm">
        <ExternalLink href={termsUrl}>{tr('tos_modal_links', 'Read the Terms of Service')}</ExternalLink>
      </p>
    </Modal>
  );
}
TermsDialog.displayName = 'TermsDialog';

function FeeTermsMode({ feeTerms, accept }: { feeTerms: Pick<PaidActionSigning, 'signing' | 'sign'>; accept: () => void }) {
  useEffect(() => {
    Analytics.track(Events().PAID_ACTION_FEE_TERMS_VIEWED, { source: 'tos_modal' });
  }, []);
  // from the press until the signature settles, including the stop of running strategies
  const { busy, send } = useBusySend(showToastFromError);
  const pending = busy || feeTerms.signing;
  const sign = async () => {
    if (pending) return;
    let signed = false;
    // a failure: the running strategies could not be stopped, and nothing was signed
    await send(async () => {
      signed = await guardedAction(() => feeTerms.sign());
    });
    if (!signed) return;
    Analytics.track(Events().TOS_ACCEPTED, { method: 'fee_terms_signature' });
    accept();
  };
  // closing (only while nothing is pending) leaves the fee terms for later: the plain terms follow
  const close = () => {
    if (pending) return;
    Analytics.track(Events().PAID_ACTION_FEE_TERMS_DISMISSED, { source: 'tos_modal' });
    useAppState.getState().setPreference('dismissedPaidActionFeeTerms', true);
  };
  return (
    <Modal
      open
      preventClose={pending}
      preventCloseByClickingOutside
      byPassModalDisabledRoutes
      onOpenChange={(o) => !o && close()}
      title={tr('paid_action_fee_modal_title', 'New fees for advanced order types')}
      dataTestId="tos-fee-terms"
      buttons={[
        <Button key="sign" dataTestId="tos-fee-terms-sign" text={tr('agree_and_sign', 'Agree & Sign')} isLoading={pending} disabled={pending} onClick={() => void sign()} />,
      ]}
    >
      <PaidActionTermsText />
    </Modal>
  );
}

/** The terms dialog of the page: the fee terms first while the account must still approve the fee and has not put them off. */
export function GlobalTermsDialog() {
  const [accepted] = useLayoutPreference('acceptedToS');
  if (accepted || buildSettings.outside.terms === '') return null;
  return <TermsWithFeeTerms />;
}
GlobalTermsDialog.displayName = 'GlobalTermsDialog';

function TermsWithFeeTerms() {
  const signing = usePaidActionSigning();
  const dismissed = useAppState((s) => s.preferences.dismissedPaidActionFeeTerms);
  return <TermsDialog feeTerms={signing.requirement === 'required' && !dismissed ? signing : null} />;
}
