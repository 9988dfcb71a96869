// Exchange statistics: merging the main and the partner chain, totals, cumulative lines over the
// shown series, compact axis texts, volume by market, and the buyback trades of the explorer logs.

import Decimal from 'decimal.js';

export type Chain = 'main' | 'partner';
export interface MetricPoint {
  timestamp: number;
  data: unknown;
}
export interface ChainPoint {
  timestamp: number;
  main: number;
  partner: number;
}

/** Fee kinds whose partner-chain value counts at the exchange's 50 % share. */
export const HALVED_KINDS: ReadonlySet<string> = new Set(['maker_fee', 'taker_fee', 'transfer_fee', 'withdraw_fee']);
export const REVENUE_KINDS = ['maker_fee', 'taker_fee', 'attribution_maker_fee', 'attribution_taker_fee', 'withdraw_fee', 'transfer_fee'] as const;

const value = (data: unknown) => {
  const n = typeof data === 'number' ? data : typeof data === 'string' ? Number(data) : Number.NaN;
  return Number.isFinite(n) ? n : 0;
};

/** Per timestamp {main, partner}; the partner's fee kinds halved. A missing partner read is no data. */
export function chainSeries(kind: string, main: readonly MetricPoint[], partner: readonly MetricPoint[] | null): ChainPoint[] {
  const factor = HALVED_KINDS.has(kind) ? 0.5 : 1;
  const byTime = new Map<number, ChainPoint>();
  const at = (t: number) => byTime.get(t) ?? byTime.set(t, { timestamp: t, main: 0, partner: 0 }).get(t)!;
  for (const p of main) at(p.timestamp).main += value(p.data);
  for (const p of partner ?? []) at(p.timestamp).partner += value(p.data) * factor;
  return [...byTime.values()].sort((a, b) => a.timestamp - b.timestamp);
}

/**
 * The total of the shown chains, added in decimal: the totals are shown floored to the cent, and a
 * sum of doubles such as 0.7 + 0.1 = 0.7999… would lose a cent.
 */
export function seriesTotal(points: readonly ChainPoint[], hidden: ReadonlySet<Chain> = new Set()): number {
  let total = new Decimal(0);
  for (const p of points) {
    if (!hidden.has('main')) total = total.plus(p.main);
    if (!hidden.has('partner')) total = total.plus(p.partner);
  }
  return total.toNumber();
}

/** Several kinds' series added per timestamp and chain (in decimal, as the totals are). */
export function sumChainSeries(lists: readonly (readonly ChainPoint[])[]): ChainPoint[] {
  const byTime = new Map<number, { main: Decimal; partner: Decimal }>();
  for (const list of lists) {
    for (const p of list) {
      const at = byTime.get(p.timestamp) ?? { main: new Decimal(0), partner: new Decimal(0) };
      byTime.set(p.timestamp, { main: at.main.plus(p.main), partner: at.partner.plus(p.partner) });
    }
  }
  return [...byTime.entries()].map(([timestamp, v]) => ({ timestamp, main: v.main.toNumber(), partner: v.partner.toNumber() })).sort((a, b) => a.timestamp - b.timestamp);
}

/** Running totals of the shown chains. */
export function cumulative(points: readonly ChainPoint[], hidden: ReadonlySet<Chain> = new Set()): number[] {
  let run = 0;
  return points.map((p) => (run += (hidden.has('main') ? 0 : p.main) + (hidden.has('partner') ? 0 : p.partner)));
}

/** The mean of the shown chains' daily totals (the dashed average line); null without points. */
export function averageOfShown(points: readonly ChainPoint[], hidden: ReadonlySet<Chain> = new Set()): number | null {
  if (points.length === 0) return null;
  return new Decimal(seriesTotal(points, hidden)).div(points.length).toNumber();
}

export interface KindSeries {
  kind: string;
  points: readonly ChainPoint[];
}

export interface ChainBreakdown {
  chain: Chain;
  total: number;
  /** the kinds of this chain that day with a non-zero value, in the order given */
  kinds: { kind: string; value: number }[];
}

export interface DayBreakdown {
  timestamp: number;
  chains: ChainBreakdown[];
  total: number;
  cumulative: number;
}

