// Records as the stream handlers keep them: the exchange's wire records with their amounts already
// turned into numbers, and the per-account entry of the global store.
import type { AccountAsset, AccountPosition, Order, PublicPoolInfo, PublicPoolShare, Trade, Transaction } from '../rest';

type WithNumbers<T, K extends keyof T> = Omit<T, K> & { [P in K]: number };
type WithNumbersOrNull<T, K extends keyof T> = Omit<T, K> & { [P in K]: number | null };

export interface BookLevel {
  price: number;
  size: number;
}

export interface OrderBookState {
  asks: BookLevel[];
  bids: BookLevel[];
}

export type StreamTrade = WithNumbersOrNull<
  WithNumbers<Trade, 'size' | 'price' | 'usd_amount' | 'taker_fee' | 'maker_fee' | 'integrator_taker_fee' | 'integrator_maker_fee'>,
  'taker_position_size_before' | 'taker_entry_quote_before' | 'maker_position_size_before' | 'maker_entry_quote_before' | 'ask_account_pnl' | 'bid_account_pnl'
>;

export type StreamOrder = WithNumbers<
  Order,
  'filled_base_amount' | 'filled_quote_amount' | 'initial_base_amount' | 'remaining_base_amount' | 'price' | 'trigger_price'
>;

export type StreamPosition = WithNumbers<
  AccountPosition,
  'initial_margin_fraction' | 'position' | 'avg_entry_price' | 'allocated_margin' | 'total_funding_paid_out' | 'total_discount'
>;

export interface StreamBoPosition {
  market_id?: number;
  entry_quote: number;
  sign: number;
  size: number;
  avg_entry_price: number;
  [field: string]: unknown;
}

export type StreamShare = WithNumbers<PublicPoolShare, 'principal_amount'> & { entry_timestamp: number; shares_amount: number | string };

export type StreamAsset = WithNumbers<AccountAsset, 'balance' | 'margin_balance' | 'locked_balance'> & {
  available_balance: number;
  available_margin_balance: number;
};

export interface StreamSpotEntry {
  avg_entry_price: number;
  asset_size: number;
  [field: string]: unknown;
}

export const RfqStatus = { Opened: 'opened', OrderCreated: 'order_created', Closed: 'closed' } as const;

export interface StreamRfq {
  id: number;
  account_index: number;
  market_index: number;
  status: string;
  base_amount?: number;
  quote_amount?: number;
  [field: string]: unknown;
}

export type StreamPoolInfo = WithNumbers<PublicPoolInfo, 'operator_fee' | 'min_operator_share_rate'>;

export type StreamTransaction = Transaction;

/** The part of the global store kept per watched account; an absent part is still loading. */
export interface AccountEntry {
  positions?: Record<number, StreamPosition>;
  boPositions?: Record<number, StreamBoPosition>;
  shares?: StreamShare[];
  activeOrders?: Record<number, StreamOrder[]>;
  inactiveOrders?: Record<number, StreamOrder[]>;
  boActiveOrders?: Record<number, StreamOrder[]>;
  boInactiveOrders?: Record<number, StreamOrder[]>;
  trades?: Record<number, StreamTrade[]>;
  boTrades?: Record<number, StreamTrade[]>;
  totalVolume?: number;
  assetBalances?: Record<number, StreamAsset>;
  spotAvgEntryPrices?: Record<number, StreamSpotEntry>;
  poolInfo?: StreamPoolInfo;
  livePoints?: number;
  rfqs?: Record<number, Record<number, StreamRfq>>;
}

export type AccountsMap = Record<number, AccountEntry>;

export type AgentExchangeStatus = 'sending' | 'thinking' | 'answered' | 'failed';

export interface AgentExchange {
  id: string;
  question: string;
  answer: string | null;
  askedAt: number;
  answeredAt: number | null;
  responseMs: number | null;
  error: string | null;
  status: AgentExchangeStatus;
}

export interface AgentThread {
  exchanges: AgentExchange[];
  isUnauthorized: boolean;
}

/** A chart bar made from a stream candle. */
export interface ChartCandle {
  time: number;
  open: number;
  high: number;
  low: number;
  close: number;
  volume: number;
  volumeBase: number;
  lastTradeId: number;
  marketId: number;
  resolution: string;
}

export interface UpDownCandle {
  timestamp: number;
  open: number;
  high: number;
  low: number;
  close: number;
  [field: string]: unknown;
}

/** Statistics records are kept as sent (numbers already converted); only a few fields are read here. */
export type StatsRecord = Record<string, unknown>;

/** A notice of the notification channel. */
export interface StreamNotice {
  id: string;
  account_index: number;
  kind: string;
  content: Record<string, unknown>;
  [field: string]: unknown;
}
