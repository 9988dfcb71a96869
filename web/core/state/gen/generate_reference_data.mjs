#!/usr/bin/env node
// Generates the built-in reference data the page starts from: the asset, market and token
// snapshots (shaped as the exchange's REST answers) and the per-market risk tables. The data is a
// stand-in for the exchange's answers at build time, made from a fixed seed, so every run writes
// the same bytes.
//
//   node web/core/state/gen/generate_reference_data.mjs          rewrite the generated files
//   node web/core/state/gen/generate_reference_data.mjs --check  exit 1 when a generated file differs
//
// The generated files are committed, so building never needs this script.

import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const OUTPUT_DIR = join(here, '..', 'generated');
export const SEED = 0x5eed2026;

/** mulberry32: a small seeded generator, uniform in [0, 1). */
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
/** Decimal text of a number with d decimals (no exponent). */
const fixed = (v, d) => v.toFixed(d);

const LIQUIDITY_INSURANCE_FUND = 281474976710655;
const FEE_COLLECTOR = 281474976496476;
const CREATED_FROM_MS = Date.UTC(2025, 0, 16);
const ZERO_ADDRESS = '0x' + '0'.repeat(40);
const ETHEREUM_USDC = '0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48';

// ---------------------------------------------------------------- assets

// [id, symbol, l1 decimals, decimals, price decimals, price, margin mode]
const ASSET_ROWS = [
  [1, 'ETH', 18, 4, 2, 3150, 'enabled'],
  [2, 'QRV', 18, 2, 4, 1.42, 'disabled'],
  [3, 'USDC', 6, 6, 6, 1, 'enabled'],
  [4, 'WBTC', 8, 5, 1, 95400, 'enabled'],
  [5, 'SOL', 9, 3, 3, 176, 'disabled'],
  [6, 'USDT', 6, 2, 4, 1, 'disabled'],
  [7, 'LINK', 18, 3, 3, 17.4, 'disabled'],
  [8, 'AAVE', 18, 4, 2, 265, 'disabled'],
  [9, 'UNI', 18, 3, 3, 9.1, 'disabled'],
  [10, 'ARB', 18, 2, 4, 0.61, 'disabled'],
  [12, 'SPY', 18, 4, 2, 640, 'disabled'],
  [13, 'QQQ', 18, 4, 2, 575, 'disabled'],
  [14, 'AZTEC', 18, 2, 4, 0.22, 'disabled'],
];

function assetDetails() {
  return ASSET_ROWS.map(([id, symbol, l1Decimals, decimals, priceDecimals, price, marginMode]) => {
    const collateral = marginMode === 'enabled';
    const minTransfer = fixed(Math.max(1 / price, 10 ** -decimals), decimals);
    return {
      asset_id: id,
      symbol,
      l1_decimals: l1Decimals,
      decimals,
      min_transfer_amount: minTransfer,
      min_withdrawal_amount: minTransfer,
      margin_mode: marginMode,
      index_price: fixed(price, priceDecimals),
      price_decimals: priceDecimals,
      // only addresses known for certain are built in; the exchange's answer brings the rest
      l1_address: symbol === 'ETH' ? ZERO_ADDRESS : symbol === 'USDC' ? ETHEREUM_USDC : '',
      loan_to_value: symbol === 'USDC' ? '1.0000' : collateral ? '0.8000' : '0.0000',
      liquidation_threshold: symbol === 'USDC' ? '1.0000' : collateral ? '0.8500' : '0.0000',
      liquidation_factor: collateral ? '0.0500' : '0.0000',
      liquidation_fee: '0.0100',
      global_supply_cap: '1000000000.000000',
      user_supply_cap: '10000000.000000',
      total_supplied: '0.000000',
      multiplier: '1',
    };
  });
}

// ---------------------------------------------------------------- markets and tokens

