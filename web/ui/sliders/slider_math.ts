// Geometry, snapping and colour of the kit's sliders, kept free of React so every rule is checked
// by a table of cases.
import { sanitizeNumericInput } from '../../core/state/calc/amounts';

/**
 * The typed percentage of the percentage slider's field: whole digits only (at most 16), as the
 * amount sanitiser takes them; null when the text is refused and must change nothing.
 */
export function typedPercentage(text: string): number | null {
  const clean = sanitizeNumericInput(text, 0);
  if (clean === null) return null;
  return clean === '' ? 0 : Number(clean);
}

export interface SnapTune {
  safeArea: number;
  trackHeight: number;
  insetX: number;
  insetY: number;
  fillOpacity: number;
  thumbWidth: number;
  thumbHeight: number;
  hoverScale: number;
  dragScale: number;
  hoverProximity: number;
  mainDot: number;
  subDot: number;
  mainDotOpacity: number;
  subDotOpacity: number;
  subdivisions: number;
  magnetRadiusPct: number;
  glide: number;
}

export const DEFAULT_SNAP_TUNE: SnapTune = {
  safeArea: 40,
  trackHeight: 10,
  insetX: 5.5,
  insetY: 2,
  fillOpacity: 0.8,
  thumbWidth: 8,
  thumbHeight: 20,
  hoverScale: 1.2,
  dragScale: 1.3,
  hoverProximity: 50,
  mainDot: 6,
  subDot: 3,
  mainDotOpacity: 0.15,
  subDotOpacity: 0.1,
  subdivisions: 4,
  magnetRadiusPct: 5,
  glide: 130,
};

/** A gesture counts as a drag once the pointer has moved this far sideways from the press. */
export const DRAG_THRESHOLD_PX = 3;

export const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** Rounds to a multiple of `step` counted from `min`, without the binary noise of 0.1-steps. */
export function roundToStep(value: number, step: number, min = 0): number {
  if (!(step > 0)) return value;
  const steps = Math.round((value - min) / step);
  return roundTo6(min + steps * step);
}

export const roundTo6 = (value: number) => Math.round(value * 1e6) / 1e6;

/** The fraction of the range a value sits at (a range of 0 counts as 1). */
export function valueFraction(value: number, min: number, max: number): number {
  const range = max - min || 1;
  return clamp((value - min) / range, 0, 1);
}

/** The x offset inside the track box at which a fraction is drawn. */
export const fractionX = (fraction: number, width: number, insetX: number) => insetX + fraction * (width - 2 * insetX);

export interface TrackBox {
  left: number;
  width: number;
}

/** The value under a pointer at client x, measured against the track box taken at the press. */
export function pointerValue(x: number, box: TrackBox, min: number, max: number, insetX: number): number {
  const usable = box.width - 2 * insetX;
  const fraction = usable > 0 ? clamp((x - (box.left + insetX)) / usable, 0, 1) : 0;
  return min + fraction * (max - min);
}

export interface Snap {
  value: number;
  main: boolean;
}

/** Main snaps (default: min, the quarters and max) with `subdivisions` - 1 sub-snaps in each gap. */
export function buildSnaps(min: number, max: number, mainSnaps: readonly number[] | undefined, subdivisions: number): Snap[] {
  const range = max - min;
  const mains = [...new Set(mainSnaps ?? [min, min + range * 0.25, min + range * 0.5, min + range * 0.75, max])].sort((a, b) => a - b);
  const snaps: Snap[] = mains.map((value) => ({ value, main: true }));
  for (let i = 0; i + 1 < mains.length; i++) {
    const from = mains[i] as number;
    const gap = (mains[i + 1] as number) - from;
    for (let k = 1; k < subdivisions; k++) snaps.push({ value: roundTo6(from + (gap * k) / subdivisions), main: false });
  }
  return snaps.sort((a, b) => a.value - b.value);
}

const nearest = (snaps: readonly Snap[], value: number) =>
  snaps.reduce<Snap | undefined>((best, snap) => (best === undefined || Math.abs(snap.value - value) < Math.abs(best.value - value) ? snap : best), undefined);

/** The value a drag sets: the nearest main snap when it lies within the magnet, else the value on the step grid. */
export function dragValue(raw: number, snaps: readonly Snap[], min: number, max: number, step: number, magnetRadiusPct: number): number {
  const main = nearest(snaps.filter((s) => s.main), raw);
  const radius = ((max - min) * magnetRadiusPct) / 100;
  if (main && Math.abs(main.value - raw) <= radius) return main.value;
  return roundToStep(raw, step, min);
}

/** The value a tap sets: the nearest of all snaps, or with a ruler the value on the ruler's grid. */
export function tapValue(raw: number, snaps: readonly Snap[], min: number, max: number, rulerStep: number | undefined): number {
  if (rulerStep !== undefined) return clamp(roundToStep(raw, rulerStep, 0), min, max);
  return nearest(snaps, raw)?.value ?? raw;
}

/** Rule of every write: 6 decimals, within the range, and only when it changes the value. */
export function settleValue(next: number, current: number, min: number, max: number): number | null {
  const value = clamp(roundTo6(next), min, max);
  return value === current ? null : value;
}

/** Scale of the thumb while hovering: it grows as the pointer comes within `hoverProximity` px. */
export const hoverThumbScale = (distance: number, tune: Pick<SnapTune, 'hoverScale' | 'hoverProximity'>) =>
  1 + (tune.hoverScale - 1) * clamp(1 - distance / tune.hoverProximity, 0, 1);

