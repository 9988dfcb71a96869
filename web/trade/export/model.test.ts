import { describe, expect, it } from 'vitest';
import {
  applyDateEdit,
  exportFileName,
  isValidRange,
  normaliseDateText,
  pagePresets,
  parseDateText,
  presetRange,
  rangeDayCount,
  rangeSummary,
  resultLines,
  tableFilterParams,
  tokenAccountIndex,
  utcTimestamps,
} from './model';

describe('date presets', () => {
  const today = '2026-03-10';
  it.each([
    ['last_7_days', { from: '2026-03-04', to: today }],
    ['last_14_days', { from: '2026-02-25', to: today }],
    ['last_30_days', { from: '2026-02-09', to: today }],
    ['ytd', { from: '2026-01-01', to: today }],
    ['year_2025', { from: '2025-01-17', to: '2025-12-31' }],
    ['year_2026', { from: '2026-01-01', to: today }],
    ['custom', null],
  ])('%s on 10 March 2026', (preset, range) => {
    expect(presetRange(preset, today)).toEqual(range);
  });

  it('ytd in 2025 starts at the minimum date; the page lists one preset per year', () => {
    expect(presetRange('ytd', '2025-02-01')).toEqual({ from: '2025-01-17', to: '2025-02-01' });
    expect(pagePresets(today)).toEqual(['last_7_days', 'last_30_days', 'last_90_days', 'ytd', 'year_2025', 'year_2026', 'custom']);
  });

  it.each([
    [{ from: '2026-03-01', to: '2026-03-10' }, true],
    [{ from: '2026-03-10', to: '2026-03-10' }, true],
    [{ from: '2026-03-05', to: '2026-03-04' }, false],
    [{ from: '2025-01-16', to: '2026-03-04' }, false],
    [{ from: '2026-03-01', to: '2026-03-11' }, false],
    [{ from: null, to: '2026-03-04' }, false],
  ])('range %j valid: %s', (range, valid) => {
    expect(isValidRange(range, today)).toBe(valid);
  });

  it('UTC timestamps span whole days; day counts and summaries', () => {
    expect(utcTimestamps('2026-03-04', '2026-03-10')).toEqual({ startTimestamp: Date.UTC(2026, 2, 4), endTimestamp: Date.UTC(2026, 2, 10, 23, 59, 59, 999) });
    expect(rangeDayCount('2026-02-25', '2026-03-10')).toBe(14);
    expect(rangeDayCount('2026-03-10', '2026-03-10')).toBe(1);
    const f = (d: string) => d;
    expect(rangeSummary({ from: '2026-03-10', to: '2026-03-10' }, f)).toBe('2026-03-10');
    expect(rangeSummary({ from: '2026-03-01', to: '2026-03-10' }, f)).toBe('2026-03-01 - 2026-03-10');
    expect(rangeSummary({ from: '2026-03-11', to: '2026-03-10' }, f)).toBeNull();
  });
});

describe('date text', () => {
  it.each([
    ['10032026', '10/03/2026'],
    ['1003', '10/03'],
    ['100', '10/0'],
    ['10/032026', '10/03/2026'],
    ['10/3', '10/3'],
    ['1/2/20261', '1/2/2026'],
    ['ab12-03.2026x', '12/03/2026'],
    ['1003202699', '10/03/2026'],
    ['10/03/2026/5', '10/03/2026'],
  ])('%s normalises to %s', (typed, text) => {
    expect(normaliseDateText(typed)).toBe(text);
  });

  it.each([
    ['10/03/2026', 'd/M/yyyy', '2026-03-10'],
    ['10/03/2026', 'M/d/yyyy', '2026-10-03'],
    ['3/1/2026', 'M/d/yyyy', '2026-03-01'],
    ['31/02/2026', 'd/M/yyyy', null],
    ['13/01/2026', 'M/d/yyyy', null],
    ['10/03/26', 'd/M/yyyy', null],
  ] as const)('%s read %s is %s', (text, order, day) => {
    expect(parseDateText(text, order)).toBe(day);
  });

  const edit = (typed: string, over: Partial<Parameters<typeof applyDateEdit>[0]> = {}) =>
    applyDateEdit({ previous: '', typed, caretAtEnd: true, order: 'd/M/yyyy', maxDay: '2026-03-10', ...over });

  it.each([
    ['day-first digits', edit('10032026'), { text: '10/03/2026', day: '2026-03-10' }],
    ['before the minimum typed at the end', edit('16/01/2025'), { text: '17/01/2025', day: '2025-01-17' }],
    ['before the minimum with the caret inside', edit('16/01/2025', { caretAtEnd: false }), { text: '16/01/2025', day: '2025-01-17' }],
    ['before the minimum by deleting', edit('16/01/2025', { previous: '16/01/20255' }), { text: '16/01/2025', day: '2025-01-17' }],
    ['after today', edit('11/03/2026'), { text: '11/03/2026', day: null }],
    ['incomplete', edit('11/03/20'), { text: '11/03/20', day: null }],
  ])('%s', (_name, result, expected) => {
    expect(result).toEqual(expected);
  });

  it('a to date after today leaves the range invalid', () => {
    const to = edit('11/03/2026').day;
    expect(isValidRange({ from: '2026-03-01', to }, '2026-03-10')).toBe(false);
  });
});

describe('request, file and result', () => {
  it.each([
    ['trade', { side: 'asks', role: 'maker', tradeType: 'liquidation' }, true, { side: 'short', role: 'maker', tradeType: 'liquidation', aggregate: true }],
    ['trade', { side: 'bids', role: 'all', tradeType: 'all' }, false, { side: 'long', role: 'all', tradeType: 'all', aggregate: false }],
    ['funding', { side: 'all', role: 'taker', tradeType: 'trade' }, true, { side: 'all' }],
  ] as const)('%s filters %j', (type, filters, aggregate, params) => {
    expect(tableFilterParams(type, filters, aggregate)).toEqual(params);
  });

  it('names the file after the type and the moment in UTC with milliseconds', () => {
    expect(exportFileName('funding', Date.UTC(2026, 2, 10, 8, 5, 3, 7))).toBe('quarvel-funding-export-2026-03-10T08:05:03.007Z-UTC.csv');
  });

  it.each([
    [`ro:42:single:1800000000:${'a'.repeat(64)}`, 42],
    [`  ro:42:anything  `, 42],
    [`xx:42:single:1:${'a'.repeat(64)}`, null],
    ['ro:abc:single', null],
    ['ro', null],
  ])('token %s reads account %s', (token, account) => {
    expect(tokenAccountIndex(token, 'ro')).toBe(account);
  });

  it.each([
    [[{ type: 'trade', outcome: 'downloaded' }, { type: 'funding', outcome: 'downloaded' }], ['export_both_started']],
    [[{ type: 'trade', outcome: 'downloaded' }, { type: 'funding', outcome: 'empty' }], ['export_started', 'export_no_funding_history']],
    [[{ type: 'trade', outcome: 'empty' }, { type: 'funding', outcome: 'empty' }], ['export_no_trade_history', 'export_no_funding_history']],
    [[{ type: 'trade', outcome: 'failed' }], null],
  ] as const)('results %j', (results, lines) => {
    expect(resultLines(results)).toEqual(lines);
  });
});
