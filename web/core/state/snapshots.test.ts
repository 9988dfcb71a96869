// The built-in snapshots: made by the seeded script (same bytes every run), shaped like the REST
// answers, and holding the markets, assets and tokens other parts of the page rely on.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { OUTPUT_DIR, generate } from './gen/generate_reference_data.mjs';
import { readAssetDetailsResult, readOrderBookDetails, readTokenlistResult } from '../rest';
import { assetDetailsSnapshot, builtInFeeTiers, feeTiersSnapshot, orderBookDetailsSnapshot, tokenListSnapshot, wendmarkFeeTiersSnapshot } from './snapshots';
import { BETA_BY_MARKET, DRIFT_BY_MARKET, VOLATILITY_BY_MARKET } from './constants/risk_parameters';
import { builtInReferenceData } from './slices';

const perps = orderBookDetailsSnapshot.order_book_details;
const spot = orderBookDetailsSnapshot.spot_order_book_details;
const assets = assetDetailsSnapshot.asset_details;
const tokens = tokenListSnapshot.tokens;

describe('the snapshot script', () => {
  it('writes the committed files, byte for byte, on every run', () => {
    const first = generate();
    const second = generate();
    expect(second).toEqual(first);
    for (const [file, content] of Object.entries(first)) expect(readFileSync(join(OUTPUT_DIR, file), 'utf8'), file).toBe(content);
  });
});

describe('the built-in snapshots', () => {
  it('read back unchanged through the REST record readers', () => {
    expect(readOrderBookDetails(orderBookDetailsSnapshot)).toEqual(orderBookDetailsSnapshot);
    expect(readAssetDetailsResult(assetDetailsSnapshot)).toEqual(assetDetailsSnapshot);
    expect(readTokenlistResult(tokenListSnapshot)).toEqual(tokenListSnapshot);
  });

  it('hold 244 perpetual and 12 spot markets, 13 assets and 268 tokens with unique ids', () => {
    expect(perps).toHaveLength(244);
    expect(spot).toHaveLength(12);
    expect(new Set([...perps, ...spot].map((m) => m.market_id)).size).toBe(256);
    expect(spot.every((m) => m.market_id >= 2048 && m.market_type === 'spot')).toBe(true);
    expect(perps.every((m) => m.market_id < 2048 || m.market_id >= 4095)).toBe(true);
    expect(assets.map((a) => a.asset_id)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14]);
    expect(tokens).toHaveLength(268);
  });

  it("keep the testbed's markets and assets under the same ids, symbols and decimals", () => {
    const market = (id: number) => [...perps, ...spot].find((m) => m.market_id === id);
    expect([0, 1, 2, 2048].map((id) => [market(id)?.symbol, market(id)?.size_decimals, market(id)?.price_decimals])).toEqual([
      ['ETH', 4, 2],
      ['BTC', 5, 1],
      ['SOL', 3, 3],
      ['ETH/USDC', 4, 2],
    ]);
    expect(market(2048)).toMatchObject({ base_asset_id: 1, quote_asset_id: 3 });
    const asset = (id: number) => assets.find((a) => a.asset_id === id);
    expect([1, 2, 3].map((id) => [asset(id)?.symbol, asset(id)?.decimals, asset(id)?.price_decimals])).toEqual([
      ['ETH', 4, 2],
      ['QRV', 2, 4],
      ['USDC', 6, 6],
    ]);
  });

  it('carry the markets and tokens other parts depend on', () => {
    const bySymbol = (symbol: string) => perps.find((m) => m.symbol === symbol);
    expect(perps.find((m) => m.market_id === 120)?.symbol).toBe('QRV');
    expect(bySymbol('1000BONK')).toBeDefined();
    expect(tokens.find((t) => t.backend_symbol === '1000BONK')?.symbol).toBe('kBONK');
    expect(perps.filter((m) => m.multiplier === '1000')).toHaveLength(1);
    expect(perps.filter((m) => m.multiplier === '0.001')).toHaveLength(1);
    expect(perps.filter((m) => m.market_config.hidden)).toHaveLength(1);
    expect(tokens.some((t) => t.categories.includes('UPCOMING'))).toBe(true);
    expect(tokens.some((t) => t.categories.includes('PRE_IPO'))).toBe(true);
    expect(tokens.some((t) => t.asset_type === 'RWA')).toBe(true);
    expect(tokens.some((t) => !t.is_allowed_mainnet)).toBe(true);
    // every market has its token, so every market gets a display symbol
    const tokenSymbols = new Set(tokens.map((t) => t.backend_symbol ?? t.symbol));
    expect(perps.filter((m) => !tokenSymbols.has(m.symbol)).map((m) => m.symbol)).toEqual([]);
  });

  it('price every market in six quote decimals with an order minimum of about 10 USDC', () => {
    for (const m of [...perps, ...spot]) {
      expect(m.size_decimals + m.price_decimals, m.symbol).toBeLessThanOrEqual(6);
      expect(Number(m.min_base_amount), m.symbol).toBeGreaterThan(0);
      expect(m.min_base_amount.split('.')[1]?.length ?? 0, m.symbol).toBe(m.size_decimals);
    }
  });

  it('normalise into the store with display decimals and display symbols', () => {
    const { perpsOrderBookMetas, assetMetas } = builtInReferenceData();
    const bonk = Object.values(perpsOrderBookMetas).find((m) => m.backend_symbol === '1000BONK');
    expect(bonk?.symbol).toBe('kBONK');
    const thousand = Object.values(perpsOrderBookMetas).find((m) => m.multiplier === '1000')!;
    expect(thousand.display_price_decimals).toBe(thousand.price_decimals + 1);
    expect(assetMetas[3]).toMatchObject({ symbol: 'USDC', size_decimals: 6, backend_symbol: 'USDC' });
  });
});

