// Share cards: the record a page hands to the share dialog, its kind (which follows from the fields
// it carries), the value that sets its tone, and the backgrounds with their image addresses.
import Decimal from 'decimal.js';

export interface BinaryOptionsCardPart {
  marketSlug: string;
  sideText: 'up' | 'down';
  window: string;
  entryPrice: string;
  priceTitle: string;
  price: string;
  shares: string;
}

export interface MarketCard {
  marketId: number;
  isShort: boolean;
  pnl: number;
  /** formatted percentage text, e.g. "12.5%" or "-3%" */
  gainLossPercentage: string;
  entryPrice: number | string;
  markPrice: number | string;
  size: number | string;
  initialMarginFraction?: number | string;
  midPrice?: number | string | null;
  priceType?: 'mark' | 'mid';
  isSpot?: boolean;
  binaryOptions?: BinaryOptionsCardPart;
}

export interface PerformanceCard {
  performanceTitle: string;
  pnl: number;
  gainLossPercentage: number | null;
  volume: number | null;
}

export interface CardStat {
  id: string;
  title: string;
  value: string;
}

export interface StatisticCard {
  stats: CardStat[];
  statId: string;
}

export interface PoolCard {
  equity: number;
  returnValue: number;
  deposit: number;
  publicPoolName: string;
}

export interface LeaderboardCard {
  leaderboardTitle: string;
  timeframe: string;
  pnl: number;
  /** percent */
  roi: number;
  rank: number;
  accountValue: number;
}

export type SharableCard = MarketCard | PerformanceCard | StatisticCard | PoolCard | LeaderboardCard;
export type CardKind = 'market' | 'performance' | 'statistic' | 'pool' | 'leaderboard';

export function cardKind(card: SharableCard): CardKind {
  if ('marketId' in card) return 'market';
  if ('performanceTitle' in card) return 'performance';
  if ('stats' in card) return 'statistic';
  if ('publicPoolName' in card) return 'pool';
  return 'leaderboard';
}

export const isMarketCard = (card: SharableCard): card is MarketCard => cardKind(card) === 'market';

/**
 * A statistic text as a number: "$" and "," removed; empty or unreadable texts count as 0 (so a
 * value such as "-" or "N/A" gives the neutral tone, never NaN).
 */
export function parseStatText(text: string | null | undefined): number {
  const cleaned = (text ?? '').replace(/[$,]/g, '').trim();
  if (cleaned === '') return 0;
  const n = Number(cleaned.replace(/%$/, ''));
  return Number.isFinite(n) ? n : 0;
}

/** The number that sets the card's tone. */
export function cardValue(card: SharableCard): number {
  switch (cardKind(card)) {
    case 'statistic': {
      const c = card as StatisticCard;
      return parseStatText(c.stats.find((s) => s.id === c.statId)?.value);
    }
    case 'pool': {
      const c = card as PoolCard;
      if (!c.deposit) return 0;
      return new Decimal(c.returnValue).dividedBy(c.deposit).times(100).toNumber();
    }
    default:
      return (card as MarketCard | PerformanceCard | LeaderboardCard).pnl;
  }
}

export type Tone = 'neutral' | 'green' | 'red';

export function toneOf(value: number | null | undefined): Tone {
  if (value === null || value === undefined || !Number.isFinite(value) || value === 0) return 'neutral';
  return value > 0 ? 'green' : 'red';
}

export const BACKGROUNDS = [
  'none',
  'victory-knight',
  'fallen-knight',
  'bull',
  'bear',
  'reaper',
  'lightning',
  'billions',
  'money',
  'circuit',
  'gigachad',
  'good-speed',
  'eva',
  'wassie',
  'fuego',
  'gold-tier',
] as const;
export type Background = (typeof BACKGROUNDS)[number];
export const DEFAULT_BACKGROUND: Background = 'none';
export const TONES: readonly Tone[] = ['neutral', 'green', 'red'];

/** `gold-tier` is offered only on a market card in profit with a gain of at least 200 %. */
export function offersGoldTier(card: SharableCard): boolean {
  if (!isMarketCard(card) || !(card.pnl > 0)) return false;
  const gain = parseFloat(card.gainLossPercentage.replace(/,/g, ''));
  return Number.isFinite(gain) && gain >= 200;
}

export function offeredBackgrounds(card: SharableCard): Background[] {
  return BACKGROUNDS.filter((b) => b !== 'gold-tier' || offersGoldTier(card));
}

/** The image name: the background itself for `fuego` and `gold-tier`, else background-tone. */
export function imageName(background: Background, tone: Tone): string {
  return background === 'fuego' || background === 'gold-tier' ? background : `${background}-${tone}`;
}

export const CARD_IMAGE_BASE_PATH = '/fe/sharable-card';

export function fullImageAddress(host: string, background: Background, tone: Tone, mobile: boolean): string {
  return `${host}${CARD_IMAGE_BASE_PATH}/${mobile ? 'mobile' : 'desktop'}/${imageName(background, tone)}.webp`;
}

export function miniImageAddress(host: string, background: Background, tone: Tone): string {
  return `${host}${CARD_IMAGE_BASE_PATH}/mini/${imageName(background, tone)}.webp`;
}

/** Every image name the artwork has to provide. */
export function allImageNames(): string[] {
  const names = new Set<string>();
  for (const b of BACKGROUNDS) for (const t of TONES) names.add(imageName(b, t));
  return [...names];
}
