// The bar's shortcuts beside the wallet: the device-link button ("Link Mobile Device"), the deposit
// shortcut, and on narrow screens of mainnet-class builds a deposit icon while the account waits for
// its first deposit. Which of them (and the team-access and invite buttons) a screen shows is one rule.
import { isMainNetwork, isPartnerEdition, isWendmarkEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { openLinkMobileDevice } from '../../wallet';
import { walletButtonMode } from '../../wallet';
import { DepositButton, useOpenDeposit } from '../../wallet';
import { useHealth } from './nav_context';

const WAITING_FOR_DEPOSIT: readonly string[] = ['ShouldDeposit', 'DepositInProgress', 'Creating'];

export interface ShortcutInputs {
  isMobile: boolean;
  isTablet: boolean;
  env: string | null;
  existence: string;
  /** the wallet menu is shown (a wallet with a selected account; it holds the device-link dialog) */
  walletMenu: boolean;
}

export interface Shortcuts {
  teamAccess: boolean;
  invite: boolean;
  qrLogin: boolean;
  deposit: boolean;
  depositIcon: boolean;
}

export function navShortcuts(i: ShortcutInputs): Shortcuts {
  const narrow = i.isMobile || i.isTablet;
  return {
    teamAccess: !i.isMobile && !isPartnerEdition(i.env),
    invite: !i.isMobile && !isWendmarkEdition(i.env),
    qrLogin: !i.isMobile && !isWendmarkEdition(i.env) && i.walletMenu,
    deposit: !i.isMobile,
    depositIcon: narrow && isMainNetwork(i.env) && WAITING_FOR_DEPOSIT.includes(i.existence),
  };
}

/** Whether the wallet menu (and with it the device-link dialog) is in the bar. */
export function useWalletMenuShown(): boolean {
  const health = useHealth();
  const l1Address = useAppState((s) => s.l1Address);
  const accountIndex = useAppState((s) => s.accountIndex);
  const existence = useAppState((s) => s.accountExistence);
  return walletButtonMode({ serverDown: !health.serverOk, l1Address, accountIndex, existence }) === 'wallet';
}

const ICON_BUTTON = 'grid size-8 place-items-center rounded-card hover:bg-surface';

export function QRLoginButton() {
  const label = tr('link_mobile_device', 'Link Mobile Device');
  return (
    <button type="button" data-testid="qr-login-button" aria-label={label} title={label} className={ICON_BUTTON} onClick={openLinkMobileDevice}>
      <Icon name="phone" className="size-4" />
    </button>
  );
}
QRLoginButton.displayName = 'QRLoginButton';

export function NavDepositShortcut() {
  return <DepositButton dataTestId="navbar-deposit" className="h-7" />;
}
NavDepositShortcut.displayName = 'NavDepositShortcut';

export function MobileDepositButton() {
  const openDeposit = useOpenDeposit();
  const label = tr('deposit', 'Deposit');
  return (
    <button
      type="button"
      data-testid="navbar-deposit-icon"
      aria-label={label}
      className={ICON_BUTTON}
      onClick={openDeposit}
    >
      <Icon name="deposit" className="size-4" />
    </button>
  );
}
MobileDepositButton.displayName = 'MobileDepositButton';
