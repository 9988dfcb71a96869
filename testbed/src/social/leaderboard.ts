// The PnL leaderboard: seeded traders (per window, or for every window) and the exchange's real
// main accounts (their account value, and the window's PnL, return and traded volume from the same
// PnL records the account's PnL history answers), sorted, searched and paged.
import { ExchangeError } from '../errors.ts';
import type { Exchange } from '../exchange.ts';
import { pnlAnswer } from '../pnl.ts';
import type { Profiles } from './profiles.ts';

export const WINDOWS = ['24h', '7d', '30d', 'all'] as const;
export const SORTS = ['pnl', 'roi', 'volume', 'account_value', 'streak'] as const;

export interface TraderFigures {
  l1_address: string;
  account_value: number;
  pnl: number;
  roi: number;
  volume: number;
  streak: number;
  longest_streak: number;
  net_position: number;
  biggest_position_value: number;
  biggest_position_asset: string;
  long_percentage: number;
  short_percentage: number;
}

export interface SeededTrader extends TraderFigures {
  /** absent: every window */
  time_window?: (typeof WINDOWS)[number];
}

/** a window's length (s) and the PnL resolution it is summed from; "all" starts at 0 */
const WINDOW_SPANS: Record<(typeof WINDOWS)[number], { seconds: number; resolution: '1h' | '1d' }> = {
  '24h': { seconds: 86_400, resolution: '1h' },
  '7d': { seconds: 7 * 86_400, resolution: '1d' },
  '30d': { seconds: 30 * 86_400, resolution: '1d' },
  all: { seconds: Infinity, resolution: '1d' },
};

const FIELDS = ['account_value', 'pnl', 'roi', 'volume', 'streak', 'longest_streak', 'net_position', 'biggest_position_value', 'long_percentage', 'short_percentage'] as const;

export function readTrader(raw: unknown, i: number): SeededTrader {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) throw new ExchangeError(20001, `entries[${i}] must be an object`);
  const r = raw as Record<string, unknown>;
  if (typeof r.l1_address !== 'string' || !/^0x[0-9a-fA-F]{40}$/.test(r.l1_address)) throw new ExchangeError(20001, `entries[${i}].l1_address must be an address`);
  if (r.time_window !== undefined && !WINDOWS.includes(r.time_window as never)) throw new ExchangeError(20001, `entries[${i}].time_window must be one of ${WINDOWS.join(', ')}`);
  const out: Record<string, unknown> = { l1_address: r.l1_address, biggest_position_asset: typeof r.biggest_position_asset === 'string' ? r.biggest_position_asset : '' };
  for (const k of FIELDS) {
    const v = r[k] ?? 0;
    if (typeof v !== 'number' || !Number.isFinite(v)) throw new ExchangeError(20001, `entries[${i}].${k} must be a number`);
    out[k] = v;
  }
  if (r.time_window !== undefined) out.time_window = r.time_window;
  return out as unknown as SeededTrader;
}

export class PnlLeaderboard {
  private seeded: SeededTrader[] = [];
  updatedAt = 0;

  reset(): void {
    this.seeded = [];
  }

  seed(list: SeededTrader[], nowMs: number): void {
    this.seeded = list;
    this.updatedAt = Math.floor(nowMs / 1000);
  }

  private traders(window: string, exchange: Exchange, nowSec: number): TraderFigures[] {
    const byAddress = new Map<string, TraderFigures>();
    const span = WINDOW_SPANS[window as (typeof WINDOWS)[number]];
    const from = Number.isFinite(span.seconds) ? nowSec - span.seconds : 0;
    for (const a of exchange.accounts.values()) {
      if (a.account_type !== 0) continue;
      const value = Number(exchange.venue.accountValue(a)) / 1e6;
      const { summary } = pnlAnswer(a, exchange.venue, span.resolution, from, nowSec, nowSec);
      byAddress.set(a.l1_address.toLowerCase(), {
        l1_address: a.l1_address,
        account_value: value,
        pnl: Number(summary.total_pnl),
        // a percentage, as the board's return is
        roi: Number((Number(summary.total_roi) * 100).toFixed(4)),
        volume: Number(summary.volume),
        streak: 0,
        longest_streak: 0,
        net_position: 0,
        biggest_position_value: 0,
        biggest_position_asset: '',
        long_percentage: 0,
        short_percentage: 0,
      });
    }
    for (const s of this.seeded) if (s.time_window === undefined || s.time_window === window) byAddress.set(s.l1_address.toLowerCase(), { ...s });
    return [...byAddress.values()];
  }

  query(exchange: Exchange, profiles: Profiles, q: { window: string; sortBy: string; sortDir: string; limit: number; offset: number; search?: string; guildId?: number; addresses?: string[] }, nowMs: number): Record<string, unknown> {
    if (!WINDOWS.includes(q.window as never)) throw new ExchangeError(20001, 'invalid param: time_window');
    if (!SORTS.includes(q.sortBy as never)) throw new ExchangeError(20001, 'invalid param: sort_by');
    if (q.sortDir !== 'asc' && q.sortDir !== 'desc') throw new ExchangeError(20001, 'invalid param: sort_dir');
    const key = q.sortBy as (typeof SORTS)[number];
    const sign = q.sortDir === 'asc' ? 1 : -1;
    const ordered = this.traders(q.window, exchange, Math.floor(nowMs / 1000)).sort((a, b) => sign * (a[key] - b[key]) || a.l1_address.localeCompare(b.l1_address));
    let ranked = ordered.map((t, i) => {
      const p = profiles.get(t.l1_address);
      return { rank: i + 1, ...t, guild_id: p?.guild_id ?? 0, guild_name: p?.guild_name ?? '' };
    });
    // inside a guild the rank counts the guild's members only; the exchange-wide rank stays as global_rank
    if (q.guildId !== undefined) ranked = ranked.filter((t) => t.guild_id === q.guildId).map((t, i) => ({ ...t, global_rank: t.rank, rank: i + 1 }));
    if (q.search) {
      const s = q.search.toLowerCase();
      ranked = ranked.filter((t) => t.l1_address.toLowerCase() === s || profiles.get(t.l1_address)?.username?.toLowerCase() === s);
    }
    if (q.addresses) {
      const set = new Set(q.addresses.map((a) => a.toLowerCase()));
      ranked = ranked.filter((t) => set.has(t.l1_address.toLowerCase()));
    }
    return { code: 200, entries: ranked.slice(q.offset, q.offset + q.limit), total: ranked.length, updated_at: this.updatedAt };
  }
}
