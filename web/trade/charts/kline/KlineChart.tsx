// The built-in candle chart: klinecharts in a "kline-chart" container, fed by the loader over the
// candle service, with the trading-line pills, the crosshair price pill, the volume pane and the
// quick-limit "+" button.
import { dispose, init, type Chart, type Crosshair } from 'klinecharts';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { CandleService, PricePreferences } from '../../../core/stream/candles';
import { ChartSkeleton } from '../../../ui/components/chart_skeleton';
import type { ChartPalette } from '../../../ui/tokens/palettes';
import { barTime, baseResolution, chartTicker, klinePeriod, priceMode } from '../model/chart_ticker';
import type { DatafeedMarket } from '../model/datafeed';
import { HistoryStartCache } from '../model/history_start_cache';
import { pageForegroundTargets, watchForeground } from '../model/foreground';
import { PILL } from '../model/pill_layout';
import { changeText, crosshairPrice, type ChartPill } from './chart_lines';
import { createKlineLoader, type KlineLoader } from './kline_loader';
import { isPillPressed, registerChartOverlays, setLastPriceLabel, setPillColumn, type PillExtend } from './overlays';
import { SCALE } from './pill_figures';
import { klineStyles, lastPriceTextColor } from './styles';
import type { FillMarker } from './fill_markers';
import { HistoryFailureLine, useHistoryFailures, type HistoryFailureHooks } from './HistoryFailureLine';
import { timeTickTexts, type DateFormatting, type PeriodType } from './axis_ticks';
import { autoScalePriceAxis, freezePriceAxis, isPriceAxisAuto } from './price_axis';

export const CANDLE_PANE = 'candle_pane';
export const VOLUME_PANE = 'volume-pane';
export const CROSSHAIR_PILL = 'crosshair-price-pill';
const PLUS_SIZE = 16 + 10 + 8;

export interface PillGestures {
  onCancel?: (pill: ChartPill) => void;
  onModify?: (pill: ChartPill) => void;
  onDrag?: (pill: ChartPill, price: number) => void;
  onClosePosition?: () => void;
  onReversePosition?: () => void;
  onModifyPosition?: () => void;
}

export interface KlineChartProps {
  market: DatafeedMarket;
  resolution: string;
  prices: PricePreferences;
  palette: ChartPalette;
  chartType: number;
  /** a candle service for the chart, reporting its history failures through `hooks` */
  createCandles: (hooks: HistoryFailureHooks) => CandleService;
  historyStarts: HistoryStartCache;
  pills?: readonly ChartPill[];
  gestures?: PillGestures;
  /** optimistic prices of dragged orders, by pill id */
  optimistic?: ReadonlyMap<string, number>;
  midPrice?: number | null;
  tick?: number;
  showQuickLimitOrder?: boolean;
  onPriceClick?: (price: number, at: { x: number; y: number; width: number; height: number }) => void;
  onChart?: (chart: Chart | null) => void;
  markers?: readonly FillMarker[];
  /** the loaded bars in view (seconds), 200 ms after the last scroll, zoom or range change */
  onVisibleRange?: (range: { from: number; to: number }, bars: readonly { timestamp: number; high: number }[]) => void;
  onLoaded?: () => void;
  /** the first data of the current market and resolution is loading (true) or in (false) */
  onLoadingChange?: (loading: boolean) => void;
  /** the page's date order for the time-axis labels */
  dateFormatting?: DateFormatting;
  now?: () => number;
}

function pillExtend(pill: ChartPill, gestures: PillGestures | undefined): PillExtend {
  const data: PillExtend = { ...pill.data };
  if (!gestures) return data;
  if (pill.kind === 'order' && pill.data.actions?.length) {
    data.actionHandlers = { cancel: () => gestures.onCancel?.(pill) };
    data.segmentHandlers = { pill3: () => gestures.onModify?.(pill) };
    if (gestures.onDrag) data.dragHandler = (price) => gestures.onDrag?.(pill, price);
  }
  if (pill.kind === 'position' && pill.data.actions?.length) {
    data.actionHandlers = { close: () => gestures.onClosePosition?.(), reverse: () => gestures.onReversePosition?.() };
    data.segmentHandlers = { pill2: () => gestures.onModifyPosition?.() };
  }
  return data;
}

