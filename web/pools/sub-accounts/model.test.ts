import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AccountListData } from '../../core/state/account_list';
import type { PostActionPollDeps } from '../../wallet/account_hooks';
import { createSubAccount, SLOW_CAPTURE_TEXT, SlowSubAccountCreation, singleFlight, type CreateSubAccountDeps, type MetadataEntry } from './create';
import { allocation, clipName, createLimitState, editedMetadata, nameTooShort, validName } from './model';

describe('names', () => {
  it.each([
    ['ab ', null, true],
    ['  abc  ', 'abc', false],
    ['', null, false],
    ['x'.repeat(25), 'x'.repeat(25), false],
    ['x'.repeat(26), null, false],
  ])('%j is valid as %j (too short: %s)', (name, valid, short) => {
    expect(validName(name)).toBe(valid);
    expect(nameTooShort(name)).toBe(short);
  });

  it('cuts a typed name at 25 characters, counting an emoji as one', () => {
    expect(clipName('🙂'.repeat(30))).toBe('🙂'.repeat(25));
  });
});

describe('account limits', () => {
  it.each([
    // used, tier, edition, max, reached, upgrade hint, downgrade warning
    [4, 'standard', 'mainnet', 4, true, true, null],
    [3, 'standard', 'mainnet', 4, false, false, null],
    [4, 'plus', 'mainnet', 16, false, false, 'sub_account_downgrade_warning_standard'],
    [16, 'plus', 'testnet', 16, true, true, null],
    [16, 'premium', 'mainnet', 64, false, false, 'sub_account_downgrade_warning_plus'],
    [64, 'premium', 'mainnet', 64, true, false, null],
    [8, 'standard', 'wendmark-mainnet', 8, true, false, null],
    [4, 'plus', 'wendmark-testnet', 8, false, false, null],
    [8, 'premium', 'wendmark-mainnet', 8, true, false, null],
  ] as const)('%d used at %s (%s)', (used, tier, env, max, reached, hint, warning) => {
    const s = createLimitState({ used, tier, env });
    expect([s.max, s.reached, s.upgradeHint, s.downgradeWarning?.key ?? null]).toEqual([max, reached, hint, warning]);
  });
});

