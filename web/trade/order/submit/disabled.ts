// Whether an order may be sent now: the form's own checks, the book, and the stream's health.
import type { ChannelEntry } from '../../../core/stream/store';
import { PONG_TIMEOUT_MS } from '../../../core/stream/keep_alive';

/** The market statistics channels every price on the page is read from. */
export const STATISTICS_CHANNELS: readonly string[] = ['market_stats/all', 'spot_market_stats/all'];

export interface StreamHealthInputs {
  ws: unknown;
  lastPingTime: number | null;
  lastPongTime: number | null;
  channels: Readonly<Record<string, ChannelEntry>>;
}

/**
 * A statistics channel has timed out when its subscribe has gone unanswered past its first wait:
 * it was sent again (retries above 1) and still waits for an answer.
 */
export function isStatisticsChannelTimedOut(channels: Readonly<Record<string, ChannelEntry>>): boolean {
  return STATISTICS_CHANNELS.some((name) => {
    const entry = channels[name];
    return entry !== undefined && entry.timeout !== null && entry.retries > 1;
  });
}

/** Healthy: a socket, pongs within 12 s of the last ping, and no statistics channel timed out. */
export function isStreamHealthy(s: StreamHealthInputs): boolean {
  if (!s.ws) return false;
  if (s.lastPingTime !== null && s.lastPongTime !== null && s.lastPingTime - s.lastPongTime > PONG_TIMEOUT_MS) return false;
  return !isStatisticsChannelTimedOut(s.channels);
}

/** What the disabled test reads; each flag comes from the form's selectors. */
export interface DisabledInputs {
  sizeInvalid: boolean;
  stopLossPriceInvalid: boolean;
  takeProfitPriceInvalid: boolean;
  reduceOnlyInvalid: boolean;
  notEnoughMargin: boolean;
  /** no book yet, or the book is stale */
  bookUnavailable: boolean;
  streamHealthy: boolean;
}

/** The order may not be sent. With `includeSLTP` false the children's prices are not looked at. */
export function isPlaceOrderDisabled(i: DisabledInputs, includeSLTP = true): boolean {
  return (
    i.sizeInvalid ||
    (includeSLTP && (i.stopLossPriceInvalid || i.takeProfitPriceInvalid)) ||
    i.reduceOnlyInvalid ||
    i.notEnoughMargin ||
    i.bookUnavailable ||
    !i.streamHealthy
  );
}
