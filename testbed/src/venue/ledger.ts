import { fmt } from '../decimal.ts';
import { ASSETS, type MarketDef } from '../markets.ts';

/**
 * An account's trading state: perpetual positions, spot balances and their cost basis, and the
 * histories the REST reads page through. All money is integer: USDC in micro-units, sizes in lots,
 * asset balances in the asset's smallest unit.
 */

export interface Position {
  market: number;
  /** signed size in lots: long positive */
  size: bigint;
  /** cost of the open size in micro-USDC, always >= 0 */
  entryQuote: bigint;
  realized: bigint;
  /** funding paid out so far (positive = paid) */
  funding: bigint;
  marginMode: 0 | 1;
  marginSet: boolean;
  /** initial margin fraction, 1/10,000 */
  imf: number;
  /** USDC put aside for an isolated position */
  allocated: bigint;
}

export interface SpotBalance {
  balance: bigint;
  locked: bigint;
}

export interface SpotEntry {
  /** cost of the held size in micro-USDC */
  quote: bigint;
  size: bigint;
}

export interface FundingRecord {
  id: number;
  timestamp: number;
  market_id: number;
  change: bigint;
  rate: string;
  size: bigint;
  side: 'long' | 'short';
}

export interface TransferEntry {
  id: number;
  record: Record<string, unknown>;
}

export interface LiquidationEntry {
  id: number;
  record: Record<string, unknown>;
}

export interface Ledger {
  positions: Map<number, Position>;
  assets: Map<number, SpotBalance>;
  spotEntry: Map<number, SpotEntry>;
  /** trade records, oldest first */
  trades: Record<string, unknown>[];
  fundings: FundingRecord[];
  transfers: TransferEntry[];
  liquidations: LiquidationEntry[];
  /** traded volume in micro-USDC */
  volume: bigint;
  /** fee tier level (FEE_TIERS) */
  tier: number;
  tradingMode: number;
  assetMarginModes: Map<number, 0 | 1>;
  /** margin balances of assets other than USDC (the asset's smallest unit); USDC's is the collateral */
  assetMargin: Map<number, bigint>;
}

export function emptyLedger(): Ledger {
  return {
    positions: new Map(),
    assets: new Map(),
    spotEntry: new Map(),
    trades: [],
    fundings: [],
    transfers: [],
    liquidations: [],
    volume: 0n,
    tier: 0,
    tradingMode: 0,
    assetMarginModes: new Map(),
    assetMargin: new Map(),
  };
}

export const USDC = 3;

/**
 * What an asset's margin balance counts for and how much of it the exchange takes: the loan-to-value
 * (1/10,000) of every asset other than USDC, and the supply caps in whole units of the asset.
 */
export const ASSET_MARGIN = { ltvBps: 8000, liquidationThresholdBps: 8500, userSupplyCap: 10_000_000n, globalSupplyCap: 1_000_000_000n } as const;

/** micro-USDC of `lots` at `price` ticks */
export function quoteOf(def: MarketDef, price: number | bigint, lots: number | bigint): bigint {
  const v = BigInt(price) * BigInt(lots);
  const e = 6 - def.price_decimals - def.size_decimals;
  return e >= 0 ? v * 10n ** BigInt(e) : v / 10n ** BigInt(-e);
}

/** smallest units of an asset in `lots` of a market whose base it is */
export function lotsToUnits(def: MarketDef, lots: bigint): bigint {
  const a = ASSETS.find((x) => x.asset_id === def.base_asset_id)!;
  const e = a.decimals - def.size_decimals;
  return e >= 0 ? lots * 10n ** BigInt(e) : lots / 10n ** BigInt(-e);
}

export function assetDecimals(assetId: number): number {
  return ASSETS.find((x) => x.asset_id === assetId)?.decimals ?? 6;
}

export function position(l: Ledger, def: MarketDef): Position {
  let p = l.positions.get(def.market_id);
  if (!p) {
    p = { market: def.market_id, size: 0n, entryQuote: 0n, realized: 0n, funding: 0n, marginMode: 0, marginSet: false, imf: def.default_initial_margin_fraction, allocated: 0n };
    l.positions.set(def.market_id, p);
  }
  return p;
}

export function spot(l: Ledger, assetId: number): SpotBalance {
  let b = l.assets.get(assetId);
  if (!b) {
    b = { balance: 0n, locked: 0n };
    l.assets.set(assetId, b);
  }
  return b;
}

/** |a| */
export const abs = (a: bigint) => (a < 0n ? -a : a);

/** micro-USDC as text with 6 decimals */
export const usd = (v: bigint) => fmt(v, 6);
