import Decimal from 'decimal.js';
import { describe, expect, it } from 'vitest';
import {
  capacityUsed,
  clampOperatorFee,
  createFormValid,
  depositMessage,
  depositShares,
  editChange,
  initialTotalSharesField,
  maxBurnShares,
  maxMintShares,
  minOperatorShareField,
  operatorFeeField,
  sharePrice,
  withdrawMessage,
  withdrawPlan,
  withdrawShares,
} from './shares';
import { monthlyReturns, navSeries, returnCards } from './returns';
import { shownUserPools, sortPoolRows, viewerEquity, aprShown, type ListedPool, type PoolRow } from './lists';

const info = (min: number, operator: number, total: number) => ({ min_operator_share_rate: min, operator_shares: operator, total_shares: total });
const n = (d: Decimal | null) => (d === null ? null : d.toNumber());

describe('share price', () => {
  it.each([
    ['equity over shares', 1234.56, 1_000_000, 0.00123456],
    ['a pool without shares', 50, 0, 0.000001],
    ['unknown equity', null, 10, null],
    ['unknown shares', 10, null, null],
  ] as const)('%s', (_name, equity, total, expected) => {
    expect(n(sharePrice(equity, total))).toBe(expected);
  });
});

describe('maximum shares to mint', () => {
  const price = new Decimal(1);
  it.each([
    ['operator 100 of 1,000 at a 5 % minimum: others may mint 1,000', { info: info(5, 100, 1000), available: 1_000_000, isOperator: false }, 1000],
    ['the operator is held only by its funds', { info: info(5, 100, 1000), available: 2500.7, isOperator: true }, 2500],
    ['funds bind below the operator room', { info: info(5, 100, 1000), available: 300.99, isOperator: false }, 300],
    ['an operator already at the minimum leaves no room', { info: info(10, 100, 1000), available: 50, isOperator: false }, 0],
    ['no minimum: unlimited by the operator', { info: info(0, 0, 1000), available: 77, isOperator: false }, 77],
    ['QLP: the allowance left binds', { info: info(0, 0, 1000), available: 2000, isOperator: false, qlp: { maxAmount: 1500, principal: 1000 } }, 500],
    ['QLP: principal above the allowance gives 0, not a negative', { info: info(0, 0, 1000), available: 2000, isOperator: false, qlp: { maxAmount: 100, principal: 400 } }, 0],
    ['QLP: unknown allowance', { info: info(0, 0, 1000), available: 2000, isOperator: false, qlp: { maxAmount: null, principal: 0 } }, 0],
    ['missing pool info', { info: null, available: 2000, isOperator: false }, 0],
    ['unknown available', { info: info(5, 100, 1000), available: null, isOperator: false }, 0],
  ] as const)('%s', (_name, input, expected) => {
    expect(maxMintShares({ price, ...input }).toNumber()).toBe(expected);
  });
  it('divides by the price exactly', () => {
    // 4.35 / 0.01 is 434.99999999999994 in doubles
    expect(maxMintShares({ price: new Decimal('0.01'), info: info(0, 0, 1), available: 4.35, isOperator: true }).toNumber()).toBe(435);
  });
});

describe('maximum shares to burn', () => {
  it.each([
    ['10 % with 1,000 total and 200 operator shares: 111', true, true, info(10, 200, 1000), 200, 111],
    ['at 50 operator shares (below the minimum): 0, not a positive allowance', true, true, info(10, 50, 1000), 50, 0],
    ['a frozen pool lets the operator out', true, false, info(10, 50, 1000), 50, 50],
    ['a holder burns what it holds', false, true, info(10, 50, 1000), 300, 300],
    ['100 % and the operator owns every share: all', true, true, info(100, 1000, 1000), 1000, 1000],
    ['100 % with others in the pool: 0 (no division by zero)', true, true, info(100, 900, 1000), 900, 0],
  ] as const)('%s', (_name, isOperator, active, i, held, expected) => {
    expect(maxBurnShares({ held, isOperator, active, info: i }).toNumber()).toBe(expected);
  });
});

