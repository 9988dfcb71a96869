// Requests for quote: a trader announces a size (not its side); scripted market makers answer it
// (acknowledge, provide liquidity into the book, or pass) after a delay, and the request closes
// when it expires or when its owner marks it order_created or closed. Every change goes out on the
// `rfq` stream channel.
import type { Clock, ClockTimer } from '../clock.ts';
import { ExchangeError } from '../errors.ts';
import { marketById } from '../markets.ts';
import { SYNTHETIC_ASKER, SYNTHETIC_BIDDER, type Venue } from './venue.ts';

export type RfqStatus = 'opened' | 'order_created' | 'closed';
export type RfqResponseStatus = 'acknowledged' | 'liquidity_provided' | 'not_interested';

export interface RfqResponse {
  account_index: number;
  status: RfqResponseStatus;
  responded_at: number;
  updated_at: number;
}

export interface RfqRecord {
  id: number;
  account_index: number;
  market_index: number;
  direction: number;
  base_amount: string;
  quote_amount: string;
  status: RfqStatus;
  metadata: Record<string, string>;
  responses: RfqResponse[];
  created_at: number;
  updated_at: number;
}

/** How the makers answer the next requests: counts of each answer and the delay before they answer. */
export interface MakerScript {
  acknowledge: number;
  provide: number;
  pass: number;
  delay_ms: number;
  /** a request closes this long after it opened */
  expire_ms: number;
}

export const DEFAULT_MAKER_SCRIPT: MakerScript = { acknowledge: 0, provide: 0, pass: 0, delay_ms: 200, expire_ms: 60_000 };
/** Makers answer as these accounts, in order. */
export const RFQ_MAKER_BASE = 9001;

export interface RfqDeskOptions {
  venue: Venue;
  /** the exchange clock: the makers' quote and expiry times run on it */
  clock: Pick<Clock, 'nowMs' | 'setTimeout' | 'clearTimeout'>;
  publish(records: RfqRecord[]): void;
}

export class RfqDesk {
  private records = new Map<number, RfqRecord>();
  private timers = new Set<ClockTimer>();
  private nextId = 1;
  script: MakerScript = { ...DEFAULT_MAKER_SCRIPT };

  constructor(private o: RfqDeskOptions) {}

  reset(): void {
    for (const t of this.timers) this.o.clock.clearTimeout(t);
    this.timers.clear();
    this.records.clear();
    this.nextId = 1;
    this.script = { ...DEFAULT_MAKER_SCRIPT };
  }

  list(account: number, status?: string): RfqRecord[] {
    return [...this.records.values()].filter((r) => r.account_index === account && (!status || r.status === status)).sort((a, b) => b.id - a.id);
  }

  get(id: number): RfqRecord {
    const r = this.records.get(id);
    if (!r) throw new ExchangeError(20001, 'invalid param: rfq not found');
    return r;
  }

  /** A new request; the makers of the current script answer it after the script's delay. */
  create(account: number, market: number, direction: number, base: bigint, quote: bigint): RfqRecord {
    const def = marketById(market);
    if (!def || def.market_type === 'bo') throw new ExchangeError(21602, 'invalid market index');
    if (direction !== 0 && direction !== 1) throw new ExchangeError(20001, 'invalid param: direction must be 0 or 1');
    if ((base > 0n) === (quote > 0n)) throw new ExchangeError(20001, 'invalid param: exactly one of base_amount and quote_amount is required');
    if (this.list(account, 'opened').some((r) => r.market_index === market)) throw new ExchangeError(20001, 'an open request for this market already exists');
    const now = this.o.clock.nowMs();
    const record: RfqRecord = {
      id: this.nextId++,
      account_index: account,
      market_index: market,
      direction,
      base_amount: base.toString(),
      quote_amount: quote.toString(),
      status: 'opened',
      metadata: { requested_est_price: '0', requested_max_slippage: '0', requested_slippage: '0', requested_est_fill_fraction: '0', mark_price: '0', worst_price: '0' },
      responses: [],
      created_at: now,
      updated_at: now,
    };
    this.records.set(record.id, record);
    this.o.publish([record]);
    const s = this.script;
    const answers: RfqResponseStatus[] = [
      ...Array<RfqResponseStatus>(s.acknowledge).fill('acknowledged'),
      ...Array<RfqResponseStatus>(s.provide).fill('liquidity_provided'),
      ...Array<RfqResponseStatus>(s.pass).fill('not_interested'),
    ];
    answers.forEach((status, k) => this.later(s.delay_ms * (k + 1), () => this.respond(record.id, RFQ_MAKER_BASE + k, status)));
    this.later(s.expire_ms, () => this.close(record.id));
    return record;
  }

  /** The owner marks its request order_created or closed; a request that already ended stays as it is. */
  update(account: number, id: number, status: string): RfqRecord {
    const r = this.get(id);
    if (r.account_index !== account) throw new ExchangeError(20013, 'invalid auth: the request belongs to another account', 401);
    if (status !== 'order_created' && status !== 'closed') throw new ExchangeError(20001, 'invalid param: status must be order_created or closed');
    if (r.status !== 'opened') return r;
    r.status = status;
    r.updated_at = this.o.clock.nowMs();
    this.o.publish([r]);
    return r;
  }

  private later(ms: number, run: () => void): void {
    const t = this.o.clock.setTimeout(() => {
      this.timers.delete(t);
      run();
    }, Math.max(0, ms));
    this.timers.add(t);
  }

  private close(id: number): void {
    const r = this.records.get(id);
    if (!r || r.status !== 'opened') return;
    r.status = 'closed';
    r.updated_at = this.o.clock.nowMs();
    this.o.publish([r]);
  }

  private respond(id: number, maker: number, status: RfqResponseStatus): void {
    const r = this.records.get(id);
    if (!r || r.status !== 'opened') return;
    const now = this.o.clock.nowMs();
    if (status === 'liquidity_provided') this.provide(r);
    r.responses.push({ account_index: maker, status, responded_at: now, updated_at: now });
    r.updated_at = now;
    this.o.publish([r]);
  }

  /** A provider does not know the side: it adds the requested size at the touch of both sides. */
  private provide(r: RfqRecord): void {
    const venue = this.o.venue;
    const book = venue.book(r.market_index);
    for (const isAsk of [true, false]) {
      const best = book.best(isAsk);
      if (!best) continue;
      const lots = BigInt(r.base_amount) > 0n ? Number(r.base_amount) : Math.ceil(Number(r.quote_amount) / best.price);
      const synthetic = isAsk ? SYNTHETIC_ASKER : SYNTHETIC_BIDDER;
      const resting = best.orders.filter((o) => o.account === synthetic).reduce((s, o) => s + o.remaining, 0);
      venue.setSynthetic(r.market_index, isAsk, best.price, resting + lots);
    }
  }
}
