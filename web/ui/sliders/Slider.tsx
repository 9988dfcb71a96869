import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { clamp, roundToStep, valueFraction } from './slider_math';

export type SliderType = 'green' | 'red' | 'neutral';

export interface SliderProps {
  type?: SliderType;
  min?: number;
  max?: number;
  step?: number;
  defaultValue?: number;
  value?: number;
  onValueChange?: (value: number) => void;
  disabled?: boolean;
  dataTestId?: string;
  decoratorNode?: ReactNode;
  className?: string;
}

const DOTS = 17;
const THUMB_W = 8;
const GLIDE = 'left 130ms cubic-bezier(0.22, 1, 0.36, 1), width 130ms cubic-bezier(0.22, 1, 0.36, 1)';

const FILL: Record<SliderType, string> = {
  green: 'rgb(var(--buy-rgb) / 0.28)',
  red: 'rgb(var(--sell-rgb) / 0.28)',
  neutral: 'color-mix(in oklab, var(--color-ink) 25%, transparent)',
};
const THUMB: Record<SliderType, string> = {
  green: 'rgb(var(--buy-rgb))',
  red: 'rgb(var(--sell-rgb))',
  neutral: 'var(--color-ink)',
};

/** The value a marker at `position` (0..1) of the track sets. */
export const markerValue = (position: number, min: number, max: number, step: number) =>
  clamp(roundToStep(min + (max - min) * position, step, min), min, max);

/** True for the primary mouse button and for any touch or pen contact. */
const isPrimary = (e: ReactPointerEvent) => e.pointerType !== 'mouse' || e.button === 0;

/** The plain value slider: a dotted track, a fill up to the thumb and three quarter markers. */
export function Slider({
  type = 'green',
  min = 0,
  max = 100,
  step = 1,
  defaultValue = 0,
  value,
  onValueChange,
  disabled = false,
  dataTestId,
  decoratorNode,
  className,
}: SliderProps) {
  const [own, setOwn] = useState(defaultValue);
  const current = value ?? own;
  const track = useRef<HTMLDivElement>(null);
  const [pressed, setPressed] = useState(false);
  // the first frame after mounting draws the starting position without a glide
  const [settled, setSettled] = useState(false);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setSettled(true));
    return () => cancelAnimationFrame(frame);
  }, []);

  const set = (next: number) => {
    const v = clamp(roundToStep(next, step, min), min, max);
    if (v === current) return;
    if (value === undefined) setOwn(v);
    onValueChange?.(v);
  };
  const fromX = (clientX: number) => {
    const box = track.current?.getBoundingClientRect();
    if (!box || box.width <= THUMB_W) return current;
    const f = clamp((clientX - box.left - THUMB_W / 2) / (box.width - THUMB_W), 0, 1);
    return min + f * (max - min);
  };

  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (disabled || !isPrimary(e)) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    setPressed(true);
    set(fromX(e.clientX));
  };
  const onPointerMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (pressed) set(fromX(e.clientX));
  };
  const release = () => setPressed(false);

  const onKeyDown = (e: KeyboardEvent) => {
    if (disabled) return;
    const moves: Record<string, number> = { ArrowRight: step, ArrowUp: step, ArrowLeft: -step, ArrowDown: -step, PageUp: step * 10, PageDown: -step * 10 };
    if (e.key in moves) set(current + (moves[e.key] as number));
    else if (e.key === 'Home') set(min);
    else if (e.key === 'End') set(max);
    else return;
    e.preventDefault();
  };

  const f = valueFraction(current, min, max);
  const glide = settled && !pressed ? GLIDE : 'none';
  const kind: SliderType = disabled ? 'neutral' : type;
  return (
    <div
      data-testid={dataTestId}
      data-disabled={disabled || undefined}
      className={`relative flex h-8 w-full touch-none select-none items-center ${disabled ? 'cursor-not-allowed' : 'cursor-pointer'} ${className ?? ''}`}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={release}
      onPointerCancel={release}
    >
      <div ref={track} className="relative h-2.5 w-full rounded-full bg-[color-mix(in_oklab,var(--color-ink)_10%,transparent)]">
        {Array.from({ length: DOTS }, (_, i) => {
          const main = i % 4 === 0;
          const size = main ? 6 : 3;
          return (
            <span
              key={i}
              aria-hidden
              className="pointer-events-none absolute top-1/2 rounded-full bg-ink"
              style={{
                width: size,
                height: size,
                opacity: main ? 0.15 : 0.1,
                left: `calc(${THUMB_W / 2}px + (100% - ${THUMB_W}px) * ${i / (DOTS - 1)} - ${size / 2}px)`,
                transform: 'translateY(-50%)',
              }}
            />
          );
        })}
        <span
          aria-hidden
          className="pointer-events-none absolute bottom-[2px] left-[2px] top-[2px] rounded-full motion-reduce:!transition-none"
          style={{ width: `calc((100% - ${THUMB_W}px) * ${f} + ${THUMB_W / 2}px - 2px)`, background: FILL[kind], transition: glide }}
        />
        {!disabled &&
          [0.25, 0.5, 0.75].map((position) => (
            <QuarterMarker key={position} value={markerValue(position, min, max, step)} position={position} step={step} onSet={set} />
          ))}
        <div
          role="slider"
          tabIndex={disabled ? -1 : 0}
          aria-label="Slider Thumb"
          aria-valuemin={min}
          aria-valuemax={max}
          aria-valuenow={current}
          aria-disabled={disabled || undefined}
          data-testid={dataTestId ? `${dataTestId}-thumb` : undefined}
          onKeyDown={onKeyDown}
          className="absolute top-1/2 h-5 w-2 rounded-full motion-reduce:!transition-none"
          style={{
            left: `calc((100% - ${THUMB_W}px) * ${f})`,
            transform: 'translateY(-50%)',
            background: disabled ? 'color-mix(in oklab, var(--color-ink) 40%, transparent)' : THUMB[kind],
            transition: glide,
          }}
        />
      </div>
      {decoratorNode}
    </div>
  );
}
Slider.displayName = 'Slider';

/**
 * An invisible 20 px button over an inner main dot. It sets its value on release, and only when the
 * pointer moved no further than min(step, 1) px either way since the press, so that a drag that
 * starts on it does not jump.
 */
function QuarterMarker({ value, position, step, onSet }: { value: number; position: number; step: number; onSet: (v: number) => void }) {
  const press = useRef<{ x: number; y: number } | null>(null);
  const slack = Math.min(step, 1);
  return (
    <button
      type="button"
      aria-label={`Set slider value to ${value}`}
      className="absolute top-1/2 z-10 h-5 w-5 -translate-x-1/2 -translate-y-1/2 cursor-pointer rounded-full opacity-0"
      style={{ left: `calc(${THUMB_W / 2}px + (100% - ${THUMB_W}px) * ${position})` }}
      onPointerDown={(e) => {
        if (!isPrimary(e)) return;
        e.stopPropagation();
        press.current = { x: e.clientX, y: e.clientY };
      }}
      onPointerUp={(e) => {
        const start = press.current;
        press.current = null;
        if (!start) return;
        e.stopPropagation();
        if (Math.abs(e.clientX - start.x) <= slack && Math.abs(e.clientY - start.y) <= slack) onSet(value);
      }}
      onClick={(e) => {
        // keyboard activation (no pointer involved)
        if (e.detail === 0) onSet(value);
      }}
    />
  );
}
