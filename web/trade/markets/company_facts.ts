// The company facts of a stock market's details panel, from the exchange's stock financials.
import { formatCompactUsd, NO_VALUE } from '../../core/state';
import { tr } from '../../ui/i18n';
import { stockMarketCap } from './market_caps';

export interface StockProfile {
  profile?: { currency?: unknown; exchange?: unknown; industry?: unknown; sector?: unknown; country?: unknown; market_cap?: unknown } | null;
  earnings?: { next?: { date?: unknown; timing?: unknown } | null } | null;
}

const textOf = (v: unknown) => (typeof v === 'string' && v.trim() !== '' ? v.trim() : NO_VALUE);

/** "Dec 18, 2026 · After Market Close"; "-" without a readable date. */
export function nextEarningsText(next: { date?: unknown; timing?: unknown } | null | undefined): string {
  const date = typeof next?.date === 'string' && /^\d{4}-\d{2}-\d{2}/.test(next.date) ? Date.parse(`${next.date.slice(0, 10)}T00:00:00Z`) : Number.NaN;
  if (!Number.isFinite(date)) return NO_VALUE;
  const day = new Date(date).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric', timeZone: 'UTC' });
  const timing = next?.timing === 'amc' ? tr('after_market_close', 'After Market Close') : next?.timing === 'bmo' ? tr('before_market_open', 'Before Market Open') : null;
  return timing ? `${day} · ${timing}` : day;
}

/** Label and value rows; "-" for whatever the financials do not give (all "-" without them). */
export function companyFacts(financial: StockProfile | null | undefined): [string, string][] {
  const profile = financial?.profile;
  const cap = stockMarketCap(profile);
  return [
    [tr('exchange', 'Exchange'), textOf(profile?.exchange)],
    [tr('sector', 'Sector'), textOf(profile?.sector)],
    [tr('industry', 'Industry'), textOf(profile?.industry)],
    [tr('country', 'Country'), textOf(profile?.country)],
    [tr('market_cap', 'Market Cap'), cap ? formatCompactUsd(cap.value, cap.currency) : NO_VALUE],
    [tr('next_earnings', 'Next Earnings'), nextEarningsText(financial?.earnings?.next)],
  ];
}
