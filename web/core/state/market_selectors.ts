// Tokens, visible markets and assets, prices and statistics, the per-market price maps used to
// value accounts, the grouped order book, trade views, the depth chart and the market highlights.
import {
  availableLiquidity,
  bestPrices,
  depthChartData,
  filterTradesBySize,
  groupOrderBook,
  midPrice,
  spread,
  spreadPercentage,
  trimmedPriceDecimals,
  type DisplayBook,
} from './calc/order_book';
import { core } from '../init/init_common_package';
import { USDC_ASSET_ID } from './calc/equity';
import { OrderDirection } from './preferences';
import { EMPTY_LIST, EMPTY_MAP, argAccountIndex, argDirection, argMarketId, createAppSelector, override, type InputSelector } from './selectors';
import type { AppState } from './slices';
import type { AssetMeta, AssetStats, IdMap, MarketStats, PerpsMarketMeta, SpotMarketMeta, StoredOrder, StoredPosition, Token } from './types';

export type MarketMeta = PerpsMarketMeta | SpotMarketMeta;

/** The exchange token's perpetual, always first among the volume highlights. */
export const QRV_PERPS_MARKET_ID = 120;

const emptyMap = <V>() => EMPTY_MAP as unknown as IdMap<V>;
const emptyList = <V>() => EMPTY_LIST as unknown as V[];
const emptySet = Object.freeze(new Set<never>()) as ReadonlySet<never>;

export function isSpotMarket(market: { market_type?: string } | null | undefined): boolean {
  return market?.market_type === 'spot';
}

export const backendSymbolOf = (market: { backend_symbol?: string; symbol: string }): string => market.backend_symbol || market.symbol;

const tokens = (state: AppState) => state.tokens;

// ---- tokens --------------------------------------------------------------------------------

function tokenMap<V>(name: string, value: (token: Token) => V) {
  return createAppSelector(name, [tokens], (list): Readonly<Record<string, V>> => {
    const map: Record<string, V> = {};
    for (const token of list) map[token.backend_symbol] = value(token);
    return map;
  });
}

function tokenSet(name: string, keep: (token: Token) => boolean) {
  return createAppSelector(name, [tokens], (list): ReadonlySet<string> => new Set(list.filter(keep).map((t) => t.backend_symbol)));
}

export const selectTokensBySymbol = tokenMap('selectTokensBySymbol', (t) => t);
export const selectTokenNames = tokenMap('selectTokenNames', (t) => t.name);
export const selectTokenLogos = tokenMap('selectTokenLogos', (t) => t.logo);
export const selectDisplaySymbols = tokenMap('selectDisplaySymbols', (t) => t.symbol);
export const selectDefaultOrderBookGroupBySymbol = tokenMap('selectDefaultOrderBookGroupBySymbol', (t) => t.default_order_book_group_by);
export const selectGeckoIds = tokenMap('selectGeckoIds', (t) => t.gecko_id);
export const selectPaprikaIds = tokenMap('selectPaprikaIds', (t) => t.paprika_id);
export const selectDescriptionKeys = tokenMap('selectDescriptionKeys', (t) => t.description_key);

const imageBase = () => core.tokenImageBase;

/** base + "/" + logo + "." + extension; null without an image base or a logo. */
export function tokenImageAddress(token: Pick<Token, 'logo' | 'logo_extension'>, base: string | null): string | null {
  if (!base || !token.logo) return null;
  return `${base}/${encodeURIComponent(token.logo)}.${encodeURIComponent(token.logo_extension)}`;
}

/** The SVG itself, else the 64-pixel WebP copy. */
export function tokenSmallImageAddress(token: Pick<Token, 'logo' | 'logo_extension'>, base: string | null): string | null {
  if (!base || !token.logo) return null;
  if (token.logo_extension === 'svg') return tokenImageAddress(token, base);
  return `${base}/64/${encodeURIComponent(token.logo)}.webp`;
}

function imageMap(name: string, address: typeof tokenImageAddress, key: (token: Token) => string) {
  return createAppSelector(name, [tokens, imageBase], (list, base): Readonly<Record<string, string>> => {
    const map: Record<string, string> = {};
    if (!base) return map;
    for (const token of list) {
      const url = address(token, base);
      if (url !== null) map[key(token)] = url;
    }
    return map;
  });
}

