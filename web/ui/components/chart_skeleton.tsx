// The faint placeholder chart shown while a chart loads and behind chart empty states.
import { useId, type CSSProperties } from 'react';

export type ChartSkeletonKind = 'line' | 'bars' | 'candles' | 'blocks';

/** Bar i of the "bars" kind: 22 + ((i x 53) mod 61) percent of the area. */
export const barHeights = (): number[] => Array.from({ length: 18 }, (_, i) => 22 + ((i * 53) % 61));

export interface CandleShape {
  middle: number;
  body: number;
  wick: number;
}

export const candleShapes = (): CandleShape[] =>
  Array.from({ length: 22 }, (_, i) => {
    const body = 10 + ((i * 37) % 17);
    return { middle: 50 + 16 * Math.sin(0.55 * i), body, wick: body + 10 + ((i * 23) % 12) };
  });

/** Mulberry32: a 32-bit seeded generator of numbers in [0, 1). */
export function mulberry32(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The 96 points of the "line" kind in its 100 x 40 view box. */
export function linePoints(): [number, number][] {
  const random = mulberry32(7);
  let step = 0;
  let level = 0;
  const levels: number[] = [];
  for (let i = 0; i < 96; i++) {
    step = step * 0.74 + (random() - 0.5) * 0.06;
    level += step + 0.0016;
    levels.push(level);
  }
  const min = Math.min(...levels);
  const span = Math.max(...levels) - min || 1;
  return levels.map((l, i) => [(i / 95) * 100, 34 - ((l - min) / span) * 27]);
}

// 4 x 3 grid: column and row spans of the seven tiles
export const BLOCK_TILES: readonly [number, number][] = [
  [2, 2],
  [1, 1],
  [1, 1],
  [1, 2],
  [1, 1],
  [1, 1],
  [2, 1],
];

const LINE_PATH = (() => {
  const points = linePoints();
  return points.map(([x, y], i) => `${i === 0 ? 'M' : 'L'}${x.toFixed(2)} ${y.toFixed(2)}`).join(' ');
})();

export interface ChartSkeletonProps {
  kind?: ChartSkeletonKind;
  still?: boolean;
  settled?: boolean;
  axes?: boolean;
  className?: string;
}

const delay = (i: number): CSSProperties => ({ animationDelay: `${i * 0.12}s` });

export function ChartSkeleton({ kind = 'line', still = false, settled = false, axes = true, className }: ChartSkeletonProps) {
  const withAxes = axes && kind !== 'blocks';
  const labelWidth = kind === 'candles' ? 64 : 48;
  const uid = useId().replace(/[^a-zA-Z0-9_-]/g, '');
  const dots = `kit-chart-dots-${uid}`;
  const fade = `kit-chart-fade-${uid}`;
  const mask = `kit-chart-mask-${uid}`;
  return (
    <div
      aria-hidden
      data-kind={kind}
      className={`relative h-full w-full overflow-hidden text-ink ${still ? 'kit-chart-still' : ''} ${settled ? 'kit-chart-settled' : ''} ${className ?? ''}`}
    >
      <div className="absolute inset-0" style={withAxes ? { right: labelWidth, bottom: 22 } : undefined}>
        {withAxes &&
          [25, 50, 75].map((p) => <div key={p} className="absolute inset-x-0 border-t border-ink/5" style={{ top: `${p}%` }} />)}
        {kind === 'bars' && (
          <div className="absolute inset-0 flex items-end" style={{ gap: 6 }}>
            {barHeights().map((h, i) => (
              <div key={i} data-bar className="kit-chart-el flex-1 rounded-t-seam bg-ink/[0.07]" style={{ height: `${h}%`, ...delay(i) }} />
            ))}
          </div>
        )}
        {kind === 'candles' && (
          <div className="absolute inset-0 flex" style={{ gap: 5 }}>
            {candleShapes().map((c, i) => (
              <div key={i} className="kit-chart-el relative flex-1" style={delay(i)}>
                <div className="absolute left-1/2 w-px -translate-x-1/2 bg-ink/[0.08]" style={{ top: `${c.middle - c.wick / 2}%`, height: `${c.wick}%` }} />
                <div className="absolute inset-x-0 rounded-seam bg-ink/[0.08]" style={{ top: `${c.middle - c.body / 2}%`, height: `${c.body}%` }} />
              </div>
            ))}
          </div>
        )}
        {kind === 'line' && (
          <svg className="absolute inset-0 h-full w-full" viewBox="0 0 100 40" preserveAspectRatio="none">
            <defs>
              <pattern id={dots} width="4" height="4" patternUnits="userSpaceOnUse">
                <circle cx="1" cy="1" r="0.5" fill="currentColor" />
              </pattern>
              <linearGradient id={fade} x1="0" y1="0" x2="0" y2="1">
                <stop offset="0" stopColor="#fff" stopOpacity="1" />
                <stop offset="0.45" stopColor="#fff" stopOpacity="0.45" />
                <stop offset="0.88" stopColor="#fff" stopOpacity="0" />
              </linearGradient>
              <mask id={mask}>
                <rect width="100" height="40" fill={`url(#${fade})`} />
              </mask>
            </defs>
            <path d={`${LINE_PATH} L100 40 L0 40 Z`} fill={`url(#${dots})`} opacity="0.22" mask={`url(#${mask})`} />
            <path
              className="kit-chart-el kit-chart-line"
              style={{ animationDelay: '1.1s' }}
              pathLength={1}
              d={LINE_PATH}
              fill="none"
              stroke="currentColor"
              strokeOpacity="0.3"
              strokeWidth="1.5"
              strokeLinecap="round"
              strokeLinejoin="round"
              vectorEffect="non-scaling-stroke"
            />
          </svg>
        )}
        {kind === 'blocks' && (
          <div className="absolute inset-0 grid grid-cols-4 grid-rows-3" style={{ gap: 5 }}>
            {BLOCK_TILES.map(([c, r], i) => (
              <div key={i} className="kit-chart-el rounded-card bg-ink/[0.06]" style={{ gridColumn: `span ${c}`, gridRow: `span ${r}`, ...delay(i) }} />
            ))}
          </div>
        )}
      </div>
      {withAxes && (
        <>
          <div className="absolute bottom-[22px] right-0 top-0 flex flex-col justify-around pl-2" style={{ width: labelWidth }}>
            {[0, 1, 2, 3].map((i) => (
              <div key={i} className="kit-chart-el h-2 w-3/4 rounded-full bg-ink/[0.06]" style={delay(i)} />
            ))}
          </div>
          <div className="absolute bottom-0 left-0 flex h-[22px] items-center justify-around" style={{ right: labelWidth }}>
            {[0, 1, 2, 3].map((i) => (
              <div key={i} className="kit-chart-el h-2 w-10 rounded-full bg-ink/[0.06]" style={delay(i)} />
            ))}
          </div>
        </>
      )}
    </div>
  );
}
ChartSkeleton.displayName = 'ChartSkeleton';
