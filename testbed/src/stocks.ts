import { ExchangeError } from './errors.ts';
import { MARKETS, marketById } from './markets.ts';

/**
 * Company data of the tokenised stock (statements, earnings, dividends) and of the fund (its
 * dividends and distributions), and the contract roll of the stock's perpetual index. Dates follow
 * the testbed clock so that the next earnings, the next dividend and the roll stay ahead of "now".
 */

const DAY_MS = 86_400_000;
const date = (ms: number) => new Date(ms).toISOString().slice(0, 10);

interface Company {
  symbol: string;
  profile: { currency: string; exchange: string; industry?: string; sector?: string; country: string; market_cap: number };
  /** quarterly revenue in the latest quarter, USD */
  revenue: number;
  shares: number;
  /** dividend per share and per quarter; 0 = none */
  dividend: number;
  /** monthly distributions to token holders (source "wendmark") */
  distributions: boolean;
  statements: boolean;
}

const COMPANIES: Record<string, Company> = {
  ACME: {
    symbol: 'ACME',
    profile: { currency: 'USD', exchange: 'NASDAQ', industry: 'Industrial Machinery', sector: 'Industrials', country: 'US', market_cap: 412_500_000_000 },
    revenue: 24_000_000_000,
    shares: 2_300_000_000,
    dividend: 0.26,
    distributions: true,
    statements: true,
  },
  QETF: {
    symbol: 'QETF',
    profile: { currency: 'USD', exchange: 'NYSE ARCA', country: 'US', market_cap: 38_200_000_000 },
    revenue: 0,
    shares: 0,
    dividend: 1.72,
    distributions: true,
    statements: false,
  },
};

/** The company behind a market (both of the stock's markets share one), if any. */
function companyOf(marketId: number): Company | undefined {
  const def = marketById(marketId);
  return def ? COMPANIES[def.symbol.split('/')[0]!] : undefined;
}

/** Calendar quarters that ended before `nowMs`, latest first: [year, quarter 1..4, end ms]. */
function pastQuarters(nowMs: number, count: number): [number, number, number][] {
  const now = new Date(nowMs);
  let year = now.getUTCFullYear();
  let q = Math.floor(now.getUTCMonth() / 3); // the quarter before the current one (0 = Q4 of last year)
  const out: [number, number, number][] = [];
  for (let i = 0; i < count; i++) {
    if (q === 0) {
      q = 4;
      year -= 1;
    }
    out.push([year, q, Date.UTC(year, q * 3, 1) - DAY_MS]);
    q -= 1;
  }
  return out;
}

const round = (n: number, d = 0) => Number(n.toFixed(d));

function statement(c: Company, period: string, fiscalYear: number, endMs: number, scale: number) {
  const revenue = round(c.revenue * scale);
  const gross = round(revenue * 0.41);
  const operating = round(revenue * 0.22);
  const net = round(revenue * 0.17);
  const assets = round(c.revenue * 14 * (0.9 + scale / 40));
  const liabilities = round(assets * 0.58);
  const cash = round(assets * 0.12);
  const debt = round(assets * 0.21);
  const operatingCash = round(revenue * 0.24);
  const capex = -round(revenue * 0.07);
  return {
    date: date(endMs),
    fiscal_year: String(fiscalYear),
    period,
    reported_currency: c.profile.currency,
    income: { revenue, gross_profit: gross, operating_income: operating, ebitda: round(operating * 1.25), net_income: net, eps: round(net / c.shares, 2), eps_diluted: round(net / (c.shares * 1.01), 2) },
    balance_sheet: { cash_and_cash_equivalents: cash, total_assets: assets, total_liabilities: liabilities, total_equity: assets - liabilities, total_debt: debt, net_debt: debt - cash },
    cash_flow: { operating_cash_flow: operatingCash, capital_expenditure: capex, free_cash_flow: operatingCash + capex },
  };
}

