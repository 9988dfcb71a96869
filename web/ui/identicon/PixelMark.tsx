import { useMemo } from 'react';
import { cellOrigin, pixelMark } from './pixel_mark';

const OFF_OPACITY = 0.16;

/** The address identicon; its changing cells flip while the mark is hovered or its link is focused. */
export function PixelMark({ address, size = 24, className }: { address: string; size?: number; className?: string }) {
  const { tint, cells, changing } = useMemo(() => pixelMark(address), [address]);
  const changingSet = new Set(changing);
  const cell = (i: number, on: boolean) => {
    const [x, y] = cellOrigin(i);
    return <rect key={i} x={x} y={y} width="2" height="2" opacity={on ? 1 : OFF_OPACITY} />;
  };
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 36 36"
      shapeRendering="crispEdges"
      aria-hidden
      data-tint={tint}
      className={`kit-pixel-mark fill-mark-${tint} ${className ?? ''}`}
    >
      <g>{cells.map((on, i) => (changingSet.has(i) ? null : cell(i, on)))}</g>
      <g className="pm-normal">{changing.map((i) => cell(i, cells[i]!))}</g>
      <g className="pm-shifted">{changing.map((i) => cell(i, !cells[i]))}</g>
    </svg>
  );
}
PixelMark.displayName = 'PixelMark';