export const selectTokenImageUrls = imageMap('selectTokenImageUrls', tokenImageAddress, (t) => t.backend_symbol);
export const selectTokenSmallSizeImageUrls = imageMap('selectTokenSmallSizeImageUrls', tokenSmallImageAddress, (t) => t.backend_symbol);
export const selectTokenIconMap = imageMap('selectTokenIconMap', tokenImageAddress, (t) => t.logo);
export const selectTokenSmallSizeIconMap = imageMap('selectTokenSmallSizeIconMap', tokenSmallImageAddress, (t) => t.logo);

/** Display symbol -> backend symbol; a renamed token never replaces an entry already present. */
export const selectRawAssetSymbolMap = createAppSelector('selectRawAssetSymbolMap', [tokens], (list) => {
  const map: Record<string, string> = {};
  for (const token of list) {
    if (token.backend_symbol !== token.symbol && token.symbol in map) continue;
    map[token.symbol] = token.backend_symbol;
  }
  return map as Readonly<Record<string, string>>;
});

export const selectTokenSymbols = tokenSet('selectTokenSymbols', () => true);
export const selectAllowedTokenSymbols = tokenSet('selectAllowedTokenSymbols', (t) => t.is_allowed_mainnet);
export const selectAllowedAssetSymbols = tokenSet('selectAllowedAssetSymbols', (t) => t.is_asset_allowed_mainnet);
export const selectPreIpoCoins = tokenSet('selectPreIpoCoins', (t) => (t.categories ?? []).includes('PRE_IPO'));
export const selectRwaCoins = tokenSet('selectRwaCoins', (t) => t.asset_type === 'RWA');
export const selectUpcomingSymbols = tokenSet('selectUpcomingSymbols', (t) => t.is_allowed_mainnet && (t.categories ?? []).includes('UPCOMING'));
export const selectActiveTokens = createAppSelector('selectActiveTokens', [tokens], (list) => list.filter((t) => t.is_allowed_mainnet));

// ---- visible markets -----------------------------------------------------------------------

function syntheticMarkets<M extends MarketMeta>(list: readonly Token[], kind: 'PERPS' | 'SPOT'): IdMap<M> {
  const map: IdMap<M> = {};
  list.forEach((token, position) => {
    if (token.market !== kind || !token.is_allowed_mainnet || !(token.categories ?? []).includes('UPCOMING')) return;
    const id = -(position + 2);
    map[id] = {
      market_id: id,
      symbol: token.symbol,
      backend_symbol: token.backend_symbol,
      market_type: kind === 'SPOT' ? 'spot' : 'perp',
      status: 'inactive',
      base_asset_id: 0,
      quote_asset_id: 0,
      taker_fee: '0',
      maker_fee: '0',
      liquidation_fee: '0',
      is_taker_fee_enabled: false,
      is_maker_fee_enabled: false,
      min_base_amount: '0',
      min_quote_amount: '0',
      order_quote_limit: '0',
      supported_size_decimals: 0,
      supported_price_decimals: 0,
      supported_quote_decimals: 0,
      size_decimals: 0,
      price_decimals: 0,
      display_size_decimals: 0,
      display_price_decimals: 0,
      multiplier: '1',
      ...(kind === 'PERPS'
        ? { default_initial_margin_fraction: 0, min_initial_margin_fraction: 0, maintenance_margin_fraction: 0, closeout_margin_fraction: 0, market_flags: 0 }
        : {}),
    } as unknown as M;
  });
  return map;
}

/** Placeholder markets of upcoming tokens: negative ids, status "inactive", everything else 0. */
export const selectSyntheticPerpsOrderBookMetas = createAppSelector('selectSyntheticPerpsOrderBookMetas', [tokens], (list) =>
  syntheticMarkets<PerpsMarketMeta>(list, 'PERPS'),
);
export const selectSyntheticSpotOrderBookMetas = createAppSelector('selectSyntheticSpotOrderBookMetas', [tokens], (list) =>
  syntheticMarkets<SpotMarketMeta>(list, 'SPOT'),
);
export const selectSyntheticOrderBookMetas = createAppSelector(
  'selectSyntheticOrderBookMetas',
  [selectSyntheticPerpsOrderBookMetas, selectSyntheticSpotOrderBookMetas],
  (perps, spot): IdMap<MarketMeta> => ({ ...perps, ...spot }),
);

