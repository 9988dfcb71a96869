// How memoised selectors over the global store are made.
//
//   export const selectFoo = createAppSelector('selectFoo', [inputA, inputB], (a, b) => ...);
//   export const selectPrices = createDeepEqualSelector('selectPrices', [...], (...) => priceMap);
//   (the eleven price maps of DEEP_EQUAL_SELECTOR_NAMES get that flavour from createAppSelector too)
//   selectFoo(state, { marketId: 3 })      // overrides by name; a missing one falls back to the store
//
// Both the (state, arguments) pair and the input values are memoised in least-recently-used caches
// of five entries. The state and the input values compare by identity; the arguments record
// compares field by field (each field by identity), so callers may pass a fresh `{ marketId }` on
// every call. The deep-equality flavour also returns the previous result when a recomputation
// yields a deep-equal value (maps of prices derived from statistics that change on every flush).
// Absent data gives EMPTY_MAP, EMPTY_LIST or null, never a fresh empty object.
import { isEqual } from 'lodash-es';
import { createSelector, lruMemoize } from 'reselect';
import type { AppState, DisplayedForm } from './slices';

/** The one empty map every selector returns for absent data. */
export const EMPTY_MAP: Readonly<Record<number | string, never>> = Object.freeze({});
/** The one empty list every selector returns for absent data. */
export const EMPTY_LIST: readonly never[] = Object.freeze([]);

/** Overrides a selector reads by name; each missing one falls back to the store. */
export interface SelectorArgs {
  marketId?: number;
  orderId?: string;
  amount?: number | string;
  routeType?: number;
  /** Default: the store's `accountIndex`. */
  accountIndex?: number;
  /** Default: the preference `orderDirection`. */
  direction?: number;
  orderType?: string;
  isAdvancedTWAP?: boolean;
  timeInForce?: string;
  reduceOnly?: boolean;
  displayedForm?: DisplayedForm;
  pinnedInput?: string;
  pinnedValueInputValue?: string;
  limitPriceInputValue?: string;
  assetId?: number;
  count?: number;
  /** A fraction of the best price: levels beyond best ask x (1 + range) or best bid x (1 - range) are left out. */
  percentageRange?: number;
  currentMarketOrderBookMultiplier?: number;
  side?: string;
  isShort?: boolean;
  price?: number | string;
}

export type InputSelector<T = unknown> = (state: AppState, args?: SelectorArgs) => T;

type InputValues<I extends readonly InputSelector[]> = { [K in keyof I]: I[K] extends InputSelector<infer T> ? T : never };

export interface AppSelector<R> {
  (state: AppState, args?: SelectorArgs): R;
  readonly selectorName: string;
  /** How many times the result function ran. */
  recomputations: () => number;
  resetRecomputations: () => void;
  clearCache: () => void;
}

/** An input selector reading one override, falling back to the store. */
export function override<K extends keyof SelectorArgs, T>(
  name: K,
  fromStore: (state: AppState) => T,
): InputSelector<NonNullable<SelectorArgs[K]> | T> {
  return (state, args) => {
    const value = args?.[name];
    return value === undefined ? fromStore(state) : (value as NonNullable<SelectorArgs[K]>);
  };
}

export const argMarketId = override('marketId', (state) => state.currentMarketId);
export const argAccountIndex = override('accountIndex', (state) => state.accountIndex);
export const argDirection = override('direction', (state) => state.preferences.orderDirection);

const fieldSelectors = new Map<keyof AppState, (state: AppState) => unknown>();

/** The one-line selector of a plain field (no memo; the same function for a field every time). */
export function fieldSelector<K extends keyof AppState>(field: K): (state: AppState) => AppState[K] {
  let selector = fieldSelectors.get(field);
  if (!selector) {
    selector = (state) => state[field];
    fieldSelectors.set(field, selector);
  }
  return selector as (state: AppState) => AppState[K];
}

// ---- memoisation ---------------------------------------------------------------------------

export const SELECTOR_CACHE_SIZE = 5;

function sameFields(a: unknown, b: unknown): boolean {
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  let count = 0;
  for (const key in a) {
    if (!Object.prototype.hasOwnProperty.call(a, key)) continue;
    if (!Object.prototype.hasOwnProperty.call(b, key)) return false;
    if ((a as Record<string, unknown>)[key] !== (b as Record<string, unknown>)[key]) return false;
    count++;
  }
  for (const key in b) if (Object.prototype.hasOwnProperty.call(b, key)) count--;
  return count === 0;
}

/** The state by identity, every further argument by identity or field by field. */
function sameCall(cached: readonly unknown[], args: ArrayLike<unknown>): boolean {
  if (cached.length !== args.length) return false;
  if (cached.length > 0 && cached[0] !== args[0]) return false;
  for (let i = 1; i < cached.length; i++) {
    if (cached[i] !== args[i] && !sameFields(cached[i], args[i])) return false;
  }
  return true;
}

/** LRU memoisation of whole calls (state, arguments), in reselect's memoiser form. */
function argsLruMemoize<F extends (...args: never[]) => unknown>(func: F, options?: { maxSize?: number }) {
  const maxSize = options?.maxSize ?? SELECTOR_CACHE_SIZE;
  let entries: { args: unknown[]; value: unknown }[] = [];
  let resultsCount = 0;
  function memoized(...args: unknown[]): unknown {
    for (let i = 0; i < entries.length; i++) {
      const entry = entries[i];
      if (sameCall(entry.args, args)) {
        if (i > 0) {
          entries.splice(i, 1);
          entries.unshift(entry);
        }
        return entry.value;
      }
    }
    const value = (func as unknown as (...a: unknown[]) => unknown)(...args);
    resultsCount++;
    entries.unshift({ args, value });
    if (entries.length > maxSize) entries.pop();
    return value;
  }
  return Object.assign(memoized as unknown as F, {
    clearCache: () => {
      entries = [];
      resultsCount = 0;
    },
    resultsCount: () => resultsCount,
    resetResultsCount: () => {
      resultsCount = 0;
    },
  });
}

