// Who the analytics events belong to: whenever the selected account's L1 address, account type or
// index changes (and there is an address), the facade identifies the user with a snapshot of the
// display preferences.
import { useEffect } from 'react';
import { useAppState } from '../../core/state/app_state';
import type { Preferences } from '../../core/state/preferences';
import { Analytics, type AccountTypeLabel, type AnalyticsFacade } from './index';

/** The two layout preferences the snapshot carries (the layout store passes them in). */
export interface LayoutSnapshotSource {
  actionFormDisplayMode: unknown;
  orderBookAskBidRatio: unknown;
}

export function analyticsPreferenceSnapshot(preferences: Preferences, layout: LayoutSnapshotSource | null): Record<string, unknown> {
  return {
    showMarks: preferences.showBuySellMarks,
    showOrderLines: preferences.showOrderLines,
    showPositionLine: preferences.showPositionLine,
    showLiquidationLine: preferences.showLiquidationLine,
    showMarkPriceLine: preferences.showMarkPriceChartLine,
    orderbookFlashAnimation: preferences.orderbookFlashAnimation,
    orderFilledSound: preferences.orderFilledSound,
    orderFillSoundVariant: preferences.orderFillSoundVariant,
    funMode: preferences.funMode,
    obSetSize: preferences.obSetSize,
    hidePnl: preferences.hidePnl,
    hideSmallBalances: preferences.hideSmallBalances,
    notificationPlacement: preferences.notificationPlacement,
    slippage: preferences.maxSlippage,
    selectedActionMode: layout?.actionFormDisplayMode,
    orderBookAskBidRatio: layout?.orderBookAskBidRatio,
  };
}

export interface IdentifiedAccount {
  l1Address: string;
  accountType: AccountTypeLabel;
  accountIndex: number;
}

/** Identifies the selected account each time its address, type or index changes. */
export function useAnalyticsIdentification(
  account: IdentifiedAccount | null,
  layout: () => LayoutSnapshotSource | null = () => null,
  analytics: AnalyticsFacade = Analytics,
): void {
  const address = account?.l1Address ?? '';
  const accountType = account?.accountType ?? 'unknown';
  const accountIndex = account?.accountIndex ?? 0;
  useEffect(() => {
    if (address === '') return;
    // the snapshot is read when the account changes; later preference changes do not re-identify
    analytics.identify(address, accountType, accountIndex, analyticsPreferenceSnapshot(useAppState.getState().preferences, layout()));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [address, accountType, accountIndex, analytics]);
}
