// The markets page: volume heatmap, highlight cards and the market list.
import { useMemo, useState } from 'react';
import { useAppState } from '../core/state';
import { useViewport } from '../ui/components/hooks';
import { Card } from '../ui/display/stats';
import { tr } from '../ui/i18n';
import { changeText, changeTone, compactText, MarketIcon } from '../trade';
import type { MarketRow } from '../trade';
import { selectMarketRows } from '../trade';
import { selectMarket, useMarketNavigator } from '../trade';
import { MarketHeatmap } from './Heatmap';
import { EmptyMarkets, filterForList, MarketFilters, MarketTable, orderInput, typeFilters, useIsRwa, useMarketSorting, type MarketFilterState, type PageMarketType } from './market_list';
import { appliedSort, orderMarketRows } from './market_sort';
import { buildMarketColumns, type MarketTableRow } from './market_table';
import { highlightRows, type HighlightKind } from './highlights';
import { useUpcomingEarnings, withEarnings } from '../trade';

const PAGE_TYPES: readonly PageMarketType[] = ['ALL', 'FAVORITES', 'PERPS', 'SPOT', 'RWA'];
export const INITIAL_FILTERS: MarketFilterState = { type: 'ALL', token: 'ALL', query: '', sortedSinceQuery: false };

/** The listed markets with their next earnings day. */
export function usePageMarketRows(): { rows: MarketRow[]; earnings: ReadonlySet<number> } {
  const base = useAppState(selectMarketRows);
  const earnings = useUpcomingEarnings();
  return useMemo(() => {
    const days = earnings.data;
    return { rows: withEarnings(base, days), earnings: new Set(days?.keys() ?? []) };
  }, [base, earnings.data]);
}

interface Highlight {
  titleKey: HighlightKind;
  title: string;
  value: (row: MarketRow) => string;
  tone?: (row: MarketRow) => string;
}

const HIGHLIGHTS: Highlight[] = [
  { titleKey: 'top_open_interest', title: 'Top Open Interest', value: (r) => compactText(r.openInterest) },
  { titleKey: 'top_gainers', title: 'Top Gainers', value: (r) => changeText(r.change), tone: (r) => changeTone(r.change) },
  { titleKey: 'top_losers', title: 'Top Losers', value: (r) => changeText(r.change), tone: (r) => changeTone(r.change) },
];

export function MarketStatCard({ highlight, rows }: { highlight: Highlight; rows: MarketRow[] }) {
  const top = useMemo(() => highlightRows(highlight.titleKey, rows), [highlight.titleKey, rows]);
  return (
    <Card title={tr(highlight.titleKey, highlight.title)} dataTestId={`stat-card-${highlight.titleKey}`}>
      <ul className="flex flex-col gap-1">
        {top.map((r) => (
          <li key={r.marketId}>
            <button type="button" className="flex w-full items-center justify-between gap-2 py-1 text-sm" onClick={() => selectMarket(r.marketId, r.symbol, 'markets_highlights')}>
              <span className="flex items-center gap-2">
                <MarketIcon logo={r.logo} symbol={r.symbol} size={16} />
                {r.symbol}
              </span>
              <span className={`tabular-nums ${highlight.tone?.(r) ?? 'text-ink'}`}>{highlight.value(r)}</span>
            </button>
          </li>
        ))}
      </ul>
    </Card>
  );
}

export default function MarketsPage() {
  useMarketNavigator();
  const { isMobile, isTablet } = useViewport();
  const { rows, earnings } = usePageMarketRows();
  const isRwa = useIsRwa();
  const [state, setState] = useState<MarketFilterState>(INITIAL_FILTERS);
  const { chosen, onSortingChange } = useMarketSorting('tableSortingMarketsPage', state, setState);
  const { marketType } = typeFilters(state.type);
  const filtered = useMemo(() => filterForList(rows, state, isRwa, earnings), [rows, state, isRwa, earnings]);
  const ordered = useMemo(
    () => orderMarketRows(filtered.rows, orderInput(state, chosen, filtered.ranks)).map((r): MarketTableRow => ({ ...r, searchRank: filtered.ranks?.get(r.marketId) ?? null, onRowClick: () => selectMarket(r.marketId, r.symbol, 'markets_table') })),
    [filtered, state, chosen],
  );
  const { columns, hidden } = useMemo(() => buildMarketColumns({ variant: 'markets_page', isMobile, isNarrow: isTablet, marketType }, isRwa), [isMobile, isTablet, marketType, isRwa]);
  const perps = useMemo(() => rows.filter((r) => !r.isSpot && !r.isUpcoming), [rows]);
  const sorting = state.token === 'NEW' ? [] : [appliedSort(marketType, chosen)];
  const reset = () => setState(INITIAL_FILTERS);
  return (
    <main data-testid="markets-page" className="mx-auto flex w-full max-w-[1400px] flex-col gap-4 p-4">
      <h1 className="text-xl font-semibold text-ink">{tr('markets', 'Markets')}</h1>
      <MarketHeatmap rows={filtered.rows.filter((r) => !r.isUpcoming)} onResetFilters={reset} onShowList={() => document.getElementById('markets-list')?.scrollIntoView()} />
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        {HIGHLIGHTS.map((h) => (
          <MarketStatCard key={h.titleKey} highlight={h} rows={perps} />
        ))}
      </div>
      <section id="markets-list" className="flex flex-col gap-2">
        <MarketFilters state={state} setState={setState} types={PAGE_TYPES} rows={rows} earnings={earnings} isRwa={isRwa} />
        <MarketTable
          rows={ordered}
          columns={columns}
          hidden={hidden}
          sorting={sorting}
          onSortingChange={onSortingChange}
          sortable={state.token !== 'NEW'}
          testId="markets-table"
          empty={<EmptyMarkets state={state} onReset={reset} />}
        />
      </section>
    </main>
  );
}
