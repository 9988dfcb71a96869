// Records as the stream handlers keep them: the global store's live record shapes (the exchange's
// wire records with their amounts turned into numbers) and the few the stream alone knows.
import type {
  AccountEntry,
  IdMap,
  RfqRecord,
  SpotAvgEntryPrice,
  StoredAssetBalance,
  StoredBoPosition,
  StoredOrder,
  StoredPoolInfo,
  StoredPosition,
  StoredShare,
  StoredTrade,
  UpDownPoint,
} from '../state/types';
import type { Transaction } from '../rest';

export type { AccountEntry, AgentExchange, AgentExchangeStatus, AgentThread, BookLevel, OrderBookState } from '../state/types';

export type StreamTrade = StoredTrade;
export type StreamOrder = StoredOrder;
export type StreamPosition = StoredPosition;
export type StreamBoPosition = StoredBoPosition;
export type StreamShare = StoredShare;
export type StreamAsset = StoredAssetBalance;
export type StreamSpotEntry = SpotAvgEntryPrice;
export type StreamRfq = RfqRecord;
export type StreamPoolInfo = StoredPoolInfo;
export type StreamTransaction = Transaction;
export type UpDownCandle = UpDownPoint;
export type AccountsMap = IdMap<AccountEntry>;

export const RfqStatus = { Opened: 'opened', OrderCreated: 'order_created', Closed: 'closed' } as const;

/** A chart bar made from a stream candle (the store's live candle series hold these). */
export type LiveCandle = {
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
};

/** A notice of the notification channel. */
export interface StreamNotice {
  id: string;
  account_index: number;
  kind: string;
  content: Record<string, unknown>;
  [field: string]: unknown;
}
