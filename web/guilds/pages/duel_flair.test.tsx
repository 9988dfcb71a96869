// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { CLASH_COLUMNS, CLASH_FRAMES, CLASH_ROWS, clashFrame } from './pixel_clash';
import { SplitFlap } from './SplitFlap';

afterEach(cleanup);

describe('the pixel clash', () => {
  const bodies = (f: number, side: 'left' | 'right') => clashFrame(f).filter((c) => c.side === side && !c.spark);
  const edge = (f: number) => ({ leftEnd: Math.max(...bodies(f, 'left').map((c) => c.column)), rightStart: Math.min(...bodies(f, 'right').map((c) => c.column)) });

  it('keeps every cell of every frame inside the grid, once, and the squares never overlap', () => {
    for (let f = 0; f < CLASH_FRAMES + 2; f++) {
      const cells = clashFrame(f);
      for (const c of cells) {
        expect(c.column).toBeGreaterThanOrEqual(0);
        expect(c.column).toBeLessThan(CLASH_COLUMNS);
        expect(c.row).toBeGreaterThanOrEqual(0);
        expect(c.row).toBeLessThan(CLASH_ROWS);
      }
      expect(new Set(cells.map((c) => `${c.column}:${c.row}`)).size).toBe(cells.length);
      expect(bodies(f, 'left')).toHaveLength(16);
      expect(bodies(f, 'right')).toHaveLength(16);
      expect(edge(f).leftEnd).toBeLessThan(edge(f).rightStart);
    }
  });

  it('starts at the edges, closes in frame by frame, touches at the impact and throws sparks of both colours after it', () => {
    expect(edge(0)).toEqual({ leftEnd: 3, rightStart: CLASH_COLUMNS - 4 });
    const gaps = Array.from({ length: CLASH_FRAMES }, (_, f) => edge(f).rightStart - edge(f).leftEnd);
    const impact = gaps.indexOf(1);
    expect(impact).toBeGreaterThan(0);
    expect(gaps.slice(0, impact + 1)).toEqual([...gaps.slice(0, impact + 1)].sort((a, b) => b - a));
    expect(clashFrame(impact).some((c) => c.spark)).toBe(false);
    const sparks = clashFrame(impact + 1).filter((c) => c.spark);
    expect(new Set(sparks.map((c) => c.side))).toEqual(new Set(['left', 'right']));
    // the last frame holds: the squares stay together
    expect(gaps.at(-1)).toBe(1);
  });
});

describe('the split-flap number', () => {
  it('shows at least two digits and drops the old digit only on the tiles that changed', () => {
    const { rerender } = render(<SplitFlap value={9} label="W" testId="flap" />);
    expect(screen.getByTestId('flap').textContent).toBe('09');
    expect(screen.getByTestId('flap').querySelectorAll('.gd-flap-leaf')).toHaveLength(0);
    rerender(<SplitFlap value={10} label="W" testId="flap" />);
    expect(screen.getByTestId('flap').textContent).toBe('10');
    expect([...screen.getByTestId('flap').querySelectorAll('.gd-flap-leaf')].map((l) => l.getAttribute('data-digit'))).toEqual(['0', '9']);
    for (const leaf of screen.getByTestId('flap').querySelectorAll('.gd-flap-leaf')) fireEvent.animationEnd(leaf);
    expect(screen.getByTestId('flap').querySelectorAll('.gd-flap-leaf')).toHaveLength(0);
    rerender(<SplitFlap value={11} label="W" testId="flap" />);
    // the tens stay at 1: only the ones tile falls again, from 0
    expect([...screen.getByTestId('flap').querySelectorAll('.gd-flap-leaf')].map((l) => l.getAttribute('data-digit'))).toEqual(['0']);
    rerender(<SplitFlap value={123} label="W" testId="flap" />);
    expect(screen.getByTestId('flap').textContent).toBe('123');
  });
});
