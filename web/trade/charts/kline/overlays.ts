// The built-in chart's overlays: "kline-pill" (trading lines and the crosshair price pill),
// "kline-listing-mark" (the launch line) and "kline-simple-annotation" (fill markers).
import { registerOverlay, type Chart, type OverlayEvent } from 'klinecharts';
import { placeAxisLabels, pillStartX, type PillColumn } from '../model/pill_layout';
import { axisFigures, axisLabelSize, hoveredTooltipText, pillDataWidth, pillFigures, SCALE, tooltipFigures, withHoveredTooltip, type Figure, type PillActionType, type PillData, type PillSegment } from './pill_figures';

export interface PillExtend extends PillData {
  actionHandlers?: Partial<Record<PillActionType, () => void>>;
  segmentHandlers?: Partial<Record<PillSegment, () => void>>;
  /** called at release with the new price when the line was dragged */
  dragHandler?: (price: number) => void;
}

export interface ListingExtend {
  label: string;
  color: string;
}

export interface AnnotationExtend {
  label: 'B' | 'S';
  color: string;
  tooltip: string;
  stackIndex: number;
}

interface ChartLayout {
  /** overlay id -> desired y and label height */
  labels: Map<string, { y: number; height: number }>;
  placed: Map<string, number>;
  memo: string;
  column: PillColumn;
  lastPrice: { y: number; height: number } | null;
  /** pills being dragged: overlay id -> price at the press */
  pressed: Map<string, number>;
  /** the pill segment or action under the pointer, when it has a tooltip */
  hover: { id: string; key: string } | null;
  /** a hover change waiting for the next animation frame */
  hoverFrame: number | null;
}

const layouts = new WeakMap<Chart, ChartLayout>();

export function chartLayout(chart: Chart): ChartLayout {
  let l = layouts.get(chart);
  if (!l) {
    l = { labels: new Map(), placed: new Map(), memo: '', column: { stopWidth: 0, limitWidth: 0 }, lastPrice: null, pressed: new Map(), hover: null, hoverFrame: null };
    layouts.set(chart, l);
  }
  return l;
}

/** Re-runs the label layout when the label set changed (memoised by the set and the last price). */
function placedY(chart: Chart, id: string): number | undefined {
  const l = chartLayout(chart);
  const memo = JSON.stringify([[...l.labels.entries()].sort(), l.lastPrice]);
  if (memo !== l.memo) {
    l.memo = memo;
    l.placed = placeAxisLabels(
      [...l.labels.entries()].map(([key, v]) => ({ id: key, y: v.y, height: v.height })),
      l.lastPrice ? { id: '__last', ...l.lastPrice } : null,
    );
  }
  return l.placed.get(id);
}

/** Sets the column of order pills (widest stop-style and limit-style pills) of a chart. */
export function setPillColumn(chart: Chart, pills: readonly PillData[]): void {
  const column = { stopWidth: 0, limitWidth: 0 };
  for (const p of pills) {
    if (p.overlayType !== 'order') continue;
    const w = pillDataWidth(p);
    if (p.orderStyle === 'limit') column.limitWidth = Math.max(column.limitWidth, w);
    else column.stopWidth = Math.max(column.stopWidth, w);
  }
  chartLayout(chart).column = column;
}

/** True while the pill `id` is being dragged (its points follow the pointer, not the data). */
export const isPillPressed = (chart: Chart, id: string): boolean => chartLayout(chart).pressed.has(id);

export function setLastPriceLabel(chart: Chart, y: number | null): void {
  chartLayout(chart).lastPrice = y === null ? null : { y, height: 16 };
}

const nextFrame = (fn: () => void): number => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : (setTimeout(fn, 16) as unknown as number));

/**
 * Points the tooltip at figure `key` of the event's overlay (nothing when `key` has no tooltip),
 * evaluated once per animation frame.
 */
function hoverOverlay<E extends object>(event: OverlayEvent<E>, key: string | null, hasTooltip: (d: E, key: string) => boolean): void {
  const { chart, overlay } = event;
  const layout = chartLayout(chart);
  const d = overlay.extendData;
  const wanted = key && d && hasTooltip(d, key) ? { id: overlay.id, key } : null;
  if (wanted === null && layout.hover?.id !== overlay.id) return;
  if (layout.hover?.id === wanted?.id && layout.hover?.key === wanted?.key) return;
  layout.hover = wanted;
  if (layout.hoverFrame !== null) return;
  layout.hoverFrame = nextFrame(() => {
    layout.hoverFrame = null;
    // a fresh extend object makes the library draw the overlay again
    for (const id of new Set([overlay.id, layout.hover?.id].filter((x): x is string => !!x))) {
      const current = chart.getOverlays({ id })[0] as { extendData?: object } | undefined;
      if (current?.extendData) chart.overrideOverlay({ id, extendData: { ...current.extendData } });
    }
  });
}

const pillHasTooltip = (d: PillExtend, key: string) => hoveredTooltipText(d, key) !== null;
const markerHasTooltip = (d: AnnotationExtend, key: string) => key === 'marker' && d.tooltip !== '';

let registered = false;