/** Size of a main dot: up to half again as large as the thumb reaches it. */
export const mainDotSize = (snapFraction: number, thumbFraction: number, tune: Pick<SnapTune, 'mainDot' | 'magnetRadiusPct'>) =>
  tune.mainDot * (1 + 0.5 * clamp(1 - Math.abs(snapFraction - thumbFraction) / (tune.magnetRadiusPct / 100), 0, 1));

// ---- colour ramp --------------------------------------------------------------------------------

export type RampStop = readonly [fraction: number, red: number, green: number, blue: number];
export type Rgb = readonly [number, number, number];

export const FALLBACK_BUY_RGB: Rgb = [29, 234, 153];
export const FALLBACK_SELL_RGB: Rgb = [255, 70, 92];
const AMBER: Rgb = [245, 200, 60];

/** Reads "r, g, b" as three numbers; null when the text does not hold exactly three. */
export function parseRgbTriple(text: string | null | undefined): Rgb | null {
  const parts = (text ?? '').split(',').map((p) => p.trim());
  if (parts.length !== 3 || parts.some((p) => p === '' || !Number.isFinite(Number(p)))) return null;
  return parts.map(Number) as unknown as Rgb;
}

export const defaultRamp = (buy: Rgb, sell: Rgb): RampStop[] => [
  [0, ...buy],
  [0.5, ...AMBER],
  [1, ...sell],
];

/** The colour at a fraction, interpolated channel by channel between the two enclosing stops. */
export function rampColour(stops: readonly RampStop[], fraction: number): Rgb {
  const sorted = [...stops].sort((a, b) => a[0] - b[0]);
  const first = sorted[0];
  const last = sorted[sorted.length - 1];
  if (!first || !last) return [0, 0, 0];
  if (fraction <= first[0]) return [first[1], first[2], first[3]];
  if (fraction >= last[0]) return [last[1], last[2], last[3]];
  for (let i = 0; i + 1 < sorted.length; i++) {
    const a = sorted[i] as RampStop;
    const b = sorted[i + 1] as RampStop;
    if (fraction >= a[0] && fraction <= b[0]) {
      const t = b[0] === a[0] ? 0 : (fraction - a[0]) / (b[0] - a[0]);
      return [1, 2, 3].map((c) => Math.round((a[c] as number) + ((b[c] as number) - (a[c] as number)) * t)) as unknown as Rgb;
    }
  }
  return [last[1], last[2], last[3]];
}

// ---- ruler --------------------------------------------------------------------------------------

export const RULER_SPACING = 38;

export interface RulerLabel {
  value: number;
  /** px from the pointer */
  offset: number;
  text: string;
  focus: boolean;
  fontSize: number;
  opacity: number;
  weight: number;
}

const labelText = (value: number) => (Number.isInteger(value) ? String(value) : value.toFixed(1));

/**
 * The ruler's labels around the pointer: every half value within reach, sized and faded by their
 * distance (in half steps) from the reference value; with a step below 0.5 a separate focus label
 * sits at the pointer and no grid label is the focus.
 */
export function rulerLabels(opts: {
  pointer: number;
  pointerX: number;
  trackWidth: number;
  min: number;
  max: number;
  rulerStep: number;
  suffix: string;
}): { labels: RulerLabel[]; focusLabel: RulerLabel | null } {
  const { pointer, pointerX, trackWidth, min, max, rulerStep, suffix } = opts;
  const reference = clamp(roundToStep(pointer, rulerStep, 0), min, max);
  const fine = rulerStep < 0.5;
  const k = Math.ceil(trackWidth / RULER_SPACING) + 1;
  const from = Math.max(min, Math.floor(pointer) - k);
  const to = Math.min(max, Math.ceil(pointer) + k);
  const labels: RulerLabel[] = [];
  for (let twice = Math.ceil(from * 2); twice <= Math.floor(to * 2); twice++) {
    const value = twice / 2;
    const offset = (value - pointer) * RULER_SPACING;
    const x = pointerX + offset;
    if (x < 0 || x > trackWidth) continue;
    const d = Math.round(Math.abs(value - (fine ? pointer : reference)) * 2);
    if (fine && d === 0) continue;
    const half = !Number.isInteger(value);
    const focus = d === 0;
    let fontSize = 7;
    let opacity = 0.3 - (0.18 * Math.min(Math.max(d - 2, 0), 6)) / 6;
    if (focus) {
      fontSize = 10.5;
      opacity = 0.85;
    } else if (d === 1) {
      fontSize = 8.5;
      opacity = 0.5;
    }
    if (half && !focus) opacity *= 0.6;
    labels.push({ value, offset, text: focus ? labelText(value) + suffix : labelText(value), focus, fontSize, opacity, weight: focus ? 550 : 450 });
  }
  const focusLabel = fine
    ? { value: reference, offset: 0, text: reference.toFixed(1) + suffix, focus: true, fontSize: 10.5, opacity: 0.85, weight: 550 }
    : null;
  return { labels, focusLabel };
}

// ---- leverage ------------------------------------------------------------------------------------

/** Main snaps of the leverage dialog for a maximum leverage. */
export function leverageSnapPoints(maxLeverage: number): number[] {
  const m = maxLeverage;
  const inner: number[] = [];
  if (m >= 20) {
    for (let v = 10; v <= m; v += 10) inner.push(v);
  } else {
    for (const q of [0.25, 0.5, 0.75]) inner.push(Math.round(1 + (m - 1) * q));
  }
  const points = [1, ...inner.filter((v) => v > 1 && v < m), m];
  return [...new Set(points)].sort((a, b) => a - b);
}
