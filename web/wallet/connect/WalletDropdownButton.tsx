// The wallet button of the navigation bar: connect without a wallet, the address menu with a wallet
// but no account, and with an account the wallet menu (a pop-over on the desktop, a bottom sheet on
// mobile) with its main and sub-account views.
import { lazy, Suspense, useEffect, useState, type ReactNode } from 'react';
import { Dialog, Popover, VisuallyHidden } from 'radix-ui';
import { useQueryClient, type QueryState } from '@tanstack/react-query';
import { Link, useLocation } from 'react-router';
import { create } from 'zustand';
import { Analytics, Events } from '../../services/analytics';
import { openTradeLink } from '../../services/desktop/trade_link_opener';
import { isPartnerEdition } from '../../core/editions/edition';
import { AccountType } from '../../core/rest';
import { useAppState } from '../../core/state/app_state';
import { useAccountList, useSelectedAccount } from '../../core/state/data_hooks';
import { useAccountEquity, useAccountsEquity } from '../../core/state/equity_hooks';
import { useFeatureBlock } from '../../core/state/preference_hooks';
import { HEALTH_QUERY_KEY, type HealthRecord } from '../../core/stream';
import type { ListedAccount } from '../../core/state/account_list';
import { Button } from '../../ui/components/Button';
import { useViewport } from '../../ui/components/hooks';
import { toastSuccess } from '../../ui/components/toasts';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../ui/menus/menus';
import { tr } from '../../ui/i18n';
import { accountRowAction } from '../account_model';
import { useSwitchAccount } from '../account_hooks';
import { accountServices } from '../wallet_services';
import { connectWallet, useWalletConnection } from './connection';
import { useLogoutAndLeave } from './page_wallet';
import { isUpgradeableWallet } from './upgrade_prompt';
import { openLinkMobileDevice, useLinkMobileDevice } from '../tokens/link_mobile_state';
import { accountNameOf, ACCOUNT_LIST_MAX_PX, ACCOUNT_ROW_PX, addressText, walletButtonMode } from './wallet_menu_model';

// ---- open state (closed by the settings panel) --------------------------------------------------

interface WalletMenuState {
  open: boolean;
  view: 'main' | 'subAccounts';
}

const useWalletMenuState = create<WalletMenuState>()(() => ({ open: false, view: 'main' }));

function menuContext() {
  const s = useAppState.getState();
  const account = s.accountIndex;
  return { mainAccount: account, isSubAccount: useWalletMenuState.getState().view === 'subAccounts' };
}

function setMenuOpen(open: boolean): void {
  if (useWalletMenuState.getState().open === open) return;
  Analytics.track(open ? Events.WALLET_OPENED : Events.WALLET_CLOSED, menuContext());
  useWalletMenuState.setState({ open, view: 'main' });
}

// ---- slots filled by the funds features ---------------------------------------------------------

export type WalletMenuSlot = 'deposit' | 'testFunds' | 'transfer' | 'withdraw' | 'referral' | 'createSubAccount';
const slots: Partial<Record<WalletMenuSlot, (props: { close: () => void }) => ReactNode>> = {};

/** The deposit, test-funds, transfer, withdraw and referral buttons come from their own features. */
export function registerWalletMenuSlot(slot: WalletMenuSlot, render: ((props: { close: () => void }) => ReactNode) | null): void {
  if (render) slots[slot] = render;
  else delete slots[slot];
}

// ---- pieces -------------------------------------------------------------------------------------

async function copyAddress(address: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(address);
  } catch {
    return;
  }
  toastSuccess({ title: tr('address_copied', 'Address copied'), id: 'address-copied' });
}

function useServerDown(): boolean {
  const client = useQueryClient();
  const state = client.getQueryState<HealthRecord>(HEALTH_QUERY_KEY) as QueryState<HealthRecord> | undefined;
  return state?.data ? !state.data.serverOk : false;
}

function ConnectButton() {
  const { isMobile } = useViewport();
  return (
    <Button
      dataTestId="connect-wallet-button"
      size="sm"
      startIcon={isMobile ? 'wallet' : undefined}
      text={isMobile ? undefined : tr('connect_wallet', 'Connect Wallet')}
      aria-label={tr('connect_wallet', 'Connect Wallet')}
      onClick={() => {
        Analytics.track(Events.CONNECT_WALLET_BUTTON_CLICKED, { source: 'navbar' });
        connectWallet();
      }}
    />
  );
}

