import { describe, expect, it } from 'vitest';
import {
  selectAllowedAssetIds,
  selectAllowedMarketIds,
  selectAssetIndexPrices,
  selectAvailableLiquidity,
  selectBestPrice,
  selectCurrentAssetId,
  selectCurrentMarketOrderBookMultiplier,
  selectDisplayOrderBook,
  selectIsOpenInterestLimitReached,
  selectIsSellOrder,
  selectMarketBestPrice,
  selectMarketHighlightStats,
  selectMidPrice,
  selectNonSyntheticOrderBookMetas,
  selectOpenInterestLimit,
  selectOrderBookMetas,
  selectOrderMarginMarkPrices,
  selectPositionsClosePrices,
  selectPositionsMarkPrices,
  selectRawAssetSymbolMap,
  selectSpotMarketsTvl,
  selectSpread,
  selectSyntheticOrderBookMetas,
  tokenImageAddress,
  tokenSmallImageAddress,
} from './market_selectors';
import { EMPTY_LIST } from './selectors';
import { asset, order, perpsMarket, position, spotMarket, stateWith, token } from './testing/fixtures';
import type { MarketStats } from './types';

const stats = (id: number, fields: Partial<MarketStats>): MarketStats => ({ market_id: id, ...fields });

describe('visible markets and assets', () => {
  const state = stateWith({
    tokens: [
      token('BTC'),
      token('DOGE', { is_allowed_mainnet: false }),
      token('NEWCO', { categories: ['UPCOMING'] }),
      token('HIDE', { is_allowed_mainnet: false }),
      token('kBONK', { backend_symbol: '1000BONK' }),
      token('BONK', { backend_symbol: '1000BONK' }),
      token('SPOTUP', { market: 'SPOT', categories: ['UPCOMING'] }),
      token('OLD', { is_asset_allowed_mainnet: false }),
    ],
    perpsOrderBookMetas: {
      1: perpsMarket(1, 'BTC'),
      2: perpsMarket(2, 'DOGE'),
      3: perpsMarket(3, 'NEWCO'),
      4: perpsMarket(4, 'HIDE'),
      5: perpsMarket(5, 'UNLISTED'),
    },
    spotOrderBookMetas: { 2048: spotMarket(2048, 'ETH/USDC', 1, 3) },
    assetMetas: { 3: asset(3, 'USDC'), 7: asset(7, 'OLD'), 8: asset(8, 'OLD2', { backend_symbol: 'OLD' }), 9: asset(9, 'NEW') },
    urlEnabledMarketIds: new Set([4]),
    urlEnabledAssetIds: new Set([8]),
  });

  it('shows allowed, unknown and URL-enabled markets, hides the rest and stands an upcoming token in with a negative id', () => {
    const ids = Object.keys(selectOrderBookMetas(state)).map(Number).sort((a, b) => a - b);
    // NEWCO at list position 2 -> -4; SPOTUP at position 6 -> -8; DOGE (not allowed) and the stored NEWCO are hidden
    expect(ids).toEqual([-8, -4, 1, 4, 5, 2048]);
    expect(selectSyntheticOrderBookMetas(state)[-4]).toMatchObject({ symbol: 'NEWCO', status: 'inactive', size_decimals: 0, multiplier: '1' });
    expect(Object.keys(selectNonSyntheticOrderBookMetas(state)).map(Number).every((id) => id >= 0)).toBe(true);
    expect(selectAllowedMarketIds(state).has(-4)).toBe(true);
    expect(selectAllowedMarketIds(state).has(2)).toBe(false);
  });

  it('shows assets that are not tokens, allowed or URL-enabled', () => {
    expect([...selectAllowedAssetIds(state)].sort()).toEqual([3, 8, 9]);
  });

  it('builds image addresses from the image base, small ones as SVG or the 64-pixel WebP copy', () => {
    expect(tokenImageAddress({ logo: 'btc', logo_extension: 'png' }, 'https://img')).toBe('https://img/btc.png');
    expect(tokenSmallImageAddress({ logo: 'btc', logo_extension: 'png' }, 'https://img')).toBe('https://img/64/btc.webp');
    expect(tokenSmallImageAddress({ logo: 'eth', logo_extension: 'svg' }, 'https://img')).toBe('https://img/eth.svg');
    expect(tokenImageAddress({ logo: '../x?y', logo_extension: 'png' }, 'https://img')).toBe('https://img/..%2Fx%3Fy.png');
    expect(tokenImageAddress({ logo: 'btc', logo_extension: 'png' }, null)).toBeNull();
  });

  it('maps display symbols to backend symbols without letting a renamed token replace one present', () => {
    const map = selectRawAssetSymbolMap(stateWith({ tokens: [token('X'), token('X', { backend_symbol: 'X2' }), token('kBONK', { backend_symbol: '1000BONK' })] }));
    expect(map).toEqual({ X: 'X', kBONK: '1000BONK' });
  });
});

