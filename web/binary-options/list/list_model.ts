// The list page's choices: which groups show (an underlying perpetual exists), the rows view's
// price lines (one per distinct start from the current one on), and the account gate.
import { eventDuration, type BOEvent, type BOEventGroup } from '../state';
import type { AccountExistence } from '../../core/state/types';

export function groupsWithPerp(groups: readonly BOEventGroup[], perpSymbols: ReadonlySet<string>): BOEventGroup[] {
  return groups.filter((g) => perpSymbols.has(g.symbol.toUpperCase()));
}

export interface StartLine {
  startAt: number;
  price: number;
  /** the durations starting there, in ms */
  durations: number[];
}

/**
 * A line at each distinct start among the events from `fromStart` on that has a price to beat: the
 * event's own, else one `known` for that start (read from the live series once it has begun).
 */
export function startLines(events: readonly BOEvent[], fromStart: number, known: ReadonlyMap<number, number | null> = new Map()): StartLine[] {
  const by = new Map<number, StartLine & { own: boolean }>();
  for (const e of events) {
    if (e.start_at < fromStart) continue;
    const value = e.metadata?.start_price;
    const own = value !== undefined && value !== null && value !== '' && Number.isFinite(Number(value));
    const p = own ? Number(value) : (known.get(e.start_at) ?? NaN);
    if (!Number.isFinite(p)) continue;
    const line = by.get(e.start_at) ?? { startAt: e.start_at, price: p, durations: [], own };
    // an event's own price wins over one read from the live series
    if (own && !line.own) Object.assign(line, { price: p, own });
    line.durations.push(eventDuration(e));
    by.set(e.start_at, line);
  }
  return [...by.values()].sort((a, b) => a.startAt - b.startAt).map(({ startAt, price, durations }) => ({ startAt, price, durations: durations.sort((a, b) => a - b) }));
}

export type ListGate = 'connect' | 'authenticate' | 'deposit' | 'creating' | 'toolbar' | 'none';

/** What the list page shows above the groups for an account state. */
export function listGate(existence: AccountExistence): ListGate {
  switch (existence) {
    case 'Exists':
      return 'toolbar';
    case 'NoWallet':
      return 'connect';
    case 'KeysDontMatch':
      return 'authenticate';
    case 'ShouldDeposit':
      return 'deposit';
    case 'DepositInProgress':
    case 'Creating':
      return 'creating';
    default:
      // geo-blocked sessions and an undecided account show nothing
      return 'none';
  }
}

/** The shortest time left among the running occurrences (ms), null when none runs. */
export function shortestRemaining(events: readonly BOEvent[], now: number): number | null {
  let best: number | null = null;
  for (const e of events) if (e.start_at <= now && now < e.end_at && (best === null || e.end_at - now < best)) best = e.end_at - now;
  return best;
}
