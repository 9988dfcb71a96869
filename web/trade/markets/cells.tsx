// Cells shared by the selector, the dock and the header: the market's icon, price, signed change,
// compact volume and the favourite star.
import { formatCompactUsd, formatDisplayPrice, formatUsd, NO_VALUE, selectTokenIconMap, useAppState } from '../../core/state';
import { Tooltip } from '../../ui/components/Tooltip';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { toggleFavoriteMarket } from './favorites';
import type { MarketRow } from './listing';

export function MarketIcon({ logo, symbol, size = 20 }: { logo: string | null; symbol: string; size?: number }) {
  const known = useAppState((s) => (logo ? selectTokenIconMap(s)[logo] !== undefined : false));
  if (logo && known) return <Icon name={logo} className="shrink-0 rounded-full" style={{ width: size, height: size }} aria-label={symbol} />;
  return (
    <span className="inline-flex shrink-0 items-center justify-center rounded-full bg-fill text-[10px] text-dim" style={{ width: size, height: size }} aria-hidden>
      {symbol.slice(0, 1)}
    </span>
  );
}

/** "$3,200.00" with the market's display decimals; "-" without a price. */
export function priceText(row: Pick<MarketRow, 'lastPrice' | 'meta'>): string {
  if (row.lastPrice === null || !row.meta) return NO_VALUE;
  return `$${formatDisplayPrice(row.lastPrice, row.meta)}`;
}

/** A fraction as a signed percentage with 2 decimals ("+1.25%"). */
export function changeText(change: number | null): string {
  if (change === null) return NO_VALUE;
  const percent = (change * 100).toFixed(2);
  return `${change > 0 && Number(percent) !== 0 ? '+' : ''}${percent}%`;
}

export function changeTone(change: number | null): string {
  if (change === null || change === 0) return 'text-dim';
  return change > 0 ? 'text-up' : 'text-down';
}

export function compactText(value: number | null): string {
  return value === null ? NO_VALUE : formatCompactUsd(value);
}

/** A market's cap in its currency, compact, with the full figure (and the fully diluted value) on hover; "-" when unknown. */
export function MarketCapValue({ row }: { row: Pick<MarketRow, 'marketCap' | 'marketCapDetail' | 'symbol'> }) {
  const detail = row.marketCapDetail;
  if (row.marketCap === null || !detail) return <span data-testid={`market-cap-${row.symbol}`}>{NO_VALUE}</span>;
  const full = (v: number) => formatUsd(v, { currencyCode: detail.currency });
  return (
    <Tooltip
      title={
        <span className="flex flex-col gap-0.5 tabular-nums" data-testid="market-cap-tooltip">
          <span>
            {tr('market_cap', 'Market Cap')}: {full(detail.value)}
          </span>
          {detail.fullyDiluted !== undefined && (
            <span>
              {tr('fully_diluted_value', 'Fully Diluted Value')}: {full(detail.fullyDiluted)}
            </span>
          )}
        </span>
      }
    >
      <span data-testid={`market-cap-${row.symbol}`}>{formatCompactUsd(detail.value, detail.currency)}</span>
    </Tooltip>
  );
}

export function FavoriteStar({ row, testId }: { row: Pick<MarketRow, 'marketId' | 'symbol' | 'isFavorite'>; testId?: string }) {
  return (
    <button
      type="button"
      data-testid={testId}
      aria-pressed={row.isFavorite}
      aria-label={row.isFavorite ? tr('remove_from_favorites', 'Remove from favorites') : tr('add_to_favorites', 'Add to favorites')}
      className={row.isFavorite ? 'text-warn' : 'text-faint hover:text-dim'}
      onClick={(e) => {
        e.stopPropagation();
        toggleFavoriteMarket(row.marketId, row.symbol);
      }}
    >
      {row.isFavorite ? '\u2605' : '\u2606'}
    </button>
  );
}