// Perpetual markets with fixed ids: [id, backend symbol, price, kind, extra]
//   kinds: major, l1, l2, defi, ai, meme, stock, etf, fx, commodity, preipo, bonds, krw, compute
const FIXED_PERPS = [
  [0, 'ETH', 3150, 'major'],
  [1, 'BTC', 95400, 'major'],
  [2, 'SOL', 176, 'major'],
  [3, 'DOGE', 0.21, 'meme'],
  [4, '1000PEPE', 0.0112, 'meme', { display: 'kPEPE' }],
  [5, 'WIF', 0.85, 'meme'],
  [6, 'XRP', 2.31, 'l1'],
  [7, 'LINK', 17.4, 'defi'],
  [8, 'AVAX', 24.8, 'l1'],
  [9, 'NEAR', 2.9, 'l1'],
  [10, 'DOT', 4.1, 'l1'],
  [11, 'TON', 3.2, 'l1'],
  [12, 'TAO', 410, 'ai'],
  [13, 'SUI', 3.6, 'l1'],
  [14, '1000SHIB', 0.0142, 'meme', { display: 'kSHIB' }],
  [15, '1000BONK', 0.0198, 'meme', { display: 'kBONK' }],
  [16, '1000FLOKI', 0.0912, 'meme', { display: 'kFLOKI' }],
  [17, 'HYPE', 38.5, 'l1'],
  [18, 'BNB', 640, 'major'],
  [19, 'AAVE', 265, 'defi'],
  [20, 'UNI', 9.1, 'defi'],
  [21, 'APT', 5.4, 'l1'],
  [22, 'LTC', 98, 'l1'],
  [23, 'CRV', 0.72, 'defi'],
  [24, 'ADA', 0.68, 'l1'],
  [25, 'TRX', 0.29, 'l1'],
  [26, 'ARB', 0.61, 'l2'],
  [27, 'OP', 0.74, 'l2'],
  [28, 'ZK', 0.061, 'l2'],
  [29, 'BCH', 480, 'l1'],
  [30, 'TIA', 1.9, 'l1'],
  [31, 'XMR', 310, 'l1'],
  [32, 'ZEC', 420, 'l1'],
  [33, 'SPY', 640, 'etf'],
  [34, 'QQQ', 575, 'etf'],
  [35, 'XAU', 3980, 'commodity'],
  [36, 'XAG', 47.5, 'commodity'],
  [37, 'NVDA', 182, 'stock'],
  [38, 'TSLA', 430, 'stock'],
  [39, 'AAPL', 255, 'stock'],
  [40, 'EURUSD', 1.1642, 'fx'],
  [41, 'USDJPY', 151.23, 'fx'],
  [42, 'WTI', 61.4, 'commodity'],
  [43, 'USBOND', 98.7, 'bonds'],
  [44, 'KRWUSD', 0.000702, 'krw'],
  [45, 'GPU', 2.35, 'compute'],
  [46, 'BRKA', 715000, 'stock', { multiplier: '1000' }],
  [47, 'MOG', 0.00000061, 'meme', { multiplier: '0.001' }],
  [48, 'ORBITAL', 118, 'preipo'],
  [49, 'HELIX', 64, 'preipo'],
  [120, 'QRV', 1.42, 'l2'],
  [4095, 'NOVA', 0.45, 'l1'],
  [4096, 'VAULTX', 12.5, 'defi', { hidden: true }],
];
const PERPS_COUNT = 244;
const SYNTHETIC_PERP_IDS_UP_TO = 241;
const SPOT_FIRST_ID = 2048;
const UPCOMING_COUNT = 12;
/** Tokens whose market is delisted: listed in the token list but not allowed. */
const NOT_ALLOWED = new Set([55, 77, 99]);

const CATEGORIES = {
  major: ['MAJOR', 'LAYER_1'],
  l1: ['LAYER_1'],
  l2: ['LAYER_2'],
  defi: ['DEFI'],
  ai: ['AI'],
  meme: ['MEMES'],
  stock: ['STOCK'],
  etf: ['ETF', 'STOCK'],
  fx: ['FX'],
  commodity: ['COMMODITIES'],
  preipo: ['PRE_IPO'],
  bonds: ['BONDS'],
  krw: ['KRW', 'FX'],
  compute: ['COMPUTE', 'AI'],
};
const RWA_KINDS = new Set(['stock', 'etf', 'fx', 'commodity', 'preipo', 'bonds', 'krw']);
const SYNTHETIC_KINDS = ['l1', 'l2', 'defi', 'ai', 'meme', 'l1', 'defi', 'meme'];

const SYLLABLES = ['ka', 'lo', 'mi', 'ra', 'zen', 'tor', 'vex', 'qu', 'xi', 'no', 'bel', 'dra', 'fyn', 'gor', 'hex', 'jul', 'ny', 'pra', 'sol', 'tek'];