function dividend(c: Company, exMs: number, source: string, frequency: string, amount: number) {
  return {
    source,
    ex_date: date(exMs),
    record_date: date(exMs + DAY_MS),
    payment_date: date(exMs + 14 * DAY_MS),
    declaration_date: date(exMs - 30 * DAY_MS),
    amount: round(amount, 4),
    adj_amount: round(amount, 4),
    frequency,
    // the exchange's own distributions carry no currency (they are paid in USD)
    ...(source === 'wendmark' ? {} : { currency: c.profile.currency }),
    status: 'confirmed',
  };
}

/** One market's `stock_financial` record. */
export function stockFinancial(marketId: number, nowMs: number) {
  const c = companyOf(marketId);
  if (!c) return undefined;
  const quarters = pastQuarters(nowMs, 8);
  // growth of about 2 % a quarter: the latest quarter is the company's revenue
  const scaleOf = (i: number) => 1 / 1.02 ** i;
  const quarterly = c.statements ? quarters.map(([y, q, end], i) => statement(c, `Q${q}`, y, end, scaleOf(i))).reverse() : [];
  const years = [...new Set(quarters.filter(([, q]) => q === 4).map(([y]) => y))];
  const annual = c.statements ? years.map((y, i) => statement(c, 'FY', y, Date.UTC(y, 11, 31), 4 * scaleOf(4 * i + 2))).reverse() : [];
  // earnings reported 30 days after each quarter's end; the next one 30 days after the current quarter ends
  const history = c.statements
    ? quarters.map(([, , end], i) => {
        const eps = round((c.revenue * scaleOf(i) * 0.17) / c.shares, 2);
        const revenue = round(c.revenue * scaleOf(i));
        const beat = i % 3 !== 1;
        return { date: date(end + 30 * DAY_MS), eps_estimated: round(eps * (beat ? 0.96 : 1.04), 2), eps_actual: eps, revenue_estimated: round(revenue * (beat ? 0.98 : 1.01)), revenue_actual: revenue };
      })
    : [];
  const latestEnd = quarters[0]![2];
  const nextEnd = Date.UTC(new Date(latestEnd + DAY_MS).getUTCFullYear(), new Date(latestEnd + DAY_MS).getUTCMonth() + 3, 1) - DAY_MS;
  const nextReport = Math.max(nextEnd + 30 * DAY_MS, Math.floor(nowMs / DAY_MS) * DAY_MS + 7 * DAY_MS);
  const earnings = c.statements
    ? { next: { date: date(nextReport), timing: 'amc', eps_estimated: round(((c.revenue * 1.02 * 0.17) / c.shares) * 1.01, 2), revenue_estimated: round(c.revenue * 1.02) }, history }
    : {};
  // quarterly dividends with the ex dates on the 10th of the quarter's second month
  const today = Math.floor(nowMs / DAY_MS) * DAY_MS;
  const exDates: number[] = [];
  for (let i = -8; i <= 1; i++) {
    const d = new Date(today);
    exDates.push(Date.UTC(d.getUTCFullYear(), Math.floor(d.getUTCMonth() / 3) * 3 + 1 + 3 * i, 10));
  }
  const frequency = 'quarterly';
  const past = exDates.filter((t) => t <= today);
  const next = exDates.find((t) => t > today)!;
  const dividends = {
    next: dividend(c, next, 'nasdaq', frequency, c.dividend),
    history: past.reverse().map((t, i) => dividend(c, t, 'nasdaq', frequency, c.dividend / 1.01 ** i)),
    ...(c.distributions
      ? { distributions: past.slice(0, 4).map((t) => dividend(c, t + 15 * DAY_MS, 'wendmark', frequency, c.dividend * 0.98)) }
      : {}),
  };
  const { industry, sector, ...profile } = c.profile;
  return {
    market_id: marketId,
    profile: { ...profile, ...(industry ? { industry } : {}), ...(sector ? { sector } : {}) },
    earnings,
    dividends,
    statements: { annual, quarterly },
  };
}

