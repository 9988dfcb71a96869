// The request-for-quote flow against the store: the current market's intent, requesting a quote
// (optimistic record, book snapshot, `rfqCreate`), cancelling, marking the order created, and
// dismissing an ended request 5 s later. A request cancelled while `rfqCreate` is still in flight
// is closed with `rfqUpdate` as soon as the answer arrives, so that no request the trader gave up
// stays open with the market makers.
import type { AppState } from '../../core/state/slices';
import type { AppStore } from '../../core/state/store';
import type { RfqBookSnapshot } from '../../core/state/preferences';
import { createAppSelector } from '../../core/state/selectors';
import { selectCurrentMarket } from '../../core/state/market_selectors';
import type { Level } from '../order/sizing';
import {
  BOOK_NOT_LIVE,
  OPTIMISTIC_RFQ_ID,
  RFQ_DISMISS_MS,
  RFQ_LONG,
  RFQ_SHORT,
  RfqRecordStatus,
  compareRfqBooks,
  fillableFraction,
  rfqFormStatus,
  rfqIntentOf,
  rfqWireAmount,
  type RfqAmount,
  type RfqIntent,
  type RfqLike,
} from './rfq';
import { Events } from '../../core/analytics/events';

export interface RfqApi {
  rfqCreate(request: { market_index: number; direction: number; base_amount?: string; quote_amount?: string }): Promise<RfqLike>;
  rfqUpdate(request: { rfq_id: number; status: 'order_created' | 'closed' }): Promise<unknown>;
}

export interface RfqFlowDeps {
  api: RfqApi;
  track(event: string, data: Record<string, unknown>): void;
  report(error: unknown, tags: Record<string, string>): void;
  showError(error: unknown): void;
  now(): number;
}

type RfqStore = Pick<AppStore, 'getState' | 'setState'>;

const EMPTY: readonly Level[] = [];

function currentRecord(s: AppState): RfqLike | null {
  const account = s.accountIndex;
  const market = s.currentMarketId;
  if (account === null || account === undefined || market === null || market === undefined) return null;
  const id = s.preferences.currentRfqIds?.[String(account)]?.[String(market)];
  if (id === undefined) return null;
  return (s.accounts[account]?.rfqs?.[market]?.[id] as RfqLike | undefined) ?? null;
}

/** The current market's intent (counts, side, amount, id, status); null without one. */
export const selectRfqActiveIntent = createAppSelector(
  'selectRfqActiveIntent',
  [currentRecord, selectCurrentMarket],
  (record, market): RfqIntent | null => (record && market ? rfqIntentOf(record, market.size_decimals, market.supported_quote_decimals ?? market.size_decimals + market.price_decimals) : null),
);

/** The side of the book that fills the intent: asks for a buy, bids for a sell. */
function fillingSide(s: AppState, isShort: boolean): readonly Level[] {
  return (isShort ? s.orderBook?.bids : s.orderBook?.asks) ?? EMPTY;
}

/** The form's quote status. */
export const selectRfqStatus = createAppSelector('selectRfqStatus', [selectRfqActiveIntent, (s: AppState) => s.orderBook], (intent, book) => {
  if (!intent) return null;
  const side = (intent.isShort ? book?.bids : book?.asks) ?? EMPTY;
  return rfqFormStatus(intent, fillableFraction(intent, side));
});

/** The stored snapshot against the current book for the intent. */
export function rfqComparisonOf(s: AppState, intent: RfqIntent) {
  const market = selectCurrentMarket(s);
  if (!market) return null;
  const snapshot = s.preferences.rfqOrderBookSnapshots?.[String(s.accountIndex)]?.[String(intent.marketId)];
  const before = (intent.isShort ? snapshot?.bids : snapshot?.asks) ?? EMPTY;
  return compareRfqBooks(before, fillingSide(s, intent.isShort), intent, { size: market.size_decimals, price: market.price_decimals });
}

