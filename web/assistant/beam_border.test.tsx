// @vitest-environment happy-dom
import { render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BeamBorder, beamLayers, OCEAN, type BeamPalette } from './BeamBorder';

const PLAIN: BeamPalette = { spots: OCEAN.spots, hueShift: 0 };
const close = (got: Record<string, unknown>, want: Record<string, number>) => {
  for (const [k, v] of Object.entries(want)) expect(got[k], k).toBeCloseTo(v, 6);
};

describe('glow border layers', () => {
  it.each([
    // size, dark, strength: stroke, inner, bloom
    ['md', true, 0.9, { stroke: 0.234, inner: 0.378, bloom: 0.216 }],
    ['md', false, 0.3, { stroke: 0.036, inner: 0.078, bloom: 0.102 }],
    ['sm', true, 0.85, { stroke: 0.391, inner: 0.204, bloom: 0.323 }],
    ['sm', false, 1, { stroke: 0.12, inner: 0.3, bloom: 0.16 }],
    ['line', true, 1, { stroke: 0.26, inner: 0.42, bloom: 0.24 }],
    ['md', true, 7, { stroke: 0.26, inner: 0.42, bloom: 0.24 }],
    ['md', true, -1, { stroke: 0, inner: 0, bloom: 0 }],
  ] as const)('%s dark=%s at %d', (size, dark, strength, want) => {
    close(beamLayers({ size, dark, active: true, strength, palette: OCEAN }) as never, want);
  });

  it('draws nothing while inactive; the inner shadow is white on dark and black on light', () => {
    const off = beamLayers({ size: 'md', dark: true, active: false, strength: 1, palette: OCEAN });
    expect([off.stroke, off.inner, off.bloom, off.shadowOpacity]).toEqual([0, 0, 0, 0]);
    expect(beamLayers({ size: 'sm', dark: true, active: true, strength: 1, palette: OCEAN }).shadow).toBe('rgba(255, 255, 255, 0.3)');
    expect(beamLayers({ size: 'md', dark: false, active: true, strength: 1, palette: OCEAN }).shadow).toBe('rgba(0, 0, 0, 0.14)');
  });

  it("the palette's saturation wins over the table's; without one the table's applies", () => {
    expect(beamLayers({ size: 'sm', dark: false, active: true, strength: 1, palette: OCEAN }).saturation).toBe(1.05);
    expect(beamLayers({ size: 'sm', dark: false, active: true, strength: 1, palette: PLAIN }).saturation).toBe(1.8);
    expect(beamLayers({ size: 'md', dark: false, active: true, strength: 1, palette: PLAIN, saturation: 2 }).saturation).toBe(2);
  });

  it('the hue sways over the range around the shift: ocean 10 around -12, default 30, "line" at most 13', () => {
    const ocean = beamLayers({ size: 'md', dark: true, active: true, strength: 1, palette: OCEAN });
    expect([ocean.hueFrom, ocean.hueTo]).toEqual([-17, -7]);
    const plain = beamLayers({ size: 'md', dark: true, active: true, strength: 1, palette: PLAIN });
    expect([plain.hueFrom, plain.hueTo]).toEqual([-15, 15]);
    const line = beamLayers({ size: 'line', dark: true, active: true, strength: 1, palette: PLAIN, hueRange: 40 });
    expect([line.hueFrom, line.hueTo, line.duration]).toEqual([-6.5, 6.5, 3.1]);
    expect(beamLayers({ size: 'pulse-inner', dark: true, active: true, strength: 1, palette: OCEAN }).duration).toBe(2.3);
    expect(beamLayers({ size: 'md', dark: true, active: true, strength: 1, palette: OCEAN }).duration).toBe(1.96);
  });
});

describe('glow border motion', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('runs while active and stands still under reduced motion', () => {
    const { getByTestId, unmount } = render(
      <BeamBorder active theme="dark">
        <span />
      </BeamBorder>,
    );
    expect(getByTestId('beam-border').dataset.running).toBe('true');
    unmount();
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: q.includes('reduce'), addEventListener() {}, removeEventListener() {} }));
    const still = render(
      <BeamBorder active theme="dark">
        <span />
      </BeamBorder>,
    );
    expect(still.getByTestId('beam-border').dataset.running).toBeUndefined();
    expect((still.container.querySelector('[data-beam="stroke"]') as HTMLElement).style.animationPlayState).toBe('paused');
  });
});
