// The PnL leaderboard (/leaderboard): the window, the top-100 figures, the viewer's standing, a
// search by address or name, server-side sorting and pages of 25 rows opening the traders' profiles.
import { Suspense, useState } from 'react';
import { useNavigate } from 'react-router';
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { create } from 'zustand';
import type { PnlLeaderboardRequest, PnlLeaderboardResult } from '../../core/rest';
import { apiGroup, successful } from '../../core/state/query_client';
import { useAppState } from '../../core/state/app_state';
import { formatCompactUsd, formatUsd, numberFormatter, timeAgoText } from '../../core/state/calc/format';
import { isPartnerEdition } from '../../core/editions/edition';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { Button } from '../../ui/components/Button';
import { PillTabs } from '../../ui/components/PillTabs';
import { PageSelector } from '../../ui/components/page';
import { StatGrid } from '../../ui/display/stats';
import { GuildChip, profilePath } from '../../ui/display/people';
import { tr } from '../../ui/i18n';
import { NameCell } from '../profiles/NameCell';
import { isAddress } from '../profiles/model';
import { leaderboardSearchTerm, pageCount, PNL_PAGE_SIZE, roiText, TOP_COUNT, topFigures, traderCells } from './model';
import { appPart } from '../../services/app_parts';
import { useAddressName } from '../profiles/hooks';
import { Icon } from '../../ui/icons/Icon';
import { leaderboardStandingCard } from '../../services/share/caller_cards';
import { setSharableCard } from '../../services/share/stores';

export const WINDOWS = ['24h', '7d', '30d', 'all'] as const;
export type LeaderboardWindow = (typeof WINDOWS)[number];
type SortKey = 'pnl' | 'roi' | 'volume' | 'account_value';
const REFRESH_MS = 300_000;
const DASH = '—';
const windowLabel = (w: LeaderboardWindow) => (w === 'all' ? tr('all_time', 'All time') : w.toUpperCase());
type LeaderboardView = 'traders' | 'guilds';
/** rank, trader, guild, PnL, ROI, volume, exposure, largest position, long/short, streak, account value */
const ROW_GRID = 'grid-cols-[48px_minmax(140px,1fr)_96px_110px_68px_72px_76px_100px_96px_60px_76px]';
const streakDays = (n: number) => tr('trader_streak_days', '{{count}} days', { count: n });

/** The guild ladder beside the traders (the guilds' own part): the guilds view has no 24-hour window. */
function GuildsView({ window }: { window: LeaderboardWindow }) {
  const Ladder = appPart('GuildLadder');
  return (
    <section className="overflow-x-auto">
      {Ladder && (
        <Suspense fallback={null}>
          <Ladder window={window} />
        </Suspense>
      )}
    </section>
  );
}

/** Shares the viewer's standing, titled with the viewer's name (or short address). */
function StandingShareButton({ viewer, standing, window }: { viewer: string; standing: Entry; window: LeaderboardWindow }) {
  const name = useAddressName(viewer);
  const card = leaderboardStandingCard(standing, name.label, windowLabel(window));
  if (!card) return null;
  return (
    <button
      type="button"
      data-testid="pnl-leaderboard-share"
      aria-label={tr('share', 'Share')}
      className="text-muted hover:text-ink"
      onClick={() => {
        Analytics.track(Events.PNL_LEADERBOARD_SHARE_CARD_OPENED, { window, rank: standing.rank, source: 'leaderboard' });
        setSharableCard(card);
      }}
    >
      <Icon name="share" className="size-4" />
    </button>
  );
}

/** The page-wide window (default 7 days). */
export const useLeaderboardWindow = create<{ window: LeaderboardWindow }>()(() => ({ window: '7d' }));

type Entry = PnlLeaderboardResult['entries'][number];

async function readBoard(params: PnlLeaderboardRequest): Promise<PnlLeaderboardResult> {
  return successful(await apiGroup('accountApi').pnlLeaderboard(params));
}

const signedMoney = (v: number) => `${v > 0 ? '+' : ''}${formatUsd(v)}`;
const tone = (v: number) => (v > 0 ? 'text-up' : v < 0 ? 'text-down' : '');

