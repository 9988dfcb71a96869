// The market selector's competition banner: the first listed competition running now, with a
// countdown to its end; it opens the competition's page.
import { useEffect, useMemo, useState } from 'react';
import { useAppState } from '../../core/state';
import { useCompetitions } from '../../services/competitions';
import { tr } from '../../ui/i18n';
import { openPagePath } from './select_market';
import { competitionCountdown } from './texts';

interface Running {
  startTime: number;
  endTime: number | null;
}

/** The first competition with an end time that has started and not yet ended. */
export function runningCompetition<C extends Running>(list: readonly C[], nowMs: number): (C & { endTime: number }) | null {
  const found = list.find((c) => c.endTime !== null && c.startTime <= nowMs && nowMs < c.endTime);
  return (found as (C & { endTime: number }) | undefined) ?? null;
}

function useSecondClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

export function CompetitionBanner({ onClose }: { onClose: () => void }) {
  const competitions = useCompetitions();
  // chosen when the list arrives; the countdown then runs on to "0d 00h"
  const competition = useMemo(() => runningCompetition(competitions.data ?? [], Date.now()), [competitions.data]);
  const now = useSecondClock();
  if (!competition) return null;
  const name = competition.nameTextKey ? tr(competition.nameTextKey, competition.name) : competition.name;
  return (
    <div className="flex items-center gap-2 rounded bg-fill px-2 py-1 text-sm" data-testid="competition-banner">
      <button
        type="button"
        className="flex min-w-0 flex-1 items-center gap-2 text-left"
        onClick={() => {
          useAppState.setState({ showMarketSelector: false });
          openPagePath(`/competitions/${encodeURIComponent(competition.id)}`);
        }}
      >
        <span className="truncate font-medium text-ink">{name}</span>
        <span className="rounded-sm bg-up/15 px-1 text-2xs text-up">{tr('live', 'Live')}</span>
        {competition.prizePool && (
          <span className="text-muted">
            {tr('prize_pool', 'Prize pool')} <span className="text-ink">{competition.prizePool}</span>
          </span>
        )}
        <span className="ml-auto whitespace-nowrap text-muted">
          {tr('ends_in', 'Ends in')} <span className="tabular-nums text-ink" data-testid="competition-banner-countdown">{competitionCountdown(competition.endTime, now)}</span>
        </span>
      </button>
      <button type="button" aria-label={tr('close', 'Close')} onClick={onClose}>
        {'\u00d7'}
      </button>
    </div>
  );
}
