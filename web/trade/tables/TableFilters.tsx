// The filter controls of a tab: the side control and the filter panel with its rows.
import { ExportButton } from '../export/ExportButton';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Analytics, Events } from '../../services/analytics';
import { useAppState, usePreference, isSpotMarket, type MarketMeta, type TableFilters as Filters } from '../../core/state';
import { useViewport } from '../../ui/components/hooks';
import { Icon } from '../../ui/icons/Icon';
import {
  FILTER_PANEL_ROWS,
  MARKET_TYPE_OPTIONS,
  ORDER_TYPE_OPTIONS,
  ROLE_OPTIONS,
  SIDE_FILTER_TABS,
  SIDE_OPTIONS,
  TRADE_TYPE_OPTIONS,
  TRANSFER_TYPE_OPTIONS,
  activeFilterCount,
  marketMatchesSearch,
  nextSide,
  orderFilterMarkets,
  withMarket,
  withMarketType,
  type FilterRow,
} from './model/filters';
import { orderTypeLabel } from './model/orders';
import { useTableSelectionState } from '../../services/tables/selection';

const SIDE_ICONS: Record<string, string> = { all: 'allOrders', bids: 'bids', asks: 'asks' };

/** Writes new filter values; a change to a different value clears the selection. */
export function applyFilters(next: Filters): void {
  const state = useAppState.getState();
  const before = state.tableFilters;
  const same =
    before.marketId === next.marketId &&
    before.side === next.side &&
    before.orderType === next.orderType &&
    before.tradeType === next.tradeType &&
    before.role === next.role &&
    before.transferHistoryType === next.transferHistoryType &&
    before.marketType === next.marketType;
  if (same) return;
  useTableSelectionState.getState().clear();
  useAppState.setState({ tableFilters: next });
}

function useFilterMarkets(tab: string): MarketMeta[] {
  const perps = useAppState((s) => s.perpsOrderBookMetas);
  const spot = useAppState((s) => s.spotOrderBookMetas);
  const current = useAppState((s) => s.currentMarketId);
  const accountIndex = useAppState((s) => s.accountIndex);
  const entry = useAppState((s) => s.accounts[accountIndex]);
  const perpsStats = useAppState((s) => s.perpsMarketsStats);
  const spotStats = useAppState((s) => s.spotMarketsStats);
  return useMemo(() => {
    const all: MarketMeta[] = [...Object.values(perps), ...(tab === 'funding_history' ? [] : Object.values(spot))];
    const positions = new Set(Object.values(entry?.positions ?? {}).filter((p) => p.position !== 0).map((p) => p.market_id));
    const orders = new Set(Object.entries(entry?.activeOrders ?? {}).filter(([, l]) => l.length > 0).map(([id]) => Number(id)));
    return orderFilterMarkets(all, current, positions, orders, { ...perpsStats, ...spotStats });
  }, [perps, spot, tab, current, entry, perpsStats, spotStats]);
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex items-center justify-between gap-3 py-1 text-sm">
      <span className="text-muted">{label}</span>
      {children}
    </label>
  );
}

const selectClass = 'h-7 min-w-[8rem] rounded-control border border-line bg-bg px-2 text-sm text-ink';

function MarketFilter({ tab, filters }: { tab: string; filters: Filters }) {
  const { t } = useTranslation();
  const markets = useFilterMarkets(tab);
  const tokens = useAppState((s) => s.tokens);
  const [term, setTerm] = useState('');
  const names = useMemo(() => new Map(tokens.map((k) => [k.symbol, k.name])), [tokens]);
  const shown = markets.filter((m) => marketMatchesSearch(m.symbol, names.get(m.symbol.split('/')[0] ?? ''), term));
  const choose = (value: string) => {
    const marketId = value === 'all' ? undefined : Number(value);
    applyFilters(withMarket(useAppState.getState().tableFilters, marketId));
    const symbol = marketId === undefined ? 'all' : (markets.find((m) => m.market_id === marketId)?.symbol ?? String(marketId));
    Analytics.track(Events.MARKET_FILTER_CHANGED, { tab, market: symbol });
  };
  return (
    <div className="flex flex-col gap-1">
      <input
        aria-label={t('search_markets')}
        placeholder={t('search_markets')}
        value={term}
        onChange={(e) => setTerm(e.target.value)}
        className="h-7 rounded-control border border-line bg-bg px-2 text-sm"
      />
      <select data-testid={`${tab}-market-filter`} className={selectClass} value={filters.marketId === undefined ? 'all' : String(filters.marketId)} onChange={(e) => choose(e.target.value)}>
        <option value="all">{t('all')}</option>
        {shown.map((m) => (
          <option key={m.market_id} value={m.market_id}>
            {m.symbol}
          </option>
        ))}
      </select>
      {shown.length === 0 && <span className="text-2xs text-muted">{t('no_results_found')}</span>}
    </div>
  );
}