/**
 * GET /api/v1/stockFinancials {market_id?}: one stock or fund market's record; without a market,
 * the first record and the list of every market's record.
 */
export function stockFinancials(marketIdText: string | undefined, nowMs: number) {
  if (marketIdText === undefined || marketIdText === '') {
    const all = MARKETS.map((m) => stockFinancial(m.market_id, nowMs)).filter((r) => r !== undefined);
    return { stock_financial: all[0], stock_financials: all };
  }
  if (!/^\d+$/.test(marketIdText)) throw new ExchangeError(20001, 'invalid param: market_id must be an integer');
  const id = Number(marketIdText);
  if (!marketById(id)) throw new ExchangeError(21602, 'invalid market index');
  const record = stockFinancial(id, nowMs);
  if (!record) throw new ExchangeError(29404, 'not found: no financials for this market');
  return { stock_financial: record };
}

/** GET /api/v1/upcomingEarnings: the next earnings of every stock market, as its financials give them. */
export function upcomingEarnings(nowMs: number) {
  const upcoming = MARKETS.flatMap((m) => {
    const earnings = stockFinancial(m.market_id, nowMs)?.earnings;
    const next = earnings && 'next' in earnings ? earnings.next : undefined;
    if (!next) return [];
    return [{ market_id: m.market_id, date: next.date, timing: next.timing, eps_estimated: String(next.eps_estimated), revenue_estimated: String(next.revenue_estimated), currency: 'USD' }];
  });
  return { upcoming_earnings: upcoming };
}

/** Futures month codes, January first. */
const MONTH_CODES = 'FGHJKMNQUVXZ';
/** Perpetual indexes made of two futures contracts: the stock's index rolls from one contract to the next. */
const ROLLING = new Set(['ACME']);
const ROLL_STEPS = 5;
/** Roll times of a day, minutes after 00:00 UTC (14:30 in New York in winter) */
const ROLL_MINUTE = 19 * 60 + 30;

/**
 * GET /api/v1/rollingInfo {symbol}: five daily roll steps, two days before today to two days after, so a
 * roll is always in progress; the index moves a fifth of its weight to the next contract at each step.
 */
export function rollingInfo(symbol: string, nowMs: number) {
  if (!ROLLING.has(symbol)) {
    if (!MARKETS.some((m) => m.symbol === symbol)) throw new ExchangeError(21602, 'invalid market symbol');
    throw new ExchangeError(29404, 'not found: this market does not roll');
  }
  const today = Math.floor(nowMs / DAY_MS) * DAY_MS;
  const rollTimes = Array.from({ length: ROLL_STEPS }, (_, i) => today + (i - 2) * DAY_MS + ROLL_MINUTE * 60_000);
  const done = rollTimes.filter((t) => t <= nowMs).length;
  const month = new Date(nowMs).getUTCMonth();
  const year = new Date(nowMs).getUTCFullYear();
  const contract = (m: number) => `${symbol}${MONTH_CODES[m % 12]}${(year + Math.floor(m / 12)) % 10}`;
  const nextHour = Math.ceil((nowMs + 1) / 3_600_000) * 3_600_000;
  const estimated: Record<string, string> = {};
  for (let h = 0; h < 24; h++) estimated[String(nextHour + h * 3_600_000)] = (0.0008 + 0.0001 * Math.sin(h / 3)).toFixed(6);
  return {
    symbol,
    current: { weight: ((ROLL_STEPS - done) / ROLL_STEPS).toFixed(4), symbol: contract(month + 1), platform: 'cme' },
    next: { weight: (done / ROLL_STEPS).toFixed(4), symbol: contract(month + 2), platform: 'cme' },
    roll_times_ms: rollTimes,
    estimated_roll_increase: '1.25',
    estimated_fundings: estimated,
  };
}
