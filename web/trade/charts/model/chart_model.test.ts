import { describe, expect, it } from 'vitest';
import { barTime, baseResolution, chartTicker, klinePeriod, parseChartTicker, priceMode } from './chart_ticker';
import { HistoryStartCache } from './history_start_cache';
import { sanitiseSavedState, savedStateNeedsRetheme, loadSavedState } from './saved_state';
import { offsetAlias, widgetTimeZone } from './time_zone';
import { computeMarketSessions, sessionDay, TRADING_SESSIONS } from './market_sessions';
import { placeAxisLabels, pillStartX } from './pill_layout';

describe('chart ticker', () => {
  it('round-trips market id, decimals and symbol, and reads a bare symbol with 2 decimals', () => {
    const t = chartTicker({ market_id: 1, display_price_decimals: 2, symbol: 'BTC' });
    expect(t).toBe('1-2-BTC');
    expect(parseChartTicker(t)).toEqual({ symbol: 'BTC', priceDecimals: 2 });
    expect(parseChartTicker('BTC')).toEqual({ symbol: 'BTC', priceDecimals: 2 });
    expect(parseChartTicker('7-5-1000PEPE')).toEqual({ symbol: '1000PEPE', priceDecimals: 5 });
    expect(parseChartTicker('7-x-ETH')).toEqual({ symbol: 'ETH', priceDecimals: 2 });
  });

  it.each([
    ['3', '1'],
    ['120', '60'],
    ['480', '240'],
    ['3D', '1D'],
    ['1W', '1D'],
    ['1M', '1D'],
    ['5', '5'],
    ['720', '720'],
  ])('resolution %s is built from %s', (r, base) => expect(baseResolution(r)).toBe(base));

  it('puts bars on calendar buckets and reads seconds and milliseconds alike', () => {
    const t = Date.UTC(2026, 0, 8, 13, 0); // Thursday 8 January
    expect(new Date(barTime(t, '3D')).toISOString()).toBe('2026-01-07T00:00:00.000Z'); // 1 Jan + 2 x 3 days
    expect(new Date(barTime(Date.UTC(2026, 11, 31, 23), '3D')).toISOString()).toBe('2026-12-30T00:00:00.000Z');
    expect(new Date(barTime(t, '1W')).toISOString()).toBe('2026-01-05T00:00:00.000Z'); // Monday
    expect(new Date(barTime(Date.UTC(2026, 0, 11, 23), '1W')).toISOString()).toBe('2026-01-05T00:00:00.000Z'); // Sunday
    expect(new Date(barTime(t, '1M')).toISOString()).toBe('2026-01-01T00:00:00.000Z');
    const fillSeconds = Date.UTC(2026, 0, 8, 13, 4, 59) / 1000;
    expect(barTime(fillSeconds, '5')).toBe(barTime(fillSeconds * 1000 + 999, '5'));
    expect(barTime(Number.NaN, '5')).toBe(0);
  });

  it('names the price mode with mark candles first', () => {
    expect(priceMode({ showMarkPriceCandles: true, showRawPrices: true })).toBe('mark');
    expect(priceMode({ showMarkPriceCandles: false, showRawPrices: true })).toBe('raw');
    expect(priceMode({ showMarkPriceCandles: false, showRawPrices: false })).toBe('normal');
  });

  it.each([
    ['5', { type: 'minute', span: 5 }],
    ['240', { type: 'minute', span: 240 }],
    ['3D', { type: 'day', span: 3 }],
    ['1W', { type: 'week', span: 1 }],
    ['1M', { type: 'month', span: 1 }],
  ])('period of %s', (r, p) => expect(klinePeriod(r)).toEqual(p));
});

describe('history start cache', () => {
  it('only lowers a start and answers "before" only for a known, earlier start', () => {
    const cache = new HistoryStartCache();
    let changes = 0;
    cache.subscribe(() => changes++);
    const k = HistoryStartCache.key(1, '60', 'normal');
    expect(cache.startsBefore(k, 1000)).toBe(false);
    cache.record(k, 500);
    cache.record(k, 800);
    expect(cache.get(k)).toBe(500);
    expect(changes).toBe(1);
    expect(cache.startsBefore(k, 500)).toBe(false);
    expect(cache.startsBefore(k, 501)).toBe(true);
  });

  it('keeps 256 keys, dropping the oldest inserted and never the one just written', () => {
    const cache = new HistoryStartCache();
    for (let k = 0; k < 256; k++) cache.record(`k${k}`, 1000);
    cache.record('k0', 10); // lowered in place: still the oldest
    cache.record('k256', 1000);
    expect(cache.size).toBe(256);
    expect(cache.get('k0')).toBeUndefined();
    expect(cache.get('k1')).toBe(1000);
    expect(cache.get('k256')).toBe(1000);
    const tiny = new HistoryStartCache(1);
    tiny.record('a', 1);
    tiny.record('b', 1);
    expect(tiny.get('b')).toBe(1);
    expect(tiny.get('a')).toBeUndefined();
  });
});

