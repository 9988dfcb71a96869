// The funding and market risk parameters page: each perpetual market's risk limits.
import { createColumnHelper, type ColumnDef } from '@tanstack/react-table';
import { useEffect, useMemo, useState } from 'react';
import { useAppState, type PerpsMarketMeta } from '../core/state';
import { useViewport } from '../ui/components/hooks';
import { tr } from '../ui/i18n';
import { kitTableFeatures } from '../ui/table/column_meta';
import { columnMeta } from '../ui/table/column_meta';
import type { MarketRow } from '../trade';
import { selectMarket, useMarketNavigator } from '../trade';
import { usePageMarketRows } from './MarketsPage';
import { EmptyMarkets, filterForList, MarketFilters, MarketTable, orderInput, useIsRwa, useMarketSorting, type MarketFilterState, type PageMarketType } from './market_list';
import { orderMarketRows } from './market_sort';
import { MarketCell, type MarketTableRow } from './market_table';
import { useOpenInterestLimits } from './queries';
import { dollarsText, fundingBoundsText, maintenanceMarginText, openInterestCap, openInterestCapText } from './risk_params';

const RISK_TYPES: readonly PageMarketType[] = ['ALL', 'FAVORITES', 'PERPS', 'RWA'];

/** Sets the market type preference to PERPS (category ALL) while the page is shown, ALL on leave. */
export function usePerpsMarketType(): void {
  useEffect(() => {
    const { setPreference } = useAppState.getState();
    setPreference('selectedMarketType', 'PERPS');
    setPreference('selectedMarketCategory', 'ALL');
    return () => useAppState.getState().setPreference('selectedMarketType', 'ALL');
  }, []);
}

const perpsOf = (row: MarketRow) => row.meta as PerpsMarketMeta | undefined;
type Limits = Readonly<Record<number, string>>;
const capOf = (row: MarketRow, limits: Limits) => openInterestCap(limits[row.marketId]);
const helper = createColumnHelper<typeof kitTableFeatures, MarketTableRow>();

function riskColumns(isMobile: boolean, isRwa: (r: MarketRow) => boolean, limits: Limits) {
  return [
    helper.accessor((r) => r.symbol, { id: 'symbol', header: () => tr('market', 'Market'), cell: (c) => <MarketCell row={c.row.original} isMobile={isMobile} isRwa={isRwa(c.row.original)} />, meta: columnMeta.wide }),
    helper.accessor((r) => r.markPrice, { id: 'markPrice', header: () => tr('mark_price', 'Mark Price'), cell: (c) => dollarsText(c.getValue()) }),
    helper.accessor((r) => r.indexPrice, { id: 'indexPrice', header: () => tr('index_price', 'Index Price'), cell: (c) => dollarsText(c.getValue()) }),
    helper.accessor((r) => capOf(r, limits), { id: 'openInterestCap', header: () => tr('open_interest_cap', 'Open Interest Cap'), cell: (c) => openInterestCapText(c.getValue()) }),
    helper.accessor((r) => perpsOf(r)?.maintenance_margin_fraction ?? null, {
      id: 'maintenanceMargin',
      header: () => tr('maintenance_margin', 'Maintenance Margin'),
      cell: (c) => (c.getValue() === null ? '-' : maintenanceMarginText(c.getValue() as number)),
    }),
    helper.accessor((r) => Number(perpsOf(r)?.funding_clamp_big ?? Number.NaN), { id: 'minFunding', header: () => tr('min_funding', 'Min Funding'), cell: (c) => fundingBoundsText(perpsOf(c.row.original)?.funding_clamp_big).min }),
    helper.accessor((r) => Number(perpsOf(r)?.funding_clamp_big ?? Number.NaN), { id: 'maxFunding', header: () => tr('max_funding', 'Max Funding'), cell: (c) => fundingBoundsText(perpsOf(c.row.original)?.funding_clamp_big).max }),
  ] as ColumnDef<typeof kitTableFeatures, MarketTableRow, any>[];
}

