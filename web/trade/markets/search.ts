// Market search: exact ranks over the symbol, the token's name and its description, and an
// approximate match when nothing ranks.
import Fuse from 'fuse.js';

export interface SearchTexts {
  symbol: string;
  tokenName: string;
  description: string;
}

/** Lower case, letters and digits only. */
export function normaliseQuery(text: string): string {
  return text.toLowerCase().replace(/[^a-z0-9]/g, '');
}

const SHORT_QUERY_LENGTH = 2;

/** The rank of one entry for a normalised query; null when it does not match. */
export function searchRank(texts: SearchTexts, query: string): number | null {
  const symbol = normaliseQuery(texts.symbol);
  const name = normaliseQuery(texts.tokenName);
  if (query.length <= SHORT_QUERY_LENGTH) {
    if (symbol.startsWith(query)) return 0;
    if (symbol.includes(query)) return 1;
    if (name.startsWith(query)) return 2;
    if (name.includes(query)) return 3;
    if (query.length === SHORT_QUERY_LENGTH) {
      const description = normaliseQuery(texts.description);
      if (description.startsWith(query)) return 4;
      if (description.includes(query)) return 5;
    }
    return null;
  }
  if (symbol.includes(query)) return 0;
  if (name.includes(query)) return 1;
  if (normaliseQuery(texts.description).includes(query)) return 2;
  return null;
}

export interface Ranked<T> {
  entry: T;
  /** null for entries found by the approximate match (they come in score order) */
  rank: number | null;
}

const FUZZY_OPTIONS = {
  keys: [
    { name: 'symbol', weight: 0.6 },
    { name: 'tokenName', weight: 0.3 },
    { name: 'description', weight: 0.1 },
  ],
  threshold: 0.3,
  distance: 80,
  ignoreLocation: true,
  minMatchCharLength: 2,
  includeScore: true,
};

/**
 * The entries that match the query, best first. An empty query (or one without letters or digits)
 * returns every entry as it came, each with rank null.
 */
export function marketSearch<T>(entries: readonly T[], query: string, textsOf: (entry: T) => SearchTexts): Ranked<T>[] {
  const trimmed = query.trim();
  const normalised = normaliseQuery(trimmed);
  if (normalised === '') return entries.map((entry) => ({ entry, rank: null }));
  const ranked: { entry: T; rank: number; symbol: string; order: number }[] = [];
  entries.forEach((entry, order) => {
    const texts = textsOf(entry);
    const rank = searchRank(texts, normalised);
    if (rank !== null) ranked.push({ entry, rank, symbol: texts.symbol, order });
  });
  if (ranked.length > 0) {
    const short = normalised.length <= SHORT_QUERY_LENGTH;
    ranked.sort((a, b) => a.rank - b.rank || (short ? compareText(a.symbol, b.symbol) : 0) || a.order - b.order);
    return ranked.map(({ entry, rank }) => ({ entry, rank }));
  }
  if (normalised.length <= 1) return [];
  const fuse = new Fuse(
    entries.map((entry, order) => ({ ...textsOf(entry), order })),
    FUZZY_OPTIONS,
  );
  return fuse.search(trimmed).map((result) => ({ entry: entries[result.item.order], rank: null }));
}

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

export { tokenOfSymbol } from './token_of_symbol';
