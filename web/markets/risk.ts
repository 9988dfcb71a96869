// Portfolio risk figures of the signed-in account: long, short and net exposure, their betas,
// the one-day value at risk and the probability that some position is liquidated within a day.
import { createAppSelector, selectLiqPrices, selectPositionsLoading, selectPositionsMarkPrices, selectRawPositions, type IdMap } from '../core/state';
import { BETA, DEFAULT_BETA, DEFAULT_DRIFT, DEFAULT_VOLATILITY, DRIFT, VOLATILITY } from './risk_tables';

export interface RiskPosition {
  market_id: number;
  position: number;
  sign: number;
}

export interface RiskManagementInfo {
  totalLong: number;
  totalShort: number;
  totalLongBeta: number;
  totalShortBeta: number;
  netPosition: number;
  netBeta: number;
  probabilityOfLiquidation: number;
  valueAtRisk: { current: number; total: number };
  isLoading: boolean;
}

export const volatilityOf = (marketId: number) => VOLATILITY[marketId] ?? DEFAULT_VOLATILITY;
export const driftOf = (marketId: number) => DRIFT[marketId] ?? DEFAULT_DRIFT;
export const betaOf = (marketId: number) => BETA[marketId] ?? DEFAULT_BETA;

/** The one-day 95 % weight of a market: volatility x 1.65, at most 1. */
export const varWeight = (volatility: number) => Math.min(volatility * 1.65, 1);

/** The standard normal distribution function (Abramowitz-Stegun). */
export function normalCdf(z: number): number {
  const t = 1 / (1 + 0.2316419 * Math.abs(z));
  const d = 0.3989423 * Math.exp((-z * z) / 2);
  const q = d * t * (0.3193815 + t * (-0.3565638 + t * (1.781478 + t * (-1.821256 + t * 1.330274))));
  return z <= 0 ? q : 1 - q;
}

/** Probability that a position reaches its liquidation price within a day. */
export function liquidationProbability(sign: number, mark: number, liquidation: number | null | undefined, volatility: number, drift: number): number {
  if (liquidation === null || liquidation === undefined || !Number.isFinite(liquidation)) return 0;
  const m = mark === 0 ? 1 : mark;
  const z = ((liquidation - m) / m - drift) / volatility;
  return sign >= 0 ? normalCdf(z) : 1 - normalCdf(z);
}

const EMPTY: RiskManagementInfo = {
  totalLong: 0,
  totalShort: 0,
  totalLongBeta: 0,
  totalShortBeta: 0,
  netPosition: 0,
  netBeta: 0,
  probabilityOfLiquidation: 0,
  valueAtRisk: { current: 0, total: 0 },
  isLoading: false,
};

/** The figures over positions, their mark prices and liquidation prices. */
export function riskManagementInfo(positions: readonly RiskPosition[], marks: Readonly<IdMap<number>>, liqPrices: Readonly<IdMap<number>>): RiskManagementInfo {
  let totalLong = 0;
  let totalShort = 0;
  let longBeta = 0;
  let shortBeta = 0;
  let current = 0;
  let total = 0;
  let survive = 1;
  for (const p of positions) {
    const mark = marks[p.market_id];
    if (mark === undefined || p.position === 0) continue;
    const notional = Math.abs(p.position) * mark;
    const beta = betaOf(p.market_id);
    const volatility = volatilityOf(p.market_id);
    if (p.sign >= 0) {
      totalLong += notional;
      longBeta += notional * beta;
    } else {
      totalShort += notional;
      shortBeta += notional * beta;
    }
    current += notional * varWeight(volatility);
    total += notional;
    survive *= 1 - liquidationProbability(p.sign, mark, liqPrices[p.market_id], volatility, driftOf(p.market_id));
  }
  const netPosition = totalLong - totalShort;
  return {
    totalLong,
    totalShort,
    totalLongBeta: totalLong === 0 ? 0 : longBeta / totalLong,
    totalShortBeta: totalShort === 0 ? 0 : shortBeta / totalShort,
    netPosition,
    netBeta: netPosition === 0 ? 0 : (longBeta - shortBeta) / netPosition,
    probabilityOfLiquidation: 1 - survive,
    valueAtRisk: { current, total },
    isLoading: false,
  };
}

export const selectRiskManagementInfo = createAppSelector(
  'selectRiskManagementInfo',
  [selectRawPositions, selectPositionsMarkPrices, selectLiqPrices, selectPositionsLoading],
  (positions, marks, liqPrices, loading): RiskManagementInfo => {
    if (loading) return { ...EMPTY, isLoading: true };
    return riskManagementInfo(Object.values(positions), marks, liqPrices);
  },
);

/** Value at risk as a percentage of the exposure (0 without exposure). */
export const valueAtRiskPercent = (info: RiskManagementInfo) => (info.valueAtRisk.total === 0 ? 0 : (info.valueAtRisk.current / info.valueAtRisk.total) * 100);

/** How many of the five segments of the liquidation bar a percentage fills (each 20 points; the last partly). */
export function progressSegments(percent: number): number[] {
  return [0, 1, 2, 3, 4].map((i) => Math.max(0, Math.min(1, (percent - i * 20) / 20)));
}
