import type { CSSProperties, ReactNode } from 'react';
import { ditherPhase } from './display_rules';

export type IllustrationVariant = 'rows' | 'search' | 'favorites' | 'history' | 'transfers' | 'keys' | 'trophy' | 'referrals' | 'positions';
export type IllustrationMotion = 'dither-loop' | 'dither' | 'rest' | 'breathe';

interface Dot {
  x: number;
  y: number;
  opacity: number;
  row: number;
}

// The card is 43 x 35 at (6, 10); dots are 2 px squares on a 3 px pitch.
const CARD = { x: 6, y: 10, w: 43, h: 35 };

function rowDots(row: number, y: number, left: number, right: number, labelOpacity: number, valueOpacity: number): Dot[] {
  const dots: Dot[] = [];
  for (let i = 0; i < left; i++) dots.push({ x: CARD.x + 4 + i * 3, y, opacity: labelOpacity, row });
  for (let i = 0; i < right; i++) dots.push({ x: CARD.x + CARD.w - 6 - i * 3, y, opacity: valueOpacity, row });
  return dots;
}

/** The dots of the card: a header row (3 strong, 2 faint) and three rows of label and value dots. */
export const ILLUSTRATION_DOTS: readonly Dot[] = [
  ...rowDots(0, CARD.y + 4, 3, 2, 0.5, 0.28),
  ...rowDots(1, CARD.y + 13, 4, 2, 0.45, 0.26),
  ...rowDots(2, CARD.y + 20, 3, 3, 0.45, 0.26),
  ...rowDots(3, CARD.y + 27, 5, 1, 0.45, 0.26),
];

const BADGE: Record<Exclude<IllustrationVariant, 'rows'>, ReactNode> = {
  search: <><circle cx="51" cy="49" r="3.2" fill="none" stroke="currentColor" strokeWidth="1.4" /><path d="M53.4 51.4 56 54" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round" /></>,
  favorites: <path d="M52 44.5l1.6 3.3 3.6.5-2.6 2.5.6 3.6-3.2-1.7-3.2 1.7.6-3.6-2.6-2.5 3.6-.5z" fill="currentColor" />,
  history: <><circle cx="52" cy="50" r="4" fill="none" stroke="currentColor" strokeWidth="1.3" /><path d="M52 47.6V50l1.8 1.2" stroke="currentColor" strokeWidth="1.3" fill="none" /></>,
  transfers: <path d="M48.5 48h7l-2-2M55.5 52h-7l2 2" stroke="currentColor" strokeWidth="1.3" fill="none" strokeLinecap="round" />,
  keys: <><circle cx="50" cy="50" r="2.2" fill="none" stroke="currentColor" strokeWidth="1.3" /><path d="M52 50h4v2" stroke="currentColor" strokeWidth="1.3" fill="none" /></>,
  trophy: <path d="M49 46h6v2.5a3 3 0 0 1-6 0zM52 51.5V54M50 54h4" stroke="currentColor" strokeWidth="1.3" fill="none" />,
  referrals: <><circle cx="50" cy="48.5" r="1.6" fill="currentColor" /><circle cx="54.5" cy="48.5" r="1.6" fill="currentColor" /><path d="M47.5 53.5a2.6 2.6 0 0 1 5 0M52 53.5a2.6 2.6 0 0 1 5 0" stroke="currentColor" strokeWidth="1.2" fill="none" /></>,
  positions: <path d="M48 53l2.6-3 2 1.6 3.4-4.1" stroke="currentColor" strokeWidth="1.4" fill="none" strokeLinecap="round" strokeLinejoin="round" />,
};

const prefersReducedMotion = () => typeof window !== 'undefined' && window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;

/** Animation of one dot for a motion. */
export function dotAnimation(dot: Dot, motion: IllustrationMotion): CSSProperties {
  if (motion === 'rest' || motion === 'breathe') {
    const fade = `kit-illo-fade 220ms ease-out ${90 + 50 * dot.row}ms both`;
    return { animation: motion === 'breathe' ? `${fade}, kit-illo-breathe 7s ease-in-out ${90 + 50 * dot.row + 220}ms infinite` : fade };
  }
  const b = ditherPhase(dot.x - CARD.x, dot.y - CARD.y);
  const appear = `kit-illo-appear 1ms linear ${90 + b * 620}ms both`;
  return { animation: motion === 'dither-loop' ? `${appear}, kit-illo-dim 3.2s linear ${900 + b * 3200}ms infinite` : appear };
}

/**
 * The empty-state picture: a card of dots in the muted colour with an optional badge pictogram.
 * `still` swaps the looping motions for their still forms; reduced motion stops all motion.
 */
export function EmptyIllustration({
  variant = 'rows',
  motion = 'dither-loop',
  still = false,
  size = 76,
  className,
}: {
  variant?: IllustrationVariant;
  motion?: IllustrationMotion;
  still?: boolean;
  size?: number;
  className?: string;
}) {
  const reduced = prefersReducedMotion();
  const effective: IllustrationMotion = still ? (motion === 'dither-loop' || motion === 'dither' ? 'dither' : 'rest') : motion;
  return (
    <svg
      aria-hidden
      data-variant={variant}
      data-motion={reduced ? 'none' : effective}
      width={size}
      height={size}
      viewBox="0 0 64 64"
      className={`text-muted ${className ?? ''}`}
    >
      <g style={reduced ? undefined : { transformOrigin: '50% 50%', animation: 'kit-illo-card 240ms cubic-bezier(0.22, 1, 0.36, 1) 90ms both' }}>
        <rect x={CARD.x} y={CARD.y} width={CARD.w} height={CARD.h} rx="4" fill="currentColor" fillOpacity="0.04" stroke="currentColor" strokeOpacity="0.4" />
        <path d={`M${CARD.x} ${CARD.y + 9}h${CARD.w}`} stroke="currentColor" strokeOpacity="0.4" />
        {[CARD.y + 17, CARD.y + 24].map((y) => (
          <path key={y} d={`M${CARD.x + 3} ${y}h${CARD.w - 6}`} stroke="currentColor" strokeOpacity="0.1" />
        ))}
        {ILLUSTRATION_DOTS.map((dot, i) => (
          <rect
            key={i}
            data-dot
            x={dot.x}
            y={dot.y}
            width="2"
            height="2"
            rx="0.5"
            fill="currentColor"
            opacity={dot.opacity}
            style={reduced ? undefined : dotAnimation(dot, effective)}
          />
        ))}
      </g>
      {variant !== 'rows' && (
        <g data-badge style={reduced ? undefined : { transformOrigin: '52px 50px', animation: 'kit-illo-pop 350ms cubic-bezier(0.22, 1, 0.36, 1) 340ms both' }}>
          <circle cx="52" cy="50" r="9" fill="var(--color-bg)" stroke="currentColor" strokeOpacity="0.4" />
          {BADGE[variant]}
        </g>
      )}
    </svg>
  );
}
EmptyIllustration.displayName = 'EmptyIllustration';
