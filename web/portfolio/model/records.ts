// The PnL series as the page reads it: the exchange's decimal texts as numbers.
import type { PnlV2Result } from '../../core/rest';

export const STAT_TYPES = ['total', 'trade', 'pool', 'staking'] as const;
export type StatType = (typeof STAT_TYPES)[number];

export interface PnlPoint {
  timestamp: number;
  interval_start_timestamp: number;
  is_final: boolean;
  volume: number;
  trade_equity: number;
  trade_pnl: number;
  trade_cum_pnl: number;
  pool_equity: number;
  pool_pnl: number;
  pool_cum_pnl: number;
  staking_equity: number;
  staking_pnl: number;
  staking_cum_pnl: number;
  total_equity: number;
  total_pnl: number;
  total_cum_pnl: number;
  total_roi: number;
}

export interface PnlSummary {
  total_pnl: number;
  trade_pnl: number;
  pool_pnl: number;
  staking_pnl: number;
  total_roi: number;
  volume: number;
}

export interface PnlSeries {
  resolution: string;
  points: PnlPoint[];
  summary: PnlSummary | null;
}

const NUMBER_FIELDS = [
  'volume', 'trade_equity', 'trade_pnl', 'trade_cum_pnl', 'pool_equity', 'pool_pnl', 'pool_cum_pnl', 'staking_equity', 'staking_pnl',
  'staking_cum_pnl', 'total_equity', 'total_pnl', 'total_cum_pnl', 'total_roi',
] as const;

const toNumber = (v: unknown): number => {
  const n = typeof v === 'number' ? v : Number(v ?? 0);
  return Number.isFinite(n) ? n : 0;
};

/** The query's answer as numbers; records keep their order. */
export function readPnlSeries(result: Pick<PnlV2Result, 'resolution' | 'pnl' | 'summary'>): PnlSeries {
  const points = (result.pnl ?? []).map((r) => {
    const p = { timestamp: toNumber(r.timestamp), interval_start_timestamp: toNumber(r.interval_start_timestamp), is_final: r.is_final !== false } as PnlPoint;
    const raw = r as unknown as Record<string, unknown>;
    for (const f of NUMBER_FIELDS) p[f] = toNumber(raw[f]);
    return p;
  });
  const s = result.summary as Record<string, unknown> | undefined;
  const summary = s
    ? {
        total_pnl: toNumber(s.total_pnl),
        trade_pnl: toNumber(s.trade_pnl),
        pool_pnl: toNumber(s.pool_pnl),
        staking_pnl: toNumber(s.staking_pnl),
        total_roi: toNumber(s.total_roi),
        volume: toNumber(s.volume),
      }
    : null;
  return { resolution: result.resolution, points, summary };
}

export const pnlField = (type: StatType) => `${type}_pnl` as const;
export const cumPnlField = (type: StatType) => `${type}_cum_pnl` as const;
export const equityField = (type: StatType) => `${type}_equity` as const;
