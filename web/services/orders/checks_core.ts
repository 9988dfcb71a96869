// The size limit of one order against its market: the rule every order check shares (the form's
// main order, each scale level, take-profit and stop-loss children, the position forms).
import Decimal from 'decimal.js';

export type SizeLimitError = 'maximum' | 'minimum' | null;

export interface SizeLimitMarket {
  min_base_amount?: string | number | null;
  min_quote_amount?: string | number | null;
  order_quote_limit?: string | number | null;
}

export interface SizeLimitOrder {
  /** Base size in exchange units. */
  size: number;
  price: number;
  /** The exchange type's text (limit, market, stop-loss ...). */
  exchangeType: string;
  immediateOrCancel: boolean;
  market: SizeLimitMarket;
}

/** A decimal text or number; null for empty, zero-free parsing failures. */
function decimalOf(value: string | number | null | undefined): Decimal | null {
  if (value === null || value === undefined || value === '') return null;
  try {
    const d = new Decimal(value);
    return d.isFinite() ? d : null;
  } catch {
    return null;
  }
}

/** Types the exchange sizes or fills at once: no minimum applies to them. */
const NO_MINIMUM_TYPES: ReadonlySet<string> = new Set(['market', 'stop-loss', 'take-profit', 'twap']);

/**
 * maximum when the value (size x price) exceeds `order_quote_limit` (an empty, zero or unreadable
 * limit means none); no minimum for immediate-or-cancel orders, the market-like types and children
 * of size 0; else minimum when below `min_base_amount` or the value below `min_quote_amount`.
 */
export function sizeLimitError(order: SizeLimitOrder): SizeLimitError {
  const value = new Decimal(order.size || 0).times(order.price || 0);
  const limit = decimalOf(order.market.order_quote_limit);
  if (limit && limit.greaterThan(0) && value.greaterThan(limit)) return 'maximum';
  if (order.immediateOrCancel || NO_MINIMUM_TYPES.has(order.exchangeType)) return null;
  if ((order.exchangeType === 'stop-loss-limit' || order.exchangeType === 'take-profit-limit') && !order.size) return null;
  const minBase = decimalOf(order.market.min_base_amount);
  const minQuote = decimalOf(order.market.min_quote_amount);
  if (minBase && new Decimal(order.size || 0).lessThan(minBase)) return 'minimum';
  if (minQuote && value.lessThan(minQuote)) return 'minimum';
  return null;
}
