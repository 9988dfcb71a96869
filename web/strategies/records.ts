// The strategy record, its persisted form, and the pure rules that keep the stored records in
// shape: migration from older versions, normalisation on every load, retention and crediting.
import Decimal from 'decimal.js';
import type { Order } from '../core/rest';

export type StrategyKind = 'advanced-twap' | 'iceberg' | 'chase-limit';
export type StrategyStatus = 'running' | 'completed' | 'aborted';

export interface StrategyConfig {
  accountIndex: number;
  marketId: number;
  /** 1 sell, 0 buy */
  isAsk: number;
  /** base units as a decimal number */
  totalSize: number;
  reduceOnly: boolean;
  [field: string]: unknown;
}

export interface StrategyProgress {
  status: StrategyStatus;
  reason?: string;
  totalBaseAmount: number;
  filledBaseAmount: number;
  filledQuoteAmount: number;
  makerBaseAmount: number;
  makerBaseAmountV2: number;
  takerBaseAmountV2: number;
  nextActionAt: number | null;
  failedBaseAmount?: number;
  consumedSlices?: number;
}

export interface UnconfirmedOrder {
  marketId: number;
  /** 0 limit, 1 market */
  orderType: number;
  sentAt: number;
}

export interface StrategyRecord {
  id: string;
  kind: StrategyKind | string;
  config: StrategyConfig;
  createdAt: number;
  progress: StrategyProgress;
  workingOrders: Readonly<Record<string, Order>>;
  /** by client order index; absent when empty */
  unconfirmedOrders?: Readonly<Record<string, UnconfirmedOrder>>;
}

export type StrategyMap = Readonly<Record<string, StrategyRecord>>;

export const STRATEGY_STORE_NAME = 'quarvel-strategies-v1';
export const STRATEGY_STORE_VERSION = 9;
export const HIGHER_VERSION_ERROR = 'Strategy migration from a higher version. Update app.';

export interface PersistedStrategies {
  state: { strategies: StrategyMap; clientOrderIndexSlot?: string };
  version: number;
}

export const MAX_FINISHED_PER_ACCOUNT = 50;
export const MAX_FINISHED_RECORDS = 200;

/** A new record: running, nothing filled, no working orders. */
export function newStrategyRecord(id: string, kind: StrategyKind | string, config: StrategyConfig, createdAt: number): StrategyRecord {
  const progress: StrategyProgress = {
    status: 'running',
    totalBaseAmount: config.totalSize,
    filledBaseAmount: 0,
    filledQuoteAmount: 0,
    makerBaseAmount: 0,
    makerBaseAmountV2: 0,
    takerBaseAmountV2: 0,
    nextActionAt: null,
  };
  if (kind === 'advanced-twap') {
    progress.failedBaseAmount = 0;
    progress.consumedSlices = 0;
  }
  return { id, kind, config, createdAt, progress, workingOrders: {} };
}

/** Rounds half away from zero to the size decimals; unchanged when they are unknown. */
export function roundSize(value: number, sizeDecimals: number | null | undefined): number {
  if (sizeDecimals === null || sizeDecimals === undefined || !Number.isFinite(value)) return value;
  return new Decimal(value).toDecimalPlaces(sizeDecimals, Decimal.ROUND_HALF_UP).toNumber();
}

/** Adds two base amounts and rounds the sum (decimal arithmetic: 0.1 + 0.2 is 0.3). */
export function addSize(a: number, b: number, sizeDecimals: number | null | undefined): number {
  const sum = new Decimal(a).plus(b);
  if (sizeDecimals === null || sizeDecimals === undefined) return sum.toNumber();
  return sum.toDecimalPlaces(sizeDecimals, Decimal.ROUND_HALF_UP).toNumber();
}

export interface Credit {
  baseDelta: number;
  quoteDelta: number;
  isMaker: boolean;
}

