// Pure rules of the assistant's views: response times, answer links and the working phrases.

/** A response time rounded to whole seconds, split into minutes (null under a minute) and seconds. */
export function responseTimeParts(ms: number): { minutes: number | null; seconds: number } {
  const total = Math.round(ms / 1000);
  if (total < 60) return { minutes: null, seconds: total };
  return { minutes: Math.floor(total / 60), seconds: total % 60 };
}

/**
 * The address an answer's link may open: only absolute http(s) addresses without credentials.
 * Everything else (the app's own scheme, script and data addresses, files, relative and
 * protocol-relative paths) is shown as text.
 */
export function safeAnswerHref(href: string | null | undefined): string | null {
  if (typeof href !== 'string') return null;
  const text = href.trim();
  if (!/^https?:\/\//i.test(text)) return null;
  try {
    const url = new URL(text);
    if ((url.protocol !== 'http:' && url.protocol !== 'https:') || url.username !== '' || url.password !== '' || url.hostname === '') return null;
    return url.href;
  } catch {
    return null;
  }
}

export const WORKING_PHRASES: readonly (readonly [string, string])[] = [
  ['working_thinking', 'Thinking'],
  ['working_pondering', 'Pondering'],
  ['working_crunching', 'Crunching'],
  ['working_sifting', 'Sifting'],
  ['working_weighing', 'Weighing'],
  ['working_cross_checking', 'Cross-checking'],
  ['working_connecting_dots', 'Connecting dots'],
  ['working_triangulating', 'Triangulating'],
  ['working_squinting_at_charts', 'Squinting at charts'],
  ['working_consulting_the_tape', 'Consulting the tape'],
  ['working_carrying_the_one', 'Carrying the one'],
  ['working_double_checking', 'Double-checking'],
  ['working_beep_beep', 'Beep beep'],
  ['working_boop', 'Boop'],
  ['working_doo_dee_doo', 'Doo dee doo'],
];

/** A phrase index other than `current`, from a random number in [0, 1). */
export function nextPhraseIndex(current: number, random: number): number {
  const n = WORKING_PHRASES.length;
  if (current < 0 || current >= n) return Math.min(n - 1, Math.floor(random * n));
  return (current + 1 + Math.min(n - 2, Math.floor(random * (n - 1)))) % n;
}

/** The reassurance line by elapsed time. */
export function reassuranceKey(elapsedMs: number): readonly [string, string] {
  if (elapsedMs >= 60_000) return ['reassurance_longer_than_usual', 'Taking longer than usual. Devin is still on it.'];
  if (elapsedMs >= 30_000) return ['reassurance_still_working', 'Still working. Complex questions can run a minute.'];
  return ['reassurance_usual', 'Usually 10 to 30 seconds.'];
}

/** The graphemes of a text (emoji and combined letters stay whole). */
export function graphemes(text: string): string[] {
  const Seg = (Intl as { Segmenter?: typeof Intl.Segmenter }).Segmenter;
  if (!Seg) return Array.from(text);
  return Array.from(new Seg(undefined, { granularity: 'grapheme' }).segment(text), (s) => s.segment);
}

/** Whitespace-separated tokens with their trailing whitespace, so that joining them gives the text back. */
export function revealTokens(text: string): string[] {
  return text.match(/\s*\S+\s*/g) ?? (text === '' ? [] : [text]);
}
