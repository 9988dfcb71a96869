// Normalising market, asset and token records: display decimals from the multiplier, the kept
// fields, display symbols and the token merge of the editions.
import { describe, expect, it } from 'vitest';
import type { AssetDetail, PerpsOrderBookDetail, SpotOrderBookDetail, TokenlistResult } from '../rest';
import { orderBookDetailsSnapshot, assetDetailsSnapshot } from './snapshots';
import {
  ASSET_FIELDS,
  PERPS_OB_FIELDS,
  SPOT_OB_FIELDS,
  displayDecimals,
  mergeTokenLists,
  normalizeAssetDetails,
  normalizeOrderBookDetails,
  tokenImageUrl,
} from './reference_data';

type TokenEntry = TokenlistResult['tokens'][number];
const token = (symbol: string, backend_symbol?: string): TokenEntry =>
  ({ symbol, ...(backend_symbol ? { backend_symbol } : {}), name: symbol, categories: [] }) as unknown as TokenEntry;

const perp = (fields: Partial<PerpsOrderBookDetail>): PerpsOrderBookDetail =>
  ({ ...structuredClone(orderBookDetailsSnapshot.order_book_details[0]), ...fields }) as PerpsOrderBookDetail;
const spotMarket = (fields: Partial<SpotOrderBookDetail>): SpotOrderBookDetail =>
  ({ ...structuredClone(orderBookDetailsSnapshot.spot_order_book_details[0]), ...fields }) as SpotOrderBookDetail;

describe('display decimals', () => {
  it.each([
    ['1', '1', 2, 4],
    ['1000', '1', 3, 4],
    ['0.001', '1', 2, 5],
    ['10', '1', 3, 4],
    ['', '1000', 3, 4],
    ['', '0.001', 2, 5],
    ['1', '1000', 2, 4],
    ['not a number', '1', 2, 4],
  ])('multiplier %j (page %j): price %i, size %i', (multiplier, page, price, size) => {
    expect(displayDecimals({ price_decimals: 2, size_decimals: 4, multiplier }, page)).toEqual({
      display_price_decimals: price,
      display_size_decimals: size,
    });
  });
});

describe('normalising markets and assets', () => {
  it('keeps exactly the listed fields, keyed by market id, with the display fields added', () => {
    const { perpsOrderBookMetas, spotOrderBookMetas } = normalizeOrderBookDetails(
      { order_book_details: [perp({ market_id: 7, symbol: 'LINK', multiplier: '1000' })], spot_order_book_details: [spotMarket({ market_id: 2050 })] },
      [],
    );
    expect(Object.keys(perpsOrderBookMetas)).toEqual(['7']);
    expect(Object.keys(perpsOrderBookMetas[7]).sort()).toEqual([...new Set([...PERPS_OB_FIELDS, 'backend_symbol'])].sort());
    expect(Object.keys(spotOrderBookMetas[2050]).sort()).toEqual([...SPOT_OB_FIELDS, 'backend_symbol'].sort());
    expect(perpsOrderBookMetas[7]).toMatchObject({ display_price_decimals: 3, display_size_decimals: 4, symbol: 'LINK', backend_symbol: 'LINK' });
    expect('mark_price' in perpsOrderBookMetas[7] || 'marketSlotId' in perpsOrderBookMetas[7]).toBe(false);
  });

  it('shows one more size decimal for a multiplier of 0.001', () => {
    const m = normalizeOrderBookDetails({ order_book_details: [perp({ multiplier: '0.001' })], spot_order_book_details: [] }, []).perpsOrderBookMetas[0];
    expect([m.display_price_decimals, m.display_size_decimals]).toEqual([2, 5]);
  });

  it('shows the token list\'s display symbol and keeps the exchange symbol as backend symbol', () => {
    const tokens = [token('kBONK', '1000BONK'), token('ETH')];
    const { perpsOrderBookMetas } = normalizeOrderBookDetails(
      { order_book_details: [perp({ market_id: 15, symbol: '1000BONK' }), perp({ market_id: 0, symbol: 'ETH' }), perp({ market_id: 99, symbol: 'NEW' })], spot_order_book_details: [] },
      tokens,
    );
    expect([15, 0, 99].map((id) => [perpsOrderBookMetas[id].symbol, perpsOrderBookMetas[id].backend_symbol])).toEqual([
      ['kBONK', '1000BONK'],
      ['ETH', 'ETH'],
      ['NEW', 'NEW'],
    ]);
  });

  it('reads an asset\'s decimals as size decimals before the display decimals are added', () => {
    const usdc = { ...assetDetailsSnapshot.asset_details[2], decimals: 6, multiplier: '1' } as AssetDetail;
    const metas = normalizeAssetDetails([usdc, { ...usdc, asset_id: 9, symbol: 'TINY', decimals: 2, multiplier: '0.001' }], []);
    expect(Object.keys(metas[3]).sort()).toEqual([...ASSET_FIELDS, 'backend_symbol'].sort());
    expect(metas[3]).toMatchObject({ size_decimals: 6, display_size_decimals: 6 });
    expect('decimals' in metas[3] || 'index_price' in metas[3]).toBe(false);
    expect(metas[9]).toMatchObject({ size_decimals: 2, display_size_decimals: 3 });
  });
});

describe('merging the token list', () => {
  const builtIn = [token('kBONK', '1000BONK'), token('ETH'), token('OLD')];

  it('appends in the main edition the built-ins the live list does not know by either symbol', () => {
    const live = [token('1000BONK'), token('ETH'), token('SOL')];
    expect(mergeTokenLists(live, builtIn, 'mainnet')?.map((t) => [t.symbol, t.backend_symbol])).toEqual([
      ['1000BONK', '1000BONK'],
      ['ETH', 'ETH'],
      ['SOL', 'SOL'],
      ['OLD', 'OLD'],
    ]);
  });

  it('matches a live display symbol against a built-in backend symbol and the other way round', () => {
    expect(mergeTokenLists([token('kBONK')], builtIn, 'mainnet')?.map((t) => t.symbol)).toEqual(['kBONK', 'ETH', 'OLD']);
    expect(mergeTokenLists([token('BONK2', 'kBONK')], builtIn, 'mainnet')?.map((t) => t.symbol)).toEqual(['BONK2', 'ETH', 'OLD']);
  });

  it.each(['wendmark-mainnet', 'pexa-testnet'])('appends nothing in %s', (env) => {
    expect(mergeTokenLists([token('SOL')], builtIn, env)?.map((t) => t.symbol)).toEqual(['SOL']);
  });

  it('lets an empty live list replace nothing', () => {
    expect(mergeTokenLists([], builtIn, 'mainnet')).toBeNull();
  });
});

describe('token images', () => {
  it('are addresses under the configured base, none without one', () => {
    const t = { logo: 'kbonk', logo_extension: 'svg' };
    expect(tokenImageUrl(t, 'https://img.example/tokens')).toBe('https://img.example/tokens/kbonk.svg');
    expect(tokenImageUrl({ logo: '../x', logo_extension: 'png' }, 'https://img.example')).toBe('https://img.example/..%2Fx.png');
    expect(tokenImageUrl(t, null)).toBeNull();
    expect(tokenImageUrl(t, '')).toBeNull();
  });
});
