// A button that must be held (mouse, touch, Enter or Space) for a while before it acts; letting go
// early starts over.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';

export const HOLD_TO_REVEAL_MS = 2_000;
const TICK_MS = 50;

export interface HoldToRevealProps {
  label: string;
  onReveal: () => void;
  holdMs?: number;
  dataTestId?: string;
}

export function HoldToReveal({ label, onReveal, holdMs = HOLD_TO_REVEAL_MS, dataTestId = 'hold-to-reveal' }: HoldToRevealProps) {
  const [held, setHeld] = useState(0);
  const started = useRef<number | null>(null);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const done = useRef(false);

  const stop = () => {
    if (timer.current !== null) clearInterval(timer.current);
    timer.current = null;
    started.current = null;
  };
  const release = () => {
    stop();
    if (!done.current) setHeld(0);
  };
  const press = () => {
    if (started.current !== null || done.current) return;
    started.current = Date.now();
    timer.current = setInterval(() => {
      const elapsed = Date.now() - (started.current ?? Date.now());
      if (elapsed >= holdMs) {
        done.current = true;
        stop();
        setHeld(holdMs);
        onReveal();
      } else {
        setHeld(elapsed);
      }
    }, TICK_MS);
  };
  useEffect(() => stop, []);

  const isKey = (e: KeyboardEvent) => e.key === 'Enter' || e.key === ' ';
  const progress = Math.min(1, held / holdMs);
  return (
    <button
      type="button"
      data-testid={dataTestId}
      data-progress={Math.round(progress * 100)}
      className="relative h-10 w-full select-none overflow-hidden rounded-control bg-fill text-sm text-ink"
      onMouseDown={press}
      onMouseUp={release}
      onMouseLeave={release}
      onTouchStart={press}
      onTouchEnd={release}
      onTouchCancel={release}
      onKeyDown={(e) => {
        if (!isKey(e)) return;
        e.preventDefault();
        if (!e.repeat) press();
      }}
      onKeyUp={(e) => isKey(e) && release()}
      onBlur={release}
      onContextMenu={(e) => e.preventDefault()}
    >
      <span className="absolute inset-y-0 left-0 bg-accent/30" style={{ width: `${progress * 100}%` }} />
      <span className="relative">{label}</span>
    </button>
  );
}
HoldToReveal.displayName = 'HoldToReveal';