/** A wallet without an account: the address (copied on selection) and disconnect. */
export function AddressDropdown() {
  const address = useAppState((s) => s.l1Address);
  const logoutAndLeave = useLogoutAndLeave();
  return (
    <DropdownMenu modal={false}>
      <DropdownMenuTrigger dataTestId="address-dropdown" text={addressText(address, null)} />
      <DropdownMenuContent align="end">
        <DropdownMenuItem dataTestId="address-dropdown-copy" text={addressText(address, null)} onSelect={() => void copyAddress(address)} />
        <DropdownMenuItem dataTestId="address-dropdown-disconnect" text={tr('disconnect', 'Disconnect')} onSelect={() => void logoutAndLeave()} />
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
AddressDropdown.displayName = 'AddressDropdown';

function formatUsd(value: number | null): string {
  if (value === null || !Number.isFinite(value)) return '-';
  return `$${value.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
}

function MainView({ close }: { close: () => void }) {
  const address = useAppState((s) => s.l1Address);
  const accountIndex = useAppState((s) => s.accountIndex);
  const existence = useAppState((s) => s.accountExistence);
  const account = useSelectedAccount();
  const equity = useAccountEquity();
  const subAccountSwitch = useFeatureBlock('sub_account_switch');
  const { isMobile } = useViewport();
  const logoutAndLeave = useLogoutAndLeave();
  const kitWallet = useWalletConnection((s) => (s.kitLoaded ? (s.kit?.primaryWallet() ?? null) : null));
  const kit = useWalletConnection((s) => (s.kitLoaded ? s.kit : null));
  const name = accountNameOf(account);
  const embedded = kitWallet && ['turnkey', 'turnkeyhd', 'dynamicwaas'].includes(kitWallet.connectorKey);
  const slot = (key: WalletMenuSlot) => slots[key]?.({ close }) ?? null;
  const copy = () => {
    Analytics.track(Events.WALLET_ADDRESS_COPIED);
    void copyAddress(address);
  };
  return (
    <div className="flex flex-col gap-3 p-3" data-testid="wallet-menu-main">
      <div className="flex items-start justify-between gap-2">
        <div className="flex min-w-0 flex-col gap-1">
          <span className="truncate text-base font-medium text-ink" data-testid="wallet-menu-account-name">
            {name.key ? tr(name.key, name.text) : name.text}
          </span>
          <button type="button" className="text-left text-sm text-dim hover:text-ink" data-testid="wallet-menu-address" onClick={copy}>
            {addressText(address, null)}
          </button>
        </div>
        {!subAccountSwitch.isBlocked && (
          <Button
            size="sm"
            variant="neutral"
            dataTestId="wallet-menu-sub-accounts"
            text={tr('sub_accounts', 'Sub-accounts')}
            onClick={() => {
              Analytics.track(Events.WALLET_SUB_ACCOUNTS_OPENED);
              useWalletMenuState.setState({ view: 'subAccounts' });
            }}
          />
        )}
      </div>
      {!isPartnerEdition() && (
        <Link
          to={`/profile/${address}`}
          className="text-sm text-accent hover:underline"
          data-testid="wallet-menu-profile"
          onClick={() => {
            Analytics.track(Events.PROFILE_LINK_CLICKED, { source: 'wallet_menu' });
            close();
          }}
        >
          {tr('profile_your_profile', 'Your profile')}
        </Link>
      )}
      <div className="flex items-baseline justify-between">
        <span className="text-sm text-dim">{tr('total_equity_title', 'Total Equity')}</span>
        <span className="font-mono text-base text-ink" data-testid="wallet-menu-equity">
          {formatUsd(equity.totalEquity)}
        </span>
      </div>
      {existence === 'KeysDontMatch' && (
        <Button
          dataTestId="wallet-menu-authenticate"
          text={tr('authenticate', 'Authenticate')}
          onClick={() => {
            Analytics.track(Events.WALLET_AUTHENTICATE_CLICKED);
            close();
            useAppState.setState({ showOnboarding: true });
          }}
        />
      )}
      {isMobile && slot('referral')}
      {slot('deposit')}
      {slot('testFunds')}
      {(slots.transfer || slots.withdraw) && (
        <div className="grid grid-cols-2 gap-2">
          {slot('transfer')}
          {slot('withdraw')}
        </div>
      )}
      <div className="grid grid-cols-3 gap-2 border-t border-line pt-3">
        {embedded && kitWallet && isUpgradeableWallet(kitWallet.connectorKey) && (
          <Button
            className="col-span-3"
            variant="neutral"
            size="sm"
            dataTestId="wallet-menu-upgrade"
            text={tr('upgrade_wallet', 'Upgrade Wallet')}
            tooltip={tr('upgrade_wallet_tooltip', 'Upgrade your embedded wallet')}
            onClick={() => {
              Analytics.track(Events.WALLET_UPGRADE_CLICKED);
              kit?.upgrade();
            }}
          />
        )}
        {embedded && (
          <Button
            className="col-span-3"
            variant="neutral"
            size="sm"
            dataTestId="wallet-menu-kit-wallet"
            text={tr('dynamic_wallet', 'Wallet')}
            onClick={() => {
              Analytics.track(Events.WALLET_DYNAMIC_WALLET_CLICKED);
              kit?.openProfile();
            }}
          />
        )}
        <Button variant="neutral" size="sm" startIcon="copy" dataTestId="wallet-menu-copy" text={tr('address', 'Address')} onClick={copy} />
        <Button
          variant="neutral"
          size="sm"
          dataTestId="wallet-menu-explorer"
          text={tr('explorer', 'Explorer')}
          onClick={() => {
            Analytics.track(Events.WALLET_EXPLORER_CLICKED);
            openTradeLink(`${window.location.origin}/explorer/accounts/${accountIndex}`);
          }}
        />
        <Button
          className="col-span-3"
          variant="neutral"
          size="sm"
          dataTestId="wallet-menu-link-mobile"
          text={tr('link_mobile_device', 'Link Mobile Device')}
          onClick={() => {
            close();
            openLinkMobileDevice();
          }}
        />
        <Button
          variant="neutral"
          size="sm"
          startIcon="logout"
          dataTestId="wallet-menu-logout"
          text={tr('log_out', 'Log out')}
          onClick={() => {
            Analytics.track(Events.WALLET_LOGOUT_CLICKED);
            close();
            void logoutAndLeave();
          }}
        />
      </div>
    </div>
  );
}

/** One row of the account list: its name, equity and its one action. */
export function AccountRow({ account, equity, onTransfer }: { account: ListedAccount; equity: number | null; onTransfer?: (index: number) => void }) {
  const accountIndex = useAppState((s) => s.accountIndex);
  const switchAccount = useSwitchAccount(accountServices);
  const blocked = useFeatureBlock('sub_account_switch');
  const { pathname } = useLocation();
  const action = accountRowAction(account, accountIndex, equity ?? 0);
  const name = accountNameOf(account);
  const disabled = switchAccount.isPending || blocked.isBlocked;
  const onTradePage = pathname === '/trade' || pathname.startsWith('/trade/');
  return (
    <div className="flex items-center justify-between gap-2 px-2" style={{ height: ACCOUNT_ROW_PX }} data-testid={`account-row-${account.index}`} data-action={action}>
      <span className="min-w-0 truncate text-sm text-ink">
        {name.key ? tr(name.key, name.text) : name.text} <span className="text-dim">#{account.index}</span>
      </span>
      <span className="ml-auto font-mono text-sm text-dim">{formatUsd(equity)}</span>
      {action === 'switch' && (
        <Button size="sm" variant="neutral" dataTestId={`account-row-switch-${account.index}`} text={tr('switch', 'Switch')} disabled={disabled} disabledTooltip={blocked.isBlocked ? tr(blocked.tooltipKey ?? '', '') : undefined} onClick={() => switchAccount.mutate(account)} />
      )}
      {action === 'transfer' && (
        <Button
          size="sm"
          variant="neutral"
          dataTestId={`account-row-transfer-${account.index}`}
          text={tr('transfer', 'Transfer')}
          disabled={disabled}
          onClick={() => {
            onTransfer?.(account.index);
            useAppState.setState({ showTransferModal: true, transferModalToAccountIndex: account.index });
          }}
        />
      )}
      {action === 'trade' && !onTradePage && (
        <Link to="/trade" className="text-sm text-accent" data-testid={`account-row-trade-${account.index}`}>
          {tr('trade', 'Trade')}
        </Link>
      )}
    </div>
  );
}
AccountRow.displayName = 'AccountRow';

function SubAccountsView({ close }: { close: () => void }) {
  const { mainAccount, subAccounts } = useAccountList();
  const accounts = [...(mainAccount ? [mainAccount] : []), ...subAccounts];
  const equities = useAccountsEquity(accounts);
  return (
    <div className="flex flex-col gap-2 p-3" data-testid="wallet-menu-sub-accounts-view">
      <div className="flex items-center gap-2">
        <button
          type="button"
          aria-label={tr('back', 'Back')}
          className="text-dim hover:text-ink"
          data-testid="wallet-menu-back"
          onClick={() => {
            Analytics.track(Events.WALLET_SUB_ACCOUNTS_CLOSED);
            useWalletMenuState.setState({ view: 'main' });
          }}
        >
          ←
        </button>
        <span className="text-base font-medium text-ink">{tr('sub_accounts', 'Sub-accounts')}</span>
      </div>
      <div className="overflow-y-auto" style={{ maxHeight: ACCOUNT_LIST_MAX_PX }}>
        <div className="flex items-center justify-between px-2 text-xs text-dim" style={{ height: ACCOUNT_ROW_PX }}>
          <span>{tr('account', 'Account')}</span>
          <span>{tr('total_equity_title', 'Total Equity')}</span>
        </div>
        {accounts.map((a) => (
          <AccountRow key={a.index} account={a} equity={equities[a.index]?.totalEquity ?? null} onTransfer={close} />
        ))}
      </div>
      {slots.createSubAccount?.({ close })}
    </div>
  );
}

function WalletMenu() {
  const open = useWalletMenuState((s) => s.open);
  const view = useWalletMenuState((s) => s.view);
  const accountType = useSelectedAccount()?.account_type;
  const isSub = accountType !== undefined && accountType !== AccountType.Master;
  const { isMobile } = useViewport();
  const close = () => setMenuOpen(false);
  const label = isSub ? tr('sub_account', 'Sub-account') : tr('wallet', 'Wallet');
  const trigger = (
    <button type="button" className="relative inline-flex h-8 items-center gap-1 rounded-control bg-fill px-2 text-sm text-ink hover:bg-elevated" data-testid="wallet-menu-button" aria-label={label} title={label}>
      <span aria-hidden>◧</span>
      {!isMobile && <span>{label}</span>}
      {isSub && <span className="absolute -right-0.5 -top-0.5 h-2 w-2 rounded-full bg-accent" data-testid="wallet-menu-sub-dot" />}
    </button>
  );
  const body = view === 'main' ? <MainView close={close} /> : <SubAccountsView close={close} />;
  if (isMobile) {
    return (
      <Dialog.Root open={open} onOpenChange={setMenuOpen}>
        <Dialog.Trigger asChild>{trigger}</Dialog.Trigger>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-40 bg-black/50" data-testid="wallet-menu-backdrop" />
          <Dialog.Content className="fixed inset-x-0 bottom-0 z-50 max-h-[92vh] overflow-y-auto rounded-t-xl bg-overlay" data-testid="wallet-menu" aria-describedby={undefined}>
            <VisuallyHidden.Root>
              <Dialog.Title>{label}</Dialog.Title>
            </VisuallyHidden.Root>
            {body}
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    );
  }
  return (
    <Popover.Root open={open} onOpenChange={setMenuOpen}>
      <Popover.Trigger asChild>{trigger}</Popover.Trigger>
      <Popover.Portal>
        <>
          {open && <div className="fixed inset-0 z-40" data-testid="wallet-menu-backdrop" onClick={close} />}
          <Popover.Content
            align="end"
            sideOffset={6}
            className="z-50 rounded-lg bg-overlay shadow-[var(--shadow-sm),0_0_0_0.5px_var(--color-line)]"
            style={{ width: view === 'subAccounts' ? 400 : 340 }}
            data-testid="wallet-menu"
          >
            {body}
          </Popover.Content>
        </>
      </Popover.Portal>
    </Popover.Root>
  );
}

const LinkMobileDeviceDialog = lazy(() => import('../tokens/LinkMobileDeviceDialog'));

/** Loads the "Link Mobile Device" dialog once it is first opened. */
function LinkMobileDeviceHost() {
  const open = useLinkMobileDevice((s) => s.open);
  const [wanted, setWanted] = useState(open);
  useEffect(() => {
    if (open) setWanted(true);
  }, [open]);
  if (!wanted) return null;
  return (
    <Suspense fallback={null}>
      <LinkMobileDeviceDialog />
    </Suspense>
  );
}

/** The navigation bar's wallet button; it takes no props. */
export function WalletDropdownButton() {
  const l1Address = useAppState((s) => s.l1Address);
  const accountIndex = useAppState((s) => s.accountIndex);
  const existence = useAppState((s) => s.accountExistence);
  const serverDown = useServerDown();
  const mode = walletButtonMode({ serverDown, l1Address, accountIndex, existence });
  return (
    <div data-testid="wallet-dropdown-button" data-mode={mode} className="flex items-center">
      {mode === 'connect' && <ConnectButton />}
      {mode === 'address' && <AddressDropdown />}
      {mode === 'wallet' && <WalletMenu />}
      {mode === 'wallet' && <LinkMobileDeviceHost />}
    </div>
  );
}
WalletDropdownButton.displayName = 'WalletDropdownButton';
