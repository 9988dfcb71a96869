// The desktop receiver of the sign-in hand-off: the token comes from the deep link that started the
// application (or one received while it runs), else from the page address's `d`; the user types
// the 10-character password shown on the other device and the hand-off is redeemed.
import { useCallback, useEffect, useRef } from 'react';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { DEEP_LINK_EVENT, invoke, isDesktop, listen, type UnlistenFn } from '../../services/desktop/bridge';
import { receiveHandOff, tokenFromLinks, type HandOffReceiver } from '../../services/desktop/hand_off';
import { HandOffPasscodeBody, handOffQuestionButtons, useHandOffRedemption } from '../../wallet';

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

// Tokens redeemed, declined or cancelled in this page. The shell keeps answering the link that
// started it, so without this the dialog would ask again for a used link whenever the bar mounts anew
// (another page frame).
const settledTokens = new Set<string>();

/** Forgets the settled tokens (a fresh page). */
export function forgetSettledHandOffs(): void {
  settledTokens.clear();
}

export default function QRLoginReceiveModal({ desktop = isDesktop, links = shellLinks, receive = receiveHandOff }: QRLoginReceiveModalProps) {
  const current = useRef<string | null>(null);
  const onClear = useCallback(() => {
    if (current.current) settledTokens.add(current.current);
    removeAddressToken();
  }, []);
  const redemption = useHandOffRedemption({ receive, settleDelayMs: DESKTOP_SETTLE_DELAY_MS, onClear });
  const { token, busy, asking, open: takeToken, clear } = redemption;
  useEffect(() => {
    current.current = token;
  }, [token]);

  useEffect(() => {
    if (!desktop) return;
    let alive = true;
    let unlisten: UnlistenFn | null = null;
    const fromAddress = addressToken();
    const unsettled = (t: string | null) => (t !== null && settledTokens.has(t) ? null : t);
    links
      .current()
      .then((list) => alive && takeToken(unsettled(tokenFromLinks(list) ?? fromAddress)))
      .catch(() => alive && takeToken(unsettled(fromAddress)));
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
