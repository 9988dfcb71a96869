import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../init/init_common_package';
import type { AccountLimits, FeeTiersResult } from '../rest';
import { feeTierConfig, improvementText, tierProgressByStake } from './calc/fees';
import { MAIN_TIER_LIMITS } from './constants/tiers';
import {
  selectCurrentMarketFees,
  selectFeeTierConfigs,
  selectFeeTiersData,
  selectTierProgressByName,
  selectTierProgressByStake,
  selectTotalEffectiveQrv,
} from './fee_selectors';
import { feeTiersSnapshot } from './snapshots';
import { initCoreForTest } from './testing/core_services';
import { perpsMarket, stateWith } from './testing/fixtures';
import type { AppState } from './slices';

beforeEach(() => initCoreForTest());
afterEach(resetCommonPackageForTests);

type TierRecord = FeeTiersResult['user_tiers'][number];
const tier = (name: string, maker: number, taker: number, stake: number, fields: Partial<TierRecord> = {}): TierRecord => ({
  name,
  level: 1,
  maker_fee_ticks: maker,
  taker_fee_ticks: taker,
  required_qrv_stakes: String(stake),
  required_volume: '0',
  twap_fee_ticks: 0,
  taker_latency_ms: 140,
  send_tx_rate_limit: 0,
  max_sub_accounts: 0,
  ...fields,
});
const table = (...user_tiers: TierRecord[]): FeeTiersResult => ({ user_tiers, bo_tiers: [], staking_tiers: [] });

const market = perpsMarket(1, 'BTC');
function session(fields: Partial<AppState>): AppState {
  return stateWith({ perpsOrderBookMetas: { 1: market }, tokens: [], currentMarketId: 1, ...fields });
}

describe('fee-tier configuration', () => {
  it('orders premium rows by requirement, shows discounts against the base row and falls back to built-in limits', () => {
    const config = feeTierConfig(
      table(
        tier('premium_2', 39, 273, 3000, { taker_latency_ms: 105, send_tx_rate_limit: 9 }),
        tier('standard', 0, 0, 0, { twap_fee_ticks: undefined as unknown as number, taker_latency_ms: undefined as unknown as number }),
        tier('premium', 40, 280, 0),
        tier('plus', 50, 50, 0),
        tier('premium_9', 1, 1, 1),
      ),
      MAIN_TIER_LIMITS,
    );
    expect(config?.premium.map((r) => r.key)).toEqual(['premium', 'premium_2']);
    expect(config?.premium[0].discountPercent).toBe('-');
    expect(config?.premium[1]).toMatchObject({ discountPercent: '2.5%', latencyImprovement: '25%', rateLimit: 9, takerLatency: '105ms', maker: 0.000039 });
    expect(config?.standard).toMatchObject({ discountPercent: '-', twap: 0.0001, takerLatency: '300ms', rateLimit: 40, maxSubAccounts: 4 });
    expect(config?.plus).toMatchObject({ latencyImprovement: '-', maxSubAccounts: 16 });
  });

  it('has no configuration without standard, plus and a premium tier', () => {
    expect(feeTierConfig(table(tier('standard', 0, 0, 0), tier('plus', 50, 50, 0)), MAIN_TIER_LIMITS)).toBeNull();
  });

  it.each([
    [39, 40, '2.5%'],
    [40, 40, '-'],
    [41, 40, '-'],
    [1, 3, '66.67%'],
  ])('discount of %s ticks against %s: %s', (value, base, text) => {
    expect(improvementText(value, base)).toBe(text);
  });

  it('places a stake among the premium rows', () => {
    const rows = feeTierConfig(feeTiersSnapshot, MAIN_TIER_LIMITS)!.premium;
    expect(tierProgressByStake(rows, 0)).toMatchObject({ currentIndex: 0, nextIndex: 1 });
    expect(tierProgressByStake(rows, 10_000)).toMatchObject({ currentIndex: 3, nextIndex: 4 });
    expect(tierProgressByStake(rows, 1e9)).toMatchObject({ currentIndex: 7, nextIndex: 7 });
  });
});

describe('the fees a session pays', () => {
  const limits = (maker: number, taker: number) => ({ current_maker_fee_tick: maker, current_taker_fee_tick: taker }) as AccountLimits;

  it.each([
    ['before feeTiers a premium_3 session pays the built-in row', { userTier: 'premium', userTierName: 'premium_3' }, 0.000036, 0.000252],
    ['fee ticks of accountLimits win over the name', { userTierName: 'premium_3', accountLimits: limits(10, 20) }, 0.00001, 0.00002],
    ['no name pays standard', {}, 0, 0],
    ['a premium session without a name pays the base premium row', { userTier: 'premium' }, 0.00004, 0.00028],
    ['plus', { userTierName: 'plus' }, 0.00005, 0.00005],
  ] as const)('%s', (_name, fields, maker, taker) => {
    expect(selectCurrentMarketFees(session(fields as Partial<AppState>))).toEqual({ makerFee: maker, takerFee: taker });
  });

  it('charges the base premium row for a premium name missing from the table', () => {
    const live = table(tier('standard', 0, 0, 0), tier('plus', 50, 50, 0), tier('premium', 40, 280, 0), tier('premium_1', 39, 273, 1000));
    const fees = selectCurrentMarketFees(session({ feeTiers: live, userTier: 'premium', userTierName: 'premium_3' }));
    expect(fees).toEqual({ makerFee: 0.00004, takerFee: 0.00028 });
  });

  it('charges no taker fee where the market disables it', () => {
    const state = session({ perpsOrderBookMetas: { 1: { ...market, is_taker_fee_enabled: false } }, accountLimits: limits(10, 20) });
    expect(selectCurrentMarketFees(state)).toEqual({ makerFee: 0.00001, takerFee: 0 });
  });

  it('falls back to the built-in table when the live one has no usable configuration', () => {
    const state = session({ feeTiers: table(tier('standard', 0, 0, 0)) });
    expect(selectFeeTierConfigs(state)?.premium).toHaveLength(8);
  });

  it('shows fee rates with exactly 4 fraction digits', () => {
    const data = selectFeeTiersData(session({}));
    expect(data?.premium[3]).toMatchObject({ makerFee: '0.0036%', takerFee: '0.0252%', stakedQrv: '10,000', rateLimit: '7,000' });
  });

  it('tracks progress for premium sessions only', () => {
    expect(selectTierProgressByName(session({ userTier: 'premium', userTierName: 'premium_2' }))).toMatchObject({ currentIndex: 2, nextIndex: 3 });
    expect(selectTierProgressByName(session({ userTier: 'plus', userTierName: 'plus' }))).toBeNull();
    expect(selectTierProgressByStake(session({ userTier: 'premium' }), { amount: 3000 })).toMatchObject({ currentIndex: 2 });
  });

  it('adds effective and leased QRV, 0 when absent', () => {
    expect(selectTotalEffectiveQrv(session({ accountLimits: { effective_qrv_stakes: '1500.5', leased_qrv: '100' } as AccountLimits }))).toBe(1600.5);
    expect(selectTotalEffectiveQrv(session({}))).toBe(0);
  });
});