describe('deposit', () => {
  const base = { info: info(5, 500, 1000), isOperator: false, balance: 2000 };
  it.each([
    ['within what is available', '100', 2000, undefined, null],
    ['above what is available, compared in cents', '2000.009', 2000, undefined, null],
    ['a cent above', '2000.01', 2000, undefined, 'insufficient_funds'],
    ['below 5', '4.99', 2000, undefined, 'min_deposit_usd'],
    ['QLP: between the 500 left and the 2,000 balance', '1200', 500, { maxAmount: 1500, principal: 1000 }, 'qlp_deposit_limit_remaining'],
    ['QLP: above the balance too', '2500', 500, { maxAmount: 1500, principal: 1000 }, 'insufficient_funds'],
    ['QLP: no allowance left', '10', 0, { maxAmount: 1000, principal: 1000 }, 'qlp_zero_deposit_limit'],
  ] as const)('%s', (_name, amount, available, qlp, expected) => {
    const m = depositMessage({ ...base, amount, availableToDeposit: new Decimal(available), qlp });
    expect(m?.key ?? null).toBe(expected);
    if (m?.key === 'qlp_deposit_limit_remaining') expect([m.remaining.toNumber(), m.limit.toNumber()]).toEqual([500, 1500]);
  });
  it('warns that the operator share is at the minimum before anything else', () => {
    expect(depositMessage({ ...base, info: info(5, 50, 1000), amount: '1', availableToDeposit: new Decimal(0) })?.key).toBe('operator_share_rate_too_low');
  });
  it('mints floor(amount / price) up to the maximum, the maximum after "Max"', () => {
    const price = new Decimal('0.0013');
    expect(depositShares('100', price, new Decimal(1_000_000), false).toNumber()).toBe(76923);
    expect(depositShares('100', price, new Decimal(5), false).toNumber()).toBe(5);
    expect(depositShares('0', price, new Decimal(77), true).toNumber()).toBe(77);
  });
  it('capacity used is the minimum over the operator share, at most 100 %', () => {
    expect(n(capacityUsed(info(5, 100, 1000)))).toBe(0.5);
    expect(n(capacityUsed(info(10, 50, 1000)))).toBe(1);
    expect(capacityUsed(info(0, 50, 1000))).toBeNull();
  });
});

describe('withdrawal', () => {
  const price = new Decimal(2);
  const now = 1_700_000_000_000;
  it('a QLP withdrawal 2 minutes after a deposit under a 5-minute cooldown waits 3 minutes', () => {
    const plan = withdrawPlan({ price, maxShares: new Decimal(100), held: 100, poolAvailable: 10_000, cooldown: { entryTimestamp: now - 120_000, periodMs: 300_000 }, now });
    expect(plan.cooldownLeftMs).toBe(180_000);
  });
  it.each([
    ['under 5 USDC available: only "withdraw all"', 2, 100, 1000, { withdrawAllOnly: true, limited: true }],
    ['the operator limit binds', 50, 100, 1000, { available: 100, limited: true, withdrawAllOnly: false }],
    ['the pool cannot pay it all: "Max" is the pool balance', 100, 100, 150, { available: 200, maxAmount: 150, poolShort: true }],
  ] as const)('%s', (_name, maxShares, held, poolAvailable, expected) => {
    const plan = withdrawPlan({ price, maxShares: new Decimal(maxShares), held, poolAvailable, now });
    const shown = Object.fromEntries(Object.keys(expected).map((k) => {
      const v = (plan as unknown as Record<string, unknown>)[k];
      return [k, Decimal.isDecimal(v) ? v.toNumber() : v];
    }));
    expect(shown).toEqual(expected);
  });
  it('burns floor(amount / price) when "Max" was held to the pool balance, the maximum when it was not', () => {
    const short = withdrawPlan({ price, maxShares: new Decimal(100), held: 100, poolAvailable: 150.5, now });
    expect(withdrawShares(short.maxAmount, price, new Decimal(100), short, true).toNumber()).toBe(75);
    const full = withdrawPlan({ price, maxShares: new Decimal(100), held: 100, poolAvailable: 1000, now });
    expect(withdrawShares(full.maxAmount, price, new Decimal(100), full, true).toNumber()).toBe(100);
    expect(withdrawShares('199.999', price, new Decimal(100), full, false).toNumber()).toBe(99);
    expect(withdrawShares('200', price, new Decimal(100), full, false).toNumber()).toBe(100);
  });
  it.each([
    ['4.99', 'withdraw_modal_min_withdraw_error_symbol'],
    ['200.01', 'insufficient_funds'],
    ['150', null],
  ] as const)('amount %s gives %s', (amount, expected) => {
    const plan = withdrawPlan({ price, maxShares: new Decimal(100), held: 100, poolAvailable: 1000, now });
    expect(withdrawMessage(amount, plan, 1000)?.key ?? null).toBe(expected);
  });
});

