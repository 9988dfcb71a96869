// One competition's ranking (/competitions/:id): title, description, status and period, the
// viewer's rank, prize pool and the countdown, and the ranking in pages of 10 (the team leagues
// of "team_2" grouped by league).
import { useEffect, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { useAppState } from '../../core/state/app_state';
import { usePreference } from '../../core/state/preference_hooks';
import { toMilliseconds } from '../../core/state/calc/format';
import { formatDateKey } from '../../services/format/date_text';
import { Button } from '../../ui/components/Button';
import { Breadcrumbs, PageSelector } from '../../ui/components/page';
import { Skeleton } from '../../ui/components/loaders';
import { StatGrid } from '../../ui/display/stats';
import { StatusTag } from '../../ui/display/tags';
import { tr } from '../../ui/i18n';
import { NameCell } from '../profiles/NameCell';
import { endsInText, leagueRows, scoreHeader, scoreValue, type RankingRow } from './competitions';
import { CompetitionDescription, competitionTitle, usePeriodText } from './CompetitionsPage';
import { useRanking, useRouteCompetition } from './hooks';
import { competitionStatus, metaNumber } from './model';

export const RANKING_PAGE_SIZE = 10;
const COUNTDOWN_TICK_MS = 60_000;
const DASH = '—';

function useNow(everyMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), everyMs);
    return () => clearInterval(timer);
  }, [everyMs]);
  return now;
}

/** The time of a ranking's last update: the first entry's metadata `timestamp` (seconds or ms). */
export function rankingUpdatedAt(rows: readonly RankingRow[]): number | null {
  const t = rows[0] ? metaNumber(rows[0].meta, 'timestamp') : 0;
  return t > 0 ? toMilliseconds(t) : null;
}