function visibleMarkets<M extends MarketMeta>(
  stored: IdMap<M>,
  synthetic: IdMap<M>,
  all: ReadonlySet<string>,
  allowed: ReadonlySet<string>,
  upcoming: ReadonlySet<string>,
  urlEnabled: ReadonlySet<number>,
): IdMap<M> {
  const map: IdMap<M> = {};
  for (const market of Object.values(stored)) {
    const symbol = backendSymbolOf(market);
    if (upcoming.has(symbol)) continue;
    if (!all.has(symbol) || allowed.has(symbol) || urlEnabled.has(market.market_id)) map[market.market_id] = market;
  }
  return Object.assign(map, synthetic);
}

export const selectPerpsOrderBookMetas = createAppSelector(
  'selectPerpsOrderBookMetas',
  [(s) => s.perpsOrderBookMetas, selectSyntheticPerpsOrderBookMetas, selectTokenSymbols, selectAllowedTokenSymbols, selectUpcomingSymbols, (s) => s.urlEnabledMarketIds],
  (stored, synthetic, all, allowed, upcoming, url) => visibleMarkets(stored, synthetic, all, allowed, upcoming, url),
);
export const selectSpotOrderBookMetas = createAppSelector(
  'selectSpotOrderBookMetas',
  [(s) => s.spotOrderBookMetas, selectSyntheticSpotOrderBookMetas, selectTokenSymbols, selectAllowedTokenSymbols, selectUpcomingSymbols, (s) => s.urlEnabledMarketIds],
  (stored, synthetic, all, allowed, upcoming, url) => visibleMarkets(stored, synthetic, all, allowed, upcoming, url),
);
export const selectOrderBookMetas = createAppSelector(
  'selectOrderBookMetas',
  [selectPerpsOrderBookMetas, selectSpotOrderBookMetas],
  (perps, spot): IdMap<MarketMeta> => ({ ...perps, ...spot }),
);
export const selectNonSyntheticOrderBookMetas = createAppSelector('selectNonSyntheticOrderBookMetas', [selectOrderBookMetas], (all) => {
  const map: IdMap<MarketMeta> = {};
  for (const market of Object.values(all)) if (market.market_id >= 0) map[market.market_id] = market;
  return map;
});
export const selectActiveOrderBookMetas = createAppSelector('selectActiveOrderBookMetas', [selectOrderBookMetas], (all) => {
  const map: IdMap<MarketMeta> = {};
  for (const market of Object.values(all)) if (market.status === 'active') map[market.market_id] = market;
  return map;
});
export const selectAllowedMarketIds = createAppSelector(
  'selectAllowedMarketIds',
  [selectOrderBookMetas],
  (all): ReadonlySet<number> => new Set(Object.values(all).map((m) => m.market_id)),
);

/** A perpetual hidden from market lists by its configuration. */
export function isMarketHidden(market: MarketMeta): boolean {
  return !isSpotMarket(market) && !!(market as PerpsMarketMeta).market_config?.hidden;
}

export const selectAssetMetas = createAppSelector(
  'selectAssetMetas',
  [(s) => s.assetMetas, selectTokenSymbols, selectAllowedAssetSymbols, (s) => s.urlEnabledAssetIds],
  (stored, all, allowed, urlEnabled) => {
    const map: IdMap<AssetMeta> = {};
    for (const asset of Object.values(stored)) {
      const symbol = backendSymbolOf(asset);
      if (!all.has(symbol) || allowed.has(symbol) || urlEnabled.has(asset.asset_id)) map[asset.asset_id] = asset;
    }
    return map;
  },
);
export const selectAllowedAssetIds = createAppSelector(
  'selectAllowedAssetIds',
  [selectAssetMetas],
  (assets): ReadonlySet<number> => new Set(Object.values(assets).map((a) => a.asset_id)),
);
export const selectUsdcSymbol = createAppSelector('selectUsdcSymbol', [selectAssetMetas], (assets) => assets[USDC_ASSET_ID]?.symbol ?? 'USDC');
export const selectSpotOrderBookMetasByBaseAssetId = createAppSelector('selectSpotOrderBookMetasByBaseAssetId', [selectSpotOrderBookMetas], (spot) => {
  const map: IdMap<SpotMarketMeta> = {};
  for (const market of Object.values(spot)) if (market.quote_asset_id === USDC_ASSET_ID && market.market_id >= 0) map[market.base_asset_id] = market;
  return map;
});