function syntheticSymbols(rng, count, taken) {
  const out = [];
  while (out.length < count) {
    const parts = 2 + Math.floor(rng() * 2);
    let name = '';
    for (let i = 0; i < parts; i++) name += SYLLABLES[Math.floor(rng() * SYLLABLES.length)];
    name = name.toUpperCase().slice(0, 7);
    if (name.length < 3 || taken.has(name)) continue;
    taken.add(name);
    out.push(name);
  }
  return out;
}

/** Price and size decimals of a price level: six decimals between them (quote decimals 6). */
function decimalsFor(price) {
  const magnitude = Math.floor(Math.log10(price));
  return { price: clamp(5 - magnitude, 0, 6), size: clamp(magnitude + 1, 0, 6) };
}

/** The smallest order of about 10 USDC, in the market's size decimals (at least one lot). */
function minBaseAmount(price, sizeDecimals) {
  const lots = Math.max(1, Math.ceil((10 / price) * 10 ** sizeDecimals));
  return fixed(lots / 10 ** sizeDecimals, sizeDecimals);
}

const LEVERAGE_FRACTIONS = [200, 333, 500, 1000, 2000, 3333];

function marginFractions(kind, rng, id) {
  const imf = id <= 1 ? 200 : kind === 'major' ? 500 : kind === 'meme' ? 2000 : LEVERAGE_FRACTIONS[2 + Math.floor(rng() * 4)];
  return {
    default_initial_margin_fraction: imf,
    min_initial_margin_fraction: imf,
    maintenance_margin_fraction: Math.round(imf * 0.6),
    closeout_margin_fraction: Math.round(imf * 0.4),
  };
}

function marketCommon({ symbol, id, type, baseAsset, price, multiplier, createdAt }) {
  const d = decimalsFor(price);
  return {
    symbol,
    market_id: id,
    marketSlotId: id,
    market_type: type,
    base_asset_id: baseAsset,
    quote_asset_id: 3,
    status: 'active',
    taker_fee: type === 'spot' ? '0.0005' : '0.0000',
    is_taker_fee_enabled: true,
    maker_fee: '0.0000',
    is_maker_fee_enabled: true,
    liquidation_fee: '1.0000',
    min_base_amount: minBaseAmount(price, d.size),
    min_quote_amount: '10.000000',
    order_quote_limit: '',
    supported_size_decimals: d.size,
    supported_price_decimals: d.price,
    supported_quote_decimals: 6,
    created_at: String(createdAt),
    multiplier,
    start_timestamp: 0,
    end_timestamp: 0,
    open_interest: '0',
    open_interest_limit: '0',
    open_interest_usd: '0',
    outcome: 0,
    operator_account_index: 0,
    fee_collector_account_index: FEE_COLLECTOR,
    settlement_cap: '0',
    settlement_type: 0,
    settlement_price: '0',
    default_price: '0',
    is_frozen: false,
    market_deployer: 0,
    size_decimals: d.size,
    price_decimals: d.price,
  };
}

function dailyFields(price, pd) {
  return {
    last_trade_price: fixed(price, pd),
    daily_trades_count: 0,
    daily_base_token_volume: '0',
    daily_quote_token_volume: '0',
    daily_price_low: fixed(price, pd),
    daily_price_high: fixed(price, pd),
    daily_price_change: '0',
    daily_chart: {},
  };
}

function perpRecord(row, rng) {
  const { id, backend, price, kind, extra } = row;
  const common = marketCommon({
    symbol: backend,
    id,
    type: 'perp',
    baseAsset: ASSET_ROWS.find((a) => a[1] === backend)?.[0] ?? 0,
    price,
    multiplier: extra.multiplier ?? '1',
    createdAt: CREATED_FROM_MS + id * 3_600_000,
  });
  const pd = common.price_decimals;
  return {
    ...common,
    quote_multiplier: 1,
    ...marginFractions(kind, rng, id),
    mark_price: fixed(price, pd),
    index_price: fixed(price, pd),
    ...dailyFields(price, pd),
    market_config: {
      market_margin_mode: 0,
      insurance_fund_account_index: LIQUIDITY_INSURANCE_FUND,
      liquidation_mode: 0,
      force_reduce_only: false,
      trading_hours: '',
      funding_fee_discounts_enabled: false,
      hidden: extra.hidden === true,
      rfq_enabled: false,
    },
    strategy_index: 0,
    market_flags: 0,
    funding_premium_multiplier: '1.0000',
    funding_clamp_small: '0.0500',
    funding_clamp_big: '4.0000',
    base_interest_rate: '0.0100',
  };
}

