// Rendered card images by their inputs; an entry stays 60,000 ms after its last use.

export const CARD_CACHE_TTL_MS = 60_000;

export class CardImageCache {
  private entries = new Map<string, { image: string; lastUsed: number }>();
  constructor(private readonly now: () => number = () => Date.now()) {}

  get(key: string): string | undefined {
    this.sweep();
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    entry.lastUsed = this.now();
    return entry.image;
  }

  set(key: string, image: string): void {
    this.sweep();
    this.entries.set(key, { image, lastUsed: this.now() });
  }

  get size(): number {
    this.sweep();
    return this.entries.size;
  }

  private sweep(): void {
    const now = this.now();
    for (const [key, entry] of this.entries) if (now - entry.lastUsed >= CARD_CACHE_TTL_MS) this.entries.delete(key);
  }
}

/** The cache key of a rendering: the inputs that change the picture, in a fixed order. */
export function cardCacheKey(input: {
  backgroundUrl: string;
  useAlternativeFont: boolean;
  toneValue: number;
  value: string;
  referralText: string;
  stats: readonly { title: string; value: string }[];
  showQr: boolean;
  title: string | null;
  symbol: string | null;
  backendSymbol: string | null;
  isShort: boolean | null;
  sideText: string | null;
  leverage: string | null;
  isSpot: boolean | null;
}): string {
  return JSON.stringify([
    input.backgroundUrl,
    input.useAlternativeFont,
    input.toneValue,
    input.value,
    input.referralText,
    input.stats.map((s) => [s.title, s.value]),
    input.showQr,
    input.title,
    input.symbol,
    input.backendSymbol,
    input.isShort,
    input.sideText,
    input.leverage,
    input.isSpot,
  ]);
}
