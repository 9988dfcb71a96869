import { describe, expect, it } from 'vitest';
import { liquidationProbability, normalCdf, progressSegments, riskManagementInfo, valueAtRiskPercent, varWeight, volatilityOf } from './risk';

describe('liquidation probability', () => {
  it.each([
    // sign, mark, liquidation, volatility, drift, P
    [1, 100, 90, 0.05, 0, 0.0228],
    [-1, 100, 90, 0.05, 0, 0.9772],
    [-1, 100, 110, 0.05, 0, 0.0228],
    [1, 100, null, 0.05, 0, 0],
    [1, 0, 0.5, 0.5, 0, 0.1587],
  ])('sign %s mark %s liquidation %s -> %s', (sign, mark, liq, vol, drift, p) => {
    expect(liquidationProbability(sign, mark, liq, vol, drift)).toBeCloseTo(p, 4);
  });

  it('the distribution function is symmetric and right at 0', () => {
    expect(normalCdf(0)).toBeCloseTo(0.5, 6);
    expect(normalCdf(1.65) + normalCdf(-1.65)).toBeCloseTo(1, 6);
  });
});

describe('portfolio figures', () => {
  it('a market without volatility weighs 0.0825; a volatility above 0.606 caps at 1', () => {
    expect(volatilityOf(999)).toBe(0.05);
    expect(varWeight(volatilityOf(999))).toBeCloseTo(0.0825, 10);
    expect(varWeight(0.7)).toBe(1);
  });

  it('adds longs and shorts with their betas, from absolute sizes and the sign', () => {
    const info = riskManagementInfo(
      [
        { market_id: 0, position: 2, sign: 1 },
        { market_id: 2, position: -10, sign: -1 },
        { market_id: 999, position: 1, sign: 1 },
        { market_id: 1, position: 1, sign: 1 }, // no mark price: left out
      ],
      { 0: 3000, 2: 100, 999: 1000 },
      { 0: 2500 },
    );
    expect(info.totalLong).toBe(7000);
    expect(info.totalShort).toBe(1000);
    expect(info.netPosition).toBe(6000);
    expect(info.totalLongBeta).toBeCloseTo((6000 * 1.16 + 1000) / 7000, 10);
    expect(info.totalShortBeta).toBeCloseTo(1.34, 10);
    expect(info.netBeta).toBeCloseTo((6000 * 1.16 + 1000 - 1000 * 1.34) / 6000, 10);
    expect(info.valueAtRisk.total).toBe(8000);
    expect(info.valueAtRisk.current).toBeCloseTo(6000 * 0.0361 * 1.65 + 1000 * 0.0414 * 1.65 + 1000 * 0.0825, 8);
    const p = liquidationProbability(1, 3000, 2500, 0.0361, -0.00892);
    expect(info.probabilityOfLiquidation).toBeCloseTo(p, 12);
  });

  it('net beta is 0 when long and short cancel out; no exposure gives zero VaR', () => {
    const info = riskManagementInfo(
      [
        { market_id: 0, position: 1, sign: 1 },
        { market_id: 1, position: -1, sign: -1 },
      ],
      { 0: 100, 1: 100 },
      {},
    );
    expect(info.netPosition).toBe(0);
    expect(info.netBeta).toBe(0);
    expect(valueAtRiskPercent(riskManagementInfo([], {}, {}))).toBe(0);
  });

  it('combines probabilities as one minus the chance that none is liquidated', () => {
    const info = riskManagementInfo(
      [
        { market_id: 5, position: 1, sign: 1 },
        { market_id: 6, position: 1, sign: -1 },
      ],
      { 5: 100, 6: 100 },
      { 5: 90, 6: 110 },
    );
    expect(info.probabilityOfLiquidation).toBeCloseTo(1 - (1 - 0.02275) ** 2, 4);
  });

  it('the liquidation bar fills 20 points per segment', () => {
    expect(progressSegments(50)).toEqual([1, 1, 0.5, 0, 0]);
    expect(progressSegments(100)).toEqual([1, 1, 1, 1, 1]);
  });
});