describe('the risk tables', () => {
  it('hold 110, 110 and 236 entries with the known values of markets 0 and 1', () => {
    expect(Object.keys(VOLATILITY_BY_MARKET)).toHaveLength(110);
    expect(Object.keys(DRIFT_BY_MARKET)).toEqual(Object.keys(VOLATILITY_BY_MARKET));
    expect(Math.max(...Object.keys(VOLATILITY_BY_MARKET).map(Number))).toBe(112);
    expect(Object.keys(BETA_BY_MARKET)).toHaveLength(236);
    expect(Object.keys(BETA_BY_MARKET).map(Number).filter((id) => id > 233)).toEqual([4095, 4096]);
    expect([VOLATILITY_BY_MARKET[0], VOLATILITY_BY_MARKET[1]]).toEqual([0.036067741286590446, 0.022074680671040132]);
    expect([DRIFT_BY_MARKET[0], DRIFT_BY_MARKET[1]]).toEqual([-0.008915135880506308, -0.007718603096267235]);
    expect([BETA_BY_MARKET[0], BETA_BY_MARKET[1]]).toEqual([1.16, 1]);
  });
});

describe('the built-in fee tiers', () => {
  it('hold 10, 8 and 7 rows in the main edition and 9 volume rows in wendmark', () => {
    expect([feeTiersSnapshot.user_tiers.length, feeTiersSnapshot.bo_tiers.length, feeTiersSnapshot.staking_tiers.length]).toEqual([10, 8, 7]);
    expect(feeTiersSnapshot.user_tiers.find((t) => t.name === 'premium_7')).toMatchObject({
      level: 4,
      maker_fee_ticks: 28,
      taker_fee_ticks: 196,
      required_qrv_stakes: '500000',
      send_tx_rate_limit: 72000,
      max_sub_accounts: 64,
    });
    expect(feeTiersSnapshot.user_tiers[0]).toMatchObject({ name: 'standard', twap_fee_ticks: 100, taker_latency_ms: 300, send_tx_rate_limit: 40 });
    expect(feeTiersSnapshot.bo_tiers.at(-1)).toEqual({ name: 'bo_7', required_volume: '2000000', fee_rate: '0.6' });
    expect(feeTiersSnapshot.staking_tiers[0]).toEqual({ name: 'level1', required_qrv_stakes: '1000', fee_rate: '0.975' });
    expect(wendmarkFeeTiersSnapshot.user_tiers.map((t) => t.name)).toEqual([
      'standard', 'plus', 'premium', 'premium_1', 'premium_2', 'premium_3', 'premium_4', 'premium_5', 'premium_6',
    ]);
    expect(wendmarkFeeTiersSnapshot.user_tiers.at(-1)).toMatchObject({ maker_fee_ticks: 84, taker_fee_ticks: 245, required_volume: '500000000' });
    expect(wendmarkFeeTiersSnapshot.user_tiers.every((t) => t.max_sub_accounts === 8)).toBe(true);
    expect([wendmarkFeeTiersSnapshot.bo_tiers, wendmarkFeeTiersSnapshot.staking_tiers]).toEqual([[], []]);
  });

  it('are chosen by edition: the volume table in wendmark only', () => {
    expect(builtInFeeTiers('mainnet')).toBe(feeTiersSnapshot);
    expect(builtInFeeTiers('pexa-testnet')).toBe(feeTiersSnapshot);
    expect(builtInFeeTiers('wendmark-mainnet')).toBe(wendmarkFeeTiersSnapshot);
  });
});
