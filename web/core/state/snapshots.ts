// Built-in reference data the store starts from, so that markets, assets and tokens can be drawn
// before any request returns. Each snapshot has the shape of the REST answer it stands for.
// The market, asset and token collections are still empty here; the generated copies of the
// exchange's answers replace them.
import type {
  AssetDetailsResult,
  FeeTiersResult,
  Layer1BasicInfoResult,
  OrderBookDetails,
  SystemConfigResult,
  TokenlistResult,
} from '../rest';

export const assetDetailsSnapshot: AssetDetailsResult = { code: 200, asset_details: [] };

export const orderBookDetailsSnapshot: OrderBookDetails = {
  code: 200,
  order_book_details: [],
  spot_order_book_details: [],
};

export const tokenListSnapshot: TokenlistResult = { code: 200, tokens: [] };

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

export const l1InfoSnapshot: Layer1BasicInfoResult = {
  code: 200,
  l1_providers: [{ chainId: 1, networkId: 1, latestBlockNumber: 0 }],
  l1_providers_health: true,
  validator_info: [],
  contract_addresses: [],
  latest_l1_generic_block: 0,
  latest_l1_governance_block: 0,
  latest_l1_desert_block: 0,
};

export const feeTiersSnapshot: FeeTiersResult = { user_tiers: [], bo_tiers: [], staking_tiers: [] };

export const wendmarkFeeTiersSnapshot: FeeTiersResult = { user_tiers: [], bo_tiers: [], staking_tiers: [] };
