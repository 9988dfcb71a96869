// The price oracle's record per market: where the index and mark prices come from and the cap the
// oracle puts on the mark price while the outside market is closed.
import { useQuery } from '@tanstack/react-query';
import { apiGroup, successful } from '../../core/state';

export interface OracleSide {
  source: string;
  usingMedian: boolean;
  medianSources: string[];
}

export interface OracleFigures {
  index: OracleSide;
  mark: OracleSide;
  /** Basis points the mark price may move from the frozen index price; 0: no cap. */
  capBps: number;
}

interface WireSide {
  source?: unknown;
  using_median?: unknown;
  median_sources?: unknown;
  price_cap_bps?: unknown;
}

function side(wire: WireSide | null | undefined): OracleSide {
  const sources = Array.isArray(wire?.median_sources) ? wire.median_sources.filter((s): s is string => typeof s === 'string' && s !== '') : [];
  return { source: typeof wire?.source === 'string' ? wire.source : '', usingMedian: wire?.using_median === true, medianSources: sources };
}

/** A cap in whole basis points; anything unreadable or negative is no cap. */
function capOf(wire: WireSide | null | undefined): number {
  const bps = Number(wire?.price_cap_bps ?? 0);
  return Number.isFinite(bps) && bps > 0 ? bps : 0;
}

/** Symbol -> the oracle's figures (the index side's cap, else the mark side's). */
export function oracleFigures(markets: readonly { symbol: string; index?: WireSide | null; mark?: WireSide | null }[]): Record<string, OracleFigures> {
  const out: Record<string, OracleFigures> = {};
  for (const m of markets) {
    out[m.symbol] = { index: side(m.index), mark: side(m.mark), capBps: capOf(m.index) || capOf(m.mark) };
  }
  return out;
}

export const PRICE_ORACLE_STALE_MS = 60_000;

/** The oracle's figures of every market (read only where something shows them). */
export function usePriceOracle(enabled = true) {
  return useQuery({
    enabled,
    queryKey: ['priceOracleInfo'],
    queryFn: async () => oracleFigures(successful(await apiGroup('infoApi').priceOracleInfo({})).markets ?? []),
    staleTime: PRICE_ORACLE_STALE_MS,
    retry: false,
  });
}

/** The cap of a market in basis points (0 while unknown or uncapped). */
export function usePriceCapBps(symbol: string, enabled = true): number {
  return usePriceOracle(enabled).data?.[symbol]?.capBps ?? 0;
}

/** The cap as a percentage text: 50 bps -> "0.5%". */
export const capPercentText = (bps: number) => `${Number(((bps / 10_000) * 100).toFixed(4))}%`;
