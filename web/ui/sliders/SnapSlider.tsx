import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { Icon } from '../icons/Icon';
import {
  buildSnaps,
  clamp,
  DEFAULT_SNAP_TUNE,
  defaultRamp,
  DRAG_THRESHOLD_PX,
  dragValue,
  FALLBACK_BUY_RGB,
  FALLBACK_SELL_RGB,
  fractionX,
  hoverThumbScale,
  mainDotSize,
  parseRgbTriple,
  pointerValue,
  rampColour,
  roundToStep,
  rulerLabels,
  settleValue,
  tapValue,
  valueFraction,
  type RampStop,
  type Rgb,
  type SnapTune,
  type TrackBox,
} from './slider_math';

export interface SnapSliderProps {
  value: number;
  onChange: (value: number) => void;
  min?: number;
  max?: number;
  step?: number;
  /** the colour as "r, g, b" */
  accent?: string;
  /** true for the buy-amber-sell ramp, or stops of one's own */
  ramp?: boolean | readonly RampStop[];
  mainSnaps?: readonly number[];
  tune?: Partial<SnapTune>;
  className?: string;
  ariaLabel?: string;
  ruler?: boolean;
  rulerStep?: number;
  rulerSuffix?: string;
  marker?: number;
  dataTestId?: string;
}

