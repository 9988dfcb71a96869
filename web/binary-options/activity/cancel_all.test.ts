import { describe, expect, it } from 'vitest';
import { cancelAllToast } from './cancel_all';

describe('the cancel-all toast', () => {
  it.each([
    ['all failed', { failedItems: [1, 2], deferredItems: [], allInvalidOrderIndex: false }, 2, { kind: 'error', key: 'orders_cancel_fail' }],
    ['some failed', { failedItems: [1], deferredItems: [], allInvalidOrderIndex: false }, 3, { kind: 'error', key: 'orders_cancel_fail_partial', values: { count: 1, outOf: 3 } }],
    ['some deferred (standard tier takes 40 a run)', { failedItems: [], deferredItems: [41, 42], allInvalidOrderIndex: false }, 42, { kind: 'success', key: 'orders_cancelled_successfully_partial', values: { count: 40, outOf: 42 } }],
    ['every answer was the invalid-index error', { failedItems: [], deferredItems: [], allInvalidOrderIndex: true }, 2, { kind: 'error', key: 'order_already_filled_or_cancelled' }],
    ['all cancelled', { failedItems: [], deferredItems: [], allInvalidOrderIndex: false }, 2, { kind: 'success', key: 'orders_cancelled' }],
  ])('%s', (_, result, total, want) => expect(cancelAllToast(result as never, total)).toEqual(want));
});
