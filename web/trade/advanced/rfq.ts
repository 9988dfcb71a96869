// Request for quote: the active intent of a market, the form's quote status, when a request is
// worth suggesting, and the comparison of the book at request time with the book now. Pure
// functions of records and book sides; the store-bound request, cancel and execute live in rfq_flow.
import Decimal from 'decimal.js';
import { slippagePercent, walkBaseToQuote, walkQuoteToBase, type Level } from '../order/sizing';

const D = (x: Decimal.Value) => new Decimal(x);

export const RFQ_SLIPPAGE_THRESHOLD_PERCENT = 0.1;
export const RFQ_SLIPPAGE_MIN_NOTIONAL = 10_000;
export const RFQ_LARGE_NOTIONAL = 500_000;
export const RFQ_DISMISS_MS = 5_000;
export const OPTIMISTIC_RFQ_ID = -1;
export const BOOK_NOT_LIVE = 'the order book is not live';

export const RfqRecordStatus = { Opened: 'opened', OrderCreated: 'order_created', Closed: 'closed' } as const;
export const RfqResponseStatus = { Acknowledged: 'acknowledged', LiquidityProvided: 'liquidity_provided', NotInterested: 'not_interested' } as const;
/** Short 0, Long 1 on the wire. */
export const RFQ_SHORT = 0;
export const RFQ_LONG = 1;

export interface RfqLike {
  id: number;
  market_index: number;
  direction: number;
  base_amount?: number | string | null;
  quote_amount?: number | string | null;
  status: string;
  responses?: readonly { status: string }[] | null;
  created_at?: number;
}

export interface RfqAmount {
  /** display base size, when the request was made in base */
  baseAmount?: number;
  /** quote amount, when the request was made in quote */
  quoteAmount?: number;
}

export interface RfqIntent extends RfqAmount {
  acknowledged: number;
  approved: number;
  declined: number;
  createdAt: number;
  isShort: boolean;
  marketId: number;
  /** absent while the request is optimistic */
  rfqId?: number;
  rfqStatus: string;
}

export type RfqFormStatus = 'loading' | 'ready' | 'partialLiquidity' | 'noOffers' | 'expired';

/** The intent of a record; amounts read back from wire integers (size decimals / quote decimals). */
export function rfqIntentOf(record: RfqLike, sizeDecimals: number, quoteDecimals: number): RfqIntent {
  const responses = record.responses ?? [];
  const count = (status: string) => responses.filter((r) => r.status === status).length;
  const base = D(record.base_amount || 0);
  const quote = D(record.quote_amount || 0);
  const intent: RfqIntent = {
    acknowledged: responses.length,
    approved: count(RfqResponseStatus.LiquidityProvided),
    declined: count(RfqResponseStatus.NotInterested),
    createdAt: record.created_at ?? 0,
    isShort: record.direction === RFQ_SHORT,
    marketId: record.market_index,
    rfqStatus: record.status,
  };
  if (record.id !== OPTIMISTIC_RFQ_ID) intent.rfqId = record.id;
  if (base.greaterThan(0)) intent.baseAmount = base.dividedBy(D(10).pow(sizeDecimals)).toNumber();
  else intent.quoteAmount = quote.dividedBy(D(10).pow(quoteDecimals)).toNumber();
  return intent;
}

/**
 * The fraction of an amount a book side can fill: min(1, value of the side / quote) or
 * min(1, size of the side / base). An empty amount counts as filled.
 */
export function fillableFraction(amount: RfqAmount, side: readonly Level[]): number {
  const want = D(amount.quoteAmount ?? amount.baseAmount ?? 0);
  if (!want.greaterThan(0)) return 1;
  const have = side.reduce((sum, l) => sum.plus(amount.quoteAmount !== undefined ? D(l.size).times(l.price) : l.size), D(0));
  return Decimal.min(1, have.dividedBy(want)).toNumber();
}

/** The form's quote status: closed -> expired (someone provided) or noOffers; open -> ready, partial or loading. */
export function rfqFormStatus(intent: RfqIntent | null, currentFraction: number): RfqFormStatus | null {
  if (!intent) return null;
  if (intent.rfqStatus === RfqRecordStatus.Closed) return intent.approved > 0 ? 'expired' : 'noOffers';
  if (intent.approved > 0) return currentFraction >= 1 ? 'ready' : 'partialLiquidity';
  return 'loading';
}

/** The intent follows the form only while side and amount match what was requested. */
export function intentMatchesForm(intent: RfqIntent, form: { isShort: boolean } & RfqAmount): boolean {
  if (intent.isShort !== form.isShort) return false;
  if (intent.baseAmount !== undefined) return form.baseAmount !== undefined && D(form.baseAmount).equals(intent.baseAmount);
  return form.quoteAmount !== undefined && intent.quoteAmount !== undefined && D(form.quoteAmount).equals(intent.quoteAmount);
}

/** Request notional: the quote amount, or base x (mark, else index, else 0). */
export function rfqNotional(amount: RfqAmount, markPrice: number | null | undefined, indexPrice: number | null | undefined): number {
  if (amount.quoteAmount !== undefined) return amount.quoteAmount;
  return D(amount.baseAmount ?? 0).times(markPrice || indexPrice || 0).toNumber();
}

/** A request is worth suggesting on slippage above 0.1 % with 10,000 at stake, an unfillable live book, or 500,000. */
export function shouldSuggestRfq(i: { notional: number; slippagePercent: number; bookLive: boolean; bookCanFill: boolean }): boolean {
  if (D(i.notional).greaterThanOrEqualTo(RFQ_LARGE_NOTIONAL)) return true;
  if (i.bookLive && !i.bookCanFill && i.notional > 0) return true;
  return D(i.slippagePercent).greaterThan(RFQ_SLIPPAGE_THRESHOLD_PERCENT) && D(i.notional).greaterThanOrEqualTo(RFQ_SLIPPAGE_MIN_NOTIONAL);
}