/** The progress after a fill credit; the same object when there is nothing to credit. */
export function creditProgress(progress: StrategyProgress, credit: Credit, sizeDecimals: number | null | undefined): StrategyProgress {
  if (!(credit.baseDelta > 0)) return progress;
  return {
    ...progress,
    filledBaseAmount: addSize(progress.filledBaseAmount, credit.baseDelta, sizeDecimals),
    filledQuoteAmount: new Decimal(progress.filledQuoteAmount).plus(credit.quoteDelta || 0).toNumber(),
    makerBaseAmount: credit.isMaker ? addSize(progress.makerBaseAmount, credit.baseDelta, sizeDecimals) : progress.makerBaseAmount,
  };
}

const num = (value: unknown): number => {
  const n = typeof value === 'string' ? Number(value) : (value as number);
  return typeof n === 'number' && Number.isFinite(n) ? n : 0;
};

/** The difference of an order's filled base and quote between two copies. */
export function orderFillDelta(before: Order | null | undefined, after: Order): { baseDelta: number; quoteDelta: number } {
  const base = new Decimal(num(after.filled_base_amount)).minus(before ? num(before.filled_base_amount) : 0);
  const quote = new Decimal(num(after.filled_quote_amount)).minus(before ? num(before.filled_quote_amount) : 0);
  return { baseDelta: base.toNumber(), quoteDelta: quote.toNumber() };
}

// ---- normalisation and migration -------------------------------------------------------------

type Loose = Record<string, unknown>;

function normaliseWorkingOrders(record: Loose): void {
  const orders = record.workingOrders;
  if ('workingOrder' in record) {
    const single = record.workingOrder as Order | null | undefined;
    delete record.workingOrder;
    if (orders === undefined || orders === null) {
      record.workingOrders = single && single.order_id !== undefined ? { [single.order_id]: single } : {};
      return;
    }
  }
  if (orders === undefined || orders === null) record.workingOrders = {};
  else if (Array.isArray(orders)) record.workingOrders = Object.fromEntries((orders as Order[]).filter((o) => o && o.order_id !== undefined).map((o) => [o.order_id, o]));
}

function defaultAmounts(progress: Loose): void {
  for (const key of ['filledQuoteAmount', 'makerBaseAmount', 'makerBaseAmountV2', 'takerBaseAmountV2']) {
    if (progress[key] === undefined || progress[key] === null) progress[key] = 0;
  }
}

function defaultRestingChunk(record: Loose): void {
  if (record.kind !== 'chase-limit') return;
  const config = (record.config ?? {}) as Loose;
  if (config.restingChunkBaseAmount === undefined || config.restingChunkBaseAmount === null) config.restingChunkBaseAmount = num(config.totalSize);
  record.config = config;
}

/** Steps 2, 4 and 5 on a copy: the normalisation every load repeats. */
export function normaliseRecord(input: unknown): StrategyRecord {
  const record = structuredCloneLoose(input);
  normaliseWorkingOrders(record);
  const progress = (record.progress ?? {}) as Loose;
  defaultAmounts(progress);
  record.progress = progress;
  defaultRestingChunk(record);
  return record as unknown as StrategyRecord;
}

function structuredCloneLoose(input: unknown): Loose {
  return JSON.parse(JSON.stringify(input ?? {})) as Loose;
}

