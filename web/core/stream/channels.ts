// Channel names and the client frames that subscribe and unsubscribe them.

/** The server may write ":" where the client wrote "/"; every comparison goes through this. */
export function channelKey(channel: string): string {
  return channel.indexOf(':') === -1 ? channel : channel.replace(/:/g, '/');
}

/** The n-th "/"-separated part of a channel name (0 is the kind). */
export function channelPart(channel: string, n: number): string | undefined {
  return channelKey(channel).split('/')[n];
}

/** The account of an account channel: its second part as a number, 0 when it is not one. */
export function channelAccount(channel: string): number {
  const part = channelPart(channel, 1);
  const n = part === undefined || part === '' ? NaN : Number(part);
  return Number.isFinite(n) ? n : 0;
}

export interface SubscribeMessage {
  type: 'subscribe';
  channel: string;
  auth?: string;
  flush_interval?: string;
  partial?: true;
}

export interface UnsubscribeMessage {
  type: 'unsubscribe';
  channel: string;
}

export interface AgentQuestionMessage {
  type: 'jsonapi/agent';
  channel: string;
  auth: string;
  data: { id: string; question: string };
}

export type ClientMessage = SubscribeMessage | UnsubscribeMessage | AgentQuestionMessage | { type: 'ping' } | { type: 'pong' };

/** flush_interval travels as a decimal integer text. */
export function flushIntervalText(ms: number): string {
  return Math.round(ms).toFixed(0);
}

/** "1h", "15m" or "90s": hours when whole, else minutes when whole, else seconds. */
export function durationText(seconds: number): string {
  if (seconds % 3600 === 0) return `${seconds / 3600}h`;
  if (seconds % 60 === 0) return `${seconds / 60}m`;
  return `${seconds}s`;
}

export function upDownChannel(symbol: string, durationSeconds: number, resolution: string): string {
  return `up_down_candle/${symbol.toLowerCase()}/${durationText(durationSeconds)}/${resolution}`;
}

const sub = (channel: string, extra: Omit<SubscribeMessage, 'type' | 'channel'> = {}): SubscribeMessage => ({ type: 'subscribe', channel, ...extra });
const unsub = (channel: string): UnsubscribeMessage => ({ type: 'unsubscribe', channel });
const withAuth = (auth: string | undefined) => (auth !== undefined ? { auth } : {});

