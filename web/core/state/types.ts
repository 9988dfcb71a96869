// Record shapes held by the global store. Live records come from the stream with their numeric
// texts already turned into numbers; reference records are the REST answers reduced to the fields
// the page uses.
import type {
  AccountAsset,
  AccountLimits,
  AccountPosition,
  AssetDetail,
  BoPosition,
  FeeTiersResult,
  Layer1BasicInfoResult,
  Order,
  PerpsOrderBookDetail,
  PublicPoolInfo,
  PublicPoolShare,
  RfqListResult,
  SpotOrderBookDetail,
  SystemConfigResult,
  TokenlistResult,
  Trade,
} from '../rest';

/** T with the fields K turned into numbers. */
export type WithNumbers<T, K extends keyof T> = Omit<T, K> & { [P in K]: number };

/** Map keyed by a numeric id (market, asset or account index); keys read back as texts. */
export type IdMap<V> = Record<number, V>;

// ---- account entry -------------------------------------------------------------------------

export type StoredPosition = WithNumbers<
  AccountPosition,
  'position' | 'avg_entry_price' | 'allocated_margin' | 'total_discount' | 'total_funding_paid_out'
>;

export type StoredBoPosition = WithNumbers<BoPosition, 'entry_quote' | 'avg_entry_price' | 'size'>;

export type StoredShare = WithNumbers<PublicPoolShare, 'shares_amount' | 'principal_amount'>;

export type StoredOrder = WithNumbers<
  Order,
  'filled_base_amount' | 'filled_quote_amount' | 'initial_base_amount' | 'remaining_base_amount' | 'price' | 'trigger_price'
>;

export type StoredTrade = Omit<
  WithNumbers<Trade, 'size' | 'price' | 'usd_amount'>,
  | 'taker_fee'
  | 'maker_fee'
  | 'integrator_taker_fee'
  | 'integrator_maker_fee'
  | 'taker_position_size_before'
  | 'taker_entry_quote_before'
  | 'maker_position_size_before'
  | 'maker_entry_quote_before'
  | 'ask_account_pnl'
  | 'bid_account_pnl'
> & {
  taker_fee: number;
  maker_fee: number;
  integrator_taker_fee: number;
  integrator_maker_fee: number;
  taker_position_size_before: number | null;
  taker_entry_quote_before: number | null;
  maker_position_size_before: number | null;
  maker_entry_quote_before: number | null;
  ask_account_pnl: number | null;
  bid_account_pnl: number | null;
};

export type StoredAssetBalance = WithNumbers<AccountAsset, 'balance' | 'locked_balance' | 'margin_balance'> & {
  available_balance: number;
  available_margin_balance: number;
};

export interface SpotAvgEntryPrice {
  asset_id?: number;
  avg_entry_price: number;
  asset_size?: number;
  [field: string]: unknown;
}

export type StoredPoolInfo = WithNumbers<PublicPoolInfo, 'operator_fee' | 'min_operator_share_rate'>;

export type RfqRecord = WithNumbers<RfqListResult['rfqs'][number], 'base_amount' | 'quote_amount'>;

/**
 * What the store keeps per watched account. Every part is absent until its first snapshot arrives;
 * an absent part means "still loading".
 */
export interface AccountEntry {
  positions?: IdMap<StoredPosition>;
  boPositions?: IdMap<StoredBoPosition>;
  shares?: StoredShare[];
  activeOrders?: IdMap<StoredOrder[]>;
  inactiveOrders?: IdMap<StoredOrder[]>;
  boActiveOrders?: IdMap<StoredOrder[]>;
  boInactiveOrders?: IdMap<StoredOrder[]>;
  trades?: IdMap<StoredTrade[]>;
  boTrades?: IdMap<StoredTrade[]>;
  totalVolume?: number;
  assetBalances?: IdMap<StoredAssetBalance>;
  spotAvgEntryPrices?: IdMap<SpotAvgEntryPrice>;
  poolInfo?: StoredPoolInfo;
  livePoints?: number;
  /** market id -> request id -> request; id -1 is the local placeholder of an unacknowledged request. */
  rfqs?: IdMap<IdMap<RfqRecord>>;
}

// ---- assistant -----------------------------------------------------------------------------

export type AgentExchangeStatus = 'sending' | 'thinking' | 'answered' | 'failed';

export interface AgentExchange {
  id: string;
  question: string;
  answer: string | null;
  status: AgentExchangeStatus;
  askedAt: number;
  answeredAt: number | null;
  responseMs: number | null;
  error: string | null;
}

export interface AgentThread {
  exchanges: AgentExchange[];
  isUnauthorized: boolean;
}

// ---- market data ---------------------------------------------------------------------------