function FilterRowControl({ tab, row, filters }: { tab: string; row: FilterRow; filters: Filters }) {
  const { t } = useTranslation();
  const [aggregate, setAggregate] = usePreference('aggregateByOrder');
  const [hideSmall, setHideSmall] = usePreference('hideSmallBalances');
  switch (row) {
    case 'market':
      return (
        <Row label={t('market')}>
          <MarketFilter tab={tab} filters={filters} />
        </Row>
      );
    case 'marketType':
      return (
        <Row label={t('market_type')}>
          <select
            data-testid={`${tab}-market-type-filter`}
            className={selectClass}
            value={filters.marketType}
            onChange={(e) => applyFilters(withMarketType(useAppState.getState().tableFilters, e.target.value))}
          >
            {MARKET_TYPE_OPTIONS.map((o) => (
              <option key={o} value={o}>
                {t(o)}
              </option>
            ))}
          </select>
        </Row>
      );
    case 'orderType':
      return (
        <Row label={t('order_type')}>
          <select
            data-testid={`${tab}-order-type-filter`}
            className={selectClass}
            value={filters.orderType}
            onChange={(e) => {
              applyFilters({ ...useAppState.getState().tableFilters, orderType: e.target.value });
              Analytics.track(Events.ORDER_TYPE_FILTER_CHANGED, { tab, orderType: e.target.value });
            }}
          >
            {ORDER_TYPE_OPTIONS.map((o) => (
              <option key={o} value={o}>
                {o === 'all' ? t('all') : t(orderTypeLabel(o))}
              </option>
            ))}
          </select>
        </Row>
      );
    case 'role':
      return (
        <Row label={t('role')}>
          <select
            data-testid={`${tab}-role-filter`}
            className={selectClass}
            value={filters.role}
            onChange={(e) => {
              applyFilters({ ...useAppState.getState().tableFilters, role: e.target.value });
              Analytics.track(Events.ROLE_FILTER_CHANGED, { tab, role: e.target.value });
            }}
          >
            {ROLE_OPTIONS.map((o) => (
              <option key={o} value={o}>
                {t(o)}
              </option>
            ))}
          </select>
        </Row>
      );
    case 'tradeType':
      return (
        <Row label={t('trade_type')}>
          <select
            data-testid={`${tab}-trade-type-filter`}
            className={selectClass}
            value={filters.tradeType}
            onChange={(e) => {
              applyFilters({ ...useAppState.getState().tableFilters, tradeType: e.target.value });
              Analytics.track(Events.TRADE_TYPE_FILTER_CHANGED, { tab, tradeType: e.target.value });
            }}
          >
            {TRADE_TYPE_OPTIONS.map((o) => (
              <option key={o} value={o}>
                {t(o.replace(/-/g, '_'))}
              </option>
            ))}
          </select>
        </Row>
      );
    case 'transferType':
      return (
        <Row label={t('transfer_type')}>
          <select
            data-testid={`${tab}-transfer-type-filter`}
            className={selectClass}
            value={filters.transferHistoryType}
            onChange={(e) => {
              applyFilters({ ...useAppState.getState().tableFilters, transferHistoryType: e.target.value });
              Analytics.track(Events.TRANSFER_TYPE_FILTER_CHANGED, { tab, transferType: e.target.value });
            }}
          >
            {TRANSFER_TYPE_OPTIONS.map((o) => (
              <option key={o.value} value={o.value}>
                {t(o.label)}
              </option>
            ))}
          </select>
        </Row>
      );
    case 'aggregate':
      return (
        <Row label={t('aggregate_by_order')}>
          <input
            type="checkbox"
            data-testid={`${tab}-aggregate-filter`}
            checked={aggregate}
            onChange={() => {
              setAggregate(!aggregate);
              Analytics.track(Events.AGGREGATE_BY_ORDER_CHANGED, { tab, aggregateByOrder: !aggregate });
            }}
          />
        </Row>
      );
    case 'hideSmallBalances':
      return (
        <Row label={t('hide_small_balances')}>
          <input type="checkbox" data-testid="hide-small-balances-checkbox" checked={hideSmall} onChange={() => setHideSmall(!hideSmall)} />
        </Row>
      );
  }
}

