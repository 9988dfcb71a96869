// Value sets of the coded fields of exchange records. Readers do not check them: an unknown value
// passes through unchanged, so compare against these constants rather than narrowing on them.

type ValueOf<T> = T[keyof T];

/** `account_type` of accounts, account summaries and public pools. */
export const AccountType = {
  Master: 0,
  Sub: 1,
  PublicPool: 2,
  InsuranceFund: 3,
  QuarvelStakingPool: 4,
  TreasurySub: 5,
} as const;
export type AccountType = ValueOf<typeof AccountType>;

/** `account_trading_mode` */
export const AccountTradingMode = { Simple: 0, Unified: 1 } as const;
export type AccountTradingMode = ValueOf<typeof AccountTradingMode>;

/** `margin_mode` of account assets and asset details. */
export const AssetMarginMode = { Enabled: 'enabled', Disabled: 'disabled' } as const;
export type AssetMarginMode = ValueOf<typeof AssetMarginMode>;

/** `sign` of a binary-option position. */
export const BoPositionSign = { No: -1, Yes: 1 } as const;
export type BoPositionSign = ValueOf<typeof BoPositionSign>;

/** `display_name_source` of a public profile. */
export const DisplayNameSource = { Address: 'address', Username: 'username', Ens: 'ens', X: 'x' } as const;
export type DisplayNameSource = ValueOf<typeof DisplayNameSource>;

/** `sign` of an account position. */
export const PositionSign = { Short: -1, Long: 1 } as const;
export type PositionSign = ValueOf<typeof PositionSign>;

/** `margin_mode` of an account position. */
export const PositionMarginMode = { Cross: 0, Isolated: 1 } as const;
export type PositionMarginMode = ValueOf<typeof PositionMarginMode>;

/** `status` of the stats record of an event's order book. */
export const EventOrderBookStatus = {
  Inactive: 'inactive',
  Active: 'active',
  WaitingForSettlement: 'waiting-for-settlement',
  InSettlement: 'in-settlement',
  Settled: 'settled',
} as const;
export type EventOrderBookStatus = ValueOf<typeof EventOrderBookStatus>;

/** `outcome` of the stats record of an event's order book. */
export const EventOrderBookOutcome = { None: 0, No: 1, Yes: 2 } as const;
export type EventOrderBookOutcome = ValueOf<typeof EventOrderBookOutcome>;

/** `status` of a deposit record. */
export const DepositStatus = {
  Failed: 'failed',
  Pending: 'pending',
  Completed: 'completed',
  Claimable: 'claimable',
} as const;
export type DepositStatus = ValueOf<typeof DepositStatus>;

/** `status` of a public pool's information. */
export const PublicPoolStatus = { Active: 0, Frozen: 1 } as const;
export type PublicPoolStatus = ValueOf<typeof PublicPoolStatus>;

/** `metric` of a duel's terms. */
export const DuelMetric = {
  MedianRoi: 'median_roi',
  GuildRoi: 'guild_roi',
  Pnl: 'pnl',
  Volume: 'volume',
  RoiSqrtVolume: 'roi_sqrt_volume',
} as const;
export type DuelMetric = ValueOf<typeof DuelMetric>;

/** `status` of a lease. */
export const LeaseStatus = {
  WaitingFee: 'waiting_fee',
  Leased: 'leased',
  Expired: 'expired',
  Canceled: 'canceled',
} as const;
export type LeaseStatus = ValueOf<typeof LeaseStatus>;

/** `type` of a liquidation. */
export const LiquidationType = { Partial: 'partial', Deleverage: 'deleverage' } as const;
export type LiquidationType = ValueOf<typeof LiquidationType>;

/** `market_margin_mode` of a market configuration. */
export const MarketMarginMode = { All: 0, IsolatedForNonPools: 1 } as const;
export type MarketMarginMode = ValueOf<typeof MarketMarginMode>;

/** `market_kind` of orders, trades and aggregated trades. */
export const MarketKind = { Spot: 'spot', Bo: 'bo', Perps: 'perps' } as const;
export type MarketKind = ValueOf<typeof MarketKind>;

/** `type` of an order. */
export const OrderType = {
  Limit: 'limit',
  Market: 'market',
  StopLoss: 'stop-loss',
  StopLossLimit: 'stop-loss-limit',
  TakeProfit: 'take-profit',
  TakeProfitLimit: 'take-profit-limit',
  Twap: 'twap',
  TwapSub: 'twap-sub',
  Liquidation: 'liquidation',
} as const;
export type OrderType = ValueOf<typeof OrderType>;

