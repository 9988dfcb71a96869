// The exchange's announcement feed: which entries the toast shows, and the "$SYMBOL" links of
// entries about listings, leverage or earnings.
export const FEED_REFRESH_MS = 120_000;
export const FEED_RECENT_SECONDS = 604_800;
export const FEED_QUERY_KEY = ['announcementHistory'] as const;

export interface FeedAnnouncement {
  title: string;
  /** lines separated by "\n" */
  content: string;
  /** Unix seconds */
  created_at: number;
  /** Unix seconds; 0 or absent: none */
  expired_at?: number;
}

/** Entries newer than the last dismissal that are still current (before expiry, else at most 7 days old). */
export function currentFeedEntries(list: readonly FeedAnnouncement[], lastDismissed: number, nowSec: number): FeedAnnouncement[] {
  return list.filter((a) => {
    if (!(a.created_at > lastDismissed)) return false;
    if (typeof a.expired_at === 'number' && a.expired_at > 0) return nowSec < a.expired_at;
    return nowSec - a.created_at <= FEED_RECENT_SECONDS;
  });
}

/** What closing the toast stores: the newest `created_at` among the shown entries. */
export function dismissedUpTo(shown: readonly FeedAnnouncement[], previous: number): number {
  return shown.reduce((max, a) => Math.max(max, a.created_at), previous);
}

const TRIGGER = /\b(listing|listings|leverage|earnings)\b/i;
const PART = '[A-Z0-9]*[A-Z][A-Z0-9]*';
const SYMBOL = new RegExp(`\\$(${PART}(?:/${PART})?)`, 'g');

export type FeedTextPart = string | { symbol: string };

/** The title asks for symbol links. */
export const linksSymbols = (title: string) => TRIGGER.test(title);

/** A text split into plain parts and "$SYMBOL" links (links only when the title triggers them). */
export function feedTextParts(text: string, title: string): FeedTextPart[] {
  if (!linksSymbols(title)) return [text];
  const parts: FeedTextPart[] = [];
  let last = 0;
  for (const match of text.matchAll(SYMBOL)) {
    // "$" inside a word ("US$ETH") is not a symbol reference
    const before = match.index > 0 ? text[match.index - 1] : '';
    if (/[A-Za-z0-9]/.test(before)) continue;
    if (match.index > last) parts.push(text.slice(last, match.index));
    parts.push({ symbol: match[1] });
    last = match.index + match[0].length;
  }
  if (last < text.length) parts.push(text.slice(last));
  return parts;
}

/** Content lines (blank ones dropped). */
export const feedLines = (content: string) =>
  content
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l !== '');