/**
 * One day of a chart summed over several kinds (the revenue's fees), for its tooltip: each shown
 * chain's total with its non-zero kinds, the day's total and the running total up to that day.
 */
export function dayBreakdown(byKind: readonly KindSeries[], timestamp: number, hidden: ReadonlySet<Chain> = new Set()): DayBreakdown {
  const chains: ChainBreakdown[] = [];
  let total = new Decimal(0);
  for (const chain of ['main', 'partner'] as const) {
    if (hidden.has(chain)) continue;
    let chainTotal = new Decimal(0);
    const kinds: { kind: string; value: number }[] = [];
    for (const { kind, points } of byKind) {
      const v = points.find((p) => p.timestamp === timestamp)?.[chain] ?? 0;
      if (v === 0) continue;
      kinds.push({ kind, value: v });
      chainTotal = chainTotal.plus(v);
    }
    chains.push({ chain, total: chainTotal.toNumber(), kinds });
    total = total.plus(chainTotal);
  }
  const upTo = sumChainSeries(byKind.map((k) => k.points.filter((p) => p.timestamp <= timestamp)));
  return { timestamp, chains, total: total.toNumber(), cumulative: seriesTotal(upTo, hidden) };
}

/** Axis values: "1.5B", "2.3M", "12K". */
export function compactAxis(v: number): string {
  const a = Math.abs(v);
  if (a >= 1e9) return `${(v / 1e9).toFixed(1)}B`;
  if (a >= 1e6) return `${(v / 1e6).toFixed(1)}M`;
  if (a >= 1e3) return `${(v / 1e3).toFixed(0)}K`;
  return String(Math.round(v * 100) / 100);
}

/** Account counts: two decimals with "M"/"K". */
export function accountsAxis(v: number): string {
  const a = Math.abs(v);
  if (a >= 1e6) return `${(v / 1e6).toFixed(2)}M`;
  if (a >= 1e3) return `${(v / 1e3).toFixed(2)}K`;
  return String(v);
}

/** Transactions per second: "K" with one decimal from 1,000, 2 decimals from 0.01, else 3. */
export function tpsAxis(v: number): string {
  if (Math.abs(v) >= 1000) return `${(v / 1000).toFixed(1)}K`;
  if (Math.abs(v) >= 0.01) return v.toFixed(2);
  return v.toFixed(3);
}

export interface MarketVolume {
  symbol: string;
  isActive: boolean;
  volume: { main: number; partner: number };
}

export interface VolumeShare {
  symbol: string;
  volume: number;
  share: number;
}

/** The 11 largest active markets by total volume and one "other" entry, each with its share in percent. */
export function volumeByMarket(markets: readonly MarketVolume[]): VolumeShare[] {
  const active = markets.filter((m) => m.isActive).map((m) => ({ symbol: m.symbol, volume: m.volume.main + m.volume.partner }));
  active.sort((a, b) => b.volume - a.volume || a.symbol.localeCompare(b.symbol));
  const total = active.reduce((s, m) => s + m.volume, 0);
  const share = (v: number) => (total > 0 ? (v / total) * 100 : 0);
  const top = active.slice(0, 11).map((m) => ({ ...m, share: share(m.volume) }));
  const rest = active.slice(11).reduce((s, m) => s + m.volume, 0);
  return rest > 0 || active.length > 11 ? [...top, { symbol: 'other', volume: rest, share: share(rest) }] : top;
}

/** A market's open interest in USD: both sides (x 2) at the last trade price; 0 when either does not read. */
export function openInterestUsd(openInterest: unknown, lastTradePrice: unknown): number {
  const v = Number(openInterest) * Number(lastTradePrice) * 2;
  return Number.isFinite(v) ? v : 0;
}

export interface MarketOpenInterest {
  symbol: string;
  openInterest: { main: number; partner: number };
}