function spotRecord(asset, index) {
  const [assetId, symbol, , , , price] = asset;
  const id = SPOT_FIRST_ID + index;
  const common = marketCommon({
    symbol: `${symbol}/USDC`,
    id,
    type: 'spot',
    baseAsset: assetId,
    price,
    multiplier: '1',
    createdAt: CREATED_FROM_MS + id * 3_600_000,
  });
  return { ...common, ...dailyFields(price, common.price_decimals) };
}

function tokenEntry({ display, backend, kind, market, allowed, assetAllowed, groupBy, extraCategories = [] }) {
  const lower = display.toLowerCase();
  return {
    symbol: display,
    ...(backend !== display ? { backend_symbol: backend } : {}),
    name: display,
    logo: lower,
    logo_extension: 'svg',
    description_key: `${lower}_description`,
    gecko_id: '',
    paprika_id: '',
    market,
    asset_type: RWA_KINDS.has(kind) ? 'RWA' : 'CRYPTO',
    categories: [...CATEGORIES[kind], ...extraCategories],
    is_allowed_mainnet: allowed,
    is_asset_allowed_mainnet: assetAllowed,
    default_order_book_group_by: groupBy,
  };
}

function perpRows(rng) {
  const rows = FIXED_PERPS.map(([id, backend, price, kind, extra = {}]) => ({ id, backend, price, kind, extra }));
  const fixedIds = new Set(rows.map((r) => r.id));
  const taken = new Set(rows.map((r) => r.backend));
  const free = [];
  for (let id = 0; id <= SYNTHETIC_PERP_IDS_UP_TO; id++) if (!fixedIds.has(id)) free.push(id);
  const names = syntheticSymbols(rng, free.length, taken);
  free.forEach((id, i) => {
    const price = 10 ** (-3 + rng() * 5); // 0.001 to 100, evenly in magnitude
    const kind = SYNTHETIC_KINDS[Math.floor(rng() * SYNTHETIC_KINDS.length)];
    rows.push({ id, backend: names[i], price: Number(price.toPrecision(4)), kind, extra: {} });
  });
  rows.sort((a, b) => a.id - b.id);
  if (rows.length !== PERPS_COUNT) throw new Error(`expected ${PERPS_COUNT} perpetual markets, made ${rows.length}`);
  return rows;
}

export function buildSnapshots() {
  const rng = generator(SEED);
  const perps = perpRows(rng);
  const spotAssets = ASSET_ROWS.filter((a) => a[1] !== 'USDC');
  const order_book_details = perps.map((row) => perpRecord(row, rng));
  const spot_order_book_details = spotAssets.map((asset, i) => spotRecord(asset, i));
  const assetSymbols = new Set(ASSET_ROWS.map((a) => a[1]));

  const tokens = perps.map((row, i) =>
    tokenEntry({
      display: row.extra.display ?? row.backend,
      backend: row.backend,
      kind: row.kind,
      market: 'PERPS',
      allowed: !NOT_ALLOWED.has(row.id) && row.extra.hidden !== true,
      assetAllowed: assetSymbols.has(row.backend),
      groupBy: row.price >= 10_000 ? 10 : 1,
      extraCategories: i >= perps.length - 12 ? ['NEW'] : row.id < 4 ? ['HOT'] : [],
    }),
  );
  for (const [, symbol, , , , price] of spotAssets) {
    const kind = symbol === 'SPY' || symbol === 'QQQ' ? 'etf' : symbol === 'USDT' ? 'defi' : 'l1';
    tokens.push(
      tokenEntry({ display: symbol, backend: symbol, kind, market: 'SPOT', allowed: true, assetAllowed: true, groupBy: price >= 10_000 ? 10 : 1 }),
    );
  }
  const upcoming = syntheticSymbols(rng, UPCOMING_COUNT, new Set(perps.map((r) => r.backend)));
  upcoming.forEach((symbol, i) => {
    const kind = i < 3 ? 'preipo' : i < 6 ? 'ai' : 'l1';
    tokens.push(
      tokenEntry({
        display: symbol,
        backend: symbol,
        kind,
        market: 'PERPS',
        allowed: true,
        assetAllowed: false,
        groupBy: 1,
        extraCategories: i % 2 === 0 ? ['UPCOMING', 'PRE_LAUNCH'] : ['UPCOMING'],
      }),
    );
  });

  return {
    assetDetails: { code: 200, asset_details: assetDetails() },
    orderBookDetails: { code: 200, order_book_details, spot_order_book_details },
    tokenList: { code: 200, tokens },
  };
}

