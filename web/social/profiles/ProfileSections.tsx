// Sections of the profile page: the ranking entry of the wallet for a period, the trading
// activity, the performance chart of the selected account, and its recent trades.
import { useEffect, useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import type { PnlLeaderboardResult } from '../../core/rest';
import { isPartnerEdition } from '../../core/editions/edition';
import { apiGroup, successful } from '../../core/state/query_client';
import { useAppState } from '../../core/state/app_state';
import { selectOrderBookMetas } from '../../core/state/market_selectors';
import { usePreference } from '../../core/state/preference_hooks';
import { formatUsd } from '../../core/state/calc/format';
import { formatDateKey } from '../../services/format/date_text';
import { buildSettings } from '../../services/build_settings';
import { createExplorerClients } from '../../services/explorer';
import { chartSeries } from '../../portfolio';
import { useAccountPnl, useQueryRange } from '../../portfolio';
import { chartOption } from '../../portfolio';
import { ReactEChartsCore, echarts, SVG_OPTS } from '../../ui/charts/echarts';
import { useDocumentTheme } from '../../portfolio';
import { chartPalette } from '../../ui/tokens/palettes';
import { PillTabs } from '../../ui/components/PillTabs';
import { ChartSkeleton } from '../../ui/components/chart_skeleton';
import { ChartEmptyState } from '../../ui/components/gates';
import { Skeleton } from '../../ui/components/loaders';
import { StatGrid } from '../../ui/display/stats';
import { LongShortSplit, StreakCell, ToneTag } from '../../ui/display/tags';
import { tr } from '../../ui/i18n';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../ui/menus/menus';
import { shortAddress } from '../../core/state/constants/enumerations';
import { copyChoices, type NameKind } from './model';
import { readProfileTrades, tradingActivity, TRADE_KINDS, type ActivityPosition } from './activity';

export type ProfilePeriod = '24h' | '7d' | '30d' | 'all';
export type RankingEntry = PnlLeaderboardResult['entries'][number];
const CHART_PERIOD = { '24h': '1d', '7d': '1w', '30d': '1m', all: 'all-time' } as const;
const DASH = '—';
export const PROFILE_TRADES_LIMIT = 25;

/** The wallet's entry on the PnL leaderboard for a period (sorted by PnL). */
export function useRankingEntry(address: string, period: ProfilePeriod, enabled: boolean) {
  return useQuery({
    queryKey: ['pnlLeaderboard', period, 'pnl', 'address', address],
    queryFn: async () => successful(await apiGroup('accountApi').pnlLeaderboard({ time_window: period, sort_by: 'pnl', sort_dir: 'desc', limit: 1, offset: 0, search: address })).entries[0] ?? null,
    enabled: enabled && !isPartnerEdition(),
  });
}

/** Signed whole dollars. */
export const signedWholeUsd = (v: number) => `${v > 0 ? '+' : v < 0 ? '-' : ''}${formatUsd(Math.abs(v), { digits: 0 })}`;

export function TradingActivitySection({ positions, entry }: { positions: readonly ActivityPosition[] | null; entry: RankingEntry | null | undefined }) {
  const mine = useMemo(() => (positions ? tradingActivity(positions) : null), [positions]);
  // before the accounts load, the ranking entry's own figures
  const exposure = mine ? mine.exposure : entry ? Math.abs(Number(entry.net_position) || 0) : null;
  const long = mine ? mine.longShare : entry ? Number(entry.long_percentage) : null;
  const short = mine ? mine.shortShare : entry ? Number(entry.short_percentage) : null;
  const largest = mine ? mine.largest : entry && Number(entry.biggest_position_value) > 0 ? { symbol: entry.biggest_position_asset, value: Number(entry.biggest_position_value) } : null;
  return (
    <section data-testid="profile-trading-activity" className="flex flex-col gap-3">
      <h2 className="text-md font-semibold">{tr('trader_trading_activity', 'Trading activity')}</h2>
      <StatGrid
        stats={[
          {
            label: tr('trader_trading_streak', 'Trading streak'),
            value: entry && Number(entry.streak) > 0 ? tr('trader_streak_days', '{{count}} d', { count: entry.streak }) : DASH,
            sub: entry ? tr('trader_streak_longest', 'Best {{count}} d', { count: entry.longest_streak }) : undefined,
          },
          { label: tr('trader_open_exposure', 'Open exposure'), value: <span data-testid="profile-exposure">{exposure !== null ? formatUsd(exposure) : DASH}</span>, info: tr('trader_exposure_info', 'Long and short positions added together.') },
          { label: tr('trader_largest_position', 'Largest position'), value: largest ? largest.symbol : DASH, sub: largest ? formatUsd(largest.value) : tr('trader_no_open_positions', 'No open positions') },
          { label: tr('trader_exposure_split', 'Long / short'), value: <LongShortSplit long={long} short={short} />, info: tr('trader_exposure_split_info', 'The share of the open exposure on each side.') },
        ]}
      />
      <span hidden>
        <StreakCell streak={entry?.streak} longest={entry?.longest_streak} />
      </span>
    </section>
  );
}

type ChartKind = 'pnl' | 'equity';

export function PerformanceSection({ accountIndex, period, chart, onChart, rankText }: { accountIndex: number | null; period: ProfilePeriod; chart: ChartKind; onChart: (c: ChartKind) => void; rankText?: string }) {
  const timeline = CHART_PERIOD[period];
  const range = useQueryRange(timeline);
  const query = useAccountPnl(accountIndex, range, accountIndex !== null);
  const theme = useDocumentTheme();
  const tab = chart === 'pnl' ? 'cumulative_pnl' : 'balance';
  const series = useMemo(
    () => (query.data ? chartSeries(query.data.points, { tab, type: 'total', resolution: range.resolution, start: range.startTimestamp, isPoolAccount: false, partnerEdition: isPartnerEdition() }) : []),
    [query.data, tab, range.resolution, range.startTimestamp],
  );
  const option = useMemo(() => chartOption({ tab, series, timeline, palette: chartPalette(theme) }), [tab, series, timeline, theme]);
  let body;
  if (query.isPending) body = <ChartSkeleton kind="line" />;
  else if (query.isError) body = <ChartEmptyState reason="error" subjectKey="zero_state_subject_equity_history" subjectFallback="equity history" onRetry={() => void query.refetch()} />;
  else if (!series[0] || series[0].data.length < 2) body = <div className="flex h-full items-center justify-center text-sm text-dim">{tr('profile_chart_no_history', 'Not enough history yet')}</div>;
  else
    body = (
      <div data-testid="profile-chart" data-chart={chart} data-points={series[0].data.length} className="h-full w-full">
        <ReactEChartsCore echarts={echarts} option={option} notMerge opts={SVG_OPTS} style={{ height: '100%', width: '100%' }} />
      </div>
    );
  return (
    <section data-testid="profile-performance" className="flex min-h-[320px] flex-col gap-2 rounded-panel border-[0.5px] border-line bg-overlay p-3">
      <div className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-3">
          <h2 className="text-md font-semibold">{tr('performance', 'Performance')}</h2>
          <PillTabs<ChartKind>
            items={[
              { id: 'pnl', label: tr('pnl', 'PnL'), dataTestId: 'profile-chart-pnl' },
              { id: 'equity', label: tr('equity', 'Equity'), dataTestId: 'profile-chart-equity' },
            ]}
            value={chart}
            onChange={onChart}
          />
        </span>
        {rankText && <span className="text-sm text-muted">{rankText}</span>}
      </div>
      <div className="relative min-h-[260px] flex-1">{body}</div>
    </section>
  );
}

const explorer = createExplorerClients(buildSettings.explorerBaseUrl);

export function useProfileTrades(accountIndex: number | null) {
  return useQuery({
    queryKey: ['profileTrades', accountIndex],
    queryFn: async () =>
      readProfileTrades(
        (await explorer.accountsApi.accountsParamLogsGet({ param: String(accountIndex), pub_data_type: [...TRADE_KINDS], limit: String(PROFILE_TRADES_LIMIT), offset: '0' })) as unknown as Parameters<typeof readProfileTrades>[0],
        accountIndex!,
      ),
    enabled: accountIndex !== null,
  });
}

export function RecentTrades({ query }: { query: ReturnType<typeof useProfileTrades> }) {
  const markets = useAppState(selectOrderBookMetas);
  const [dateFormatting] = usePreference('dateFormatting');
  if (query.isPending)
    return (
      <div className="flex flex-col gap-2">
        {Array.from({ length: 4 }, (_, i) => (
          <Skeleton key={i} className="h-[44px] w-full" />
        ))}
      </div>
    );
  if (query.isError && !query.data) return <div className="text-sm text-dim">{tr('profile_trades_unavailable', 'Recent trades are unavailable.')}</div>;
  const trades = query.data ?? [];
  if (trades.length === 0) return <div className="text-sm text-dim">{tr('profile_no_trades', 'No trades yet')}</div>;
  return (
    <div className="flex flex-col">
      <span className="text-xs text-muted">{tr('profile_last_trades', 'The last {{limit}} trades', { limit: PROFILE_TRADES_LIMIT })}</span>
      {trades.map((t) => (
        <div key={`${t.hash}-${t.side}`} data-testid="profile-trade-row" className="grid h-[52px] grid-cols-6 items-center gap-2 border-b border-line text-sm tabular-nums">
          <span>{formatDateKey(new Date(t.time), 'MONTH_DAY_YEAR_HOUR_MINUTE', dateFormatting)}</span>
          <span className="flex items-center gap-1">
            {markets[t.marketIndex]?.symbol ?? `#${t.marketIndex}`}
            {t.liquidation && <ToneTag tone="warn">{tr('liquidation', 'Liquidation')}</ToneTag>}
          </span>
          <span className={t.side === 'buy' ? 'text-up' : 'text-down'}>{t.side === 'buy' ? tr('buy', 'Buy') : tr('sell', 'Sell')}</span>
          <span>{t.price}</span>
          <span>{t.size}</span>
          <span>{formatUsd(t.value)}</span>
        </div>
      ))}
    </div>
  );
}

const COPY_TEXT: Record<ReturnType<typeof copyChoices>[number]['key'], string> = {
  profile_copy_l1_address: 'Copy L1 address',
  profile_copy_ens_name: 'Copy ENS name',
  profile_copy_username: 'Copy username',
};
const COPIED_MS = 1_500;

/**
 * The wallet line: a copy button with the short address (the address as its tooltip, "Copied" for
 * a moment after a copy) and, for a username or an ENS name, a menu copying the address or the name.
 */
export function WalletCopy({ address, name, kind }: { address: string; name: string | null; kind: NameKind | null }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(t);
  }, [copied]);
  const copy = (text: string) =>
    void navigator.clipboard?.writeText(text).then(
      () => setCopied(true),
      () => undefined,
    );
  const choices = copyChoices(address, name !== null && kind !== null ? { name, kind } : null);
  return (
    <span className="flex items-center gap-1 self-start font-mono text-sm text-dim">
      <button type="button" title={copied ? tr('copied', 'Copied') : address} data-testid="profile-wallet-copy" data-copied={copied || undefined} onClick={() => copy(address)}>
        {tr('wallet', 'Wallet')}: {shortAddress(address)}
      </button>
      {choices.length > 0 && (
        <DropdownMenu>
          <DropdownMenuTrigger shape="text" size="sm" dataTestId="profile-copy-menu" className="text-dim" />
          <DropdownMenuContent align="start">
            {choices.map((c) => (
              <DropdownMenuItem key={c.key} text={tr(c.key, COPY_TEXT[c.key])} dataTestId={`profile-copy-${c.key.replace('profile_copy_', '').replace(/_/g, '-')}`} onSelect={() => copy(c.value)} />
            ))}
          </DropdownMenuContent>
        </DropdownMenu>
      )}
    </span>
  );
}
WalletCopy.displayName = 'WalletCopy';
