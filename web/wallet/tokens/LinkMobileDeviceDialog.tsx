// "Link Mobile Device": generates a sign-in hand-off for the current account and shows it, after a
// deliberate hold, as a QR code with its passcode until it expires. Closing clears everything.
import { useEffect, useRef, useState } from 'react';
import { isDesktop } from '../../services/desktop/bridge';
import { buildSettings } from '../../services/build_settings';
import { showToastFromError } from '../../services/errors/error_toasts';
import { UserFacingError } from '../../core/errors/errors';
import { useAppState } from '../../core/state/app_state';
import { useFeatureBlock } from '../../core/state/preference_hooks';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { isSilentHandOffError, NO_PUBLIC_ORIGIN, type GeneratedHandOff } from './generate_handoff';
import { countdownText, desktopLink, HANDOFF_LIFETIME_S } from './handoff_token';
import { HoldToReveal } from './HoldToReveal';
import { QrImage } from './QrImage';
import { useLinkMobileDevice } from './link_mobile_state';

export const QR_SIZE = 176;
export const STORE_QR_SIZE = 112;
export const HIGHLIGHT_FROM_S = 15;
export const DESKTOP_FALLBACK_MS = 1_500;

export type GenerateFn = () => Promise<GeneratedHandOff | null>;

const pageGenerate: GenerateFn = async () => (await import('./page_handoff')).pageGenerateHandOff();

interface Live extends GeneratedHandOff {
  /** When it was made (ms); it expires 120 s later. */
  at: number;
}

export default function LinkMobileDeviceDialog({ generate = pageGenerate, now = () => Date.now() }: { generate?: GenerateFn; now?: () => number }) {
  const open = useLinkMobileDevice((s) => s.open);
  const accountIndex = useAppState((s) => s.accountIndex);
  const block = useFeatureBlock();
  const [live, setLive] = useState<Live | null>(null);
  const [revealed, setRevealed] = useState(false);
  const [pending, setPending] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [left, setLeft] = useState(HANDOFF_LIFETIME_S);
  const generation = useRef(0);

  const clear = () => {
    generation.current++;
    setLive(null);
    setRevealed(false);
    setPending(false);
    setNotice(null);
    setLeft(HANDOFF_LIFETIME_S);
    useAppState.setState({ mobileLoginSignature: null });
  };
  const close = () => {
    clear();
    useLinkMobileDevice.setState({ open: false });
  };

  useEffect(() => {
    if (!live) return;
    const tick = () => {
      const remaining = HANDOFF_LIFETIME_S - Math.floor((now() - live.at) / 1000);
      setLeft(Math.max(0, remaining));
      if (remaining <= 0) close();
    };
    tick();
    const timer = setInterval(tick, 250);
    return () => clearInterval(timer);
    // close only reads setters and refs
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [live, now]);

  async function run() {
    const mine = ++generation.current;
    setPending(true);
    setNotice(null);
    try {
      const made = await generate();
      if (mine !== generation.current) return;
      if (made) setLive({ ...made, at: now() });
    } catch (error) {
      if (mine !== generation.current) return;
      if (error instanceof UserFacingError && error.message === NO_PUBLIC_ORIGIN) {
        setNotice(tr(NO_PUBLIC_ORIGIN, 'This build has no public web address, so a phone link cannot be made here.'));
      } else if (!isSilentHandOffError(error)) {
        void showToastFromError(error);
      }
    } finally {
      if (mine === generation.current) setPending(false);
    }
  }

  const storeLinks = [buildSettings.mobileApp.appStoreUrl, buildSettings.mobileApp.playStoreUrl].filter((u) => u !== '');
  return (
    <Modal open={open} onOpenChange={(o) => !o && close()} title={tr('link_mobile_device', 'Link Mobile Device')} dataTestId="link-mobile-device-dialog">
      <div className="flex flex-col items-center gap-3 text-sm">
        {!live ? (
          <>
            {storeLinks.length > 0 && (
              <>
                <div className="flex gap-4">
                  {storeLinks.map((url) => (
                    <QrImage key={url} text={url} size={STORE_QR_SIZE} />
                  ))}
                </div>
                <p className="text-dim">{tr('qr_login_mobile_native_app_prompt', 'Get the mobile app, then sign in with the QR code below.')}</p>
              </>
            )}
            {accountIndex !== 0 && <p className="text-dim">{tr('qr_login_description', 'Scan this QR code with the mobile app to sign in to this account.')}</p>}
            {notice && (
              <p className="text-down" data-testid="link-mobile-device-notice">
                {notice}
              </p>
            )}
            <Button
              dataTestId="generate-qr-code"
              text={tr('generate_qr_code', 'Generate QR code')}
              disabled={block.isBlocked || accountIndex === 0 || pending}
              disabledTooltip={block.tooltipKey ? tr(block.tooltipKey, 'Not available') : undefined}
              isLoading={pending}
              onClick={() => void run()}
            />
          </>
        ) : !revealed ? (
          <>
            <p className="text-dim">{tr('qr_login_description', 'Scan this QR code with the mobile app to sign in to this account.')}</p>
            <HoldToReveal label={tr('hold_to_reveal_qr_code', 'Hold to reveal QR code')} onReveal={() => setRevealed(true)} />
          </>
        ) : (
          <Revealed live={live} left={left} />
        )}
      </div>
    </Modal>
  );
}
LinkMobileDeviceDialog.displayName = 'LinkMobileDeviceDialog';

function Revealed({ live, left }: { live: Live; left: number }) {
  const copy = (text: string) => void navigator.clipboard?.writeText(text).catch(() => {});
  return (
    <>
      <QrImage text={live.qrData} size={QR_SIZE} dataTestId="link-mobile-device-qr" />
      <p data-testid="link-mobile-device-countdown" className={left <= HIGHLIGHT_FROM_S ? 'font-medium text-down' : 'text-dim'} data-highlight={left <= HIGHLIGHT_FROM_S}>
        {tr('qr_login_expires_in', 'QR code expires in {{time}}', { time: countdownText(left) })}
      </p>
      <div className="flex gap-2">
        <Button size="sm" variant="neutral" dataTestId="link-mobile-device-copy-link" text={tr('copy_link', 'Copy link')} onClick={() => copy(live.qrData)} />
        {!isDesktop && <Button size="sm" variant="neutral" dataTestId="link-mobile-device-open-desktop" text={tr('open_desktop_app', 'Open desktop app')} onClick={() => openDesktopApp(live.qrData)} />}
      </div>
      <button
        type="button"
        data-testid="link-mobile-device-passcode"
        className="rounded bg-fill px-3 py-2 font-mono text-lg tracking-widest text-ink blur-sm transition hover:blur-none focus:blur-none"
        onClick={() => copy(live.password)}
      >
        {live.password}
      </button>
    </>
  );
}
Revealed.displayName = 'LinkMobileDeviceRevealed';

/** Opens the desktop app's sign-in link; when the page keeps the focus, the app is not installed. */
export function openDesktopApp(link: string, win: Window = window, downloadUrl = buildSettings.mobileApp.desktopDownloadUrl): void {
  let left = false;
  const onBlur = () => {
    left = true;
  };
  win.addEventListener('blur', onBlur, { once: true });
  win.location.href = desktopLink(link);
  win.setTimeout(() => {
    win.removeEventListener('blur', onBlur);
    if (!left && win.document.hasFocus() && downloadUrl !== '') win.open(downloadUrl, '_blank', 'noopener,noreferrer');
  }, DESKTOP_FALLBACK_MS);
}
