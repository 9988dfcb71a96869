import { useState, type CSSProperties } from 'react';
import { tr } from '../i18n';

export type MatrixPattern = 'pending' | 'filled' | 'open' | 'partial' | 'failed' | 'solid';
export type DotColor = 'gray' | 'blue' | 'green' | 'red' | 'orange' | 'white';
export type DotSize = 'xs' | 'sm' | 'md';

const DOT_COLOR: Record<DotColor, string> = {
  gray: 'var(--color-muted)',
  blue: 'var(--color-link)',
  green: 'var(--color-up)',
  red: 'var(--color-down)',
  orange: 'var(--color-warn)',
  white: 'var(--color-ink)',
};
const DOT_PX: Record<DotSize, number> = { xs: 2, sm: 3, md: 4 };

// cells 0..8 row by row; 1 = lit
const MATRIX: Record<Exclude<MatrixPattern, 'pending'>, readonly number[]> = {
  filled: [1, 1, 1, 1, 1, 1, 1, 1, 1],
  solid: [1, 1, 1, 1, 1, 1, 1, 1, 1],
  open: [1, 1, 1, 1, 0, 1, 1, 1, 1],
  partial: [0, 0, 0, 1, 1, 0, 1, 1, 1],
  failed: [1, 0, 1, 0, 1, 0, 1, 0, 1],
};
// the pending pattern walks the ring clockwise
const RING_ORDER = [0, 1, 2, 5, 8, 7, 6, 3];

export function MatrixLoader({ pattern = 'solid', color = 'gray', size = 'xs' }: { pattern?: MatrixPattern; color?: DotColor; size?: DotSize }) {
  const px = DOT_PX[size];
  return (
    <span aria-hidden data-pattern={pattern} className="inline-grid shrink-0 grid-cols-3" style={{ gap: px / 2, color: DOT_COLOR[color] }}>
      {Array.from({ length: 9 }, (_, i) => {
        const style: CSSProperties = { width: px, height: px, background: 'currentColor', borderRadius: px / 4 };
        let className = '';
        if (pattern === 'pending') {
          const step = RING_ORDER.indexOf(i);
          if (step < 0) style.opacity = 0.2;
          else {
            className = 'kit-dot-anim';
            style.animationDelay = `${step * 0.15}s`;
          }
        } else {
          style.opacity = MATRIX[pattern][i] ? 1 : pattern === 'solid' ? 1 : 0.18;
        }
        return <span key={i} className={className} style={style} />;
      })}
    </span>
  );
}
MatrixLoader.displayName = 'MatrixLoader';

/** Cascade order of the 2 x 4 grid (row by row). */
export const CASCADE_ORDER: readonly number[] = [1, 4, 2, 5, 3, 6, 7, 8];

export function CascadeLoader({
  animated = true,
  variant = 'cascade',
  color = 'gray',
  size = 'xs',
}: {
  animated?: boolean;
  variant?: 'cascade' | 'spinner' | 'queue';
  color?: DotColor;
  size?: DotSize;
}) {
  const px = DOT_PX[size];
  const step = variant === 'spinner' ? 0.1 : variant === 'queue' ? 0.2 : 0.12;
  return (
    <span aria-hidden data-variant={variant} className="inline-grid shrink-0 grid-cols-4" style={{ gap: px / 2, color: DOT_COLOR[color] }}>
      {CASCADE_ORDER.map((n, i) => (
        <span
          key={i}
          data-order={n}
          className={animated ? 'kit-dot-anim' : ''}
          style={{ width: px, height: px, background: 'currentColor', borderRadius: px / 4, animationDelay: animated ? `${(n - 1) * step}s` : undefined, opacity: animated ? undefined : 0.6 }}
        />
      ))}
    </span>
  );
}
CascadeLoader.displayName = 'CascadeLoader';

// A 16 x 16 pixel ring drawn in our own pixel art; the lit arc runs round it.
const RING_CELLS: readonly [number, number][] = (() => {
  const cells: [number, number][] = [];
  for (let y = 0; y < 16; y++)
    for (let x = 0; x < 16; x++) {
      const d = Math.hypot(x - 7.5, y - 7.5);
      if (d > 4.6 && d < 7.4) cells.push([x, y]);
    }
  return cells.sort((a, b) => Math.atan2(a[1] - 7.5, a[0] - 7.5) - Math.atan2(b[1] - 7.5, b[0] - 7.5));
})();

/** Full-screen, centred 128 px pixel-art loader. */
export function LoadingIndicator() {
  const label = tr('loading', 'Loading');
  return (
    <div role="status" aria-label={label} className="fixed inset-0 z-50 flex items-center justify-center bg-bg">
      <svg width="128" height="128" viewBox="0 0 16 16" shapeRendering="crispEdges" className="text-ink">
        {RING_CELLS.map(([x, y], i) => (
          <rect key={i} x={x} y={y} width="1" height="1" fill="currentColor" className="kit-dot-anim" style={{ animationDelay: `${(i / RING_CELLS.length) * 1.2}s` }} />
        ))}
      </svg>
    </div>
  );
}
LoadingIndicator.displayName = 'LoadingIndicator';

// Skeleton phases: each new block takes the next of 16 offsets of 0.125 s, so neighbours never pulse together.
let phaseCounter = 0;
export const SKELETON_PHASES = 16;
export const SKELETON_PHASE_STEP_S = 0.125;
export function nextSkeletonPhase(): number {
  const phase = (phaseCounter % SKELETON_PHASES) * SKELETON_PHASE_STEP_S;
  phaseCounter += 1;
  return phase;
}

function usePhase() {
  const [phase] = useState(nextSkeletonPhase);
  return { animationDelay: `-${phase}s` };
}

export function Skeleton({ className }: { className?: string }) {
  const style = usePhase();
  return <span aria-hidden data-skeleton className={`kit-skeleton block h-3 rounded-full bg-elevated ${className ?? ''}`} style={style} />;
}
Skeleton.displayName = 'Skeleton';

export function SkeletonParagraph({ className }: { className?: string }) {
  return (
    <div aria-hidden className={`flex flex-col gap-2 ${className ?? ''}`}>
      {['w-1/2', 'w-full', 'w-4/5', 'w-2/3'].map((w) => (
        <Skeleton key={w} className={w} />
      ))}
    </div>
  );
}
SkeletonParagraph.displayName = 'SkeletonParagraph';

export function SkeletonRectangle({ className }: { className?: string }) {
  return <span aria-hidden className={`kit-sheen relative block overflow-hidden rounded-card bg-fill ${className ?? ''}`} />;
}
SkeletonRectangle.displayName = 'SkeletonRectangle';