// ---------------------------------------------------------------- risk tables

const VOLATILITY_FIXED = { 0: 0.036067741286590446, 1: 0.022074680671040132 };
const DRIFT_FIXED = { 0: -0.008915135880506308, 1: -0.007718603096267235 };
const BETA_FIXED = { 0: 1.16, 1: 1 };
const RETURN_TABLE_LAST_ID = 112;
const RETURN_TABLE_ENTRIES = 110;
const BETA_IDS = [...Array.from({ length: 234 }, (_, i) => i), 4095, 4096];

export function buildRiskTables() {
  const rng = generator(SEED ^ 0x7269736b);
  const missing = new Set();
  while (missing.size < RETURN_TABLE_LAST_ID + 1 - RETURN_TABLE_ENTRIES) missing.add(2 + Math.floor(rng() * (RETURN_TABLE_LAST_ID - 1)));
  const volatility = {};
  const drift = {};
  for (let id = 0; id <= RETURN_TABLE_LAST_ID; id++) {
    if (missing.has(id)) continue;
    volatility[id] = VOLATILITY_FIXED[id] ?? 0.02 + rng() * 0.1;
    drift[id] = DRIFT_FIXED[id] ?? (rng() - 0.5) * 0.02;
  }
  const beta = {};
  for (const id of BETA_IDS) beta[id] = BETA_FIXED[id] ?? Math.round((0.5 + rng() * 2) * 100) / 100;
  return { volatility, drift, beta };
}

// ---------------------------------------------------------------- output

const HEADER = '// Generated by web/core/state/gen/generate_reference_data.mjs; do not edit.\n';

/** A list written one element per line, so that a change shows as the lines it touches. */
function listText(items) {
  return items.length === 0 ? '[]' : `[\n${items.map((i) => `    ${JSON.stringify(i)},`).join('\n')}\n  ]`;
}

function mapText(map) {
  return `{\n${Object.entries(map)
    .map(([k, v]) => `  ${k}: ${JSON.stringify(v)},`)
    .join('\n')}\n}`;
}

export function generate() {
  const s = buildSnapshots();
  const r = buildRiskTables();
  const snapshots =
    HEADER +
    "import type { AssetDetailsResult, OrderBookDetails, TokenlistResult } from '../../rest';\n\n" +
    `export const ASSET_DETAILS_SNAPSHOT: AssetDetailsResult = {\n  code: 200,\n  asset_details: ${listText(s.assetDetails.asset_details)},\n};\n\n` +
    `export const ORDER_BOOK_DETAILS_SNAPSHOT: OrderBookDetails = {\n  code: 200,\n  order_book_details: ${listText(
      s.orderBookDetails.order_book_details,
    )},\n  spot_order_book_details: ${listText(s.orderBookDetails.spot_order_book_details)},\n};\n\n` +
    `export const TOKEN_LIST_SNAPSHOT: TokenlistResult = {\n  code: 200,\n  tokens: ${listText(s.tokenList.tokens)},\n};\n`;
  const risk =
    HEADER +
    '\n/** Daily return standard deviation by market id. */\n' +
    `export const VOLATILITY_BY_MARKET: Readonly<Record<number, number>> = ${mapText(r.volatility)};\n\n` +
    '/** Daily mean return by market id. */\n' +
    `export const DRIFT_BY_MARKET: Readonly<Record<number, number>> = ${mapText(r.drift)};\n\n` +
    '/** Beta against market 1 by market id. */\n' +
    `export const BETA_BY_MARKET: Readonly<Record<number, number>> = ${mapText(r.beta)};\n`;
  return { 'snapshots.gen.ts': snapshots, 'risk_parameters.gen.ts': risk };
}

function main() {
  const check = process.argv.includes('--check');
  let stale = 0;
  for (const [file, content] of Object.entries(generate())) {
    const path = join(OUTPUT_DIR, file);
    if (check) {
      let current = '';
      try {
        current = readFileSync(path, 'utf8');
      } catch {
        // missing counts as stale
      }
      if (current !== content) {
        console.error(`${path} is out of date`);
        stale++;
      }
    } else {
      writeFileSync(path, content);
      console.log(`wrote ${path}`);
    }
  }
  if (stale) process.exit(1);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
