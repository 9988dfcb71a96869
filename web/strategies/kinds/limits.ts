// The strategy kinds' limits, configurations and order constants.
import type { StrategyConfig } from '../records';

export const ADVANCED_TWAP = 'advanced-twap';
export const ICEBERG = 'iceberg';
export const CHASE_LIMIT = 'chase-limit';

export const advancedTwapLimits = {
  sizeJitter: 0.3,
  intervalJitter: 0.4,
  defaultFrequencySec: 5,
  maxWickPercentage: 5,
  maxSlices: 5_000,
  minDurationMs: 60_000,
  maxDurationMs: 86_400_000,
  minFrequencySec: 5,
  maxFrequencySec: 3_600,
  maxSlippagePct: 3,
} as const;

export const chaseLimitLimits = {
  minMaxDistancePercent: 0,
  maxMaxDistancePercent: 5,
  minMaxIndexPriceDistancePercent: 0,
  maxMaxIndexPriceDistancePercent: 5,
  minRestingChunkPercent: 0.01,
  maxRestingChunkPercent: 100,
  defaultRepriceIntervalSec: 5,
} as const;

export const icebergLimits = {
  minRestingChunkPercent: 0.01,
  maxRestingChunkPercent: 33.33,
  defaultRepriceIntervalSec: 5,
  newOrderRefillPercent: 0.1,
  maxRestingOrders: 10,
} as const;

export type ExecutionStyle = 'passive' | 'neutral' | 'aggressive';

/** Fraction of the total size an advanced TWAP may keep resting as a limit order. */
export const SCHEDULE_TOLERANCE: Readonly<Record<ExecutionStyle, number>> = { passive: 0.1, neutral: 0.05, aggressive: 0.01 };

export interface AdvancedTwapConfig extends StrategyConfig {
  sliceCount: number;
  baseIntervalMs: number;
  sizeJitter: number;
  intervalJitter: number;
  maxSlippagePct: number;
  executionStyle?: ExecutionStyle;
  minPrice?: number;
  maxPrice?: number;
  maxIndexPriceDistancePercent?: number;
}

export interface IcebergConfig extends StrategyConfig {
  limitPrice: number;
  postOnly: boolean;
  restingChunkBaseAmount: number;
  repriceIntervalMs: number;
  maxRestingOrders: number;
}

export interface ChaseLimitConfig extends StrategyConfig {
  maxDistancePercent: number;
  maxIndexPriceDistancePercent?: number;
  restingChunkBaseAmount: number;
  repriceIntervalMs: number;
}

// order fields of strategy orders
export const TIF_IMMEDIATE_OR_CANCEL = 0;
export const TIF_GOOD_TILL_TIME = 1;
export const TIF_POST_ONLY = 2;
export const KIND_ADVANCED_TWAP = 1;
export const KIND_CHASE_LIMIT = 2;
export const KIND_ICEBERG = 3;

/** Expiry of an advanced TWAP limit slice: 28 days less one second. */
export const TWAP_LIMIT_EXPIRY_MS = 2_419_199_000;
/** Expiry of iceberg and chase-limit orders. */
export const RESTING_EXPIRY_MS = 3_600_000;
/** Band around the index price of iceberg and chase-limit prices and of their final market orders. */
export const INDEX_BAND_PERCENT = 3;
/** Slots older than this (or the base interval when longer) are not sent late. */
export const OVERDUE_MS = 300_000;
/** Retry of an advanced TWAP's final boundary while an order still rests. */
export const FINAL_RETRY_MS = 10_000;

/** Statuses of a chase-limit order after which the remainder goes out at once. */
export const CHASE_ENDED_STATUSES: ReadonlySet<string> = new Set(['canceled', 'canceled-post-only', 'canceled-self-trade', 'canceled-expired', 'filled']);
