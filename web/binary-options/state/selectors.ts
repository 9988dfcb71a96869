// Store selectors of the account's binary-options positions, equity and fee multipliers.
import type { StoredBoPosition, StoredTrade } from '../../core/state/types';
import { argAccountIndex, createAppSelector, EMPTY_MAP } from '../../core/state/selectors';
import { boFeeSchedule, type BOStakingTier, type BOVolumeTier } from './fee_tiers';
import { boAccountFeeRates } from './valuation';

/** The selected account's positions with a size, by market. */
export const selectBOPositions = createAppSelector(
  'selectBOPositions',
  [(s, a) => s.accounts[argAccountIndex(s, a)]?.boPositions],
  (positions): Readonly<Record<number, StoredBoPosition>> => {
    if (!positions) return EMPTY_MAP;
    const out: Record<number, StoredBoPosition> = {};
    for (const [id, p] of Object.entries(positions)) if (p && p.size !== 0) out[Number(id)] = p;
    return out;
  },
);

export const selectBOPositionCount = createAppSelector('selectBOPositionCount', [selectBOPositions], (p) => Object.keys(p).length);

export const selectBOAccountFeeRates = createAppSelector('selectBOAccountFeeRates', [(s) => s.accountLimits], (limits) => boAccountFeeRates(limits));

export const selectBOAccountFeeRate = createAppSelector('selectBOAccountFeeRate', [selectBOAccountFeeRates], (r) => r.taker);

/** The selected account's binary-options trades by market, as the stream delivered them. */
export const selectBOTrades = createAppSelector(
  'selectBOTrades',
  [(s, a) => s.accounts[argAccountIndex(s, a)]?.boTrades],
  (trades): Readonly<Record<number, readonly StoredTrade[]>> => trades ?? EMPTY_MAP,
);

type FeeTierLists = { bo_tiers?: readonly BOVolumeTier[]; staking_tiers?: readonly BOStakingTier[] } | null;

/** The volume and staking tiers with the account's place in each. */
export const selectBOFeeSchedule = createAppSelector('selectBOFeeSchedule', [(s) => s.feeTiers as FeeTierLists, (s) => s.accountLimits], (tiers, limits) =>
  boFeeSchedule(tiers, limits as { bo_user_tier_name?: string | null; bo_fee_rate?: string | number | null } | null),
);
