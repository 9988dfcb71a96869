// The Account panel's figures: account value, cross margin usage, the margin (or, on a spot
// market, the balance) available to trade, and the cross leverage, each as the shared selectors
// derive them; and their texts.
import { selectAvailableToTrade, selectCrossInitialMarginUsage, selectCrossLeverage, selectCrossTotalAccountValue } from '../../core/state/account_selectors';
import { formatLeverage, formatPercent, formatUsd } from '../../core/state/calc/format';
import { selectAssetMeta, selectIsCurrentMarketSpot } from '../../core/state/market_selectors';
import { createAppSelector } from '../../core/state/selectors';

export interface AccountOverviewFigures {
  accountValue: number | null;
  /** initial margin requirement / account value, in percent (infinite when the value is negative) */
  crossMarginUsage: number | null;
  availableToTrade: number | null;
  /** the asset of the amount available on a spot market; null on a perpetual market (USD) */
  availableAsset: string | null;
  leverage: number | null;
}

export const selectAccountOverview = createAppSelector(
  'selectAccountOverview',
  [selectCrossTotalAccountValue, selectCrossInitialMarginUsage, selectAvailableToTrade, selectCrossLeverage, selectIsCurrentMarketSpot, selectAssetMeta],
  (accountValue, crossMarginUsage, availableToTrade, leverage, spot, asset): AccountOverviewFigures => ({
    accountValue,
    crossMarginUsage,
    availableToTrade,
    availableAsset: spot ? (asset?.symbol ?? null) : null,
    leverage,
  }),
);

const NONE = '-';

export interface AccountOverviewTexts {
  accountValue: string;
  crossMarginUsage: string;
  availableToTrade: string;
  leverage: string;
}

export function accountOverviewTexts(f: AccountOverviewFigures): AccountOverviewTexts {
  const usage = f.crossMarginUsage;
  return {
    accountValue: f.accountValue === null ? NONE : formatUsd(f.accountValue),
    crossMarginUsage: usage === null ? NONE : Number.isFinite(usage) ? formatPercent(usage / 100) : '∞',
    availableToTrade:
      f.availableToTrade === null ? NONE : f.availableAsset === null ? formatUsd(f.availableToTrade) : `${formatUsd(f.availableToTrade, { currency: false, digits: 2 })} ${f.availableAsset}`,
    leverage: f.leverage === null ? NONE : formatLeverage(f.leverage),
  };
}
