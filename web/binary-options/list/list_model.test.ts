import { describe, expect, it } from 'vitest';
import type { BOEvent, BOEventGroup } from '../state';
import { groupsWithPerp, listGate, shortestRemaining, startLines } from './list_model';

const T = 1_800_000_000_000;
const ev = (start: number, minutes: number, startPrice?: string): BOEvent =>
  ({ event_id: start + minutes, tag: `eth-updown-${minutes}m`, start_at: start, end_at: start + minutes * 60_000, metadata: { type: 'updown', symbol: 'ETH', start_price: startPrice }, order_books: [] }) as unknown as BOEvent;

describe('the list page model', () => {
  it('keeps groups whose perpetual exists', () => {
    const groups = [{ symbol: 'ETH' }, { symbol: 'DOGE' }] as BOEventGroup[];
    expect(groupsWithPerp(groups, new Set(['ETH', 'BTC'])).map((g) => g.symbol)).toEqual(['ETH']);
  });

  it('one line per distinct start from the current one, with the durations starting there', () => {
    const events = [ev(T - 300_000, 5, '1'), ev(T, 5, '100.5'), ev(T, 15, '100.5'), ev(T, 60), ev(T + 300_000, 5, '101')];
    expect(startLines(events, T)).toEqual([
      { startAt: T, price: 100.5, durations: [300_000, 900_000] },
      { startAt: T + 300_000, price: 101, durations: [300_000] },
    ]);
  });

  it('a start without its own price takes the one read from the live series once it begins', () => {
    // the 5-minute occurrence just began: the listing has no price for it yet
    const events = [ev(T, 5), ev(T, 15, '100.5'), ev(T + 300_000, 5)];
    expect(startLines(events, T)).toEqual([{ startAt: T, price: 100.5, durations: [900_000] }]);
    expect(startLines(events, T, new Map([[T, 100.25]]))).toEqual([{ startAt: T, price: 100.5, durations: [300_000, 900_000] }]);
    expect(startLines([ev(T, 5)], T, new Map([[T, 100.25]]))).toEqual([{ startAt: T, price: 100.25, durations: [300_000] }]);
    // nothing read yet: still no line
    expect(startLines([ev(T, 5)], T, new Map([[T, null]]))).toEqual([]);
  });

  it.each([
    ['Exists', 'toolbar'],
    ['NoWallet', 'connect'],
    ['KeysDontMatch', 'authenticate'],
    ['ShouldDeposit', 'deposit'],
    ['DepositInProgress', 'creating'],
    ['Creating', 'creating'],
    ['GeoBlocked', 'none'],
    ['Deciding', 'none'],
  ] as const)('%s shows %s', (existence, gate) => {
    expect(listGate(existence)).toBe(gate);
  });

  it('the shortest time left of the running occurrences', () => {
    expect(shortestRemaining([ev(T - 60_000, 5), ev(T - 60_000, 15), ev(T + 1, 5)], T)).toBe(240_000);
    expect(shortestRemaining([ev(T + 1, 5)], T)).toBeNull();
  });
});
