// Value sets of the explorer service's coded fields. Readers do not check them.

type ValueOf<T> = T[keyof T];

/** Status of a batch, and of the blocks and logs in it; a block or log without one is pending. */
export const BatchStatus = {
  BatchStatus_NothingToExecute: 'nothing_to_execute',
  BatchStatus_Committed: 'committed',
  BatchStatus_Verified: 'verified',
  BatchStatus_Executed: 'executed',
} as const;
export type BatchStatus = ValueOf<typeof BatchStatus>;

/** `type` of a search result. */
export const SearchResultType = { Account: 'account', Block: 'block', Batch: 'batch', Log: 'log' } as const;
export type SearchResultType = ValueOf<typeof SearchResultType>;

/** Public-data kinds (`pubdata_type`); also the value set of the `pub_data_type` filter. */
export const PUBDATA_TYPES = [
  'Empty', 'L1Deposit', 'L1CreateMarket', 'L1UpdateMarket', 'L2CreateSubAccount', 'L2CreatePublicPool',
  'L2UpdatePublicPool', 'L2MintShares', 'L2UpdateLeverage', 'L2UpdateMargin', 'L2Transfer', 'Withdraw', 'Trade',
  'TradeWithFunding', 'LiquidationTrade', 'LiquidationTradeWithFunding', 'BurnedShares', 'ExitPosition',
  'ExitPositionWithFunding', 'Deleverage', 'DeleverageWithFunding', 'L1RegisterAsset', 'L1UpdateAsset',
  'L1CreateSpotMarket', 'L1UpdateSpotMarket', 'WithdrawV2', 'L1CreateMarketV2', 'L1DepositV2', 'L1UpdateMarketV2',
  'L2TransferV2', 'L2CreateStakingPool', 'L2UpdateStakingPool', 'L2StakeAssets', 'UnstakeAssets', 'L1SetSystemConfig',
  'ExecutedPendingUnlock', 'L2UpdateAccountConfig', 'L2UpdateMarketConfig', 'InternalLiquidateSpot',
  'L2UpdateAssetConfig', 'L2UpdateAccountAssetConfig',
] as const;
export type PubdataType = (typeof PUBDATA_TYPES)[number];

/** Transaction kinds (`tx_type`) as the explorer names them. */
export const EXPLORER_TX_TYPES = [
  'Empty', 'L1Deposit', 'L1ChangePubKey', 'L1CreateMarket', 'L1UpdateMarket', 'L1CancelAllOrders', 'L1Withdraw',
  'L1CreateOrder', 'L2ChangePubKey', 'L2CreateSubAccount', 'L2CreatePublicPool', 'L2UpdatePublicPool', 'L2Transfer',
  'L2Withdraw', 'L2CreateOrder', 'L2CancelOrder', 'L2CancelAllOrders', 'L2ModifyOrder', 'L2MintShares',
  'L2BurnShares', 'L2UpdateLeverage', 'InternalClaimOrder', 'InternalCancelOrder', 'InternalDeleverage',
  'InternalExitPosition', 'InternalCancelAllOrders', 'InternalLiquidatePosition', 'InternalCreateOrder',
  'L2CreateGroupedOrders', 'L2UpdateMargin', 'L1BurnShares', 'L1RegisterAsset', 'L1UpdateAsset',
  'L2CreateStakingPool', 'L2StakeAssets', 'L2UnstakeAssets', 'L1UnstakeAssets', 'L1SetSystemConfig',
  'InternalPendingUnlock', 'L2ForceBurnShares', 'L2UpdateAccountConfig', 'L2StrategyTransfer',
  'L2UpdateMarketConfig', 'InternalTransfer', 'L2ApproveIntegrator', 'L2UpdateAccountAssetConfig',
  'InternalLiquidateSpot', 'L2UpdateAssetConfig',
] as const;
export type ExplorerTxTypeValue = (typeof EXPLORER_TX_TYPES)[number];

/** Member name of a transaction kind: "TxType_" and the value, lower-casing the letter after L1/L2. */
export function explorerTxTypeMemberName(value: string): string {
  return 'TxType_' + value.replace(/^(L[12])([A-Z])/, (_m, layer: string, letter: string) => layer + letter.toLowerCase());
}

/** Transaction kinds by member name (TxType_L2createOrder: "L2CreateOrder" ...). */
export const ExplorerTxType: Readonly<Record<string, ExplorerTxTypeValue>> = Object.freeze(
  Object.fromEntries(EXPLORER_TX_TYPES.map((value) => [explorerTxTypeMemberName(value), value])),
);