// ---- market accessors ----------------------------------------------------------------------

const currentMarketId = (state: AppState) => state.currentMarketId;

export const selectOrderBookMeta = createAppSelector('selectOrderBookMeta', [selectOrderBookMetas, argMarketId], (all, id) => all[id] ?? null);
export const selectPerpsOrderBookMeta = createAppSelector(
  'selectPerpsOrderBookMeta',
  [selectPerpsOrderBookMetas, argMarketId],
  (all, id) => all[id] ?? null,
);
export const selectCurrentMarket = createAppSelector('selectCurrentMarket', [selectOrderBookMetas, currentMarketId], (all, id) => all[id] ?? null);
export const selectCurrentPerpsMarket = createAppSelector(
  'selectCurrentPerpsMarket',
  [selectPerpsOrderBookMetas, currentMarketId],
  (all, id) => all[id] ?? null,
);
export const selectIsMarketSpot = createAppSelector('selectIsMarketSpot', [selectOrderBookMeta], isSpotMarket);
export const selectIsCurrentMarketSpot = createAppSelector('selectIsCurrentMarketSpot', [selectCurrentMarket], isSpotMarket);

/** The token symbol of a market's base: the part before "/" of a spot market's backend symbol. */
export function baseBackendSymbol(market: MarketMeta): string {
  const symbol = backendSymbolOf(market);
  if (!isSpotMarket(market)) return symbol;
  const slash = symbol.indexOf('/');
  return slash < 0 ? symbol : symbol.slice(0, slash);
}

export const selectIsUpcomingMarket = createAppSelector(
  'selectIsUpcomingMarket',
  [selectOrderBookMeta, selectUpcomingSymbols],
  (market, upcoming) => !!market && (market.market_id < 0 || upcoming.has(backendSymbolOf(market))),
);
export const selectIsMarketPreIpo = createAppSelector(
  'selectIsMarketPreIpo',
  [selectOrderBookMeta, selectPreIpoCoins],
  (market, preIpo) => !!market && preIpo.has(baseBackendSymbol(market)),
);

/** The asset of the argument, else the current market's quote asset for a Long order and its base asset for a Short one, else -1. */
export const selectCurrentAssetId = createAppSelector(
  'selectCurrentAssetId',
  [(_s: AppState, args) => args?.assetId, selectCurrentMarket, argDirection],
  (assetId, market, direction) => {
    if (assetId !== undefined) return assetId;
    if (!market) return -1;
    return direction === OrderDirection.Short ? market.base_asset_id : market.quote_asset_id;
  },
);
export const selectAssetMeta = createAppSelector('selectAssetMeta', [selectAssetMetas, selectCurrentAssetId], (assets, id) => assets[id] ?? null);
export const selectAssetStats = createAppSelector('selectAssetStats', [(s) => s.assetsStats, selectCurrentAssetId], (stats, id) => stats[id] ?? null);
export const selectAssetIndexPrice = createAppSelector('selectAssetIndexPrice', [selectAssetStats], (stats) => stats?.index_price ?? null);
export const selectAssetIndexPrices = createAppSelector('selectAssetIndexPrices', [(s) => s.assetsStats], (stats) => {
  const map: IdMap<number> = {};
  for (const [id, entry] of Object.entries(stats) as [string, AssetStats][]) if (typeof entry?.index_price === 'number') map[Number(id)] = entry.index_price;
  return map;
});

// ---- prices and statistics -----------------------------------------------------------------

const orderBook = (state: AppState) => state.orderBook;

export const selectBestPrices = createAppSelector('selectBestPrices', [orderBook], bestPrices);
export const selectMidPrice = createAppSelector('selectMidPrice', [selectBestPrices], midPrice);
export const selectSpread = createAppSelector('selectSpread', [selectBestPrices], spread);
export const selectSpreadPercentage = createAppSelector('selectSpreadPercentage', [selectBestPrices], spreadPercentage);

