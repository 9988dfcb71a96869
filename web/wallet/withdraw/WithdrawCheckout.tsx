// The withdrawal through the checkout kit on the page: the integration the withdraw button opens, the
// kit's withdrawal begun from the account's current state, and the "Classic" / "NEW" switch between
// the kit and the own dialog.
import { useTranslation } from 'react-i18next';
import { buildSettings } from '../../services/build_settings';
import { useLayoutPreference, setLayoutPreferenceWith } from '../../services/layout/layout_preferences';
import { settingsReader, withdrawCheckoutEnabled, withdrawFlowSwitchShown } from '../../content';
import { isMainNetwork, isPexaEdition, isWendmarkEdition } from '../../core/editions/edition';
import { captureException } from '../../core/errors/capture_exception';
import { AccountType } from '../../core/rest';
import { sendWithdraw, transferClient } from '../../core/signing/pipeline';
import { selectAvailableBalancesToTransfer, selectClassicAvailablePerpsUSDCToTransfer, TRADING_MODE_UNIFIED } from '../../core/state/account_selectors';
import { isPoolAccount } from '../../core/state/account_list';
import { useAppState } from '../../core/state/app_state';
import { useSelectedAccount } from '../../core/state/data_hooks';
import { tr } from '../../ui/i18n';
import { useGeoBlocked } from '../account_hooks';
import { checkoutKit } from '../deposit/checkout_kit';
import { pageCheckoutConfig } from '../deposit/DepositCheckout';
import { funFlowEnabled } from '../deposit/deposit_hooks';
import { IntegrationSwitch } from '../deposit/IntegrationSwitch';
import { guardedAction } from '../strategies';
import { requireWallet } from '../wallet_services';
import { checkoutWithdrawal, startCheckoutWithdrawal, withdrawIntegrationChoice, type CheckoutAsset, type WithdrawIntegration } from './checkout_withdraw';
import { USDC_ASSET_INDEX } from './withdraw_rules';
import { closeWithdrawDialog, openWithdrawDialog, useWithdrawDialog } from './withdraw_store';

/** The withdraw integration of this page, whether the kit can begin now, and whether the switch shows. */
export function useWithdrawIntegration() {
  const { t } = useTranslation('settings');
  const read = settingsReader(t as never);
  const [stored] = useLayoutPreference('withdrawMethodV2');
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const account = useSelectedAccount();
  const geoBlocked = useGeoBlocked();
  const kit = checkoutKit();
  const choice = withdrawIntegrationChoice({
    kitAvailable: buildSettings.checkoutKitKey !== '' && kit !== null,
    funFlowEnabled: funFlowEnabled(),
    remoteFunFlow: withdrawCheckoutEnabled(read),
    mainnetNonPexa: isMainNetwork() && !isPexaEdition(),
    isMainAccount: account?.account_type === AccountType.Master,
    accountExists: exists,
    geoBlocked,
    stored,
  });
  const isPool = isPoolAccount(account);
  return {
    ...choice,
    /** the button opens the kit */
    opensCheckout: choice.selectedIntegration === 'funkit' && kit !== null && !isPool,
    switchShown: choice.potentialIntegration === 'funkit' && withdrawFlowSwitchShown(read) && !isPool,
  };
}

const setOpen = (open: boolean) => useWithdrawDialog.setState({ isFunkitModalOpen: open });

/** Begins the kit's withdrawal with what the account holds now; without a kit the own dialog opens. */
export function beginCheckoutWithdrawal(): void {
  const kit = checkoutKit();
  if (!kit) {
    openWithdrawDialog();
    return;
  }
  const s = useAppState.getState();
  const accountIndex = s.accountIndex;
  const assets = Object.values(s.assetMetas).filter((a): a is NonNullable<typeof a> => a !== undefined) as CheckoutAsset[];
  const unified = s.accountTradingMode === TRADING_MODE_UNIFIED;
  const l1Chain = Number(s.l1Info?.l1_providers?.[0]?.chainId ?? NaN);
  const withdrawal = checkoutWithdrawal({
    walletAddress: s.l1Address,
    title: tr('withdraw_funds', 'Withdraw funds'),
    wendmark: isWendmarkEdition(),
    assets,
    unified,
    usdcAssetBalance: s.accounts[accountIndex]?.assetBalances?.[USDC_ASSET_INDEX]?.balance,
    perpsTransferable: selectClassicAvailablePerpsUSDCToTransfer(s, { accountIndex }),
    spotTransferable: selectAvailableBalancesToTransfer(s, { accountIndex }),
    transfers: transferClient({ accountIndex, signMessage: (m) => requireWallet().signMessage(m) }),
    secure: {
      accountIndex,
      l1ChainId: Number.isFinite(l1Chain) ? l1Chain : null,
      assets: s.assetMetas as Record<number, CheckoutAsset | undefined>,
      unified,
      send: (args) => sendWithdraw(args),
    },
    stopStrategies: () => guardedAction(async () => {}),
    guard: guardedAction,
    capture: captureException,
  });
  void startCheckoutWithdrawal({
    kit,
    config: pageCheckoutConfig(),
    withdrawal,
    setOpen,
    openOwnDialog: () => openWithdrawDialog(),
    capture: captureException,
  });
}

/** Stores the integration and moves from one withdrawal to the other. */
export function switchWithdrawIntegration(next: WithdrawIntegration): void {
  setLayoutPreferenceWith('withdrawMethodV2', next);
  if (next === 'funkit') {
    closeWithdrawDialog();
    beginCheckoutWithdrawal();
  } else {
    checkoutKit()?.close();
    setOpen(false);
    openWithdrawDialog();
  }
}

/** "Classic" (the own dialog) or "NEW" (the checkout kit). */
export function WithdrawIntegrationSwitch({ value, floating = false }: { value: WithdrawIntegration; floating?: boolean }) {
  return <IntegrationSwitch value={value} onChange={switchWithdrawIntegration} testId="withdraw-integration-switch" floating={floating} />;
}
WithdrawIntegrationSwitch.displayName = 'WithdrawIntegrationSwitch';

/** While the kit's withdrawal is open, the switch back floats over the page. */
export function CheckoutWithdrawalSwitch() {
  const kitOpen = useWithdrawDialog((s) => s.isFunkitModalOpen);
  const { switchShown } = useWithdrawIntegration();
  if (!kitOpen || !switchShown) return null;
  return <WithdrawIntegrationSwitch value="funkit" floating />;
}
CheckoutWithdrawalSwitch.displayName = 'CheckoutWithdrawalSwitch';