describe('saved chart state', () => {
  const compare = (id: string, symbol: string) => ({
    id,
    type: 'Compare@tv-basicstudies',
    state: { inputs: { source: 'close', symbol } },
    metaInfo: { inputs: [{ id: 'source', type: 'source' }, { id: 'symbol', type: 'symbol' }] },
  });
  const state = {
    charts: [
      {
        chartProperties: { paneProperties: { background: '#0B0B10' } },
        panes: [
          {
            mainSourceId: 'main',
            sources: [{ id: 'main', type: 'MainSeries' }, compare('cmp1', ''), compare('cmp2', '2-4-ETH'), { id: 'd0', type: 'LineToolTrendLine', state: { ownerSource: 'cmp1' } }],
            leftAxisSources: ['cmp1', 'cmp2'],
          },
          { mainSourceId: 'cmp3', sources: [compare('cmp3', ''), { id: 'd1', type: 'LineToolHorzLine', ownerSource: 'cmp3' }] },
          {
            mainSourceId: 'cmp4',
            sources: [compare('cmp4', ''), { id: 'rsi', type: 'RSI@tv-basicstudies', metaInfo: { inputs: [{ id: 'symbol', type: 'symbol', optional: true }] } }],
          },
        ],
      },
    ],
  };

  it('drops a Compare study without its symbol, its references, and a pane left with only drawings', () => {
    const out = sanitiseSavedState(state) as typeof state;
    const panes = out.charts[0].panes;
    expect(panes).toHaveLength(2);
    expect(panes[0].sources.map((s) => s.id)).toEqual(['main', 'cmp2', 'd0']);
    expect(panes[0].leftAxisSources).toEqual(['cmp2']);
    expect((panes[0].sources[2] as { state: Record<string, unknown> }).state.ownerSource).toBeUndefined();
    // the main source went: the first remaining study becomes main (an optional symbol input is fine)
    expect(panes[1].mainSourceId).toBe('rsi');
  });

  it('ignores a stored state that does not parse, reporting it', () => {
    const captured: unknown[] = [];
    const storage = { getItem: () => '{not json' };
    expect(loadSavedState(storage, (e) => captured.push(e))).toBeUndefined();
    expect(captured).toHaveLength(1);
    expect(loadSavedState({ getItem: () => JSON.stringify(state) }, () => {})?.charts).toHaveLength(1);
  });

  it('re-themes a state saved in the other theme, by stored theme or else by pane background', () => {
    expect(savedStateNeedsRetheme('light', state, 'dark', '#0b0b10')).toBe(true);
    expect(savedStateNeedsRetheme('dark', state, 'dark', '#ffffff')).toBe(false);
    expect(savedStateNeedsRetheme(null, state, 'dark', '#0b0b10')).toBe(false);
    expect(savedStateNeedsRetheme(null, state, 'light', '#FFFFFF')).toBe(true);
  });
});

describe('time zone for the widget', () => {
  it.each([
    [-330, 'Etc/GMT-5:30'],
    [300, 'Etc/GMT+5:00'],
    [0, 'Etc/GMT+0:00'],
    [-45, 'Etc/GMT0:45'],
  ])('offset %i is aliased as %s', (offset, alias) => expect(offsetAlias(offset)).toBe(alias));

  it('passes a known zone by name and an unknown one with a custom zone', () => {
    expect(widgetTimeZone('Europe/London', 0)).toEqual({ timezone: 'Europe/London' });
    expect(widgetTimeZone('Asia/Calcutta', -330)).toEqual({
      timezone: 'Asia/Calcutta',
      custom_timezones: [{ id: 'Asia/Calcutta', title: 'Asia/Calcutta', alias: 'Etc/GMT-5:30' }],
    });
    expect(widgetTimeZone(undefined, 0)).toEqual({ timezone: 'Etc/UTC' });
  });
});