const rawAccount = (state: AppState, args?: Parameters<InputSelector>[1]) => state.accounts[argAccountIndex(state, args)];

/**
 * Whether the order in the form sells: the form's direction, or for a close-position form the side
 * that closes the current market's position.
 */
export const selectIsSellOrder = createAppSelector(
  'selectIsSellOrder',
  [override('displayedForm', (s) => s.displayedForm), (s, a) => rawAccount(s, a)?.positions?.[s.currentMarketId], argDirection],
  (form, position, direction) => {
    if (form.type === 'closePosition' && position && position.position !== 0) return position.sign === 1;
    return direction === OrderDirection.Short;
  },
);

/** The side of the current book that fills the form's order: bids for a sell, asks for a buy. */
export const selectOrderBookOrders = createAppSelector('selectOrderBookOrders', [orderBook, selectIsSellOrder], (book, isSell) => {
  if (!book) return EMPTY_LIST;
  return isSell ? book.bids : book.asks;
});
export const selectAvailableLiquidity = createAppSelector(
  'selectAvailableLiquidity',
  [selectOrderBookOrders, selectCurrentMarket],
  (levels, market) => availableLiquidity(levels, market?.size_decimals ?? 0),
);
export const selectBestPrice = createAppSelector('selectBestPrice', [selectOrderBookOrders], (levels) => levels[0]?.price ?? 0);

const perpsStats = (state: AppState) => state.perpsMarketsStats;
const spotStats = (state: AppState) => state.spotMarketsStats;

export const selectPerpsMarketStats = createAppSelector('selectPerpsMarketStats', [perpsStats, argMarketId], (stats, id) => stats[id] ?? null);
export const selectSpotMarketStats = createAppSelector('selectSpotMarketStats', [spotStats, argMarketId], (stats, id) => stats[id] ?? null);
export const selectCommonMarketStats = createAppSelector(
  'selectCommonMarketStats',
  [selectPerpsMarketStats, selectSpotMarketStats],
  (perps, spot) => perps ?? spot,
);
export const selectCurrentPerpsMarketStats = createAppSelector(
  'selectCurrentPerpsMarketStats',
  [perpsStats, currentMarketId],
  (stats, id) => stats[id] ?? null,
);
export const selectCurrentSpotMarketStats = createAppSelector(
  'selectCurrentSpotMarketStats',
  [spotStats, currentMarketId],
  (stats, id) => stats[id] ?? null,
);
export const selectIsCurrentPerpsMarketStatsLoaded = createAppSelector(
  'selectIsCurrentPerpsMarketStatsLoaded',
  [selectCurrentPerpsMarketStats],
  (stats) => stats !== null,
);
export const selectMarkPrice = createAppSelector('selectMarkPrice', [selectPerpsMarketStats], (stats) => stats?.mark_price ?? null);
export const selectCurrentMarketMarkPrice = createAppSelector(
  'selectCurrentMarketMarkPrice',
  [selectCurrentPerpsMarketStats],
  (stats) => stats?.mark_price ?? null,
);
export const selectCurrentMarketIndexPrice = createAppSelector(
  'selectCurrentMarketIndexPrice',
  [selectCurrentSpotMarketStats],
  (stats) => stats?.index_price ?? null,
);
export const selectDailyPriceChange = createAppSelector('selectDailyPriceChange', [selectCommonMarketStats], (stats) => stats?.daily_price_change ?? null);
export const selectCurrentMarketOpenInterest = createAppSelector(
  'selectCurrentMarketOpenInterest',
  [selectCurrentPerpsMarketStats],
  (stats) => stats?.open_interest ?? null,
);

const NO_OPEN_INTEREST_LIMIT = 2 ** 56;

/** The open-interest limit in units (the wire's millionths); none from 2^56 up. */
export function openInterestLimit(raw: number | null | undefined): number | null {
  if (typeof raw !== 'number' || !Number.isFinite(raw) || raw >= NO_OPEN_INTEREST_LIMIT) return null;
  return raw / 1e6;
}

