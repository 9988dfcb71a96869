// The assistant's glowing border: soft coloured spots drawn three times around the child — a blurred
// bloom behind it, a soft inner band along its edge and a 1 px stroke — under an inner shadow. The
// spots drift and their hue sways within the palette's range; the whole fades in while active and
// stands still off screen (more than 256 px away) and under reduced motion.
import { useEffect, useRef, useState, type CSSProperties, type ReactElement } from 'react';
import './assistant.css';

export type BeamSize = 'sm' | 'md' | 'line' | 'pulse-outside' | 'pulse-inner';

/** Colour spots (colour, position, size) with the hue range, saturation and base hue shift they are drawn with. */
export interface BeamPalette {
  spots: readonly (readonly [string, string, string])[];
  hueRange?: number;
  saturation?: number;
  hueShift: number;
}

/** The "ocean" palette, the one every assistant surface uses. */
export const OCEAN: BeamPalette = {
  spots: [
    ['rgb(100, 80, 220)', '33% -7.4%', '70px 40px'],
    ['rgb(60, 120, 255)', '12% -5%', '60px 35px'],
    ['rgb(80, 100, 200)', '2.1% 68.3%', '40px 70px'],
    ['rgb(50, 140, 220)', '2.1% 68.3%', '20px 35px'],
    ['rgb(120, 80, 255)', '74.4% 100%', '180px 32px'],
    ['rgb(70, 130, 255)', '55% 100%', '85px 26px'],
    ['rgb(140, 100, 240)', '93.9% 0%', '74px 32px'],
    ['rgb(90, 110, 230)', '100% 27.1%', '26px 42px'],
    ['rgb(130, 70, 255)', '100% 27.1%', '52px 48px'],
  ],
  hueRange: 10,
  saturation: 1.05,
  hueShift: -12,
};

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
  palette?: BeamPalette;
  className?: string;
}

interface Look {
  stroke: number;
  inner: number;
  bloom: number;
  shadow: string;
  saturation: number;
  brightness: number;
}

/** Opacities per size and theme (the pulse and line sizes draw with the "md" figures). */
const LOOKS: Record<'sm' | 'md', Record<'dark' | 'light', Look>> = {
  sm: {
    dark: { stroke: 0.46, inner: 0.24, bloom: 0.38, shadow: 'rgba(255, 255, 255, 0.3)', saturation: 1.2, brightness: 1.3 },
    light: { stroke: 0.12, inner: 0.3, bloom: 0.16, shadow: 'rgba(0, 0, 0, 0.14)', saturation: 1.8, brightness: 1.3 },
  },
  md: {
    dark: { stroke: 0.26, inner: 0.42, bloom: 0.24, shadow: 'rgba(255, 255, 255, 0.27)', saturation: 1.2, brightness: 1.3 },
    light: { stroke: 0.12, inner: 0.26, bloom: 0.34, shadow: 'rgba(0, 0, 0, 0.14)', saturation: 1.5, brightness: 1.3 },
  },
};

export function beamDuration(size: BeamSize, duration?: number): number {
  if (duration !== undefined) return duration;
  if (size === 'line') return 3.1;
  if (size === 'pulse-outside' || size === 'pulse-inner') return 2.3;
  return 1.96;
}

export const clampStrength = (s: number): number => (Number.isFinite(s) ? Math.min(1, Math.max(0, s)) : 0);

export interface BeamLayers {
  /** layer opacities: the stroke, the inner band, the bloom and the inner shadow */
  stroke: number;
  inner: number;
  bloom: number;
  shadowOpacity: number;
  shadow: string;
  saturation: number;
  brightness: number;
  /** the hue sways between these two angles, in degrees */
  hueFrom: number;
  hueTo: number;
  duration: number;
}

/**
 * What the border draws: the size's and theme's opacities scaled by the strength (nothing while
 * inactive), the saturation given, else the palette's, else the table's; the hue range given, else
 * the palette's, else 30 (at most 13 for "line"), centred on the palette's hue shift.
 */
