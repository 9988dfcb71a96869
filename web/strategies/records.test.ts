import { describe, expect, it } from 'vitest';
import {
  HIGHER_VERSION_ERROR,
  applyRetention,
  creditProgress,
  loadPersisted,
  newStrategyRecord,
  type StrategyMap,
  type StrategyRecord,
} from './records';

function record(id: string, accountIndex: number, createdAt: number, status: StrategyRecord['progress']['status'] = 'completed'): StrategyRecord {
  const r = newStrategyRecord(id, 'iceberg', { accountIndex, marketId: 0, isAsk: 0, totalSize: 1, reduceOnly: false }, createdAt);
  return { ...r, progress: { ...r.progress, status } };
}

function mapOf(records: StrategyRecord[]): StrategyMap {
  return Object.fromEntries(records.map((r) => [r.id, r]));
}

describe('retention', () => {
  it('keeps the newest 50 finished records of an account and every running one', () => {
    const records = Array.from({ length: 60 }, (_, i) => record(`f${i}`, 1, i));
    records.push(record('old-running', 1, -1, 'running'));
    const kept = applyRetention(mapOf(records), 1);
    expect(Object.keys(kept)).toHaveLength(51);
    expect(kept['old-running']).toBeDefined();
    for (let i = 0; i < 10; i++) expect(kept[`f${i}`]).toBeUndefined();
    expect(kept.f59).toBeDefined();
  });

  it('cuts five full accounts to 200, keeping the given account first', () => {
    const records: StrategyRecord[] = [];
    for (let account = 1; account <= 5; account++) for (let i = 0; i < 50; i++) records.push(record(`a${account}-${i}`, account, account * 1000 + i));
    // the current account is the oldest one: it would be cut first by age alone
    records.push(record('new', 1, 10, 'running'));
    const kept = applyRetention(mapOf(records), 1);
    const finished = Object.values(kept).filter((r) => r.progress.status !== 'running');
    expect(finished).toHaveLength(200);
    expect(finished.filter((r) => r.config.accountIndex === 1)).toHaveLength(50);
    expect(kept.new).toBeDefined();
    // the oldest of the others go
    expect(finished.filter((r) => r.config.accountIndex === 2)).toHaveLength(0);
  });

  it('changes nothing when nothing is over a limit (the same map comes back)', () => {
    const map = mapOf([record('a', 1, 1), record('b', 2, 2, 'running')]);
    expect(applyRetention(map, 1)).toBe(map);
  });
});

describe('loading stored records', () => {
  it('migrates an old record: kind, single working order, fills and slice count', () => {
    const stored = {
      version: 3,
      state: {
        strategies: [
          {
            id: 'r1',
            kind: 'randomized-twap',
            createdAt: 1_000,
            config: { accountIndex: 1, marketId: 0, isAsk: 1, totalSize: 2, reduceOnly: false, baseIntervalMs: 30_000, sliceCount: 10 },
            progress: { status: 'running', totalBaseAmount: 2, filledBaseAmount: 0.5, nextActionAt: null, lastSliceAt: 91_000 },
            workingOrder: { order_id: '77', filled_base_amount: '0.1' },
            fills: { filledBase: 0.8, avgFillPrice: 2.5, makerBase: 0.3 },
            endAt: 5,
          },
        ],
      },
    };
    const { strategies, migrated } = loadPersisted(stored);
    expect(migrated).toBe(true);
    const r = strategies.r1 as unknown as Record<string, unknown> & StrategyRecord;
    expect(r.kind).toBe('advanced-twap');
    expect(Object.keys(r.workingOrders)).toEqual(['77']);
    expect(r).not.toHaveProperty('workingOrder');
    expect(r).not.toHaveProperty('fills');
    expect(r).not.toHaveProperty('endAt');
    expect(r.progress).toMatchObject({
      filledBaseAmount: 0.8,
      filledQuoteAmount: 2,
      makerBaseAmount: 0.3,
      makerBaseAmountV2: 0,
      takerBaseAmountV2: 0,
      failedBaseAmount: 0,
      // (91,000 - 1,000) / 30,000 + 1
      consumedSlices: 4,
    });
    expect(r.progress).not.toHaveProperty('lastSliceAt');
  });

  it.each([
    ['no last slice', { baseIntervalMs: 10_000, sliceCount: 5 }, undefined, 0],
    ['a zero interval', { baseIntervalMs: 0, sliceCount: 5 }, 50_000, 0],
    ['more slices than configured', { baseIntervalMs: 1_000, sliceCount: 5 }, 100_000, 5],
    ['a last slice before the start', { baseIntervalMs: 10_000, sliceCount: 5 }, -50_000, 0],
  ])('consumed slices with %s', (_name, config, lastSliceAt, expected) => {
    const stored = {
      version: 8,
      state: { strategies: { t: { id: 't', kind: 'advanced-twap', createdAt: 0, config: { accountIndex: 1, marketId: 0, ...config }, progress: { status: 'running', lastSliceAt } } } },
    };
    expect(loadPersisted(stored).strategies.t.progress.consumedSlices).toBe(expected);
  });

  it('normalises current records: working-order lists, missing amounts, the chase chunk', () => {
    const stored = {
      version: 9,
      state: {
        strategies: {
          c: { id: 'c', kind: 'chase-limit', createdAt: 0, config: { accountIndex: 1, marketId: 0, totalSize: 3 }, progress: { status: 'running' }, workingOrders: [{ order_id: '5' }] },
        },
      },
    };
    const r = loadPersisted(stored).strategies.c;
    expect(Object.keys(r.workingOrders)).toEqual(['5']);
    expect(r.config.restingChunkBaseAmount).toBe(3);
    expect(r.progress.makerBaseAmountV2).toBe(0);
  });

  it('refuses a higher version', () => {
    expect(() => loadPersisted({ version: 10, state: { strategies: {} } })).toThrow(HIGHER_VERSION_ERROR);
  });
});

describe('crediting', () => {
  it.each([
    ['nothing for a zero delta', { baseDelta: 0, quoteDelta: 5, isMaker: true }, 2, { filledBaseAmount: 0.1, makerBaseAmount: 0 }],
    ['nothing for a negative delta', { baseDelta: -0.1, quoteDelta: 0, isMaker: false }, 2, { filledBaseAmount: 0.1, makerBaseAmount: 0 }],
    ['decimal sums rounded to the size decimals', { baseDelta: 0.2, quoteDelta: 1, isMaker: true }, 2, { filledBaseAmount: 0.3, makerBaseAmount: 0.2, filledQuoteAmount: 1 }],
    ['half away from zero', { baseDelta: 0.0051, quoteDelta: 0, isMaker: false }, 2, { filledBaseAmount: 0.11, makerBaseAmount: 0 }],
    ['unrounded without a known market', { baseDelta: 0.0051, quoteDelta: 0, isMaker: false }, null, { filledBaseAmount: 0.1051 }],
  ])('%s', (_name, credit, decimals, expected) => {
    const base = { ...newStrategyRecord('x', 'iceberg', { accountIndex: 1, marketId: 0, isAsk: 0, totalSize: 1, reduceOnly: false }, 0).progress, filledBaseAmount: 0.1 };
    expect(creditProgress(base, credit, decimals)).toMatchObject(expected);
  });
});