describe('market sessions', () => {
  const [sydney, , london, newYork] = TRADING_SESSIONS;
  it.each([
    // New York 08:00 local: 13:00 UTC in winter, 12:00 UTC after the March change (8 March 2026)
    ['New York opens at 13:00 UTC on Friday 6 March', newYork, Date.UTC(2026, 2, 6, 13, 0), Date.UTC(2026, 2, 6)],
    ['New York is still closed at 12:30 UTC on Friday 6 March', newYork, Date.UTC(2026, 2, 6, 12, 30), null],
    ['New York opens at 12:00 UTC on Monday 9 March', newYork, Date.UTC(2026, 2, 9, 12, 0), Date.UTC(2026, 2, 9)],
    ['London closes at 16:00 UTC on Friday 27 March (winter)', london, Date.UTC(2026, 2, 27, 16, 59), Date.UTC(2026, 2, 27)],
    ['London is closed at 16:00 UTC on Monday 30 March (summer)', london, Date.UTC(2026, 2, 30, 16, 0), null],
    ['London ends exactly at its end minute', london, Date.UTC(2026, 2, 30, 15, 59), Date.UTC(2026, 2, 30)],
    // Sydney 07:00 local on Monday 6 April is Sunday 21:00 UTC (after the April change, UTC+10)
    ['Sydney opens on a Monday that is still Sunday in UTC', sydney, Date.UTC(2026, 3, 5, 21, 0), Date.UTC(2026, 3, 6)],
    ['Sydney is closed on Saturday', sydney, Date.UTC(2026, 3, 3, 23, 0), null],
  ])('%s', (_, session, time, day) => expect(sessionDay(time, session)).toBe(day));

  it('tracks the running high and low within one session day and restarts on the next', () => {
    const hour = 3_600_000;
    const base = Date.UTC(2026, 0, 5, 8); // Monday 08:00 London (winter: UTC)
    const bars = [
      { time: base, high: 10, low: 5 },
      { time: base + hour, high: 12, low: 6 },
      { time: base + 2 * hour, high: 11, low: 4 },
      { time: base + 9 * hour, high: 99, low: 1 }, // 17:00: outside
      { time: base + 24 * hour, high: 7, low: 6 }, // next day
    ];
    const london = computeMarketSessions(bars)[2];
    expect(london.map((p) => [p.high, p.low])).toEqual([
      [10, 5],
      [12, 5],
      [12, 4],
      [null, null],
      [7, 6],
    ]);
    const withoutLines = computeMarketSessions(bars, { enabled: [true, true, true, true], highLowLines: false })[2];
    expect(withoutLines[0]).toEqual({ day: Date.UTC(2026, 0, 5), high: null, low: null });
  });
});

describe('price-axis labels', () => {
  it('keeps free labels in place and moves crowded ones into the nearest free gap', () => {
    const placed = placeAxisLabels(
      [
        { id: 'order-1', y: 100, height: 16 },
        { id: 'order-2', y: 102, height: 16 },
        { id: 'order-3', y: 300, height: 16 },
      ],
      null,
    );
    expect(placed.get('order-1')).toBe(100);
    expect(placed.get('order-2')).toBe(117); // below order-1 with a 1 px gap
    expect(placed.get('order-3')).toBe(300);
  });

  it('reserves the last-price label first and prefers the upper gap on a tie', () => {
    const placed = placeAxisLabels([{ id: 'order-1', y: 200, height: 16 }], { id: 'last', y: 200, height: 16 });
    expect(placed.get('last')).toBe(200);
    expect(placed.get('order-1')).toBe(183);
  });

  it('never leaves two labels overlapping in a crowded stack', () => {
    const labels = Array.from({ length: 12 }, (_, k) => ({ id: `order-${k}`, y: 150 + (k % 3), height: 16 }));
    const placed = placeAxisLabels(labels, { id: 'last', y: 151, height: 16 });
    const ys = [...placed.values()].sort((a, b) => a - b);
    for (let k = 1; k < ys.length; k++) expect(ys[k] - ys[k - 1]).toBeGreaterThanOrEqual(17);
  });
});

describe('pill placement', () => {
  it.each([
    ['order pill by its 70 % anchor at the 64 px margin', 'order', undefined, 100, 800, null, 64],
    ['narrow chart uses the 40 px margin', 'order', undefined, 100, 379, null, 40],
    ['mark pill right-aligned at the margin', 'mark', undefined, 50, 800, null, 686],
    ['position pill centred at 40 %', 'position', undefined, 100, 800, null, 270],
    ['limit order right-aligned to the widest stop pill', 'order', 'limit', 80, 800, { stopWidth: 120, limitWidth: 80 }, 40],
    ['stop order pills start at 0, clamped to 12', 'order', 'stop', 120, 800, { stopWidth: 120, limitWidth: 0 }, 12],
    ['position pill 8 px right of the column', 'position', undefined, 100, 800, { stopWidth: 120, limitWidth: 0 }, 128],
    ['liquidation pill at 150', 'liquidation', undefined, 100, 800, { stopWidth: 120, limitWidth: 0 }, 150],
  ] as const)('%s', (_, kind, style, width, chartWidth, column, x) => expect(pillStartX(kind, style, width, chartWidth, column)).toBe(x));
});
