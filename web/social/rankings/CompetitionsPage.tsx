// The competitions page (/competitions): live and past counts with the live prize pools, a card per
// running competition, and the table of every competition filtered by status.
import { useMemo, useState, type ReactNode } from 'react';
import { Link, useNavigate } from 'react-router';
import i18next from 'i18next';
import { usePreference } from '../../core/state/preference_hooks';
import { formatDateKey } from '../../services/format/date_text';
import { renderRichText } from '../../content';
import { PillTabs } from '../../ui/components/PillTabs';
import { TableEmptyState } from '../../ui/components/gates';
import { Skeleton } from '../../ui/components/loaders';
import { StatGrid } from '../../ui/display/stats';
import { StatusTag, ToneTag } from '../../ui/display/tags';
import { tr } from '../../ui/i18n';
import { scoreHeader, type Competition } from './competitions';
import { useCompetitions } from './hooks';
import { competitionStatus, prizeAmount, prizeSumText, type CompetitionStatus } from './model';

type Filter = 'all' | 'active' | 'ended';
const DASH = '—';

/** A competition's title: the translation of its type's key when there is one, else its name. */
export function competitionTitle(c: Competition): string {
  return c.nameTextKey && i18next.isInitialized && i18next.exists(c.nameTextKey) ? i18next.t(c.nameTextKey) : c.name;
}

export function competitionDescriptionText(c: Competition): string {
  return c.descriptionTextKey && i18next.isInitialized && i18next.exists(c.descriptionTextKey) ? i18next.t(c.descriptionTextKey) : c.description;
}

/** The description with its links (http(s) addresses and page paths only; everything else is text). */
export function CompetitionDescription({ competition, className }: { competition: Competition; className?: string }) {
  const link = (children: ReactNode, { href }: { href?: string }) =>
    href === undefined ? (
      children
    ) : href.startsWith('/') ? (
      <Link to={href} className="text-link">
        {children}
      </Link>
    ) : (
      <a href={href} target="_blank" rel="noopener noreferrer" className="text-link">
        {children}
      </a>
    );
  return <span className={className}>{renderRichText(competitionDescriptionText(competition), { a: link })}</span>;
}

export function usePeriodText(): (c: Competition) => string {
  const [dateFormatting] = usePreference('dateFormatting');
  return (c) => {
    const date = (ms: number) => formatDateKey(new Date(ms), 'MONTH_DAY_YEAR', dateFormatting);
    return c.endTime == null ? date(c.startTime) : `${date(c.startTime)} – ${date(c.endTime)}`;
  };
}