export const selectOpenInterestLimit = createAppSelector('selectOpenInterestLimit', [selectCurrentPerpsMarketStats], (stats) =>
  openInterestLimit(stats?.open_interest_limit),
);
export const selectIsOpenInterestLimitReached = createAppSelector(
  'selectIsOpenInterestLimitReached',
  [selectCurrentMarketOpenInterest, selectOpenInterestLimit],
  (oi, limit) => oi !== null && limit !== null && oi * 2 >= limit,
);
export const selectIsCurrentMarketReduceOnly = createAppSelector(
  'selectIsCurrentMarketReduceOnly',
  [selectCurrentPerpsMarket],
  (market) => !!market && !isSpotMarket(market) && !!market.market_config?.force_reduce_only,
);
export const selectIsCurrentMarketLiquidationMode = createAppSelector(
  'selectIsCurrentMarketLiquidationMode',
  [selectCurrentPerpsMarket],
  (market) => !!market && !isSpotMarket(market) && !!market.market_config?.liquidation_mode,
);
export const selectMarketFairPrice = createAppSelector(
  'selectMarketFairPrice',
  [selectPerpsMarketStats, selectSpotMarketStats],
  (perps, spot) => perps?.mark_price ?? spot?.index_price ?? null,
);

/** The first bid (short) or ask (long) of the current market's book, else the statistics' best price; 0 when unknown. */
export const selectMarketBestPrice = createAppSelector(
  'selectMarketBestPrice',
  [argMarketId, currentMarketId, orderBook, selectCommonMarketStats, (_s: AppState, args) => !!args?.isShort],
  (marketId, current, book, stats, isShort) => {
    if (marketId === current && book) {
      const level = isShort ? book.bids[0] : book.asks[0];
      if (level) return level.price;
    }
    return (isShort ? stats?.best_bid_price : stats?.best_ask_price) ?? 0;
  },
);

/** Per spot market: base index price x the layer-1 balance of the base asset (null when either is missing). */
export const selectSpotMarketsTvl = createAppSelector(
  'selectSpotMarketsTvl',
  [selectSpotOrderBookMetas, (s) => s.assetsStats, (s) => s.l1AssetBalances],
  (markets, assetStats, balances) => {
    const map: IdMap<number | null> = {};
    for (const market of Object.values(markets)) {
      const price = assetStats[market.base_asset_id]?.index_price;
      const raw = balances[market.base_asset_id];
      const balance = typeof raw === 'number' ? raw : typeof raw === 'string' && raw !== '' ? Number(raw) : Number.NaN;
      map[market.market_id] = typeof price === 'number' && Number.isFinite(balance) ? price * balance : null;
    }
    return map;
  },
);
export const selectSpotMarketTvl = createAppSelector('selectSpotMarketTvl', [selectSpotMarketsTvl, argMarketId], (tvl, id) => tvl[id] ?? null);

// ---- price maps for account valuation --------------------------------------------------------

const accountPositions = (state: AppState, args?: Parameters<InputSelector>[1]) => rawAccount(state, args)?.positions;
const accountActiveOrders = (state: AppState, args?: Parameters<InputSelector>[1]) => rawAccount(state, args)?.activeOrders;

function nonZeroPositionMarkets(positions: IdMap<StoredPosition> | undefined): StoredPosition[] {
  return positions ? Object.values(positions).filter((p) => p.position !== 0) : [];
}

function marketsWithOrders(orders: IdMap<StoredOrder[]> | undefined): number[] {
  if (!orders) return [];
  return Object.entries(orders)
    .filter(([, list]) => list.length > 0)
    .map(([id]) => Number(id));
}

function priceMap(ids: Iterable<number>, stats: IdMap<MarketStats>, field: keyof MarketStats): IdMap<number> {
  const map: IdMap<number> = {};
  for (const id of ids) {
    const value = stats[id]?.[field];
    if (typeof value === 'number') map[id] = value;
  }
  return map;
}

