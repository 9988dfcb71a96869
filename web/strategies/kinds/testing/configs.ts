// The strategy configurations the kinds' tests, runs and benchmarks start from: one per kind, as the
// order panel would build it, with the fields a case changes given as overrides. Free of imports, so
// that the Playwright specs (outside the page's build) share it; the shapes are those of ../limits.

type Common = {
  accountIndex: number;
  marketId: number;
  isAsk: number;
  totalSize: number;
  reduceOnly: boolean;
};
type AdvancedTwapConfig = Common & {
  sliceCount: number;
  baseIntervalMs: number;
  sizeJitter: number;
  intervalJitter: number;
  maxSlippagePct: number;
  executionStyle?: 'passive' | 'neutral' | 'aggressive';
  minPrice?: number;
  maxPrice?: number;
  maxIndexPriceDistancePercent?: number;
};
type IcebergConfig = Common & { limitPrice: number; postOnly: boolean; restingChunkBaseAmount: number; repriceIntervalMs: number; maxRestingOrders: number };
type ChaseLimitConfig = Common & { maxDistancePercent: number; maxIndexPriceDistancePercent?: number; restingChunkBaseAmount: number; repriceIntervalMs: number };

/** A 10-minute randomized aggressive TWAP buy of 1 at 5 s (121 slices). */
export const twapConfig = (over: Partial<AdvancedTwapConfig> = {}): AdvancedTwapConfig => ({
  accountIndex: 1,
  marketId: 0,
  isAsk: 0,
  totalSize: 1,
  reduceOnly: false,
  sliceCount: 121,
  baseIntervalMs: 5_000,
  sizeJitter: 0.3,
  intervalJitter: 0.4,
  maxSlippagePct: 3,
  executionStyle: 'aggressive',
  ...over,
});

/** An iceberg sell of 50 in chunks of 10 at 3000. */
export const icebergConfig = (over: Partial<IcebergConfig> = {}): IcebergConfig => ({
  accountIndex: 1,
  marketId: 0,
  isAsk: 1,
  totalSize: 50,
  reduceOnly: false,
  limitPrice: 3000,
  postOnly: false,
  restingChunkBaseAmount: 10,
  repriceIntervalMs: 5_000,
  maxRestingOrders: 10,
  ...over,
});

/** A chase-limit buy of 2 resting 1 at a time at the best bid. */
export const chaseLimitConfig = (over: Partial<ChaseLimitConfig> = {}): ChaseLimitConfig => ({
  accountIndex: 1,
  marketId: 0,
  isAsk: 0,
  totalSize: 2,
  reduceOnly: false,
  maxDistancePercent: 0,
  restingChunkBaseAmount: 1,
  repriceIntervalMs: 5_000,
  ...over,
});

/** The iceberg of the testbed runs: a post-only sell of 5 in chunks of 1, 2 % under the index. */
export const testbedIceberg = (accountIndex: number, index: number): IcebergConfig =>
  icebergConfig({ accountIndex, totalSize: 5, limitPrice: Math.round(index * 0.98), postOnly: true, restingChunkBaseAmount: 1 });

/** The chase-limit of the testbed runs: a buy of 0.2 resting 0.1 at the best bid. */
export const testbedChaseLimit = (accountIndex: number): ChaseLimitConfig => chaseLimitConfig({ accountIndex, totalSize: 0.2, restingChunkBaseAmount: 0.1 });

/**
 * The benchmark's fifty: 20 advanced TWAPs at 5 s for `minutes`, 15 icebergs 1 % off the index and
 * 15 chase-limits, spread over the testbed's four markets (the spot market 2048 only buys).
 */
export function benchStrategies(accountIndex: number, minutes: number, indexPrice: (marketId: number) => number): { kind: string; config: AdvancedTwapConfig | IcebergConfig | ChaseLimitConfig }[] {
  const markets = [0, 1, 2, 2048];
  const minBase: Record<number, number> = { 0: 0.005, 1: 0.0002, 2: 0.05, 2048: 0.005 };
  const side = (m: number, i: number) => (m === 2048 ? 0 : i % 2);
  const out: { kind: string; config: AdvancedTwapConfig | IcebergConfig | ChaseLimitConfig }[] = [];
  for (let i = 0; i < 20; i++) {
    const m = markets[i % 4];
    out.push({
      kind: 'advanced-twap',
      config: twapConfig({ accountIndex, marketId: m, isAsk: side(m, i), totalSize: minBase[m] * 200, sliceCount: Math.floor((minutes * 60) / 5) + 1, executionStyle: (['aggressive', 'neutral', 'passive'] as const)[i % 3] }),
    });
  }
  for (let i = 0; i < 15; i++) {
    const m = markets[i % 4];
    const isAsk = side(m, i);
    out.push({
      kind: 'iceberg',
      config: icebergConfig({
        accountIndex,
        marketId: m,
        isAsk,
        totalSize: minBase[m] * 100,
        limitPrice: Number((indexPrice(m) * (isAsk ? 1.01 : 0.99)).toFixed(2)),
        postOnly: i % 3 !== 0,
        restingChunkBaseAmount: minBase[m] * 20,
      }),
    });
  }
  for (let i = 0; i < 15; i++) {
    const m = markets[i % 4];
    out.push({ kind: 'chase-limit', config: chaseLimitConfig({ accountIndex, marketId: m, isAsk: side(m, i), totalSize: minBase[m] * 40, maxDistancePercent: (i % 3) * 0.1, restingChunkBaseAmount: minBase[m] * 10 }) });
  }
  return out;
}
