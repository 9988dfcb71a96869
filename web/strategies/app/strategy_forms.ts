// The client strategies' forms (advanced TWAP, iceberg, chase limit) in the order panel: their form
// stores, the advanced TWAP's summary, the chunk field's display in a unit, the reading of a
// configuration builder's answer into the button's text, and the launch. The rules that turn a
// form into a configuration are the kinds' builders (web/strategies/kinds/builders).
import Decimal from 'decimal.js';
import { sizeWireInteger } from '../../services/orders/wire_integers';
import type { StrategyConfig } from '../records';
import { advancedTwapLimits, chunkBase, twapSlices, type BuildResult, type ChunkUnit, type ExecutionStyle, type TextRef } from '../kinds';
import { Events } from '../../core/analytics/events';

export type { ChunkUnit, ExecutionStyle } from '../kinds';

const D = (x: Decimal.Value) => new Decimal(x);
const floorAt = (x: Decimal, decimals: number) => x.toDecimalPlaces(Math.max(0, decimals), Decimal.ROUND_FLOOR);

export const STRATEGY_PENDING_TOAST_MS = 6_000;

/** A failed check: the text key shown on the button (and the banner key when there is one). */
export interface StrategyCheck {
  key: string;
  values?: Record<string, string | number>;
  banner?: TextRef;
}

/** A builder's refusal as the panel shows it: its panel text (else its error text), with its banner. */
export function checkOf(result: BuildResult<unknown>): StrategyCheck | null {
  if (result.ok) return null;
  const text = result.panel ?? { key: result.error };
  return { ...text, ...(result.banner ? { banner: result.banner } : {}) };
}

/** Slice frequency as typed: negative or non-numeric becomes 0, values above 3600 become 3600. */
export function typedFrequency(text: string): number {
  const n = Number(text);
  if (!Number.isFinite(n) || n < 0) return 0;
  return Math.min(n, advancedTwapLimits.maxFrequencySec);
}

export interface AdvancedTwapSummary {
  frequencySec: number;
  orderCount: number;
  sizePerSuborder: number;
  /** whole percentages shown in parentheses when randomised */
  intervalJitterPercent: number | null;
  sizeJitterPercent: number | null;
}

export function advancedTwapSummary(runtimeMs: number, frequencySec: number, size: number, sizeDecimals: number, randomize: boolean): AdvancedTwapSummary {
  const { natural } = twapSlices(runtimeMs, frequencySec);
  const orderCount = Math.max(Math.min(natural, sizeWireInteger(size, sizeDecimals)), 1);
  return {
    frequencySec,
    orderCount,
    sizePerSuborder: D(size).dividedBy(orderCount).toNumber(),
    intervalJitterPercent: randomize ? Math.round(advancedTwapLimits.intervalJitter * 100) : null,
    sizeJitterPercent: randomize ? Math.round(advancedTwapLimits.sizeJitter * 100) : null,
  };
}

/** A base chunk shown in a unit: quote floored at price decimals, percent of the size. */
export function chunkFromBase(base: number, unit: ChunkUnit, size: number, price: number, priceDecimals: number): number {
  if (unit === 'quote') return floorAt(D(base).times(price), priceDecimals).toNumber();
  if (unit === 'percent') return size > 0 ? D(base).dividedBy(size).times(100).toNumber() : 0;
  return base;
}

/** What a chunk conversion reads: the order size, the price it is valued at, the market's decimals. */
export interface ChunkConversion {
  size: number;
  price: number;
  sizeDecimals: number;
  /** the decimals each unit's field takes */
  fieldDecimals: Readonly<Record<ChunkUnit, number>>;
}

/**
 * The typed chunk text in another unit: through base (percent of the size, quote at the price,
 * floored at size decimals), then floored at the target field's decimals. Empty when there is
 * nothing typed or the size or price a unit needs is missing.
 */
