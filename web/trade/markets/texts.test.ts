import { describe, expect, it } from 'vitest';
import { marqueeCopies, newsCategory, tickerItems, toNewsItem, type NewsItem } from './news';
import { competitionCountdown, fundingFigures, isWebLink, minutesSeconds, msToNextHour, newsAge, shortHost, sparklinePoints } from './texts';

const H = 3_600_000;

describe('countdowns and ages', () => {
  it.each([
    [(28 * 3600 + 5) * 1000, '1d 04h'],
    [(3 * 3600 + 5 * 60 + 9) * 1000, '03:05:09'],
    [999, '0d 00h'],
    [-5000, '0d 00h'],
    [24 * H, '1d 00h'],
  ])('%d ms left -> %s', (left, text) => {
    expect(competitionCountdown(1_000_000 + left, 1_000_000)).toBe(text);
  });

  it('counts to the next whole hour of the drift-corrected clock', () => {
    const at = Date.UTC(2026, 0, 1, 10, 59, 30);
    expect(minutesSeconds(msToNextHour(at, 0))).toBe('00:30');
    // the server is 45 s ahead: its hour has already turned
    expect(minutesSeconds(msToNextHour(at, 45_000))).toBe('59:45');
    expect(msToNextHour(Date.UTC(2026, 0, 1, 11), 0)).toBe(H);
  });

  it.each([
    [10_000, '1m'],
    [59 * 60_000 + 59_000, '59m'],
    [H, '1h'],
    [23 * H + 59 * 60_000, '23h'],
    [50 * H, '2d'],
  ])('a news item %d ms old reads %s', (age, text) => {
    expect(newsAge(5_000_000_000 - age, 5_000_000_000)).toBe(text);
  });
});

describe('news hosts and links', () => {
  it.each([
    ['https://www.example.co.uk/a/b', 'example'],
    ['www.example.co.uk', 'example'],
    ['news.EXAMPLE.COM', 'news.EXAMPLE'],
    ['https://coindesk.io/x', 'coindesk'],
    ['https://site.de', 'site.de'],
    ['https://www.commons.org', 'commons'],
  ])('%s -> %s', (link, host) => {
    expect(shortHost(link)).toBe(host);
  });

  it.each([
    ['https://a.example/x', true],
    ['http://a.example', true],
    ['javascript:alert(1)', false],
    ['ftp://a.example/file', false],
    ['/relative', false],
    ['', false],
  ])('%s followed: %s', (link, followed) => {
    expect(isWebLink(link)).toBe(followed);
  });
});

describe('news lists', () => {
  it('reads categories before "/" and lower-cases only the known ones', () => {
    expect(newsCategory(' Crypto / DeFi')).toBe('crypto');
    expect(newsCategory('STOCKS')).toBe('stocks');
    expect(newsCategory('Macro/rates')).toBe('Macro');
  });

  it('converts seconds and reads the sentiment sign', () => {
    const item = toNewsItem({ id: 1, title: 't', source: 's', url: 'u', sentiment: -0.4, category: 'fx', created_at: 1_700_000_000 });
    expect(item.createdAt).toBe(1_700_000_000_000);
    expect(item.sentiment).toBe('bearish');
  });

  it('keeps the ticker newest first, one item per link, in the chosen categories, at most 25', () => {
    const item = (id: number, link: string, category: string, createdAt: number): NewsItem => ({ id, link, category, createdAt, sentiment: 'neutral', headline: `h${id}`, source: '' });
    const items = [item(1, 'a', 'crypto', 10), item(2, 'a', 'crypto', 30), item(3, 'b', 'fx', 20), item(4, 'c', 'stocks', 5)];
    expect(tickerItems(items, []).map((i) => i.id)).toEqual([2, 3, 4]);
    expect(tickerItems(items, ['crypto', 'stocks']).map((i) => i.id)).toEqual([2, 4]);
    const many = Array.from({ length: 40 }, (_, i) => item(i, `l${i}`, 'crypto', i));
    expect(tickerItems(many, [])).toHaveLength(25);
    expect(tickerItems(many, [])[0].id).toBe(39);
  });

  it('fills the width with strip copies plus one, at least two', () => {
    expect(marqueeCopies(1000, 2000)).toBe(2);
    expect(marqueeCopies(1000, 300)).toBe(5);
    expect(marqueeCopies(1000, 0)).toBe(2);
  });
});

describe('sparkline and funding', () => {
  it('scales a series between its extremes inside a 1.5 px margin, a flat one on the bottom line', () => {
    expect(sparklinePoints([1, 3, 2])).toEqual([
      [1.5, 22.5],
      [35, 1.5],
      [68.5, 12],
    ]);
    expect(sparklinePoints([5, 5]).map(([, y]) => y)).toEqual([22.5, 22.5]);
    expect(sparklinePoints([])).toEqual([]);
  });

  it('gives the signed rates and the hourly cap of clamp / 8', () => {
    expect(fundingFigures(0.0012, 4)).toEqual({ hourly: '+0.0012%', eightHour: '+0.0096%', annual: '+10.51%', cap: '0.5000%' });
    expect(fundingFigures(-0.00005, undefined)).toMatchObject({ hourly: '-0.0001%', cap: null });
    expect(fundingFigures(0, 1).hourly).toBe('0.0000%');
  });
});