export default function CompetitionsPage() {
  const navigate = useNavigate();
  const competitions = useCompetitions();
  const [filter, setFilter] = useState<Filter>('all');
  const periodText = usePeriodText();
  const now = Date.now();
  const list = useMemo(() => (competitions.data ?? []).map((c) => ({ c, status: competitionStatus(c, now) as CompetitionStatus })), [competitions.data, now]);
  const active = list.filter((r) => r.status === 'active');
  const ended = list.filter((r) => r.status === 'ended');
  const livePrizes = active.reduce((sum, r) => sum + prizeAmount(r.c.prizePool), 0);
  const shown = filter === 'all' ? list : list.filter((r) => r.status === filter);
  const loading = competitions.isLoading;

  return (
    <div data-testid="competitions-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-6 px-4 py-6 md:px-8 md:py-10">
      <header className="flex flex-col gap-1">
        <h1 className="font-display text-3xl">{tr('competitions', 'Competitions')}</h1>
        <span className="text-dim">{tr('competitions_page_subtitle', 'Trade, climb the rankings and win prizes.')}</span>
      </header>
      <StatGrid
        cols={3}
        isLoading={loading}
        stats={[
          { label: tr('active', 'Active'), value: <span data-testid="competitions-active-count">{competitions.data ? active.length : DASH}</span> },
          ...(livePrizes > 0 ? [{ label: tr('competitions_live_prize_pools', 'Live prize pools'), value: <span data-testid="competitions-live-prizes">{prizeSumText(livePrizes)}</span>, tone: 'warn' as const }] : []),
          { label: tr('competitions_past_events', 'Past events'), value: competitions.data ? String(ended.length) : DASH },
        ]}
      />
      {active.length > 0 && (
        <section className="flex flex-col gap-3">
          <h2 className="text-lg font-semibold">{tr('competitions_live_now', 'Live now')}</h2>
          <div className="grid gap-4 md:grid-cols-2">
            {active.map(({ c }) => (
              <article key={c.id} data-testid={`competition-live-card-${c.id}`} className="flex flex-col gap-3 rounded-panel border-[0.5px] border-line bg-overlay p-5">
                <div className="flex items-center justify-between gap-2">
                  <span className="text-lg font-semibold">{competitionTitle(c)}</span>
                  {c.scoring[0] && <ToneTag tone="accent">{scoreHeader(c.scoring[0])}</ToneTag>}
                </div>
                <CompetitionDescription competition={c} className="text-sm text-dim" />
                <div className="flex items-center justify-between text-sm">
                  <span>
                    <span className="text-muted">{tr('prize_pool', 'Prize pool')}: </span>
                    <span className="text-warn">{c.prizePool ?? DASH}</span>
                  </span>
                  <Link to={`/competitions/${encodeURIComponent(c.id)}`} className="text-link">
                    {tr('view_leaderboard', 'View leaderboard')}
                  </Link>
                </div>
              </article>
            ))}
          </div>
        </section>
      )}
      <section className="flex flex-col gap-3">
        <PillTabs<Filter>
          items={[
            { id: 'all', label: tr('all', 'All'), dataTestId: 'competitions-filter-all' },
            { id: 'active', label: tr('active', 'Active'), dataTestId: 'competitions-filter-active' },
            { id: 'ended', label: tr('ended', 'Ended'), dataTestId: 'competitions-filter-ended' },
          ]}
          value={filter}
          onChange={setFilter}
        />
        <div data-testid="competitions-table" className="flex flex-col overflow-x-auto">
          <div className="grid h-9 min-w-[1060px] grid-cols-[460px_120px_140px_240px_100px] items-center gap-2 px-2 text-sm text-muted">
            <span>{tr('competition', 'Competition')}</span>
            <span>{tr('metric', 'Metric')}</span>
            <span>{tr('prize_pool', 'Prize pool')}</span>
            <span>{tr('period', 'Period')}</span>
            <span>{tr('status', 'Status')}</span>
          </div>
          {loading &&
            Array.from({ length: 4 }, (_, i) => (
              <div key={i} className="flex h-[52px] items-center px-2">
                <Skeleton className="h-4 w-full" />
              </div>
            ))}
          {!loading && shown.length === 0 && (
            <TableEmptyState
              reason={competitions.isError && !competitions.data ? 'error' : filter !== 'all' && list.length > 0 ? 'filtered' : 'empty'}
              subjectKey="zero_state_subject_competitions"
              subjectFallback="competitions"
              onClearFilters={filter !== 'all' ? () => setFilter('all') : undefined}
            />
          )}
          {shown.map(({ c, status }) => (
            <button
              key={c.id}
              type="button"
              data-testid={`competition-row-${c.id}`}
              onClick={() => void navigate(`/competitions/${encodeURIComponent(c.id)}`)}
              className="grid h-[52px] min-w-[1060px] grid-cols-[460px_120px_140px_240px_100px] items-center gap-2 border-b border-line px-2 text-left text-sm hover:bg-surface"
            >
              <span className="flex min-w-0 flex-col">
                <span className="truncate font-medium">{competitionTitle(c)}</span>
                <span className="truncate text-xs text-dim">{competitionDescriptionText(c)}</span>
              </span>
              <span>{c.scoring[0] ? scoreHeader(c.scoring[0]) : DASH}</span>
              <span>{c.prizePool ?? DASH}</span>
              <span className="tabular-nums">{periodText(c)}</span>
              <span>
                <StatusTag status={status} />
              </span>
            </button>
          ))}
        </div>
      </section>
    </div>
  );
}