/** `time_in_force` of an order. */
export const OrderTimeInForce = {
  GoodTillTime: 'good-till-time',
  ImmediateOrCancel: 'immediate-or-cancel',
  PostOnly: 'post-only',
  Unknown: 'Unknown',
} as const;
export type OrderTimeInForce = ValueOf<typeof OrderTimeInForce>;

/** `status` of an order. */
export const OrderStatus = {
  InProgress: 'in-progress',
  Pending: 'pending',
  Open: 'open',
  Filled: 'filled',
  Canceled: 'canceled',
  CanceledPostOnly: 'canceled-post-only',
  CanceledReduceOnly: 'canceled-reduce-only',
  CanceledPositionNotAllowed: 'canceled-position-not-allowed',
  CanceledMarginNotAllowed: 'canceled-margin-not-allowed',
  CanceledTooMuchSlippage: 'canceled-too-much-slippage',
  CanceledNotEnoughLiquidity: 'canceled-not-enough-liquidity',
  CanceledSelfTrade: 'canceled-self-trade',
  CanceledExpired: 'canceled-expired',
  CanceledOco: 'canceled-oco',
  CanceledChild: 'canceled-child',
  CanceledLiquidation: 'canceled-liquidation',
  CanceledInvalidBalance: 'canceled-invalid-balance',
} as const;
export type OrderStatus = ValueOf<typeof OrderStatus>;

/** `trigger_status` of an order. */
export const OrderTriggerStatus = {
  Na: 'na',
  Ready: 'ready',
  MarkPrice: 'mark-price',
  Twap: 'twap',
  ParentOrder: 'parent-order',
} as const;
export type OrderTriggerStatus = ValueOf<typeof OrderTriggerStatus>;

/** `position_side` of a position funding record. */
export const PositionFundingSide = { Long: 'long', Short: 'short' } as const;
export type PositionFundingSide = ValueOf<typeof PositionFundingSide>;

/** `direction` of a request for quote. */
export const RfqDirection = { Hidden: -1, Sell: 0, Buy: 1 } as const;
export type RfqDirection = ValueOf<typeof RfqDirection>;

/** `type` of a trade. */
export const TradeType = {
  Trade: 'trade',
  Liquidation: 'liquidation',
  Deleverage: 'deleverage',
  MarketSettlement: 'market-settlement',
} as const;
export type TradeType = ValueOf<typeof TradeType>;

/** `type` of a transfer record; every value is the member name itself. */
export const TransferType = {
  L2TransferInflow: 'L2TransferInflow',
  L2TransferOutflow: 'L2TransferOutflow',
  L2BurnSharesInflow: 'L2BurnSharesInflow',
  L2BurnSharesOutflow: 'L2BurnSharesOutflow',
  L2MintSharesInflow: 'L2MintSharesInflow',
  L2MintSharesOutflow: 'L2MintSharesOutflow',
  L2SelfTransfer: 'L2SelfTransfer',
  L2StakeAssetInflow: 'L2StakeAssetInflow',
  L2StakeAssetOutflow: 'L2StakeAssetOutflow',
  L2UnstakeAssetInflow: 'L2UnstakeAssetInflow',
  L2UnstakeAssetOutflow: 'L2UnstakeAssetOutflow',
  L2ForceBurnSharesInflow: 'L2ForceBurnSharesInflow',
  L2ForceBurnSharesOutflow: 'L2ForceBurnSharesOutflow',
  L1BurnSharesInflow: 'L1BurnSharesInflow',
  L1BurnSharesOutflow: 'L1BurnSharesOutflow',
  L1UnstakeAssetInflow: 'L1UnstakeAssetInflow',
  L1UnstakeAssetOutflow: 'L1UnstakeAssetOutflow',
  L2CreatePublicPoolInflow: 'L2CreatePublicPoolInflow',
  L2CreatePublicPoolOutflow: 'L2CreatePublicPoolOutflow',
  L2CreateStakingPoolInflow: 'L2CreateStakingPoolInflow',
  L2CreateStakingPoolOutflow: 'L2CreateStakingPoolOutflow',
} as const;
export type TransferType = ValueOf<typeof TransferType>;

/** `status` of a withdrawal record. */
export const WithdrawalStatus = {
  Failed: 'failed',
  Pending: 'pending',
  Claimable: 'claimable',
  Refunded: 'refunded',
  Completed: 'completed',
} as const;
export type WithdrawalStatus = ValueOf<typeof WithdrawalStatus>;

/** `type` of a withdrawal record. */
export const WithdrawalType = { Secure: 'secure', Fast: 'fast' } as const;
export type WithdrawalType = ValueOf<typeof WithdrawalType>;
