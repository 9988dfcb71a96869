import Decimal from 'decimal.js';
import { describe, expect, it } from 'vitest';
import {
  DAY_MS,
  latencyQualifiedQrv,
  leaseFee,
  leaseMessage,
  leaseRemaining,
  maxStakeShares,
  qrvNeededForNextTier,
  rewardCards,
  stakeMessage,
  stakeShares,
  stakingSharePrice,
  stakingTxQrv,
  unlockProgress,
  unstakeMessage,
  unstakePlan,
  unstakeShares,
} from './model';

const D = (v: Decimal.Value) => new Decimal(v);
const NOW = Date.UTC(2026, 11, 14);

describe('stake', () => {
  // 0.001 QRV a share
  const price = stakingSharePrice('1000000', '1000000000')!;

  it.each([
    // amount, spot QRV available, shares sent, message
    ['100', '500', '100000', null],
    ['0.0005', '500', '1', 'min_stake'], // half a share rounds up
    ['0.0004', '500', '0', 'min_stake'],
    ['1.99', '500', '1990', 'min_stake'],
    ['500.004', '500', '500000', null], // within the cent; the maximum caps the shares
    ['500.01', '500', '500000', 'insufficient_funds'],
  ])('%s QRV with %s available sends %s shares (%s)', (amount, available, shares, message) => {
    const max = maxStakeShares(price, available);
    expect(stakeShares(amount, price, max).toString()).toBe(shares);
    expect(stakeMessage(amount, available)?.key ?? null).toBe(message);
  });

  it('has no price (and so no maximum) while the pool is unknown or empty', () => {
    expect(stakingSharePrice(null, '10')).toBeNull();
    expect(stakingSharePrice('10', '0')).toBeNull();
    expect(maxStakeShares(null, '100').toString()).toBe('0');
  });
});

describe('unstake', () => {
  const price = D('0.001');

  it.each([
    // held shares, QLP principal (USDC), held value, backing, locked shares, available, all only
    ['1000000', '5000', '1000', '500', '500000', '500', false], // 5,000 USDC in QLP keeps 500 QRV
    ['1000000', '0', '1000', '0', '0', '1000', false],
    ['1500', '0', '1.5', '0', '0', '1.5', true], // 1.5 available: only "unstake all"
    ['501500', '5000', '501.5', '500', '500000', '1.5', true],
    ['400000', '5000', '400', '500', '400000', '0', true], // backing beyond the holding
    ['1000000', '0.05', '1000', '0.01', '10', '999.99', false], // backing rounded up to the cent
  ])('%s shares with %s USDC in the liquidity pool', (held, principal, value, backing, locked, available, allOnly) => {
    const plan = unstakePlan({ heldShares: held, price, qlpPrincipal: principal });
    expect([plan.heldValue.toString(), plan.backing.toString(), plan.lockedShares.toString(), plan.available.toString(), plan.unstakeAllOnly]).toEqual([
      value,
      backing,
      locked,
      available,
      allOnly,
    ]);
  });

  it('"unstake all" and "Max" burn only the shares that do not back the liquidity pool; amounts round half up', () => {
    const plan = unstakePlan({ heldShares: '1000000', price, qlpPrincipal: '5000' });
    expect(unstakeShares(null, price, plan, true).toString()).toBe('500000');
    expect(unstakeShares('500', price, plan, false).toString()).toBe('500000');
    expect(unstakeShares('100.0005', price, plan, false).toString()).toBe('100001');
    const allOnly = unstakePlan({ heldShares: '501500', price, qlpPrincipal: '5000' });
    expect(unstakeShares(null, price, allOnly, false).toString()).toBe('1500');
    const none = unstakePlan({ heldShares: '400000', price, qlpPrincipal: '5000' });
    expect(unstakeShares(null, price, none, false).toString()).toBe('0');
  });

  it.each([
    ['500.01', 'insufficient_funds'],
    ['1.5', 'min_unstake_amount'],
    ['0', null],
    ['2', null],
  ])('an unstake of %s shows %s', (amount, key) => {
    expect(unstakeMessage(amount, unstakePlan({ heldShares: '1000000', price, qlpPrincipal: '5000' }))?.key ?? null).toBe(key);
  });
});

describe('staking activity', () => {
  // 1.5 QRV per share: the pool has grown since its first stakes
  const price = new Decimal('1.5');
  it.each([
    ['{"StakingPoolIndex":1,"ShareAmount":100000}', price, '150000'],
    ['{"ShareAmount":"50000"}', price, '75000'],
    ['{"ShareAmount":3}', new Decimal('0.333333'), '0.999999'],
    ['{"ShareAmount":100}', null, null],
    ['{"StakingPoolIndex":1}', price, null],
    ['{"ShareAmount":"many"}', price, null],
    ['not json', price, null],
    ['null', price, null],
  ] as const)('%s at %s QRV per share moved %s QRV', (info, p, qrv) => {
    expect(stakingTxQrv(info, p)?.toFixed() ?? null).toBe(qrv);
  });
});

