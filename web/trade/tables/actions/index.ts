// Bulk and account actions of the account tables.
export * from './messages';
export * from './limits';
export * from './close_many';
export * from './cleanup';
export * from './account_math';
export * from './account_runs';
export * from './extend';
export * from './strategy_cancel';
export * from './dialogs_store';
export { requestCancel } from './CancelOrdersDialog';
export { showCloseAllPositionsModal, pageCleanupDeps } from './CloseAllPositionsModal';
export { showAccountTradingModeModal, AccountTradingModeButton } from './AccountSettings';
export { openModifyMargin } from './ModifyMarginDialog';
export { TableActionsHost } from './TableActionsHost';
