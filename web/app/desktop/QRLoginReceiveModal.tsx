// The desktop receiver of the sign-in hand-off: the token comes from the deep link that started the
// application (or one received while it runs), else from the page address's `d`; the user types
// the 10-character password shown on the other device and the hand-off is redeemed.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { DEEP_LINK_EVENT, invoke, isDesktop, listen, type UnlistenFn } from './bridge';
import { HandOffError, receiveHandOff, tokenFromLinks, type HandOffReceiver } from './hand_off';
import { PasscodeInput } from './PasscodeInput';

export const PASSCODE_LENGTH = 10;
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
  const [token, setToken] = useState<string | null>(null);
  const [passcode, setPasscode] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const submitted = useRef<string | null>(null);

  const takeToken = useCallback((next: string | null) => {
    if (!next) return;
    setToken(next);
    setPasscode('');
    setError(null);
    submitted.current = null;
  }, []);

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

  const clear = () => {
    setToken(null);
    setPasscode('');
    setError(null);
    submitted.current = null;
    removeAddressToken();
  };

  useEffect(() => {
    if (!token || passcode.length !== PASSCODE_LENGTH || submitted.current === passcode) return;
    submitted.current = passcode;
    setBusy(true);
    receive({ token, password: passcode, settleDelayMs: DESKTOP_SETTLE_DELAY_MS })
      .then(() => {
        setBusy(false);
        clear();
      })
      .catch((e: unknown) => {
        setBusy(false);
        setError(
          e instanceof HandOffError && e.code === 'expired'
            ? tr('qr_login_link_expired', 'Login link has expired. Please try again.')
            : tr('qr_login_invalid_password_or_login_link', 'Invalid password or login link'),
        );
      });
  }, [token, passcode, receive]);

  if (!desktop) return null;
  return (
    <Modal
      open={token !== null}
      onOpenChange={(open) => !open && !busy && clear()}
      title={tr('qr_login_desktop_modal_title', 'Link Desktop App')}
      dataTestId="qr-login-receive-modal"
      preventCloseByClickingOutside
      preventClose={busy}
      byPassModalDisabledRoutes
      buttons={[<Button key="cancel" variant="neutral" dataTestId="qr-login-cancel" text={tr('cancel', 'Cancel')} disabled={busy} onClick={clear} />]}
    >
      <div className="flex flex-col items-center gap-3">
        <p className="text-sm text-dim">{tr('qr_login_mobile_modal_description', 'Enter the {{length}}-digit password shown on your desktop', { length: PASSCODE_LENGTH })}</p>
        {busy ? (
          <Icon name="spinner" className="h-6 w-6 animate-spin text-dim" />
        ) : (
          <PasscodeInput
            length={PASSCODE_LENGTH}
            value={passcode}
            onChange={(next) => {
              setPasscode(next);
              setError(null);
            }}
          />
        )}
        {error && (
          <p data-testid="qr-login-error" className="text-sm text-down">
            {error}
          </p>
        )}
      </div>
    </Modal>
  );
}
QRLoginReceiveModal.displayName = 'QRLoginReceiveModal';
