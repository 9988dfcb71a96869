// The market selector: a dropdown under the market header on desktop, a full-height sheet on
// mobile. Search, recent markets, the "Hot" banner, tabs, token categories, the featured lists or the
// sortable market list, favourites and the keyboard.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { Analytics, Events } from '../../services/analytics';
import { selectRwaCoins, useAppState, type SortingEntry } from '../../core/state';
import { Button, PillTabs, useViewport } from '../../ui/components';
import { SearchField } from '../../ui/fields/fields';
import { tr } from '../../ui/i18n';
import { toastSuccess } from '../../ui/components/toasts';
import { CompetitionBanner } from './CompetitionBanner';
import { closeMarketSelector } from './selector_state';
import { changeText, changeTone, compactText, FavoriteStar, MarketCapValue, MarketIcon, priceText } from './cells';
import { toggleFavoriteMarket } from './favorites';
import { moveFocus, type ViewMode } from './keyboard';
import { useTradeLayout } from './layout_keys';
import {
  featuredLists,
  filterRows,
  hotBannerRows,
  isSortingEnabled,
  SELECTOR_TABS,
  sortMarketRows,
  tabFilters,
  tokenCategoryRow,
  withEarningsCategory,
  type ColumnSort,
  type MarketRow,
  type SelectorTab,
  type SortColumn,
} from './listing';
import { useUpcomingEarnings, withEarnings } from './earnings';
import { useMarketCaps, withMarketCaps } from './market_caps';
import { selectMarketRows, selectTopVolumeIds } from './market_rows';
import { useMarketPriceCharts } from './news_queries';
import { marketSearch } from './search';
import { selectMarket } from './select_market';
import { sparklinePath, sparklinePoints, SPARKLINE_HEIGHT, SPARKLINE_WIDTH } from './texts';

const SEARCH_EVENT_DELAY_MS = 500;
const LIST_ROW_HEIGHT = 40;

const TAB_LABEL: Record<SelectorTab, [string, string]> = {
  FEATURED: ['featured', 'Featured'],
  ALL: ['all', 'All'],
  FAVORITES: ['favorites', 'Favorites'],
  PERPS: ['perps', 'Perps'],
  SPOT: ['spot', 'Spot'],
  RWA: ['rwa', 'RWA'],
};

function tabText(tab: SelectorTab): string {
  if (tab === 'FEATURED') return '\u2605';
  const [key, fallback] = TAB_LABEL[tab];
  return tr(key, fallback);
}

const COLUMN_LABEL: Record<SortColumn, [string, string]> = {
  price: ['last_price', 'Last Price'],
  change: ['change_24h', '24h Change'],
  dailyQuoteVolume: ['volume', 'Volume'],
  openInterest: ['open_interest', 'Open Interest'],
  fundingRate: ['funding_rate', 'Funding'],
  marketCap: ['market_cap', 'Market Cap'],
  earningsDate: ['earnings_date', 'Earnings'],
};

/** The stored sort of a tab, or null while it is the untouched default. */
function pickedSort(stored: readonly SortingEntry[], spotTab: boolean): ColumnSort | null {
  const column = stored.find((s) => s.id !== 'favorite');
  if (!column) return null;
  const isDefault = spotTab ? column.id === 'dailyQuoteVolume' && column.desc : column.id === 'openInterest' && column.desc && stored.length === 2;
  if (isDefault) return null;
  return { id: column.id as SortColumn, desc: column.desc };
}

function descriptionOf(key: string): string {
  return key ? tr(key, '', { ns: 'tokens' }) : '';
}

/** Records MARKET_SELECTOR_FILTERS_CHANGED for each filter that changed. */
function recordFilterChanges(before: Record<string, string>, after: Record<string, string>): void {
  for (const [filter, value] of Object.entries(after)) {
    if (before[filter] !== value) Analytics.track(Events.MARKET_SELECTOR_FILTERS_CHANGED, { changedFilter: filter, changedValue: value, currentFilters: after });
  }
}

function Sparkline({ series, up }: { series: readonly number[] | undefined; up: boolean }) {
  const path = series && series.length > 1 ? sparklinePath(sparklinePoints(series)) : '';
  return (
    <svg width={SPARKLINE_WIDTH} height={SPARKLINE_HEIGHT} viewBox={`0 0 ${SPARKLINE_WIDTH} ${SPARKLINE_HEIGHT}`} aria-hidden className={up ? 'text-up' : 'text-down'}>
      {path && <path d={path} fill="none" stroke="currentColor" strokeWidth={1.2} />}
    </svg>
  );
}

