// Earnings marks on the time scale of a tokenised stock's chart: one per reported quarter, coloured
// by the surprise, with the EPS and revenue figures in the tooltip.

export interface EarningsEntry {
  date: string;
  eps_estimated?: number | null;
  eps_actual?: number | null;
  revenue_estimated?: number | null;
  revenue_actual?: number | null;
}

export interface StockFinancials {
  profile?: { exchange?: string; currency?: string; market_cap?: number };
  earnings?: { history?: EarningsEntry[]; next?: (EarningsEntry & { timing?: string }) | null };
  [field: string]: unknown;
}

export interface TimescaleMark {
  id: string;
  time: number;
  color: string;
  labelFontColor: string;
  label: 'E';
  tooltip: string[];
}

export interface EarningsFormat {
  t: (key: string, options?: Record<string, unknown>) => string;
  /** month-first unless the preference asks for day first */
  dayFirst: boolean;
}

export const isStockToken = (token: { asset_type?: string; categories?: string[] } | undefined): boolean =>
  token?.asset_type === 'RWA' && (token.categories ?? []).includes('STOCK');

const has = (v: number | null | undefined): v is number => typeof v === 'number' && Number.isFinite(v);

/** Actual minus estimate, "+" when positive, and the percentage of |estimate| unless it is 0. */
export function surpriseText(actual: number, estimate: number, format: (n: number) => string): string {
  const d = actual - estimate;
  const text = `${d > 0 ? '+' : d < 0 ? '-' : ''}${format(Math.abs(d))}`;
  if (estimate === 0) return text;
  const pct = (d / Math.abs(estimate)) * 100;
  const rounded = pct.toFixed(2);
  const sign = Number(rounded) > 0 ? '+' : '';
  return `${text} (${sign}${rounded}%)`;
}

export function earningsColor(entry: EarningsEntry): string {
  if (!has(entry.eps_actual) || !has(entry.eps_estimated) || entry.eps_actual === entry.eps_estimated) return '#828285';
  return entry.eps_actual > entry.eps_estimated ? '#32D695' : '#FF4C61';
}

export function earningsMarks(financials: StockFinancials, symbol: string, from: number, to: number, f: EarningsFormat): TimescaleMark[] {
  const currency = financials.profile?.currency;
  const history = financials.earnings?.history ?? [];
  if (!currency || history.length === 0) return [];
  const money = new Intl.NumberFormat('en-US', { style: 'currency', currency, maximumFractionDigits: 2 });
  const compact = new Intl.NumberFormat('en-US', { style: 'currency', currency, notation: 'compact', minimumFractionDigits: 0, maximumFractionDigits: 2 });
  const marks: TimescaleMark[] = [];
  for (const e of history) {
    const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(e.date ?? '');
    if (!m) continue;
    const time = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])) / 1000;
    if (time < from || time > to) continue;
    const date = f.dayFirst ? `${Number(m[3])}/${Number(m[2])}/${m[1]}` : `${Number(m[2])}/${Number(m[3])}/${m[1]}`;
    const tooltip = [f.t('earnings_mark_title', { symbol }), `• ${f.t('earnings_date')}: ${date}`];
    const block = (title: string, estKey: string, actKey: string, est: number | null | undefined, act: number | null | undefined, fmt: (n: number) => string) => {
      if (!has(est) && !has(act)) return;
      tooltip.push(`\u00a0${f.t(title)}`);
      if (has(est)) tooltip.push(`• ${f.t(estKey)}: ${fmt(est)}`);
      if (has(act)) tooltip.push(`• ${f.t(actKey)}: ${fmt(act)}`);
      if (has(est) && has(act)) tooltip.push(`• ${f.t('earnings_surprise')}: ${surpriseText(act, est, fmt)}`);
    };
    block('earnings', 'eps_estimated', 'eps_actual', e.eps_estimated, e.eps_actual, (n) => money.format(n));
    block('revenue', 'revenue_estimated', 'revenue_actual', e.revenue_estimated, e.revenue_actual, (n) => compact.format(n));
    marks.push({ id: `earnings-${e.date}`, time, color: earningsColor(e), labelFontColor: '#F3F3F3', label: 'E', tooltip });
  }
  return marks;
}

/** A wire figure: numbers as text, an empty or unreadable text meaning none. */
const figure = (v: unknown): number | null => {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v !== 'string' || v.trim() === '') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
};

/** The exchange's stock record (figures as text) as the earnings marks read it. */
export function earningsOf(record: { profile?: { currency?: string }; earnings?: { history?: readonly Record<string, unknown>[] } } | null | undefined): StockFinancials {
  return {
    profile: { currency: record?.profile?.currency },
    earnings: {
      history: (record?.earnings?.history ?? []).map((e) => ({
        date: typeof e.date === 'string' ? e.date : '',
        eps_estimated: figure(e.eps_estimated),
        eps_actual: figure(e.eps_actual),
        revenue_estimated: figure(e.revenue_estimated),
        revenue_actual: figure(e.revenue_actual),
      })),
    },
  };
}
