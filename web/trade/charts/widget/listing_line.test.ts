import { describe, expect, it, vi } from 'vitest';
import { HistoryStartCache } from '../model/history_start_cache';
import { FakeWidget } from '../testing/fake_widget';
import { ListingLine, listingBar, type ListingTarget } from './listing_line';

// launched 10:20 on a 1h chart: the launch bar is 10:00
const LAUNCH = Date.UTC(2026, 0, 5, 10, 20) / 1000;
const BAR = Date.UTC(2026, 0, 5, 10) / 1000;
const target: ListingTarget = { marketId: 1, symbol: 'BTC', createdAt: LAUNCH * 1000, resolution: '60', priceMode: 'normal', text: 'Quarvel Listing', color: '#fff' };

function setup(historyStart = BAR * 1000 - 3_600_000) {
  const fake = new FakeWidget([['1-2-BTC', '60']]);
  fake.charts[0].range = { from: BAR - 86_400, to: BAR + 86_400 };
  const starts = new HistoryStartCache();
  starts.record(HistoryStartCache.key(1, '60', 'normal'), historyStart);
  return { fake, chart: fake.api().activeChart(), starts };
}

describe('listing line on the widget', () => {
  it.each<[string, Partial<ListingTarget>, (s: ReturnType<typeof setup>) => void, number | null]>([
    ['at the launch bar (created_at in ms) while history reaches back before it', {}, () => {}, BAR],
    ['created_at in seconds lands on the same bar', { createdAt: LAUNCH }, () => {}, BAR],
    ['no launch time', { createdAt: 0 }, () => {}, null],
    ['the active chart shows another market', { symbol: 'ETH' }, () => {}, null],
    ['the chart is at another resolution than the page', { resolution: '240' }, () => {}, null],
    ['the launch bar is out of view', {}, (s) => (s.fake.charts[0].range = { from: BAR + 3600, to: BAR + 7200 }), null],
  ])('%s', (_name, change, arrange, expected) => {
    const s = setup();
    arrange(s);
    expect(listingBar(s.chart, { ...target, ...change }, s.starts)).toBe(expected);
  });

  it('needs the history to begin before the launch bar', () => {
    const s = setup(BAR * 1000);
    expect(listingBar(s.chart, target, s.starts)).toBeNull();
  });

  it('draws one locked line, runs a redraw asked during a draw once after it, and removes the line when it no longer fits', async () => {
    const s = setup();
    const capture = vi.fn();
    let current: ListingTarget | null = target;
    const line = new ListingLine(() => s.chart, () => current, s.starts, capture);
    await Promise.all([line.redraw(), line.redraw(), line.redraw()]);
    expect(s.fake.calls('createShape')).toEqual([[0, { time: BAR }, 'vertical_line']]);
    current = { ...target, resolution: '240' };
    await line.redraw();
    expect(s.fake.calls('removeEntity')).toEqual([[0, 'shape-1']]);
    expect(capture).not.toHaveBeenCalled();
  });

  it('reports only its first failure', async () => {
    const s = setup();
    const capture = vi.fn();
    const broken = { ...s.chart, createShape: () => Promise.reject(new Error('not ready')) };
    const line = new ListingLine(() => broken, () => target, s.starts, capture);
    await line.redraw();
    await line.redraw();
    expect(capture).toHaveBeenCalledTimes(1);
    expect((capture.mock.calls[0][0] as Error).message).toBe('Failed to draw listing mark on TradingView');
  });
});