export function rfqAnalytics(intent: RfqIntent | null, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    acknowledged: intent?.acknowledged ?? 0,
    approved: intent?.approved ?? 0,
    declined: intent?.declined ?? 0,
    rfqStatus: intent?.rfqStatus ?? null,
    createdAt: intent?.createdAt ?? null,
    isShort: intent?.isShort ?? null,
    marketId: intent?.marketId ?? null,
    amount: intent?.baseAmount ?? intent?.quoteAmount ?? null,
    rfqId: intent?.rfqId ?? null,
    ...extra,
  };
}

export class RfqFlow {
  private dismissTimers = new Map<string, ReturnType<typeof setTimeout>>();
  /** requests given up while `rfqCreate` was in flight: account:market */
  private abandoned = new Set<string>();

  constructor(
    private store: RfqStore,
    private deps: RfqFlowDeps,
  ) {}

  private setRecord(account: number, market: number, record: RfqLike | null, removeId?: number): void {
    this.store.setState((st) => {
      const entry = st.accounts[account] ?? {};
      const byMarket = { ...(entry.rfqs?.[market] ?? {}) } as Record<number, unknown>;
      if (removeId !== undefined) delete byMarket[removeId];
      if (record) byMarket[record.id] = record;
      return { accounts: { ...st.accounts, [account]: { ...entry, rfqs: { ...(entry.rfqs ?? {}), [market]: byMarket } } } } as Partial<AppState>;
    });
  }

  private setCurrentId(account: number, market: number, id: number | null): void {
    const s = this.store.getState();
    const all = { ...(s.preferences.currentRfqIds ?? {}) };
    const mine = { ...(all[String(account)] ?? {}) };
    if (id === null) delete mine[String(market)];
    else mine[String(market)] = id;
    all[String(account)] = mine;
    s.setPreference('currentRfqIds', all);
  }

  private setSnapshot(account: number, market: number, snapshot: RfqBookSnapshot): void {
    const s = this.store.getState();
    const all = { ...(s.preferences.rfqOrderBookSnapshots ?? {}) };
    all[String(account)] = { ...(all[String(account)] ?? {}), [String(market)]: snapshot };
    s.setPreference('rfqOrderBookSnapshots', all);
  }

  /** Requests a quote for the form's side and amount. Throws "the order book is not live" on a stale book. */
  async requestQuote(form: { isShort: boolean } & RfqAmount): Promise<void> {
    const s = this.store.getState();
    const account = s.accountIndex;
    const market = selectCurrentMarket(s);
    if (account === null || account === undefined || !market) return;
    if (!s.orderBook || s.orderBookStale) throw new Error(BOOK_NOT_LIVE);
    const old = selectRfqActiveIntent(s);
    if (old) this.dismiss(account, market.market_id, old);
    const side = fillingSide(s, form.isShort);
    this.setSnapshot(account, market.market_id, form.isShort ? { asks: [], bids: [...side] } : { asks: [...side], bids: [] });
    const optimistic: RfqLike = {
      id: OPTIMISTIC_RFQ_ID,
      market_index: market.market_id,
      direction: form.isShort ? RFQ_SHORT : RFQ_LONG,
      ...rfqWireAmount(form, market.size_decimals, market.supported_quote_decimals ?? market.size_decimals + market.price_decimals),
      status: RfqRecordStatus.Opened,
      responses: [],
      created_at: this.deps.now(),
    };
    this.setRecord(account, market.market_id, optimistic);
    this.setCurrentId(account, market.market_id, OPTIMISTIC_RFQ_ID);
    const key = `${account}:${market.market_id}`;
    this.abandoned.delete(key);
    const before = selectRfqActiveIntent(this.store.getState());
    this.deps.track(Events.RFQ_INTENT_REQUESTED, rfqAnalytics(before));
    let created: RfqLike;
    try {
      created = await this.deps.api.rfqCreate({
        market_index: market.market_id,
        direction: optimistic.direction,
        ...rfqWireAmount(form, market.size_decimals, market.supported_quote_decimals ?? market.size_decimals + market.price_decimals),
      });
    } catch (error) {
      this.setRecord(account, market.market_id, null, OPTIMISTIC_RFQ_ID);
      if (!this.abandoned.delete(key)) this.setCurrentId(account, market.market_id, null);
      this.deps.report(error, { source: 'rfq.declareIntent' });
      this.deps.showError(error);
      this.deps.track(Events.RFQ_INTENT_CREATE_FAILED, rfqAnalytics(before));
      return;
    }
    if (this.abandoned.delete(key)) {
      // given up while in flight: close it at once and keep nothing of it
      await this.deps.api.rfqUpdate({ rfq_id: created.id, status: RfqRecordStatus.Closed }).catch((error: unknown) => this.deps.report(error, { source: 'rfq.close' }));
      return;
    }
    this.setRecord(account, market.market_id, created, OPTIMISTIC_RFQ_ID);
    this.setCurrentId(account, market.market_id, created.id);
    this.deps.track(Events.RFQ_INTENT_CREATED, rfqAnalytics(selectRfqActiveIntent(this.store.getState())));
  }

