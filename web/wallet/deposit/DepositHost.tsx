// Mounted once with the wallet session: the deposit dialog, the arrival notices (an awaited L1
// deposit resumed after a reload, completed bridge deposits), the deposit button and the test-funds
// dialog, and the wallet menu's deposit and test-funds buttons.
import { lazy, useCallback, useEffect, useRef, useState } from 'react';
import { Analytics, Events } from '../../services/analytics';
import { isTestNetwork } from '../../core/editions/edition';
import { AccountType } from '../../core/rest';
import { useAppState } from '../../core/state/app_state';
import { apiGroup } from '../../core/state/query_client';
import { useSelectedAccount } from '../../core/state/data_hooks';
import { useAccountEquity } from '../../core/state/equity_hooks';
import { Button, type ButtonVariant } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { useGeoFlag } from '../account_hooks';
import { registerWalletMenuSlot } from '../connect/WalletDropdownButton';
import { useSwitchAccount } from '../account_hooks';
import { accountServices } from '../wallet_services';
import { useAccountList } from '../../core/state/data_hooks';
import { MountWhenOpened } from '../lazy_dialog';
import { announceCollateral } from './deposit_notices';
import { beginCheckoutDeposit, CheckoutDepositSwitch, useCheckoutDeposits, useCheckoutFirstDeposit } from './DepositCheckout';
import { arrivalNotice, creationProbe, firstDeposit, type CreationProbe, type FirstDeposit } from './deposit_model';
import { useBridges, useIntegrationChoice } from './deposit_hooks';
import { followL1Deposit, refreshAccounts, refreshBridges } from './deposit_services';
import { depositActions, readLastDeposit, syncFunFlowFlag, readLastL1Deposit, useDepositState, writeLastDeposit, writeLastL1Deposit } from './deposit_store';

// ---- deposit button ------------------------------------------------------------------------------

// the dialog's code (and the wallet libraries it uses) is fetched when it first opens
const DepositDialog = lazy(async () => ({ default: (await import('./DepositDialog')).DepositDialog }));

export interface DepositButtonProps {
  text?: string;
  /** neutral or danger when asked; amber with a spinner while a deposit is pending; else primary */
  variant?: 'neutral' | 'danger';
  onClick?: () => void;
  className?: string;
  dataTestId?: string;
}

export function useDepositPending(): boolean {
  const pendingL1 = useDepositState((s) => s.pendingL1);
  const checkoutPending = useDepositState((s) => s.checkoutTracking !== null && !s.isFunkitTrackingExpired);
  return pendingL1 || checkoutPending;
}

/** Opens the deposit: the checkout kit when it is the chosen integration, else the deposit dialog. */
export function useOpenDeposit(): () => void {
  const { selectedIntegration } = useIntegrationChoice();
  return useCallback(() => {
    if (selectedIntegration === 'funkit') beginCheckoutDeposit();
    else depositActions.open();
  }, [selectedIntegration]);
}

/** The shared call to action: shown with a wallet, off pool accounts and while the geo flag is off. */
export function DepositButton({ text, variant, onClick, className, dataTestId = 'deposit-button' }: DepositButtonProps) {
  const wallet = useAppState((s) => s.l1Address);
  const existence = useAppState((s) => s.accountExistence);
  const account = useSelectedAccount();
  const geo = useGeoFlag();
  const pending = useDepositPending();
  const { selectedIntegration } = useIntegrationChoice();
  const openDeposit = useOpenDeposit();
  if (wallet === '' || geo || account?.account_type === AccountType.PublicPool) return null;
  const style: ButtonVariant = pending ? 'warning' : (variant ?? 'primary');
  return (
    <Button
      className={className}
      dataTestId={dataTestId}
      variant={style}
      isLoading={pending}
      text={text ?? tr('deposit', 'Deposit')}
      onClick={() => {
        onClick?.();
        openDeposit();
        Analytics.track(Events.DEPOSIT_BUTTON_CLICKED, { integration: selectedIntegration, hasPendingDeposit: pending, isExistingUser: existence === 'Exists' });
      }}
    />
  );
}
DepositButton.displayName = 'DepositButton';

// ---- test funds --------------------------------------------------------------------------------

export const FAUCET_MAX_PORTFOLIO = 100;

/** Asks the faucet: on a page served from localhost with the L1 transfer first, then without. */
export async function requestTestFunds(address: string, servedFromLocalhost: boolean, faucet: (doL1: boolean) => Promise<unknown> = (doL1) => apiGroup('accountApi').faucet({ l1_address: address, do_l1_transfer: doL1 })): Promise<void> {
  if (servedFromLocalhost) await faucet(true);
  await faucet(false);
}

function TestFundsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (o: boolean) => void }) {
  const address = useAppState((s) => s.l1Address);
  const equity = useAccountEquity();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const tooRich = equity.totalEquity !== null && equity.totalEquity > FAUCET_MAX_PORTFOLIO;
  return (
    <Modal open={open} onOpenChange={onOpenChange} title={tr('faucet_modal_title', 'Request Funds')} dataTestId="test-funds-dialog">
      <div className="flex flex-col gap-3">
        <p className="text-sm text-dim">
          {tooRich ? tr('faucet_modal_description_error', 'Test funds are for portfolios of at most 100 USD.') : tr('faucet_modal_description', 'Receive test funds on this test network.')}
        </p>
        {error && <p className="text-sm text-danger">{error}</p>}
        <Button
          dataTestId="test-funds-request"
          text={tr('faucet_modal_cta', 'Request Funds')}
          disabled={tooRich}
          isLoading={busy}
          onClick={() => {
            setBusy(true);
            setError(null);
            void requestTestFunds(address, location.hostname === 'localhost' || location.hostname === '127.0.0.1')
              .then(() => {
                onOpenChange(false);
                toastSuccess({ title: tr('faucet_modal_toasts_success', 'Funds received'), id: 'faucet-success' });
              })
              .catch((e: unknown) => setError(e instanceof Error ? e.message : String(e)))
              .finally(() => setBusy(false));
          }}
        />
      </div>
    </Modal>
  );
}

