// The market tables' columns (markets page, the selector's info box, the default) and the market
// cell: favourite star, icon, symbol, badges, the trading-hours indicator and the price source.
import { createColumnHelper, type ColumnDef } from '@tanstack/react-table';
import type { ReactNode } from 'react';
import { formatCompactUsd, NO_VALUE, type PerpsMarketMeta } from '../core/state';
import { Tooltip } from '../ui/components/Tooltip';
import { tr } from '../ui/i18n';
import { columnMeta, kitTableFeatures, type KitRowFields } from '../ui/table/column_meta';
import { changeText, changeTone, FavoriteStar, MarketCapValue, MarketIcon, priceText } from '../trade';
import type { MarketRow } from '../trade';
import { eightHourFundingText } from './funding';
import { usePriceOracle } from '../trade';
import { TradingHoursIndicator } from '../trade';

export type MarketTableVariant = 'markets_page' | 'info_box' | 'default';

export type MarketTableRow = MarketRow & KitRowFields & { searchRank?: number | null };

export interface MarketColumnOptions {
  variant: MarketTableVariant;
  isMobile: boolean;
  /** narrow layouts title open interest "OI" */
  isNarrow?: boolean;
  marketType: 'ALL' | 'PERPS' | 'SPOT';
}

/** Maximum leverage of a margin fraction with at most one decimal ("20x", "3.3x"). */
export function maxLeverageText(minInitialMarginFraction: number): string | null {
  if (!(minInitialMarginFraction > 0)) return null;
  return `${Number((10_000 / minInitialMarginFraction).toFixed(1))}x`;
}

export function MarketBadge({ row, showCollateral = false, collateralAssets }: { row: MarketRow; showCollateral?: boolean; collateralAssets?: ReadonlySet<string> }) {
  let text: string | null;
  if (row.isUpcoming) text = tr('coming_soon', 'Coming soon');
  else if (row.isSpot) text = showCollateral && collateralAssets?.has(row.baseSymbol) ? tr('collateral', 'Collateral') : 'Spot';
  else text = maxLeverageText((row.meta as PerpsMarketMeta | undefined)?.min_initial_margin_fraction ?? 0);
  if (!text) return null;
  return <span className="rounded-sm bg-fill px-1 text-2xs text-muted">{text}</span>;
}

function ToneBadge({ text, tone }: { text: string; tone: 'up' | 'down' }) {
  return <span className={`rounded-sm px-1 text-2xs ${tone === 'up' ? 'bg-up/15 text-up' : 'bg-down/15 text-down'}`}>{text}</span>;
}

const tokensText = (key: string) => {
  const text = tr(`tokens:${key}`, '');
  return text && text !== key ? text : null;
};

export function MarketCell({ row, isMobile, isRwa }: { row: MarketRow; isMobile: boolean; isRwa?: boolean }) {
  const perps = !row.isSpot ? (row.meta as PerpsMarketMeta | undefined) : undefined;
  const tracking = tokensText(`${row.symbol.toLowerCase()}_underlying_tracking`);
  const oracle = usePriceOracle(!!isRwa && !isMobile).data?.[row.symbol];
  let source: ReactNode = null;
  if (isRwa && !isMobile) {
    const lines = [oracle?.index.source ? `${tr('market_price_source', 'Price source')}: ${oracle.index.source}` : tr('market_price_source', 'Price source')];
    if (oracle?.index.usingMedian && oracle.index.medianSources.length > 0) lines.push(`${tr('price_sources', 'Price sources')}: ${oracle.index.medianSources.join(', ')}`);
    source = (
      <Tooltip title={<span className="whitespace-pre-line">{[...lines, tracking].filter(Boolean).join('\n')}</span>}>
        <span className="text-2xs text-faint" data-testid="market-price-source">
          ⓘ
        </span>
      </Tooltip>
    );
  }
  return (
    <div className="flex min-w-0 items-center gap-2" data-testid={`market-cell-${row.symbol}`}>
      {!row.isUpcoming && <FavoriteStar row={row} testId={`favorite-${row.symbol}`} />}
      <MarketIcon logo={row.logo} symbol={row.symbol} />
      <span className="truncate font-medium text-ink">{row.symbol}</span>
      {!isMobile && (
        <>
          <MarketBadge row={row} />
          {row.categories.includes('NEW') && <ToneBadge text="NEW" tone="up" />}
          {row.categories.includes('HOT') && <ToneBadge text="HOT" tone="down" />}
          {perps && !row.isUpcoming && <TradingHoursIndicator tradingHours={perps.market_config?.trading_hours} symbol={row.symbol} />}
          {source}
        </>
      )}
    </div>
  );
}

