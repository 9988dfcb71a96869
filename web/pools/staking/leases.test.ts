import { describe, expect, it } from 'vitest';
import { fetchAllLeases, type LeaseWire } from './leases';

const wire = (id: number, status: string): LeaseWire => ({ id, master_account_index: 7, lease_amount: '100', fee_amount: '1', start: 0, end: 1, status, error: '' });

describe('reading the leases', () => {
  it('reads every page until one has no next cursor, newest first, an unknown status as canceled', async () => {
    const pages: Record<string, { leases: LeaseWire[]; next_cursor?: string }> = {
      '': { leases: [wire(5, 'leased'), wire(9, 'waiting_fee')], next_cursor: '5' },
      '5': { leases: [wire(3, 'expired'), wire(4, 'paused')], next_cursor: '3' },
      '3': { leases: [wire(1, 'canceled')] },
    };
    const asked: (string | undefined)[] = [];
    const leases = await fetchAllLeases(async (cursor) => {
      asked.push(cursor);
      return pages[cursor ?? ''];
    });
    expect(asked).toEqual([undefined, '5', '3']);
    expect(leases.map((l) => [l.id, l.status])).toEqual([
      [9, 'waiting_fee'],
      [5, 'leased'],
      [4, 'canceled'],
      [3, 'expired'],
      [1, 'canceled'],
    ]);
  });

  it('stops when a page repeats its cursor', async () => {
    let reads = 0;
    const leases = await fetchAllLeases(async () => {
      reads++;
      return { leases: [wire(reads, 'leased')], next_cursor: 'same' };
    });
    expect(reads).toBe(2);
    expect(leases).toHaveLength(2);
  });
});
