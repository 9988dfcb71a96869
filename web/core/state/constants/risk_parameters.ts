// Per-market risk parameters of the portfolio risk summary; a market missing from a table takes
// the table's fallback.
import { BETA_BY_MARKET, DRIFT_BY_MARKET, VOLATILITY_BY_MARKET } from '../generated/risk_parameters.gen';

export { BETA_BY_MARKET, DRIFT_BY_MARKET, VOLATILITY_BY_MARKET };

export const VOLATILITY_FALLBACK = 0.05;
export const DRIFT_FALLBACK = 0;
export const BETA_FALLBACK = 1;

const own = (table: Readonly<Record<number, number>>, marketId: number): number | undefined =>
  Object.prototype.hasOwnProperty.call(table, marketId) ? table[marketId] : undefined;

/** Daily return standard deviation. */
export function marketVolatility(marketId: number): number {
  return own(VOLATILITY_BY_MARKET, marketId) ?? VOLATILITY_FALLBACK;
}

/** Daily mean return. */
export function marketDrift(marketId: number): number {
  return own(DRIFT_BY_MARKET, marketId) ?? DRIFT_FALLBACK;
}

/** Beta against market 1. */
export function marketBeta(marketId: number): number {
  return own(BETA_BY_MARKET, marketId) ?? BETA_FALLBACK;
}
