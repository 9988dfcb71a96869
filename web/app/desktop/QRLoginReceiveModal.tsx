// The desktop receiver of the sign-in hand-off: the token comes from the deep link that started the
// application (or one received while it runs), else from the page address's `d`; the user types
// the 10-character password shown on the other device and the hand-off is redeemed.
import { useEffect } from 'react';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { DEEP_LINK_EVENT, invoke, isDesktop, listen, type UnlistenFn } from './bridge';
import { receiveHandOff, tokenFromLinks, type HandOffReceiver } from './hand_off';
import { HandOffPasscodeBody, handOffQuestionButtons, useHandOffRedemption } from './hand_off_redemption';

export const DESKTOP_SETTLE_DELAY_MS = 500;

export interface DeepLinkSource {
  current(): Promise<string[] | null>;
  subscribe(onLinks: (links: string[]) => void): Promise<UnlistenFn>;
}

const shellLinks: DeepLinkSource = {
  current: () => invoke<string[] | null>('plugin:deep-link|get_current', {}),
  subscribe: (onLinks) => listen<string[]>(DEEP_LINK_EVENT, (e) => onLinks(e.payload)),
};

function addressToken(): string | null {
  const d = new URLSearchParams(window.location.search).get('d');
  return d ? d : null;
}

function removeAddressToken(): void {
  const url = new URL(window.location.href);
  if (!url.searchParams.has('d')) return;
  url.searchParams.delete('d');
  window.history.replaceState(window.history.state, '', `${url.pathname}${url.search}${url.hash}`);
}

export interface QRLoginReceiveModalProps {
  desktop?: boolean;
  links?: DeepLinkSource;
  receive?: HandOffReceiver;
}

export default function QRLoginReceiveModal({ desktop = isDesktop, links = shellLinks, receive = receiveHandOff }: QRLoginReceiveModalProps) {
  const redemption = useHandOffRedemption({ receive, settleDelayMs: DESKTOP_SETTLE_DELAY_MS, onClear: removeAddressToken });
  const { token, busy, asking, open: takeToken, clear } = redemption;

  useEffect(() => {
    if (!desktop) return;
    let alive = true;
    let unlisten: UnlistenFn | null = null;
    const fromAddress = addressToken();
    links
      .current()
      .then((list) => alive && takeToken(tokenFromLinks(list) ?? fromAddress))
      .catch(() => alive && takeToken(fromAddress));
    links
      .subscribe((list) => takeToken(tokenFromLinks(list)))
      .then((stop) => {
        if (alive) unlisten = stop;
        else void stop().catch(() => {});
      })
      .catch(() => {});
    return () => {
      alive = false;
      void unlisten?.().catch(() => {});
    };
  }, [desktop, links, takeToken]);

  if (!desktop) return null;
  return (
    <Modal
      open={token !== null}
      onOpenChange={(open) => !open && !busy && clear()}
      title={tr('qr_login_desktop_modal_title', 'Link Desktop App')}
      dataTestId="qr-login-receive-modal"
      preventCloseByClickingOutside
      preventClose={busy && !asking}
      byPassModalDisabledRoutes
      buttons={asking ? handOffQuestionButtons(asking) : [<Button key="cancel" variant="neutral" dataTestId="qr-login-cancel" text={tr('cancel', 'Cancel')} disabled={busy} onClick={clear} />]}
    >
      <HandOffPasscodeBody redemption={redemption} />
    </Modal>
  );
}
QRLoginReceiveModal.displayName = 'QRLoginReceiveModal';