export const selectPositionsMarkPrices = createAppSelector('selectPositionsMarkPrices', [accountPositions, perpsStats], (positions, stats) =>
  priceMap(
    nonZeroPositionMarkets(positions).map((p) => p.market_id),
    stats,
    'mark_price',
  ),
);
export const selectPositionsMidPrices = createAppSelector('selectPositionsMidPrices', [accountPositions, perpsStats], (positions, stats) =>
  priceMap(
    nonZeroPositionMarkets(positions).map((p) => p.market_id),
    stats,
    'mid_price',
  ),
);
/** Best bid for a long, best ask for a short, the mid price when that is 0. */
export const selectPositionsClosePrices = createAppSelector('selectPositionsClosePrices', [accountPositions, perpsStats], (positions, stats) => {
  const map: IdMap<number> = {};
  for (const position of nonZeroPositionMarkets(positions)) {
    const entry = stats[position.market_id];
    if (!entry) continue;
    const best = position.sign === 1 ? entry.best_bid_price : entry.best_ask_price;
    const price = best || entry.mid_price;
    if (typeof price === 'number') map[position.market_id] = price;
  }
  return map;
});
export const selectActiveOrdersMarkPrices = createAppSelector('selectActiveOrdersMarkPrices', [accountActiveOrders, perpsStats], (orders, stats) =>
  priceMap(marketsWithOrders(orders), stats, 'mark_price'),
);
export const selectActiveOrdersSpotIndexPrices = createAppSelector(
  'selectActiveOrdersSpotIndexPrices',
  [accountActiveOrders, (s) => s.spotOrderBookMetas, (s) => s.assetsStats],
  (orders, spot, assetStats) => {
    const map: IdMap<number> = {};
    for (const id of marketsWithOrders(orders)) {
      const market = spot[id];
      const price = market ? assetStats[market.base_asset_id]?.index_price : undefined;
      if (typeof price === 'number') map[id] = price;
    }
    return map;
  },
);
export const selectOrderMarginMarkPrices = createAppSelector(
  'selectOrderMarginMarkPrices',
  [accountPositions, accountActiveOrders, currentMarketId, perpsStats],
  (positions, orders, current, stats) => {
    const ids = new Set<number>(nonZeroPositionMarkets(positions).map((p) => p.market_id));
    for (const id of marketsWithOrders(orders)) ids.add(id);
    if (current >= 0) ids.add(current);
    return priceMap(ids, stats, 'mark_price');
  },
);

// ---- order book view -----------------------------------------------------------------------

export const selectCurrentMarketDefaultOrderBookGroupBy = createAppSelector(
  'selectCurrentMarketDefaultOrderBookGroupBy',
  [selectCurrentMarket, selectDefaultOrderBookGroupBySymbol],
  (market, defaults) => (market ? defaults[backendSymbolOf(market)] : undefined) || 1,
);
export const selectCurrentMarketOrderBookMultiplier = createAppSelector(
  'selectCurrentMarketOrderBookMultiplier',
  [
    (_s: AppState, args) => args?.currentMarketOrderBookMultiplier,
    (s) => s.preferences.orderBookGroupBy[String(s.currentMarketId)],
    selectCurrentMarketDefaultOrderBookGroupBy,
  ],
  (fromArgs, fromPreference, fallback): number => fromArgs ?? fromPreference ?? fallback,
);
export const selectCurrentMarketTrimmedPriceDecimals = createAppSelector(
  'selectCurrentMarketTrimmedPriceDecimals',
  [selectCurrentMarketOrderBookMultiplier],
  trimmedPriceDecimals,
);

const EMPTY_BOOK: DisplayBook = Object.freeze({ asks: EMPTY_LIST, bids: EMPTY_LIST }) as unknown as DisplayBook;

export const selectDisplayOrderBook = createAppSelector(
  'selectDisplayOrderBook',
  [
    orderBook,
    selectCurrentMarket,
    selectCurrentMarketOrderBookMultiplier,
    (_s: AppState, args) => args?.count,
    (_s: AppState, args) => args?.percentageRange,
    (s, a) => accountActiveOrders(s, a)?.[s.currentMarketId],
  ],
  (book, market, groupSize, count, percentageRange, orders) => {
    if (!book || !market) return EMPTY_BOOK;
    // only resting orders stand in the book
    const resting = (orders ?? []).filter((o) => o.trigger_status === 'na' || o.trigger_status === undefined);
    return groupOrderBook(book, market, { groupSize, count, percentageRange }, resting);
  },
);

// ---- trades and depth ----------------------------------------------------------------------