export function convertChunkText(text: string, from: ChunkUnit, to: ChunkUnit, c: ChunkConversion): string {
  if (from === to) return text;
  const typed = Number(text);
  if (text.trim() === '' || !Number.isFinite(typed)) return '';
  const needs = (u: ChunkUnit) => (u === 'quote' && !(c.price > 0)) || (u === 'percent' && !(c.size > 0));
  if (needs(from) || needs(to)) return '';
  const base = chunkBase({ unit: from, value: text }, c.size, c.price, c.sizeDecimals);
  const value = to === 'quote' ? D(base).times(c.price) : to === 'percent' ? D(base).dividedBy(c.size).times(100) : D(base);
  return floorAt(value, c.fieldDecimals[to]).toString();
}

// ---- form stores -----------------------------------------------------------------------------------

export interface TwapStrategyForm {
  twapExecutionStyle: ExecutionStyle;
  twapRandomize: boolean;
  randomizeFrequencySec: number;
  twapPriceBound: string;
  twapWickPercentage: string;
}

export interface ChaseForm {
  chaseDistancePercent: string;
  chaseIndexPriceDistanceEnabled: boolean;
  chaseIndexPriceDistancePercent: string;
  chaseChunkSizeInputValue: string;
  chaseChunkUnit: ChunkUnit;
}

export interface IcebergForm {
  icebergChunkSizeInputValue: string;
  icebergChunkUnit: ChunkUnit;
}

export const defaultTwapStrategyForm = (): TwapStrategyForm => ({
  twapExecutionStyle: 'aggressive',
  twapRandomize: true,
  randomizeFrequencySec: advancedTwapLimits.defaultFrequencySec,
  twapPriceBound: '',
  twapWickPercentage: '',
});
export const defaultChaseForm = (): ChaseForm => ({
  chaseDistancePercent: '',
  chaseIndexPriceDistanceEnabled: false,
  chaseIndexPriceDistancePercent: '',
  chaseChunkSizeInputValue: '',
  chaseChunkUnit: 'base',
});
export const defaultIcebergForm = (): IcebergForm => ({ icebergChunkSizeInputValue: '', icebergChunkUnit: 'base' });

// ---- launch ----------------------------------------------------------------------------------------


/** A strategy id: a random UUID from the platform, else kind-time-random base 36. */
export function newStrategyId(kind: string, now: number = Date.now(), random: () => number = Math.random): string {
  const c = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  return `${kind}-${now}-${random().toString(36).slice(2)}`;
}

/** The one call into the strategy engine a launch needs. */
export interface StrategyStarter {
  start(kind: string, config: StrategyConfig, id: string): Promise<void>;
}

export interface LaunchDeps {
  manager: StrategyStarter;
  newId(kind: string): string;
  showPending(id: string, kind: string, config: StrategyConfig, durationMs: number): void;
  showStarted(id: string): void;
  /** the free-tier limit text as an error toast */
  showLimitError(maxNumStrategies: number): void;
  /** an exchange error (with a code) through the pipeline's error toast */
  showTxError(error: unknown): void;
  showMessage(message: string): void;
  dismiss(id: string): void;
  track(event: string, data: Record<string, unknown>): void;
}

export const STRATEGY_LIMIT_ERROR = 'strategy_plus_tier_required';

/**
 * Launches a strategy: a pending toast, the manager's `start`, then the started toast. Every
 * failure is shown and recorded as `STRATEGY_LAUNCH_FAILED`; resolves with the id or null.
 */
export async function launchStrategy(kind: string, config: StrategyConfig, deps: LaunchDeps): Promise<{ id: string; config: typeof config } | null> {
  const id = deps.newId(kind);
  deps.showPending(id, kind, config, STRATEGY_PENDING_TOAST_MS);
  try {
    await deps.manager.start(kind, config, id);
  } catch (error) {
    deps.dismiss(id);
    const message = error instanceof Error ? error.message : String(error);
    if (message === STRATEGY_LIMIT_ERROR) deps.showLimitError(3);
    else if (typeof (error as { code?: unknown })?.code === 'number') deps.showTxError(error);
    else deps.showMessage(message);
    deps.track(Events.STRATEGY_LAUNCH_FAILED, { kind, error: message });
    return null;
  }
  deps.showStarted(id);
  return { id, config };
}