describe('equity allocation', () => {
  it('lists the 10 largest and how many are left out', () => {
    const accounts = Array.from({ length: 12 }, (_, i) => ({ index: i, name: `a${i}`, color: null, equity: (i + 1) * 10 }));
    const a = allocation(accounts);
    expect(a.legend.map((l) => l.index)).toEqual([11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
    expect(a.more).toBe(2);
    expect(a.total!.toString()).toBe('780');
    expect(a.legend[0]).toMatchObject({ percent: '15.4%', color: '#ffffff' });
  });

  it('draws only positive equities, as shares of what it draws; a negative one keeps its share of the total in the legend', () => {
    const a = allocation([
      { index: 1, name: 'main', color: '#FF6B9D', equity: 300 },
      { index: 2, name: 'sub', color: null, equity: 100 },
      { index: 3, name: 'down', color: null, equity: -200 },
    ]);
    expect(a.segments.map((s) => [s.index, s.width])).toEqual([
      [1, 0.75],
      [2, 0.25],
    ]);
    expect(a.legend.map((l) => l.percent)).toEqual(['150.0%', '50.0%', '-100.0%']);
  });

  it('has no total while an equity is unknown', () => {
    expect(allocation([{ index: 1, name: 'm', color: null, equity: null }, { index: 2, name: 's', color: null, equity: 5 }]).total).toBeNull();
  });
});

describe('creating a sub-account', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const list = (subs: number[]): AccountListData => ({ accounts: [], mainAccount: undefined, subAccounts: subs.map((index) => ({ index })) as never, publicPoolAccounts: [], accountsByIndex: {} });

  function deps(o: { listedAfterReads?: number; namedAfterReads?: number } = {}) {
    let listReads = 0;
    let metaReads = 0;
    const calls = { send: 0, lists: [] as number[], meta: 0, captures: [] as string[], commits: [] as (readonly MetadataEntry[] | null)[], pollReads: 0 };
    const poll: PostActionPollDeps = {
      queryExists: () => true,
      fetchList: async () => {
        calls.pollReads++;
        return list([]);
      },
      commit: () => undefined,
      sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
    };
    const d: CreateSubAccountDeps = {
      send: async () => {
        calls.send++;
        return { event_info: JSON.stringify({ a: 77 }) };
      },
      writeName: async () => undefined,
      fetchList: async () => {
        calls.lists.push(Date.now());
        return ++listReads > (o.listedAfterReads ?? 0) ? list([77]) : list([]);
      },
      fetchMetadata: async () => (++metaReads > (o.namedAfterReads ?? 0) ? [{ account_index: 77, name: 'Desk' }] : [{ account_index: 77 }]),
      commit: (_l, m) => void calls.commits.push(m),
      poll,
      capture: (e) => void calls.captures.push(e.message),
      now: () => Date.now(),
      sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
    };
    return { d, calls };
  }

  it('reads the list after 1 s and then every 3 s until the account is listed, then waits for its name', async () => {
    const { d, calls } = deps({ listedAfterReads: 2, namedAfterReads: 3 });
    const start = Date.now();
    const done = createSubAccount({ accountIndex: 5, name: ' Desk ' }, d, 'slow');
    await vi.advanceTimersByTimeAsync(20_000);
    await expect(done).resolves.toEqual({ index: 77, named: true });
    expect(calls.lists.map((t) => t - start)).toEqual([1_000, 4_000, 7_000]);
    expect(calls.commits).toHaveLength(1);
  });

  it('answers unnamed when the name has not shown in 10 metadata reads', async () => {
    const { d, calls } = deps({ namedAfterReads: 99 });
    const done = createSubAccount({ accountIndex: 5, name: 'Desk' }, d, 'slow');
    await vi.advanceTimersByTimeAsync(20_000);
    await expect(done).resolves.toEqual({ index: 77, named: false });
    expect(calls.commits).toHaveLength(1);
  });

  it('after 60 s unlisted: hands over to the account poll, captures once and warns', async () => {
    const { d, calls } = deps({ listedAfterReads: 999 });
    const done = createSubAccount({ accountIndex: 5, name: 'Desk' }, d, 'slow');
    const outcome = done.catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(61_000);
    const error = await outcome;
    expect(error).toBeInstanceOf(SlowSubAccountCreation);
    expect((error as SlowSubAccountCreation).level).toBe('warning');
    expect(calls.captures).toEqual([SLOW_CAPTURE_TEXT]);
    expect(calls.lists.length).toBe(21); // 1 s, then every 3 s up to 61 s
    // the account model's poll carries on
    await vi.advanceTimersByTimeAsync(30_000);
    expect(calls.pollReads).toBeGreaterThan(0);
    expect(calls.captures).toHaveLength(1);
  });

  it('a double click sends one creation', async () => {
    const { d, calls } = deps();
    const submit = singleFlight(() => createSubAccount({ accountIndex: 5, name: 'Desk' }, d, 'slow'));
    const first = submit();
    const second = submit();
    await vi.advanceTimersByTimeAsync(5_000);
    await expect(second).resolves.toBeUndefined();
    await expect(first).resolves.toEqual({ index: 77, named: true });
    expect(calls.send).toBe(1);
  });
});

describe('a rename or a colour keeps what the other wrote', () => {
  const current = { name: 'Desk', description: 'hedges', metadata: { color: '#FF6B9D' }, instance: 3 };
  it.each([
    ['a rename keeps the colour, description and instance', current, { name: 'Book' }, { name: 'Book', description: 'hedges', color: '#FF6B9D', instance: 3 }],
    ['a colour keeps the name', current, { color: '#1BD289' }, { name: 'Desk', description: 'hedges', color: '#1BD289', instance: 3 }],
    ['no metadata yet: empty texts, no colour, instance 0', undefined, { name: 'Book' }, { name: 'Book', description: '', color: null, instance: 0 }],
    ['an empty colour is no colour', { name: 'Desk', metadata: { color: '' } }, { name: 'Book' }, { name: 'Book', description: '', color: null, instance: 0 }],
  ])('%s', (_what, before, change, written) => {
    expect(editedMetadata(before, change)).toEqual(written);
  });
});
