import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { control, getJson, start, testWallet } from './test_support.ts';
import { csvCell, csvText } from './export.ts';

describe('CSV cells', () => {
  it.each([
    ['plain', 'BTC', 'BTC'],
    ['negative decimal stays a number', '-1.250000', '-1.250000'],
    ['formula', '=HYPERLINK("x")', `"'=HYPERLINK(""x"")"`],
    ['plus', '+1+1', "'+1+1"],
    ['minus text', '-cmd', "'-cmd"],
    ['at', '@SUM(A1)', "'@SUM(A1)"],
    ['tab', '\tx', "'\tx"],
    ['comma', 'a,b', '"a,b"'],
    ['line break', 'a\nb', '"a\nb"'],
    ['number value', -3, '-3'],
  ])('%s', (_name, value, cell) => {
    expect(csvCell(value)).toBe(cell);
  });

  it('writes a header and rows, each line ended by a newline', () => {
    expect(csvText(['a', 'b'], [['1', '=2']])).toBe("a,b\n1,'=2\n");
  });
});

const ACCOUNT = 1001;
const DAY = 86_400_000;

describe('history export', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: ACCOUNT, collateral: '100000' });
  });
  afterAll(() => tb.close());

  const exportOf = (params: Record<string, string>, headers: Record<string, string> = {}) =>
    getJson(tb, `/api/v1/export?${new URLSearchParams({ account_index: String(ACCOUNT), ...params })}`, { headers });
  const range = () => ({ start_timestamp: String(Date.now() - DAY), end_timestamp: String(Date.now() + DAY) });

  it('prepares the trades in range as a file that reads 404 until ready, then the same bytes each time', async () => {
    await control(tb, 'POST', '/trades', { account_index: ACCOUNT, market_id: 0, type: 'liquidation', side: 'sell', size: 100 });
    await control(tb, 'POST', '/export', { ready_after_polls: 2 });
    const made = await exportOf({ type: 'trade', ...range() });
    expect(made.body.code).toBe(200);
    const url = new URL(made.body.data_url);
    expect(url.pathname).toMatch(/^\/__testbed\/files\/export-\d+\.csv$/);
    const statuses: number[] = [];
    let text = '';
    for (let i = 0; i < 4; i++) {
      const res = await fetch(`${tb.url}${url.pathname}`, { headers: { origin: 'http://localhost:4173' } });
      statuses.push(res.status);
      if (res.status === 200) {
        expect(res.headers.get('access-control-allow-origin')).toBe('http://localhost:4173');
        text = await res.text();
      } else await res.text();
    }
    expect(statuses).toEqual([404, 404, 200, 200]);
    const lines = text.split('\n');
    expect(lines[0]).toBe('timestamp,market,side,role,type,price,size,value,fee,trade_id');
    expect(lines[1]).toMatch(/^\d+,[A-Z]+,sell,taker,liquidation,/);
    expect(lines).toHaveLength(3);
    expect(text.endsWith('\n')).toBe(true);

    // filters: the sold trade is no long; a market without trades is empty
    expect((await exportOf({ type: 'trade', side: 'long', ...range() })).body).toMatchObject({ code: 22504 });
    expect((await exportOf({ type: 'trade', market_id: '1', ...range() })).body).toMatchObject({ code: 22504 });
    expect((await exportOf({ type: 'trade', role: 'maker', ...range() })).body).toMatchObject({ code: 22504 });
  });

  it.each([
    ['no data', { type: 'funding' }, 22504],
    ['over a year', { type: 'trade', start_timestamp: '0', end_timestamp: String(366 * DAY) }, 22502],
    ['bad type', { type: 'orders' }, 22506],
    ['reversed range', { type: 'trade', start_timestamp: '10', end_timestamp: '5' }, 22501],
  ])('refuses %s', async (_name, params, code) => {
    const res = await exportOf({ ...range(), ...params });
    expect(res.status).toBe(400);
    expect(res.body.code).toBe(code);
  });

  it('serves a failing status or drops the read as told, and refuses a token of another account', async () => {
    await control(tb, 'POST', '/trades', { account_index: ACCOUNT, market_id: 0, type: 'liquidation', side: 'sell', size: 100 });
    await control(tb, 'POST', '/export', { fail_status: 500 });
    const failing = new URL((await exportOf({ type: 'trade', ...range() })).body.data_url).pathname;
    expect((await fetch(`${tb.url}${failing}`)).status).toBe(500);
    await control(tb, 'POST', '/export', { drop: true });
    const dropped = new URL((await exportOf({ type: 'trade', ...range() })).body.data_url).pathname;
    await expect(fetch(`${tb.url}${dropped}`)).rejects.toThrow();
    expect((await control(tb, 'POST', '/export', { ready_after_polls: -1 })).status).toBe(400);
    const other = `${Math.floor(Date.now() / 1000) + 600}:7:4:${'f'.repeat(160)}`;
    expect((await exportOf({ type: 'trade', ...range() }, { authorization: other })).body).toMatchObject({ code: 20013 });
  });

  it('takes a read-only token made through control, for this account only', async () => {
    await control(tb, 'POST', '/trades', { account_index: ACCOUNT, market_id: 0, type: 'liquidation', side: 'sell', size: 100 });
    const { body: made } = await control(tb, 'POST', '/tokens', { account_index: ACCOUNT, days: 2 });
    expect(made.api_token).toMatch(new RegExp(`^ro:${ACCOUNT}:single:\\d+:[0-9a-f]{64}$`));
    expect((await exportOf({ type: 'trade', ...range() }, { authorization: made.api_token })).body.code).toBe(200);
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: ACCOUNT + 1 });
    const other = await getJson(tb, `/api/v1/export?${new URLSearchParams({ account_index: String(ACCOUNT + 1), type: 'trade', ...range() })}`, { headers: { authorization: made.api_token } });
    expect(other.body.code).not.toBe(200);
    expect((await control(tb, 'POST', '/tokens', { account_index: 999_999 })).status).toBeGreaterThanOrEqual(400);
  });
});