describe('prices from the book and statistics', () => {
  const base = {
    perpsOrderBookMetas: { 1: perpsMarket(1, 'BTC'), 2: perpsMarket(2, 'ETH') },
    tokens: [token('BTC'), token('ETH')],
    currentMarketId: 1,
  };

  it('uses the best ask as mid with only asks, and no spread', () => {
    const state = stateWith({ ...base, orderBook: { asks: [{ price: 101, size: 1 }], bids: [] } });
    expect(selectMidPrice(state)).toBe(101);
    expect(selectSpread(state)).toBe(0);
  });

  it('reads the side that fills the order: bids for a sell, the closing side of a close form', () => {
    const book = { asks: [{ price: 101, size: 1.005 }, { price: 102, size: 2 }], bids: [{ price: 99, size: 3 }] };
    const long = stateWith({ ...base, orderBook: book, accountIndex: 7, accounts: { 7: { positions: { 1: position(1, 2, 100) } } } });
    expect(selectBestPrice(long)).toBe(101);
    expect(selectAvailableLiquidity(long)).toBe(3.01);
    expect(selectBestPrice(long, { direction: 0 })).toBe(99);
    expect(selectIsSellOrder(long, { displayedForm: { type: 'closePosition' } })).toBe(true);
    expect(selectIsSellOrder(long, { displayedForm: { type: 'closePosition' }, direction: 1 })).toBe(true);
    expect(selectDisplayOrderBook(stateWith(base)).asks).toBe(EMPTY_LIST);
  });

  it('takes the book for the current market and statistics for others', () => {
    const state = stateWith({
      ...base,
      orderBook: { asks: [{ price: 101, size: 1 }], bids: [{ price: 99, size: 1 }] },
      perpsMarketsStats: { 1: stats(1, { best_bid_price: 90, best_ask_price: 110 }), 2: stats(2, { best_bid_price: 49, best_ask_price: 51 }) },
    });
    expect(selectMarketBestPrice(state, { marketId: 1, isShort: true })).toBe(99);
    expect(selectMarketBestPrice(state, { marketId: 2, isShort: true })).toBe(49);
    expect(selectMarketBestPrice(state, { marketId: 2 })).toBe(51);
    expect(selectMarketBestPrice(state, { marketId: 9 })).toBe(0);
  });

  it.each([
    [2 ** 56, 10, null, false],
    [2 ** 56 - 1e6, 10, 2 ** 56 / 1e6 - 1, false],
    [20e6, 10, 20, true],
    [20e6, 9.99, 20, false],
    [undefined, 10, null, false],
  ])('open-interest limit %s with open interest %s', (raw, oi, limit, reached) => {
    const state = stateWith({ ...base, perpsMarketsStats: { 1: stats(1, { open_interest_limit: raw, open_interest: oi }) } });
    expect(selectOpenInterestLimit(state)).toBe(limit);
    expect(selectIsOpenInterestLimitReached(state)).toBe(reached);
  });

  it('takes the quote asset for a buy and the base asset for a sell unless an asset is named', () => {
    const state = stateWith({ spotOrderBookMetas: { 2048: spotMarket(2048, 'ETH/USDC', 1, 3) }, currentMarketId: 2048 });
    expect(selectCurrentAssetId(state)).toBe(3);
    expect(selectCurrentAssetId(state, { direction: 0 })).toBe(1);
    expect(selectCurrentAssetId(state, { assetId: 5 })).toBe(5);
    expect(selectCurrentAssetId(stateWith({}))).toBe(-1);
  });
});

