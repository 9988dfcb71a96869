// Funding rates as the pages show them: the exchange's rate per 8 hours turned into an hourly
// percentage, the comparison rows with the three outside venues and their spreads, the period
// scaling and the four-decimal percentage text.
import Decimal from 'decimal.js';

export const FUNDING_VENUES = ['quarvel', 'hyperliquid', 'binance', 'bybit'] as const;
export type FundingVenue = (typeof FUNDING_VENUES)[number];
export const SPREAD_KEYS = ['quarvel_hyperliquid', 'quarvel_binance', 'quarvel_bybit'] as const;
export type SpreadKey = (typeof SPREAD_KEYS)[number];
export type FundingColumn = FundingVenue | SpreadKey;

export interface FundingRecord {
  market_id: number;
  exchange: string;
  symbol: string;
  rate: string | number;
}

export type FundingRow = { marketId: number; market: string; createdAt: number | null } & Partial<Record<FundingColumn, number>>;

/** A rate per 8 hours (a fraction) as an hourly percentage: x 100 / 8, in decimal arithmetic. */
export function hourlyPercentOfRate(rate: string | number): number | null {
  try {
    const d = new Decimal(typeof rate === 'number' ? rate : rate.trim());
    return d.isFinite() ? d.times(100).div(8).toNumber() : null;
  } catch {
    return null;
  }
}

/** One row per market with each venue's hourly rate and the spreads where both sides exist. */
export function fundingRows(records: readonly FundingRecord[], createdAt: (marketId: number) => number | null = () => null): FundingRow[] {
  const rows = new Map<number, FundingRow>();
  for (const r of records) {
    if (!(FUNDING_VENUES as readonly string[]).includes(r.exchange)) continue;
    const value = hourlyPercentOfRate(r.rate);
    if (value === null) continue;
    const row = rows.get(r.market_id) ?? { marketId: r.market_id, market: r.symbol, createdAt: createdAt(r.market_id) };
    row[r.exchange as FundingVenue] = value;
    rows.set(r.market_id, row);
  }
  for (const row of rows.values()) {
    if (row.quarvel === undefined) continue;
    if (row.hyperliquid !== undefined) row.quarvel_hyperliquid = row.quarvel - row.hyperliquid;
    if (row.binance !== undefined) row.quarvel_binance = row.quarvel - row.binance;
    if (row.bybit !== undefined) row.quarvel_bybit = row.quarvel - row.bybit;
  }
  return [...rows.values()];
}

export const FUNDING_PERIODS = ['1h', '8h', 'day', 'week', 'month', 'year'] as const;
export type FundingPeriod = (typeof FUNDING_PERIODS)[number];
export const PERIOD_HOURS: Record<FundingPeriod, number> = { '1h': 1, '8h': 8, day: 24, week: 168, month: 720, year: 8760 };

/** The hourly rate that stands for the 0.01 % base rate per 8 hours. */
const BASE_HOURLY = 0.0012;
const isBaseRate = (hourly: number) => new Decimal(hourly).toDecimalPlaces(10).equals(BASE_HOURLY);

/**
 * An hourly percentage over a period. For the exchange's own rate (and spreads of it) the base
 * hourly rate of 0.0012 reads 0.01 per 8 hours; outside venues scale plainly.
 */
export function scaleFunding(hourly: number, period: FundingPeriod, own: boolean): number {
  if (own && period === '8h' && isBaseRate(hourly)) return 0.01;
  return hourly * PERIOD_HOURS[period];
}

/** Four decimals and "%" (no negative zero); "-" when missing. */
export function fundingPercentText(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return '-';
  const text = new Decimal(value).toDecimalPlaces(4, Decimal.ROUND_HALF_UP).toFixed(4);
  return `${text === '-0.0000' ? '0.0000' : text}%`;
}

/** Rounded to 4 decimals: what the colour and the sorting see. */
export const roundFunding = (value: number) => new Decimal(value).toDecimalPlaces(4, Decimal.ROUND_HALF_UP).toNumber() || 0;

export type FundingTone = 'up' | 'down' | 'neutral';

/** Below 0 down; own rate and spreads: 0 neutral, above up; outside venues: up to 0.01 neutral. */
export function fundingTone(value: number | null | undefined, own: boolean): FundingTone {
  if (value === null || value === undefined || !Number.isFinite(value)) return 'neutral';
  const v = roundFunding(value);
  if (v < 0) return 'down';
  if (own) return v === 0 ? 'neutral' : 'up';
  return v <= 0.01 ? 'neutral' : 'up';
}

/** The market table's 8-hour funding text of a market's hourly rate. */
export function eightHourFundingText(hourly: number | null | undefined): string {
  if (hourly === null || hourly === undefined || !Number.isFinite(hourly)) return '-';
  return fundingPercentText(scaleFunding(hourly, '8h', true));
}
