// What an operation changed, kept until the end of the operation and then published: the orders
// and positions touched per account, the new trades per account and per market. The order book
// venue and the up/down venue keep their changes in the same shapes and publish them alike.
import type { AccountState, OrderState, Publish } from './state.ts';
import { usd } from './ledger.ts';

/** Adds `value` to the set kept under `key`. */
export function addTo<K, V>(map: Map<K, Set<V>>, key: K, value: V): void {
  let set = map.get(key);
  if (!set) map.set(key, (set = new Set()));
  set.add(value);
}

/** Appends `value` to the list kept under `key`. */
export function appendTo<K, V>(map: Map<K, V[]>, key: K, value: V): void {
  let list = map.get(key);
  if (!list) map.set(key, (list = []));
  list.push(value);
}

type TradeRecord = Record<string, unknown>;

/** Each market's new trades, newest first, on its public trade channel. */
export function publishMarketTrades(P: Publish, trades: Map<number, TradeRecord[]>): void {
  for (const [market, list] of trades) P(`trade_fe/${market}`, 'trade_fe', { trades: [...list].reverse(), liquidation_trades: list.filter((t) => t.type === 'liquidation') });
}

/** Each account's touched orders, grouped by market. */
export function publishOrders(P: Publish, orders: Map<number, Set<OrderState>>, record: (o: OrderState) => unknown): void {
  for (const [account, set] of orders) {
    const byMarket: Record<string, unknown[]> = {};
    for (const o of set) (byMarket[String(o.market_index)] ??= []).push(record(o));
    P(`account_all_orders/${account}`, 'account_all_orders', { orders: byMarket });
  }
}

/** Each known account's new trades, newest first and grouped by market, with its traded volume. */
export function publishAccountTrades(P: Publish, trades: Map<number, TradeRecord[]>, accounts: Map<number, AccountState>): void {
  for (const [account, list] of trades) {
    const acc = accounts.get(account);
    if (!acc) continue;
    const byMarket: Record<string, unknown[]> = {};
    for (const t of [...list].reverse()) (byMarket[String(t.market_id)] ??= []).push(t);
    P(`account_all_trades/${account}`, 'account_all_trades', { trades: byMarket, total_volume: Number(usd(acc.ledger.volume)) });
  }
}
