import { describe, expect, it } from 'vitest';
import { Rng } from '../rng.ts';
import { BO_IN_SETTLEMENT_MS, BO_WAIT_MS, BinaryOptions, compareDecimal, type BoMarket } from './binary_options.ts';
import { venueFixture } from './fixture.ts';

// Up/down events on the fixture's manual clock (2026-01-01 00:00 UTC, a start of every series).
// Prices are ticks of 0.01, sizes lots of 0.0001 share: 10 shares = 100,000 lots.

const SHARE = 10_000;
const BUY_UP = 0;
const SELL_UP = 1;

function setup(generator = false) {
  const f = venueFixture();
  const bo = new BinaryOptions({
    clock: f.clock,
    publish: (channel, kind, payload) => void f.frames.push({ channel, kind, payload }),
    accounts: f.ex.accounts,
    seed: 1,
    height: () => 1,
    nextTradeId: (() => {
      let n = 5_000_000n;
      return () => ++n;
    })(),
    nextOrderIndex: () => f.ex.takeOrderIndex(),
    generator,
    assets: (acc) => f.venue.assetRecords(acc),
  });
  f.venue.bo = bo;
  const t0 = f.clock.t / 1000;
  const eth5 = () => bo.lookup(BinaryOptions.idOf('ETH', 300, t0))!;
  let nonce = 0;
  const order = (acc: ReturnType<typeof f.account>, m: BoMarket, isAsk: number, cents: number, shares: number, o: { type?: number; tif?: number } = {}) => {
    const info = { MarketIndex: BigInt(m.id), ClientOrderIndex: 0n, BaseAmount: BigInt(Math.round(shares * SHARE)), Price: BigInt(cents), IsAsk: BigInt(isAsk), Type: BigInt(o.type ?? 0), TimeInForce: BigInt(o.tif ?? 1), ReduceOnly: 0n, TriggerPrice: 0n, OrderExpiry: 0n };
    const text = bo.place(acc, info, ++nonce, 'h');
    return acc.orders.get(BigInt(/"to":\{"i":(\d+)/.exec(text)![1]))!;
  };
  const usdc = (acc: { collateral: bigint }) => Number(acc.collateral) / 1e6;
  return { f, bo, t0, eth5, order, usdc };
}

describe('listing', () => {
  it('lists each ETH and BTC series two durations ahead, one bo market each', () => {
    const { f, bo, t0 } = setup();
    f.clock.t += 60_000;
    const { events } = bo.events({ active: true, eventKind: 'recurrent', sort: 'start_at', order: 'asc', limit: 100 });
    const fiveMinEth = events.filter((e) => e.tag === 'eth-updown-5m');
    expect(fiveMinEth.map((e) => (e.start_at as number) / 1000)).toEqual([t0, t0 + 300, t0 + 600]);
    expect(new Set(events.map((e) => e.tag))).toEqual(new Set(['btc-updown-5m', 'btc-updown-15m', 'btc-updown-1h', 'btc-updown-4h', 'eth-updown-5m', 'eth-updown-15m', 'eth-updown-1h', 'eth-updown-4h']));
    const book = (fiveMinEth[0].order_books as Record<string, unknown>[])[0];
    expect(book).toMatchObject({ symbol: `ETH-UPDOWN-5M-${t0}`, market_type: 'bo', status: 'active', price_decimals: 2, size_decimals: 4, start_timestamp: t0 * 1000, end_timestamp: (t0 + 300) * 1000 });
    expect(fiveMinEth[0].metadata).toEqual({ type: 'updown', symbol: 'eth', start_price: expect.stringMatching(/^\d+\.\d\d$/), settlement_price: '' });
    expect((fiveMinEth[1].order_books as Record<string, unknown>[])[0].status).toBe('inactive');
  });

  it('honours tag, start range, order and cursor', () => {
    const { bo, t0 } = setup();
    const q = { tag: 'btc-updown-15m', eventKind: 'recurrent', sort: 'start_at' as const };
    const before = bo.events({ ...q, startBefore: t0, order: 'desc', limit: 10 });
    expect(before.events.map((e) => (e.start_at as number) / 1000)).toEqual(Array.from({ length: 10 }, (_, k) => t0 - 900 * (k + 1)));
    expect(before.next_cursor).toBeDefined();
    const next = bo.events({ ...q, startBefore: t0, order: 'desc', limit: 10, cursor: before.next_cursor });
    expect((next.events[0].start_at as number) / 1000).toBe(t0 - 900 * 11);
    expect(bo.events({ ...q, startFrom: t0, startBefore: t0 + 1, limit: 1, order: 'asc' }).events.map((e) => e.start_at)).toEqual([t0 * 1000]);
    expect(bo.events({ ...q, eventKind: 'one_off', limit: 10 }).events).toEqual([]);
  });
});

describe('status by the clock', () => {
  it('runs Inactive, Active, WaitingForSettlement, InSettlement, Settled; the start price shows shortly after the start', () => {
    const { f, bo, t0 } = setup();
    const m = bo.lookup(BinaryOptions.idOf('BTC', 300, t0 + 300))!;
    const at = (ms: number) => {
      f.clock.t = ms;
      bo.advance();
      const e = bo.eventRecord(m);
      return [m.status, (e.metadata as Record<string, string>).start_price !== ''];
    };
    const start = (t0 + 300) * 1000;
    const end = start + 300_000;
    expect(at(start - 1)).toEqual(['inactive', false]);
    expect(at(start)).toEqual(['active', false]);
    expect(at(start + 5_000)).toEqual(['active', true]);
    expect(at(end)).toEqual(['waiting-for-settlement', true]);
    expect(at(end + BO_WAIT_MS)).toEqual(['in-settlement', true]);
    expect(at(end + BO_WAIT_MS + BO_IN_SETTLEMENT_MS)).toEqual(['settled', true]);
    // the outcome follows the prices: Yes above the price to beat, No below
    const cmp = compareDecimal(bo.priceAt('BTC', t0 + 600), bo.priceAt('BTC', t0 + 300));
    expect(m.outcome).toBe(cmp > 0 ? 2 : cmp < 0 ? 1 : 0);
    expect(bo.eventRecord(m).metadata).toMatchObject({ settlement_price: bo.priceAt('BTC', t0 + 600) });
  });

  it('a withheld start price stays empty until released', () => {
    const { f, bo, eth5 } = setup();
    bo.withheld.add('ETH');
    f.clock.t += 30_000;
    expect((bo.eventRecord(eth5()).metadata as Record<string, string>).start_price).toBe('');
    bo.withheld.delete('ETH');
    expect((bo.eventRecord(eth5()).metadata as Record<string, string>).start_price).toBe(bo.priceAt('ETH', eth5().start));
  });
});

describe('trading and settlement', () => {
  it('a Long winner and a Short loser: PnL = payout - cost, the winner is paid', () => {
    const { f, bo, eth5, order, usdc } = setup();
    const [a, b] = [f.account(1, '100'), f.account(2, '100')];
    const m = eth5();
    order(b, m, SELL_UP, 60, 10); // B buys 10 Down at 0.40 (rests as an ask at 0.60)
    expect(bo.locked(2)).toBe(4_000_000n);
    const taker = order(a, m, BUY_UP, 60, 10, { type: 1, tif: 0 }); // A buys 10 Up at 0.60
    expect(taker.status).toBe('filled');
    // A pays 6 and the taker fee 0.02 x 10 x 0.6 x 0.4 = 0.048; B pays 4
    expect([usdc(a), usdc(b)]).toEqual([93.952, 96]);
    expect(bo.positionRecords(1)).toEqual([{ market_id: m.id, sign: 1, size: '10.0000', entry_quote: '6.000000', avg_entry_price: '0.600000' }]);
    expect(bo.positionRecords(2)).toEqual([{ market_id: m.id, sign: -1, size: '10.0000', entry_quote: '4.000000', avg_entry_price: '0.400000' }]);
    bo.settleNow(m.id, { outcome: 2 });
    expect([usdc(a), usdc(b)]).toEqual([103.952, 96]);
    const settlement = (acc: typeof a) => acc.ledger.trades.find((t) => t.type === 'market-settlement')!;
    expect(settlement(a)).toMatchObject({ ask_account_id: 1, price: '1', size: '10.0000', usd_amount: '10.000000', taker_entry_quote_before: '6.000000', market_kind: 'bo' });
    expect(settlement(b)).toMatchObject({ bid_account_id: 2, price: '1', usd_amount: '0.000000', taker_entry_quote_before: '4.000000' });
    const pnl = (t: Record<string, unknown>) => Number(t.usd_amount) - Number(t.taker_entry_quote_before);
    expect([pnl(settlement(a)), pnl(settlement(b))]).toEqual([4, -4]);
    expect(bo.positionRecords(1)).toEqual([]);
    expect(bo.stats(m)).toMatchObject({ status: 'settled', outcome: 2 });
    expect(f.frames.some((fr) => fr.channel === 'bo_market_stats/all' && (fr.payload.bo_market_stats as Record<string, { status: string }>)[m.id]?.status === 'settled')).toBe(true);
  });

  it('a tie refunds 0.5 per share to both sides', () => {
    const { f, bo, eth5, order, usdc } = setup();
    const [a, b] = [f.account(1, '100'), f.account(2, '100')];
    const m = eth5();
    order(a, m, BUY_UP, 30, 10);
    order(b, m, SELL_UP, 30, 10);
    bo.settleNow(m.id, { outcome: 0 });
    const paid = (acc: typeof a) => acc.ledger.trades.find((t) => t.type === 'market-settlement')!;
    expect([paid(a).price, paid(a).usd_amount, paid(b).usd_amount]).toEqual(['0.5', '5.000000', '5.000000']);
    expect(usdc(a) + usdc(b)).toBeCloseTo(200 - Number(bo.fees) / 1e6, 6);
  });

  it('selling held Up shares locks nothing and pays the sale price', () => {
    const { f, bo, eth5, order, usdc } = setup();
    const [a, b, c] = [f.account(1, '100'), f.account(2, '100'), f.account(3, '100')];
    const m = eth5();
    order(a, m, BUY_UP, 50, 10);
    order(b, m, SELL_UP, 50, 10); // a holds 10 Up
    order(a, m, SELL_UP, 70, 4); // a sells 4 of them at 0.70
    expect(bo.locked(1)).toBe(0n);
    const before = usdc(a);
    order(c, m, BUY_UP, 70, 4);
    expect(usdc(a) - before).toBeCloseTo(2.8, 6);
    expect(bo.positionRecords(1)[0]).toMatchObject({ sign: 1, size: '6.0000', entry_quote: '3.000000' });
    const sale = a.ledger.trades[a.ledger.trades.length - 1];
    expect(sale).toMatchObject({ ask_account_id: 1, maker_position_size_before: '10.0000', maker_entry_quote_before: '5.000000' });
  });

  it('refuses orders it cannot pay for, post-only that would cross, and a closed market', () => {
    const { f, bo, eth5, order } = setup();
    const [a, b] = [f.account(1, '5'), f.account(2, '100')];
    const m = eth5();
    expect(order(a, m, BUY_UP, 60, 10).status).toBe('canceled-invalid-balance');
    order(b, m, SELL_UP, 60, 10);
    expect(order(b, m, BUY_UP, 60, 1).status).toBe('canceled-self-trade');
    const c = f.account(3, '100');
    expect(order(c, m, BUY_UP, 61, 1, { tif: 2 }).status).toBe('canceled-post-only');
    f.clock.t += 300_000;
    bo.advance();
    expect([...b.orders.values()].every((o) => o.status !== 'open')).toBe(true);
    expect(order(c, m, BUY_UP, 50, 1).status).toBe('canceled-market-not-active');
  });
});

describe('seeded invariant', () => {
  it('2,000 random orders over three occurrences: books never crossed, USDC conserved, 1 USDC per settled pair', () => {
    const { f, bo, t0, order } = setup(true);
    const rng = new Rng(7);
    const accs = [1, 2, 3, 4, 5].map((i) => f.account(i, '500'));
    const start = accs.reduce((s, a) => s + a.collateral, 0n);
    const markets = [bo.lookup(BinaryOptions.idOf('ETH', 300, t0))!, bo.lookup(BinaryOptions.idOf('BTC', 300, t0))!, bo.lookup(BinaryOptions.idOf('ETH', 900, t0))!];
    bo.advance();
    for (let step = 0; step < 2000; step++) {
      const acc = accs[rng.int(0, accs.length - 1)];
      const m = markets[rng.int(0, markets.length - 1)];
      const kind = rng.next();
      if (kind < 0.1) {
        const live = [...acc.orders.values()].filter((o) => o.status === 'open');
        if (live.length > 0) bo.cancel(acc, live[0].market_index, live[0].order_index);
      } else {
        const market = kind < 0.4;
        order(acc, m, rng.int(0, 1), rng.int(1, 99), rng.int(1, 400) / 10, market ? { type: 1, tif: 0 } : { tif: rng.chance(0.2) ? 2 : 1 });
      }
      if (step % 100 === 99) {
        f.clock.t += 5_000;
        bo.advance();
      }
      for (const mk of markets) expect(mk.book.crossed()).toBe(false);
      for (const a of accs) expect(a.collateral >= 0n).toBe(true);
      for (const mk of markets) {
        // every open pair is backed by exactly 1 USDC
        expect(bo.escrow.get(mk.id) ?? 0n).toBe(bo.openInterest(mk) * 100n);
      }
    }
    const pairs = markets.map((m) => bo.openInterest(m));
    expect(pairs.some((p) => p > 0n)).toBe(true);
    const escrowBefore = markets.map((m) => bo.escrow.get(m.id) ?? 0n);
    const syntheticBefore = bo.syntheticUsdc;
    const usersBefore = accs.reduce((s, a) => s + a.collateral, 0n);
    for (const m of markets) bo.settleNow(m.id, { outcome: rng.int(0, 2) });
    // what left the escrow is exactly 1 USDC per pair, and it all went to the holders
    markets.forEach((m, k) => {
      expect(escrowBefore[k]).toBe(pairs[k] * 100n);
      expect(bo.escrow.get(m.id) ?? 0n).toBe(0n);
    });
    const paidOut = accs.reduce((s, a) => s + a.collateral, 0n) - usersBefore + (bo.syntheticUsdc - syntheticBefore);
    expect(paidOut).toBe(pairs.reduce((s, p) => s + p * 100n, 0n));
    const end = accs.reduce((s, a) => s + a.collateral, 0n);
    expect(end + bo.syntheticUsdc + bo.fees).toBe(start);
  });
});