/** One record from an older version (steps 1 to 6). */
export function migrateRecord(input: unknown): StrategyRecord {
  const record = structuredCloneLoose(input);
  if (record.kind === 'randomized-twap') record.kind = 'advanced-twap';
  normaliseWorkingOrders(record);
  const progress = (record.progress ?? {}) as Loose;
  const fills = record.fills as Loose | undefined;
  if (fills && typeof fills === 'object') {
    const filledBase = num(fills.filledBase);
    progress.filledBaseAmount = Math.max(num(progress.filledBaseAmount), filledBase);
    progress.filledQuoteAmount = new Decimal(filledBase).times(num(fills.avgFillPrice)).toNumber();
    progress.makerBaseAmount = num(fills.makerBase);
  }
  delete record.fills;
  defaultAmounts(progress);
  record.progress = progress;
  defaultRestingChunk(record);
  if (record.kind === 'advanced-twap') {
    if (progress.failedBaseAmount === undefined || progress.failedBaseAmount === null) progress.failedBaseAmount = 0;
    if (progress.consumedSlices === undefined || progress.consumedSlices === null) {
      const config = (record.config ?? {}) as Loose;
      const interval = num(config.baseIntervalMs);
      const lastSliceAt = progress.lastSliceAt ?? record.lastSliceAt;
      if (lastSliceAt === undefined || lastSliceAt === null || interval === 0) progress.consumedSlices = 0;
      else {
        const slices = Math.round((num(lastSliceAt) - num(record.createdAt)) / interval) + 1;
        progress.consumedSlices = Math.min(num(config.sliceCount), Math.max(0, slices));
      }
    }
  }
  for (const target of [record, progress]) {
    delete target.lastSliceAt;
    delete target.endAt;
  }
  return record as unknown as StrategyRecord;
}

/** Records of any stored form (a map or a list) as a map by id. */
export function recordsOf(strategies: unknown): Record<string, unknown> {
  if (Array.isArray(strategies)) return Object.fromEntries(strategies.filter((r) => r && typeof r === 'object').map((r) => [(r as Loose).id, r]));
  if (strategies && typeof strategies === 'object') return strategies as Record<string, unknown>;
  return {};
}

// ---- retention -------------------------------------------------------------------------------

/**
 * Running records always stay. Of the others, newest first, at most 50 per account; when that drops
 * nothing and at most 200 remain, the map is returned unchanged. Otherwise the first 200 of the given
 * account's kept records followed by the other accounts' kept records.
 */
export function applyRetention(strategies: StrategyMap, accountIndex?: number | null): StrategyMap {
  const all = Object.values(strategies);
  const finished = all.filter((r) => r.progress?.status !== 'running').sort((a, b) => (b.createdAt ?? 0) - (a.createdAt ?? 0));
  const perAccount = new Map<number, number>();
  const kept: StrategyRecord[] = [];
  for (const record of finished) {
    const account = record.config?.accountIndex;
    const count = perAccount.get(account) ?? 0;
    if (count >= MAX_FINISHED_PER_ACCOUNT) continue;
    perAccount.set(account, count + 1);
    kept.push(record);
  }
  if (kept.length === finished.length && kept.length <= MAX_FINISHED_RECORDS) return strategies;
  const ordered =
    accountIndex === undefined || accountIndex === null
      ? kept
      : [...kept.filter((r) => r.config?.accountIndex === accountIndex), ...kept.filter((r) => r.config?.accountIndex !== accountIndex)];
  const out: Record<string, StrategyRecord> = {};
  for (const record of all) if (record.progress?.status === 'running') out[record.id] = record;
  for (const record of ordered.slice(0, MAX_FINISHED_RECORDS)) out[record.id] = record;
  return out;
}

/** The stored value as records of this version; throws on a higher version. */
export function loadPersisted(value: unknown): { strategies: StrategyMap; migrated: boolean; clientOrderIndexSlot: string | null } {
  if (value === null || value === undefined) return { strategies: {}, migrated: false, clientOrderIndexSlot: null };
  const stored = value as Partial<PersistedStrategies> & { state?: { strategies?: unknown; clientOrderIndexSlot?: unknown } };
  const version = typeof stored.version === 'number' ? stored.version : 0;
  if (version > STRATEGY_STORE_VERSION) throw new Error(HIGHER_VERSION_ERROR);
  const raw = recordsOf(stored.state?.strategies);
  const out: Record<string, StrategyRecord> = {};
  const migrate = version < STRATEGY_STORE_VERSION;
  for (const [id, record] of Object.entries(raw)) {
    const next = migrate ? migrateRecord(record) : normaliseRecord(record);
    out[next.id ?? id] = next;
  }
  const slot = stored.state?.clientOrderIndexSlot;
  return { strategies: applyRetention(out), migrated: migrate, clientOrderIndexSlot: typeof slot === 'string' ? slot : null };
}