/** The buy and sell accents of the current theme, read again whenever the theme changes. */
function useTradeColours(): { buy: Rgb; sell: Rgb } {
  const read = () => {
    if (typeof document === 'undefined') return { buy: FALLBACK_BUY_RGB, sell: FALLBACK_SELL_RGB };
    const style = getComputedStyle(document.documentElement);
    return {
      buy: parseRgbTriple(style.getPropertyValue('--buy-rgb')) ?? FALLBACK_BUY_RGB,
      sell: parseRgbTriple(style.getPropertyValue('--sell-rgb')) ?? FALLBACK_SELL_RGB,
    };
  };
  const [colours, setColours] = useState(read);
  useEffect(() => {
    const observer = new MutationObserver(() => setColours(read()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    return () => observer.disconnect();
  }, []);
  return colours;
}

interface Hover {
  value: number;
  x: number;
}

const rgb = (c: Rgb, alpha = 1) => (alpha === 1 ? `rgb(${c.join(' ')})` : `rgb(${c.join(' ')} / ${alpha})`);

/**
 * The magnetic slider: taps land on the nearest snap (or the ruler's grid), drags are pulled to a
 * main snap within the magnet and otherwise follow the step. Pointer moves are applied once per
 * animation frame.
 */
export function SnapSlider({
  value,
  onChange,
  min = 0,
  max = 100,
  step = 1,
  accent,
  ramp,
  mainSnaps,
  tune: tuneOverrides,
  className,
  ariaLabel = 'Slider',
  ruler = false,
  rulerStep,
  rulerSuffix = '',
  marker,
  dataTestId,
}: SnapSliderProps) {
  const tune = useMemo(() => ({ ...DEFAULT_SNAP_TUNE, ...tuneOverrides }), [tuneOverrides]);
  const snaps = useMemo(() => buildSnaps(min, max, mainSnaps, tune.subdivisions), [min, max, mainSnaps, tune.subdivisions]);
  const gridStep = rulerStep ?? step;
  const { buy, sell } = useTradeColours();

  const track = useRef<HTMLDivElement>(null);
  const latest = useRef({ value, onChange });
  latest.current = { value, onChange };
  const gesture = useRef<{ pointerId: number; startX: number; box: TrackBox; drag: boolean } | null>(null);
  const hoverBox = useRef<TrackBox | null>(null);
  const frame = useRef<number | null>(null);
  const pendingMove = useRef<{ x: number; pointerType: string } | null>(null);

  const [pressed, setPressed] = useState(false);
  const [scale, setScale] = useState(1);
  const [hover, setHover] = useState<Hover | null>(null);
  const [rulerHidden, setRulerHidden] = useState(false);
  const [width, setWidth] = useState(0);
  const [focusRing, setFocusRing] = useState(false);

  useEffect(() => () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
  }, []);
  useEffect(() => {
    const el = track.current;
    if (!el) return;
    setWidth(el.getBoundingClientRect().width);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setWidth(el.getBoundingClientRect().width));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const write = (next: number) => {
    const settled = settleValue(next, latest.current.value, min, max);
    if (settled !== null) latest.current.onChange(settled);
  };
  const measure = (): TrackBox => {
    const r = track.current?.getBoundingClientRect();
    return { left: r?.left ?? 0, width: r?.width ?? 0 };
  };
  const thumbCentre = (box: TrackBox) => box.left + fractionX(valueFraction(latest.current.value, min, max), box.width, tune.insetX);
  const showRuler = (pointerType: string) => ruler && pointerType !== 'touch';

  const applyMove = () => {
    frame.current = null;
    const move = pendingMove.current;
    pendingMove.current = null;
    if (!move) return;
    const g = gesture.current;
    const box = g?.box ?? hoverBox.current ?? (hoverBox.current = measure());
    const raw = pointerValue(move.x, box, min, max, tune.insetX);
    if (showRuler(move.pointerType)) setHover({ value: raw, x: move.x - box.left });
    if (!g) {
      setScale(hoverThumbScale(Math.abs(move.x - thumbCentre(box)), tune));
      return;
    }
    if (!g.drag && Math.abs(move.x - g.startX) > DRAG_THRESHOLD_PX) {
      g.drag = true;
      if (showRuler(move.pointerType)) setRulerHidden(true);
    }
    write(dragValue(raw, snaps, min, max, step, tune.magnetRadiusPct));
  };

  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const box = measure();
    gesture.current = { pointerId: e.pointerId, startX: e.clientX, box, drag: false };
    setPressed(true);
    setScale(tune.dragScale);
    write(roundToStep(pointerValue(e.clientX, box, min, max, tune.insetX), step, min));
  };
  const onPointerMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    pendingMove.current = { x: e.clientX, pointerType: e.pointerType };
    if (frame.current === null) frame.current = requestAnimationFrame(applyMove);
  };
  const onPointerEnd = (e: ReactPointerEvent<HTMLDivElement>) => {
    const g = gesture.current;
    if (!g) return;
    if (frame.current !== null) {
      cancelAnimationFrame(frame.current);
      applyMove();
    }
    if (!g.drag) {
      const raw = pointerValue(e.clientX, g.box, min, max, tune.insetX);
      write(tapValue(raw, snaps, min, max, ruler ? gridStep : undefined));
    }
    gesture.current = null;
    setPressed(false);
    setRulerHidden(false);
    hoverBox.current = g.box;
    setScale(e.type === 'pointercancel' ? 1 : hoverThumbScale(Math.abs(e.clientX - thumbCentre(g.box)), tune));
  };
  const onPointerLeave = () => {
    if (gesture.current) return;
    setScale(1);
    setHover(null);
    hoverBox.current = null;
  };

  const f = valueFraction(value, min, max);
  const colourAt = (fraction: number): Rgb | null => {
    if (ramp) return rampColour(ramp === true ? defaultRamp(buy, sell) : ramp, fraction);
    const a = parseRgbTriple(accent);
    return a;
  };
  const colour = colourAt(f);
  const fillColour = colour ? rgb(colour, tune.fillOpacity) : 'color-mix(in oklab, var(--color-ink) 80%, transparent)';
  const thumbColour = colour ? rgb(colour) : 'var(--color-ink)';
  const fillHeight = tune.trackHeight - 2 * tune.insetY;
  const fillStart = Math.max(0, tune.insetX - fillHeight / 2);
  const thumbX = fractionX(f, width, tune.insetX);
  const glide = pressed ? 'none' : `${tune.glide}ms cubic-bezier(0.22, 1, 0.36, 1)`;

  const ruled = ruler && hover && width > 0
    ? rulerLabels({ pointer: hover.value, pointerX: hover.x, trackWidth: width, min, max, rulerStep: gridStep, suffix: rulerSuffix })
    : null;

  return (
    <div
      data-testid={dataTestId}
      className={`relative w-full touch-none select-none ${className ?? ''}`}
      style={{ height: tune.safeArea }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerEnd}
      onPointerCancel={onPointerEnd}
      onPointerLeave={onPointerLeave}
    >
      {ruled && (
        <div
          aria-hidden
          className="pointer-events-none absolute inset-x-0 motion-reduce:!transition-none"
          style={{
            bottom: `calc(50% + ${tune.trackHeight / 2 + 10}px)`,
            height: 16,
            transition: 'opacity 180ms, transform 180ms, filter 180ms',
            opacity: rulerHidden ? 0 : 1,
            transform: rulerHidden ? 'translateY(8px) scale(0.78)' : 'none',
            filter: rulerHidden ? 'blur(5px)' : 'none',
          }}
        >
          {ruled.labels.map((label) => (
            <RulerText key={label.value} label={label} x={hover!.x + label.offset} />
          ))}
          {ruled.focusLabel && <RulerText label={ruled.focusLabel} x={hover!.x} />}
          <span className="absolute bottom-[-10px] w-px bg-ink" style={{ left: hover!.x, height: 7, opacity: 0.2 }} />
        </div>
      )}
      <div
        ref={track}
        className="absolute inset-x-0 top-1/2 -translate-y-1/2 rounded-full bg-[color-mix(in_oklab,var(--color-ink)_10%,transparent)]"
        style={{ height: tune.trackHeight }}
      >
        {snaps.map((snap) => {
          const sf = valueFraction(snap.value, min, max);
          const size = snap.main ? mainDotSize(sf, f, tune) : tune.subDot;
          const base = snap.main ? tune.mainDotOpacity : tune.subDotOpacity;
          return (
            <span
              key={`${snap.main ? 'm' : 's'}${snap.value}`}
              aria-hidden
              className="pointer-events-none absolute top-1/2 rounded-full bg-ink motion-reduce:!transition-none"
              style={{
                width: size,
                height: size,
                left: fractionX(sf, width, tune.insetX) - size / 2,
                transform: 'translateY(-50%)',
                opacity: sf > f ? base * 0.7 : base,
                transition: 'width 120ms, height 120ms, left 120ms, opacity 120ms',
              }}
            />
          );
        })}
        <span
          aria-hidden
          className="pointer-events-none absolute rounded-full motion-reduce:!transition-none"
          style={{
            top: tune.insetY,
            height: fillHeight,
            left: fillStart,
            width: Math.max(fillHeight, thumbX - fillStart),
            background: fillColour,
            transition: pressed ? 'none' : `width ${glide}`,
          }}
        />
        <span
          aria-hidden
          data-testid={dataTestId ? `${dataTestId}-thumb` : undefined}
          className={`pointer-events-none absolute top-1/2 rounded-full motion-reduce:!transition-none ${focusRing ? 'outline outline-1 outline-[#f3f3f3a6]' : ''}`}
          style={{
            width: tune.thumbWidth,
            height: tune.thumbHeight,
            left: thumbX - tune.thumbWidth / 2,
            background: thumbColour,
            transform: `translateY(-50%) scale(${scale})`,
            transition: pressed ? 'transform 140ms' : `left ${glide}, transform 140ms`,
          }}
        />
        {marker !== undefined && (
          <span
            aria-hidden
            data-testid={dataTestId ? `${dataTestId}-marker` : undefined}
            className="pointer-events-none absolute"
            style={{
              top: tune.trackHeight + 2,
              left: fractionX(valueFraction(marker, min, max), width, tune.insetX) - 5.5,
              width: 11,
              height: 8,
              color: colourAt(valueFraction(marker, min, max)) ? rgb(colourAt(valueFraction(marker, min, max)) as Rgb) : 'var(--color-ink)',
            }}
          >
            <Icon name="sliderMarker" className="h-2 w-[11px]" />
          </span>
        )}
      </div>
      <input
        type="range"
        aria-label={ariaLabel}
        min={min}
        max={max}
        step={step}
        value={value}
        onChange={(e) => write(clamp(Number(e.target.value), min, max))}
        onFocus={(e) => setFocusRing(e.currentTarget.matches?.(':focus-visible') ?? true)}
        onBlur={() => setFocusRing(false)}
        className="absolute inset-0 h-full w-full cursor-pointer opacity-0"
        style={{ pointerEvents: 'none' }}
      />
    </div>
  );
}
SnapSlider.displayName = 'SnapSlider';

function RulerText({ label, x }: { label: { text: string; fontSize: number; opacity: number; weight: number; focus: boolean }; x: number }) {
  return (
    <span
      className="absolute bottom-0 -translate-x-1/2 whitespace-nowrap font-mono tabular-nums text-ink motion-reduce:!transition-none"
      style={{
        left: x,
        fontSize: label.fontSize,
        opacity: label.opacity,
        fontWeight: label.weight,
        transform: `translateX(-50%) translateY(${label.focus ? -5 : 0}px)`,
        transition: 'font-size 160ms, opacity 160ms, transform 160ms',
      }}
    >
      {label.text}
    </span>
  );
}
