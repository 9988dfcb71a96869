import { describe, expect, it } from 'vitest';
import type { ListedAccount } from '../account_list';
import type { PublicPoolMetadata } from '../data_hooks';
import { accountEquity, boShareValue, operatorValue, poolsToLookUp, withLiveValues, withOperatorValue, type EquityInputs, type PoolLookup } from './equity';

const STAKING = 281474976624800;

function listed(fields: Partial<ListedAccount>): ListedAccount {
  return { index: 10, account_type: 0, total_asset_value: 0, assets: [], shares: [], pending_unlocks: [], bo_positions: [], ...fields } as unknown as ListedAccount;
}

const share = (pool: number, amount: number) => ({ public_pool_index: pool, shares_amount: amount, principal_amount: amount, entry_usdc: 0, entry_timestamp: 0 });

function pool(index: number, fields: Partial<PublicPoolMetadata> = {}): PublicPoolMetadata {
  return { account_index: index, total_shares: '100', total_asset_value: '1000', total_spot_value: '200', assets: [], ...fields } as PublicPoolMetadata;
}

function inputs(pools: [number, PoolLookup][] = [], extra: Partial<EquityInputs> = {}): EquityInputs {
  return { pools: new Map(pools), stakingPools: [], assetPrices: { 2: 0.5, 3: 1 }, boStats: {}, ...extra };
}

describe('equity of one account', () => {
  it('adds perps, spot, pool, staking and pending unstaked equity', () => {
    const account = listed({
      total_asset_value: 500,
      assets: [
        { asset_id: 3, balance: 10, margin_balance: 400 },
        { asset_id: 2, balance: 100, margin_balance: 20 },
        { asset_id: 42, balance: 7, margin_balance: 0 },
      ] as ListedAccount['assets'],
      shares: [share(5, 10), share(STAKING, 50)],
      pending_unlocks: [{ unlock_timestamp: 0, asset_index: 2, amount: 40 }],
    });
    const staking = pool(STAKING, { total_shares: '100', total_spot_value: '300', assets: [{ asset_id: 2, balance: '600' }] as PublicPoolMetadata['assets'] });
    const e = accountEquity(account, inputs([[5, pool(5)]], { stakingPools: [staking] }));
    expect(e).toMatchObject({
      perpsEquity: 500,
      spotEquity: 10 + 120 * 0.5,
      poolEquity: 0.1 * 1200,
      stakingAmount: 300,
      stakingEquity: 150,
      pendingUnstakedAmount: 40,
      pendingUnstakedEquity: 20,
      isPending: false,
    });
    expect(e.totalEquity).toBe(500 + 70 + 120 + 150 + 20);
  });

  it('leaves the total open while a pool loads, and counts a missing or empty pool as nothing', () => {
    const account = listed({ total_asset_value: 100, shares: [share(5, 10), share(6, 10), share(7, 10)] });
    const loading = accountEquity(account, inputs([[5, 'loading'], [6, pool(6)]]));
    expect(loading).toMatchObject({ poolEquity: null, totalEquity: null, isPending: true });
    const settled = accountEquity(account, inputs([[5, null], [6, pool(6, { total_shares: '0' })], [7, pool(7)]]));
    expect(settled).toMatchObject({ poolEquity: 120, totalEquity: 220, isPending: false });
  });

  it('has no spot or total equity when a held asset has no price', () => {
    const account = listed({ total_asset_value: 100, assets: [{ asset_id: 9, balance: 1, margin_balance: 0 }] as ListedAccount['assets'] });
    expect(accountEquity(account, inputs())).toMatchObject({ spotEquity: null, totalEquity: null, isPending: true });
    const empty = listed({ assets: [{ asset_id: 9, balance: 0, margin_balance: 0 }] as ListedAccount['assets'] });
    expect(accountEquity(empty, inputs()).spotEquity).toBe(0);
  });

  it('has no staking figures while the staking pools load', () => {
    expect(accountEquity(listed({}), inputs([], { stakingPools: null }))).toMatchObject({ stakingAmount: null, stakingEquity: null, totalEquity: null });
  });

  it('takes binary-option positions out of perps equity at cost and values them at the statistics', () => {
    const account = listed({ total_asset_value: 100, bo_positions: [{ market_id: 4, entry_quote: 30, avg_entry_price: 0.3, sign: 1, size: 100 }] });
    const e = accountEquity(account, inputs([], { boStats: { 4: { market_id: 4, mid_price: 0.45, status: 'active', outcome: 0 } } }));
    expect(e.perpsEquity).toBe(70);
    expect(e.boEquity).toBeCloseTo(45, 10);
  });

  it.each([
    ['long at the mid', 1, { status: 'active', mid_price: 0.41 }, 0.41],
    ['short at the complement of the mid', -1, { status: 'active', mid_price: 0.41 }, 0.59],
    ['won', 1, { status: 'settled', outcome: 2 }, 1],
    ['lost', -1, { status: 'settled', outcome: 2 }, 0],
    ['refunded', 1, { status: 'in-settlement', outcome: 0 }, 0.5],
    ['waiting for settlement at cost', 1, { status: 'waiting-for-settlement', mid_price: 0.9 }, 0.3],
    ['last trade without a mid', 1, { status: 'active', mid_price: 0, last_trade_price: 0.2 }, 0.2],
  ])('binary-option share value: %s', (_name, sign, stats, value) => {
    expect(boShareValue({ sign, avg_entry_price: 0.3 }, { market_id: 1, ...stats })).toBeCloseTo(value, 10);
  });
});

describe('live values, operator shares and look-ups', () => {
  it('recomputes the total from the live values', () => {
    const e = accountEquity(listed({ total_asset_value: 100 }), inputs());
    expect(withLiveValues(e, { perpsEquity: 150, spotEquity: 5, boEquity: 1 }).totalEquity).toBe(156);
  });

  it('adds the operator value of the pools a main account runs, and opens the total for an unpriced pool asset', () => {
    const pools = [
      listed({ index: 20, total_asset_value: 1000, pool_info: { operator_shares: 10, total_shares: 100 } as ListedAccount['pool_info'], assets: [{ asset_id: 2, balance: 200, margin_balance: 0 }] as ListedAccount['assets'] }),
      listed({ index: 21, total_asset_value: 1000, pool_info: { operator_shares: 0, total_shares: 100 } as ListedAccount['pool_info'] }),
    ];
    expect(operatorValue(pools, { 2: 0.5 })).toBe(110);
    expect(operatorValue(pools, {})).toBeNull();
    const e = accountEquity(listed({ total_asset_value: 100 }), inputs());
    expect(withOperatorValue(e, 110)).toMatchObject({ poolEquity: 110, totalEquity: 210 });
    expect(withOperatorValue(e, null)).toMatchObject({ poolEquity: null, totalEquity: null, isPending: true });
  });

  it('looks up every pool of the shares once, but not the staking pool', () => {
    const accounts = [listed({ shares: [share(5, 1), share(STAKING, 1)] }), listed({ shares: [share(5, 2), share(3, 1)] })];
    expect(poolsToLookUp(accounts, STAKING)).toEqual([3, 5]);
  });
});