export default function CompetitionLeaderboardPage() {
  const { id = '' } = useParams();
  const navigate = useNavigate();
  const { competition, isError, refetch } = useRouteCompetition(id);
  const connected = useAppState((s) => s.l1Address);
  const exists = useAppState((s) => s.accountExistence) === 'Exists';
  const [mobileAddress] = usePreference('mobileLoginL1Address');
  const [dateFormatting] = usePreference('dateFormatting');
  const viewer = connected || mobileAddress || '';
  const ranking = useRanking(competition, viewer, { enabled: exists && viewer !== '' });
  const [page, setPage] = useState(0);
  const now = useNow(COUNTDOWN_TICK_MS);
  const periodText = usePeriodText();

  const crumbs = [{ label: tr('competitions', 'Competitions'), to: '/competitions' }, { label: competition ? competitionTitle(competition) : id }];
  const frame = (body: React.ReactNode) => (
    <div data-testid="competition-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-6 px-4 py-6 md:px-8 md:py-10">
      <Breadcrumbs items={crumbs} />
      {body}
    </div>
  );
  if (competition === null)
    return frame(
      <div data-testid="competition-not-found" className="flex flex-col items-center gap-3 py-16">
        <span className="text-2xl font-semibold">{tr('page_not_found', 'Page not found')}</span>
        <Button variant="neutral" text={tr('competitions', 'Competitions')} onClick={() => void navigate('/competitions')} />
      </div>,
    );
  if (isError)
    return frame(
      <div className="flex flex-col items-center gap-3 py-16 text-dim">
        {tr('leaderboard_unavailable', 'The leaderboard is unavailable right now.')}
        <Button variant="neutral" text={tr('retry', 'Retry')} onClick={refetch} />
      </div>,
    );
  if (competition === undefined) return frame(<Skeleton className="h-9 w-80" />);

  const status = competition.type === 'competition' ? competitionStatus(competition, now) : 'active';
  const me = viewer.toLowerCase();
  const all = ranking.data ?? [];
  const ranked = all.filter((r) => r.rank > 0);
  const rows = competition.id === 'team_2' ? leagueRows(ranked, viewer) : ranked;
  const mine = all.find((r) => r.l1_address.toLowerCase() === me && r.rank > 0);
  const pages = Math.ceil(rows.length / RANKING_PAGE_SIZE);
  const pageRows = rows.slice(page * RANKING_PAGE_SIZE, (page + 1) * RANKING_PAGE_SIZE);
  const showTrader = competition.id !== 'region';
  const columns = competition.scoring;
  const grid = { gridTemplateColumns: `64px ${showTrader ? 'minmax(200px, 320px) ' : ''}${columns.map(() => '140px').join(' ')}` };
  const updatedAt = rankingUpdatedAt(ranked);

  return frame(
    <>
      <header className="flex flex-col gap-2">
        <div className="flex flex-wrap items-center gap-3">
          <h1 data-testid="competition-title" className="font-display text-3xl">
            {competitionTitle(competition)}
          </h1>
          <StatusTag status={status} />
        </div>
        <CompetitionDescription competition={competition} className="text-dim" />
        {competition.type === 'competition' && (
          <span className="text-sm text-muted">
            {tr('period', 'Period')}: <span className="tabular-nums">{periodText(competition)}</span>
          </span>
        )}
        <div className="flex gap-2">
          {status !== 'ended' && <Button text={tr('competitions_trade_to_climb', 'Trade to climb')} dataTestId="competition-trade" onClick={() => void navigate('/trade/ETH')} />}
          <Button variant="neutral" text={tr('competitions', 'Competitions')} onClick={() => void navigate('/competitions')} />
        </div>
      </header>
      <StatGrid
        cols={3}
        stats={[
          { label: tr('your_rank', 'Your rank'), value: <span data-testid="competition-your-rank">{mine ? `#${mine.rank}` : DASH}</span> },
          { label: tr('prize_pool', 'Prize pool'), value: competition.prizePool ?? DASH, tone: competition.prizePool ? 'warn' : undefined },
          status === 'active' && competition.endTime != null
            ? { label: tr('ends_in', 'Ends in'), value: <span data-testid="competition-ends-in">{endsInText(competition.endTime - now)}</span> }
            : { label: tr('status', 'Status'), value: status === 'soon' ? tr('soon', 'Soon') : status === 'ended' ? tr('ended', 'Ended') : tr('active', 'Active') },
        ]}
      />
      <section data-testid="competition-ranking" className="flex flex-col overflow-x-auto">
        <div className="grid h-9 items-center gap-2 px-2 text-sm text-muted" style={grid}>
          <span>#</span>
          {showTrader && <span>{tr('trader', 'Trader')}</span>}
          {columns.map((c) => (
            <span key={c}>{scoreHeader(c)}</span>
          ))}
        </div>
        {ranking.isLoading && <Skeleton className="h-[52px] w-full" />}
        {ranking.isError && !ranking.data && <div className="py-10 text-center text-dim">{tr('leaderboard_unavailable', 'The leaderboard is unavailable right now.')}</div>}
        {ranking.isSuccess && rows.length === 0 && <div className="py-10 text-center text-dim">{tr('pnl_leaderboard_no_entries', 'No traders yet')}</div>}
        {pageRows.map((r) => (
          <div
            key={`${r.rank}-${r.l1_address}`}
            data-testid="competition-ranking-row"
            className={`grid h-[52px] items-center gap-2 border-b border-line px-2 text-sm tabular-nums ${r.l1_address.toLowerCase() === me ? 'bg-fill' : ''}`}
            style={grid}
          >
            <span>{r.rank}</span>
            {showTrader && <NameCell address={r.l1_address} />}
            {columns.map((c) => (
              <span key={c} className="truncate">
                {scoreValue(c, r)}
              </span>
            ))}
          </div>
        ))}
      </section>
      {pages > 1 && <PageSelector page={page} setPage={setPage} totalPages={pages} hasNextPage={page + 1 < pages} />}
      <footer className="flex flex-wrap gap-3 text-sm text-muted">
        <span>{status === 'ended' ? tr('leaderboard_final_standings', 'Final standings') : tr('leaderboard_updates_hourly', 'Updates hourly')}</span>
        <span>
          {tr('your_rank', 'Your rank')}: {mine ? `#${mine.rank}` : DASH}
        </span>
        {updatedAt !== null && (
          <span>
            {tr('last_updated_at', 'Last updated')} {formatDateKey(new Date(updatedAt), 'MONTH_DAY_YEAR_HOUR_MINUTE', dateFormatting)}
          </span>
        )}
      </footer>
    </>,
  );
}