/** The ten perpetual markets with the most open interest over both chains, each bar as a share of the largest. */
export function topOpenInterest(markets: readonly MarketOpenInterest[], n = 10): { symbol: string; value: number; width: number }[] {
  const totals = markets.map((m) => ({ symbol: m.symbol, value: m.openInterest.main + m.openInterest.partner })).filter((m) => m.value > 0);
  totals.sort((a, b) => b.value - a.value || a.symbol.localeCompare(b.symbol));
  const top = totals.slice(0, n);
  const largest = top[0]?.value ?? 0;
  return top.map((m) => ({ ...m, width: largest > 0 ? m.value / largest : 0 }));
}

/** The ranking over the markets whose symbol is kept (the chosen type and token category). */
export function scopedTopOpenInterest(markets: readonly MarketOpenInterest[], kept: ReadonlySet<string>, n = 10): { symbol: string; value: number; width: number }[] {
  return topOpenInterest(markets.filter((m) => kept.has(m.symbol)), n);
}

// ---- buybacks ------------------------------------------------------------------------------

export const BUYBACK_ACCOUNT = '0';
export const BUYBACK_MARKET = 2049;
export const BUYBACK_PAGE_SIZE = 100;
export const BUYBACK_MAX_PAGES = 30;
const DAY_MS = 86_400_000;

export interface BuybackRow {
  hash: string;
  timeMs: number;
  price: number;
  size: number;
  usdValue: number;
}

type Log = Record<string, unknown>;

function tradeOf(log: Log): Record<string, unknown> | null {
  const pub = (log.pubdata ?? log.pub_data) as Record<string, unknown> | undefined;
  const trade = (pub?.trade_pubdata ?? pub?.trade_pubdata_with_funding ?? log.trade_pubdata ?? log.trade_pubdata_with_funding) as Record<string, unknown> | undefined;
  return trade && typeof trade === 'object' ? trade : null;
}

const timeOf = (log: Log) => {
  const t = Number(log.time ?? log.timestamp ?? Number.NaN);
  if (!Number.isFinite(t)) {
    const parsed = Date.parse(String(log.time ?? ''));
    return Number.isFinite(parsed) ? parsed : Number.NaN;
  }
  return t < 1e12 ? t * 1000 : t;
};

/** The buyback market's trades with a finite price and size, deduplicated by hash, in log order. */
export function buybackRows(logs: readonly Log[]): BuybackRow[] {
  const seen = new Set<string>();
  const rows: BuybackRow[] = [];
  for (const log of logs) {
    const trade = tradeOf(log);
    if (!trade || Number(trade.market_index) !== BUYBACK_MARKET) continue;
    const price = Number(trade.price);
    const size = Number(trade.size);
    const hash = String(log.hash ?? '');
    if (!Number.isFinite(price) || !Number.isFinite(size) || hash === '' || seen.has(hash)) continue;
    seen.add(hash);
    rows.push({ hash, timeMs: timeOf(log), price, size, usdValue: price * size });
  }
  return rows;
}

/** Whether paging goes on: the last page was full, nothing is older than 24 hours, fewer than 30 pages. */
export function shouldLoadMore(lastPageSize: number, rows: readonly BuybackRow[], pages: number, nowMs: number): boolean {
  if (lastPageSize < BUYBACK_PAGE_SIZE || pages >= BUYBACK_MAX_PAGES) return false;
  return !rows.some((r) => r.timeMs < nowMs - DAY_MS);
}

/** The last 24 hours' bought amount, once the rows cover 24 hours or paging has stopped; else null. */
export function last24hBought(rows: readonly BuybackRow[], pagingStopped: boolean, nowMs: number): number | null {
  const covered = rows.some((r) => r.timeMs <= nowMs - DAY_MS);
  if (!covered && !pagingStopped) return null;
  return rows.filter((r) => r.timeMs > nowMs - DAY_MS).reduce((s, r) => s + r.size, 0);
}

/** "1.23M QRV", "12.50K QRV", "99.00 QRV" (floored in the totals). */
export function tokenAmountText(v: number, floor = false): string {
  const f = (x: number) => (floor ? Math.floor(x * 100) / 100 : x).toFixed(2);
  if (Math.abs(v) >= 1e6) return `${f(v / 1e6)}M QRV`;
  if (Math.abs(v) >= 1e3) return `${f(v / 1e3)}K QRV`;
  return `${f(v)} QRV`;
}

