// A tokenised stock's financials and a stock's or fund's dividends as the chart area shows them:
// which statements, their period labels, the key figures, the earnings points, and the dividend
// amounts, frequencies and headline entry.
import type { StockFinancialsResult } from '../../../core/rest/generated/records.gen';

export type StockFinancial = StockFinancialsResult['stock_financial'];
export type Statement = NonNullable<StockFinancial['statements']['quarterly']>[number];
export type DividendEntry = NonNullable<StockFinancial['dividends']['history']>[number];

export type StatementPeriod = 'quarterly' | 'annual';

/** Quarterly statements when there are any (else annual) unless the user picked one; oldest first. */
export function pickStatements(statements: StockFinancial['statements'] | undefined, picked: StatementPeriod | null): { period: StatementPeriod; list: Statement[] } {
  const quarterly = statements?.quarterly ?? [];
  const annual = statements?.annual ?? [];
  const period: StatementPeriod = picked ?? (quarterly.length > 0 ? 'quarterly' : 'annual');
  const list = [...(period === 'quarterly' ? quarterly : annual)].sort((a, b) => String(a.date).localeCompare(String(b.date)) || Number(a.fiscal_year) - Number(b.fiscal_year));
  return { period, list };
}

/** "FY" periods show the fiscal year; others the period and the year's last two digits ("Q3 25"). */
export function periodLabel(s: Pick<Statement, 'period' | 'fiscal_year'>): string {
  const year = String(s.fiscal_year);
  return s.period === 'FY' ? year : `${s.period} ${year.slice(-2)}`;
}

const num = (v: unknown): number | null => {
  if (v === null || v === undefined || v === '') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
};

function currencyFormat(currency: string | undefined, options: Intl.NumberFormatOptions): (n: number) => string {
  if (currency) {
    try {
      const f = new Intl.NumberFormat('en-US', { ...options, style: 'currency', currency });
      return (n) => f.format(n);
    } catch {
      // an unknown currency code: the number followed by the code
      const f = new Intl.NumberFormat('en-US', options);
      return (n) => `${f.format(n)} ${currency}`;
    }
  }
  const f = new Intl.NumberFormat('en-US', options);
  return (n) => f.format(n);
}

/** Money in compact form ("$24.5B"); "-" when missing. */
export const compactMoney = (v: unknown, currency: string | undefined): string => {
  const n = num(v);
  return n === null ? '-' : currencyFormat(currency, { notation: 'compact', minimumFractionDigits: 0, maximumFractionDigits: 2 })(n);
};

/** Earnings per share in standard form with at most 2 decimals. */
export const epsMoney = (v: unknown, currency: string | undefined): string => {
  const n = num(v);
  return n === null ? '-' : currencyFormat(currency, { minimumFractionDigits: 0, maximumFractionDigits: 2 })(n);
};

export interface KeyFigure {
  key: string;
  value: string;
}

/** The latest statement's figures in its reported currency, led by the market cap in the profile's. */
export function keyFigures(f: StockFinancial, latest: Statement | undefined): KeyFigure[] {
  const c = latest?.reported_currency ?? f.profile?.currency;
  const money = (key: string, v: unknown) => ({ key, value: compactMoney(v, c) });
  const out: KeyFigure[] = [{ key: 'market_cap', value: compactMoney(f.profile?.market_cap, f.profile?.currency) }];
  if (!latest) return out;
  const { income: i, balance_sheet: b, cash_flow: cf } = latest;
  out.push(
    money('revenue', i.revenue),
    money('gross_profit', i.gross_profit),
    money('operating_income', i.operating_income),
    money('ebitda', i.ebitda),
    money('net_income', i.net_income),
    { key: 'eps', value: epsMoney(i.eps, c) },
    { key: 'eps_diluted', value: epsMoney(i.eps_diluted, c) },
    money('cash_and_cash_equivalents', b.cash_and_cash_equivalents),
    money('total_assets', b.total_assets),
    money('total_liabilities', b.total_liabilities),
    money('total_equity', b.total_equity),
    money('total_debt', b.total_debt),
    money('net_debt', b.net_debt),
    money('free_cash_flow', cf.free_cash_flow),
    money('operating_cash_flow', cf.operating_cash_flow),
    money('capital_expenditure', cf.capital_expenditure),
  );
  return out;
}

/** The text key of an earnings report's timing; nothing for anything but "amc" and "bmo". */
export function timingKey(timing: unknown): string | null {
  if (timing === 'amc') return 'after_market_close';
  if (timing === 'bmo') return 'before_market_open';
  return null;
}

export type EarningsMetric = 'eps' | 'revenue';

export interface EarningsPoint {
  date: string;
  estimated: number | null;
  actual: number | null;
  /** the actual met or beat the estimate */
  beat: boolean | null;
}

/** One point per earnings date with data for the metric, oldest first. */
export function earningsPoints(history: StockFinancial['earnings']['history'], metric: EarningsMetric): EarningsPoint[] {
  return (history ?? [])
    .map((e) => {
      const estimated = num(metric === 'eps' ? e.eps_estimated : e.revenue_estimated);
      const actual = num(metric === 'eps' ? e.eps_actual : e.revenue_actual);
      return { date: String(e.date), estimated, actual, beat: actual === null || estimated === null ? null : actual >= estimated };
    })
    .filter((p) => p.estimated !== null || p.actual !== null)
    .sort((a, b) => a.date.localeCompare(b.date));
}

export type MetricColour = 'accent' | 'up' | 'down' | 'warn' | 'neutral' | 'inkText' | 'markerSellBorder';

export interface ChartMetric {
  key: string;
  label: string;
  kind: 'bar' | 'line';
  colour: MetricColour;
  on: boolean;
  value: (s: Statement) => unknown;
}

