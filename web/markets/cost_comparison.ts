// Trading cost across venues: perpetual slippage plus each venue's base fee, and the round-trip cost
// of an up/down trade, from the exchange's execution statistics.

export const PERP_COST_ASSETS = ['BTC', 'ETH', 'SOL', 'XAU'] as const;
export const PERP_COST_SIZES = [10_000, 100_000, 1_000_000] as const;
export const DEFAULT_PERP_COST_SIZE = 100_000;
export const OWN_VENUE = 'quarvel';

interface VenueInfo {
  label: string;
  baseFeeBps: number;
  shown: boolean;
}

const VENUES: Readonly<Record<string, VenueInfo>> = {
  quarvel: { label: 'Quarvel', baseFeeBps: 0, shown: true },
  hyperliquid: { label: 'Hyperliquid', baseFeeBps: 4.5, shown: true },
  aster: { label: 'Aster', baseFeeBps: 4, shown: false },
  binance: { label: 'Binance', baseFeeBps: 5, shown: true },
  bybit: { label: 'Bybit', baseFeeBps: 5.5, shown: true },
};
const VENUE_ORDER = Object.keys(VENUES);

/** A venue's label and base fee for an asset; unknown venues get their capitalised name and no fee. */
export function perpVenue(venue: string, asset: string): { label: string; baseFeeBps: number; shown: boolean } {
  const known = VENUES[venue];
  if (!known) return { label: venue.charAt(0).toUpperCase() + venue.slice(1), baseFeeBps: 0, shown: true };
  // gold trades on the builder-deployed market there, at twice the fee
  if (venue === 'hyperliquid' && asset === 'XAU') return { label: 'Hyperliquid (HIP-3)', baseFeeBps: 9, shown: true };
  return known;
}

export interface SlippageEntry {
  exchange: string;
  market: string;
  size_usd: string | number;
  avg_slippage: string | number;
}

/** The slippage entries of the latest element of the execution statistics' `result`. */
export function latestSlippage(body: unknown): SlippageEntry[] {
  const result = (body as { result?: unknown } | null)?.result;
  if (!Array.isArray(result) || result.length === 0) return [];
  const last = result[result.length - 1] as { slippage?: unknown } | null;
  return Array.isArray(last?.slippage) ? (last.slippage as SlippageEntry[]) : [];
}

export interface PerpCostRow {
  venue: string;
  label: string;
  baseFeeBps: number;
  /** slippage + base fee; 0 for a venue without data at this size */
  bps: number;
  usd: number;
  hasData: boolean;
}

/** One row per shown venue that has data for the asset, the own venue first, then the fixed order, then the rest by name. */
export function perpCostRows(entries: readonly SlippageEntry[], asset: string, sizeUsd: number): PerpCostRow[] {
  const forAsset = entries.filter((e) => e.market === asset);
  const venues = [...new Set([OWN_VENUE, ...forAsset.map((e) => e.exchange)])].filter((v) => perpVenue(v, asset).shown);
  const rank = (v: string) => (VENUE_ORDER.includes(v) ? VENUE_ORDER.indexOf(v) : VENUE_ORDER.length);
  venues.sort((a, b) => rank(a) - rank(b) || a.localeCompare(b));
  return venues.map((venue) => {
    const { label, baseFeeBps } = perpVenue(venue, asset);
    const entry = forAsset.find((e) => e.exchange === venue && Number(e.size_usd) === sizeUsd);
    const slippage = entry === undefined ? NaN : Number(entry.avg_slippage);
    if (!Number.isFinite(slippage)) return { venue, label, baseFeeBps, bps: 0, usd: 0, hasData: false };
    const bps = slippage + baseFeeBps;
    return { venue, label, baseFeeBps, bps, usd: (bps * sizeUsd) / 10_000, hasData: true };
  });
}

/** "$12.3", "$1.2K"; in the compact column amounts of 100 or more drop their decimals ("$123", "$12K"). */
export function costUsdText(usd: number, compact = false): string {
  if (usd < 1_000) return compact && usd >= 100 ? `$${Math.round(usd)}` : `$${usd.toFixed(1)}`;
  return compact ? `$${Math.round(usd / 1_000)}K` : `$${(usd / 1_000).toFixed(1)}K`;
}