/** Live statistics of a perpetual, spot or binary-option market (stream records, numbers converted). */
export interface MarketStats {
  market_id: number;
  symbol?: string;
  last_trade_price?: number;
  index_price?: number;
  mark_price?: number;
  mid_price?: number;
  best_bid_price?: number;
  best_ask_price?: number;
  current_funding_rate?: number;
  open_interest?: number;
  open_interest_limit?: number;
  funding_clamp_big?: number;
  funding_clamp_small?: number;
  daily_quote_token_volume?: number;
  daily_base_token_volume?: number | string;
  /** A fraction (the wire's percent / 100). */
  daily_price_change?: number;
  daily_price_high?: number;
  daily_price_low?: number;
  [field: string]: unknown;
}

export interface AssetStats {
  asset_id?: number;
  index_price: number;
  total_supplied?: number;
  [field: string]: unknown;
}

export interface BookLevel {
  price: number;
  size: number;
}

export interface OrderBookState {
  asks: BookLevel[];
  bids: BookLevel[];
}

/** One candle of a chart series (time in ms). */
export interface ChartCandle {
  time: number;
  open: number;
  high: number;
  low: number;
  close: number;
  volume?: number;
  [field: string]: unknown;
}

export interface UpDownPoint {
  timestamp: number;
  open: number;
  high: number;
  low: number;
  close: number;
  [field: string]: unknown;
}

interface DisplayFields {
  display_size_decimals: number;
  display_price_decimals: number;
  /** The exchange's symbol; `symbol` holds the display symbol from the token list. */
  backend_symbol: string;
}

type SpotKept =
  | 'symbol'
  | 'market_id'
  | 'market_type'
  | 'base_asset_id'
  | 'quote_asset_id'
  | 'status'
  | 'taker_fee'
  | 'is_taker_fee_enabled'
  | 'maker_fee'
  | 'is_maker_fee_enabled'
  | 'liquidation_fee'
  | 'min_base_amount'
  | 'min_quote_amount'
  | 'order_quote_limit'
  | 'supported_size_decimals'
  | 'supported_price_decimals'
  | 'supported_quote_decimals'
  | 'size_decimals'
  | 'price_decimals'
  | 'created_at'
  | 'multiplier';

type PerpsKept =
  | SpotKept
  | 'quote_multiplier'
  | 'default_initial_margin_fraction'
  | 'min_initial_margin_fraction'
  | 'maintenance_margin_fraction'
  | 'closeout_margin_fraction'
  | 'market_config'
  | 'market_flags'
  | 'strategy_index'
  | 'funding_clamp_small'
  | 'funding_clamp_big'
  | 'funding_premium_multiplier'
  | 'base_interest_rate';

type AssetKept =
  | 'asset_id'
  | 'symbol'
  | 'l1_decimals'
  | 'min_transfer_amount'
  | 'min_withdrawal_amount'
  | 'margin_mode'
  | 'price_decimals'
  | 'l1_address'
  | 'loan_to_value'
  | 'liquidation_threshold'
  | 'liquidation_factor'
  | 'liquidation_fee'
  | 'global_supply_cap'
  | 'user_supply_cap'
  | 'multiplier';

/** A perpetual market as the store keeps it: the fields the page uses, display decimals and symbols. */
export type PerpsMarketMeta = Pick<PerpsOrderBookDetail, PerpsKept> & DisplayFields;

/** A spot market as the store keeps it. */
export type SpotMarketMeta = Pick<SpotOrderBookDetail, SpotKept> & DisplayFields;

/** An asset as the store keeps it (the wire's `decimals` is `size_decimals`). */
export type AssetMeta = Pick<AssetDetail, AssetKept> & DisplayFields & { size_decimals: number };

export type SystemConfig = SystemConfigResult;
export type L1Info = Layer1BasicInfoResult;
export type FeeTiers = FeeTiersResult;

type TokenListEntry = TokenlistResult['tokens'][number];
/** A token of the token list; `backend_symbol` is always set (the display symbol when equal). */
export type Token = Omit<TokenListEntry, 'backend_symbol'> & { backend_symbol: string };
export type { TokenListEntry };

// ---- session -------------------------------------------------------------------------------

export type AccountExistence =
  | 'Deciding'
  | 'NoWallet'
  | 'ShouldDeposit'
  | 'DepositInProgress'
  | 'Creating'
  | 'KeysDontMatch'
  | 'GeoBlocked'
  | 'Exists';

export type UserTier = 'standard' | 'plus' | 'premium';

export interface WalletProof {
  message: string;
  signature: string;
}

export interface MobileLoginSignature {
  pk: string;
  body: string;
}

export type { AccountLimits };
