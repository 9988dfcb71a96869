import type { ReactNode } from 'react';
import { tr } from '../i18n';
import { longShortSplit, medalOf, meterColour, meterValue, statusTone } from './display_rules';

export type Tone = 'neutral' | 'up' | 'down' | 'warn' | 'accent';

const TONE_TEXT: Record<Tone, string> = {
  neutral: 'text-muted [[data-theme=light]_&]:bg-[color-mix(in_oklab,var(--color-badge-neutral-ink)_12%,transparent)] [[data-theme=light]_&]:text-badge-neutral-ink',
  up: 'text-up [[data-theme=light]_&]:bg-badge-up-bg [[data-theme=light]_&]:text-badge-up-ink',
  down: 'text-down [[data-theme=light]_&]:bg-badge-down-bg [[data-theme=light]_&]:text-badge-down-ink',
  warn: 'text-warn [[data-theme=light]_&]:bg-badge-warn-bg [[data-theme=light]_&]:text-badge-warn-ink',
  accent: 'text-link [[data-theme=light]_&]:bg-badge-accent-bg [[data-theme=light]_&]:text-badge-accent-ink',
};

/** A small upper-case monospace pill in the tone's text colour (on the tone's badge in the light theme). */
export function ToneTag({ tone = 'neutral', children, className }: { tone?: Tone; children: ReactNode; className?: string }) {
  return (
    <span
      data-tone={tone}
      className={`inline-flex items-center gap-1 rounded-pill bg-fill px-1.5 py-0.5 font-mono text-3xs uppercase leading-2xs tracking-[0.04em] ${TONE_TEXT[tone]} ${className ?? ''}`}
    >
      {children}
    </span>
  );
}
ToneTag.displayName = 'ToneTag';

export function StatusTag({ status }: { status: string }) {
  const s = statusTone(status);
  return (
    <ToneTag tone={s.tone}>
      {s.pulse && <span aria-hidden className="h-1.5 w-1.5 animate-pulse rounded-full bg-current motion-reduce:animate-none" />}
      {tr(s.key, s.text)}
    </ToneTag>
  );
}
StatusTag.displayName = 'StatusTag';

const MEDAL_CLASS = { gold: 'text-medal-gold', silver: 'text-medal-silver', bronze: 'text-medal-bronze' } as const;

/** A 52 x 32 pill with the rank; the first three in their medal colours. */
export function RankBadge({ rank }: { rank: number | null | undefined }) {
  const medal = medalOf(rank);
  return (
    <span
      data-medal={medal ?? undefined}
      className={`inline-flex h-8 w-[52px] items-center justify-center rounded-full bg-fill font-mono text-sm tabular-nums ${
        medal ? `${MEDAL_CLASS[medal]} font-semibold` : 'text-faint'
      }`}
    >
      {rank ?? '-'}
    </span>
  );
}
RankBadge.displayName = 'RankBadge';

/** "63% L / 37% S": the long share rounded and the short share as its complement. */
export function LongShortSplit({ long, short, wrap = false }: { long: number | null | undefined; short: number | null | undefined; wrap?: boolean }) {
  const split = longShortSplit(long, short);
  if (!split) return <span className="text-muted">{tr('trader_no_open_positions', 'No open positions')}</span>;
  return (
    <span data-testid="long-short-split" className={`tabular-nums ${wrap ? '' : 'whitespace-nowrap'}`}>
      <span className="text-up">{tr('trader_long_percentage', '{{value}}% L', { value: split.long })}</span>
      {' / '}
      <span className="text-down">{tr('trader_short_percentage', '{{value}}% S', { value: split.short })}</span>
    </span>
  );
}
LongShortSplit.displayName = 'LongShortSplit';

const days = (count: number) => tr('trader_streak_days', count === 1 ? '{{count}} day' : '{{count}} days', { count });

export function StreakCell({ streak, longest }: { streak: number | null | undefined; longest: number | null | undefined }) {
  if (streak === null || streak === undefined) return <span className="text-muted">—</span>;
  return (
    <span className="flex flex-col tabular-nums">
      <span>{days(streak)}</span>
      <span className="text-2xs text-muted">
        {longest === null || longest === undefined ? '—' : tr('trader_streak_best', 'Best {{count}}', { count: longest })}
      </span>
    </span>
  );
}
StreakCell.displayName = 'StreakCell';

/** A 4 px bar whose fill moves from up through warn to down as the value rises. */
export function Meter({ value, className }: { value: number | null | undefined; className?: string }) {
  const v = meterValue(value);
  return (
    <div
      role="meter"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(v)}
      className={`h-1 w-full overflow-hidden rounded-full bg-fill ${className ?? ''}`}
    >
      <div
        data-testid="meter-fill"
        className="h-full rounded-full transition-[width,background-color] duration-300 motion-reduce:transition-none"
        style={{ width: `${v}%`, backgroundColor: meterColour(v) }}
      />
    </div>
  );
}
Meter.displayName = 'Meter';
