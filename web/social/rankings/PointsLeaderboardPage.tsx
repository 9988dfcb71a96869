// The points leaderboard (/leaderboard in the wendmark edition): the "all" ranking every 5 s with
// the viewer's live points merged in, the viewer's points and rank, and pages of 10 rows.
import { useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { isWendmarkEdition } from '../../core/editions/edition';
import { apiGroup, successful } from '../../core/state/query_client';
import { useAppState } from '../../core/state/app_state';
import { usePreference } from '../../core/state/preference_hooks';
import { selectLivePoints } from '../../core/state/account_selectors';
import { formatDateKey } from '../../services/format/date_text';
import { pageApi } from '../../services/rest/page_registry';
import { buildSettings } from '../../services/build_settings';
import { useLinkAccess } from '../../wallet';
import { PageGate, gateReasonOf, TableEmptyState } from '../../ui/components/gates';
import { PageSelector } from '../../ui/components/page';
import { Skeleton } from '../../ui/components/loaders';
import { StatGrid } from '../../ui/display/stats';
import { tr } from '../../ui/i18n';
import { NameCell } from '../profiles/NameCell';
import { BUILT_IN_COMPETITIONS } from './competitions';
import { competitionTitle } from './CompetitionsPage';
import { rankingUpdatedAt, RANKING_PAGE_SIZE } from './CompetitionLeaderboardPage';
import { POINTS_REFRESH_MS, shownLivePoints, useLivePointsChannel, useLivePointsTotal, useRanking } from './hooks';
import { mergeLivePoints } from './model';
import { pageGateActions } from '../../services/gate_actions';

const DASH = '—';
const sixDecimals = (v: number) => String(Math.round(v * 1e6) / 1e6);

/** The main account of an address (for a read-only link, whose token names the wallet only). */
function useMainAccountOf(address: string | null, enabled: boolean) {
  return useQuery({
    queryKey: ['accountsByL1Address', address?.toLowerCase() ?? ''],
    queryFn: async () => {
      const answer = successful(await apiGroup('accountApi').accountsByL1Address({ l1_address: address! }));
      const main = (answer.sub_accounts ?? []).find((a) => a.account_type === 0);
      return main ? main.index : null;
    },
    enabled: enabled && !!address,
  });
}

export default function PointsLeaderboardPage() {
  const existence = useAppState((s) => s.accountExistence);
  const exists = existence === 'Exists';
  const connected = useAppState((s) => s.l1Address);
  const selectedIndex = useAppState((s) => s.accountIndex);
  const [mobileAddress] = usePreference('mobileLoginL1Address');
  const [dateFormatting] = usePreference('dateFormatting');
  const link = useLinkAccess(buildSettings.readOnlyTokenMarker, exists);
  const address = link.address ?? (connected || mobileAddress || '');
  const linkMain = useMainAccountOf(link.address, link.hasAccess);
  const accountIndex = link.hasAccess ? (linkMain.data ?? null) : exists ? selectedIndex : null;
  const ownToken = useQuery({
    queryKey: ['livePointsToken', accountIndex],
    queryFn: async () => (await pageApi.tokens.getAuthToken(accountIndex))?.token ?? null,
    enabled: !link.hasAccess && accountIndex !== null && isWendmarkEdition(),
    staleTime: 600_000,
  });
  const token = link.hasAccess ? link.token : (ownToken.data ?? null);
  useLivePointsChannel(isWendmarkEdition() ? accountIndex : null, token);
  const streamPoints = useAppState((s) => (accountIndex !== null ? selectLivePoints(s, { accountIndex }) : null));
  const restPoints = useLivePointsTotal(accountIndex, link.hasAccess ? link.token : null, isWendmarkEdition() && (exists || link.hasAccess));
  const live = shownLivePoints(streamPoints, restPoints.data);

  const all = BUILT_IN_COMPETITIONS.all;
  const ranking = useRanking(all, address, { enabled: address !== '' && (exists || link.hasAccess), token: link.hasAccess ? link.token : null, refetchInterval: POINTS_REFRESH_MS });
  const me = address.toLowerCase();
  const rows = useMemo(() => {
    const list = (ranking.data ?? []).filter((r) => r.rank > 0 || r.l1_address.toLowerCase() !== me);
    return mergeLivePoints(list, address, live);
  }, [ranking.data, me, address, live]);
  const mine = rows.find((r) => r.l1_address.toLowerCase() === me);
  const [page, setPage] = useState(0);
  const pages = Math.ceil(rows.length / RANKING_PAGE_SIZE);
  const updatedAt = rankingUpdatedAt(ranking.data ?? []);
  const gate = gateReasonOf(existence);

  let table;
  if (link.isExpired) table = <div className="py-10 text-center text-dim">{tr('api_errors.validation.auth_expired_token', 'The link has expired.')}</div>;
  else if (ranking.isError && !ranking.data) table = <div className="py-10 text-center text-dim">{tr('leaderboard_unavailable', 'The leaderboard is unavailable right now.')}</div>;
  else if (ranking.isLoading) table = <Skeleton className="h-[52px] w-full" />;
  else if (rows.length === 0) table = <TableEmptyState reason="empty" subjectKey="zero_state_subject_entries" subjectFallback="entries" />;
  else
    table = rows.slice(page * RANKING_PAGE_SIZE, (page + 1) * RANKING_PAGE_SIZE).map((r) => (
      <div key={r.l1_address} data-testid="points-row" className={`grid h-[52px] grid-cols-[64px_minmax(200px,1fr)_160px] items-center gap-2 border-b border-line px-2 text-sm tabular-nums ${r.l1_address.toLowerCase() === me ? 'bg-fill' : ''}`}>
        <span>{r.rank}</span>
        <NameCell address={r.l1_address} />
        <span>{sixDecimals(r.points)}</span>
      </div>
    ));

  return (
    <div data-testid="points-leaderboard-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-6 px-4 py-6 md:px-8 md:py-10">
      <header className="flex flex-col gap-1">
        <h1 className="font-display text-3xl">{competitionTitle(all)}</h1>
        <span className="text-dim">{isWendmarkEdition() ? tr('points_leaderboard_subtitle_wendmark', 'Earn points as you trade.') : tr('points_leaderboard_subtitle', 'Earn points as you trade.')}</span>
      </header>
      <PageGate gate={exists || link.hasAccess || link.isExpired ? null : gate} subjectKey="zero_state_subject_leaderboard" subjectFallback="leaderboard" bypass={link.hasAccess || link.isExpired} actions={pageGateActions()}>
        <div className="flex flex-col gap-6">
          <StatGrid
            cols={2}
            stats={[
              { label: tr('your_points', 'Your points'), value: <span data-testid="your-points">{mine ? sixDecimals(mine.points) : DASH}</span> },
              { label: tr('your_rank', 'Your rank'), value: mine && mine.rank > 0 ? `#${mine.rank}` : DASH },
            ]}
          />
          <section data-testid="points-leaderboard-table" className="flex flex-col">
            <div className="grid h-9 grid-cols-[64px_minmax(200px,1fr)_160px] items-center gap-2 px-2 text-sm text-muted">
              <span>#</span>
              <span>{tr('trader', 'Trader')}</span>
              <span>{tr('points', 'Points')}</span>
            </div>
            {table}
          </section>
          {pages > 1 && <PageSelector page={page} setPage={setPage} totalPages={pages} hasNextPage={page + 1 < pages} />}
          <footer className="flex flex-wrap gap-3 text-sm text-muted">
            <span>
              {tr('your_rank', 'Your rank')}: #{mine && mine.rank > 0 ? mine.rank : DASH}
            </span>
            {updatedAt !== null && (
              <span>
                {tr('last_updated_at', 'Last updated')} {formatDateKey(new Date(updatedAt), 'MONTH_DAY_YEAR_HOUR_MINUTE', dateFormatting)}
              </span>
            )}
          </footer>
        </div>
      </PageGate>
    </div>
  );
}
