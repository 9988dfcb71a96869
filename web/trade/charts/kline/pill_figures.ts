// The figures of one pill overlay: its line across the chart, its segments and action buttons,
// and its price-axis label. Pure: the overlay template only positions and hands these on.
import { actionSegmentWidth, PILL, segmentWidth } from '../model/pill_layout';

export const SCALE = {
  black: '#000000',
  gray0: '#F3F3F3',
  gray1: '#E6E6E7',
  gray3: '#B5B5B8',
  gray4: '#9B9B9E',
  gray5: '#828285',
  gray7: '#5C5C60',
  gray9: '#2B2B30',
  gray10: '#1F1F24',
  gray12: '#06060C',
  green5: '#32D695',
  red5: '#FF4C61',
  red7: '#FF384F',
  orange5: '#FF9C1A',
  orange7: '#FF9100',
  blue5: '#7D9CFF',
  blue7: '#5E85FF',
} as const;

export type PillOverlayType = 'order' | 'position' | 'liquidation' | 'mark';
export type PillActionType = 'cancel' | 'close' | 'reverse';
export type PillSegment = 'pill1' | 'pill2' | 'pill3';

export interface PillData {
  pill1?: string;
  pill2?: string;
  pill3?: string;
  lineColor: string;
  textColor?: string;
  priceText: string;
  secondaryText?: string;
  secondaryTextColor?: string;
  axisFillColor?: string;
  overlayType: PillOverlayType;
  orderStyle?: 'stop' | 'limit';
  actions?: { type: PillActionType; text: string }[];
  tooltips?: Partial<Record<PillSegment | PillActionType, string>>;
}

export interface Figure {
  key: string;
  type: 'line' | 'rect' | 'text' | 'circle';
  attrs: Record<string, unknown>;
  styles?: Record<string, unknown>;
  ignoreEvent?: boolean;
}

interface SegmentStyle {
  fill: string;
  text: string;
  border?: string;
}

function segmentStyles(d: PillData): Record<PillSegment, SegmentStyle> {
  const line = d.lineColor;
  if (d.overlayType === 'position')
    return { pill1: { fill: SCALE.gray3, text: SCALE.gray7, border: line }, pill2: { fill: SCALE.black, text: SCALE.gray0, border: line }, pill3: { fill: SCALE.gray0, text: SCALE.gray7 } };
  if (d.overlayType === 'liquidation') {
    const s = { fill: SCALE.gray12, text: SCALE.gray4, border: line };
    return { pill1: s, pill2: s, pill3: s };
  }
  if (d.overlayType === 'order' && d.orderStyle === 'limit')
    return { pill1: { fill: SCALE.black, text: SCALE.gray3, border: line }, pill2: { fill: SCALE.black, text: SCALE.gray3 }, pill3: { fill: SCALE.blue7, text: SCALE.gray0 } };
  return { pill1: { fill: SCALE.gray3, text: SCALE.gray7, border: line }, pill2: { fill: SCALE.black, text: SCALE.gray0 }, pill3: { fill: SCALE.blue7, text: SCALE.gray0 } };
}

function actionStyle(type: PillActionType): SegmentStyle {
  if (type === 'reverse') return { fill: SCALE.gray10, text: SCALE.orange7, border: 'line' };
  if (type === 'close') return { fill: SCALE.black, text: SCALE.red7 };
  return { fill: SCALE.black, text: SCALE.gray5, border: SCALE.blue5 };
}

/** Total width of a pill's segments and actions. */
export function pillDataWidth(d: PillData, measure?: (t: string) => number): number {
  let w = 0;
  for (const s of ['pill1', 'pill2', 'pill3'] as const) if (d[s]) w += segmentWidth(d[s] as string, measure);
  return w + (d.actions?.length ?? 0) * actionSegmentWidth();
}

