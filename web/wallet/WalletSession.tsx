// The wallet side of the session: the hooks mounted once by the page shell (wallet connection,
// account selection, existence, account limits) and the start page's wallet panel with the
// authentication dialog.
import { useEffect } from 'react';
import { useAppState } from '../core/state/app_state';
import { useAccountLimitsWriter } from '../core/state/data_hooks';
import { Button } from '../ui/components/Button';
import { tr } from '../ui/i18n';
import { buildSettings } from '../services/build_settings';
import { callToActionKey } from './account_model';
import { useAccountExistence, useAccountSelection, useCanTrade, useCreateAccountWatcher, useGeoFlag } from './account_hooks';
import { AuthenticationDialog } from './AuthenticationDialog';
import { useWalletConnection } from './connect/connection';
import { useLogoutAndLeave } from './connect/page_wallet';
import { connectListedWallet, startWalletSession } from './connect/wallet_access';
import { WalletOptionsDialog } from './connect/WalletOptionsDialog';
import { WalletDropdownButton } from './connect/WalletDropdownButton';
import { useUpgradePrompt } from './connect/upgrade_prompt';
import { AccountBanners } from './account_banners';
import { accountServices } from './wallet_services';
import { DepositButton, DepositHost, useFirstDepositStatus } from './deposit/DepositHost';

function browserStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** Mounted once inside the start gate. */
export function WalletSessionHooks() {
  useEffect(() => {
    const stop = startWalletSession({ storage: browserStorage(), kitConfigured: !!buildSettings.walletKitEnvironmentId, announcements: globalThis.window ?? null });
    // the default build talks to the testbed and offers its local test wallet; builds for a real
    // exchange set QUARVEL_REST_URL, and this branch (with the wallet's module) is left out of them
    if (!import.meta.env.QUARVEL_REST_URL) {
      void import('./test_wallet/local_wallet').then((m) => m.announceLocalWallet(buildSettings.restBaseUrl, buildSettings.l1RpcUrl)).catch(() => {});
    }
    return stop;
  }, []);
  useAccountSelection(accountServices);
  const firstDeposit = useFirstDepositStatus();
  useAccountExistence(accountServices, firstDeposit.status);
  useCreateAccountWatcher(firstDeposit.shouldCreateAccount);
  useAccountLimitsWriter();
  useUpgradePrompt();
  return (
    <>
      <WalletOptionsDialog />
      <DepositHost />
    </>
  );
}
WalletSessionHooks.displayName = 'WalletSessionHooks';

// what the bar's wallet shows beside the address for each account state; the state's own name is
// never shown (tests read it from the panel's `data-existence`), and while it is not decided the
// panel shows nothing more than the address
const CTA_TEXT: Record<string, [string, string]> = {
  connect: ['connect_wallet', 'Connect wallet'],
  deposit: ['deposit', 'Deposit'],
  pending: ['deposit_in_progress', 'Deposit in progress'],
  creating: ['creating_account', 'Creating account'],
  authenticate: ['authenticate', 'Authenticate'],
};

/** The text beside the address for an account state: a call to action's label, or nothing. */
export function accountStatusText(existence: Parameters<typeof callToActionKey>[0]): string | null {
  const cta = callToActionKey(existence);
  if (cta === null || cta === 'deciding' || cta === 'connect' || cta === 'authenticate') return null;
  return tr(...CTA_TEXT[cta]);
}

/** The start page's wallet panel: connect, the account and its state, authenticate, disconnect. */
export function WalletPanel() {
  const wallets = useWalletConnection((s) => s.wallets);
  const connecting = useWalletConnection((s) => s.connecting);
  const l1Address = useAppState((s) => s.l1Address);
  const logoutAndLeave = useLogoutAndLeave();
  const accountIndex = useAppState((s) => s.accountIndex);
  const existence = useAppState((s) => s.accountExistence);
  const geoBlocked = useGeoFlag();
  const canTrade = useCanTrade();
  const cta = callToActionKey(existence);
  const statusText = accountStatusText(existence);
  return (
    <section data-testid="wallet-panel" data-existence={existence} data-can-trade={canTrade} className="flex flex-col gap-2 py-4">
      <div className="flex justify-end">
        <WalletDropdownButton />
      </div>
      <AccountBanners />
      {l1Address === '' ? (
        <div className="flex flex-wrap gap-2">
          {wallets.map((w) => (
            <Button
              key={w.id}
              dataTestId={`connect-${w.id}`}
              text={`${tr('connect_wallet', 'Connect wallet')}: ${w.name}`}
              disabled={connecting}
              onClick={() => void connectListedWallet(w.id).catch(() => {})}
            />
          ))}
          {wallets.length === 0 && <p className="text-sm text-dim">{tr('no_wallet_found', 'No wallet found')}</p>}
        </div>
      ) : (
        <div className="flex items-center gap-2 whitespace-nowrap text-sm">
          <span data-testid="wallet-address" title={l1Address} className="max-w-[8rem] truncate">
            {l1Address}
          </span>
          {accountIndex !== 0 && <span data-testid="account-index">#{accountIndex}</span>}
          {geoBlocked && (
            <span data-testid="geo-blocked" className="text-danger">
              {tr('geo_banner_user_address', 'You are accessing Quarvel from a restricted jurisdiction.')}
            </span>
          )}
          <div className="flex gap-2">
            {cta === 'authenticate' && (
              <Button dataTestId="authenticate-button" text={tr(...CTA_TEXT.authenticate)} onClick={() => useAppState.setState({ showOnboarding: true })} />
            )}
            {cta === 'deposit' && <DepositButton dataTestId="account-deposit" />}
            {statusText !== null && <span data-testid="account-cta">{statusText}</span>}
            <Button dataTestId="logout-button" variant="neutral" text={tr('disconnect', 'Disconnect')} onClick={() => void logoutAndLeave()} />
          </div>
        </div>
      )}
      <AuthenticationDialog />
    </section>
  );
}
WalletPanel.displayName = 'WalletPanel';
