// A small adapter over lightweight-charts for the price-to-beat chart: the look of the chart, the
// invisible slot series laying the window out, the area or candle series, price lines kept in
// range, the current-price line, and appending instead of re-setting when data only grows.
import {
  AreaSeries,
  CandlestickSeries,
  ColorType,
  CrosshairMode,
  LineSeries,
  LineStyle,
  LineType,
  TickMarkType,
  createChart,
  type AutoscaleInfo,
  type ChartOptions,
  type DeepPartial,
  type IChartApi,
  type IPriceLine,
  type ISeriesApi,
  type SeriesType,
  type Time,
  type UTCTimestamp,
} from 'lightweight-charts';
import { hexToRgba, type ChartPalette } from '../../ui/tokens/palettes';
import { appendedPoints, showsSeconds, windowSlots, type AreaPoint, type Bucket, type ChartView, type CurrentLine, type PriceLine } from './series';

export const BAR_SPACING_MIN = 2;
export const BAR_SPACING_MAX = 100;
export const MAX_EMPTY_BARS = 10;

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const two = (n: number) => String(n).padStart(2, '0');
const asDate = (t: Time) => new Date((typeof t === 'number' ? t : 0) * 1000);

/** Axis labels: years "yyyy", months "MMM", days "d", times "HH:mm" ("HH:mm:ss" with seconds). */
export function tickLabel(t: Time, type: TickMarkType, seconds: boolean): string {
  const d = asDate(t);
  switch (type) {
    case TickMarkType.Year:
      return String(d.getFullYear());
    case TickMarkType.Month:
      return MONTHS[d.getMonth()];
    case TickMarkType.DayOfMonth:
      return String(d.getDate());
    default:
      return seconds || type === TickMarkType.TimeWithSeconds ? `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}` : `${two(d.getHours())}:${two(d.getMinutes())}`;
  }
}

