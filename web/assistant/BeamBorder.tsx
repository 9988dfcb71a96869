// The assistant's glowing border: soft coloured spots drifting around the child's edge. It fades in
// while active, and stands still off screen (more than 256 px away) and under reduced motion.
import { useEffect, useRef, useState, type CSSProperties, type ReactElement } from 'react';
import './assistant.css';

export type BeamSize = 'sm' | 'md' | 'line' | 'pulse-outside' | 'pulse-inner';

export interface BeamBorderProps {
  children: ReactElement;
  size?: BeamSize;
  theme?: 'dark' | 'light' | 'auto';
  active?: boolean;
  strength?: number;
  duration?: number;
  hueRange?: number;
  saturation?: number;
  radius?: number;
  className?: string;
}

/** The "ocean" palette: colour, position and size of each spot. */
const OCEAN: readonly [string, string, string][] = [
  ['rgb(100, 80, 220)', '33% -7.4%', '70px 40px'],
  ['rgb(60, 120, 255)', '12% -5%', '60px 35px'],
  ['rgb(80, 100, 200)', '2.1% 68.3%', '40px 70px'],
  ['rgb(50, 140, 220)', '2.1% 68.3%', '20px 35px'],
  ['rgb(120, 80, 255)', '74.4% 100%', '180px 32px'],
  ['rgb(70, 130, 255)', '55% 100%', '85px 26px'],
  ['rgb(140, 100, 240)', '93.9% 0%', '74px 32px'],
  ['rgb(90, 110, 230)', '100% 27.1%', '26px 42px'],
  ['rgb(130, 70, 255)', '100% 27.1%', '52px 48px'],
];

const OPACITY: Record<'sm' | 'md', Record<'dark' | 'light', { stroke: number; inner: number; bloom: number; brightness: number }>> = {
  sm: { dark: { stroke: 0.46, inner: 0.24, bloom: 0.38, brightness: 1.3 }, light: { stroke: 0.12, inner: 0.3, bloom: 0.16, brightness: 1.3 } },
  md: { dark: { stroke: 0.26, inner: 0.42, bloom: 0.24, brightness: 1.3 }, light: { stroke: 0.12, inner: 0.26, bloom: 0.34, brightness: 1.3 } },
};

export function beamDuration(size: BeamSize, duration?: number): number {
  if (duration !== undefined) return duration;
  if (size === 'line') return 3.1;
  if (size === 'pulse-outside' || size === 'pulse-inner') return 2.3;
  return 1.96;
}

export const clampStrength = (s: number): number => (Number.isFinite(s) ? Math.min(1, Math.max(0, s)) : 0);

const gradient = OCEAN.map(([c, at, sz]) => `radial-gradient(${sz} at ${at}, ${c}, transparent)`).join(', ');

function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
}

function systemDark(): boolean {
  return typeof window === 'undefined' || window.matchMedia?.('(prefers-color-scheme: dark)').matches !== false;
}

export function BeamBorder({ children, size = 'md', theme = 'auto', active = true, strength = 1, duration, hueRange, saturation = 1.05, radius, className }: BeamBorderProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [onScreen, setOnScreen] = useState(true);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof IntersectionObserver === 'undefined') return;
    const io = new IntersectionObserver((entries) => setOnScreen(entries.some((e) => e.isIntersecting)), { rootMargin: '256px' });
    io.observe(el);
    return () => io.disconnect();
  }, []);
  const dark = theme === 'auto' ? systemDark() : theme === 'dark';
  const o = OPACITY[size === 'sm' ? 'sm' : 'md'][dark ? 'dark' : 'light'];
  const level = active ? clampStrength(strength) : 0;
  const running = active && onScreen && !prefersReducedMotion();
  const hue = Math.min(hueRange ?? 30, size === 'line' ? 13 : Infinity);
  const r = radius ?? (size === 'sm' ? 32 : 16);
  const layer: CSSProperties = {
    position: 'absolute',
    inset: 0,
    borderRadius: r,
    pointerEvents: 'none',
    backgroundImage: gradient,
    filter: `saturate(${saturation}) brightness(${o.brightness}) hue-rotate(-12deg)`,
    transition: 'opacity 400ms ease',
    animation: `quarvel-beam-drift ${beamDuration(size, duration)}s ease-in-out infinite alternate`,
    animationPlayState: running ? 'running' : 'paused',
    ['--beam-hue' as string]: `${hue}deg`,
  };
  return (
    <div ref={ref} data-testid="beam-border" data-active={active || undefined} data-running={running || undefined} className={`relative ${className ?? ''}`} style={{ borderRadius: r }}>
      <div aria-hidden style={{ ...layer, opacity: level * o.bloom, filter: `${layer.filter as string} blur(8px)` }} />
      <div
        aria-hidden
        style={{
          ...layer,
          opacity: level * (o.stroke + o.inner),
          padding: 1,
          WebkitMask: 'linear-gradient(#000 0 0) content-box, linear-gradient(#000 0 0)',
          WebkitMaskComposite: 'xor',
          maskComposite: 'exclude',
        }}
      />
      {children}
    </div>
  );
}
BeamBorder.displayName = 'BeamBorder';