  /** "Cancel": closes the request with the exchange (unless already closed or optimistic) and dismisses it. */
  async cancelRfq(): Promise<void> {
    const s = this.store.getState();
    const intent = selectRfqActiveIntent(s);
    const account = s.accountIndex;
    if (!intent || account === null || account === undefined) return;
    const comparison = rfqComparisonOf(s, intent);
    this.deps.track(Events.RFQ_INTENT_CANCELLED, rfqAnalytics(intent, { quoteStatus: selectRfqStatus(s), ...comparisonFigures(comparison) }));
    this.dismiss(account, intent.marketId, intent);
    if (intent.rfqId === undefined) {
      this.abandoned.add(`${account}:${intent.marketId}`);
      return;
    }
    if (intent.rfqStatus !== RfqRecordStatus.Closed) {
      await this.deps.api.rfqUpdate({ rfq_id: intent.rfqId, status: RfqRecordStatus.Closed }).catch((error: unknown) => this.deps.report(error, { source: 'rfq.close' }));
    }
  }

  /** After the market order went out: `order_created` with the exchange, and the intent dismissed. */
  async markOrderCreated(): Promise<void> {
    const s = this.store.getState();
    const intent = selectRfqActiveIntent(s);
    const account = s.accountIndex;
    if (!intent || account === null || account === undefined) return;
    this.dismiss(account, intent.marketId, intent);
    if (intent.rfqId !== undefined && intent.rfqStatus === RfqRecordStatus.Opened) {
      await this.deps.api.rfqUpdate({ rfq_id: intent.rfqId, status: RfqRecordStatus.OrderCreated }).catch((error: unknown) => this.deps.report(error, { source: 'rfq.orderCreated' }));
    }
  }

  /** An intent that ended as expired or without offers goes 5,000 ms later; call on every status change. */
  watchEnded(): void {
    const s = this.store.getState();
    const intent = selectRfqActiveIntent(s);
    const status = selectRfqStatus(s);
    const account = s.accountIndex;
    if (!intent || account === null || account === undefined || (status !== 'expired' && status !== 'noOffers')) return;
    const key = `${account}:${intent.marketId}:${intent.rfqId}`;
    if (this.dismissTimers.has(key)) return;
    this.dismissTimers.set(
      key,
      setTimeout(() => {
        this.dismissTimers.delete(key);
        const now = selectRfqActiveIntent(this.store.getState());
        if (now && now.rfqId === intent.rfqId) this.dismiss(account, intent.marketId, intent);
      }, RFQ_DISMISS_MS),
    );
  }

  private dismiss(account: number, market: number, intent: RfqIntent): void {
    this.setCurrentId(account, market, null);
    this.setRecord(account, market, null, intent.rfqId ?? OPTIMISTIC_RFQ_ID);
  }

  dispose(): void {
    for (const t of this.dismissTimers.values()) clearTimeout(t);
    this.dismissTimers.clear();
  }
}

export function comparisonFigures(c: ReturnType<typeof rfqComparisonOf>): Record<string, unknown> {
  if (!c) return {};
  return {
    beforeEstPrice: c.before.estPrice,
    afterEstPrice: c.after.estPrice,
    beforeSlippage: c.before.slippage,
    afterSlippage: c.after.slippage,
    beforeWorstPrice: c.before.worstPrice,
    afterWorstPrice: c.after.worstPrice,
  };
}