describe('pending unlocks', () => {
  const lockup = 3 * DAY_MS;
  it.each([
    [2.2 * DAY_MS, 3, 26.67],
    [3 * DAY_MS, 3, 0],
    [5 * DAY_MS, 5, 0], // beyond the lockup: clamped
    [0, 0, 100],
    [-DAY_MS, 0, 100],
    [1, 1, 100],
  ])('an unlock %d ms away shows %d days and %d %%', (away, days, progress) => {
    const u = unlockProgress(NOW + away, NOW, lockup);
    expect(u.daysLeft).toBe(days);
    expect(u.progress).toBeCloseTo(progress, 2);
  });
});

describe('leases', () => {
  it.each([
    // amount, rate %, days, fee in base units (6 decimals), message
    ['10000', '5', 30, 41_666_666n, null],
    ['2400', '2.5', 30, 5_000_000n, null],
    ['240', '2.5', 30, 500_000n, 'lease_minimum_fee'], // 0.5 QRV
    ['0', '5', 30, 0n, null],
    ['1000000', '5', 360, 50_000_000_000n, 'insufficient_balance'],
    ['10000', '4.995', 30, 41_666_666n, null], // the rate rounds to hundredths of a percent
  ])('%s QRV at %s %% for %d days costs %d', (amount, rate, days, fee, message) => {
    const f = leaseFee(amount, rate, days, 6);
    expect(f).toBe(fee);
    expect(leaseMessage(amount, f, 1_000_000_000n, 6)?.key ?? null).toBe(message);
  });

  it('refuses what is no amount', () => {
    expect(leaseFee('abc', '5', 30, 6)).toBeNull();
    expect(leaseFee('-1', '5', 30, 6)).toBeNull();
  });

  it.each([
    [{ start: NOW - 10 * DAY_MS, end: NOW + 20 * DAY_MS, status: 'leased' as const }, { over: false, unit: 'days', count: 20, low: false }],
    [{ start: NOW - 27 * DAY_MS, end: NOW + 3 * DAY_MS, status: 'leased' as const }, { over: false, unit: 'days', count: 3, low: true }],
    [{ start: NOW - 30 * DAY_MS, end: NOW + 5 * 3_600_000, status: 'leased' as const }, { over: false, unit: 'hours', count: 5, low: true }],
    [{ start: NOW - 30 * DAY_MS, end: NOW + 10_000, status: 'waiting_fee' as const }, { over: false, unit: 'minutes', count: 1, low: true }],
    [{ start: NOW - 30 * DAY_MS, end: NOW + DAY_MS, status: 'canceled' as const }, { over: true }],
    [{ start: NOW - 30 * DAY_MS, end: NOW, status: 'leased' as const }, { over: true }],
  ])('remaining of %o', (lease, expected) => {
    expect(leaseRemaining(lease, NOW)).toMatchObject(expected);
  });
});

describe('reward cards', () => {
  const lease = (qrv: number, days: number, status: 'leased' | 'expired' = 'leased') => ({ lease_amount: String(qrv * 1e6), end: NOW + days * DAY_MS, status });

  it.each([
    ['staked alone', 500_000, [], true],
    ['a lease ending in 90 days', 400_000, [lease(100_000, 90)], true],
    ['a lease ending in 89 days', 400_000, [lease(100_000, 89)], false],
    ['an expired lease', 400_000, [lease(100_000, 200, 'expired')], false],
  ])('the latency card: %s', (_name, staked, leases, eligible) => {
    const qualified = latencyQualifiedQrv(staked, leases, NOW, 6);
    const latency = rewardCards({ totalEffectiveQrv: staked + 100_000, stakedQrvByAccount: staked, latencyQualifiedQrv: qualified }).find((c) => c.card === 'latency')!;
    expect(latency.eligible).toBe(eligible);
  });

  it('each card measures its own amount against its minimum', () => {
    const cards = rewardCards({ totalEffectiveQrv: 999, stakedQrvByAccount: 0.5, latencyQualifiedQrv: 0 });
    expect(cards.map((c) => [c.card, c.eligible])).toEqual([
      ['borrowing', true],
      ['qlp', false],
      ['discount', false],
      ['latency', false],
    ]);
  });
});

describe('the QRV a lease still needs for the next tier', () => {
  it.each([
    ['10000', '2500', '5000', '2500'],
    ['10000', '2500', null, '7500'],
    ['10000', '2500', '', '7500'],
    ['10000', '9000.5', '999.5', '0'],
    ['10000', '12000', '1', '0'], // past the tier: never negative
  ])('next tier at %s, effective %s, amount %s: %s', (next, effective, amount, needed) => {
    expect(qrvNeededForNextTier(next, effective, amount).toString()).toBe(needed);
  });
});