function TestFundsButton({ close }: { close: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button
        variant="neutral"
        dataTestId="wallet-menu-test-funds"
        text={tr('faucet_modal_title', 'Request Funds')}
        onClick={() => {
          setOpen(true);
        }}
      />
      <TestFundsDialog
        open={open}
        onOpenChange={(o) => {
          setOpen(o);
          if (!o) close();
        }}
      />
    </>
  );
}

// ---- first deposit and arrival notices ---------------------------------------------------------

export const CREATION_PROBE_MS = 5_000;

/**
 * While the wallet has no account: is an awaited L1 deposit stored? Read at once and every 5 s;
 * "completed" once a record seen before is gone.
 */
function useCreationProbe(active: boolean): CreationProbe {
  const [report, setReport] = useState<CreationProbe>('none');
  useEffect(() => {
    if (!active) {
      setReport('none');
      return;
    }
    let seen = false;
    const look = () => {
      const stored = readLastL1Deposit() !== null;
      setReport(creationProbe(stored, seen));
      seen ||= stored;
    };
    look();
    const timer = setInterval(look, CREATION_PROBE_MS);
    return () => clearInterval(timer);
  }, [active]);
  return report;
}

/** Where a first deposit stands, for the account's existence and the wait for a new account. */
export function useFirstDepositStatus(): FirstDeposit {
  const noAccount = useAppState((s) => s.l1Address !== '' && s.accountIndex === 0);
  const probe = useCreationProbe(noAccount);
  const bridges = useBridges();
  const checkout = useCheckoutFirstDeposit();
  const { selectedIntegration } = useIntegrationChoice();
  return firstDeposit({ integration: selectedIntegration, bridges: bridges.data?.records ?? null, probe, checkout });
}

function useArrivalNotices(announceArrival: () => void): void {
  const address = useAppState((s) => s.l1Address);
  const existence = useAppState((s) => s.accountExistence);
  const bridges = useBridges();
  const resumed = useRef<string | null>(null);

  // an L1 deposit awaited before the page was reloaded
  useEffect(() => {
    if (!address) return;
    const last = readLastL1Deposit();
    if (!last || resumed.current === last.hash) return;
    resumed.current = last.hash;
    let alive = true;
    useDepositState.setState({ pendingL1: true });
    void followL1Deposit(last.hash, () => alive)
      .then(() => {
        writeLastL1Deposit(null);
        useDepositState.setState({ pendingL1: false });
        announceCollateral();
        void refreshBridges(address);
        void refreshAccounts();
      })
      .catch(() => {
        if (alive) useDepositState.setState({ pendingL1: false });
      });
    return () => {
      alive = false;
      resumed.current = null;
    };
  }, [address]);

  const newest = bridges.data?.records[0];
  useEffect(() => {
    const notice = arrivalNotice({ newest, lastDeposit: readLastDeposit(), existence, nowSec: Math.floor(Date.now() / 1000) });
    if (notice.kind === 'creating') {
      toastSuccess({ title: tr('creating_account', 'Creating account'), id: 'creating-account' });
      return;
    }
    if (notice.kind !== 'arrived') return;
    announceArrival();
    writeLastDeposit(notice.store);
  }, [newest, existence, announceArrival]);
}

/** "Collateral is here!", and on a sub-account the note that deposits arrive in the main account. */
function useAnnounceArrival(): () => void {
  const account = useSelectedAccount();
  const { accountsByIndex } = useAccountList();
  const switchAccount = useSwitchAccount(accountServices);
  return useCallback(() => {
    announceCollateral();
    if (account && account.account_type === AccountType.Sub) {
      const main = Object.values(accountsByIndex).find((a) => a?.account_type === AccountType.Master);
      toastSuccess({
        title: tr('sub_acc_deposit_arrived', 'Your deposit arrived'),
        subtitle: (
          <span className="flex flex-col gap-1">
            <span>{tr('deposit_arrived_main_account', 'Deposits arrive in your main account.')}</span>
            {main && (
              <button type="button" className="text-left text-accent" data-testid="deposit-switch-main" onClick={() => switchAccount.mutate(main)}>
                {tr('switch_to_main_account', 'Switch to main account')}
              </button>
            )}
          </span>
        ),
        id: 'sub-account-deposit',
        duration: Infinity,
      });
    }
  }, [account, accountsByIndex, switchAccount]);
}

export function DepositHost() {
  const announceArrival = useAnnounceArrival();
  useArrivalNotices(announceArrival);
  useCheckoutDeposits(announceArrival);
  useEffect(() => {
    syncFunFlowFlag(location.search);
  }, []);
  const existence = useAppState((s) => s.accountExistence);
  useEffect(() => {
    registerWalletMenuSlot('deposit', ({ close }) => <DepositButton dataTestId="wallet-menu-deposit" onClick={close} />);
    if (isTestNetwork()) registerWalletMenuSlot('testFunds', (props) => (existence === 'Exists' ? <TestFundsButton {...props} /> : null));
    return () => {
      registerWalletMenuSlot('deposit', null);
      registerWalletMenuSlot('testFunds', null);
    };
  }, [existence]);
  const depositOpen = useDepositState((s) => s.isModalOpen);
  return (
    <>
      <MountWhenOpened open={depositOpen}>
        <DepositDialog />
      </MountWhenOpened>
      <CheckoutDepositSwitch />
    </>
  );
}
DepositHost.displayName = 'DepositHost';
