// Normalising the exchange's market, asset and token records, live and built-in alike: display
// decimals from the multiplier, the fields the page keeps, keying by id and display symbols from
// the token list.
import Decimal from 'decimal.js';
import type { AssetDetail, OrderBookDetails, TokenlistResult } from '../rest';
import { appendsBuiltInTokens } from '../editions/edition';
import type { AssetMeta, IdMap, PerpsMarketMeta, SpotMarketMeta, Token, TokenListEntry } from './types';

export const SPOT_OB_FIELDS = [
  'symbol',
  'market_id',
  'market_type',
  'base_asset_id',
  'quote_asset_id',
  'status',
  'taker_fee',
  'is_taker_fee_enabled',
  'maker_fee',
  'is_maker_fee_enabled',
  'liquidation_fee',
  'min_base_amount',
  'min_quote_amount',
  'order_quote_limit',
  'supported_size_decimals',
  'supported_price_decimals',
  'supported_quote_decimals',
  'size_decimals',
  'price_decimals',
  'display_size_decimals',
  'display_price_decimals',
  'created_at',
  'multiplier',
] as const;

export const PERPS_OB_FIELDS = [
  ...SPOT_OB_FIELDS.slice(0, SPOT_OB_FIELDS.indexOf('display_price_decimals') + 1),
  'quote_multiplier',
  'default_initial_margin_fraction',
  'min_initial_margin_fraction',
  'maintenance_margin_fraction',
  'closeout_margin_fraction',
  'market_config',
  'market_flags',
  'strategy_index',
  'funding_clamp_small',
  'funding_clamp_big',
  'funding_premium_multiplier',
  'base_interest_rate',
  'created_at',
  'multiplier',
] as const;

export const ASSET_FIELDS = [
  'asset_id',
  'symbol',
  'l1_decimals',
  'size_decimals',
  'display_size_decimals',
  'min_transfer_amount',
  'min_withdrawal_amount',
  'margin_mode',
  'price_decimals',
  'display_price_decimals',
  'l1_address',
  'loan_to_value',
  'liquidation_threshold',
  'liquidation_factor',
  'liquidation_fee',
  'global_supply_cap',
  'user_supply_cap',
  'multiplier',
] as const;

interface DecimalsSource {
  size_decimals: number;
  price_decimals: number;
  multiplier?: string;
}

/**
 * Display decimals: one more price decimal when the multiplier is above 1 (prices are shown
 * divided by it), one more size decimal when it is below 1. A record without a multiplier takes
 * the page's display multiplier.
 */
export function displayDecimals(record: DecimalsSource, displayMultiplier = '1'): { display_size_decimals: number; display_price_decimals: number } {
  let multiplier: Decimal;
  try {
    multiplier = new Decimal(record.multiplier || displayMultiplier);
  } catch {
    multiplier = new Decimal(1);
  }
  return {
    display_price_decimals: record.price_decimals + (multiplier.gt(1) ? 1 : 0),
    display_size_decimals: record.size_decimals + (multiplier.lt(1) ? 1 : 0),
  };
}

/** Exchange symbol -> display symbol, from the token list. */
export function displaySymbolMap(tokens: readonly Pick<TokenListEntry, 'symbol' | 'backend_symbol'>[]): ReadonlyMap<string, string> {
  const map = new Map<string, string>();
  for (const token of tokens) {
    const backend = token.backend_symbol || token.symbol;
    if (!map.has(backend)) map.set(backend, token.symbol);
  }
  return map;
}

/**
 * The kept fields of each record, with the display decimals, keyed by id and under its display
 * symbol. `sizeField` names the wire field that holds the size decimals (assets say `decimals`).
 */
