// The share card of a binary-option result (an open position or a settled one).
import type { MarketCard } from './cards';

const WINDOW = /^[A-Z0-9]+-UPDOWN-(\d+)([SMH])-\d+$/;

export interface BinaryOptionResult {
  marketId: number;
  /** the market symbol, e.g. "BTC-UPDOWN-15M-1765700100" */
  symbol: string;
  up: boolean;
  pnl: number;
  /** cost of the shares (average price x shares); the gain is pnl / cost */
  cost: number;
  entryPriceText: string;
  priceTitle: string;
  priceText: string;
  sharesText: string;
}

export function binaryOptionCard(r: BinaryOptionResult): MarketCard {
  const m = WINDOW.exec(r.symbol);
  const gain = r.cost > 0 && Number.isFinite(r.pnl) ? (r.pnl / r.cost) * 100 : 0;
  return {
    marketId: r.marketId,
    isShort: !r.up,
    pnl: r.pnl,
    gainLossPercentage: `${gain.toFixed(2)}%`,
    entryPrice: r.entryPriceText,
    markPrice: r.priceText,
    size: r.sharesText,
    binaryOptions: {
      marketSlug: r.symbol.split('-')[0] ?? r.symbol,
      sideText: r.up ? 'up' : 'down',
      window: m ? `${m[1]}${m[2]}` : '',
      entryPrice: r.entryPriceText,
      priceTitle: r.priceTitle,
      price: r.priceText,
      shares: r.sharesText,
    },
  };
}
