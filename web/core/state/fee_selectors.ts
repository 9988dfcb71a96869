// Fee tiers and fees: the exchange's fee-tier table (the edition's built-in one until it answers),
// its configuration and display rows, the session's fee ticks, the current market's fees, staked
// QRV and the progress through the premium tiers.
import { environmentName } from '../editions/edition';
import { builtInTierLimits } from './constants/tiers';
import { formatPercent, numberFormatter } from './calc/format';
import { accountFee, feeTierConfig, tierProgressByName, tierProgressByStake, type FeeTicks, type FeeTierRow } from './calc/fees';
import { selectCurrentMarket } from './market_selectors';
import { builtInFeeTiers } from './snapshots';
import { createAppSelector, type SelectorArgs } from './selectors';
import type { AppState } from './slices';

const env = () => environmentName();

export const selectFeeTiers = createAppSelector('selectFeeTiers', [(s) => s.feeTiers, env], (live, e) => live ?? builtInFeeTiers(e));

export const selectFeeTierConfigs = createAppSelector('selectFeeTierConfigs', [selectFeeTiers, env], (table, e) => {
  const limits = builtInTierLimits(e);
  return feeTierConfig(table, limits, e) ?? feeTierConfig(builtInFeeTiers(e), limits, e);
});

export interface FeeTierDisplayRow {
  key: string;
  stakedQrv: string;
  minVolume: string;
  rateLimit: string;
  discountPercent: string;
  makerFee: string;
  takerFee: string;
  takerLatency: string;
  latencyImprovement: string;
  maxSubAccounts: number;
}

function displayRow(row: FeeTierRow): FeeTierDisplayRow {
  const count = numberFormatter({ maximumFractionDigits: 0 });
  return {
    key: row.key,
    stakedQrv: count.format(row.stakedQrv),
    minVolume: count.format(row.minVolume),
    rateLimit: count.format(row.rateLimit),
    discountPercent: row.discountPercent,
    makerFee: formatPercent(row.maker, 4, 4),
    takerFee: formatPercent(row.taker, 4, 4),
    takerLatency: row.takerLatency,
    latencyImprovement: row.latencyImprovement,
    maxSubAccounts: row.maxSubAccounts,
  };
}

export const selectFeeTiersData = createAppSelector('selectFeeTiersData', [selectFeeTierConfigs], (config) =>
  config ? { standard: displayRow(config.standard), plus: displayRow(config.plus), premium: config.premium.map(displayRow) } : null,
);

export const selectFeeTicks = createAppSelector('selectFeeTicks', [(s) => s.accountLimits], (limits): FeeTicks | null => {
  if (!limits || typeof limits.current_taker_fee_tick !== 'number' || typeof limits.current_maker_fee_tick !== 'number') return null;
  return { takerFeeTick: limits.current_taker_fee_tick, makerFeeTick: limits.current_maker_fee_tick };
});

export const selectAccountFee = createAppSelector(
  'selectAccountFee',
  [selectFeeTicks, selectFeeTierConfigs, (s) => s.userTierName, (s) => s.userTier],
  (ticks, config, name, tier) => accountFee(ticks, config, name, tier),
);

export interface MarketFees {
  makerFee: number;
  takerFee: number;
}

export const selectCurrentMarketFees = createAppSelector('selectCurrentMarketFees', [selectAccountFee, selectCurrentMarket], (fee, market): MarketFees => ({
  makerFee: market?.is_maker_fee_enabled && fee ? fee.maker : 0,
  takerFee: market?.is_taker_fee_enabled && fee ? fee.taker : 0,
}));

/** The current market's taker fee as a fraction. */
export const selectCurrentMarketTakerFee = (state: AppState): number => selectCurrentMarketFees(state).takerFee;

const qrv = (value: string | null | undefined) => {
  const n = Number(value);
  return value === undefined || value === null || value === '' || !Number.isFinite(n) ? 0 : n;
};

export const selectEffectiveQrv = createAppSelector('selectEffectiveQrv', [(s) => s.accountLimits], (l) => qrv(l?.effective_qrv_stakes));
export const selectLeasedQrv = createAppSelector('selectLeasedQrv', [(s) => s.accountLimits], (l) => qrv(l?.leased_qrv));
export const selectTotalEffectiveQrv = createAppSelector('selectTotalEffectiveQrv', [selectEffectiveQrv, selectLeasedQrv], (a, b) => a + b);

const isPremium = (s: AppState) => s.userTier === 'premium';

/** Premium sessions only: where the staked amount (argument `amount`) stands among the premium rows. */
export const selectTierProgressByStake = createAppSelector(
  'selectTierProgressByStake',
  [isPremium, selectFeeTierConfigs, (_s: AppState, a?: SelectorArgs) => Number(a?.amount ?? 0)],
  (premium, config, amount) => (premium && config ? tierProgressByStake(config.premium, amount) : null),
);

/** Premium sessions only: the premium row of the session's tier name and the next. */
export const selectTierProgressByName = createAppSelector(
  'selectTierProgressByName',
  [isPremium, selectFeeTierConfigs, (s) => s.userTierName],
  (premium, config, name) => (premium && config ? tierProgressByName(config.premium, name) : null),
);