function normalizeRecords<T extends { symbol: string }>(
  records: readonly object[],
  fields: readonly string[],
  key: 'market_id' | 'asset_id',
  symbols: ReadonlyMap<string, string>,
  displayMultiplier: string,
  sizeField: 'size_decimals' | 'decimals' = 'size_decimals',
): IdMap<T & { backend_symbol: string }> {
  const map: IdMap<T & { backend_symbol: string }> = {};
  for (const record of records) {
    const source = record as Record<string, unknown>;
    const sizeDecimals = source[sizeField] as number;
    const display: Record<string, number> = {
      size_decimals: sizeDecimals,
      ...displayDecimals({ size_decimals: sizeDecimals, price_decimals: source.price_decimals as number, multiplier: source.multiplier as string | undefined }, displayMultiplier),
    };
    // field by field: copying whole wire records first costs far more than the fields kept
    const out: Record<string, unknown> = {};
    for (const field of fields) {
      const value = field in display ? display[field] : source[field];
      if (value !== undefined) out[field] = value;
    }
    const backend = source.symbol as string;
    out.symbol = symbols.get(backend) ?? backend;
    out.backend_symbol = backend;
    map[source[key] as number] = out as T & { backend_symbol: string };
  }
  return map;
}

export interface MarketMetas {
  perpsOrderBookMetas: IdMap<PerpsMarketMeta>;
  spotOrderBookMetas: IdMap<SpotMarketMeta>;
}

/** The `orderBookDetails` answer as the store keeps it. */
export function normalizeOrderBookDetails(
  answer: Pick<OrderBookDetails, 'order_book_details' | 'spot_order_book_details'>,
  tokens: readonly Pick<TokenListEntry, 'symbol' | 'backend_symbol'>[],
  displayMultiplier = '1',
): MarketMetas {
  const symbols = displaySymbolMap(tokens);
  return {
    perpsOrderBookMetas: normalizeRecords<PerpsMarketMeta>(answer.order_book_details ?? [], PERPS_OB_FIELDS, 'market_id', symbols, displayMultiplier),
    spotOrderBookMetas: normalizeRecords<SpotMarketMeta>(answer.spot_order_book_details ?? [], SPOT_OB_FIELDS, 'market_id', symbols, displayMultiplier),
  };
}

/** The `assetDetails` list as the store keeps it (`decimals` becomes `size_decimals`). */
export function normalizeAssetDetails(
  assets: readonly AssetDetail[],
  tokens: readonly Pick<TokenListEntry, 'symbol' | 'backend_symbol'>[],
  displayMultiplier = '1',
): IdMap<AssetMeta> {
  return normalizeRecords<AssetMeta>(assets, ASSET_FIELDS, 'asset_id', displaySymbolMap(tokens), displayMultiplier, 'decimals');
}

/** Every token with `backend_symbol` set (the display symbol when the list leaves it out). */
export function withBackendSymbols(tokens: readonly TokenListEntry[]): Token[] {
  return tokens.map((token) => ({ ...token, backend_symbol: token.backend_symbol || token.symbol }));
}

/**
 * The token list the store keeps after the exchange answered: the live list whole, and in the main
 * edition every built-in token whose symbols the live list does not know. An empty live list
 * replaces nothing (null).
 */
export function mergeTokenLists(
  live: TokenlistResult['tokens'],
  builtIn: TokenlistResult['tokens'],
  env?: string | null,
): Token[] | null {
  if (live.length === 0) return null;
  const merged: TokenListEntry[] = [...live];
  if (appendsBuiltInTokens(env)) {
    const known = new Set<string>();
    for (const token of live) {
      known.add(token.symbol);
      if (token.backend_symbol) known.add(token.backend_symbol);
    }
    for (const token of builtIn) {
      if (!known.has(token.backend_symbol || token.symbol) && !known.has(token.symbol)) merged.push(token);
    }
  }
  return withBackendSymbols(merged);
}

/** Address of a token's image, or null when no image base is configured. */
export function tokenImageUrl(token: Pick<TokenListEntry, 'logo' | 'logo_extension'>, imageBase: string | null): string | null {
  if (!imageBase || !token.logo) return null;
  const file = token.logo_extension ? `${token.logo}.${token.logo_extension}` : token.logo;
  return `${imageBase}/${encodeURIComponent(file)}`;
}
