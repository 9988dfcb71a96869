import { fmt } from '../decimal.ts';
import { marketById } from '../markets.ts';
import type { TxInfo } from '../txhash.ts';
import type { Ledger } from './ledger.ts';

/**
 * The state the venue and the exchange share: accounts with their keys and orders, the order records
 * the REST reads and the stream carry, and the publishing function. The venue's modules take it from
 * here, so that they never import the exchange that drives them.
 */

export interface ApiKeyState {
  public_key: string; // 80 lowercase hex digits
  /** the next nonce the exact-nonce rule requires */
  nonce: number;
  transaction_time: number;
}

export interface OrderState {
  order_index: bigint;
  client_order_index: number;
  market_index: number;
  owner_account_index: number;
  initial_base_amount: number; // lots
  remaining_base_amount: number;
  filled_base_amount: number;
  price: number; // ticks
  trigger_price: number;
  is_ask: boolean;
  type: number;
  time_in_force: number;
  reduce_only: boolean;
  order_expiry: number;
  nonce: number;
  status: string;
  created_at: number; // s
  updated_at: number; // s
  timestamp: number; // ms
  block_height: number;
  trigger_status: string;
  trigger_time: number;
  parent_order_index: bigint;
  /** replaced, never changed in place: orders that trigger none share one empty list */
  to_trigger: readonly bigint[];
  to_cancel: bigint;
  /** the quote it filled, kept once it is done and the venue has let go of its working state */
  doneFilledQuote?: bigint;
  /**
   * The venue's working state of the order while it is live (and until the venue's next flush once
   * it is done), kept on the order itself rather than in a map beside it; undefined otherwise.
   */
  venueLink: object | undefined;
}

const NO_TRIGGERS: readonly bigint[] = Object.freeze([]);

/** A field of a transaction as a number (absent: 0). */
export const txNumber = (v: unknown): number => (typeof v === 'bigint' ? Number(v) : typeof v === 'number' ? v : 0);

/**
 * A new user order from the fields of its create-order transaction, not yet matched. Binary-options
 * orders have no trigger, whatever the transaction carries.
 */
export function newOrderState(info: TxInfo, o: { orderIndex: bigint; market: number; owner: number; nonce: number; nowMs: number; height: number; trigger: boolean }): OrderState {
  const base = txNumber(info.BaseAmount);
  return {
    order_index: o.orderIndex,
    client_order_index: txNumber(info.ClientOrderIndex),
    market_index: o.market,
    owner_account_index: o.owner,
    initial_base_amount: base,
    remaining_base_amount: base,
    filled_base_amount: 0,
    price: txNumber(info.Price),
    trigger_price: o.trigger ? txNumber(info.TriggerPrice) : 0,
    is_ask: txNumber(info.IsAsk) === 1,
    type: txNumber(info.Type),
    time_in_force: txNumber(info.TimeInForce),
    reduce_only: txNumber(info.ReduceOnly) === 1,
    order_expiry: txNumber(info.OrderExpiry),
    nonce: o.nonce,
    status: 'in-progress',
    created_at: Math.floor(o.nowMs / 1000),
    updated_at: Math.floor(o.nowMs / 1000),
    timestamp: o.nowMs,
    block_height: o.height,
    trigger_status: 'na',
    trigger_time: 0,
    parent_order_index: 0n,
    to_trigger: NO_TRIGGERS,
    to_cancel: 0n,
    venueLink: undefined,
  };
}

export interface AccountState {
  index: number;
  l1_address: string;
  account_type: number;
  collateral: bigint; // USDC micro-units (perps)
  created_at: number;
  account_trading_mode: number;
  ledger: Ledger;
  keys: Map<number, ApiKeyState>;
  /** nonces already used with the nonce-skip attribute, per key */
  usedNonces: Map<number, Set<number>>;
  /** every order of the account by its order index (the index's own bigint, no key of its own) */
  orders: Map<bigint, OrderState>;
  metadata: AccountMetadata;
  /** may ask the AI agent (set through POST /__testbed/agent) */
  agent_enabled?: boolean;
  /** pending unlocks set through the control (listed in the account record) */
  pendingUnlocks: { unlock_timestamp: number; asset_index: number; amount: string }[];
  /** integrators the account approved (kind 45 adds, updates and revokes them) */
  integrators: IntegratorApproval[];
  /** API key indexes that may only place maker orders */
  makerOnlyKeys: number[];
  /** the api_key_indexes text of the last setMakerOnlyApiKeys, as sent */
  makerOnlyText?: string;
}