export type CostTone = 'upBright' | 'up' | 'warn' | 'warnDown' | 'down';

export function costTone(bps: number): CostTone {
  if (bps < 1.5) return 'upBright';
  if (bps < 3) return 'up';
  if (bps < 5) return 'warn';
  if (bps < 8) return 'warnDown';
  return 'down';
}

// ---- up/down trades --------------------------------------------------------------------------------

export const BO_COST_ASSETS = ['BTC', 'ETH'] as const;
export const BO_COST_SIZES = [100, 1_000, 10_000] as const;
const BO_VENUES = ['quarvel', 'hyperliquid'];

export type BoCost =
  | { sizeUsd: number; status: 'ok'; totalPct: number; slippagePct: number; feePct: number; costUsd: number }
  | { sizeUsd: number; status: 'not_enough_data' };

interface WireSide {
  slippage_c?: unknown;
  fee_c?: unknown;
}
interface WireSize {
  size_usd?: unknown;
  status?: unknown;
  up?: WireSide;
  down?: WireSide;
  total_pct?: unknown;
  cost_usd?: unknown;
}
interface WireStats {
  symbols?: { symbol?: unknown; venues?: { venue?: unknown; sizes?: WireSize[] }[] }[];
}

const finite = (v: unknown): number | null => {
  if (typeof v !== 'number' && typeof v !== 'string') return null;
  if (typeof v === 'string' && v.trim() === '') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
};

/** A size's cost; "not_enough_data" unless the venue said "ok" and every figure reads. */
export function boCost(size: WireSize): BoCost {
  const sizeUsd = finite(size.size_usd) ?? NaN;
  const values = [size.up?.slippage_c, size.up?.fee_c, size.down?.slippage_c, size.down?.fee_c, size.total_pct, size.cost_usd].map(finite);
  if (size.status !== 'ok' || values.some((v) => v === null)) return { sizeUsd, status: 'not_enough_data' };
  const [upSlip, upFee, downSlip, downFee, totalPct, costUsd] = values as number[];
  const slip = upSlip + downSlip;
  const fee = upFee + downFee;
  // the total splits into slippage and fee in proportion to their cents
  const slippagePct = slip + fee > 0 ? (totalPct * slip) / (slip + fee) : 0;
  return { sizeUsd, status: 'ok', totalPct, slippagePct, feePct: totalPct - slippagePct, costUsd };
}

export interface BoCostRow {
  venue: string;
  label: string;
  cost: BoCost;
}

function venueSizes(stats: WireStats | null | undefined, asset: string, venue: string): WireSize[] {
  const symbol = stats?.symbols?.find((s) => s.symbol === asset);
  return symbol?.venues?.find((v) => v.venue === venue)?.sizes ?? [];
}

/** The sizes offered for an asset: those the own venue has usable figures for. */
export function boSizesOffered(stats: WireStats | null | undefined, asset: string): number[] {
  const usable = new Set(
    venueSizes(stats, asset, OWN_VENUE)
      .map(boCost)
      .filter((c) => c.status === 'ok')
      .map((c) => c.sizeUsd),
  );
  return BO_COST_SIZES.filter((s) => usable.has(s));
}

/** The assets with at least one offered size (the binary-options kind is offered only when there is one). */
export function boAssetsOffered(stats: WireStats | null | undefined): string[] {
  return BO_COST_ASSETS.filter((a) => boSizesOffered(stats, a).length > 0);
}

/** The own venue first, then the other shown venue; a venue without the size reads "not_enough_data". */
export function boCostRows(stats: WireStats | null | undefined, asset: string, sizeUsd: number): BoCostRow[] {
  return BO_VENUES.map((venue) => {
    const size = venueSizes(stats, asset, venue).find((s) => finite(s.size_usd) === sizeUsd);
    return { venue, label: VENUES[venue].label, cost: size ? boCost(size) : { sizeUsd, status: 'not_enough_data' } };
  });
}