function FeaturedList({ title, rows, series, testId }: { title: string; rows: readonly MarketRow[]; series: Record<number, number[]> | undefined; testId: string }) {
  return (
    <section className="min-w-0 flex-1" data-testid={testId}>
      <h3 className="mb-1 text-sm text-muted">
        {title} <span className="text-faint">{rows.length}</span>
      </h3>
      <ul className="flex flex-col gap-1">
        {rows.map((row) => (
          <li key={row.marketId}>
            <button type="button" className="flex w-full items-center gap-2 rounded px-1 py-1 hover:bg-fill" onClick={() => selectMarket(row.marketId, row.symbol, 'market_selector_featured')}>
              <MarketIcon logo={row.logo} symbol={row.symbol} />
              <span className="flex-1 text-left">{row.symbol}</span>
              <Sparkline series={series?.[row.marketId]} up={(row.change ?? 0) >= 0} />
              <span className={`w-16 text-right ${changeTone(row.change)}`}>{changeText(row.change)}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export interface MarketListProps {
  rows: readonly MarketRow[];
  focus: number;
  mode: ViewMode;
  sortable: boolean;
  sort: ColumnSort | null;
  onSort: (column: SortColumn) => void;
  columns: readonly SortColumn[];
  onChoose: (row: MarketRow) => void;
}

function MarketList({ rows, focus, mode, sortable, sort, onSort, columns, onChoose }: MarketListProps) {
  const scroll = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroll.current,
    estimateSize: () => LIST_ROW_HEIGHT,
    overscan: 8,
    initialRect: { width: 600, height: LIST_ROW_HEIGHT * 10 },
  });
  useEffect(() => {
    if (focus >= 0 && mode === 'list') virtualizer.scrollToIndex(focus);
  }, [focus, mode, virtualizer]);

  if (mode === 'grid') {
    return (
      <div className="grid max-h-[60vh] grid-cols-1 gap-2 overflow-y-auto md:grid-cols-3" data-testid="market-grid">
        {rows.map((row, i) => (
          <button
            key={row.marketId}
            type="button"
            data-testid={`market-card-${row.symbol}`}
            data-focused={i === focus || undefined}
            className={`flex flex-col gap-1 rounded border border-line p-2 text-left ${i === focus ? 'bg-fill outline outline-1 outline-ink' : ''}`}
            onClick={() => onChoose(row)}
          >
            <span className="flex items-center gap-2">
              <MarketIcon logo={row.logo} symbol={row.symbol} />
              {row.symbol}
              <span className="ml-auto">
                <FavoriteStar row={row} />
              </span>
            </span>
            <span className="flex justify-between text-sm">
              <span>{priceText(row)}</span>
              <span className={changeTone(row.change)}>{changeText(row.change)}</span>
            </span>
          </button>
        ))}
      </div>
    );
  }
  const value = (row: MarketRow, column: SortColumn): string => {
    switch (column) {
      case 'price':
        return priceText(row);
      case 'change':
        return changeText(row.change);
      case 'dailyQuoteVolume':
        return compactText(row.volume);
      case 'openInterest':
        return compactText(row.openInterest);
      case 'fundingRate':
        return row.fundingRate === null ? '-' : `${row.fundingRate.toFixed(4)}%`;
      case 'marketCap':
        return compactText(row.marketCap);
      case 'earningsDate':
        return row.earningsDate === null ? '-' : new Date(row.earningsDate).toLocaleDateString('en-US');
    }
  };
  return (
    <div className="flex min-h-0 flex-1 flex-col" data-testid="market-list">
      <div className="grid gap-2 px-2 text-xs text-muted" style={{ gridTemplateColumns: `2fr repeat(${columns.length}, 1fr)` }}>
        <span>{tr('market', 'Market')}</span>
        {columns.map((column) => (
          <button
            key={column}
            type="button"
            data-testid={`market-sort-${column}`}
            disabled={!sortable}
            aria-sort={sort?.id === column ? (sort.desc ? 'descending' : 'ascending') : undefined}
            className="text-right disabled:cursor-default"
            onClick={() => onSort(column)}
          >
            {tr(COLUMN_LABEL[column][0], COLUMN_LABEL[column][1])}
            {sortable && sort?.id === column ? (sort.desc ? ' \u2193' : ' \u2191') : ''}
          </button>
        ))}
      </div>
      <div ref={scroll} className="max-h-[60vh] min-h-0 overflow-y-auto" data-testid="market-list-scroll">
        <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
          {virtualizer.getVirtualItems().map((item) => {
            const row = rows[item.index];
            return (
              <div
                key={row.marketId}
                role="option"
                aria-selected={item.index === focus}
                data-testid={`market-row-${row.symbol}`}
                data-index={item.index}
                className={`absolute left-0 right-0 grid cursor-pointer items-center gap-2 px-2 ${item.index === focus ? 'bg-fill' : 'hover:bg-fill'}`}
                style={{ transform: `translateY(${item.start}px)`, height: LIST_ROW_HEIGHT, gridTemplateColumns: `2fr repeat(${columns.length}, 1fr)` }}
                onClick={() => onChoose(row)}
              >
                <span className="flex min-w-0 items-center gap-2">
                  <FavoriteStar row={row} testId={`market-favorite-${row.symbol}`} />
                  <MarketIcon logo={row.logo} symbol={row.symbol} />
                  <span className="truncate">{row.symbol}</span>
                  {row.isSpot && <span className="text-xs text-muted">{tr('spot', 'Spot')}</span>}
                  {row.maxLeverage !== null && <span className="text-xs text-muted">{row.maxLeverage}x</span>}
                </span>
                {columns.map((column) => (
                  <span key={column} className={`text-right ${column === 'change' ? changeTone(row.change) : ''}`}>
                    {row.isUpcoming ? '-' : column === 'marketCap' ? <MarketCapValue row={row} /> : value(row, column)}
                  </span>
                ))}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}

function EmptyResults({ tab, query, matchesElsewhere }: { tab: SelectorTab; query: string; matchesElsewhere: boolean }) {
  const [requested, setRequested] = useState<string | null>(null);
  if (tab === 'FAVORITES' && !query) return <p className="p-4 text-muted" data-testid="market-empty-favorites">{tr('empty_favorite_markets', "You haven't added any markets to favorites yet.")}</p>;
  if (matchesElsewhere) {
    return (
      <div className="p-4" data-testid="market-empty-filter">
        <p>{tr('no_results_matching', 'No results matching your search')}</p>
        <p className="text-muted">{tr('try_different_search_or_filter', 'Try a different search or filter')}</p>
      </div>
    );
  }
  const marketName = query.trim().toUpperCase();
  return (
    <div className="flex flex-col items-start gap-2 p-4" data-testid="market-request">
      <p>{tr('market_not_listed_yet', "Oops, looks like we haven't listed {{marketName}} yet.", { marketName })}</p>
      {requested === marketName ? (
        <span className="text-muted" data-testid="market-requested">{tr('requested_market', 'Requested market')}</span>
      ) : (
        <Button size="sm" onClick={() => requestMarket(marketName, () => setRequested(marketName))}>
          {tr('request_market', 'Request {{marketName}}', { marketName })}
        </Button>
      )}
    </div>
  );
}

function requestMarket(marketName: string, done: () => void): void {
  if (!marketName) return;
  Analytics.track(Events.REQUEST_MARKET_BUTTON_CLICKED, { marketName });
  toastSuccess({ title: tr('toasts_success', 'Request submitted successfully') });
  done();
}

/** Banners closed in this page life (closing one hides it until the page reloads, across openings). */
const closedBanners = new Set<string>();

function useBannerOpen(id: string): [boolean, () => void] {
  const [open, setOpen] = useState(() => !closedBanners.has(id));
  return [
    open,
    () => {
      closedBanners.add(id);
      setOpen(false);
    },
  ];
}

/**
 * The selector, drawn over the page (outside any panel that clips it): on desktop below its anchor,
 * on mobile as a full-height sheet.
 */
export function MarketSelector({ anchor }: { anchor?: HTMLElement | null }) {
  const open = useAppState((s) => s.showMarketSelector);
  if (!open) return null;
  return createPortal(<MarketSelectorPanel anchor={anchor ?? null} />, document.body);
}
MarketSelector.displayName = 'MarketSelector';

function useAnchorPlace(anchor: HTMLElement | null): CSSProperties {
  const [place, setPlace] = useState<CSSProperties>({ left: 8, top: 56 });
  useLayoutEffect(() => {
    if (!anchor) return;
    const update = () => {
      const rect = anchor.getBoundingClientRect();
      setPlace({ left: Math.max(8, rect.left), top: rect.bottom + 4 });
    };
    update();
    window.addEventListener('resize', update);
    return () => window.removeEventListener('resize', update);
  }, [anchor]);
  return place;
}

function MarketSelectorPanel({ anchor }: { anchor: HTMLElement | null }) {
  const place = useAnchorPlace(anchor);
  const { isMobile } = useViewport();
  const listedRows = useAppState(selectMarketRows);
  const topVolume = useAppState(selectTopVolumeIds);
  const rwa = useAppState(selectRwaCoins);
  const favoriteIds = useAppState((s) => s.preferences.favoriteMarkets);
  const tokenCategory = useAppState((s) => s.preferences.selectedTokenCategory as string);
  const storedPerpsSort = useAppState((s) => s.preferences.tableSortingMarkets);
  const storedSpotSort = useAppState((s) => s.preferences.tableSortingSpotMarkets);
  const [tab, setTabStored] = useTradeLayout('marketSelectorLastActiveTab');
  const [mode, setMode] = useTradeLayout('marketSelectorViewMode');
  const [recent] = useTradeLayout('recentMarkets');
  const [query, setQuery] = useState('');
  const [querySort, setQuerySort] = useState<{ query: string; sort: ColumnSort } | null>(null);
  const [focus, setFocus] = useState(0);
  const [hotBannerOpen, setHotBannerOpen] = useBannerOpen('hot');
  const [competitionBannerOpen, setCompetitionBannerOpen] = useBannerOpen('competition');
  const searchRef = useRef<HTMLInputElement | null>(null);
  const panelRef = useRef<HTMLDivElement | null>(null);

  const searching = query.trim() !== '';
  const shownTab: SelectorTab = searching ? 'ALL' : tab;
  const spotTab = shownTab === 'SPOT';
  // market caps are a column of the spot tab only
  const spotRows = useMemo(() => listedRows.filter((r) => r.isSpot), [listedRows]);
  const caps = useMarketCaps(spotRows, spotTab);
  const earnings = useUpcomingEarnings();
  const rows = useMemo(() => withEarnings(withMarketCaps(listedRows, caps), earnings.data), [listedRows, caps, earnings.data]);
  const isRwa = useCallback((row: MarketRow) => rwa.has(row.baseSymbol) || rwa.has(row.backendSymbol), [rwa]);
  const showCategories = !searching && shownTab !== 'FAVORITES' && shownTab !== 'FEATURED';
  const categories = useMemo(() => withEarningsCategory(tokenCategoryRow(rows.map((r) => r.categories)), rows), [rows]);
  const activeCategory = showCategories && categories.includes(tokenCategory) ? tokenCategory : 'ALL';

  const ranked = useMemo(() => (searching ? marketSearch(rows, query, (r) => ({ symbol: r.symbol, tokenName: r.tokenName, description: descriptionOf(r.description) })) : null), [rows, query, searching]);
  const { shown, matchesElsewhere } = useMemo(() => {
    const { marketType, category } = tabFilters(shownTab);
    const filter = { marketType, category, tokenCategory: activeCategory, isRwa };
    if (ranked) {
      const found = ranked.map((r) => r.entry);
      const kept = filterRows(found, { ...filter, tokenCategory: 'ALL' });
      const ranks = new Map(ranked.map((r, i) => [r.entry.marketId, r.rank ?? i]));
      const userSort = querySort && querySort.query === query ? querySort.sort : null;
      return { shown: sortMarketRows(kept, { tab: shownTab, tokenCategory: 'ALL', ranks, userSort }), matchesElsewhere: found.length > 0 };
    }
    const kept = filterRows(rows, filter);
    const userSort = pickedSort(spotTab ? storedSpotSort : storedPerpsSort, spotTab);
    return { shown: sortMarketRows(kept, { tab: shownTab, tokenCategory: activeCategory, userSort }), matchesElsewhere: false };
  }, [ranked, rows, shownTab, activeCategory, isRwa, querySort, query, spotTab, storedSpotSort, storedPerpsSort]);

  const featured = useMemo(() => featuredLists(rows, topVolume, favoriteIds), [rows, topVolume, favoriteIds]);
  const featuredIds = useMemo(() => [...new Set([...featured.hot, ...featured.fresh, ...featured.favorites].map((r) => r.marketId))], [featured]);
  const series = useMarketPriceCharts(shownTab === 'FEATURED' ? featuredIds : []).data;
  const hot = useMemo(() => hotBannerRows(rows), [rows]);
  const keyboardRows = shownTab === 'FEATURED' ? [] : shown;

  useEffect(() => setFocus(0), [query, shownTab, activeCategory]);
  useEffect(() => searchRef.current?.focus(), []);
  useEffect(() => {
    if (!searching) return;
    const timer = setTimeout(() => Analytics.track(Events.MARKET_SEARCH_USED, { query }), SEARCH_EVENT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query, searching]);

  const choose = useCallback((row: MarketRow) => selectMarket(row.marketId, row.symbol, 'market_selector'), []);

  const setTab = (next: SelectorTab) => {
    const state = useAppState.getState();
    const { marketType, category } = tabFilters(next);
    const before = { tab, marketType: state.preferences.selectedMarketType, category: state.preferences.selectedMarketCategory, tokenCategory: state.preferences.selectedTokenCategory };
    setQuery('');
    setTabStored(next);
    state.setPreference('selectedMarketType', marketType);
    state.setPreference('selectedMarketCategory', category);
    state.setPreference('selectedTokenCategory', 'ALL');
    recordFilterChanges(before, { tab: next, marketType, category, tokenCategory: 'ALL' });
  };

  const setCategory = (next: string) => {
    const state = useAppState.getState();
    const before = state.preferences.selectedTokenCategory;
    state.setPreference('selectedTokenCategory', next as never);
    recordFilterChanges({ tokenCategory: before }, { tokenCategory: next });
  };

  const onSort = (column: SortColumn) => {
    if (!isSortingEnabled(activeCategory)) return;
    const current = searching ? (querySort?.query === query ? querySort.sort : null) : pickedSort(spotTab ? storedSpotSort : storedPerpsSort, spotTab);
    const next: ColumnSort = current?.id === column ? { id: column, desc: !current.desc } : { id: column, desc: true };
    if (searching) setQuerySort({ query, sort: next });
    useAppState.getState().setPreference(spotTab ? 'tableSortingSpotMarkets' : 'tableSortingMarkets', [{ id: 'favorite', desc: false }, next]);
    Analytics.track(Events.MARKET_SORT_CHANGED, { sort_by: column, direction: next.desc ? 'desc' : 'asc' });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const inSearch = event.target === searchRef.current;
    if (event.key === 'Escape') {
      event.preventDefault();
      closeMarketSelector('hotkeys');
      return;
    }
    if (event.key === 'Enter' && event.altKey && inSearch) {
      event.preventDefault();
      if (searching) requestMarket(query.trim().toUpperCase(), () => undefined);
      return;
    }
    if (event.key.startsWith('Arrow')) {
      if (inSearch && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) return;
      event.preventDefault();
      setFocus((f) => moveFocus(f, event.key, keyboardRows.length, mode, !isMobile));
      return;
    }
    if (event.key === 'Enter' || (event.key === ' ' && !inSearch)) {
      const row = keyboardRows[focus];
      if (row) {
        event.preventDefault();
        choose(row);
      }
      return;
    }
    if (inSearch) return;
    if (event.key === 's') {
      event.preventDefault();
      searchRef.current?.focus();
    } else if (event.key === 'f') {
      const row = keyboardRows[focus];
      if (row) {
        event.preventDefault();
        toggleFavoriteMarket(row.marketId, row.symbol);
        setFocus((f) => Math.min(f + 1, keyboardRows.length - 1));
      }
    }
  };

  const columns: SortColumn[] = spotTab ? ['price', 'change', 'dailyQuoteVolume', 'marketCap'] : ['price', 'change', 'dailyQuoteVolume', 'openInterest', 'fundingRate'];
  if (activeCategory === 'UPCOMING_EARNINGS') columns.push('earningsDate');
  const sortShown = searching ? (querySort?.query === query ? querySort.sort : null) : pickedSort(spotTab ? storedSpotSort : storedPerpsSort, spotTab);

  return (
    <>
      <div className="fixed inset-0 z-40 bg-scrim md:bg-transparent" data-testid="market-selector-backdrop" onClick={() => closeMarketSelector('ui')} />
      <div
        ref={panelRef}
        role="dialog"
        aria-label={tr('select_market', 'Select market')}
        data-testid="market-selector"
        onKeyDown={onKeyDown}
        style={isMobile ? undefined : place}
        className={
          isMobile
            ? 'fixed inset-0 z-50 flex flex-col gap-2 overflow-hidden bg-surface p-3'
            : 'fixed z-50 flex max-h-[80vh] w-[760px] max-w-[calc(100vw-16px)] flex-col gap-2 overflow-hidden rounded-card border border-line bg-surface p-3 shadow-xl'
        }
      >
        <div className="flex items-center gap-2">
          <SearchField
            value={query}
            onChange={setQuery}
            inputRef={searchRef}
            placeholder={tr('search_markets', 'Search markets')}
            className="flex-1"
            rightSlot={
              query ? (
                <button type="button" aria-label={tr('clear', 'Clear')} onClick={() => setQuery('')}>
                  {'\u00d7'}
                </button>
              ) : undefined
            }
          />
          <button type="button" data-testid="market-view-mode" aria-label={mode === 'list' ? tr('grid_view', 'Grid view') : tr('list_view', 'List view')} onClick={() => setMode(mode === 'list' ? 'grid' : 'list')}>
            {mode === 'list' ? '\u25a6' : '\u2630'}
          </button>
          {isMobile && (
            <button type="button" aria-label={tr('close', 'Close')} onClick={() => closeMarketSelector('ui')}>
              {'\u00d7'}
            </button>
          )}
        </div>
        {hotBannerOpen && hot.length > 0 && (
          <div className="flex items-center gap-2 overflow-x-auto rounded bg-fill px-2 py-1 text-sm" data-testid="hot-banner">
            <span className="text-warn">{tr('hot', 'Hot')}</span>
            {hot.map((row) => (
              <button key={row.marketId} type="button" className="flex items-center gap-1 whitespace-nowrap" onClick={() => selectMarket(row.marketId, row.symbol, 'listings_banner')}>
                <MarketIcon logo={row.logo} symbol={row.symbol} size={14} />
                {row.baseSymbol}
                {row.isSpot && <span className="text-muted">{tr('spot', 'Spot')}</span>}
                <span className={changeTone(row.change)}>{changeText(row.change)}</span>
              </button>
            ))}
            <button type="button" className="ml-auto" aria-label={tr('close', 'Close')} onClick={setHotBannerOpen}>
              {'\u00d7'}
            </button>
          </div>
        )}
        {competitionBannerOpen && <CompetitionBanner onClose={setCompetitionBannerOpen} />}
        {!searching && recent.length > 0 && (
          <div className="flex flex-wrap items-center gap-2 text-sm" data-testid="recent-markets">
            <span className="text-muted">{tr('recent', 'Recent')}</span>
            {recent.map((symbol) => {
              const row = rows.find((r) => r.symbol === symbol);
              return (
                <button key={symbol} type="button" disabled={!row} className="rounded bg-fill px-2" onClick={() => row && selectMarket(row.marketId, row.symbol, 'recent_markets')}>
                  {symbol}
                </button>
              );
            })}
          </div>
        )}
        <PillTabs<SelectorTab>
          items={SELECTOR_TABS.map((id) => ({ id, label: tabText(id), dataTestId: `market-tab-${id}` }))}
          value={shownTab}
          onChange={setTab}
        />
        {showCategories && (
          <div className="flex flex-wrap gap-1 text-xs" data-testid="token-categories">
            {categories.map((c) => (
              <button key={c} type="button" data-testid={`token-category-${c}`} aria-pressed={c === activeCategory} className={`rounded px-2 py-0.5 ${c === activeCategory ? 'bg-elevated text-ink' : 'text-muted'}`} onClick={() => setCategory(c)}>
                {c === 'ALL' ? tr('all', 'All') : c.replace(/_/g, ' ')}
              </button>
            ))}
          </div>
        )}
        {shownTab === 'FEATURED' ? (
          <div className="flex flex-col gap-4 md:flex-row" data-testid="featured-lists">
            <FeaturedList title={tr('hot', 'Hot')} rows={featured.hot} series={series} testId="featured-hot" />
            <FeaturedList title="NEW" rows={featured.fresh} series={series} testId="featured-new" />
            <FeaturedList title={tr('favorites', 'Favorites')} rows={featured.favorites} series={series} testId="featured-favorites" />
          </div>
        ) : shown.length === 0 ? (
          <EmptyResults tab={shownTab} query={query} matchesElsewhere={matchesElsewhere} />
        ) : (
          <MarketList rows={shown} focus={focus} mode={mode} sortable={isSortingEnabled(activeCategory)} sort={sortShown} onSort={onSort} columns={columns} onChoose={choose} />
        )}
      </div>
    </>
  );
}
