// The deposit through the checkout kit on the page: begun from the account's current state with
// tracking on, its recent deposits followed (each arrival announced once), and the "Classic" / "NEW"
// switch between the kit and the own dialog.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { buildSettings } from '../../services/build_settings';
import { setLayoutPreferenceWith } from '../../services/layout/layout_preferences';
import { isWendmarkEdition } from '../../core/editions/edition';
import { captureException } from '../../core/errors/capture_exception';
import { ETHEREUM_USDC_ADDRESS } from '../../core/state/constants/chains';
import { useAppState } from '../../core/state/app_state';
import { checkoutConfig, checkoutKit, type FundsIntegration } from './checkout_kit';
import { checkoutDepositUpdate, checkoutFirstDeposit, checkoutPollInterval, CHECKOUT_DEPOSITS_PER_FETCH, startCheckoutDeposit } from './checkout_deposit';
import { checkoutItem } from './deposit_model';
import { useIntegrationChoice } from './deposit_hooks';
import { depositActions, useDepositState } from './deposit_store';
import { IntegrationSwitch } from './IntegrationSwitch';

const USDC = 3;

const setOpen = (open: boolean) => useDepositState.setState({ isFunkitModalOpen: open });

/** The kit's configuration for this build and visitor (deposits and withdrawals alike). */
export function pageCheckoutConfig() {
  return checkoutConfig({
    wendmark: isWendmarkEdition(),
    apiKey: buildSettings.checkoutKitKey,
    qrLoginAddress: useAppState.getState().preferences.mobileLoginL1Address,
    portfolioHref: `${location.origin}/portfolio`,
  });
}

/** Begins the kit's deposit; without a kit, or before the account question is answered, the own dialog opens. */
export function beginCheckoutDeposit(): void {
  const kit = checkoutKit();
  if (!kit) {
    depositActions.open();
    return;
  }
  const s = useAppState.getState();
  const exists = s.accountExistence === 'Exists';
  const symbolAddress = (symbol: string) => Object.values(s.assetMetas).find((a) => a?.symbol === symbol)?.l1_address ?? '';
  const item = checkoutItem({
    accountIndex: exists ? s.accountIndex : null,
    wallet: s.l1Address,
    exchangeChain: String(buildSettings.l2ChainId),
    exchangeUsdc: s.assetMetas[USDC]?.l1_address ?? '',
    ethereumUsdc: ETHEREUM_USDC_ADDRESS,
    unified: s.accountTradingMode === 1,
    ...(isWendmarkEdition() ? { wendmark: { usdg: symbolAddress('USDG') } } : {}),
  });
  void startCheckoutDeposit({
    kit,
    config: pageCheckoutConfig(),
    item,
    resolved: s.l1Address === '' || (s.accountExistence !== 'Deciding' && s.accountExistence !== 'NoWallet'),
    nowMs: Date.now(),
    tracking: useDepositState.getState().checkoutTracking,
    setTracking: (checkoutTracking) => useDepositState.setState({ checkoutTracking, isFunkitTrackingExpired: false }),
    setOpen,
    openOwnDialog: () => depositActions.open(),
    capture: captureException,
  });
}

/** Stores the integration and moves from one deposit dialog to the other. */
export function switchDepositIntegration(next: FundsIntegration): void {
  setLayoutPreferenceWith('depositMethod', next);
  if (next === 'funkit') {
    depositActions.close();
    beginCheckoutDeposit();
  } else {
    checkoutKit()?.close();
    setOpen(false);
    depositActions.open();
  }
}

/** Shown in the own dialog (and over the page while the kit is open) when the remote switch is on. */
export function useDepositSwitchShown(): boolean {
  const { potentialIntegration, switchShown } = useIntegrationChoice();
  return potentialIntegration === 'funkit' && switchShown;
}

export function DepositIntegrationSwitch({ value, floating = false }: { value: FundsIntegration; floating?: boolean }) {
  return <IntegrationSwitch value={value} onChange={switchDepositIntegration} testId="deposit-integration-switch" floating={floating} />;
}
DepositIntegrationSwitch.displayName = 'DepositIntegrationSwitch';

function checkoutDepositsQuery(wallet: string) {
  const kit = checkoutKit();
  return {
    queryKey: ['checkoutDeposits', wallet],
    enabled: kit !== null && wallet !== '',
    queryFn: () => kit!.recentDeposits(CHECKOUT_DEPOSITS_PER_FETCH),
  };
}

/** The kit's word on a first deposit (null while its recent deposits are not read), for the account's existence. */
export function useCheckoutFirstDeposit(): { pending: boolean; completed: boolean } | null {
  const wallet = useAppState((s) => s.l1Address);
  const query = useQuery(checkoutDepositsQuery(wallet));
  return query.data ? checkoutFirstDeposit(query.data) : null;
}

/**
 * Follows the kit's recent deposits: each completed one since tracking began is announced once through
 * `announce`; tracking ends when the pending one is through, and when the account changes.
 */
export function useCheckoutDeposits(announce: () => void): void {
  const wallet = useAppState((s) => s.l1Address);
  const accountIndex = useAppState((s) => s.accountIndex);
  const hasAccount = useAppState((s) => s.accountExistence === 'Exists');
  const tracking = useDepositState((s) => s.checkoutTracking);
  const expired = useDepositState((s) => s.isFunkitTrackingExpired);
  const wasPending = useRef(false);
  const query = useQuery({
    ...checkoutDepositsQuery(wallet),
    refetchInterval: checkoutPollInterval({ hasAccount, trackingActive: tracking !== null && !expired, pending: wasPending.current }),
  });

  const account = useRef(accountIndex);
  useEffect(() => {
    if (account.current === accountIndex) return;
    account.current = accountIndex;
    wasPending.current = false;
    useDepositState.setState({ checkoutTracking: null });
  }, [accountIndex]);

  const announceRef = useRef(announce);
  announceRef.current = announce;
  useEffect(() => {
    if (!query.data) return;
    const update = checkoutDepositUpdate(query.data, useDepositState.getState().checkoutTracking, wasPending.current);
    wasPending.current = update.pending;
    if (update.tracking !== useDepositState.getState().checkoutTracking) useDepositState.setState({ checkoutTracking: update.tracking });
    if (update.arrived.length > 0) announceRef.current();
  }, [query.data]);
}

/** The switch back to the own dialog, over the page while the kit's deposit is open. */
export function CheckoutDepositSwitch() {
  const kitOpen = useDepositState((s) => s.isFunkitModalOpen);
  const shown = useDepositSwitchShown();
  if (!kitOpen || !shown) return null;
  return <DepositIntegrationSwitch value="funkit" floating />;
}
CheckoutDepositSwitch.displayName = 'CheckoutDepositSwitch';
