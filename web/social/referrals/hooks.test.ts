import { describe, expect, it, vi } from 'vitest';
import type { TransferHistoryResult } from '../../core/rest';
import { readPayoutTransfers } from './hooks';

const page = (ids: number[], cursor: string): TransferHistoryResult =>
  ({ code: 200, cursor, transfers: ids.map((id) => ({ id: String(id), asset_id: 3, amount: '1', timestamp: id * 1000 })) }) as unknown as TransferHistoryResult;

describe('payout transfers', () => {
  it('follows the cursor until it ends, newest first', async () => {
    const fetch = vi.fn(async (cursor: string | undefined) => (cursor === undefined ? page([5, 4], 'c1') : page([3], '')));
    const payouts = await readPayoutTransfers(1, fetch);
    expect(fetch.mock.calls.map((c) => c[0])).toEqual([undefined, 'c1']);
    expect(payouts.map((p) => p.id)).toEqual(['5', '4', '3']);
  });
  it('reads at most 20 pages, and stops on a cursor that does not move', async () => {
    let n = 0;
    const endless = vi.fn(async () => page([++n], `c${n}`));
    expect(await readPayoutTransfers(1, endless)).toHaveLength(20);
    const stuck = vi.fn(async () => page([1], 'same'));
    await readPayoutTransfers(1, stuck);
    expect(stuck).toHaveBeenCalledTimes(2);
  });
  it('a failed page fails the read', async () => {
    await expect(readPayoutTransfers(1, async () => ({ code: 20001, message: 'bad' }) as unknown as TransferHistoryResult)).rejects.toThrow('bad');
  });
});
