// The mobile app's sign-in page (narrow screens): the user signs in with a wallet app in the phone's
// browser, a hand-off for the mobile app is made once the account exists, and a press copies the
// passcode and opens the app with the link.
import { useEffect, useRef, useState } from 'react';
import { Navigate, useSearchParams } from 'react-router';
import { buildSettings } from '../../services/build_settings';
import { showToastFromError } from '../../services/errors/error_toasts';
import { PageContainer } from '../../services/frame/PageContainer';
import { useAppState } from '../../core/state/app_state';
import { Button } from '../../ui/components/Button';
import { useBusySend } from '../../ui/components/busy_send';
import { useViewport } from '../../ui/components/hooks';
import { tr } from '../../ui/i18n';
import { useWalletConnection } from '../connect/connection';
import { isSilentHandOffError, type GeneratedHandOff } from './generate_handoff';
import { androidIntent, PASSCODE_LENGTH } from './handoff_token';

export const OPEN_APP_COUNTDOWN_S = 10;
export const CLEAR_AFTER_OPEN_MS = 500;

const pageGenerate = async (): Promise<GeneratedHandOff | null> => (await import('./page_handoff')).pageGenerateHandOff({ forMobileApp: true });

/** The app link for this phone: the Android intent (with a package id), else the web link. */
export function appLink(link: string, userAgent: string, origin: string, packageId: string): string {
  return /android/i.test(userAgent) && packageId !== '' ? androidIntent(link, origin, packageId) : link;
}

const navigateTo = (url: string) => {
  window.location.href = url;
};

export default function MobileAppWalletConnectPage({ generate = pageGenerate, open = navigateTo }: { generate?: () => Promise<GeneratedHandOff | null>; open?: (url: string) => void }) {
  const { isMobile } = useViewport();
  const [params] = useSearchParams();
  const l1Address = useAppState((s) => s.l1Address);
  const existence = useAppState((s) => s.accountExistence);
  const accountIndex = useAppState((s) => s.accountIndex);
  const kit = useWalletConnection((s) => (s.kitLoaded ? s.kit : null));
  const [made, setMade] = useState<GeneratedHandOff | null>(null);
  const [left, setLeft] = useState(OPEN_APP_COUNTDOWN_S);
  // a refusal in the wallet stays silent
  const { busy: pending, send } = useBusySend((error) => !isSilentHandOffError(error) && showToastFromError(error));
  const walletPicked = useRef(false);
  const generated = useRef(false);
  const walletKey = params.get('wallet_key');
  const accountReady = accountIndex !== 0 && (existence === 'Exists' || existence === 'KeysDontMatch');

  // the wallet option named by the app is chosen once, when the kit is there and no account is known
  useEffect(() => {
    if (walletPicked.current || !walletKey || !kit || l1Address !== '') return;
    walletPicked.current = true;
    kit.selectWalletOption?.(walletKey);
  }, [walletKey, kit, l1Address]);

  const run = async () => {
    await send(async () => {
      const out = await generate();
      if (out) {
        setMade(out);
        setLeft(OPEN_APP_COUNTDOWN_S);
      }
    });
  };

  useEffect(() => {
    if (generated.current || !accountReady) return;
    generated.current = true;
    void run();
    // run reads only setters and the injected generator
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [accountReady]);

  useEffect(() => {
    if (!made || left <= 0) return;
    const timer = setTimeout(() => setLeft((n) => n - 1), 1000);
    return () => clearTimeout(timer);
  }, [made, left]);

  // a timer has no user activation: copying and opening the app wait for a press
  const openApp = () => {
    if (!made) return;
    void navigator.clipboard?.writeText(made.password).catch(() => {});
    open(appLink(made.qrData, navigator.userAgent, buildSettings.publicWebOrigin, buildSettings.mobileApp.packageId));
    setTimeout(() => setMade(null), CLEAR_AFTER_OPEN_MS);
  };

  if (!isMobile) return <Navigate to="/trade" replace />;
  return (
    <PageContainer>
      <div className="flex flex-col items-center gap-4 p-4" data-testid="mobile-app-wallet-connect">
        {l1Address === '' ? (
          <p data-testid="mobile-app-login-first">{tr('login_wallet_app_to_continue', 'Log in with your wallet app to continue')}</p>
        ) : (
          <>
            <div className="flex gap-1 font-mono text-lg" data-testid="mobile-app-passcode">
              {(made?.password ?? '-'.repeat(PASSCODE_LENGTH)).split('').map((c, i) => (
                <span key={i} className="w-6 rounded bg-fill text-center">
                  {c}
                </span>
              ))}
            </div>
            {made ? (
              <Button
                dataTestId="mobile-app-open"
                text={`${tr('open_quarvel_mobile_app', 'Open Quarvel Mobile app')}${left > 0 ? ` (${left})` : ''}`}
                onClick={openApp}
              />
            ) : (
              <Button dataTestId="mobile-app-generate" text={tr('generate_passcode', 'Generate passcode')} disabled={!accountReady || pending} isLoading={pending} onClick={() => void run()} />
            )}
          </>
        )}
      </div>
    </PageContainer>
  );
}
MobileAppWalletConnectPage.displayName = 'MobileAppWalletConnectPage';