describe('price maps', () => {
  const state = stateWith({
    currentMarketId: 3,
    accountIndex: 7,
    accounts: {
      7: {
        positions: { 1: position(1, 2, 100), 2: position(2, -1, 50), 4: position(4, 0, 10) },
        activeOrders: { 5: [order(5, false, 1, 10)], 2048: [order(2048, false, 1, 1)] },
      },
    },
    perpsMarketsStats: {
      1: stats(1, { mark_price: 110, best_bid_price: 109, mid_price: 110 }),
      2: stats(2, { mark_price: 55, best_ask_price: 0, mid_price: 54 }),
      3: stats(3, { mark_price: 30 }),
      4: stats(4, { mark_price: 12 }),
      5: stats(5, { mark_price: 9 }),
    },
    spotOrderBookMetas: { 2048: spotMarket(2048, 'ETH/USDC', 1, 3) },
    assetsStats: { 1: { index_price: 2000 }, 3: { index_price: 1 } },
    l1AssetBalances: { 1: 2 },
  });

  it('prices the markets of non-zero positions, orders and the current market', () => {
    expect(selectPositionsMarkPrices(state)).toEqual({ 1: 110, 2: 55 });
    expect(selectPositionsClosePrices(state)).toEqual({ 1: 109, 2: 54 });
    expect(selectOrderMarginMarkPrices(state)).toEqual({ 1: 110, 2: 55, 3: 30, 5: 9 });
    expect(selectSpotMarketsTvl(state)).toEqual({ 2048: 4000 });
    expect(selectAssetIndexPrices(state)).toEqual({ 1: 2000, 3: 1 });
  });

  it('keeps the previous map when a statistics flush leaves the values equal', () => {
    const first = selectPositionsMarkPrices(state);
    const flushed = { ...state, perpsMarketsStats: { ...state.perpsMarketsStats, 1: { ...state.perpsMarketsStats[1], best_ask_price: 111 } } };
    expect(selectPositionsMarkPrices(flushed)).toBe(first);
  });
});

describe('the displayed book', () => {
  it('groups by the preference of the current market, else the token default', () => {
    const state = stateWith({
      tokens: [token('BTC', { default_order_book_group_by: 10 })],
      perpsOrderBookMetas: { 1: perpsMarket(1, 'BTC', { price_decimals: 1, display_price_decimals: 1 }) },
      currentMarketId: 1,
      orderBook: { asks: [{ price: 100.7, size: 1 }], bids: [{ price: 100.7, size: 1 }, { price: 100.2, size: 1 }, { price: 99.9, size: 1 }] },
    });
    expect(selectCurrentMarketOrderBookMultiplier(state)).toBe(10);
    const book = selectDisplayOrderBook(state);
    expect(book.bids.map((l) => l.price)).toEqual([100, 99]);
    expect(book.asks.map((l) => l.price)).toEqual([101]);
    const withPreference = { ...state, preferences: { ...state.preferences, orderBookGroupBy: { 1: 1 as const } } };
    expect(selectDisplayOrderBook(withPreference).bids.map((l) => l.price)).toEqual([100.7, 100.2, 99.9]);
  });
});

describe('highlights', () => {
  it('waits for perps statistics, then puts market 120 and the top RWA market into the volume list', () => {
    const markets = Object.fromEntries(
      [1, 2, 3, 4, 5, 6, 120, 130].map((id) => [id, perpsMarket(id, id === 130 ? 'GOLD' : `M${id}`)]),
    );
    const tokens = [token('GOLD', { asset_type: 'RWA' }), ...[1, 2, 3, 4, 5, 6, 120].map((id) => token(`M${id}`))];
    expect(selectMarketHighlightStats(stateWith({ perpsOrderBookMetas: markets, tokens })).isLoading).toBe(true);
    const volume: Record<number, number> = { 1: 900, 2: 800, 3: 700, 4: 600, 5: 500, 6: 400, 120: 10, 130: 20 };
    const change: Record<number, number> = { 1: 0.1, 2: -0.2, 3: 0.3, 4: -0.4, 5: 0.05, 6: 0, 120: 0.5, 130: -0.01 };
    const perpsMarketsStats = Object.fromEntries(
      Object.keys(markets).map((id) => [id, stats(Number(id), { daily_quote_token_volume: volume[Number(id)], daily_price_change: change[Number(id)], open_interest: Number(id) })]),
    );
    const h = selectMarketHighlightStats(stateWith({ perpsOrderBookMetas: markets, tokens, perpsMarketsStats }));
    expect(h.isLoading).toBe(false);
    expect(h.topVolume.map((d) => d.meta.market_id)).toEqual([1, 2, 3, 130, 120]);
    expect(h.topGainers.map((d) => d.meta.market_id)).toEqual([120, 3, 1, 5, 6]);
    expect(h.topLosers.map((d) => d.meta.market_id)).toEqual([4, 2, 130, 6, 5]);
    expect(h.topOpenInterest.map((d) => d.meta.market_id)).toEqual([130, 120, 6, 5, 4]);
  });
});