// ---- diagnostics ---------------------------------------------------------------------------

export interface SelectorStat {
  name: string;
  /** result-function runs (the reads the caches could not answer) */
  totalCalls: number;
  totalTimeMs: number;
  maxTimeMs: number;
  avgTimeMs: number;
  /** every read of the selector */
  reads: number;
  /** share of the reads answered from the caches, 0..1 */
  hitRate: number;
}

let diagnosticsOn = false;
const stats = new Map<string, { totalCalls: number; totalTimeMs: number; maxTimeMs: number; reads: number }>();

/** Turns the timing of result functions on or off (the diagnostics build setting; off by default). */
export function setSelectorDiagnostics(enabled: boolean): void {
  diagnosticsOn = enabled;
}

/** Timing per selector name, most called first; empty unless diagnostics are on. */
export function getSelectorStats(): SelectorStat[] {
  return [...stats.entries()]
    .map(([name, s]) => ({ name, ...s, avgTimeMs: s.totalCalls === 0 ? 0 : s.totalTimeMs / s.totalCalls, hitRate: s.reads === 0 ? 0 : Math.max(0, s.reads - s.totalCalls) / s.reads }))
    .sort((a, b) => b.totalCalls - a.totalCalls);
}

export function clearSelectorStats(): void {
  stats.clear();
}

function entryOf(name: string) {
  let entry = stats.get(name);
  if (!entry) stats.set(name, (entry = { totalCalls: 0, totalTimeMs: 0, maxTimeMs: 0, reads: 0 }));
  return entry;
}

function record(name: string, elapsedMs: number): void {
  const entry = entryOf(name);
  entry.totalCalls++;
  entry.totalTimeMs += elapsedMs;
  if (elapsedMs > entry.maxTimeMs) entry.maxTimeMs = elapsedMs;
}

/** The result function as registered under its name: timed only while diagnostics are on. */
function timed<A extends unknown[], R>(name: string, combiner: (...values: A) => R): (...values: A) => R {
  return (...values) => {
    if (!diagnosticsOn) return combiner(...values);
    const start = performance.now();
    try {
      return combiner(...values);
    } finally {
      record(name, performance.now() - start);
    }
  };
}

if (typeof window !== 'undefined') {
  Object.assign(window, { getSelectorStats, clearSelectorStats });
}

// ---- factories -----------------------------------------------------------------------------

function build<I extends readonly InputSelector[], R>(
  name: string,
  inputs: readonly [...I],
  combiner: (...values: InputValues<I>) => R,
  deep: boolean,
): AppSelector<R> {
  if (!name.startsWith('select')) throw new Error(`selector name must begin with "select": ${name}`);
  const selector = createSelector(inputs as unknown as InputSelector[], timed(name, combiner as (...v: unknown[]) => R), {
    memoize: lruMemoize,
    memoizeOptions: deep
      ? { maxSize: SELECTOR_CACHE_SIZE, resultEqualityCheck: isEqual }
      : { maxSize: SELECTOR_CACHE_SIZE },
    argsMemoize: argsLruMemoize,
    argsMemoizeOptions: { maxSize: SELECTOR_CACHE_SIZE },
    devModeChecks: { inputStabilityCheck: 'never', identityFunctionCheck: 'never' },
  });
  return Object.assign(
    (state: AppState, args?: SelectorArgs) => {
      if (diagnosticsOn) entryOf(name).reads++;
      return selector(state, args) as R;
    },
    {
      selectorName: name,
      recomputations: () => selector.recomputations(),
      resetRecomputations: () => selector.resetRecomputations(),
      clearCache: () => {
        selector.clearCache();
        selector.memoizedResultFunc.clearCache();
      },
    },
  );
}

/**
 * The price maps derived from the statistics, and the best prices of the book: their inputs change
 * on every statistics flush or book publication while their values usually do not, so they always
 * take the deep-equality flavour.
 */
export const DEEP_EQUAL_SELECTOR_NAMES: ReadonlySet<string> = new Set([
  'selectBestPrices',
  'selectAssetIndexPrices',
  'selectPositionsMarkPrices',
  'selectPositionsMidPrices',
  'selectPositionsClosePrices',
  'selectActiveOrdersMarkPrices',
  'selectActiveOrdersSpotIndexPrices',
  'selectOrderMarginMarkPrices',
  'selectSpotMarketsTvl',
  'selectMaxLeverageMarketUpdates',
  'selectUpdatedPositionsMarkPrices',
]);

/**
 * A memoised selector (five-entry caches of calls and of input values); the price maps named in
 * DEEP_EQUAL_SELECTOR_NAMES get the deep-equality flavour.
 */
export function createAppSelector<I extends readonly InputSelector[], R>(
  name: string,
  inputs: readonly [...I],
  combiner: (...values: InputValues<I>) => R,
): AppSelector<R> {
  return build(name, inputs, combiner, DEEP_EQUAL_SELECTOR_NAMES.has(name));
}

/** A memoised selector that also keeps its previous result when a recomputation is deep-equal to it. */
export function createDeepEqualSelector<I extends readonly InputSelector[], R>(
  name: string,
  inputs: readonly [...I],
  combiner: (...values: InputValues<I>) => R,
): AppSelector<R> {
  return build(name, inputs, combiner, true);
}
