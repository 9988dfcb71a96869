// The duel timeline: what stage a duel is at, a progress bar and the time to its next mark.
import { tr } from '../../ui/i18n';
import { amountText, effectiveTerms, payoutOf, timelineOf, type Duel } from '../duels/duel_rules';
import { countdownText, useClock } from './parts';

/** Days and hours (hours left out when 0); under a day the countdown. */
function spanText(ms: number): string {
  if (ms >= 86_400_000) {
    const days = Math.floor(ms / 86_400_000);
    const hours = Math.floor((ms % 86_400_000) / 3_600_000);
    const d = tr('count_days_short', '{{count}}d', { count: days });
    return hours ? `${d} ${tr('count_hours_short', '{{count}}h', { count: hours })}` : d;
  }
  return countdownText(ms);
}

export function DuelTimeline({ duel }: { duel: Duel }) {
  const target = timelineOf(duel, Date.now()).targetMs;
  const now = useClock(target);
  const t = timelineOf(duel, now);
  const terms = effectiveTerms(duel);
  const labels: Record<typeof t.label, string> = {
    guild_duel_live_duel: tr('guild_duel_live_duel', 'Live duel'),
    guild_duel_completed: tr('guild_duel_completed', 'Completed'),
    guild_duel_funding: tr('guild_duel_funding', 'Funding'),
    guild_duel_next_up: tr('guild_duel_next_up', 'Next up'),
  };
  const text =
    t.text.kind === 'final'
      ? tr('guild_duel_score_final_short', 'Final')
      : t.text.kind === 'stakes'
        ? tr('guild_duel_stakes_secured', '{{count}} / 2 stakes secured', { count: t.text.count })
        : t.text.kind === 'remaining'
          ? tr('guild_duel_remaining', '{{time}} left', { time: spanText(t.text.ms) })
          : t.text.kind === 'awaiting'
            ? tr('guild_duel_awaiting_final', 'Awaiting final scores')
            : tr('guild_duel_starts_in', 'Starts in {{time}}', { time: spanText(t.text.ms) });
  const pot = terms ? payoutOf(terms.stake_amount).pot : 0n;
  return (
    <div className="flex flex-col gap-1 rounded-lg border border-white/10 p-3" data-testid="duel-timeline">
      <div className="flex justify-between text-sm">
        <span className="font-semibold">{labels[t.label]}</span>
        <span data-testid="duel-timeline-text">{text}</span>
      </div>
      <div className="h-1.5 overflow-hidden rounded bg-white/10">
        <div className="h-full bg-indigo-500" style={{ width: `${Math.round(t.progress * 100)}%` }} data-testid="duel-timeline-bar" data-progress={t.progress} />
      </div>
      <div className="flex justify-between text-xs opacity-70">
        {duel.status === 'accepted' ? (
          <>
            <span>{tr('guild_duel_fund_before_deadline', 'Both stakes are due before the deadline')}</span>
            <span>{pot > 0n ? amountText(pot) : tr('guild_duel_free', 'Free')}</span>
          </>
        ) : (
          <>
            <span>{terms ? tr('guild_duel_duration_hours', '{{hours}} hours', { hours: Math.round(terms.duration_secs / 3600) }) : null}</span>
            <span>{tr('guild_duel_elapsed', '{{percent}}% elapsed', { percent: Math.round(t.progress * 100) })}</span>
          </>
        )}
      </div>
    </div>
  );
}
DuelTimeline.displayName = 'DuelTimeline';
