// The terms of service prompt.
import { Analytics } from '../../content/analytics';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { buildSettings } from '../build_settings';
import { useLayoutPreference } from '../layout/layout_preferences';
import { ExternalLink } from './rich_texts';

/**
 * Shown until the terms are accepted; it cannot be closed. Only in builds that link a terms page:
 * without one there is nothing to accept.
 */
export function TermsDialog({ termsUrl = buildSettings.outside.terms }: { termsUrl?: string }) {
  const [accepted, setAccepted] = useLayoutPreference('acceptedToS');
  if (accepted || termsUrl === '') return null;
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
            Analytics.track(Analytics.Constants.Events.TOS_ACCEPTED, { method: 'click' });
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