export interface StatementChart {
  key: 'income' | 'eps' | 'balance_sheet' | 'cash_flow';
  metrics: ChartMetric[];
}

const m = (key: string, label: string, kind: 'bar' | 'line', colour: MetricColour, on: boolean, value: (s: Statement) => unknown): ChartMetric => ({ key, label, kind, colour, on, value });

/** The four statement charts, their metrics and which are shown at first. */
export const STATEMENT_CHARTS: readonly StatementChart[] = [
  {
    key: 'income',
    metrics: [
      m('revenue', 'revenue', 'bar', 'accent', true, (s) => s.income.revenue),
      m('gross_profit', 'gross_profit', 'bar', 'up', true, (s) => s.income.gross_profit),
      m('operating_income', 'operating_income', 'line', 'markerSellBorder', false, (s) => s.income.operating_income),
      m('ebitda', 'ebitda', 'line', 'down', false, (s) => s.income.ebitda),
      m('net_income', 'net_income', 'line', 'warn', true, (s) => s.income.net_income),
    ],
  },
  {
    key: 'eps',
    metrics: [m('eps', 'eps', 'line', 'up', true, (s) => s.income.eps), m('eps_diluted', 'eps_diluted', 'line', 'accent', true, (s) => s.income.eps_diluted)],
  },
  {
    key: 'balance_sheet',
    metrics: [
      m('total_assets', 'total_assets', 'bar', 'up', true, (s) => s.balance_sheet.total_assets),
      m('total_liabilities', 'total_liabilities', 'bar', 'warn', true, (s) => s.balance_sheet.total_liabilities),
      m('total_equity', 'total_equity', 'bar', 'accent', false, (s) => s.balance_sheet.total_equity),
      m('cash_and_cash_equivalents', 'cash_and_cash_equivalents', 'line', 'neutral', false, (s) => s.balance_sheet.cash_and_cash_equivalents),
      m('total_debt', 'total_debt', 'line', 'down', false, (s) => s.balance_sheet.total_debt),
      m('net_debt', 'net_debt', 'line', 'inkText', false, (s) => s.balance_sheet.net_debt),
    ],
  },
  {
    key: 'cash_flow',
    metrics: [
      m('operating_cash_flow', 'operating_cash_flow', 'bar', 'up', true, (s) => s.cash_flow.operating_cash_flow),
      m('capital_expenditure', 'capital_expenditure', 'bar', 'warn', true, (s) => s.cash_flow.capital_expenditure),
      m('free_cash_flow', 'free_cash_flow', 'line', 'accent', true, (s) => s.cash_flow.free_cash_flow),
    ],
  },
];

/** A chart's series values per statement (null where a figure is missing). */
export const metricValues = (metric: ChartMetric, list: readonly Statement[]): (number | null)[] => list.map((s) => num(metric.value(s)));

// ---- dividends ----------------------------------------------------------------------------------

/** A dividend's currency: its own, else USD for the exchange's own distributions, else the profile's. */
export function dividendCurrency(entry: Pick<DividendEntry, 'currency' | 'source'>, profileCurrency: string | undefined): string | undefined {
  if (entry.currency) return String(entry.currency);
  if (entry.source === 'wendmark') return 'USD';
  return profileCurrency;
}

/** A dividend amount with 2 to 6 decimals in its currency. */
export function dividendAmount(entry: Pick<DividendEntry, 'amount' | 'currency' | 'source'>, profileCurrency: string | undefined): string {
  const n = num(entry.amount);
  if (n === null) return '-';
  return currencyFormat(dividendCurrency(entry, profileCurrency), { minimumFractionDigits: 2, maximumFractionDigits: 6 })(n);
}

const FREQUENCY_KEYS: Record<string, string> = {
  'bi-weekly': 'dividend_frequency_bi_weekly',
  monthly: 'dividend_frequency_monthly',
  quarterly: 'dividend_frequency_quarterly',
  'semi-annual': 'dividend_frequency_semi_annual',
  annual: 'dividend_frequency_annual',
  weekly: 'dividend_frequency_weekly',
  irregular: 'dividend_frequency_irregular',
  special: 'dividend_frequency_special',
};

/** Known frequencies are translated; others are shown as they are; none is "-". */
export function frequencyText(frequency: unknown, t: (key: string) => string): string {
  if (frequency === null || frequency === undefined || frequency === '') return '-';
  const key = FREQUENCY_KEYS[String(frequency).toLowerCase()];
  return key ? t(key) : String(frequency);
}

export interface DividendHeadline {
  kind: 'next' | 'latest';
  entry: DividendEntry;
}

/** The next dividend, else the latest one by ex date; null when there is neither. */
export function dividendHeadline(dividends: StockFinancial['dividends'] | undefined): DividendHeadline | null {
  if (dividends?.next) return { kind: 'next', entry: dividends.next };
  const history = [...(dividends?.history ?? [])].sort((a, b) => String(b.ex_date).localeCompare(String(a.ex_date)));
  return history[0] ? { kind: 'latest', entry: history[0] } : null;
}

/** Nothing at all to show: no next dividend, no history and no distributions. */
export const noDividends = (dividends: StockFinancial['dividends'] | undefined): boolean =>
  !dividends?.next && (dividends?.history ?? []).length === 0 && (dividends?.distributions ?? []).length === 0;

/** What a market's token is for the chart area's sections: a stock, a fund, or neither. */
export function rwaKind(token: { asset_type?: string; categories?: readonly string[] } | undefined): { isStock: boolean; isEtf: boolean } {
  const rwa = token?.asset_type === 'RWA';
  const categories = token?.categories ?? [];
  return { isStock: rwa && categories.includes('STOCK'), isEtf: rwa && categories.includes('ETF') };
}
