// The result toast of a cancel-all of binary-options orders.
import type { CancelOrdersResult } from '../../trade';

export interface CancelAllToast {
  kind: 'error' | 'success';
  key: 'orders_cancel_fail' | 'orders_cancel_fail_partial' | 'orders_cancelled_successfully_partial' | 'order_already_filled_or_cancelled' | 'orders_cancelled';
  values?: { count: number; outOf: number };
}

/** Which toast a cancel-all of `total` orders ends with. */
export function cancelAllToast<T>(result: CancelOrdersResult<T>, total: number): CancelAllToast {
  const failed = result.failedItems.length;
  if (total > 0 && failed === total) return { kind: 'error', key: 'orders_cancel_fail' };
  if (failed > 0) return { kind: 'error', key: 'orders_cancel_fail_partial', values: { count: failed, outOf: total } };
  if (result.deferredItems.length > 0) return { kind: 'success', key: 'orders_cancelled_successfully_partial', values: { count: total - result.deferredItems.length, outOf: total } };
  if (result.allInvalidOrderIndex) return { kind: 'error', key: 'order_already_filled_or_cancelled' };
  return { kind: 'success', key: 'orders_cancelled' };
}
