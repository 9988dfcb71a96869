// The integrators' figures on the statistics page: totals over every configured account, and daily
// series per integrator group over the last week or month.

export interface PartnerTotalsWire {
  total_volume?: unknown;
  total_fees_earned?: unknown;
  total_trades?: unknown;
  unique_clients?: unknown;
}

export interface PartnerDailyWire extends PartnerTotalsWire {
  date?: unknown;
}

export interface PartnerTotals {
  volume: number;
  fees: number;
  trades: number;
  clients: number;
}

const num = (v: unknown) => {
  const n = typeof v === 'number' || typeof v === 'string' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
};

const figures = (w: PartnerTotalsWire): PartnerTotals => ({ volume: num(w.total_volume), fees: num(w.total_fees_earned), trades: num(w.total_trades), clients: num(w.unique_clients) });

/** Each figure summed over the accounts that answered. */
export function partnerTotals(list: readonly PartnerTotalsWire[]): PartnerTotals {
  return list.map(figures).reduce((s, t) => ({ volume: s.volume + t.volume, fees: s.fees + t.fees, trades: s.trades + t.trades, clients: s.clients + t.clients }), { volume: 0, fees: 0, trades: 0, clients: 0 });
}

export type PartnerMetric = keyof PartnerTotals;

export interface PartnerGroupDaily {
  key: string;
  /** one list of daily rows per account of the group */
  accounts: readonly (readonly PartnerDailyWire[])[];
}

export interface PartnerSeries {
  dates: string[];
  series: { key: string; values: number[] }[];
  /** the running total of the shown groups, or for clients their daily average */
  line: number[];
}

const isDate = (v: unknown): v is string => typeof v === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(v);

/**
 * The latest `days` dates before today (UTC) that any account reported, each group's figure summed
 * over its accounts per date, and the line over the groups not hidden.
 */
export function partnerSeries(groups: readonly PartnerGroupDaily[], metric: PartnerMetric, days: number, nowMs: number, hidden: ReadonlySet<string> = new Set()): PartnerSeries {
  const today = new Date(nowMs).toISOString().slice(0, 10);
  const all = new Set<string>();
  for (const g of groups) for (const rows of g.accounts) for (const r of rows) if (isDate(r.date) && r.date < today) all.add(r.date);
  const dates = [...all].sort().slice(-days);
  const series = groups.map((g) => {
    const byDate = new Map<string, number>();
    for (const rows of g.accounts) for (const r of rows) if (isDate(r.date)) byDate.set(r.date, (byDate.get(r.date) ?? 0) + figures(r)[metric]);
    return { key: g.key, values: dates.map((d) => byDate.get(d) ?? 0) };
  });
  const shown = series.filter((s) => !hidden.has(s.key));
  const daily = dates.map((_, i) => shown.reduce((sum, s) => sum + s.values[i], 0));
  let line: number[];
  if (metric === 'clients') {
    const average = daily.length > 0 ? daily.reduce((a, b) => a + b, 0) / daily.length : 0;
    line = daily.map(() => average);
  } else {
    let running = 0;
    line = daily.map((v) => (running += v));
  }
  return { dates, series, line };
}