/** The crosshair's time: "d MMM ''yy HH:mm:ss". */
export function crosshairTime(t: Time): string {
  const d = asDate(t);
  return `${d.getDate()} ${MONTHS[d.getMonth()]} '${two(d.getFullYear() % 100)} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

/** The chart's options for a palette and a view. */
export function chartOptions(palette: ChartPalette, fontFamily: string, view: ChartView, formatPrice: (v: number) => string): DeepPartial<ChartOptions> {
  const seconds = showsSeconds(view);
  const history = view.kind === 'history';
  return {
    autoSize: true,
    layout: { background: { type: ColorType.Solid, color: 'transparent' }, textColor: hexToRgba(palette.inkText, 0.45), fontFamily, fontSize: 10, attributionLogo: false },
    grid: { vertLines: { visible: false }, horzLines: { color: hexToRgba(palette.inkText, 0.06), style: LineStyle.Dashed } },
    crosshair: {
      mode: CrosshairMode.Normal,
      vertLine: { color: hexToRgba(palette.inkText, 0.28), style: LineStyle.Dashed, labelBackgroundColor: palette.crosshairBg },
      horzLine: { color: hexToRgba(palette.inkText, 0.28), style: LineStyle.Dashed, labelBackgroundColor: palette.crosshairBg },
    },
    rightPriceScale: { borderVisible: false, scaleMargins: { top: 0.14, bottom: 0.1 } },
    timeScale: {
      borderVisible: false,
      timeVisible: true,
      secondsVisible: seconds,
      minBarSpacing: BAR_SPACING_MIN,
      maxBarSpacing: BAR_SPACING_MAX,
      tickMarkFormatter: (t: Time, type: TickMarkType) => tickLabel(t, type, view.kind === 'rolling'),
    },
    localization: { timeFormatter: crosshairTime, priceFormatter: formatPrice },
    handleScroll: history,
    handleScale: history,
    // nothing moves the window view but the data
  };
}

export interface PriceChartData {
  view: ChartView;
  area?: AreaPoint[];
  candles?: Bucket[];
  priceLines: PriceLine[];
  current: CurrentLine | null;
}

export interface PriceChart {
  setData(data: PriceChartData): void;
  setPalette(palette: ChartPalette): void;
  dispose(): void;
}

const ts = (t: number) => t as UTCTimestamp;

export function createPriceChart(el: HTMLElement, palette: ChartPalette, fontFamily: string, formatPrice: (v: number) => string, onLeftEdge?: () => void): PriceChart {
  let view: ChartView = { kind: 'rolling', seconds: 40 };
  let pal = palette;
  const chart: IChartApi = createChart(el, chartOptions(pal, fontFamily, view, formatPrice));
  const priceFormat = { type: 'custom' as const, formatter: formatPrice, minMove: 0.01 };
  let lines: PriceLine[] = [];
  // the price range of the window view always takes in the price lines
  const autoscale = (original: () => AutoscaleInfo | null): AutoscaleInfo | null => {
    const r = original();
    if (view.kind !== 'window' || lines.length === 0) return r;
    const prices = lines.map((l) => l.price);
    const lo = Math.min(...prices, r?.priceRange?.minValue ?? Infinity);
    const hi = Math.max(...prices, r?.priceRange?.maxValue ?? -Infinity);
    return { ...r, priceRange: { minValue: lo, maxValue: hi } };
  };
  const slots = chart.addSeries(LineSeries, { visible: true, lineVisible: false, lastValueVisible: false, priceLineVisible: false, crosshairMarkerVisible: false });
  let series: ISeriesApi<SeriesType> | null = null;
  let kind: 'area' | 'candles' | null = null;
  let shown: AreaPoint[] | Bucket[] = [];
  let priceLines: IPriceLine[] = [];
  let current: IPriceLine | null = null;

  const styleSeries = () => {
    if (!series) return;
    if (kind === 'area') {
      series.applyOptions({
        lineColor: hexToRgba(pal.inkText, 0.86),
        topColor: hexToRgba(pal.inkText, 0.12),
        bottomColor: hexToRgba(pal.inkText, 0),
        lineWidth: 2,
        lineType: LineType.Curved,
        crosshairMarkerRadius: 3,
        priceLineStyle: LineStyle.Dashed,
        priceLineColor: hexToRgba(pal.inkText, 0.4),
        priceFormat,
        autoscaleInfoProvider: autoscale,
      } as never);
    } else {
      series.applyOptions({ upColor: pal.up, downColor: pal.down, wickUpColor: pal.up, wickDownColor: pal.down, borderVisible: false, priceFormat, autoscaleInfoProvider: autoscale } as never);
    }
  };

  const ensure = (want: 'area' | 'candles') => {
    if (kind === want && series) return;
    if (series) chart.removeSeries(series);
    series = want === 'area' ? chart.addSeries(AreaSeries, {}) : chart.addSeries(CandlestickSeries, {});
    kind = want;
    shown = [];
    priceLines = [];
    current = null;
    drawnKey = '';
    styleSeries();
  };

  let drawnKey = '';
  let ranged = false;
  const drawLines = (data: PriceChartData) => {
    if (!series) return;
    // price lines are re-created only when they change (each re-creation repaints the pane)
    const key = JSON.stringify([data.priceLines, data.current]);
    if (key === drawnKey && priceLines.length === data.priceLines.length) return;
    drawnKey = key;
    for (const l of priceLines) series.removePriceLine(l);
    priceLines = data.priceLines.map((l) => series!.createPriceLine({ price: l.price, title: l.title, color: l.color ?? hexToRgba(pal.inkText, 0.6), lineStyle: LineStyle.Dashed, lineWidth: 1, axisLabelVisible: true }));
    if (current) series.removePriceLine(current);
    current = data.current
      ? series.createPriceLine({ price: data.current.price, title: data.current.title, color: data.current.tone === 'up' ? pal.up : data.current.tone === 'down' ? pal.down : pal.inkText, lineStyle: LineStyle.Dotted, lineWidth: 1, axisLabelVisible: true })
      : null;
  };

  const apply = (data: PriceChartData) => {
    const viewChanged = JSON.stringify(data.view) !== JSON.stringify(view);
    view = data.view;
    lines = data.priceLines;
    if (viewChanged) {
      chart.applyOptions(chartOptions(pal, fontFamily, view, formatPrice));
      slots.setData(windowSlots(view).map((t) => ({ time: ts(t) })));
    }
    const want = data.candles ? 'candles' : 'area';
    ensure(want);
    const points = (data.candles ?? data.area ?? []).map((p) => ('value' in p ? { time: ts(p.time), value: p.value } : { time: ts(p.time), open: p.open, high: p.high, low: p.low, close: p.close }));
    const next = data.candles ?? data.area ?? [];
    const added = viewChanged ? null : appendedPoints<{ time: number }>(shown, next);
    if (added) {
      const from = points.length - added.length;
      for (let i = from; i < points.length; i++) series!.update(points[i] as never);
    } else {
      series!.setData(points as never);
    }
    shown = next;
    drawLines(data);
    // the window view always shows its whole window, laid out by the slots
    if (view.kind === 'window' && (viewChanged || !ranged)) {
      chart.timeScale().setVisibleLogicalRange({ from: 0, to: Math.max(1, windowSlots(view).length - 1) });
      ranged = el.clientWidth > 0;
    }
    if (viewChanged && view.kind === 'history' && next.length > 0) chart.timeScale().setVisibleLogicalRange({ from: next.length - view.visibleBars, to: next.length - 1 });
    if (view.kind === 'rolling' && next.length > 0) {
      const last = next[next.length - 1].time;
      chart.timeScale().setVisibleRange({ from: ts(last - view.seconds), to: ts(last + 4) });
    }
  };

  // history view: at most 10 bars of empty space to the right
  const clamp = () => {
    if (view.kind !== 'history') return;
    const range = chart.timeScale().getVisibleLogicalRange();
    const count = shown.length;
    if (range && range.from < 2) onLeftEdge?.();
    if (range && count > 0 && range.to > count - 1 + MAX_EMPTY_BARS) {
      const width = range.to - range.from;
      chart.timeScale().setVisibleLogicalRange({ from: count - 1 + MAX_EMPTY_BARS - width, to: count - 1 + MAX_EMPTY_BARS });
    }
  };
  chart.timeScale().subscribeVisibleLogicalRangeChange(clamp);

  return {
    setData: apply,
    setPalette(p) {
      pal = p;
      chart.applyOptions(chartOptions(pal, fontFamily, view, formatPrice));
      styleSeries();
    },
    dispose() {
      chart.timeScale().unsubscribeVisibleLogicalRangeChange(clamp);
      chart.remove();
    },
  };
}
