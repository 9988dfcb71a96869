// REST records of the history tables turned into the numeric shapes the store keeps, so that live
// and fetched rows go through the same derivations.
import type { Order, Trade } from '../../../core/rest';
import type { StoredOrder, StoredTrade } from '../../../core/state';

const num = (v: unknown): number => (v === undefined || v === null || v === '' ? 0 : Number(v));
const numOrNull = (v: unknown): number | null => (v === undefined || v === null || v === '' ? null : Number(v));

export function storedOrderOf(order: Order): StoredOrder {
  return {
    ...order,
    filled_base_amount: num(order.filled_base_amount),
    filled_quote_amount: num(order.filled_quote_amount),
    initial_base_amount: num(order.initial_base_amount),
    remaining_base_amount: num(order.remaining_base_amount),
    price: num(order.price),
    trigger_price: num(order.trigger_price),
  };
}

export function storedTradeOf(trade: Trade): StoredTrade {
  return {
    ...trade,
    size: num(trade.size),
    price: num(trade.price),
    usd_amount: num(trade.usd_amount),
    taker_fee: num(trade.taker_fee),
    maker_fee: num(trade.maker_fee),
    integrator_taker_fee: num(trade.integrator_taker_fee),
    integrator_maker_fee: num(trade.integrator_maker_fee),
    taker_position_size_before: numOrNull(trade.taker_position_size_before),
    taker_entry_quote_before: numOrNull(trade.taker_entry_quote_before),
    maker_position_size_before: numOrNull(trade.maker_position_size_before),
    maker_entry_quote_before: numOrNull(trade.maker_entry_quote_before),
    ask_account_pnl: numOrNull(trade.ask_account_pnl),
    bid_account_pnl: numOrNull(trade.bid_account_pnl),
  };
}

/** A transaction hash the explorer link may carry: hex digits only (an optional 0x prefix). */
export function isHexTxHash(hash: unknown): hash is string {
  return typeof hash === 'string' && /^(0x)?[0-9a-fA-F]{8,128}$/.test(hash);
}

/** The explorer path of a transaction, or null when the hash is not plain hex. */
export const explorerPath = (hash: unknown): string | null => (isHexTxHash(hash) ? `/explorer/logs/${hash}` : null);