export const streamMessages = {
  SUBSCRIBE_PERPS_MARKETS_STATS: (flushInterval: number) => sub('market_stats/all', { partial: true, flush_interval: flushIntervalText(flushInterval) }),
  UNSUBSCRIBE_PERPS_MARKETS_STATS: () => unsub('market_stats/all'),
  SUBSCRIBE_SPOT_MARKETS_STATS: (flushInterval: number) => sub('spot_market_stats/all', { partial: true, flush_interval: flushIntervalText(flushInterval) }),
  UNSUBSCRIBE_SPOT_MARKETS_STATS: () => unsub('spot_market_stats/all'),
  SUBSCRIBE_BO_MARKETS_STATS: (flushInterval: number) => sub('bo_market_stats/all', { flush_interval: flushIntervalText(flushInterval) }),
  UNSUBSCRIBE_BO_MARKETS_STATS: () => unsub('bo_market_stats/all'),
  SUBSCRIBE_ASSET_STATS: (flushInterval: number) => sub('asset_stats/all', { flush_interval: flushIntervalText(flushInterval) }),
  UNSUBSCRIBE_ASSET_STATS: () => unsub('asset_stats/all'),
  SUBSCRIBE_BLOCK_HEIGHT: () => sub('height'),
  SUBSCRIBE_MARKET_ORDER_BOOK: (market: number) => sub(`order_book@tier2/${market}`),
  UNSUBSCRIBE_MARKET_ORDER_BOOK: (market: number) => unsub(`order_book@tier2/${market}`),
  SUBSCRIBE_MARKET_TRADE: (market: number) => sub(`trade_fe/${market}`),
  UNSUBSCRIBE_MARKET_TRADE: (market: number) => unsub(`trade_fe/${market}`),
  SUBSCRIBE_CANDLE: (market: number, resolution: string) => sub(`candle/${market}/${resolution}`),
  UNSUBSCRIBE_CANDLE: (market: number, resolution: string) => unsub(`candle/${market}/${resolution}`),
  SUBSCRIBE_MARK_PRICE_CANDLE: (market: number, resolution: string) => sub(`mark_price_candle/${market}/${resolution}`),
  UNSUBSCRIBE_MARK_PRICE_CANDLE: (market: number, resolution: string) => unsub(`mark_price_candle/${market}/${resolution}`),
  SUBSCRIBE_POOL_INFO: (account: number) => sub(`pool_info/${account}`),
  UNSUBSCRIBE_POOL_INFO: (account: number) => unsub(`pool_info/${account}`),
  SUBSCRIBE_POOL_DATA: (account: number) => sub(`pool_data/${account}`),
  UNSUBSCRIBE_POOL_DATA: (account: number) => unsub(`pool_data/${account}`),
  SUBSCRIBE_ACCOUNT_ORDERS: (account: number, auth: string) => sub(`account_all_orders/${account}`, { auth }),
  UNSUBSCRIBE_ACCOUNT_ORDERS: (account: number) => unsub(`account_all_orders/${account}`),
  SUBSCRIBE_ACCOUNT_POSITIONS: (account: number, auth?: string, flushInterval?: number) =>
    sub(`account_all_positions_fe/${account}`, { ...withAuth(auth), ...(flushInterval !== undefined ? { flush_interval: flushIntervalText(flushInterval) } : {}) }),
  UNSUBSCRIBE_ACCOUNT_POSITIONS: (account: number) => unsub(`account_all_positions_fe/${account}`),
  SUBSCRIBE_ACCOUNT_TRADES: (account: number, auth?: string) => sub(`account_all_trades/${account}`, withAuth(auth)),
  UNSUBSCRIBE_ACCOUNT_TRADES: (account: number) => unsub(`account_all_trades/${account}`),
  SUBSCRIBE_ACCOUNT_ASSETS: (account: number, auth?: string) => sub(`account_all_assets/${account}`, withAuth(auth)),
  UNSUBSCRIBE_ACCOUNT_ASSETS: (account: number) => unsub(`account_all_assets/${account}`),
  SUBSCRIBE_ACCOUNT_SPOT_AVG_ENTRY_PRICES: (account: number, auth?: string) => sub(`account_spot_avg_entry_prices/${account}`, withAuth(auth)),
  UNSUBSCRIBE_ACCOUNT_SPOT_AVG_ENTRY_PRICES: (account: number) => unsub(`account_spot_avg_entry_prices/${account}`),
  SUBSCRIBE_ACCOUNT_TRANSACTIONS: (account: number, auth: string) => sub(`account_tx/${account}`, { auth }),
  UNSUBSCRIBE_ACCOUNT_TRANSACTIONS: (account: number) => unsub(`account_tx/${account}`),
  SUBSCRIBE_ACCOUNT_NOTIFICATION: (account: number, auth: string) => sub(`notification/${account}`, { auth }),
  UNSUBSCRIBE_ACCOUNT_NOTIFICATION: (account: number) => unsub(`notification/${account}`),
  SUBSCRIBE_RFQS: (auth: string) => sub('rfq', { auth }),
  UNSUBSCRIBE_RFQS: () => unsub('rfq'),
  SUBSCRIBE_LIVE_POINTS: (account: number, auth: string) => sub(`live_points/${account}`, { auth }),
  UNSUBSCRIBE_LIVE_POINTS: (account: number) => unsub(`live_points/${account}`),
  SUBSCRIBE_AGENT: (account: number, auth: string) => sub(`agent/${account}`, { auth }),
  UNSUBSCRIBE_AGENT: (account: number) => unsub(`agent/${account}`),
  AGENT_QUESTION: (account: number, auth: string, id: string, question: string): AgentQuestionMessage => ({
    type: 'jsonapi/agent',
    channel: `agent/${account}`,
    auth,
    data: { id, question },
  }),
  SUBSCRIBE_UP_DOWN_CANDLE: (symbol: string, durationSeconds: number, resolution: string) => sub(upDownChannel(symbol, durationSeconds, resolution)),
  UNSUBSCRIBE_UP_DOWN_CANDLE: (channel: string) => unsub(channel),
};