export const selectCurrentMarketMarketTradesFilterBy = createAppSelector(
  'selectCurrentMarketMarketTradesFilterBy',
  [(s) => s.preferences.marketTradesFilterBy, currentMarketId],
  (filters, id) => filters[String(id)] ?? 0,
);
export const selectDisplayMarketTrades = createAppSelector(
  'selectDisplayMarketTrades',
  [(s) => s.trades, selectCurrentMarket, selectCurrentMarketMarketTradesFilterBy],
  (trades, market, filterBy) => (trades && market ? filterTradesBySize(trades, market, filterBy) : EMPTY_LIST),
);
export const selectDisplayLiquidationTrades = createAppSelector(
  'selectDisplayLiquidationTrades',
  [(s) => s.liquidationTrades, selectCurrentMarket, selectCurrentMarketMarketTradesFilterBy],
  (trades, market, filterBy) => (trades && market ? filterTradesBySize(trades, market, filterBy) : EMPTY_LIST),
);
export const selectDepthChartData = createAppSelector('selectDepthChartData', [orderBook, selectMidPrice], (book, mid) =>
  depthChartData(book ?? { asks: [], bids: [] }, mid),
);

// ---- market lists --------------------------------------------------------------------------

export interface MarketDetails {
  meta: MarketMeta;
  stats: MarketStats;
}

export const selectLatestMarketsDetails = createAppSelector(
  'selectLatestMarketsDetails',
  [selectOrderBookMetas, perpsStats, spotStats],
  (markets, perps, spot) => {
    const list: MarketDetails[] = [];
    for (const meta of Object.values(markets)) {
      if (meta.status !== 'active' || isMarketHidden(meta)) continue;
      const stats = isSpotMarket(meta) ? spot[meta.market_id] : perps[meta.market_id];
      if (stats) list.push({ meta, stats });
    }
    return list;
  },
);

export interface MarketHighlights {
  topGainers: MarketDetails[];
  topLosers: MarketDetails[];
  topOpenInterest: MarketDetails[];
  topVolume: MarketDetails[];
  isLoading: boolean;
}

const HIGHLIGHT_COUNT = 5;
const LOADING_HIGHLIGHTS: MarketHighlights = Object.freeze({
  topGainers: EMPTY_LIST as unknown as MarketDetails[],
  topLosers: EMPTY_LIST as unknown as MarketDetails[],
  topOpenInterest: EMPTY_LIST as unknown as MarketDetails[],
  topVolume: EMPTY_LIST as unknown as MarketDetails[],
  isLoading: true,
});

const by = (field: keyof MarketStats) => (d: MarketDetails) => (typeof d.stats[field] === 'number' ? (d.stats[field] as number) : 0);

/** Highlights over perpetuals: top open interest, gainers, losers and volume (market 120 and the top RWA market first). */
export function marketHighlights(details: readonly MarketDetails[], rwa: ReadonlySet<string>): MarketHighlights {
  const perps = details.filter((d) => !isSpotMarket(d.meta));
  const desc = (key: (d: MarketDetails) => number) => [...perps].sort((a, b) => key(b) - key(a));
  const change = by('daily_price_change');
  const volume = by('daily_quote_token_volume');
  const byVolume = desc(volume);
  const first: MarketDetails[] = [];
  const qrv = byVolume.find((d) => d.meta.market_id === QRV_PERPS_MARKET_ID);
  if (qrv) first.push(qrv);
  const topRwa = byVolume.find((d) => d !== qrv && rwa.has(baseBackendSymbol(d.meta)));
  if (topRwa) first.push(topRwa);
  const topVolume = [...first, ...byVolume.filter((d) => !first.includes(d))].slice(0, HIGHLIGHT_COUNT).sort((a, b) => volume(b) - volume(a));
  return {
    topGainers: desc(change).slice(0, HIGHLIGHT_COUNT),
    topLosers: [...perps].sort((a, b) => change(a) - change(b)).slice(0, HIGHLIGHT_COUNT),
    topOpenInterest: desc(by('open_interest')).slice(0, HIGHLIGHT_COUNT),
    topVolume,
    isLoading: false,
  };
}

export const selectMarketHighlightStats = createAppSelector(
  'selectMarketHighlightStats',
  [selectLatestMarketsDetails, perpsStats, selectRwaCoins],
  (details, stats, rwa) => (Object.keys(stats).length === 0 ? LOADING_HIGHLIGHTS : marketHighlights(details, rwa)),
);

export { emptyList, emptyMap, emptySet };
