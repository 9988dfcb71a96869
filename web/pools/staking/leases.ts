// Reading an account's leases: every page until one carries no next cursor, newest first, with a
// status the page does not know read as canceled.
import type { LeasesResult } from '../../core/rest';
import type { LeaseRecord } from './model';

export type LeaseWire = LeasesResult['leases'][number];
const LEASE_STATUSES: readonly LeaseRecord['status'][] = ['waiting_fee', 'leased', 'expired', 'canceled'];

/** Every page of the account's leases, until a page carries no next cursor. */
export async function fetchAllLeases(read: (cursor: string | undefined) => Promise<{ leases: LeaseWire[]; next_cursor?: string }>): Promise<LeaseRecord[]> {
  const all: LeaseRecord[] = [];
  let cursor: string | undefined;
  for (let page = 0; page < 1000; page++) {
    const answer = await read(cursor);
    for (const l of answer.leases ?? []) {
      all.push({ id: l.id, lease_amount: l.lease_amount, fee_amount: l.fee_amount, start: l.start, end: l.end, status: LEASE_STATUSES.includes(l.status as LeaseRecord['status']) ? (l.status as LeaseRecord['status']) : 'canceled' });
    }
    if (!answer.next_cursor || answer.next_cursor === cursor) break;
    cursor = answer.next_cursor;
  }
  return all.sort((a, b) => b.id - a.id);
}

