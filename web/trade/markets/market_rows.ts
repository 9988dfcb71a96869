// The listed markets as rows of the selector, the dock and the featured lists, built once per
// change of the markets, their statistics, the tokens or the favourites.
import {
  baseBackendSymbol,
  createAppSelector,
  isMarketHidden,
  isSpotMarket,
  leverageOfFraction,
  selectMarketHighlightStats,
  selectOrderBookMetas,
  selectTokensBySymbol,
  selectUpcomingSymbols,
  toMilliseconds,
  type MarketMeta,
  type PerpsMarketMeta,
} from '../../core/state';
import { listingOrder, type MarketRow } from './listing';
import { tokenOfSymbol } from './token_of_symbol';

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v)) ? Number(v) : null);

/** A market's creation time in milliseconds: seconds or milliseconds as a number or text, or a date text. */
export function creationTime(raw: unknown): number | null {
  const n = num(raw);
  if (n !== null) return n > 0 ? toMilliseconds(n) : null;
  if (typeof raw === 'string') {
    const parsed = Date.parse(raw);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

/** Listed: active and not hidden, or upcoming. */
export function isListed(market: MarketMeta, upcoming: boolean): boolean {
  return upcoming || (market.status === 'active' && !isMarketHidden(market));
}

export const selectMarketRows = createAppSelector(
  'selectMarketRows',
  [
    selectOrderBookMetas,
    (s) => s.perpsMarketsStats,
    (s) => s.spotMarketsStats,
    (s) => s.assetsStats,
    selectTokensBySymbol,
    selectUpcomingSymbols,
    (s) => s.preferences.favoriteMarkets,
  ],
  (markets, perpsStats, spotStats, assetStats, tokens, upcomingSymbols, favorites): MarketRow[] => {
    const favoriteSet = new Set(favorites);
    const rows: MarketRow[] = [];
    for (const market of Object.values(markets)) {
      const spot = isSpotMarket(market);
      const base = baseBackendSymbol(market);
      const upcoming = market.market_id < 0 || upcomingSymbols.has(market.backend_symbol || market.symbol);
      if (!isListed(market, upcoming)) continue;
      const token = tokenOfSymbol(market.backend_symbol || market.symbol, tokens) ?? tokenOfSymbol(base, tokens);
      const stats = spot ? spotStats[market.market_id] : perpsStats[market.market_id];
      const indexPrice = spot ? (num(assetStats[market.base_asset_id]?.index_price) ?? num(stats?.index_price)) : num(stats?.index_price);
      const markPrice = spot ? null : num(stats?.mark_price);
      const oiBase = spot ? null : num(stats?.open_interest);
      const perps = market as PerpsMarketMeta;
      rows.push({
        marketId: market.market_id,
        symbol: market.symbol,
        backendSymbol: market.backend_symbol || market.symbol,
        baseSymbol: spot ? market.symbol.split('/')[0] : market.symbol,
        tokenName: token?.name ?? '',
        description: token?.description_key ?? '',
        isSpot: spot,
        isUpcoming: upcoming,
        isFavorite: favoriteSet.has(market.market_id),
        lastPrice: upcoming ? null : spot ? indexPrice : (num(stats?.mid_price) ?? num(stats?.last_trade_price)),
        change: upcoming ? null : num(stats?.daily_price_change),
        volume: upcoming ? null : num(stats?.daily_quote_token_volume),
        openInterest: oiBase !== null && markPrice !== null ? oiBase * markPrice : oiBase,
        markPrice,
        indexPrice,
        fundingRate: spot ? null : num(stats?.current_funding_rate),
        marketCap: null,
        createdAt: creationTime((market as { created_at?: unknown }).created_at),
        earningsDate: null,
        maxLeverage: !spot && perps.min_initial_margin_fraction > 0 ? Math.floor(leverageOfFraction(perps.min_initial_margin_fraction)) : null,
        categories: token?.categories ?? [],
        logo: token?.logo ?? null,
        meta: market,
      });
    }
    return listingOrder(rows);
  },
);

/** The highlights' top-volume market ids (for the featured "Hot" list). */
export const selectTopVolumeIds = createAppSelector('selectTopVolumeIds', [selectMarketHighlightStats], (h) => h.topVolume.map((d) => d.meta.market_id));
