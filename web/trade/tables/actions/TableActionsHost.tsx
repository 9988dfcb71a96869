// The dialogs of the tables' bulk and account actions, mounted once beside the tables.
import { AccountTradingModeModal, AssetMarginDialog, CollateralConfirmDialog } from './AccountSettings';
import { CancelOrdersDialog } from './CancelOrdersDialog';
import { CloseAllPositionsModal } from './CloseAllPositionsModal';
import { ExtendOrderDialog } from './ExtendOrder';
import { ModifyMarginDialog } from './ModifyMarginDialog';

export function TableActionsHost({ accountIndex, allowActions }: { accountIndex: number; allowActions: boolean }) {
  if (!allowActions) return null;
  return (
    <>
      <CancelOrdersDialog accountIndex={accountIndex} allowActions={allowActions} />
      <CloseAllPositionsModal accountIndex={accountIndex} allowActions={allowActions} />
      <AccountTradingModeModal accountIndex={accountIndex} allowActions={allowActions} />
      <CollateralConfirmDialog />
      <AssetMarginDialog accountIndex={accountIndex} />
      <ModifyMarginDialog accountIndex={accountIndex} />
      <ExtendOrderDialog accountIndex={accountIndex} />
    </>
  );
}
TableActionsHost.displayName = 'TableActionsHost';
