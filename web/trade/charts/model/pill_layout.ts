// Geometry of the built-in chart's pills: segment widths, where a pill starts, and price-axis
// labels placed without overlap.

export const PILL = {
  segmentHeight: 20,
  charWidth: 5,
  minSegmentWidth: 10,
  padding: 6,
  /** icon segments: max(20 - 12, 10) */
  actionWidth: Math.max(20 - 12, 10),
  axisLabelHeight: 16,
  axisCharWidth: 7,
  axisMinWidth: 30,
  axisMinAvailable: 12,
  axisRightMargin: 5,
  axisInnerMargin: 4,
  axisWidth: 64,
  secondaryLabelHeight: 16 + 10 + 8,
} as const;

export const segmentWidth = (text: string, measure?: (t: string) => number): number =>
  Math.max(PILL.minSegmentWidth, measure ? measure(text) : text.length * PILL.charWidth) + 2 * PILL.padding;

export const actionSegmentWidth = (): number => PILL.actionWidth + 2 * PILL.padding;

export type PillKind = 'order' | 'position' | 'liquidation' | 'mark';

const ANCHORS: Record<PillKind, number> = { order: 0.7, position: 0.5, liquidation: 0.8, mark: 0.05 };

export interface PillColumn {
  /** widest stop-style order pill, 0 without one */
  stopWidth: number;
  /** widest limit-style order pill, 0 without one */
  limitWidth: number;
}

/** The x where a pill starts. */
export function pillStartX(kind: PillKind, orderStyle: 'stop' | 'limit' | undefined, width: number, chartWidth: number, column: PillColumn | null): number {
  let x: number;
  if (column && (column.stopWidth > 0 || column.limitWidth > 0)) {
    const columnWidth = column.stopWidth > 0 ? column.stopWidth : column.limitWidth;
    if (kind === 'order') x = orderStyle === 'limit' ? columnWidth - width : 0;
    else if (kind === 'position') x = columnWidth + 8;
    else if (kind === 'liquidation') x = 150;
    else x = anchorX(kind, width, chartWidth);
  } else {
    x = anchorX(kind, width, chartWidth);
  }
  return Math.min(Math.max(x, 12), Math.max(12, chartWidth - width));
}

function anchorX(kind: PillKind, width: number, chartWidth: number): number {
  const anchor = ANCHORS[kind];
  const margin = chartWidth < 380 ? 40 : 64;
  if (anchor >= 0.6) return margin;
  if (anchor <= 0.4) return chartWidth - margin - width;
  return chartWidth * 0.4 - width / 2;
}

export interface AxisLabel {
  id: string;
  y: number;
  height: number;
}

const MARGIN = 1;

interface Span {
  top: number;
  bottom: number;
}

const overlaps = (a: Span, b: Span) => a.top < b.bottom + MARGIN && b.top < a.bottom + MARGIN;

/**
 * Centre y of every label so that none overlap: a label keeps its y when free; otherwise, taken in
 * order of y (ties by id), it moves into the nearest free gap (ties: the upper one). The last-price
 * label is reserved first and never moves.
 */
export function placeAxisLabels(labels: readonly AxisLabel[], lastPrice: AxisLabel | null): Map<string, number> {
  const placed = new Map<string, number>();
  const taken: Span[] = [];
  if (lastPrice) {
    taken.push({ top: lastPrice.y - lastPrice.height / 2, bottom: lastPrice.y + lastPrice.height / 2 });
    placed.set(lastPrice.id, lastPrice.y);
  }
  const order = [...labels].sort((a, b) => a.y - b.y || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  for (const l of order) {
    const half = l.height / 2;
    const at = (y: number): Span => ({ top: y - half, bottom: y + half });
    const free = (y: number) => taken.every((s) => !overlaps(at(y), s));
    let y = l.y;
    if (!free(y)) {
      let best: number | null = null;
      for (const s of taken)
        for (const c of [s.top - MARGIN - half, s.bottom + MARGIN + half]) {
          if (!free(c)) continue;
          const d = Math.abs(c - l.y);
          const bd = best === null ? Infinity : Math.abs(best - l.y);
          if (d < bd || (d === bd && best !== null && c < best)) best = c;
        }
      y = best ?? y;
    }
    taken.push(at(y));
    placed.set(l.id, y);
  }
  return placed;
}
