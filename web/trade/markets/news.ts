// News items of the details panel and the ticker: records read from the exchange's answer, the
// ticker's list and the marquee's copies.
import { toMilliseconds } from '../../core/state';

export type Sentiment = 'bullish' | 'bearish' | 'neutral';

export interface NewsItem {
  id: number;
  sentiment: Sentiment;
  category: string;
  headline: string;
  link: string;
  source: string;
  /** milliseconds */
  createdAt: number;
}

export interface NewsRecord {
  id: number;
  title: string;
  source: string;
  url: string;
  sentiment: number;
  category: string;
  created_at: number;
}

export const NEWS_CATEGORIES = ['crypto', 'stocks', 'etf', 'fx', 'commodities'] as const;

/** The part before "/", trimmed; lower-cased when it is one of the known categories. */
export function newsCategory(raw: string): string {
  const head = (raw ?? '').split('/')[0].trim();
  const lower = head.toLowerCase();
  return (NEWS_CATEGORIES as readonly string[]).includes(lower) ? lower : head;
}

export function sentimentOf(value: number): Sentiment {
  return value > 0 ? 'bullish' : value < 0 ? 'bearish' : 'neutral';
}

export function toNewsItem(record: NewsRecord): NewsItem {
  return {
    id: record.id,
    sentiment: sentimentOf(Number(record.sentiment)),
    category: newsCategory(record.category),
    headline: record.title,
    link: record.url,
    source: record.source,
    createdAt: toMilliseconds(Number(record.created_at)),
  };
}

export const DETAILS_NEWS_LIMIT = 5;
export const TICKER_LIMIT = 25;

/** Newest first, one item per link, only the chosen categories (none chosen: all), at most 25. */
export function tickerItems(items: readonly NewsItem[], chosen: readonly string[]): NewsItem[] {
  const seen = new Set<string>();
  const out: NewsItem[] = [];
  for (const item of [...items].sort((a, b) => b.createdAt - a.createdAt)) {
    if (seen.has(item.link)) continue;
    seen.add(item.link);
    if (chosen.length > 0 && !chosen.includes(item.category)) continue;
    out.push(item);
    if (out.length === TICKER_LIMIT) break;
  }
  return out;
}

export const MARQUEE_SPEED_PX_PER_S = 58;

/** Copies of the item strip: enough to fill the width plus one, at least two. */
export function marqueeCopies(containerWidth: number, stripWidth: number): number {
  if (!(stripWidth > 0)) return 2;
  return Math.max(2, Math.ceil(containerWidth / stripWidth) + 1);
}

/** Seconds one strip takes to scroll past at 58 px/s. */
export function marqueeSeconds(stripWidth: number): number {
  return Math.max(stripWidth, 1) / MARQUEE_SPEED_PX_PER_S;
}
