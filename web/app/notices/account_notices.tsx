// Account notices that keep their state in the preferences: the stop-loss warning and refunded
// withdrawals.
import { useEffect } from 'react';
import { toast as host } from 'sonner';
import { useAppState } from '../../core/state/app_state';
import { apiGroup } from '../../core/state/query_client';
import { core } from '../../core/init/init_common_package';
import { refundsToShow, stopLossWarningPlan, type WithdrawalRecord } from '../../core/stream/notices';
import { toastError } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { showPinnedToast } from './notices';

/** Mounted once with whether some stop loss triggers worse than its market's liquidation price. */
export function useStopLossWarning(hasWorseThanLiq: boolean): void {
  const dismissedAt = useAppState((s) => s.preferences.slWorseThanLiqToastDismissedAt);
  useEffect(() => {
    if (!hasWorseThanLiq) {
      host.dismiss('sl-worse-than-liq');
      return;
    }
    const plan = stopLossWarningPlan(dismissedAt, Date.now());
    if (!plan.show) {
      const timer = setTimeout(() => useAppState.getState().setPreference('slWorseThanLiqToastDismissedAt', 0), plan.waitMs);
      return () => clearTimeout(timer);
    }
    showPinnedToast(
      'warning',
      'sl-worse-than-liq',
      'Stop Loss Warning',
      'Some of your Stop Loss orders have a trigger price worse than the liquidation price of that market and will not trigger.',
      () => useAppState.getState().setPreference('slWorseThanLiqToastDismissedAt', Date.now()),
    );
  }, [hasWorseThanLiq, dismissedAt]);
}

/** Shows each refunded withdrawal of the last day once, remembering it in the preferences. */
export function showRefunds(withdrawals: readonly WithdrawalRecord[], now = Date.now()): void {
  const state = useAppState.getState();
  const fresh = refundsToShow(withdrawals, state.preferences.closedRefundsNotifs, now);
  if (fresh.length === 0) return;
  for (const w of fresh) toastError({ title: tr('withdrawal_refunded', 'A withdrawal for {{withdrawAmount}} has been refunded.', { withdrawAmount: String(w.amount) }), id: `refund:${String(w.id)}` });
  state.setPreference('closedRefundsNotifs', [...state.preferences.closedRefundsNotifs, ...fresh.map((w) => String(w.id))]);
}

/** Mounted once: reads the first page of the account's withdrawals while the account exists. */
export function useRefundNotices(): void {
  const accountIndex = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  useEffect(() => {
    if (!exists || accountIndex === 0) return;
    let live = true;
    apiGroup('transactionApi')
      .withdrawHistory({ account_index: accountIndex })
      .then((answer) => {
        if (live) showRefunds(answer.withdraws ?? []);
      })
      .catch((e: unknown) => core.captureException(e));
    return () => {
      live = false;
    };
  }, [accountIndex, exists]);
}