const cellOf = (limits: Limits) => (row: MarketRow, column: string) => {
  const p = perpsOf(row);
  switch (column) {
    case 'openInterestCap':
      return capOf(row, limits);
    case 'maintenanceMargin':
      return p?.maintenance_margin_fraction ?? null;
    case 'minFunding':
      return p ? -Number(p.funding_clamp_big) : null;
    case 'maxFunding':
      return p ? Number(p.funding_clamp_big) : null;
    default:
      return undefined;
  }
};

export default function RiskParametersPage() {
  useMarketNavigator();
  usePerpsMarketType();
  const { isMobile } = useViewport();
  const { rows: all } = usePageMarketRows();
  const limitQuery = useOpenInterestLimits();
  const limits = useMemo(() => limitQuery.data ?? {}, [limitQuery.data]);
  const rows = useMemo(() => all.filter((r) => !r.isSpot && !r.isUpcoming), [all]);
  const isRwa = useIsRwa();
  const [state, setState] = useState<MarketFilterState>({ type: 'ALL', token: 'ALL', query: '', sortedSinceQuery: false });
  const { chosen, onSortingChange } = useMarketSorting('tableSortingMarketRisk', state, setState);
  const filtered = useMemo(() => filterForList(rows, state, isRwa, new Set()), [rows, state, isRwa]);
  const ordered = useMemo(
    () =>
      orderMarketRows(filtered.rows, { ...orderInput(state, chosen, filtered.ranks), marketType: 'PERPS', cellOf: cellOf(limits), emptyLast: new Set(['openInterestCap']) }).map(
        (r): MarketTableRow => ({ ...r, onRowClick: () => selectMarket(r.marketId, r.symbol, 'risk_parameters') }),
      ),
    [filtered, state, chosen, limits],
  );
  const columns = useMemo(() => riskColumns(isMobile, isRwa, limits), [isMobile, isRwa, limits]);
  const sorting = state.token === 'NEW' ? [] : [chosen ?? { id: 'openInterest', desc: true }];
  return (
    <main data-testid="risk-parameters-page" className="mx-auto flex w-full max-w-[1400px] flex-col gap-4 p-4">
      <h1 className="text-xl font-semibold text-ink">{tr('funding_market_risk_parameters', 'Funding & Market Risk Parameters')}</h1>
      <MarketFilters state={state} setState={setState} types={RISK_TYPES} rows={rows} earnings={new Set()} isRwa={isRwa} />
      {isMobile ? (
        <div className="flex flex-col gap-2">
          {ordered.map((r) => (
            <details key={r.marketId} className="rounded-card bg-surface p-3" data-testid={`risk-card-${r.symbol}`}>
              <summary>
                <MarketCell row={r} isMobile />
              </summary>
              {[
                [tr('mark_price', 'Mark Price'), dollarsText(r.markPrice)],
                [tr('index_price', 'Index Price'), dollarsText(r.indexPrice)],
                [tr('open_interest_cap', 'Open Interest Cap'), openInterestCapText(capOf(r, limits))],
                [tr('maintenance_margin', 'Maintenance Margin'), maintenanceMarginText(perpsOf(r)?.maintenance_margin_fraction ?? 0)],
                [tr('min_funding', 'Min Funding'), fundingBoundsText(perpsOf(r)?.funding_clamp_big).min],
                [tr('max_funding', 'Max Funding'), fundingBoundsText(perpsOf(r)?.funding_clamp_big).max],
              ].map(([label, value]) => (
                <div key={label} className="flex justify-between text-sm">
                  <span className="text-muted">{label}</span>
                  <span>{value}</span>
                </div>
              ))}
            </details>
          ))}
        </div>
      ) : (
        <MarketTable
          rows={ordered}
          columns={columns}
          hidden={{}}
          sorting={sorting}
          onSortingChange={onSortingChange}
          sortable={state.token !== 'NEW'}
          testId="risk-parameters-table"
          empty={<EmptyMarkets state={state} onReset={() => setState({ type: 'ALL', token: 'ALL', query: '', sortedSinceQuery: false })} />}
        />
      )}
    </main>
  );
}
