// The web receiver of a sign-in hand-off (pages outside the desktop shell): a link with `d` opens
// "Mobile Login", which asks for the passcode shown on the other device, then for confirmation of
// the account, and redeems the hand-off. The token leaves the address bar as soon as it is read.
import { receiveHandOff, type HandOffReceiver } from '../../services/desktop/hand_off';
import { HandOffPasscodeBody, handOffQuestionButtons, useHandOffRedemption } from './hand_off_redemption';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { takeAddressToken } from './address_token';
import { WEB_SETTLE_DELAY_MS } from './receive_handoff';

export default function MobileLoginDialog({ receive = receiveHandOff, initialToken }: { receive?: HandOffReceiver; initialToken?: string | null }) {
  const redemption = useHandOffRedemption({ receive, settleDelayMs: WEB_SETTLE_DELAY_MS, initialToken: () => (initialToken !== undefined ? initialToken : takeAddressToken()) });
  const { token, busy, asking, clear } = redemption;

  return (
    <Modal
      open={token !== null}
      onOpenChange={(open) => !open && (!busy || asking) && clear()}
      title={tr('mobile_login', 'Mobile Login')}
      dataTestId="mobile-login-dialog"
      preventCloseByClickingOutside
      preventClose={busy && !asking}
      byPassModalDisabledRoutes
      buttons={asking ? handOffQuestionButtons(asking) : []}
    >
      <HandOffPasscodeBody redemption={redemption} />
    </Modal>
  );
}
MobileLoginDialog.displayName = 'MobileLoginDialog';
