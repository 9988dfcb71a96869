import { describe, expect, it } from 'vitest';
import {
  buildSnaps,
  defaultRamp,
  dragValue,
  FALLBACK_BUY_RGB,
  FALLBACK_SELL_RGB,
  leverageSnapPoints,
  parseRgbTriple,
  pointerValue,
  rampColour,
  roundToStep,
  rulerLabels,
  settleValue,
  tapValue,
} from './slider_math';

describe('leverage snap points', () => {
  it.each([
    [50, [1, 10, 20, 30, 40, 50]],
    [25, [1, 10, 20, 25]],
    [20, [1, 10, 20]],
    [10, [1, 3, 6, 8, 10]],
    [5, [1, 2, 3, 4, 5]],
    [3, [1, 2, 3]],
    [2, [1, 2]],
  ])('maximum %d gives %j', (max, points) => {
    expect(leverageSnapPoints(max)).toEqual(points);
  });
});

describe('snapping', () => {
  const snaps = buildSnaps(0, 100, undefined, 4);

  it('adds three sub-snaps in each gap between the quarters', () => {
    expect(snaps.slice(0, 6)).toEqual([
      { value: 0, main: true },
      { value: 6.25, main: false },
      { value: 12.5, main: false },
      { value: 18.75, main: false },
      { value: 25, main: true },
      { value: 31.25, main: false },
    ]);
    expect(snaps).toHaveLength(17);
  });

  it.each([
    ['tap at 23 picks the nearest snap', tapValue(23, snaps, 0, 100, undefined), 25],
    ['tap at 15 picks a sub-snap', tapValue(15, snaps, 0, 100, undefined), 12.5],
    ['tap with a ruler of step 0.1 keeps the pointer value', tapValue(23.4567, snaps, 0, 100, 0.1), 23.5],
    ['drag to 23 is pulled to 25 by the 5% magnet', dragValue(23, snaps, 0, 100, 1, 5), 25],
    ['drag to 14 stays on the step grid', dragValue(14, snaps, 0, 100, 1, 5), 14],
    ['drag to 19.6 (beyond the magnet) rounds to the step', dragValue(19.6, snaps, 0, 100, 1, 5), 20],
  ])('%s', (_name, got, want) => {
    expect(got).toBe(want);
  });

  it('reads the pointer against the track box and its insets, clamped to the range', () => {
    const box = { left: 100, width: 211 };
    expect(pointerValue(105.5, box, 0, 100, 5.5)).toBe(0);
    expect(pointerValue(105.5 + 50, box, 0, 100, 5.5)).toBe(25);
    expect(pointerValue(50, box, 0, 100, 5.5)).toBe(0);
    expect(pointerValue(900, box, 0, 100, 5.5)).toBe(100);
  });

  it('writes only changed values, rounded to 6 decimals and clamped', () => {
    expect(settleValue(25, 25, 0, 100)).toBeNull();
    expect(settleValue(25.0000001, 25, 0, 100)).toBeNull();
    expect(settleValue(120, 50, 0, 100)).toBe(100);
    expect(settleValue(0.1 + 0.2, 0, 0, 1)).toBe(0.3);
    expect(roundToStep(0.30000000000000004 * 3, 0.1)).toBe(0.9);
  });
});

describe('colour ramp', () => {
  const ramp = defaultRamp(FALLBACK_BUY_RGB, FALLBACK_SELL_RGB);
  it.each([
    [0, [29, 234, 153]],
    [0.25, [137, 217, 107]],
    [0.5, [245, 200, 60]],
    [1, [255, 70, 92]],
    [1.5, [255, 70, 92]],
  ])('at %d', (fraction, rgb) => {
    expect(rampColour(ramp, fraction)).toEqual(rgb);
  });

  it.each([
    ['60, 255, 178', [60, 255, 178]],
    [' 1,2 ,3 ', [1, 2, 3]],
    ['', null],
    ['1, 2', null],
    ['a, b, c', null],
    ['1, 2, 3, 4', null],
  ])('reads %j as a channel triple', (text, want) => {
    expect(parseRgbTriple(text)).toEqual(want);
  });
});

describe('ruler', () => {
  it('focuses the label at the reference value and fades the others by distance', () => {
    const { labels, focusLabel } = rulerLabels({ pointer: 10.2, pointerX: 200, trackWidth: 400, min: 1, max: 50, rulerStep: 1, suffix: 'x' });
    expect(focusLabel).toBeNull();
    const focus = labels.filter((l) => l.focus);
    expect(focus.map((l) => l.text)).toEqual(['10x']);
    const byValue = new Map(labels.map((l) => [l.value, l]));
    expect(byValue.get(10.5)).toMatchObject({ fontSize: 8.5, opacity: 0.3 });
    expect(byValue.get(11)).toMatchObject({ fontSize: 7, opacity: 0.3 });
    expect(byValue.get(13)?.opacity).toBeCloseTo(0.3 - 0.18 * 4 / 6);
    // labels never leave the range or the track
    expect(Math.min(...labels.map((l) => l.value))).toBeGreaterThanOrEqual(5);
    expect(labels.every((l) => 200 + l.offset >= 0 && 200 + l.offset <= 400)).toBe(true);
  });

  it('with a fine step shows a separate focus label with one decimal', () => {
    const { labels, focusLabel } = rulerLabels({ pointer: 3.04, pointerX: 100, trackWidth: 300, min: 0, max: 10, rulerStep: 0.1, suffix: '%' });
    expect(focusLabel?.text).toBe('3.0%');
    expect(labels.some((l) => l.focus)).toBe(false);
  });
});
