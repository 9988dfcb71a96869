import { describe, expect, it } from 'vitest';
import type { UpDownPoint } from '../../core/stream/candles/up_down';
import { aggregateBuckets, appendedPoints, areaPoints, currentLine, priceTabModel, rollingRange, startPriceOf } from './series';

const c = (timestamp: number, close: number, open = close, high = Math.max(open, close), low = Math.min(open, close)): UpDownPoint => ({ timestamp, open, high, low, close });
const S = 1_800_000_000;

describe('buckets of a step', () => {
  it('five 1-second candles in one 5 s bucket open at the price to beat and close at the next boundary', () => {
    const candles = [c(S, 101), c(S + 1, 103), c(S + 2, 99), c(S + 3, 104), c(S + 4, 102)];
    const [b] = aggregateBuckets(candles, 5, S, new Map([[S, 100], [S + 5, 105]]));
    expect(b).toEqual({ time: S, open: 100, high: 105, low: 99, close: 105 });
  });

  it.each([
    ['no boundaries: the candles themselves', new Map<number, number>(), [{ time: S, open: 10, high: 12, low: 10, close: 12 }, { time: S + 2, open: 11, high: 11, low: 9, close: 9 }]],
    // the boundary bucket closes at the following bucket's open when they touch and the end is unknown
    ['a known start, contiguous buckets', new Map([[S, 8]]), [{ time: S, open: 8, high: 12, low: 8, close: 11 }, { time: S + 2, open: 11, high: 11, low: 9, close: 9 }]],
  ])('%s', (_name, boundaries, expected) => {
    const candles = [c(S, 11, 10, 11, 10), c(S + 1, 12), c(S + 2, 10, 11), c(S + 3, 9)];
    expect(aggregateBuckets(candles, 2, S, boundaries)).toEqual(expected);
  });
});

describe('area points of a window', () => {
  it('a first candle after from adds the point (from, price to beat)', () => {
    const buckets = aggregateBuckets([c(S + 3, 7), c(S + 4, 8)], 1, S);
    expect(areaPoints(buckets, S, S + 300, 5, 1)).toEqual([{ time: S, value: 5 }, { time: S + 3, value: 7 }, { time: S + 4, value: 8 }]);
  });

  it('a bucket at from gives (from, open); points beyond to are dropped; wider steps put the close at the bucket end', () => {
    const buckets = aggregateBuckets([c(S, 6, 5), c(S + 31, 7), c(S + 61, 9)], 30, S);
    expect(areaPoints(buckets, S, S + 60, 5, 30)).toEqual([{ time: S, value: 5 }, { time: S + 30, value: 6 }, { time: S + 60, value: 7 }]);
  });

  it.each([
    // a lone repeat between changes is dropped
    ['1 2 2 3', [1, 2, 2, 3], [1, 2, 3]],
    // a run of repeats stays (the one before the predecessor equals it)
    ['1 2 2 2 3', [1, 2, 2, 2, 3], [1, 2, 2, 2, 3]],
    // the last point stays (no next point)
    ['1 2 2', [1, 2, 2], [1, 2, 2]],
  ])('1-second repeats %s', (_n, values, kept) => {
    const buckets = aggregateBuckets(values.map((v, i) => c(S + i, v)), 1, S);
    expect(areaPoints(buckets, S, S + 100, null, 1).map((p) => p.value)).toEqual(kept);
  });
});

describe('the Price tab', () => {
  const base = { startAt: S * 1000, endAt: (S + 300) * 1000, step: 1, priceToBeat: 100 };
  const live = Array.from({ length: 90 }, (_, i) => c(S - 90 + i, 100 + i));

  it('before the start: a 40-second rolling line and no price-to-beat line', () => {
    const m = priceTabModel({ ...base, now: (S - 1) * 1000, series: { candles: [], isLoading: true }, live });
    expect(m.view).toEqual({ kind: 'rolling', seconds: 40 });
    expect(m.priceLines).toEqual([]);
    expect(m.points[0].time).toBe(S - 1 - 40);
    expect(rollingRange(m.points)).toEqual({ from: S - 41, to: S + 3 });
  });

  it('running: the window with the price-to-beat line, from the store candles while the series loads', () => {
    const running = [c(S + 1, 101), c(S + 2, 102)];
    const m = priceTabModel({ ...base, now: (S + 3) * 1000, series: { candles: [], isLoading: true }, live: running });
    expect(m.view).toEqual({ kind: 'window', from: S, to: S + 300, step: 1 });
    expect(m.priceLines).toEqual([{ price: 100, title: 'Price to beat' }]);
    expect(m.points).toEqual([{ time: S, value: 100 }, { time: S + 1, value: 101 }, { time: S + 2, value: 102 }]);
  });
});

describe('the current line and appended points', () => {
  it.each([
    [105.5, 100, { price: 105.5, title: '+$5.50', tone: 'up' }],
    [99, 100, { price: 99, title: '-$1.00', tone: 'down' }],
    [100, 100, { price: 100, title: '$0.00', tone: 'ink' }],
    [100, null, { price: 100, title: 'Live price', tone: 'ink' }],
  ])('live %s against %s', (live, ptb, expected) => {
    expect(currentLine(live, ptb, (v) => v.toFixed(2), 'Live price')).toEqual(expected);
  });

  it('only the new points when the data extends the old past 64 points; null otherwise', () => {
    const old = Array.from({ length: 65 }, (_, i) => ({ time: i, value: i }));
    const next = [...old.slice(0, 64), { time: 64, value: 99 }, { time: 65, value: 1 }];
    expect(appendedPoints(old, next)).toEqual([{ time: 64, value: 99 }, { time: 65, value: 1 }]);
    expect(appendedPoints(old.slice(0, 64), next)).toBeNull();
    expect(appendedPoints(old, next.slice(1))).toBeNull();
  });
});

describe('the price to beat of an occurrence', () => {
  const live = [c(S - 2, 99), c(S, 100.5, 100.25), c(S + 1, 101)];
  it.each([
    ['its own price first', 98, live, S * 1000, S * 1000 + 5_000, 98],
    ['started without one: the live candle at its start second opens it', null, live, S * 1000, S * 1000 + 5_000, 100.25],
    ['not started yet: none', null, live, S * 1000, S * 1000 - 1, null],
    ['started, the live series not there yet: none', null, [], S * 1000, S * 1000 + 5_000, null],
  ])('%s', (_, known, candles, startAt, now, expected) => {
    expect(startPriceOf(known, candles, startAt, now)).toBe(expected);
  });
});