/** An icon of 12 px drawn as strokes no thinner than 1.5 px. */
function icon(key: string, type: PillActionType, cx: number, cy: number, color: string): Figure[] {
  const r = 6 * 0.6;
  const stroke = { style: 'solid', size: Math.max(1.5, 12 / 8), color };
  if (type === 'reverse')
    return [
      { key, type: 'line', attrs: { coordinates: [{ x: cx - 2, y: cy + r }, { x: cx - 2, y: cy - r }, { x: cx - 4.5, y: cy - r + 2.5 }] }, styles: stroke },
      { key, type: 'line', attrs: { coordinates: [{ x: cx + 2, y: cy - r }, { x: cx + 2, y: cy + r }, { x: cx + 4.5, y: cy + r - 2.5 }] }, styles: stroke },
    ];
  return [
    { key, type: 'line', attrs: { coordinates: [{ x: cx - r, y: cy - r }, { x: cx + r, y: cy + r }] }, styles: stroke },
    { key, type: 'line', attrs: { coordinates: [{ x: cx - r, y: cy + r }, { x: cx + r, y: cy - r }] }, styles: stroke },
  ];
}

/** The line, segments and actions of a pill whose segments start at `x`, at price line `y`. */
export function pillFigures(d: PillData, x: number, y: number, chartWidth: number, measure?: (t: string) => number): Figure[] {
  const figures: Figure[] = [{ key: 'line', type: 'line', attrs: { coordinates: [{ x: 0, y }, { x: chartWidth, y }] }, styles: { style: 'solid', size: 1, color: d.lineColor }, ignoreEvent: true }];
  const styles = segmentStyles(d);
  const top = y - PILL.segmentHeight / 2;
  let cx = x;
  const framed = d.overlayType === 'order' && d.pill1 && d.pill2;
  const start = x;
  for (const s of ['pill1', 'pill2', 'pill3'] as const) {
    const text = d[s];
    if (!text) continue;
    const w = segmentWidth(text, measure);
    const st = styles[s];
    figures.push({
      key: `segment-${s}`,
      type: 'rect',
      attrs: { x: cx, y: top, width: w, height: PILL.segmentHeight },
      styles: { style: st.border ? 'stroke_fill' : 'fill', color: st.fill, borderColor: st.border ?? st.fill, borderSize: 1, borderRadius: 0 },
    });
    figures.push({
      key: `segment-${s}`,
      type: 'text',
      attrs: { x: cx + w / 2, y, text, align: 'center', baseline: 'middle' },
      styles: { color: st.text, size: 10, family: 'Inter, system-ui, sans-serif', weight: 500, backgroundColor: 'transparent', borderSize: 0, paddingLeft: 0, paddingRight: 0, paddingTop: 0, paddingBottom: 0 },
    });
    cx += w;
  }
  if (framed) {
    const w = segmentWidth(d.pill1 as string, measure) + segmentWidth(d.pill2 as string, measure);
    figures.push({ key: 'frame', type: 'rect', attrs: { x: start, y: top, width: w, height: PILL.segmentHeight }, styles: { style: 'stroke', color: 'transparent', borderColor: d.lineColor, borderSize: 1 }, ignoreEvent: true });
  }
  for (const a of d.actions ?? []) {
    const w = actionSegmentWidth();
    const st = actionStyle(a.type);
    const border = st.border === 'line' ? d.lineColor : st.border;
    figures.push({
      key: `action-${a.type}`,
      type: 'rect',
      attrs: { x: cx, y: top, width: w, height: PILL.segmentHeight },
      styles: { style: border ? 'stroke_fill' : 'fill', color: st.fill, borderColor: border ?? st.fill, borderSize: 1 },
    });
    figures.push(...icon(`action-${a.type}`, a.type, cx + w / 2, y, st.text));
    cx += w;
  }
  if (d.overlayType === 'position' || d.overlayType === 'liquidation') {
    figures.push({ key: 'outline', type: 'rect', attrs: { x: start, y: top, width: cx - start, height: PILL.segmentHeight }, styles: { style: 'stroke', color: 'transparent', borderColor: d.lineColor, borderSize: 1 }, ignoreEvent: true });
  }
  return figures;
}

/** Axis-label size: 7 px per character, 30 to 64 px wide; 16 px high, more with secondary text. */
export function axisLabelSize(d: Pick<PillData, 'priceText' | 'secondaryText'>): { width: number; height: number } {
  const chars = Math.max(d.priceText.length, d.secondaryText?.length ?? 0);
  const width = Math.min(PILL.axisWidth, Math.max(PILL.axisMinWidth, chars * PILL.axisCharWidth + 2 * PILL.axisInnerMargin));
  return { width, height: d.secondaryText ? PILL.secondaryLabelHeight : PILL.axisLabelHeight };
}

