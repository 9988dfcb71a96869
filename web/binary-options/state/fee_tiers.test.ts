import { describe, expect, it } from 'vitest';
import { boFeeSchedule, discountPercent, feePercentText, feeTierRows } from './fee_tiers';

describe('fee tiers', () => {
  it('staking 0.8, tier 0.5, market fee 2 % at 30 cents: taker 0.56 % and a 60 % discount', () => {
    const [row] = feeTierRows({ tiers: [{ name: 'bo_1', required_volume: '0', fee_rate: '0.5' }], stakingRate: '0.8', marketTakerFeePercent: '2', marketMakerFeePercent: '0', priceCents: 30 });
    expect(feePercentText(row.taker)).toBe('0.56%');
    expect(row.discount).toBe(60);
    expect(row.maker).toBe(0);
  });

  it('volume labels, the account tier and tiers without a discount', () => {
    const tiers = [
      { name: 'bo_1', required_volume: '0', fee_rate: '1' },
      { name: 'bo_2', required_volume: '1000000', fee_rate: '0.9' },
      { name: 'bo_3', required_volume: '5000000', fee_rate: '0.75' },
    ];
    const rows = feeTierRows({ tiers, stakingRate: '1', marketTakerFeePercent: '2', marketMakerFeePercent: '1', priceCents: 50, accountTierName: 'bo_2' });
    expect(rows.map((r) => [r.volumeSign, r.volume, r.discount, r.isAccountTier])).toEqual([
      ['≤', '1000000', null, false],
      ['>', '1000000', 10, true],
      ['>', '5000000', 25, false],
    ]);
    expect(rows.map((r) => feePercentText(r.taker))).toEqual(['1%', '0.9%', '0.75%']);
    expect(feePercentText(rows[2].maker)).toBe('0.375%');
  });

  it.each([
    ['0.8', 20],
    ['0.3333', 66.67],
    ['1', 0],
    ['x', null],
  ])('a staking rate of %s is a discount of %s %%', (rate, discount) => {
    expect(discountPercent(rate)).toBe(discount);
  });
});

describe('the account in the fee schedule', () => {
  const tiers = {
    bo_tiers: [
      { name: 'bo_1', required_volume: '0', fee_rate: '1' },
      { name: 'bo_2', required_volume: '1000000', fee_rate: '0.5' },
      { name: 'bo_3', required_volume: '5000000', fee_rate: '0' },
    ],
    staking_tiers: [
      { name: 's1', required_qrv_stakes: '10000', fee_rate: '0.9' },
      { name: 's2', required_qrv_stakes: '100000', fee_rate: '0.8' },
    ],
  };
  it('the no-stake tier comes first', () => {
    const s = boFeeSchedule(tiers, null);
    expect(s.stakingTiers.map((t) => [t.required_qrv_stakes, t.fee_rate])).toEqual([['0', '1'], ['10000', '0.9'], ['100000', '0.8']]);
  });
  it.each([
    ['unknown account: tier 0, no stake', null, 0, 0],
    ['bo_2 at 0.4 = 0.5 x 0.8', { bo_user_tier_name: 'bo_2', bo_fee_rate: '0.4' }, 1, 2],
    ['bo_2 at 0.43: nearest 0.9 (0.86) beats 0.8 (0.8)', { bo_user_tier_name: 'bo_2', bo_fee_rate: '0.43' }, 1, 1],
    ['a tie between 1 and 0.9 takes the first', { bo_user_tier_name: 'bo_1', bo_fee_rate: '0.95' }, 0, 0],
    ['an unknown tier name reads as tier 0', { bo_user_tier_name: 'vip', bo_fee_rate: '0.8' }, 0, 2],
    ['a volume tier rate of 0: no staking tier', { bo_user_tier_name: 'bo_3', bo_fee_rate: '0' }, 2, 0],
  ] as const)('%s', (_, limits, volume, staking) => {
    const s = boFeeSchedule(tiers, limits);
    expect([s.volumeTierIndex, s.stakingTierIndex]).toEqual([volume, staking]);
  });
});
