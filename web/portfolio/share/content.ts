// What a card shows, per kind: title, value, stats and (market cards) the symbol block. Pure: the
// market facts and the translations come in as arguments.
import { formatLeverage, formatUsd, numberFormatter } from '../../core/state/calc/format';
import { leverageOfFraction } from '../../core/state/calc/margin';
import { cardKind, parseStatText, type LeaderboardCard, type MarketCard, type PerformanceCard, type PoolCard, type SharableCard, type StatisticCard } from '../../services/share/cards';

export interface CardMarket {
  /** the market's display symbol ("ETH", spot "ETH/USDC") */
  symbol: string;
  backendSymbol: string;
  priceDecimals: number;
}

export interface SymbolBlock {
  symbol: string;
  backendSymbol: string;
  isShort: boolean;
  /** "LONG", "SHORT", "UP", "DOWN" */
  sideText: string;
  /** "10X", a binary option's window, or empty */
  leverage: string;
  isSpot: boolean;
}

export interface CardContent {
  title: string | null;
  value: string;
  stats: { title: string; value: string }[];
  symbol: SymbolBlock | null;
}

export interface ContentDeps {
  market: (marketId: number) => CardMarket | null;
  t: (key: string, fallback: string) => string;
}

export interface ContentOptions {
  showAmount: boolean;
}

const money = (v: number | null | undefined) => formatUsd(Number.isFinite(v) ? (v as number) : 0);

/** A price with the market's price decimals (the text itself when it does not read as a number). */
function priceText(value: number | string | null | undefined, decimals: number | undefined): string {
  const n = typeof value === 'number' ? value : Number(value);
  if (value === null || value === undefined || value === '' || !Number.isFinite(n)) return '-';
  if (decimals === undefined) return String(value);
  return numberFormatter({ minimumFractionDigits: decimals, maximumFractionDigits: decimals }).format(n);
}

/** Percent of a percent number, 2 decimals, with its sign except at zero. */
const signedPercent = (percent: number) => numberFormatter({ style: 'percent', minimumFractionDigits: 2, maximumFractionDigits: 2, signDisplay: 'exceptZero' }).format(percent / 100);

/** The symbol shown: spot markets show the part before "/". */
export function shownSymbol(symbol: string, isSpot: boolean): string {
  return isSpot ? symbol.split('/')[0] : symbol;
}

function marketContent(card: MarketCard, { market, t }: ContentDeps, { showAmount }: ContentOptions): CardContent {
  const m = market(card.marketId);
  const isSpot = card.isSpot === true;
  const value = `${card.pnl > 0 ? '+' : ''}${card.gainLossPercentage}`;
  const bo = card.binaryOptions;
  const imf = Number(card.initialMarginFraction);
  const leverage = bo ? bo.window : Number.isFinite(imf) && imf > 0 ? formatLeverage(leverageOfFraction(imf)) : '';
  const symbol: SymbolBlock = {
    symbol: shownSymbol(m?.symbol ?? bo?.marketSlug ?? '', isSpot),
    backendSymbol: m?.backendSymbol ?? '',
    isShort: card.isShort,
    sideText: (bo ? bo.sideText : card.isShort ? 'short' : 'long').toUpperCase(),
    leverage: leverage.toUpperCase(),
    isSpot,
  };
  const stats: CardContent['stats'] = [];
  if (bo) {
    stats.push({ title: t('avg_entry', 'Avg entry'), value: bo.entryPrice });
    stats.push({ title: bo.priceTitle, value: bo.price });
    if (showAmount) {
      stats.push({ title: t('shares', 'Shares'), value: bo.shares });
      stats.push({ title: t('pnl', 'PnL'), value: money(card.pnl) });
    }
  } else {
    const decimals = m?.priceDecimals;
    stats.push({ title: t('entry_price', 'Entry price'), value: priceText(card.entryPrice, decimals) });
    const useMid = card.priceType === 'mid' && card.midPrice !== null && card.midPrice !== undefined && card.midPrice !== '';
    const priceTitle = isSpot ? t('price', 'Price') : useMid ? t('mid_price', 'Mid Price') : t('mark_price', 'Mark Price');
    stats.push({ title: priceTitle, value: priceText(useMid ? card.midPrice : card.markPrice, decimals) });
    if (showAmount) {
      stats.push({ title: t('size', 'Size'), value: String(card.size) });
      stats.push({ title: t('pnl', 'PnL'), value: money(card.pnl) });
    }
  }
  return { title: null, value, stats, symbol };
}

function performanceContent(card: PerformanceCard, { t }: ContentDeps): CardContent {
  const stats = [{ title: t('volume', 'Volume'), value: money(card.volume) }];
  if (card.gainLossPercentage !== null && Number.isFinite(card.gainLossPercentage)) {
    stats.push({ title: t('return_percentage', 'Return'), value: signedPercent(card.gainLossPercentage) });
  }
  return { title: card.performanceTitle, value: money(card.pnl), stats, symbol: null };
}

/** The chosen statistic as the value: money when its text has "$", else the number as plain text. */
export function statisticValue(text: string): string {
  const n = parseStatText(text);
  if (text.includes('$')) return money(n);
  // a percentage keeps its sign
  return `${n}${text.trim().endsWith('%') ? '%' : ''}`;
}

function statisticContent(card: StatisticCard): CardContent {
  const chosen = card.stats.find((s) => s.id === card.statId);
  return {
    title: chosen?.title ?? null,
    value: statisticValue(chosen?.value ?? ''),
    stats: card.stats.filter((s) => s.id !== card.statId).map((s) => ({ title: s.title, value: s.value })),
    symbol: null,
  };
}

function poolContent(card: PoolCard, { t }: ContentDeps): CardContent {
  const ret = card.deposit ? (card.returnValue / card.deposit) * 100 : 0;
  const value = `${ret > 0 ? '+' : ''}${numberFormatter({ minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(ret)}%`;
  return {
    title: card.publicPoolName,
    value,
    stats: [
      { title: t('your_deposit', 'Your deposit'), value: money(card.deposit) },
      { title: t('your_equity', 'Your equity'), value: money(card.equity) },
    ],
    symbol: null,
  };
}

function leaderboardContent(card: LeaderboardCard, { t }: ContentDeps): CardContent {
  const roi = numberFormatter({ style: 'percent', minimumFractionDigits: 0, maximumFractionDigits: 2, signDisplay: 'exceptZero' }).format(card.roi / 100);
  return {
    title: card.leaderboardTitle,
    value: money(card.pnl),
    stats: [
      { title: `${card.timeframe} ${t('pnl', 'PnL')} ${t('rank', 'Rank')}`, value: `#${card.rank}` },
      { title: `${card.timeframe} ${t('roi', 'ROI')}`, value: card.roi > 0 ? roi : roi.replace(/^\+/, '') },
      { title: t('account_value', 'Account value'), value: money(card.accountValue) },
    ],
    symbol: null,
  };
}

export function cardContent(card: SharableCard, deps: ContentDeps, options: ContentOptions): CardContent {
  switch (cardKind(card)) {
    case 'market':
      return marketContent(card as MarketCard, deps, options);
    case 'performance':
      return performanceContent(card as PerformanceCard, deps);
    case 'statistic':
      return statisticContent(card as StatisticCard);
    case 'pool':
      return poolContent(card as PoolCard, deps);
    default:
      return leaderboardContent(card as LeaderboardCard, deps);
  }
}