export interface IntegratorApproval {
  account_index: number;
  name?: string;
  max_perps_taker_fee: number;
  max_perps_maker_fee: number;
  max_spot_taker_fee: number;
  max_spot_maker_fee: number;
  approval_expiry: number;
}

export interface AccountMetadata {
  name: string;
  description: string;
  instance: number;
  color: string;
}

export type Publish = (channel: string, kind: string, payload: Record<string, unknown>) => void;

/** the synthetic makers that hold the generator's asks and bids */
export const SYNTHETIC_ASKER = 101;
export const SYNTHETIC_BIDDER = 102;
export const isSynthetic = (a: number) => a === SYNTHETIC_ASKER || a === SYNTHETIC_BIDDER;

export function isLive(status: string): boolean {
  return status === 'open' || status === 'pending' || status === 'in-progress';
}

const ORDER_TYPES = ['limit', 'market', 'stop-loss', 'stop-loss-limit', 'take-profit', 'take-profit-limit', 'twap', 'twap-sub', 'liquidation'];
const TIME_IN_FORCE = ['immediate-or-cancel', 'good-till-time', 'post-only'];

export function orderRecord(o: OrderState, filledQuote?: bigint): Record<string, unknown> {
  const m = marketById(o.market_index);
  const pd = m?.price_decimals ?? 0;
  const sd = m?.size_decimals ?? 0;
  const price = fmt(o.price, pd);
  const num = (v: bigint) => (v <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(v) : v);
  return {
    order_index: num(o.order_index),
    client_order_index: o.client_order_index,
    order_id: o.order_index.toString(),
    client_order_id: String(o.client_order_index),
    market_index: o.market_index,
    market_symbol: m?.symbol ?? '',
    market_kind: m?.market_type === 'spot' ? 'spot' : m?.market_type === 'bo' ? 'bo' : 'perps',
    owner_account_index: o.owner_account_index,
    initial_base_amount: fmt(o.initial_base_amount, sd),
    price,
    nonce: o.nonce,
    remaining_base_amount: fmt(o.remaining_base_amount, sd),
    is_ask: o.is_ask,
    base_size: o.initial_base_amount,
    base_price: o.price,
    filled_base_amount: fmt(o.filled_base_amount, sd),
    filled_quote_amount: fmt(filledQuote ?? 0n, 6),
    side: o.is_ask ? 'ask' : 'bid',
    type: ORDER_TYPES[o.type] ?? 'limit',
    time_in_force: TIME_IN_FORCE[o.time_in_force] ?? 'Unknown',
    reduce_only: o.reduce_only,
    trigger_price: fmt(o.trigger_price, pd),
    order_expiry: o.order_expiry,
    status: o.status,
    trigger_status: o.trigger_status,
    trigger_time: o.trigger_time,
    parent_order_index: num(o.parent_order_index),
    parent_order_id: o.parent_order_index.toString(),
    to_trigger_order_id_0: (o.to_trigger[0] ?? 0n).toString(),
    to_trigger_order_id_1: (o.to_trigger[1] ?? 0n).toString(),
    to_cancel_order_id_0: o.to_cancel.toString(),
    integrator_fee_collector_index: 0,
    integrator_taker_fee: '0',
    integrator_maker_fee: '0',
    order_flags: 0,
    block_height: o.block_height,
    timestamp: o.timestamp,
    created_at: o.created_at,
    updated_at: o.updated_at,
    transaction_time: o.timestamp * 1000,
    order_version: 0,
  };
}
