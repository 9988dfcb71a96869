import { describe, expect, it } from 'vitest';
import {
  compactMoney,
  dividendAmount,
  dividendHeadline,
  earningsPoints,
  epsMoney,
  frequencyText,
  keyFigures,
  noDividends,
  periodLabel,
  pickStatements,
  timingKey,
  type Statement,
  type StockFinancial,
} from './stock_data';

const statement = (period: string, fiscal_year: string, date: string, revenue = 100): Statement =>
  ({
    date,
    fiscal_year,
    period,
    reported_currency: 'EUR',
    income: { revenue, gross_profit: 40, operating_income: 20, ebitda: 25, net_income: 15, eps: 1.234, eps_diluted: 1.2 },
    balance_sheet: { cash_and_cash_equivalents: 5, total_assets: 1000, total_liabilities: 600, total_equity: 400, total_debt: 200, net_debt: 195 },
    cash_flow: { operating_cash_flow: 30, capital_expenditure: -10, free_cash_flow: 20 },
  }) as unknown as Statement;

describe('statements', () => {
  const q = [statement('Q4', '2025', '2025-12-31'), statement('Q2', '2025', '2025-06-30'), statement('Q3', '2025', '2025-09-30')];
  const fy = [statement('FY', '2024', '2024-12-31')];
  it.each([
    ['quarterly when there are any', { quarterly: q, annual: fy }, null, 'quarterly', ['Q2 25', 'Q3 25', 'Q4 25']],
    ['annual without quarterly ones', { quarterly: [], annual: fy }, null, 'annual', ['2024']],
    ['annual when the user picks it', { quarterly: q, annual: fy }, 'annual', 'annual', ['2024']],
    ['nothing without statements', undefined, null, 'annual', []],
  ] as const)('picks %s, oldest first, labelled by period', (_name, statements, picked, period, labels) => {
    const got = pickStatements(statements as never, picked);
    expect(got.period).toBe(period);
    expect(got.list.map(periodLabel)).toEqual(labels);
  });

  it('shows the latest statement in its reported currency and the market cap in the profile currency', () => {
    const f = { profile: { currency: 'USD', market_cap: '3100000000000' } } as unknown as StockFinancial;
    const figures = Object.fromEntries(keyFigures(f, statement('Q4', '2025', '2025-12-31', 24_500_000_000)).map((k) => [k.key, k.value]));
    expect(figures.market_cap).toBe('$3.1T');
    expect(figures.revenue).toBe('€24.5B');
    // EPS in standard form with at most 2 decimals
    expect(figures.eps).toBe('€1.23');
    expect(figures.capital_expenditure).toBe('-€10');
    expect(keyFigures(f, undefined).map((k) => k.key)).toEqual(['market_cap']);
  });

  it.each([
    [1234.5, 'USD', '$1.23K', '$1,234.5'],
    [null, 'USD', '-', '-'],
    ['7', 'DOLLAR', '7 DOLLAR', '7 DOLLAR'],
    [0.5, undefined, '0.5', '0.5'],
  ])('formats %s %s compactly and as EPS', (v, currency, compact, eps) => {
    expect(compactMoney(v, currency)).toBe(compact);
    expect(epsMoney(v, currency)).toBe(eps);
  });

  it.each([
    ['amc', 'after_market_close'],
    ['bmo', 'before_market_open'],
    ['dmh', null],
    [undefined, null],
  ])('reads the earnings timing %s', (timing, key) => expect(timingKey(timing)).toBe(key));

  it('keeps earnings dates with data for the metric and marks an actual at or above the estimate as met', () => {
    const history = [
      { date: '2025-10-30', eps_estimated: '1.00', eps_actual: '1.00', revenue_estimated: '10', revenue_actual: '9' },
      { date: '2025-07-30', eps_estimated: '1.10', eps_actual: '0.90', revenue_estimated: '', revenue_actual: '' },
      { date: '2026-01-30', eps_estimated: '1.20', eps_actual: null, revenue_estimated: '12', revenue_actual: null },
    ] as never;
    expect(earningsPoints(history, 'eps').map((p) => [p.date, p.beat])).toEqual([
      ['2025-07-30', false],
      ['2025-10-30', true],
      ['2026-01-30', null],
    ]);
    expect(earningsPoints(history, 'revenue').map((p) => [p.date, p.beat])).toEqual([
      ['2025-10-30', false],
      ['2026-01-30', null],
    ]);
  });
});

describe('dividends', () => {
  it.each([
    ['its own currency', { amount: '0.25', currency: 'EUR', source: 'nasdaq' }, 'USD', '€0.25'],
    ['USD for the exchange’s distributions', { amount: '0.1234567', source: 'wendmark' }, 'JPY', '$0.123457'],
    ['the profile currency otherwise', { amount: '12', source: 'nasdaq' }, 'GBP', '£12.00'],
    ['no currency at all', { amount: '0.5', source: 'nasdaq' }, undefined, '0.50'],
    ['a missing amount', { amount: '', source: 'nasdaq' }, 'USD', '-'],
  ])('shows an amount in %s with 2 to 6 decimals', (_name, entry, profile, text) => expect(dividendAmount(entry as never, profile)).toBe(text));

  it.each([
    ['quarterly', 'dividend_frequency_quarterly'],
    ['Semi-Annual', 'dividend_frequency_semi_annual'],
    ['bi-weekly', 'dividend_frequency_bi_weekly'],
    ['every full moon', 'every full moon'],
    [undefined, '-'],
  ])('translates the frequency %s', (frequency, text) => expect(frequencyText(frequency, (k) => k)).toBe(text));

  it('heads with the next dividend, else the latest by ex date, else nothing', () => {
    const a = { ex_date: '2025-05-10' };
    const b = { ex_date: '2025-08-10' };
    const next = { ex_date: '2026-02-10' };
    expect(dividendHeadline({ next, history: [a, b] } as never)).toEqual({ kind: 'next', entry: next });
    expect(dividendHeadline({ history: [a, b] } as never)).toEqual({ kind: 'latest', entry: b });
    expect(dividendHeadline({ history: [] } as never)).toBeNull();
    expect(noDividends({ history: [] } as never)).toBe(true);
    expect(noDividends({ distributions: [a] } as never)).toBe(false);
    expect(noDividends(undefined)).toBe(true);
  });
});