/** "3a9f…c21b" of a hex hash; other text is not a link and stays as it is. */
export const isHexHash = (hash: string) => /^0x[0-9a-fA-F]+$/.test(hash);
export const shortHash = (hash: string) => (hash.length > 12 ? `${hash.slice(0, 6)}…${hash.slice(-4)}` : hash);

/** The previous calendar month and the previous calendar quarter (UTC), as [from, to) in unix seconds. */
export function previousPeriods(nowMs: number): { month: [number, number]; quarter: [number, number] } {
  const now = new Date(nowMs);
  const y = now.getUTCFullYear();
  const m = now.getUTCMonth();
  const at = (year: number, month: number) => Date.UTC(year, month, 1) / 1000;
  const q = m - (m % 3);
  return { month: [at(y, m - 1), at(y, m)], quarter: [at(y, q - 3), at(y, q)] };
}

/** The daily points inside [from, to) (main chain only: buybacks happen there). */
export function sumBetween(points: readonly ChainPoint[], [from, to]: [number, number]): number {
  return points.filter((p) => p.timestamp >= from && p.timestamp < to).reduce((s, p) => s + p.main, 0);
}

/** Bought so far: the daily figures before today's 00:00 UTC plus today's trade rows (tokens or USD). */
export function boughtSoFar(daily: readonly ChainPoint[], rows: readonly BuybackRow[], nowMs: number, of: 'size' | 'usdValue'): number {
  const today = Math.floor(nowMs / DAY_MS) * 86_400;
  const before = daily.filter((p) => p.timestamp < today).reduce((s, p) => s + p.main, 0);
  return before + rows.filter((r) => r.timeMs >= today * 1000).reduce((s, r) => s + r[of], 0);
}

/** The set with the key added when it was missing, removed when it was there (legend toggles). */
export function toggled<T>(set: ReadonlySet<T>, key: T): Set<T> {
  const next = new Set(set);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}

/** The buyback chart's period filter: days back from today's 00:00 UTC (ALL: everything). */
export const BUYBACK_CHART_DAYS = { '1W': 7, '1M': 30, '3M': 90, '1Y': 365, ALL: null } as const;
export type BuybackChartPeriod = keyof typeof BUYBACK_CHART_DAYS;

export interface BuybackBar {
  /** The day's 00:00 UTC in unix seconds. */
  timestamp: number;
  value: number;
  cumulative: number;
}

/**
 * Daily bought tokens (or USD spent) for the chart: the daily figures before today's 00:00 UTC, today
 * from the trade rows (the daily figure of a day still running is not complete), kept from today's
 * 00:00 UTC minus the period's days, with a running total over the kept days.
 */
export function buybackBars(daily: readonly ChainPoint[], rows: readonly BuybackRow[], nowMs: number, period: BuybackChartPeriod, of: 'size' | 'usdValue'): BuybackBar[] {
  const today = Math.floor(nowMs / DAY_MS) * 86_400;
  const days = BUYBACK_CHART_DAYS[period];
  const from = days === null ? Number.NEGATIVE_INFINITY : today - days * 86_400;
  const byDay = new Map<number, number>();
  for (const p of daily) {
    if (p.timestamp >= today || p.timestamp < from) continue;
    const day = Math.floor(p.timestamp / 86_400) * 86_400;
    byDay.set(day, (byDay.get(day) ?? 0) + p.main);
  }
  const todays = rows.filter((r) => r.timeMs >= today * 1000 && r.timeMs <= nowMs).reduce((s, r) => s + r[of], 0);
  if (todays > 0) byDay.set(today, todays);
  let run = 0;
  return [...byDay.entries()].sort(([a], [b]) => a - b).map(([timestamp, value]) => ({ timestamp, value, cumulative: (run += value) }));
}

/** The head page's rows in front of the loaded rows, without the ones already there. */
export function mergeHead(head: readonly BuybackRow[], rows: readonly BuybackRow[]): BuybackRow[] {
  const known = new Set(rows.map((r) => r.hash));
  return [...head.filter((r) => !known.has(r.hash)), ...rows];
}
