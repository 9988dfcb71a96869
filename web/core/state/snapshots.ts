// Built-in reference data the store starts from, so that markets, assets and tokens can be drawn
// before any request returns. Each snapshot has the shape of the REST answer it stands for; the
// markets, assets and tokens are generated (./gen), the rest is written here.
import type { FeeTiersResult, Layer1BasicInfoResult, SystemConfigResult } from '../rest';
import { ASSET_DETAILS_SNAPSHOT, ORDER_BOOK_DETAILS_SNAPSHOT, TOKEN_LIST_SNAPSHOT } from './generated/snapshots.gen';
import { isWendmarkEdition } from '../editions/edition';
import { TESTBED_L1_CONTRACTS } from './constants/testbed_l1';

export const assetDetailsSnapshot = ASSET_DETAILS_SNAPSHOT;
export const orderBookDetailsSnapshot = ORDER_BOOK_DETAILS_SNAPSHOT;
export const tokenListSnapshot = TOKEN_LIST_SNAPSHOT;

export const systemConfigSnapshot: SystemConfigResult = {
  code: 200,
  liquidity_pool_index: 281474976710654,
  staking_pool_index: 281474976624800,
  funding_fee_rebate_account_index: 713888,
  market_maker_incentive_account_index: 723106,
  fee_collector_account_index: 281474976496476,
  liquidity_pool_cooldown_period: 300000,
  staking_pool_lockup_period: 259200000,
  max_integrator_spot_taker_fee: 10000,
  max_integrator_spot_maker_fee: 10000,
  max_integrator_perps_taker_fee: 1000,
  max_integrator_perps_maker_fee: 1000,
};

// The built-in layer-1 record names the testbed's contracts, so that the L1 contract page works with
// the REST interface down.
export const l1InfoSnapshot: Layer1BasicInfoResult = {
  code: 200,
  l1_providers: [{ chainId: 1, networkId: 1, latestBlockNumber: 0 }],
  l1_providers_health: true,
  validator_info: [],
  contract_addresses: [
    { name: 'ZkQuarvelContract', address: TESTBED_L1_CONTRACTS.rollup },
    { name: 'USDCContract', address: TESTBED_L1_CONTRACTS.usdc },
    { name: 'L1CoreMessagingContract', address: TESTBED_L1_CONTRACTS.messaging },
  ],
  latest_l1_generic_block: 0,
  latest_l1_governance_block: 0,
  latest_l1_desert_block: 0,
};

type UserTierRow = FeeTiersResult['user_tiers'][number];

/** [name, level, maker ticks, taker ticks, required stake or volume, taker latency ms, rate limit, sub-accounts] */
type TierRow = readonly [string, number, number, number, number, number, number, number];

function userTiers(rows: readonly TierRow[], by: 'stake' | 'volume'): UserTierRow[] {
  return rows.map(([name, level, maker, taker, required, latency, rateLimit, subAccounts]) => ({
    name,
    level,
    maker_fee_ticks: maker,
    taker_fee_ticks: taker,
    required_qrv_stakes: by === 'stake' ? String(required) : '0',
    required_volume: by === 'volume' ? String(required) : '0',
    twap_fee_ticks: name === 'standard' ? 100 : 0,
    taker_latency_ms: latency,
    send_tx_rate_limit: rateLimit,
    max_sub_accounts: subAccounts,
  }));
}

/** Main edition: premium levels by staked QRV. */
export const feeTiersSnapshot: FeeTiersResult = {
  user_tiers: userTiers(
    [
      ['standard', 1, 0, 0, 0, 300, 40, 4],
      ['plus', 2, 50, 50, 0, 300, 4000, 16],
      ['premium', 4, 40, 280, 0, 140, 4000, 64],
      ['premium_1', 4, 39, 273, 1000, 140, 5000, 64],
      ['premium_2', 4, 38, 266, 3000, 140, 6000, 64],
      ['premium_3', 4, 36, 252, 10000, 140, 7000, 64],
      ['premium_4', 4, 34, 238, 30000, 140, 8000, 64],
      ['premium_5', 4, 32, 224, 100000, 140, 12000, 64],
      ['premium_6', 4, 30, 210, 300000, 140, 24000, 64],
      ['premium_7', 4, 28, 196, 500000, 140, 72000, 64],
    ],
    'stake',
  ),
  bo_tiers: (
    [
      [0, 1],
      [5000, 0.95],
      [25000, 0.9],
      [100000, 0.85],
      [250000, 0.8],
      [500000, 0.75],
      [1000000, 0.7],
      [2000000, 0.6],
    ] as const
  ).map(([volume, rate], i) => ({ name: `bo_${i}`, required_volume: String(volume), fee_rate: String(rate) })),
  staking_tiers: (
    [
      [1000, 0.975],
      [3000, 0.95],
      [10000, 0.9],
      [30000, 0.85],
      [100000, 0.8],
      [300000, 0.75],
      [500000, 0.7],
    ] as const
  ).map(([stake, rate], i) => ({ name: `level${i + 1}`, required_qrv_stakes: String(stake), fee_rate: String(rate) })),
};

/** Wendmark edition: premium levels by 30-day volume, 8 sub-accounts for every tier. */
export const wendmarkFeeTiersSnapshot: FeeTiersResult = {
  user_tiers: userTiers(
    [
      ['standard', 1, 0, 0, 0, 300, 40, 8],
      ['plus', 2, 150, 150, 0, 300, 8000, 8],
      ['premium', 3, 120, 350, 0, 200, 4000, 8],
      ['premium_1', 3, 117, 341, 1_000_000, 195, 5000, 8],
      ['premium_2', 3, 114, 333, 10_000_000, 190, 6000, 8],
      ['premium_3', 3, 108, 315, 20_000_000, 180, 7000, 8],
      ['premium_4', 3, 102, 298, 50_000_000, 170, 8000, 8],
      ['premium_5', 3, 96, 280, 200_000_000, 160, 12000, 8],
      ['premium_6', 3, 84, 245, 500_000_000, 150, 24000, 8],
    ],
    'volume',
  ),
  bo_tiers: [],
  staking_tiers: [],
};

/** The edition's built-in fee-tier table: the fallback until the exchange's `feeTiers` answer. */
export function builtInFeeTiers(env?: string | null): FeeTiersResult {
  return isWendmarkEdition(env) ? wendmarkFeeTiersSnapshot : feeTiersSnapshot;
}
