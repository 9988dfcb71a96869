// The market dock beside the chart: its own search, categories and sort row over virtualised rows.
import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useMemo, useRef, useState } from 'react';
import { selectRwaCoins, useAppState } from '../../core/state';
import { SearchField } from '../../ui/fields/fields';
import { tr } from '../../ui/i18n';
import { changeText, changeTone, compactText, FavoriteStar, MarketIcon, priceText } from './cells';
import { chooseDockColumn, DEFAULT_DOCK_SORT, filterRows, sortDockRows, tabFilters, type DockSort, type DockSortColumn, type MarketRow } from './listing';
import { selectMarketRows } from './market_rows';
import { marketSearch } from './search';
import { selectMarket } from './select_market';

export const DOCK_ROW_ESTIMATE = 55;
export const DOCK_OVERSCAN = 8;

const DOCK_CATEGORIES = ['ALL', 'FAVORITES', 'PERPS', 'SPOT', 'RWA'] as const;
type DockCategory = (typeof DOCK_CATEGORIES)[number];

const CATEGORY_LABEL: Record<DockCategory, [string, string]> = {
  ALL: ['all', 'All'],
  FAVORITES: ['favorites', 'Favorites'],
  PERPS: ['perps', 'Perps'],
  SPOT: ['spot', 'Spot'],
  RWA: ['rwa', 'RWA'],
};

const SORT_LABEL: Record<DockSortColumn, [string, string]> = {
  price: ['price', 'Price'],
  change: ['24h', '24h'],
  volume: ['volume_short', 'Vol'],
  openInterest: ['oi', 'OI'],
};

const DockRow = memo(
  function DockRow({ row, current }: { row: MarketRow; current: boolean }) {
    return (
      <div
        role="button"
        tabIndex={0}
        data-testid={`dock-row-${row.symbol}`}
        className={`flex h-full cursor-pointer items-center gap-2 px-2 text-sm ${current ? 'bg-fill' : 'hover:bg-fill'}`}
        onClick={() => selectMarket(row.marketId, row.symbol, 'market_dock')}
        onKeyDown={(e) => {
          if (e.key === 'Enter' || e.key === ' ') selectMarket(row.marketId, row.symbol, 'market_dock');
        }}
      >
        <MarketIcon logo={row.logo} symbol={row.symbol} />
        <div className="flex min-w-0 flex-1 flex-col">
          <span className="flex items-center gap-1">
            <span className="truncate">{row.symbol}</span>
            {row.maxLeverage !== null && <span className="text-xs text-muted">{row.maxLeverage}x</span>}
            {row.categories.includes('NEW') && <span className="rounded bg-fill px-1 text-[10px] text-warn">NEW</span>}
          </span>
          <span className="text-xs text-muted">
            {compactText(row.volume)}
            {row.isSpot ? '' : ` \u00b7 ${compactText(row.openInterest)}`}
          </span>
        </div>
        <FavoriteStar row={row} testId={`dock-favorite-${row.symbol}`} />
        <div className="flex flex-col items-end">
          <span>{priceText(row)}</span>
          <span className={`text-xs ${changeTone(row.change)}`}>{changeText(row.change)}</span>
        </div>
      </div>
    );
  },
  // a row re-renders only when what it shows changed
  (a, b) =>
    a.current === b.current &&
    a.row.marketId === b.row.marketId &&
    a.row.lastPrice === b.row.lastPrice &&
    a.row.change === b.row.change &&
    a.row.volume === b.row.volume &&
    a.row.openInterest === b.row.openInterest &&
    a.row.isFavorite === b.row.isFavorite &&
    a.row.logo === b.row.logo,
);

export function MarketDock() {
  const rows = useAppState(selectMarketRows);
  const rwa = useAppState(selectRwaCoins);
  const currentId = useAppState((s) => s.currentMarketId);
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState<DockCategory>('ALL');
  const [sort, setSort] = useState<DockSort>(DEFAULT_DOCK_SORT);
  const spot = category === 'SPOT';

  const shown = useMemo(() => {
    const listed = rows.filter((r) => !r.isUpcoming);
    const found = query.trim() ? marketSearch(listed, query, (r) => ({ symbol: r.symbol, tokenName: r.tokenName, description: r.description ? tr(r.description, '', { ns: 'tokens' }) : '' })).map((r) => r.entry) : listed;
    const { marketType, category: cat } = tabFilters(category);
    const kept = filterRows(found, { marketType, category: cat, tokenCategory: 'ALL', isRwa: (r) => rwa.has(r.baseSymbol) || rwa.has(r.backendSymbol) });
    return query.trim() ? kept : sortDockRows(kept, sort, spot);
  }, [rows, rwa, query, category, sort, spot]);

  const scroll = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: shown.length,
    getScrollElement: () => scroll.current,
    estimateSize: () => DOCK_ROW_ESTIMATE,
    overscan: DOCK_OVERSCAN,
    initialRect: { width: 280, height: DOCK_ROW_ESTIMATE * 10 },
  });

  const columns: DockSortColumn[] = spot ? ['price', 'change', 'volume'] : ['price', 'change', 'volume', 'openInterest'];
  return (
    <div className="flex h-full min-h-0 flex-col gap-1" data-testid="market-dock">
      <SearchField value={query} onChange={setQuery} placeholder={tr('search_markets', 'Search markets')} size="sm" variant="embedded" />
      <div className="flex gap-1 text-xs">
        {DOCK_CATEGORIES.map((c) => (
          <button key={c} type="button" data-testid={`dock-category-${c}`} aria-pressed={c === category} className={`rounded px-2 py-0.5 ${c === category ? 'bg-elevated text-ink' : 'text-muted'}`} onClick={() => setCategory(c)}>
            {tr(CATEGORY_LABEL[c][0], CATEGORY_LABEL[c][1])}
          </button>
        ))}
      </div>
      <div className="flex items-center gap-2 px-2 text-xs text-muted">
        {columns.map((c) => (
          <button key={c} type="button" data-testid={`dock-sort-${c}`} aria-sort={sort.id === c ? (sort.desc ? 'descending' : 'ascending') : undefined} className={sort.id === c ? 'text-ink' : ''} onClick={() => setSort(chooseDockColumn(sort, c))}>
            {tr(SORT_LABEL[c][0], SORT_LABEL[c][1])}
          </button>
        ))}
        <button type="button" className="ml-auto" data-testid="dock-sort-direction" aria-label={tr('sort_direction', 'Sort direction')} onClick={() => setSort({ ...sort, desc: !sort.desc })}>
          {sort.desc ? '\u2193' : '\u2191'}
        </button>
      </div>
      <div ref={scroll} className="min-h-0 flex-1 overflow-y-auto" data-testid="dock-scroll">
        <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
          {virtualizer.getVirtualItems().map((item) => {
            const row = shown[item.index];
            return (
              <div key={row.marketId} data-index={item.index} ref={virtualizer.measureElement} className="absolute left-0 right-0" style={{ transform: `translateY(${item.start}px)`, height: DOCK_ROW_ESTIMATE }}>
                <DockRow row={row} current={row.marketId === currentId} />
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
MarketDock.displayName = 'MarketDock';