const helper = createColumnHelper<typeof kitTableFeatures, MarketTableRow>();
const num = (value: number | null) => (value === null ? NO_VALUE : formatCompactUsd(value));
const money = (value: number | null, row: MarketRow) => (value === null ? NO_VALUE : priceText({ lastPrice: value, meta: row.meta }));
const earningsText = (ms: number | null) => {
  if (ms === null) return NO_VALUE;
  const d = new Date(ms);
  return `${d.getUTCMonth() + 1}/${d.getUTCDate()}`;
};

/** Columns and which of them are hidden for a variant, a market type and the layout. */
export function buildMarketColumns(options: MarketColumnOptions, isRwa: (row: MarketRow) => boolean = () => false): { columns: ColumnDef<typeof kitTableFeatures, MarketTableRow, any>[]; hidden: Record<string, boolean> } {
  const { variant, isMobile, marketType } = options;
  const spot = marketType === 'SPOT';
  const columns = [
    helper.accessor((r) => r.searchRank ?? null, { id: 'searchRank', header: '', cell: () => null }),
    helper.accessor((r) => r.isFavorite, { id: 'favorite', header: '', cell: () => null }),
    helper.accessor((r) => r.symbol, {
      id: 'symbol',
      header: () => tr('market', 'Market'),
      cell: (c) => <MarketCell row={c.row.original} isMobile={isMobile} isRwa={isRwa(c.row.original)} />,
      meta: columnMeta.wide,
    }),
    helper.accessor((r) => r.lastPrice, {
      id: 'lastTradePrice',
      header: () => (isMobile ? `${tr('last_price', 'Last Price')} / ${tr('24h', '24h')}` : tr('last_price', 'Last Price')),
      cell: (c) =>
        isMobile ? (
          <span className="flex flex-col items-end">
            <span>{c.row.original.isUpcoming ? NO_VALUE : priceText(c.row.original)}</span>
            <span className={changeTone(c.row.original.change)}>{c.row.original.isUpcoming ? NO_VALUE : changeText(c.row.original.change)}</span>
          </span>
        ) : (
          priceText(c.row.original)
        ),
    }),
    helper.accessor((r) => r.change, { id: 'dailyPriceChange', header: () => tr('24h', '24h'), cell: (c) => <span className={changeTone(c.getValue())}>{changeText(c.getValue())}</span> }),
    helper.accessor((r) => r.indexPrice, { id: 'indexPrice', header: () => tr('index_price', 'Index Price'), cell: (c) => money(c.getValue(), c.row.original) }),
    helper.accessor((r) => r.markPrice, { id: 'markPrice', header: () => tr('mark_price', 'Mark Price'), cell: (c) => money(c.getValue(), c.row.original) }),
    helper.accessor((r) => r.volume, { id: 'dailyQuoteVolume', header: () => tr('volume', 'Volume'), cell: (c) => num(c.getValue()) }),
    helper.accessor((r) => r.openInterest, { id: 'openInterest', header: () => (options.isNarrow ? tr('oi', 'OI') : tr('open_interest', 'Open Interest')), cell: (c) => num(c.getValue()) }),
    helper.accessor((r) => r.fundingRate, { id: 'currentFundingRate', header: () => tr('8hr_funding', '8hr Funding'), cell: (c) => eightHourFundingText(c.getValue()) }),
    helper.accessor((r) => r.earningsDate, { id: 'earningsDate', header: () => tr('earnings_date', 'Earnings Date'), cell: (c) => earningsText(c.getValue()) }),
    helper.accessor((r) => r.marketCap, { id: 'marketCap', header: () => tr('market_cap', 'Market Cap'), cell: (c) => <MarketCapValue row={c.row.original} /> }),
    helper.accessor((r) => r.createdAt, { id: 'createdAt', header: '', cell: () => null }),
  ] as ColumnDef<typeof kitTableFeatures, MarketTableRow, any>[];
  const hidden: Record<string, boolean> = { searchRank: true, favorite: true, createdAt: true };
  if (variant === 'info_box' && spot) Object.assign(hidden, { currentFundingRate: true, openInterest: true, indexPrice: true, markPrice: true });
  if (variant === 'markets_page') {
    Object.assign(hidden, { indexPrice: true, markPrice: true, earningsDate: true, marketCap: true });
    if (spot) hidden.openInterest = true;
    if (isMobile) Object.assign(hidden, { currentFundingRate: true, dailyPriceChange: true });
  }
  return { columns, hidden };
}
