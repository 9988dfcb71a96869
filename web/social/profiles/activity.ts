// A trader's activity on the profile page: exposure, split and largest position over every
// position of the wallet's accounts, and the recent trades read from the explorer's account log.
import { toMilliseconds } from '../../core/state/calc/format';
import { tradeSide } from '../rankings/model';

export interface ActivityPosition {
  symbol: string;
  /** signed or unsigned value; its sign is taken from `sign` when given */
  position_value: number | string;
  sign?: number;
}

export interface TradingActivity {
  long: number;
  short: number;
  /** long + short (added, not netted) */
  exposure: number;
  /** percent; null when there is no exposure */
  longShare: number | null;
  shortShare: number | null;
  largest: { symbol: string; value: number } | null;
}

/** Long and short totals by sign, the largest position, and the long and short shares. */
export function tradingActivity(positions: readonly ActivityPosition[]): TradingActivity {
  let long = 0;
  let short = 0;
  let largest: TradingActivity['largest'] = null;
  for (const p of positions) {
    const raw = Number(p.position_value);
    if (!Number.isFinite(raw)) continue;
    const value = Math.abs(raw);
    if (!(value > 0)) continue;
    const signed = p.sign !== undefined && p.sign !== 0 ? p.sign : raw;
    if (signed < 0) short += value;
    else long += value;
    if (!largest || value > largest.value) largest = { symbol: p.symbol, value };
  }
  const exposure = long + short;
  const longShare = exposure > 0 ? (long / exposure) * 100 : null;
  return { long, short, exposure, longShare, shortShare: longShare === null ? null : 100 - longShare, largest };
}

export const TRADE_KINDS = ['Trade', 'TradeWithFunding', 'LiquidationTrade', 'LiquidationTradeWithFunding'] as const;

export interface ProfileTrade {
  hash: string;
  time: number;
  marketIndex: number;
  side: 'buy' | 'sell';
  price: number;
  size: number;
  value: number;
  liquidation: boolean;
}

interface TradeData {
  taker_account_index: number;
  is_taker_ask: boolean;
  market_index: number;
  price: number | string;
  size: number | string;
}

function logTime(time: unknown): number {
  if (typeof time === 'number') return toMilliseconds(time);
  if (typeof time !== 'string' || time.trim() === '') return NaN;
  return /^\d+$/.test(time.trim()) ? toMilliseconds(Number(time)) : Date.parse(time);
}

/** The trades of an explorer account log as the account saw them; unreadable rows are dropped. */
export function readProfileTrades(logs: readonly { hash: string; time: unknown; pubdata_type?: string; pubdata?: Record<string, unknown> }[], account: number): ProfileTrade[] {
  const out: ProfileTrade[] = [];
  for (const log of logs) {
    const data = (log.pubdata?.trade_pubdata ?? log.pubdata?.trade_pubdata_with_funding) as TradeData | undefined;
    if (!data) continue;
    const price = Number(data.price);
    const size = Number(data.size);
    const time = logTime(log.time);
    if (!Number.isFinite(price) || !Number.isFinite(size) || !Number.isFinite(time)) continue;
    out.push({
      hash: log.hash,
      time,
      marketIndex: data.market_index,
      side: tradeSide(data, account),
      price,
      size,
      value: price * size,
      liquidation: (log.pubdata_type ?? '').startsWith('Liquidation'),
    });
  }
  return out;
}