describe('create and edit', () => {
  it.each([
    [45, 30],
    [29.5, 29.5],
  ])('a fee of %s becomes %s', (typed, expected) => expect(clampOperatorFee(typed).toNumber()).toBe(expected));
  it('scales fields in decimals and sends integers', () => {
    expect([operatorFeeField('14.35'), operatorFeeField(30), minOperatorShareField('5.55'), initialTotalSharesField('1000.01')]).toEqual([143_500, 300_000, 555, 1_000_010]);
  });
  it.each([
    ['valid', { name: 'Alpha', deposit: '1000', available: 1000, minShare: '5' }, true],
    ['short name after trimming', { name: '  ab ', deposit: '1000', available: 5000, minShare: '5' }, false],
    ['deposit below 1,000', { name: 'Alpha', deposit: '999.99', available: 5000, minShare: '5' }, false],
    ['deposit above the available', { name: 'Alpha', deposit: '1000.01', available: 1000, minShare: '5' }, false],
    ['not a number', { name: 'Alpha', deposit: '1e3', available: 5000, minShare: '5' }, false],
    ['share below 5', { name: 'Alpha', deposit: '1000', available: 5000, minShare: '4.99' }, false],
  ] as const)('create form: %s', (_name, input, expected) => expect(createFormValid(input)).toBe(expected));
  it('edit never raises the fee and sends only what changed', () => {
    const current = { fee: 10, minShare: 5, name: 'Alpha', description: 'd' };
    expect(editChange(current, { fee: '10.01', minShare: '5', name: 'Alpha', description: 'd' }).error).toBe('fee_raised');
    expect(editChange(current, { fee: '8', minShare: '5', name: 'Alpha', description: 'd' })).toEqual({ update: { operatorFee: 80_000, minOperatorShareRate: 500 }, metadata: null, error: null });
    expect(editChange(current, { fee: '10', minShare: '5', name: ' Beta ', description: 'd' })).toEqual({ update: null, metadata: { name: 'Beta', description: 'd' }, error: null });
    expect(editChange(current, { fee: '10', minShare: '4', name: 'Alpha', description: 'd' }).error).toBe('min_share');
  });
});