/** Exposure, largest position, long/short split and streak (with the best) of a trader row. */
function TraderFigureCells({ entry }: { entry: Entry }) {
  const cells = traderCells(entry);
  return (
    <>
      <span data-testid="pnl-cell-exposure">{cells.exposure}</span>
      <span data-testid="pnl-cell-largest" className="truncate">
        {cells.largest}
      </span>
      <span data-testid="pnl-cell-split">{cells.split}</span>
      <span data-testid="pnl-cell-streak" className="flex flex-col leading-tight">
        {cells.streak}
        <span className="text-xs text-dim">{tr('trader_streak_longest', 'Best {{count}} d', { count: cells.best })}</span>
      </span>
    </>
  );
}

export default function PnlLeaderboardPage() {
  const navigate = useNavigate();
  const window = useLeaderboardWindow((s) => s.window);
  const viewer = useAppState((s) => s.l1Address);
  const [sort, setSort] = useState<{ by: SortKey; dir: 'asc' | 'desc' }>({ by: 'pnl', dir: 'desc' });
  const [page, setPage] = useState(0);
  const [searchText, setSearchText] = useState('');
  const [search, setSearch] = useState('');
  const [view, setView] = useState<LeaderboardView>('traders');
  const guildsOffered = !isPartnerEdition();
  // the guilds view offers no 24-hour window and shows 7 days in its place
  const shownWindow: LeaderboardWindow = view === 'guilds' && window === '24h' ? '7d' : window;
  const changeView = (v: LeaderboardView) => {
    setView(v);
    setSearch('');
    setSearchText('');
    setPage(0);
  };

  const top = useQuery({
    queryKey: ['pnlLeaderboard', window, 'top'],
    queryFn: () => readBoard({ time_window: window, sort_by: 'pnl', sort_dir: 'desc', limit: TOP_COUNT, offset: 0 }),
    refetchInterval: REFRESH_MS,
  });
  const board = useQuery({
    queryKey: ['pnlLeaderboard', window, sort.by, sort.dir, page],
    queryFn: () => readBoard({ time_window: window, sort_by: sort.by, sort_dir: sort.dir, limit: PNL_PAGE_SIZE, offset: page * PNL_PAGE_SIZE }),
    placeholderData: keepPreviousData,
    refetchInterval: REFRESH_MS,
    enabled: search === '',
  });
  const found = useQuery({
    queryKey: ['pnlLeaderboard', window, sort.by, 'address', search],
    queryFn: () => readBoard({ time_window: window, sort_by: sort.by, sort_dir: 'desc', limit: 1, offset: 0, search }),
    enabled: search !== '',
  });
  const standing = useQuery({
    queryKey: ['pnlLeaderboard', window, 'pnl', 'address', viewer],
    queryFn: () => readBoard({ time_window: window, sort_by: 'pnl', sort_dir: 'desc', limit: 1, offset: 0, search: viewer }),
    enabled: viewer !== '',
  });

  const figures = top.data ? topFigures(top.data.entries.map((e) => ({ pnl: Number(e.pnl), volume: Number(e.volume) }))) : null;
  const rows: Entry[] = search !== '' ? (found.data?.entries ?? []) : (board.data?.entries ?? []);
  const mine = standing.data?.entries[0];
  const updatedAt = (search !== '' ? found.data : board.data)?.updated_at ?? top.data?.updated_at;

  const changeWindow = (w: LeaderboardWindow) => {
    Analytics.track(Events.PNL_LEADERBOARD_WINDOW_CHANGED, { window: w });
    useLeaderboardWindow.setState({ window: w });
    setPage(0);
  };
  const changeSort = (by: SortKey) => {
    const dir = sort.by === by && sort.dir === 'desc' ? 'asc' : 'desc';
    Analytics.track(Events.PNL_LEADERBOARD_SORT_CHANGED, { column: by, direction: dir });
    setSort({ by, dir });
    setPage(0);
  };
  const header = (by: SortKey, label: string) => (
    <button type="button" data-testid={`pnl-sort-${by}`} className="text-left" onClick={() => changeSort(by)}>
      {label}
      {sort.by === by ? (sort.dir === 'desc' ? ' ▼' : ' ▲') : ''}
    </button>
  );

  let tableBody;
  if (search === '' && board.isError && !board.data) tableBody = <div className="py-10 text-center text-dim">{tr('leaderboard_unavailable', 'The leaderboard is unavailable right now.')}</div>;
  else if (search !== '' && (found.isError || (found.isSuccess && rows.length === 0)))
    tableBody = (
      <div data-testid="leaderboard-no-results" className="flex flex-col items-center gap-3 py-10">
        <span className="text-dim">{tr('leaderboard_no_search_results', 'No trader found')}</span>
        <div className="flex gap-2">
          {isAddress(search) && <Button variant="neutral" text={tr('leaderboard_open_address_profile', 'Open address profile')} onClick={() => void navigate(profilePath(search))} />}
          <Button
            variant="neutral"
            text={tr('leaderboard_show_all_traders', 'Show all traders')}
            onClick={() => {
              setSearch('');
              setSearchText('');
            }}
          />
        </div>
      </div>
    );
  else if (rows.length === 0 && board.isSuccess) tableBody = <div className="py-10 text-center text-dim">{tr('pnl_leaderboard_no_entries', 'No traders yet')}</div>;
  else
    tableBody = rows.map((e) => (
      <button
        key={e.l1_address}
        type="button"
        data-testid="pnl-leaderboard-row"
        onClick={() => {
          Analytics.track(Events.PNL_LEADERBOARD_ROW_CLICKED, { rank: e.rank, l1Address: e.l1_address });
          void navigate(`${profilePath(e.l1_address)}?period=${window}`);
        }}
        className={`grid h-[52px] w-full ${ROW_GRID} items-center gap-2 border-b border-line px-2 text-left text-sm tabular-nums ${viewer && e.l1_address.toLowerCase() === viewer.toLowerCase() ? 'bg-fill' : 'hover:bg-surface'}`}
      >
        <span>{e.rank}</span>
        <NameCell address={e.l1_address} />
        <span>{e.guild_id ? <GuildChip id={e.guild_id} name={e.guild_name ?? ''} /> : DASH}</span>
        <span className={tone(Number(e.pnl))}>{signedMoney(Number(e.pnl))}</span>
        <span className={tone(Number(e.roi))}>{roiText(Number(e.roi))}</span>
        <span>{formatCompactUsd(Number(e.volume))}</span>
        <TraderFigureCells entry={e} />
        <span>{formatCompactUsd(Number(e.account_value))}</span>
      </button>
    ));

  return (
    <div data-testid="pnl-leaderboard-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-6 px-4 py-6 md:px-8 md:py-10">
      <header className="flex flex-col gap-1">
        <h1 className="font-display text-3xl">{tr('leaderboard', 'Leaderboard')}</h1>
        <span className="text-dim">{tr('pnl_leaderboard_subtitle', 'The most profitable traders on Quarvel.')}</span>
      </header>
      <div className="flex flex-wrap items-center gap-3">
        {guildsOffered && (
          <PillTabs<LeaderboardView>
            items={[
              { id: 'traders', label: tr('leaderboard_view_traders', 'Traders'), dataTestId: 'leaderboard-view-traders' },
              { id: 'guilds', label: tr('leaderboard_view_guilds', 'Guilds'), dataTestId: 'leaderboard-view-guilds' },
            ]}
            value={view}
            onChange={changeView}
          />
        )}
        <PillTabs<LeaderboardWindow>
          items={WINDOWS.filter((w) => view === 'traders' || w !== '24h').map((w) => ({ id: w, label: windowLabel(w), dataTestId: `leaderboard-window-${w}` }))}
          value={shownWindow}
          onChange={changeWindow}
        />
      </div>
      <StatGrid
        stats={[
          { label: tr('wallets_tracked', 'Wallets tracked'), value: top.data ? numberFormatter({ maximumFractionDigits: 0 }).format(top.data.total) : DASH },
          { label: `${tr('leaderboard_top_accounts', 'Top {{count}}', { count: TOP_COUNT })} ${windowLabel(window)} ${tr('pnl', 'PnL')}`, value: figures ? signedMoney(figures.pnl) : DASH, tone: figures && figures.pnl < 0 ? 'down' : 'up' },
          { label: `${tr('leaderboard_top_accounts', 'Top {{count}}', { count: TOP_COUNT })} ${tr('volume', 'Volume')}`, value: figures ? formatCompactUsd(figures.volume) : DASH },
          { label: tr('leaderboard_in_profit', 'In profit'), value: figures ? `${figures.inProfit}/${figures.count}` : DASH },
        ]}
      />
      {viewer !== '' && !(standing.isError && !standing.data) && (
        <div className="flex items-center gap-2 rounded-panel border-[0.5px] border-line bg-overlay pr-4">
          <button type="button" data-testid="pnl-leaderboard-standing" className="flex flex-1 items-center gap-4 p-4 text-left" onClick={() => void navigate(`${profilePath(viewer)}?period=${window}`)}>
            <span className="text-2xl font-semibold">{mine ? `#${mine.rank}` : DASH}</span>
            <NameCell address={viewer} size={32} />
            <span className="rounded-chip bg-fill px-1.5 text-xs">{tr('you', 'You')}</span>
            {mine ? (
              <span className="ml-auto flex gap-6 text-sm tabular-nums">
                <span>{formatUsd(Number(mine.account_value))}</span>
                <span className={tone(Number(mine.pnl))}>{signedMoney(Number(mine.pnl))}</span>
                <span>{roiText(Number(mine.roi))}</span>
                <span data-testid="pnl-leaderboard-standing-volume">{formatCompactUsd(Number(mine.volume))}</span>
                <span data-testid="pnl-leaderboard-standing-streak" title={tr('trader_trading_streak', 'Trading streak')}>
                  {Number(mine.streak) > 0 ? streakDays(Number(mine.streak)) : DASH}
                </span>
              </span>
            ) : (
              <span className="ml-auto text-sm text-dim">{tr('leaderboard_not_ranked', 'Not ranked yet')}</span>
            )}
          </button>
          {mine && <StandingShareButton viewer={viewer} standing={mine} window={window} />}
        </div>
      )}
      {view === 'guilds' ? (
        <GuildsView window={window} />
      ) : (
        <>
          <form
            className="flex gap-2"
            onSubmit={(e) => {
              e.preventDefault();
              setSearch(leaderboardSearchTerm(searchText) ?? '');
              setPage(0);
            }}
          >
            <input data-testid="leaderboard-search" className="h-9 flex-1 rounded-card border border-line bg-surface px-3" placeholder={tr('search', 'Search')} value={searchText} onChange={(e) => setSearchText(e.target.value)} />
            <Button type="submit" variant="neutral" text={tr('search', 'Search')} />
          </form>
          <section data-testid="pnl-leaderboard-table" className="flex min-w-0 flex-col overflow-x-auto [&>*]:min-w-[1040px]">
            <div className={`grid h-9 ${ROW_GRID} items-center gap-2 px-2 text-sm text-muted`}>
              <span>#</span>
              <span>{tr('trader', 'Trader')}</span>
              <span>{tr('guild', 'Guild')}</span>
              {header('pnl', `${windowLabel(window)} ${tr('pnl', 'PnL')}`)}
              {header('roi', tr('roi', 'ROI'))}
              {header('volume', tr('volume', 'Volume'))}
              <span>{tr('trader_open_exposure', 'Open exposure')}</span>
              <span>{tr('trader_largest_position', 'Largest position')}</span>
              <span>{tr('trader_split_column', 'Long / short')}</span>
              <span>{tr('trader_streak_column', 'Streak')}</span>
              {header('account_value', tr('account_value', 'Account value'))}
            </div>
            {tableBody}
          </section>
          {search === '' && board.data && pageCount(board.data.total) > 1 && <PageSelector page={page} setPage={setPage} totalPages={pageCount(board.data.total)} hasNextPage={page + 1 < pageCount(board.data.total)} />}
          {updatedAt !== undefined && updatedAt > 0 && (
            <div data-testid="pnl-leaderboard-updated" className="text-sm text-dim">
              {tr('last_updated_at', 'Last updated at')} {timeAgoText(updatedAt, Date.now(), (k, o) => tr(k, k, o))} · {tr('leaderboard_updates_hourly', 'Updates hourly')}
            </div>
          )}
        </>
      )}
    </div>
  );
}