/** The label on the price axis, centred on `y` (already de-overlapped). */
export function axisFigures(d: PillData, y: number, axisWidth: number = PILL.axisWidth): Figure[] {
  const { width, height } = axisLabelSize(d);
  const liquidation = d.overlayType === 'liquidation';
  const fill = d.axisFillColor ?? (liquidation ? SCALE.gray12 : d.lineColor);
  const text = d.textColor ?? (liquidation ? SCALE.gray4 : SCALE.gray0);
  const x = width <= axisWidth ? (axisWidth - width) / 2 : axisWidth - width - PILL.axisRightMargin;
  const top = y - height / 2;
  const bordered = d.overlayType === 'position' || liquidation;
  const out: Figure[] = [
    {
      key: 'axis',
      type: 'rect',
      attrs: { x, y: top, width, height },
      styles: { style: bordered ? 'stroke_fill' : 'fill', color: fill, borderColor: d.lineColor, borderSize: 1, borderRadius: 2 },
    },
    { key: 'axis', type: 'text', attrs: { x: x + width / 2, y: top + 8, text: d.priceText, align: 'center', baseline: 'middle' }, styles: { color: text, size: 10, backgroundColor: 'transparent', borderSize: 0, paddingLeft: 0, paddingRight: 0, paddingTop: 0, paddingBottom: 0 } },
  ];
  if (d.secondaryText)
    out.push({
      key: 'axis',
      type: 'text',
      attrs: { x: x + width / 2, y: top + 16 + 5, text: d.secondaryText, align: 'center', baseline: 'middle' },
      styles: { color: d.secondaryTextColor ?? text, size: 9, backgroundColor: 'transparent', borderSize: 0, paddingLeft: 0, paddingRight: 0, paddingTop: 0, paddingBottom: 0 },
    });
  return out;
}

export const PILL_TOOLTIP = { height: 22, padding: 8, gap: 6 } as const;

/** The tooltip text of a hovered figure key ("segment-pill3", "action-cancel"), when it has one. */
export function hoveredTooltipText(d: PillData, key: string | undefined): string | null {
  if (!key) return null;
  const name = key.startsWith('segment-') ? key.slice(8) : key.startsWith('action-') ? key.slice(7) : null;
  return (name && d.tooltips?.[name as PillSegment | PillActionType]) || null;
}

/**
 * The box of a hovered segment's tooltip: 22 px high, the text's width plus 16 px, 6 px above the
 * pill (below it when there is no room above), centred on the segment and kept inside the chart.
 */
export function tooltipFigures(text: string, anchor: { x: number; width: number; top: number; bottom: number }, chartWidth: number, measure?: (t: string) => number): Figure[] {
  const width = (measure ? measure(text) : text.length * PILL.charWidth) + 2 * PILL_TOOLTIP.padding;
  const x = Math.max(0, Math.min(anchor.x + anchor.width / 2 - width / 2, chartWidth - width));
  const above = anchor.top - PILL_TOOLTIP.gap - PILL_TOOLTIP.height;
  const y = above >= 0 ? above : anchor.bottom + PILL_TOOLTIP.gap;
  return [
    { key: 'tooltip', type: 'rect', attrs: { x, y, width, height: PILL_TOOLTIP.height }, styles: { style: 'fill', color: SCALE.gray9, borderRadius: 4 }, ignoreEvent: true },
    {
      key: 'tooltip',
      type: 'text',
      attrs: { x: x + width / 2, y: y + PILL_TOOLTIP.height / 2, text, align: 'center', baseline: 'middle' },
      styles: { color: SCALE.gray1, size: 10, backgroundColor: 'transparent', borderSize: 0, paddingLeft: 0, paddingRight: 0, paddingTop: 0, paddingBottom: 0 },
      ignoreEvent: true,
    },
  ];
}

/** The pill's figures with the tooltip of its hovered segment or action on top. */
export function withHoveredTooltip(figures: Figure[], d: PillData, hoveredKey: string | undefined, chartWidth: number, measure?: (t: string) => number): Figure[] {
  const text = hoveredTooltipText(d, hoveredKey);
  const rect = text ? figures.find((f) => f.key === hoveredKey && f.type === 'rect') : undefined;
  if (!text || !rect) return figures;
  const a = rect.attrs as { x: number; y: number; width: number; height: number };
  return [...figures, ...tooltipFigures(text, { x: a.x, width: a.width, top: a.y, bottom: a.y + a.height }, chartWidth, measure)];
}
