import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { rollingInfo, stockFinancial, upcomingEarnings } from './stocks.ts';
import { getJson, start } from './test_support.ts';

const STATEMENT = 'date fiscal_year period reported_currency income balance_sheet cash_flow';
const DIVIDEND = 'source ex_date record_date payment_date declaration_date amount adj_amount frequency';
const keys = (s: string) => s.split(' ');
// 2026-12-15 12:00 UTC, a Tuesday
const NOON = Date.UTC(2026, 11, 15, 12);

describe('stock markets', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  afterAll(() => tb.close());

  it('lists the stock on perps and spot and the fund on spot, as real-world assets with trading hours on the perpetual', async () => {
    const details = (await getJson(tb, '/api/v1/orderBookDetails')).body;
    const perp = details.order_book_details.find((d: any) => d.market_id === 3);
    expect(perp).toMatchObject({ symbol: 'ACME', market_type: 'perp', status: 'active' });
    expect(perp.market_config.trading_hours).toMatch(/^America\/New_York;0400-2000(,0400-2000){4},C,C;/);
    expect(details.spot_order_book_details.map((d: any) => [d.market_id, d.symbol])).toEqual([
      [2048, 'ETH/USDC'],
      [2049, 'ACME/USDC'],
      [2050, 'QETF/USDC'],
    ]);
    // markets listed before keep their ids
    expect(details.order_book_details.map((d: any) => d.market_id)).toEqual([0, 1, 2, 3]);
    const tokens = (await getJson(tb, '/api/v1/tokenlist')).body.tokens as { symbol: string; market: string; asset_type: string; categories: string[] }[];
    expect(tokens.filter((t) => t.asset_type === 'RWA').map((t) => [t.symbol, t.market, t.categories])).toEqual([
      ['ACME', 'PERPS', ['STOCK']],
      ['ACME', 'SPOT', ['STOCK']],
      ['QETF', 'SPOT', ['ETF']],
    ]);
  });

  it('answers a stock market its statements, earnings and dividends, both of its markets alike', async () => {
    const answer = (await getJson(tb, '/api/v1/stockFinancials?market_id=2049')).body;
    expect(answer.code).toBe(200);
    const f = answer.stock_financial;
    expect(Object.keys(f)).toEqual(['market_id', 'profile', 'earnings', 'dividends', 'statements']);
    expect(f).toMatchObject({ market_id: 2049, profile: { currency: 'USD', exchange: 'NASDAQ' } });
    expect((await getJson(tb, '/api/v1/stockFinancials?market_id=3')).body.stock_financial.statements).toEqual(f.statements);
    const quarterly = f.statements.quarterly;
    expect(quarterly).toHaveLength(8);
    expect(Object.keys(quarterly[0])).toEqual(keys(STATEMENT));
    // oldest first; dates ascending and the periods quarter names
    expect(quarterly.map((s: any) => s.date)).toEqual([...quarterly.map((s: any) => s.date)].sort());
    for (const s of quarterly) expect(s.period).toMatch(/^Q[1-4]$/);
    for (const s of f.statements.annual) expect(s.period).toBe('FY');
    const today = new Date().toISOString().slice(0, 10);
    expect(f.earnings.next.date > today).toBe(true);
    expect(f.earnings.next.timing).toBe('amc');
    expect(f.earnings.history.every((e: any) => e.date <= today)).toBe(true);
    expect(Object.keys(f.dividends.next).slice(0, 8)).toEqual(keys(DIVIDEND));
    expect(f.dividends.next.ex_date > today).toBe(true);
    expect(f.dividends.history.every((d: any) => d.ex_date <= today)).toBe(true);
    // the exchange's own distributions carry no currency
    expect(f.dividends.distributions.length).toBeGreaterThan(0);
    for (const d of f.dividends.distributions) expect(d).toMatchObject({ source: 'wendmark' });
    for (const d of f.dividends.distributions) expect(d.currency).toBeUndefined();
  });

  it('answers the fund its dividends without statements, all records without a market, and refuses the rest', async () => {
    const fund = (await getJson(tb, '/api/v1/stockFinancials?market_id=2050')).body.stock_financial;
    expect(fund.statements).toEqual({ annual: [], quarterly: [] });
    expect(fund.dividends.history.length).toBeGreaterThan(0);
    const all = (await getJson(tb, '/api/v1/stockFinancials')).body;
    expect(all.stock_financials.map((r: any) => r.market_id)).toEqual([3, 2049, 2050]);
    expect(all.stock_financial.market_id).toBe(3);
    const cases: [string, number][] = [
      ['market_id=0', 29404],
      ['market_id=77', 21602],
      ['market_id=x', 20001],
    ];
    for (const [query, code] of cases) expect((await getJson(tb, `/api/v1/stockFinancials?${query}`)).body.code, query).toBe(code);
  });

  it('keeps a roll of the stock index in progress whatever the clock says, with weights moving to the next contract', async () => {
    const rows: [string, number, string, string][] = [
      // before today's roll time two steps are done; after it three
      ['noon', NOON, '0.6000', '0.4000'],
      ['after 19:30', NOON + 8 * 3_600_000, '0.4000', '0.6000'],
      ['just after midnight', Date.UTC(2026, 11, 16, 0, 5), '0.6000', '0.4000'],
    ];
    for (const [name, now, current, next] of rows) {
      const r = rollingInfo('ACME', now);
      expect([r.current.weight, r.next.weight], name).toEqual([current, next]);
      expect(r.roll_times_ms).toHaveLength(5);
      expect(Math.max(...r.roll_times_ms) > now, name).toBe(true);
      const first = Math.min(...Object.keys(r.estimated_fundings).map(Number));
      expect(first, name).toBe(Math.ceil((now + 1) / 3_600_000) * 3_600_000);
    }
    expect(rollingInfo('ACME', NOON).current.symbol).toBe('ACMEF7');
    expect(rollingInfo('ACME', NOON).next.symbol).toBe('ACMEG7');
    const served = (await getJson(tb, '/api/v1/rollingInfo?symbol=ACME')).body;
    expect(Object.keys(served)).toEqual(['code', 'symbol', 'current', 'next', 'roll_times_ms', 'estimated_roll_increase', 'estimated_fundings']);
    const refusals: [string, number][] = [
      ['', 20001],
      ['?symbol=ETH', 29404],
      ['?symbol=NOPE', 21602],
    ];
    for (const [query, code] of refusals) expect((await getJson(tb, `/api/v1/rollingInfo${query}`)).body.code, query).toBe(code);
  });

  it('lists as upcoming earnings the stock markets only, on the day their financials name', () => {
    const { upcoming_earnings: list } = upcomingEarnings(NOON);
    expect(list.map((e) => e.market_id)).toEqual([3, 2049]);
    for (const e of list) expect(e).toMatchObject({ date: stockFinancial(e.market_id, NOON)!.earnings.next!.date, timing: 'amc', currency: 'USD' });
  });

  it('moves the next earnings and dividend forward with the clock', () => {
    const later = NOON + 200 * 86_400_000;
    const a = stockFinancial(3, NOON)!;
    const b = stockFinancial(3, later)!;
    const day = (ms: number) => new Date(ms).toISOString().slice(0, 10);
    expect(a.earnings.next!.date > day(NOON)).toBe(true);
    expect(b.earnings.next!.date > day(later)).toBe(true);
    expect(b.dividends.next.ex_date > day(later)).toBe(true);
    expect(b.statements.quarterly.at(-1)!.date > a.statements.quarterly.at(-1)!.date).toBe(true);
  });
});
