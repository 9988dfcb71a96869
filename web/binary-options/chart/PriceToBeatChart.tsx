// The chart of an up/down occurrence: the Price tab (a rolling line before the start, then the
// window with the price to beat) and the Candles tab (one bar per occurrence, pages of 20).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { boundaryPrices, eventDuration, useBOEventRange, type BOEvent } from '../state';
import { useAppState } from '../../core/state/app_state';
import { upDownEventWindow, useUpDownEventSeries, type UpDownEventPrices } from '../../core/stream/candles/up_down_events';
import { upDownResolution, type UpDownPoint } from '../../core/stream/candles/up_down';
import { chartPalette, currentTheme, type Theme } from '../../ui/tokens/palettes';
import { t } from '../text';
import { createPriceChart, type PriceChart, type PriceChartData } from './chart_adapter';
import {
  CANDLE_FIRST_PAGES,
  CANDLE_PAGE_BARS,
  candlePageRange,
  candleStepSeconds,
  currentLine,
  occurrenceCandles,
  priceTabModel,
  shouldLoadOlderPage,
  startPriceOf,
  type Bucket,
} from './series';

/** The Candles tab reads at most this many pages of 20. */
const CANDLE_MAX_PAGES = 8;

function useDocumentTheme(): Theme {
  const [theme, setTheme] = useState<Theme>(currentTheme);
  useEffect(() => {
    const observer = new MutationObserver(() => setTheme(currentTheme()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    return () => observer.disconnect();
  }, []);
  return theme;
}

function useChart(onLeftEdge?: () => void): { ref: React.RefObject<HTMLDivElement | null>; chart: PriceChart | null } {
  const ref = useRef<HTMLDivElement | null>(null);
  const [chart, setChart] = useState<PriceChart | null>(null);
  const theme = useDocumentTheme();
  const edge = useRef(onLeftEdge);
  edge.current = onLeftEdge;
  useEffect(() => {
    if (!ref.current) return;
    const font = getComputedStyle(document.body).fontFamily || 'sans-serif';
    const c = createPriceChart(ref.current, chartPalette(currentTheme()), font, (v) => v.toFixed(2), () => edge.current?.());
    setChart(c);
    return () => {
      setChart(null);
      // released on the next microtask so that a view switching series does not flicker
      queueMicrotask(() => c.dispose());
    };
  }, []);
  useEffect(() => chart?.setPalette(chartPalette(theme)), [chart, theme]);
  return { ref, chart };
}

export interface PriceToBeatChartProps {
  event: BOEvent;
  prices: UpDownEventPrices;
  /** rows view: one line per distinct start */
  extraLines?: { price: number; title: string }[];
  height?: number;
}

const NO_CANDLES: readonly UpDownPoint[] = [];

/** The store's live 1-second candles of the event's channel. */
function useLiveCandles(event: BOEvent): readonly UpDownPoint[] {
  const w = upDownEventWindow(event);
  const liveKey = w ? `${w.symbol}:${w.duration}:1s` : '';
  return useAppState((s) => (liveKey ? s.upDownCandles[liveKey] : undefined)) ?? NO_CANDLES;
}

function useSecondClock(): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, []);
  return now;
}

/** The event's price to beat: the known one, else, once it has started, the live series' price at its start. */
export function useStartPrice(event: BOEvent, known: number | null): number | null {
  const live = useLiveCandles(event);
  const now = useSecondClock();
  return startPriceOf(known, live, event.start_at, now);
}

/** The Price tab's chart. */
export function PriceToBeatChart({ event, prices, extraLines, height = 280 }: PriceToBeatChartProps) {
  const { ref, chart } = useChart();
  const series = useUpDownEventSeries(event);
  const w = upDownEventWindow(event);
  const live = useLiveCandles(event);
  const now = useSecondClock();
  const priceToBeat = w ? startPriceOf(prices.startPrice, live, w.startAt, now) : prices.startPrice;
  const step = w ? (upDownResolution(w) === '1s' ? 1 : 30) : 1;
  // the same lines by value keep the chart's lines as they are
  const linesKey = JSON.stringify(extraLines ?? null);
  const lines = useMemo(() => extraLines, [linesKey]); // eslint-disable-line react-hooks/exhaustive-deps
  const data = useMemo<PriceChartData | null>(() => {
    if (!w) return null;
    const model = priceTabModel(
      { startAt: w.startAt, endAt: w.endAt, now, step, priceToBeat, series: { candles: series?.candles ?? [], isLoading: series?.isLoading ?? true }, live },
      t('price_to_beat', 'Price to beat'),
    );
    const running = now >= w.startAt && now < w.endAt;
    const line = running ? currentLine(prices.livePrice, priceToBeat, (v) => v.toFixed(2), t('live_price', 'Live price')) : null;
    return { view: model.view, area: model.points, priceLines: lines ?? model.priceLines, current: line };
  }, [w?.startAt, w?.endAt, now, step, priceToBeat, prices.livePrice, series, live, lines]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    if (chart && data) chart.setData(data);
  }, [chart, data]);
  const loading = !data || data.area?.length === 0;
  return (
    <div className="relative w-full" style={{ height }} data-testid="bo-price-chart" data-points={data?.area?.length ?? 0}>
      <div ref={ref} className="absolute inset-0" />
      {loading && <div className="absolute inset-0 animate-pulse rounded bg-layer-2/40" data-testid="bo-chart-skeleton" />}
    </div>
  );
}

