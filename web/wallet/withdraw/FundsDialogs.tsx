// The withdraw button, and the withdraw and transfer dialogs mounted once for every route (each
// fetched when it first opens); the wallet menu's transfer and withdraw slots are filled here.
import { lazy } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useAppState } from '../../core/state/app_state';
import { isFrozenPool, isPoolAccount } from '../../core/state/account_list';
import { useSelectedAccount } from '../../core/state/data_hooks';
import { apiGroup } from '../../core/state/query_client';
import { Analytics, Events } from '../../services/analytics';
import { Button } from '../../ui/components/Button';
import { tr } from '../../ui/i18n';
import { registerWalletMenuSlot } from '../connect/WalletDropdownButton';
import { useCanTrade } from '../account_hooks';
import { MountWhenOpened } from '../lazy_dialog';
import { TransferButton } from '../transfer/transfer_buttons';
import { beginCheckoutWithdrawal, CheckoutWithdrawalSwitch, useWithdrawIntegration } from './WithdrawCheckout';
import { withdrawButtonVisible } from './withdraw_rules';
import { openWithdrawDialog, useWithdrawDialog } from './withdraw_store';

const WithdrawDialog = lazy(async () => ({ default: (await import('./WithdrawDialog')).WithdrawDialog }));
const TransferDialog = lazy(async () => ({ default: (await import('../transfer/TransferDialog')).TransferDialog }));
const SpotPerpsTransferDialog = lazy(async () => ({ default: (await import('../transfer/TransferDialog')).SpotPerpsTransferDialog }));

/** `apikeys` with this index lists every key of the account. */
const ALL_KEYS = 255;

/** The rule of `withdrawButtonVisible` on the page's state; the key list is the API keys page's query. */
export function useWithdrawButtonVisible(): boolean {
  const wallet = useAppState((s) => s.l1Address);
  const existence = useAppState((s) => s.accountExistence);
  const accountIndex = useAppState((s) => s.accountIndex);
  const account = useSelectedAccount();
  const exists = existence === 'Exists';
  // without an account there are no keys; while the account is still being decided the list is not read
  const keys = useQuery({
    queryKey: ['apikeys', accountIndex],
    enabled: !!wallet && !exists && accountIndex !== 0,
    queryFn: async () => (await apiGroup('accountApi').apikeys({ account_index: accountIndex, api_key_index: ALL_KEYS })).api_keys ?? [],
  });
  const apiKeys = exists ? 0 : existence === 'Deciding' ? 'loading' : accountIndex === 0 ? 0 : keys.isSuccess ? keys.data.length : 'loading';
  return withdrawButtonVisible({
    wallet: !!wallet,
    accountExists: exists,
    apiKeys,
    isPool: isPoolAccount(account),
    frozenEmptyPool: isFrozenPool(account) && Number(account?.pool_info?.total_shares ?? 0) === 0,
  });
}

export function WithdrawButton({ onClick, className }: { onClick?: () => void; className?: string }) {
  const visible = useWithdrawButtonVisible();
  const { opensCheckout } = useWithdrawIntegration();
  if (!visible) return null;
  return (
    <Button
      className={className}
      variant="neutral"
      dataTestId="withdraw-button"
      text={tr('withdraw', 'Withdraw')}
      onClick={() => {
        onClick?.();
        Analytics.track(Events.WITHDRAW_BUTTON_CLICKED, { flow: opensCheckout ? 'funkit' : 'legacy' });
        if (opensCheckout) beginCheckoutWithdrawal();
        else openWithdrawDialog();
      }}
    />
  );
}

function MenuTransferButton({ close }: { close: () => void }) {
  const canTrade = useCanTrade();
  if (!canTrade) return null;
  return <TransferButton className="flex-1" onClick={close} />;
}

registerWalletMenuSlot('transfer', ({ close }) => <MenuTransferButton close={close} />);
registerWalletMenuSlot('withdraw', ({ close }) => <WithdrawButton className="flex-1" onClick={close} />);

export function FundsDialogs() {
  const withdrawOpen = useWithdrawDialog((s) => s.isModalOpen);
  const transferOpen = useAppState((s) => s.showTransferModal);
  const spotPerpsOpen = useAppState((s) => s.showSpotPerpsTransferModal);
  return (
    <>
      <MountWhenOpened open={withdrawOpen}>
        <WithdrawDialog />
      </MountWhenOpened>
      <MountWhenOpened open={transferOpen}>
        <TransferDialog />
      </MountWhenOpened>
      <MountWhenOpened open={spotPerpsOpen}>
        <SpotPerpsTransferDialog />
      </MountWhenOpened>
      <CheckoutWithdrawalSwitch />
    </>
  );
}
FundsDialogs.displayName = 'FundsDialogs';
