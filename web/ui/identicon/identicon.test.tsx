// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { markTintIndex, pixelMark, pixelMarkFromHash } from './pixel_mark';
import { PixelMark } from './PixelMark';

afterEach(cleanup);

/** A generator that hands out the given numbers, then zeros. */
const scripted = (values: number[]) => {
  let i = 0;
  return () => values[i++] ?? 0;
};

describe('identicon', () => {
  it.each([
    // the hash reads UTF-16 units: over code points the first three would be 7, 2 and 1
    ['0x😀', 0],
    ['a😀b', 1],
    ['0xabc😀', 6],
    ['0x52908400098527886e0f7030069857d2e4169ee7', 6],
  ])('keeps the tint %j has always had', (address, tint) => {
    expect(markTintIndex(address)).toBe(tint);
    expect(pixelMark(address).tint).toBe(tint);
  });

  it('the same address in any letter case gives the same mark and tint', () => {
    const lower = '0x52908400098527886e0f7030069857d2e4169ee7';
    const mixed = '0x52908400098527886E0F7030069857D2E4169EE7';
    expect(pixelMark(mixed)).toEqual(pixelMark(lower));
    expect(markTintIndex(mixed)).toBe(markTintIndex(lower));
    expect(markTintIndex(lower)).toBe(pixelMark(lower).tint);
  });

  it('rows mirror their first four cells; the generator draws five numbers a row above 0.58', () => {
    const values = [0.9, 0.1, 0.59, 0.58, 0.99, ...Array(40).fill(0)];
    const { cells } = pixelMarkFromHash(0, scripted(values));
    expect(cells.slice(0, 9)).toEqual([true, false, true, false, true, false, true, false, true]);
    expect(cells.slice(9).some(Boolean)).toBe(false);
  });

  it('a generator that lights nothing shows exactly the centre cell, and no cells change', () => {
    const model = pixelMarkFromHash(4, () => 0);
    expect(model.cells.flatMap((on, i) => (on ? [i] : []))).toEqual([40]);
    // row (4 mod 9) + e: row 4 is the only row with a difference: columns 3 and 4 -> none of c = 0..2
    expect(model.changing).toEqual([]);
    expect(model.tint).toBe(4);
  });

  it('changing cells come from the first row from (h mod 9) on with a difference in columns 0..2', () => {
    // h = 11 -> start at row 2; row 2 is blank, row 3 has cells 0 on, 1 off
    const values = [...Array(15).fill(0), 0.9, 0, 0, 0, 0, ...Array(25).fill(0)];
    const model = pixelMarkFromHash(11, scripted(values));
    expect(model.changing).toEqual([27, 28, 35, 34]);
  });

  it('draws on cells at full opacity, off at 0.16, the changing ones twice with states swapped', () => {
    const address = '0xabc';
    const model = pixelMark(address);
    const { container } = render(<PixelMark address={address} size={32} />);
    const svg = container.querySelector('svg')!;
    expect(svg.getAttribute('viewBox')).toBe('0 0 36 36');
    expect(svg.classList.contains(`fill-mark-${model.tint}`)).toBe(true);
    expect(svg.querySelectorAll('rect')).toHaveLength(81 + model.changing.length);
    const normal = [...svg.querySelectorAll('.pm-normal rect')].map((r) => r.getAttribute('opacity'));
    const shifted = [...svg.querySelectorAll('.pm-shifted rect')].map((r) => r.getAttribute('opacity'));
    expect(normal).toEqual(model.changing.map((i) => (model.cells[i] ? '1' : '0.16')));
    expect(shifted).toEqual(model.changing.map((i) => (model.cells[i] ? '0.16' : '1')));
    const first = svg.querySelector('rect')!;
    expect([first.getAttribute('x'), first.getAttribute('y')]).toEqual(['5', '5']);
  });
});