export function SideFilter({ tab, filters }: { tab: string; filters: Filters }) {
  const { t } = useTranslation();
  const { isMobile } = useViewport();
  const set = (side: string) => {
    applyFilters({ ...useAppState.getState().tableFilters, side });
    Analytics.track(Events.SIDE_FILTER_CHANGED, { tab, side });
  };
  if (isMobile) {
    return (
      <button type="button" data-testid={`${tab}-side-filter`} aria-label={t(filters.side)} onClick={() => set(nextSide(filters.side))} className="flex h-7 items-center gap-1 px-1 text-sm">
        <Icon name={SIDE_ICONS[filters.side] ?? 'allOrders'} className="h-4 w-4" />
        {t(filters.side)}
      </button>
    );
  }
  return (
    <div role="radiogroup" data-testid={`${tab}-side-filter`} className="flex items-center gap-0.5">
      {SIDE_OPTIONS.map((side) => (
        <button
          key={side}
          type="button"
          role="radio"
          aria-checked={filters.side === side}
          aria-label={t(side)}
          title={t(side)}
          data-testid={`${tab}-side-filter-${side}`}
          onClick={() => set(side)}
          className={`flex h-6 w-6 items-center justify-center rounded-control ${filters.side === side ? 'bg-fill text-ink' : 'text-muted hover:text-ink'}`}
        >
          <Icon name={SIDE_ICONS[side]} className="h-4 w-4" />
        </button>
      ))}
    </div>
  );
}

/** Funding history lists perps only: a spot market in the market filter is cleared while it shows. */
export function useClearSpotMarketFilter(): void {
  const marketId = useAppState((s) => s.tableFilters.marketId);
  const spot = useAppState((s) => s.spotOrderBookMetas);
  useEffect(() => {
    if (marketId !== undefined && isSpotMarket(spot[marketId])) applyFilters(withMarket(useAppState.getState().tableFilters, undefined));
  }, [marketId, spot]);
}

/** The side control and the filter panel of a tab (nothing for tabs without either). */
export function TableFilters({ tab }: { tab: string }) {
  const { t } = useTranslation();
  const { isMobile } = useViewport();
  const filters = useAppState((s) => s.tableFilters);
  const aggregateByOrder = useAppState((s) => s.preferences.aggregateByOrder);
  const hideSmallBalances = useAppState((s) => s.preferences.hideSmallBalances);
  const [open, setOpen] = useState(false);
  const panel = useRef<HTMLDivElement>(null);
  const rows = FILTER_PANEL_ROWS[tab] ?? [];
  const count = activeFilterCount(tab, filters, { aggregateByOrder, hideSmallBalances });

  useEffect(() => {
    if (!open || isMobile) return;
    const close = (event: MouseEvent) => {
      if (panel.current && !panel.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [open, isMobile]);

  return (
    <div className="flex items-center gap-2">
      {SIDE_FILTER_TABS.has(tab) && <SideFilter tab={tab} filters={filters} />}
      {rows.length > 0 && (
        <div ref={panel} className="relative">
          <button type="button" data-testid={`${tab}-filters`} onClick={() => setOpen((o) => !o)} className="flex h-6 items-center gap-1 rounded-control px-2 text-sm text-muted hover:text-ink">
            <Icon name="funnel" className="h-4 w-4" />
            {t('filters')}
            {count > 0 && <span className="rounded-full bg-fill px-1.5 text-2xs text-ink">{count}</span>}
          </button>
          {open && (
            <div
              role={isMobile ? 'dialog' : undefined}
              aria-label={isMobile ? t('filters') : undefined}
              data-testid={`${tab}-filters-panel`}
              className={
                isMobile
                  ? 'fixed inset-x-0 bottom-0 z-50 flex flex-col gap-2 rounded-t-card border-t border-line bg-surface p-4'
                  : 'absolute right-0 top-full z-20 mt-1 flex w-[240px] flex-col gap-1 rounded-card border border-line bg-surface p-3 shadow-lg'
              }
            >
              {isMobile && <h2 className="text-base">{t('filters')}</h2>}
              {rows.map((row) => (
                <FilterRowControl key={row} tab={tab} row={row} filters={filters} />
              ))}
              {isMobile && (
                <button type="button" data-testid={`${tab}-filters-done`} onClick={() => setOpen(false)} className="mt-2 h-9 rounded-control bg-fill text-sm">
                  {t('done')}
                </button>
              )}
            </div>
          )}
        </div>
      )}
      {tab === 'trade_history' && <ExportButton type="trade" />}
      {tab === 'funding_history' && <ExportButton type="funding" />}
    </div>
  );
}