export interface BookEstimate {
  estPrice: number;
  slippage: number;
  fraction: number;
  /** the price of the last level the amount reaches; 0 on an empty side */
  worstPrice: number;
}

/** The price of the last level (best first) the request's amount reaches. */
export function worstPriceOnBook(side: readonly Level[], amount: RfqAmount): number {
  let remaining = D(amount.quoteAmount ?? amount.baseAmount ?? 0);
  let worst = 0;
  for (const level of side) {
    if (!remaining.greaterThan(0)) break;
    worst = level.price;
    remaining = remaining.minus(amount.quoteAmount !== undefined ? D(level.size).times(level.price) : level.size);
  }
  return worst;
}

/** Walks one side (best first) with the request's amount. */
export function estimateOnBook(side: readonly Level[], amount: RfqAmount, decimals: { size: number; price: number }): BookEstimate {
  const best = side[0]?.price ?? 0;
  const estPrice =
    amount.quoteAmount !== undefined ? walkQuoteToBase(side, amount.quoteAmount, decimals.size).estPrice : walkBaseToQuote(side, amount.baseAmount ?? 0, decimals.price).estPrice;
  return { estPrice, slippage: slippagePercent(estPrice, best), fraction: fillableFraction(amount, side), worstPrice: worstPriceOnBook(side, amount) };
}

export interface RfqComparison {
  mode: 'liquidity' | 'price';
  before: BookEstimate;
  after: BookEstimate;
  /** max(0, (before slippage - after slippage) / 100 x notional) */
  savings: number;
}

/** The book at request time against the book now; notional = quote amount, or base x the current best price. */
export function compareRfqBooks(snapshot: readonly Level[], current: readonly Level[], amount: RfqAmount, decimals: { size: number; price: number }): RfqComparison {
  const before = estimateOnBook(snapshot, amount, decimals);
  const after = estimateOnBook(current, amount, decimals);
  const notional = amount.quoteAmount !== undefined ? D(amount.quoteAmount) : D(amount.baseAmount ?? 0).times(current[0]?.price ?? 0);
  const savings = Decimal.max(0, D(before.slippage).minus(after.slippage).dividedBy(100).times(notional)).toNumber();
  return { mode: before.fraction < 1 ? 'liquidity' : 'price', before, after, savings };
}

/** Wire amounts of a request: base in size units, quote in the market's quote decimals, as text. */
export function rfqWireAmount(amount: RfqAmount, sizeDecimals: number, quoteDecimals: number): { base_amount?: string; quote_amount?: string } {
  if (amount.quoteAmount !== undefined) return { quote_amount: D(amount.quoteAmount).times(D(10).pow(quoteDecimals)).toDecimalPlaces(0, Decimal.ROUND_FLOOR).toFixed(0) };
  return { base_amount: D(amount.baseAmount ?? 0).times(D(10).pow(sizeDecimals)).toDecimalPlaces(0, Decimal.ROUND_FLOOR).toFixed(0) };
}

/** On the RFQ tab a request still running holds the size inputs, the slider and the side switch. */
export function rfqInputsLocked(onRfqTab: boolean, status: RfqFormStatus | null): boolean {
  return onRfqTab && status !== null && status !== 'noOffers' && status !== 'expired';
}

export type RfqCardKind = 'readyToRequest' | 'notNeeded' | 'eligibility' | 'quotes' | 'waiting';

/**
 * What the RFQ tab's state card shows. Without a request that follows the form: "Ready to Request"
 * when one is suggested, else the eligibility rows under "RFQ Not Needed for This Size" (a quote
 * amount typed) or "RFQ Eligibility". With one: the quotes while makers provided and an estimate
 * on the current book exists, else the request's value and its makers.
 */
export function rfqCardKind(i: { status: RfqFormStatus | null; suggested: boolean; quoteTyped: boolean; hasEstimate: boolean }): RfqCardKind {
  if (i.status === null) return i.suggested ? 'readyToRequest' : i.quoteTyped ? 'notNeeded' : 'eligibility';
  const quotes = i.status === 'ready' || i.status === 'partialLiquidity';
  return quotes && i.hasEstimate ? 'quotes' : 'waiting';
}

/**
 * Whether the trade would push the market past its open-interest limit:
 * (open interest + growth of the absolute position x mark price) x 2 > limit. Unknown figures never block.
 */
export function rfqExceedsOpenInterest(i: { openInterest: number | null; limit: number | null; position: number; size: number; isShort: boolean; markPrice: number | null }): boolean {
  if (i.openInterest === null || i.limit === null || !i.markPrice) return false;
  const before = D(i.position);
  const after = before.plus(i.isShort ? -i.size : i.size);
  const growth = Decimal.max(0, after.abs().minus(before.abs()));
  return D(i.openInterest).plus(growth.times(i.markPrice)).times(2).greaterThan(i.limit);
}

/**
 * The suggestion, once it applied, stays on while the form it applied to stays the same (market,
 * order type, side and the typed size text: the `key`). Returns whether it shows and the key to hold.
 */
export function holdSuggestion(held: string | null, key: string, suggestedNow: boolean): { show: boolean; held: string | null } {
  if (suggestedNow) return { show: true, held: key };
  return held === key ? { show: true, held } : { show: false, held: null };
}