interface LoadedPage {
  events: readonly BOEvent[];
  success: boolean;
  updatedAt: number;
}

/** One page of the Candles tab: reads the occurrences of its time range and hands them up. */
function CandlePage({ tag, anchorEnd, step, page, onPage }: { tag: string; anchorEnd: number; step: number; page: number; onPage: (page: number, loaded: LoadedPage) => void }) {
  const range = candlePageRange(anchorEnd, step, page);
  const query = useBOEventRange(tag, range.from, range.before);
  useEffect(() => {
    onPage(page, { events: query.data ?? [], success: query.isSuccess, updatedAt: query.dataUpdatedAt });
  }, [onPage, page, query.data, query.isSuccess, query.dataUpdatedAt]);
  return null;
}

/** The Candles tab: a bar per occurrence, pages of 20, two at first and one more at the left edge. */
export function OccurrenceCandlesChart({ event, height = 280 }: { event: BOEvent; height?: number }) {
  const step = candleStepSeconds(eventDuration(event));
  const anchorEnd = Math.trunc(event.end_at / 1000);
  // a new anchor starts over with the first pages
  return <OccurrenceCandles key={`${event.tag}:${anchorEnd}:${step}`} tag={event.tag} anchorEnd={anchorEnd} step={step} height={height} />;
}

function OccurrenceCandles({ tag, anchorEnd, step, height }: { tag: string; anchorEnd: number; step: number; height: number }) {
  const [pages, setPages] = useState(CANDLE_FIRST_PAGES);
  const [loaded, setLoaded] = useState<readonly (LoadedPage | undefined)[]>([]);
  const onPage = useCallback((page: number, next: LoadedPage) => {
    setLoaded((all) => {
      const copy = [...all];
      copy[page] = next;
      return copy;
    });
  }, []);
  const loadedPages = Array.from({ length: pages }, (_, k) => loaded[k]);
  const newestLoaded = loadedPages[0]?.success ?? false;
  const oldest = loadedPages[loadedPages.length - 1];
  const oldestEmptyComplete = !!oldest?.success && oldest.events.length === 0;
  const bars = useMemo<Bucket[]>(() => {
    const all = loadedPages.flatMap((q) => q?.events ?? []);
    const prices = boundaryPrices(all);
    return occurrenceCandles(
      all.map((e) => ({ startSec: Math.trunc(e.start_at / 1000), priceToBeat: prices.get(Math.trunc(e.start_at / 1000)) ?? null, settlement: prices.get(Math.trunc(e.end_at / 1000)) ?? null })),
    );
  }, [loadedPages.map((q) => q?.updatedAt ?? 0).join(',')]); // eslint-disable-line react-hooks/exhaustive-deps
  const edge = () => {
    if (shouldLoadOlderPage(0, newestLoaded, oldestEmptyComplete) && pages < CANDLE_MAX_PAGES) setPages((n) => n + 1);
  };
  const { ref, chart } = useChart(edge);
  useEffect(() => {
    if (!chart) return;
    const first = bars[0]?.time ?? anchorEnd - step * CANDLE_PAGE_BARS;
    chart.setData({ view: { kind: 'history', from: first, to: anchorEnd, step, visibleBars: CANDLE_PAGE_BARS }, candles: bars, priceLines: [], current: null });
  }, [chart, bars, anchorEnd, step]);
  return (
    <div className="relative w-full" style={{ height }} data-testid="bo-candles-chart" data-bars={bars.length}>
      {Array.from({ length: pages }, (_, k) => (
        <CandlePage key={k} tag={tag} anchorEnd={anchorEnd} step={step} page={k} onPage={onPage} />
      ))}
      <div ref={ref} className="absolute inset-0" />
    </div>
  );
}
