// Numbers of the layer-2 transaction kinds, transaction states and order origins.

type ValueOf<T> = T[keyof T];

/** `tx_type` of a submission: the kind of the signed transaction. */
export const TxType = {
  L2ChangePubKey: 8,
  L2CreateSubAccount: 9,
  L2CreatePublicPool: 10,
  L2UpdatePublicPool: 11,
  L2Transfer: 12,
  L2Withdraw: 13,
  L2CreateOrder: 14,
  L2CancelOrder: 15,
  L2CancelAllOrders: 16,
  L2ModifyOrder: 17,
  L2MintShares: 18,
  L2BurnShares: 19,
  L2UpdateLeverage: 20,
  L2CreateGroupedOrders: 28,
  L2UpdateMargin: 29,
  /** Only the treasury creates the staking pool; the page never sends it. */
  L2CreateStakingPool: 33,
  L2StakeAssets: 35,
  L2UnstakeAssets: 36,
  L2UpdateAccountConfig: 41,
  L2UpdateAccountAssetConfig: 42,
  L2ApproveIntegrator: 45,
} as const;
export type TxType = ValueOf<typeof TxType>;

/** `status` of a transaction record. */
export const TxStatus = {
  Failed: 0,
  Pending: 1,
  Executed: 2,
  Packed: 3,
  Committed: 4,
  Verified: 5,
} as const;
export type TxStatus = ValueOf<typeof TxStatus>;

/** Who placed an order; three bits of its client order index. */
export const StrategyOrderKind = {
  None: 0,
  AdvancedTwap: 1,
  ChaseLimit: 2,
  Iceberg: 3,
  Rfq: 4,
} as const;
export type StrategyOrderKind = ValueOf<typeof StrategyOrderKind>;

/** The exchange's answer to a re-used or stale nonce. */
export const INVALID_NONCE_CODE = 21104;
