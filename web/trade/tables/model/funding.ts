// Rows of the funding-history table.
import Decimal from 'decimal.js';
import type { PositionFunding } from '../../../core/rest';
import type { IdMap, PerpsMarketMeta } from '../../../core/state';

export type FundingTone = 'up' | 'down' | 'neutral';

/** Green when the account received the payment (rate below 0 on a long, above 0 on a short), red otherwise, neutral at 0. */
export function fundingTone(rate: number, positionSide: string): FundingTone {
  if (rate === 0) return 'neutral';
  const isShort = positionSide === 'short';
  return (rate > 0) === isShort ? 'up' : 'down';
}

/** The payment in USD with exactly 6 fraction digits. */
export function fundingPaymentText(change: Decimal.Value): string {
  const d = new Decimal(change);
  const text = d.abs().toFixed(6, Decimal.ROUND_HALF_UP);
  return `${d.isNegative() && !d.isZero() ? '-' : ''}$${text}`;
}

/** The rate (a fraction) as a percent with exactly 4 fraction digits. */
export function fundingRateText(rate: Decimal.Value): string {
  return `${new Decimal(rate).times(100).toFixed(4, Decimal.ROUND_HALF_UP)}%`;
}

/** The `side` parameter of the query: short for "asks", long for "bids". */
export const fundingSideParam = (side: string) => (side === 'asks' ? 'short' : side === 'bids' ? 'long' : 'all');

export interface FundingRow {
  id: string;
  funding: PositionFunding;
  market: PerpsMarketMeta;
  sideText: string;
  sizeCoin: number;
  payment: string;
  rate: string;
  tone: FundingTone;
}

export function fundingRows(records: readonly PositionFunding[], markets: IdMap<PerpsMarketMeta>): FundingRow[] {
  const rows: FundingRow[] = [];
  for (const f of records) {
    const market = markets[f.market_id];
    if (!market) continue;
    const rate = Number(f.rate);
    rows.push({
      id: `${f.market_id}:${f.funding_id}:${f.timestamp}`,
      funding: f,
      market,
      sideText: f.position_side === 'short' ? 'short' : 'long',
      sizeCoin: Number(f.position_size),
      payment: fundingPaymentText(f.change),
      rate: fundingRateText(f.rate),
      tone: fundingTone(rate, f.position_side),
    });
  }
  return rows;
}

/**
 * Market ids of a pool page's query: perps markets of the strategy index and/or whose symbol
 * matches the search; undefined when neither is given (no restriction). An empty list disables
 * the query.
 */
export function fundingMarketIds(markets: readonly PerpsMarketMeta[], strategyIndex: number | undefined, search: string | undefined): number[] | undefined {
  const term = search?.trim().toLowerCase() ?? '';
  if (strategyIndex === undefined && term === '') return undefined;
  return markets
    .filter((m) => (strategyIndex === undefined || m.strategy_index === strategyIndex) && (term === '' || m.symbol.toLowerCase().includes(term)))
    .map((m) => m.market_id);
}

export const MARKET_SEARCH_DEBOUNCE_MS = 300;
export const FUNDING_PAGE_SIZE = 20;