export function beamLayers(options: { size: BeamSize; dark: boolean; active: boolean; strength: number; palette: BeamPalette; saturation?: number; hueRange?: number; duration?: number }): BeamLayers {
  const look = LOOKS[options.size === 'sm' ? 'sm' : 'md'][options.dark ? 'dark' : 'light'];
  const level = options.active ? clampStrength(options.strength) : 0;
  const range = Math.max(0, Math.min(options.hueRange ?? options.palette.hueRange ?? 30, options.size === 'line' ? 13 : Infinity));
  return {
    stroke: level * look.stroke,
    inner: level * look.inner,
    bloom: level * look.bloom,
    shadowOpacity: level,
    shadow: look.shadow,
    saturation: options.saturation ?? options.palette.saturation ?? look.saturation,
    brightness: look.brightness,
    hueFrom: options.palette.hueShift - range / 2,
    hueTo: options.palette.hueShift + range / 2,
    duration: beamDuration(options.size, options.duration),
  };
}

const gradientOf = (palette: BeamPalette) => palette.spots.map(([c, at, sz]) => `radial-gradient(${sz} at ${at}, ${c}, transparent)`).join(', ');

function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
}

function systemDark(): boolean {
  return typeof window === 'undefined' || window.matchMedia?.('(prefers-color-scheme: dark)').matches !== false;
}

/** The ring between the layer's padding box and its content box. */
const RING: CSSProperties = {
  WebkitMask: 'linear-gradient(#000 0 0) content-box, linear-gradient(#000 0 0)',
  WebkitMaskComposite: 'xor',
  maskComposite: 'exclude',
};

export function BeamBorder({ children, size = 'md', theme = 'auto', active = true, strength = 1, duration, hueRange, saturation, radius, palette = OCEAN, className }: BeamBorderProps) {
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
  const look = beamLayers({ size, dark, active, strength, palette, saturation, hueRange, duration });
  const running = active && onScreen && !prefersReducedMotion();
  const r = radius ?? (size === 'sm' ? 32 : 16);
  const layer = (blur: number): CSSProperties => ({
    position: 'absolute',
    borderRadius: 'inherit',
    pointerEvents: 'none',
    backgroundImage: gradientOf(palette),
    transition: 'opacity 400ms ease',
    animation: `quarvel-beam-drift ${look.duration}s ease-in-out infinite alternate`,
    animationPlayState: running ? 'running' : 'paused',
    ['--beam-base' as string]: `saturate(${look.saturation}) brightness(${look.brightness})`,
    ['--beam-hue-from' as string]: `${look.hueFrom}deg`,
    ['--beam-hue-to' as string]: `${look.hueTo}deg`,
    ['--beam-blur' as string]: `${blur}px`,
    filter: `saturate(${look.saturation}) brightness(${look.brightness}) hue-rotate(${look.hueFrom}deg) blur(${blur}px)`,
  });
  return (
    <div
      ref={ref}
      data-testid="beam-border"
      data-active={active || undefined}
      data-running={running || undefined}
      className={`relative isolate ${className ?? ''}`}
      style={{ borderRadius: r }}
    >
      {/* the bloom: the spots blurred beyond the edge, behind the child */}
      <div aria-hidden data-beam="bloom" style={{ ...layer(10), inset: -6, zIndex: -1, opacity: look.bloom }} />
      {children}
      {/* the inner band: the spots blurred along the inside of the edge */}
      <div aria-hidden data-beam="inner" style={{ ...layer(3), inset: 0, padding: 5, opacity: look.inner, ...RING }} />
      {/* the stroke: a sharp 1 px ring */}
      <div aria-hidden data-beam="stroke" style={{ ...layer(0), inset: 0, padding: 1, opacity: look.stroke, ...RING }} />
      <div aria-hidden data-beam="shadow" style={{ position: 'absolute', inset: 0, borderRadius: 'inherit', pointerEvents: 'none', boxShadow: `inset 0 1px 1px ${look.shadow}`, opacity: look.shadowOpacity, transition: 'opacity 400ms ease' }} />
    </div>
  );
}
BeamBorder.displayName = 'BeamBorder';