describe('returns', () => {
  const day = (iso: string, price: string) => ({ timestamp: Date.parse(iso) / 1000, share_price: price });
  const prices = [
    day('2025-10-15T00:00:00Z', '1.00'),
    day('2025-10-31T00:00:00Z', '1.10'),
    day('2025-11-30T00:00:00Z', '1.21'),
    day('2025-12-31T00:00:00Z', '1.331'),
    day('2026-01-15T00:00:00Z', '1.30'),
    day('2026-01-31T00:00:00Z', '1.4641'),
    day('2026-02-10T00:00:00Z', '1.50'),
  ];
  it('month returns against the previous close, the first against the first price, across a year end', () => {
    expect(monthlyReturns(prices).map((m) => [m.year, m.monthIndex + 1, m.return.toDecimalPlaces(6).toNumber()])).toEqual([
      [2025, 10, 0.1],
      [2025, 11, 0.1],
      [2025, 12, 0.1],
      [2026, 1, 0.1],
      [2026, 2, 0.02452],
    ]);
  });
  it('cards: last completed month and quarter, all time', () => {
    const cards = returnCards(prices, Date.parse('2026-02-20T00:00:00Z'));
    // last month = January; last quarter = Q4 2025: its end 1.331 over the first price (history starts inside it)
    expect([cards.lastMonth?.toNumber(), cards.lastQuarter?.toNumber(), cards.allTime?.toNumber()]).toEqual([0.1, 0.331, 0.5]);
    const april = returnCards(prices, Date.parse('2026-04-02T00:00:00Z'));
    // Q1 2026 needs March's close, which the history lacks
    expect([april.lastMonth, april.lastQuarter]).toEqual([null, null]);
    expect(navSeries(prices)[0].nav).toBe(1000);
  });
});

describe('lists', () => {
  const pool = (i: number, o: Partial<ListedPool> = {}): ListedPool => ({
    account_index: i, account_type: 2, name: `P${i}`, l1_address: `0x${String(i).padStart(40, '0')}`, master_account_index: 1, status: 0,
    total_asset_value: 5000, total_spot_value: 0, total_shares: 1000, annual_percentage_yield: 10, sharpe_ratio: 1, operator_fee: 10, created_at: 0, ...o,
  });
  const pools = [
    pool(1, { total_asset_value: 9000 }),
    pool(2, { status: 1 }),
    pool(3, { total_asset_value: 0.001 }),
    pool(4, { status: 1, account_share: { shares_amount: 10, principal_amount: 50 } }),
    pool(5, { total_shares: 0 }),
    pool(6, { total_asset_value: 0 }),
  ];
  it('shows active pools with TVL and shares, pools with the viewer money and its own, money first', () => {
    expect(shownUserPools(pools, { ownPools: new Set([6]) }).map((p) => p.account_index)).toEqual([4, 1, 6]);
  });
  it('sorts by priority, then by the column, missing values last', () => {
    const row = (p: ListedPool, o: Partial<PoolRow> = {}): PoolRow => ({ pool: p, name: p.name, operator: '', tvl: p.total_asset_value, apr: 1, age: 0, deposits: 0, equity: 0, own: false, ...o });
    const rows = [
      row(pool(1), { apr: 5 }),
      row(pool(2), { apr: null }),
      row(pool(3), { own: true, apr: 1 }),
      row(pool(4), { deposits: 10, apr: 0 }),
      row(pool(5), { apr: 9 }),
      row(pool(6, { name: 'alpha' }), { name: 'alpha', apr: 7 }),
    ];
    expect(sortPoolRows(rows, { id: 'apr', desc: true }).map((r) => r.pool.account_index)).toEqual([4, 3, 5, 6, 1, 2]);
    expect(sortPoolRows(rows, { id: 'apr', desc: false }).map((r) => r.pool.account_index)).toEqual([4, 3, 1, 6, 5, 2]);
    expect(sortPoolRows(rows, { id: 'name', desc: false }).map((r) => r.pool.account_index)).toEqual([4, 3, 6, 1, 2, 5]);
  });
  it('APR hides below 1,000 TVL or during maintenance; equity counts the operator shares', () => {
    expect([aprShown(999.99, ''), aprShown(1000, ''), aprShown(5000, ' '), aprShown(5000, 'Down for maintenance')]).toEqual([false, true, true, false]);
    expect(viewerEquity(pool(1, { account_share: { shares_amount: 100, principal_amount: 1 } }), { ownPools: new Set(), operatorShares: new Map([[1, 150]]) })).toBe(1250);
  });
});