/** Sets the last-price label's text colour from the loaded bars, when it changed. */
function paintLastPrice(chart: Chart, painted: { current: string | null }): void {
  const color = lastPriceTextColor(chart.getDataList(), 'current_open');
  if (color === null || color === painted.current) return;
  painted.current = color;
  chart.setStyles({ candle: { priceMark: { last: { text: { color } } } } } as never);
}

export function KlineChart(props: KlineChartProps) {
  const { t } = useTranslation();
  const container = useRef<HTMLDivElement>(null);
  const [chart, setChart] = useState<Chart | null>(null);
  const [loading, setLoading] = useState(true);
  const [plus, setPlus] = useState<{ y: number; price: number } | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const loaderRef = useRef<KlineLoader | null>(null);
  const candlesRef = useRef<CandleService | null>(null);
  const lastPriceColor = useRef<string | null>(null);
  const { failures, hooksFor } = useHistoryFailures();

  // the chart instance
  useEffect(() => {
    const el = container.current;
    if (!el) return;
    registerChartOverlays();
    const c = init(el, { styles: klineStyles(latest.current.palette, latest.current.chartType) as never });
    if (!c) return;
    c.setBarSpace(4);
    // every data change repaints the last-price label's text for a rise or a fall
    const paint = () => paintLastPrice(c, lastPriceColor);
    c.setDataLoader({
      getBars: (p) =>
        loaderRef.current?.getBars({
          type: p.type,
          timestamp: p.timestamp,
          callback: ((data: never, more: never) => {
            p.callback(data, more);
            paint();
          }) as never,
        }),
      subscribeBar: (p) =>
        loaderRef.current?.subscribeBar({
          callback: ((bar: never) => {
            p.callback(bar);
            paint();
          }) as never,
        }),
      unsubscribeBar: () => loaderRef.current?.unsubscribeBar(),
    });
    setChart(c);
    latest.current.onChart?.(c);
    let frame = 0;
    const ro = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => c.resize());
    });
    ro?.observe(el);
    return () => {
      ro?.disconnect();
      cancelAnimationFrame(frame);
      latest.current.onChart?.(null);
      dispose(el);
      setChart(null);
    };
  }, []);

  // styles follow the theme and the chart type
  useEffect(() => {
    if (!chart) return;
    chart.setStyles(klineStyles(props.palette, props.chartType) as never);
    lastPriceColor.current = null;
    paintLastPrice(chart, lastPriceColor);
  }, [chart, props.palette, props.chartType]);

  // market, resolution and price preferences: a fresh loader over a fresh candle service
  const { market, resolution } = props;
  const { showRawPrices, showMarkPriceCandles } = props.prices;
  useEffect(() => {
    if (!chart) return;
    const candles = latest.current.createCandles(hooksFor(market.market_id, market.symbol, resolution));
    candlesRef.current = candles;
    let current = true;
    setLoading(true);
    loaderRef.current = createKlineLoader({
      candles,
      market,
      resolution,
      preferences: () => ({ showRawPrices, showMarkPriceCandles }),
      historyStarts: latest.current.historyStarts,
      now: latest.current.now ?? Date.now,
      isCurrent: () => current,
      log: (message, error) => console.error(message, error),
      onLoaded: () => {
        if (!current) return;
        setLoading(false);
        latest.current.onLoaded?.();
      },
    });
    const symbol = chart.getSymbol();
    const period = chart.getPeriod();
    const wanted = klinePeriod(resolution);
    const ticker = chartTicker(market);
    if (symbol?.ticker !== ticker || period?.type !== wanted.type || period?.span !== wanted.span) {
      chart.setSymbol({ ticker, pricePrecision: market.display_price_decimals ?? 2, volumePrecision: 0 });
      chart.setPeriod(wanted);
    } else {
      chart.resetData();
    }
    // history is refreshed when the page comes back to the foreground
    const targets = pageForegroundTargets();
    const stopForeground = targets ? watchForeground(targets, () => candles.refresh()) : () => {};
    return () => {
      current = false;
      stopForeground();
      loaderRef.current?.unsubscribeBar();
      loaderRef.current = null;
      if (candlesRef.current === candles) candlesRef.current = null;
      candles.dispose();
    };
  }, [chart, market, resolution, showRawPrices, showMarkPriceCandles, hooksFor]);

  // time-axis labels in the page's date order
  const dateFormatting = props.dateFormatting ?? 'M/d/yyyy';
  useEffect(() => {
    if (!chart) return;
    const period = klinePeriod(resolution);
    const type: PeriodType = period.type === 'minute' && period.span >= 60 ? 'hour' : period.type;
    chart.overrideXAxis({
      createTicks: ({ defaultTicks }) => {
        const times = defaultTicks.map((t) => Number(t.value));
        if (times.some((t) => !Number.isFinite(t))) return defaultTicks;
        const texts = timeTickTexts(times, type, dateFormatting);
        return defaultTicks.map((t, i) => ({ ...t, text: texts[i] }));
      },
    });
  }, [chart, resolution, dateFormatting]);

  // the price axis: pressing, touching or wheeling over it freezes it, a double click returns to auto
  const [axisAuto, setAxisAuto] = useState(true);
  const [atNow, setAtNow] = useState(true);
  useEffect(() => {
    if (!chart) return;
    const axisEl = chart.getDom(CANDLE_PANE, 'yAxis');
    const freeze = () => {
      freezePriceAxis(chart, CANDLE_PANE);
      setAxisAuto(false);
    };
    const auto = () => {
      autoScalePriceAxis(chart, CANDLE_PANE);
      setAxisAuto(true);
    };
    const follow = () => {
      setAxisAuto(isPriceAxisAuto(chart, CANDLE_PANE));
      const range = chart.getVisibleRange();
      setAtNow(range.realTo >= chart.getDataList().length);
    };
    axisEl?.addEventListener('pointerdown', freeze);
    axisEl?.addEventListener('touchstart', freeze, { passive: true });
    axisEl?.addEventListener('wheel', freeze, { passive: true });
    axisEl?.addEventListener('dblclick', auto);
    chart.subscribeAction('onVisibleRangeChange', follow);
    return () => {
      axisEl?.removeEventListener('pointerdown', freeze);
      axisEl?.removeEventListener('touchstart', freeze);
      axisEl?.removeEventListener('wheel', freeze);
      axisEl?.removeEventListener('dblclick', auto);
      chart.unsubscribeAction('onVisibleRangeChange', follow);
    };
  }, [chart]);
  // a new symbol or period scales automatically again
  useEffect(() => setAxisAuto(true), [market, resolution]);
  const toggleAxis = () => {
    if (!chart) return;
    if (axisAuto) freezePriceAxis(chart, CANDLE_PANE);
    else autoScalePriceAxis(chart, CANDLE_PANE);
    setAxisAuto(!axisAuto);
  };

  // retry: drop the pending history (its answer is stale from then on) and load afresh
  const retry = () => {
    candlesRef.current?.clear();
    chart?.resetData();
  };

  useEffect(() => {
    latest.current.onLoadingChange?.(loading);
  }, [loading]);

  // the volume pane, again after a drag removed it
  useEffect(() => {
    if (!chart || loading) return;
    if (chart.getIndicators({ paneId: VOLUME_PANE }).length === 0) {
      chart.createIndicator({ name: 'VOL', paneId: VOLUME_PANE } as never, false);
      chart.setPaneOptions({ id: VOLUME_PANE, height: 100, minHeight: 0, dragEnabled: true, state: 'normal' });
    }
  }, [chart, loading]);

  // trading-line pills, reconciled by id
  const known = useRef(new Set<string>());
  useEffect(() => {
    if (!chart) return;
    const pills = props.pills ?? [];
    setPillColumn(chart, pills.map((p) => p.data));
    const wanted = new Set<string>();
    for (const pill of pills) {
      wanted.add(pill.id);
      const price = props.optimistic?.get(pill.id) ?? pill.price;
      const extendData = pillExtend(pill, props.gestures);
      const overlay = { id: pill.id, points: [{ value: price }], extendData, lock: !extendData.dragHandler, mode: 'weak_magnet' as const };
      // a pill under the pointer keeps the dragged position until it is released
      if (known.current.has(pill.id) && isPillPressed(chart, pill.id)) chart.overrideOverlay({ id: pill.id, extendData, lock: overlay.lock });
      else if (known.current.has(pill.id)) chart.overrideOverlay(overlay);
      else chart.createOverlay({ name: 'kline-pill', ...overlay });
    }
    for (const id of known.current) if (!wanted.has(id)) chart.removeOverlay({ id });
    known.current = wanted;
  }, [chart, props.pills, props.optimistic, props.gestures]);

  // crosshair price pill and the "+" button
  useEffect(() => {
    if (!chart) return;
    let frame = 0;
    const onCrosshair = (data?: unknown) => {
      const c = data as Crosshair | undefined;
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        const p = latest.current;
        if (!c || c.paneId !== CANDLE_PANE || c.y === undefined) {
          chart.removeOverlay({ id: CROSSHAIR_PILL });
          setPlus(null);
          return;
        }
        const point = chart.convertFromPixel([{ y: c.y }], { paneId: CANDLE_PANE }) as { value?: number }[] | { value?: number };
        const raw = Array.isArray(point) ? point[0]?.value : point.value;
        if (raw === undefined) return;
        const decimals = p.market.display_price_decimals ?? 2;
        const price = crosshairPrice(raw, p.tick ?? 10 ** -decimals, p.midPrice ?? null);
        const list = chart.getDataList();
        const lastClose = list.length > 0 ? list[list.length - 1].close : 0;
        const overlay = {
          id: CROSSHAIR_PILL,
          points: [{ value: price }],
          lock: true,
          extendData: { overlayType: 'mark', lineColor: SCALE.gray10, axisFillColor: SCALE.gray10, textColor: SCALE.gray0, priceText: price.toFixed(decimals), secondaryText: changeText(price, lastClose) } as PillExtend,
        };
        if (chart.getOverlays({ id: CROSSHAIR_PILL }).length > 0) chart.overrideOverlay(overlay);
        else chart.createOverlay({ name: 'kline-pill', ...overlay });
        const size = chart.getSize(CANDLE_PANE);
        const inside = size ? (c.x ?? 0) < size.width : true;
        setPlus(p.showQuickLimitOrder && inside ? { y: c.y, price } : null);
      });
    };
    chart.subscribeAction('onCrosshairChange', onCrosshair);
    return () => {
      cancelAnimationFrame(frame);
      chart.unsubscribeAction('onCrosshairChange', onCrosshair);
    };
  }, [chart]);

  // the last-price label is reserved first in the axis-label layout
  useEffect(() => {
    if (!chart) return;
    const update = () => {
      const list = chart.getDataList();
      if (list.length === 0) return setLastPriceLabel(chart, null);
      const px = chart.convertToPixel({ value: list[list.length - 1].close }, { paneId: CANDLE_PANE }) as { y?: number };
      setLastPriceLabel(chart, px.y ?? null);
    };
    chart.subscribeAction('onVisibleRangeChange', update);
    return () => chart.unsubscribeAction('onVisibleRangeChange', update);
  }, [chart]);

  // the market's launch line, while the loaded history reaches back before the launch
  useEffect(() => {
    if (!chart) return;
    const created = Number(market.created_at ?? 0);
    const id = `listing-${market.market_id}`;
    const update = () => {
      const list = chart.getDataList();
      const launch = created > 0 ? barTime(created, resolution) : null;
      const key = HistoryStartCache.key(market.market_id, baseResolution(resolution), priceMode({ showRawPrices, showMarkPriceCandles }));
      const show = launch !== null && list.length > 0 && list[0].timestamp <= launch && latest.current.historyStarts.startsBefore(key, barTime(created, baseResolution(resolution)));
      chart.removeOverlay({ id });
      if (show) chart.createOverlay({ name: 'kline-listing-mark', id, points: [{ timestamp: launch, value: 0 }], extendData: { label: t('quarvel_listing'), color: latest.current.palette.inkText } });
    };
    update();
    chart.subscribeAction('onVisibleRangeChange', update);
    const stop = latest.current.historyStarts.subscribe(update);
    return () => {
      chart.unsubscribeAction('onVisibleRangeChange', update);
      stop();
      chart.removeOverlay({ id });
    };
  }, [chart, market, resolution, showRawPrices, showMarkPriceCandles, loading, t]);

  // fill markers, reconciled by id
  const knownMarkers = useRef(new Set<string>());
  useEffect(() => {
    if (!chart) return;
    const wanted = new Set<string>();
    for (const m of props.markers ?? []) {
      wanted.add(m.id);
      const overlay = { id: m.id, points: [{ timestamp: m.timestamp + 2000, value: m.price }], extendData: { label: m.label, color: m.isAsk ? SCALE.red5 : SCALE.green5, tooltip: m.tooltip, stackIndex: m.stackIndex } };
      if (knownMarkers.current.has(m.id)) chart.overrideOverlay(overlay);
      else chart.createOverlay({ name: 'kline-simple-annotation', ...overlay });
    }
    for (const id of knownMarkers.current) if (!wanted.has(id)) chart.removeOverlay({ id });
    knownMarkers.current = wanted;
  }, [chart, props.markers]);

  // the visible loaded range, reported once it settles
  useEffect(() => {
    if (!chart || loading) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let last = '';
    const report = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        const list = chart.getDataList();
        const range = chart.getVisibleRange();
        if (list.length === 0) return;
        const from = list[Math.max(0, Math.min(list.length - 1, range.realFrom))].timestamp;
        const to = list[Math.max(0, Math.min(list.length - 1, range.realTo - 1))].timestamp;
        const key = `${from}:${to}:${list.length}`;
        if (key === last) return;
        last = key;
        latest.current.onVisibleRange?.({ from: Math.floor(from / 1000), to: Math.floor(to / 1000) }, list);
      }, 200);
    };
    report();
    chart.subscribeAction('onVisibleRangeChange', report);
    return () => {
      clearTimeout(timer);
      chart.unsubscribeAction('onVisibleRangeChange', report);
    };
  }, [chart, loading]);

  const onPlus = () => {
    const el = container.current;
    if (!plus || !el) return;
    props.onPriceClick?.(plus.price, { x: el.clientWidth - PILL.axisWidth - 8, y: plus.y, width: el.clientWidth, height: el.clientHeight });
  };

  return (
    <div className="flex h-full w-full flex-col" data-testid="kline-chart-wrapper">
      <HistoryFailureLine failures={failures} onRetry={retry} />
      <div className="relative min-h-0 w-full flex-1">
        <div
          ref={container}
          id="kline-chart"
          data-testid="kline-chart"
          data-loading={loading ? 'true' : 'false'}
          // the lines drawn, "kind price" each, for checks that cannot read the canvas
          data-lines={(props.pills ?? []).map((p) => `${p.kind} ${props.optimistic?.get(p.id) ?? p.price}`).join(';')}
          className="h-full w-full"
          style={loading ? { opacity: 0, pointerEvents: 'none' } : undefined}
        />
        {loading && (
          <div className="absolute inset-0" data-testid="kline-chart-skeleton">
            <ChartSkeleton kind="candles" />
          </div>
        )}
        {!loading && (
          <button
            type="button"
            data-testid="kline-axis-auto"
            aria-pressed={axisAuto}
            onClick={toggleAxis}
            className={`absolute z-10 rounded-sm px-1 text-[10px] leading-4 ${axisAuto ? 'bg-layer-4 text-text' : 'text-muted'}`}
            style={{ right: 4, bottom: 4 }}
          >
            auto
          </button>
        )}
        {!loading && !atNow && (
          <button
            type="button"
            data-testid="kline-scroll-to-now"
            aria-label={t('scroll_to_real_time')}
            onClick={() => chart?.scrollToRealTime(200)}
            className="absolute z-10 rounded-sm bg-layer-4 px-1 text-[10px] leading-4 text-text"
            style={{ right: PILL.axisWidth + 8, bottom: 40 }}
          >
            »
          </button>
        )}
        {plus && !loading && (
          <button
            type="button"
            title="Quick limit order"
            data-testid="kline-quick-limit-button"
            onClick={onPlus}
            className="absolute z-10 flex items-center justify-center rounded-sm"
            style={{ right: PILL.axisWidth, top: plus.y - PLUS_SIZE / 2, width: PLUS_SIZE, height: PLUS_SIZE, background: SCALE.gray10, color: SCALE.gray0 }}
          >
            +
          </button>
        )}
      </div>
    </div>
  );
}
KlineChart.displayName = 'KlineChart';