export function registerChartOverlays(): void {
  if (registered) return;
  registered = true;

  registerOverlay<PillExtend>({
    name: 'kline-pill',
    totalStep: 2,
    needDefaultPointFigure: false,
    needDefaultXAxisFigure: false,
    needDefaultYAxisFigure: false,
    createPointFigures: ({ chart, overlay, coordinates, bounding }) => {
      const d = overlay.extendData;
      const y = coordinates[0]?.y;
      if (!d || y === undefined) return [];
      chartLayout(chart).labels.set(overlay.id, { y, height: axisLabelSize(d).height });
      const width = pillDataWidth(d);
      const column = overlay.id === 'crosshair-price-pill' ? null : chartLayout(chart).column;
      const x = pillStartX(d.overlayType, d.orderStyle, width, bounding.width, column);
      const hover = chartLayout(chart).hover;
      return withHoveredTooltip(pillFigures(d, x, y, bounding.width), d, hover?.id === overlay.id ? hover.key : undefined, bounding.width) as never;
    },
    createYAxisFigures: ({ chart, overlay, coordinates, bounding }) => {
      const d = overlay.extendData;
      const y = coordinates[0]?.y;
      if (!d || y === undefined) return [];
      return axisFigures(d, placedY(chart, overlay.id) ?? y, bounding.width) as never;
    },
    onClick: (event: OverlayEvent<PillExtend>) => {
      const key = event.figure?.key ?? '';
      const d = event.overlay.extendData;
      if (key.startsWith('action-')) d?.actionHandlers?.[key.slice(7) as PillActionType]?.();
      else if (key.startsWith('segment-')) d?.segmentHandlers?.[key.slice(8) as PillSegment]?.();
    },
    onMouseMove: (event: OverlayEvent<PillExtend>) => hoverOverlay(event, event.figure?.key ?? null, pillHasTooltip),
    onMouseLeave: (event: OverlayEvent<PillExtend>) => hoverOverlay(event, null, pillHasTooltip),
    // the start price lives with the chart, not in the extend data: the pills are overridden with
    // fresh data whenever the account or the market moves, also in the middle of a drag
    onPressedMoveStart: (event: OverlayEvent<PillExtend>) => {
      const start = event.overlay.points[0]?.value;
      if (start !== undefined) chartLayout(event.chart).pressed.set(event.overlay.id, start);
    },
    onPressedMoveEnd: (event: OverlayEvent<PillExtend>) => {
      const pressed = chartLayout(event.chart).pressed;
      const start = pressed.get(event.overlay.id);
      pressed.delete(event.overlay.id);
      const d = event.overlay.extendData;
      const price = event.overlay.points[0]?.value;
      if (!d?.dragHandler || price === undefined || start === undefined) return;
      if (Math.abs(price - start) > 2 ** -52) d.dragHandler(price);
    },
    onRemoved: ({ chart, overlay }) => {
      chartLayout(chart).labels.delete(overlay.id);
      chartLayout(chart).pressed.delete(overlay.id);
      if (chartLayout(chart).hover?.id === overlay.id) chartLayout(chart).hover = null;
    },
  });

  registerOverlay<ListingExtend>({
    name: 'kline-listing-mark',
    totalStep: 2,
    lock: true,
    zLevel: 10,
    needDefaultPointFigure: false,
    needDefaultXAxisFigure: false,
    needDefaultYAxisFigure: false,
    createPointFigures: ({ overlay, coordinates, bounding }) => {
      const x = coordinates[0]?.x;
      if (x === undefined) return [];
      const d = overlay.extendData;
      return [
        { type: 'line', attrs: { coordinates: [{ x, y: 0 }, { x, y: bounding.height }] }, styles: { style: 'dashed', size: 1, color: d.color, dashedValue: [4, 4] }, ignoreEvent: true },
        { type: 'text', attrs: { x: x + 4, y: 4, text: d.label, align: 'left', baseline: 'top' }, styles: { color: d.color, size: 11, backgroundColor: 'transparent', borderSize: 0, paddingLeft: 0, paddingRight: 0, paddingTop: 0, paddingBottom: 0 }, ignoreEvent: true },
      ];
    },
  });

  registerOverlay<AnnotationExtend>({
    name: 'kline-simple-annotation',
    totalStep: 2,
    lock: true,
    zLevel: -10,
    needDefaultPointFigure: false,
    needDefaultXAxisFigure: false,
    needDefaultYAxisFigure: false,
    createPointFigures: ({ chart, overlay, coordinates, bounding }) => {
      const c = coordinates[0];
      if (!c) return [];
      const d = overlay.extendData;
      const y = c.y - bounding.height * 0.08 - d.stackIndex * 24;
      const marker: Figure[] = [
        { key: 'marker', type: 'circle', attrs: { x: c.x, y, r: 8 }, styles: { style: 'fill', color: d.color } },
        { key: 'marker', type: 'text', attrs: { x: c.x, y, text: d.label, align: 'center', baseline: 'middle' }, styles: { color: SCALE.gray0, size: 10, backgroundColor: 'transparent', borderSize: 0, paddingLeft: 0, paddingRight: 0, paddingTop: 0, paddingBottom: 0 } },
      ];
      const hovered = chartLayout(chart).hover?.id === overlay.id && d.tooltip;
      return (hovered ? [...marker, ...tooltipFigures(d.tooltip, { x: c.x - 8, width: 16, top: y - 8, bottom: y + 8 }, bounding.width)] : marker) as never;
    },
    onMouseMove: (event: OverlayEvent<AnnotationExtend>) => hoverOverlay(event, event.figure?.key ?? null, markerHasTooltip),
    onMouseLeave: (event: OverlayEvent<AnnotationExtend>) => hoverOverlay(event, null, markerHasTooltip),
  });
}
