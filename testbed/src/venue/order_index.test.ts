import { describe, expect, it } from 'vitest';
import { ExchangeError } from '../errors.ts';
import { Rng } from '../rng.ts';
import { Book, type Resting } from './book.ts';
import { venueFixture } from './fixture.ts';

// The structures that keep the venue's per-order cost flat: the book's ordered levels and queues,
// and the order indexes with the initial margin kept as orders change. Each is checked against a
// plain model (sorted arrays, a walk over every live order) over long random sequences.

describe('book levels', () => {
  it.each([
    ['asks ascending', true, [320300, 320100, 320200, 320100], [320100, 320200, 320300]],
    ['bids descending', false, [319900, 320000, 319800, 320000], [320000, 319900, 319800]],
  ])('%s, best first', (_name, isAsk, prices, expected) => {
    const book = new Book();
    prices.forEach((price, k) => book.add({ id: BigInt(k), account: 1, price, isAsk, remaining: 10, seq: 0 }));
    expect(book.levels(isAsk).map(([p]) => p)).toEqual(expected);
    expect(book.bestPrice(isAsk)).toBe(expected[0]);
    expect(book.levels(isAsk, 2)).toEqual(expected.slice(0, 2).map((p) => [p, prices.filter((x) => x === p).length * 10]));
    expect(book.levels(!isAsk)).toEqual([]);
  });

  it('keeps the order of a model over random adds, removals and resizes, FIFO within a level', () => {
    const rng = new Rng(3);
    const book = new Book();
    // the model: per side, price -> queue of orders, oldest first
    const model = new Map<boolean, Map<number, Resting[]>>([
      [true, new Map()],
      [false, new Map()],
    ]);
    const resting: Resting[] = [];
    let id = 0n;
    for (let step = 0; step < 4000; step++) {
      const op = rng.int(0, 9);
      if (op < 5 || resting.length === 0) {
        const isAsk = rng.chance(0.5);
        const r: Resting = { id: id++, account: 1, price: 1000 + rng.int(0, 80) * (isAsk ? 1 : -1), isAsk, remaining: rng.int(1, 9), seq: 0 };
        book.add(r);
        const side = model.get(isAsk)!;
        side.set(r.price, [...(side.get(r.price) ?? []), r]);
        resting.push(r);
      } else {
        const at = rng.int(0, resting.length - 1);
        const r = resting[at];
        const size = op < 8 ? 0 : rng.int(1, 9);
        book.resize(r, size);
        if (size === 0) {
          resting.splice(at, 1);
          const side = model.get(r.isAsk)!;
          const q = side.get(r.price)!.filter((x) => x !== r);
          if (q.length === 0) side.delete(r.price);
          else side.set(r.price, q);
          // a second removal of the same order changes nothing
          book.remove(r);
        }
      }
      if (step % 50 === 0 || step === 3999) {
        for (const isAsk of [true, false]) {
          const side = model.get(isAsk)!;
          const prices = [...side.keys()].sort((a, b) => (isAsk ? a - b : b - a));
          expect(book.levels(isAsk)).toEqual(prices.map((p) => [p, side.get(p)!.reduce((s, r) => s + r.remaining, 0)]));
          expect(book.side(isAsk).levels.map((lv) => lv.orders.map((r) => r.id))).toEqual(prices.map((p) => side.get(p)!.map((r) => r.id)));
          expect(book.side(isAsk).byPrice.size).toBe(prices.length);
        }
      }
    }
  });
});

describe('order indexes', () => {
  const BUY = 0;
  const SELL = 1;
  const PERPS = [
    { market: 0, mark: 320000 },
    { market: 2, mark: 15000 },
  ];

  /** a random sequence of the venue's operations on two perpetual markets and a spot one */
  function run(seed: number, steps: number, check: (f: ReturnType<typeof venueFixture>, accounts: ReturnType<ReturnType<typeof venueFixture>['account']>[]) => void) {
    const f = venueFixture({ seed });
    const rng = new Rng(seed);
    const accounts = [1, 2, 3, 4].map((i) => f.account(i, '5000000'));
    for (const a of accounts) f.venue.setState(a, { assets: new Map([[3, 10n ** 12n], [1, 10n ** 9n]]) });
    for (const p of PERPS) f.venue.setMark(p.market, p.mark);
    let coi = 1;
    for (let step = 0; step < steps; step++) {
      const acc = accounts[rng.int(0, accounts.length - 1)];
      const perp = PERPS[rng.int(0, PERPS.length - 1)];
      const op = rng.int(0, 99);
      try {
        if (op < 45) {
          // a resting or crossing limit order, some reduce-only, some with a client index or a close expiry
          const isAsk = rng.int(0, 1);
          f.place(acc, {
            MarketIndex: perp.market,
            IsAsk: isAsk,
            Price: perp.mark + rng.int(-30, 30),
            BaseAmount: rng.int(1, 400),
            TimeInForce: rng.chance(0.2) ? 0 : 1,
            ReduceOnly: rng.chance(0.1) ? 1 : 0,
            ClientOrderIndex: rng.chance(0.3) ? coi++ : 0,
            OrderExpiry: rng.chance(0.2) ? f.clock.nowMs() + rng.int(1, 20) * 1000 : f.clock.nowMs() + 86_400_000,
          });
        } else if (op < 52) {
          // a trigger order, sized or tied to the position
          const type = [2, 3, 4, 5][rng.int(0, 3)];
          f.place(acc, { MarketIndex: perp.market, IsAsk: rng.int(0, 1), Type: type, Price: perp.mark + rng.int(-50, 50), TriggerPrice: perp.mark + rng.int(-40, 40), BaseAmount: rng.chance(0.3) ? 0 : rng.int(1, 200), ReduceOnly: rng.chance(0.4) ? 1 : 0 });
        } else if (op < 55) {
          // a grouped order: a limit parent with a take-profit and a stop-loss child
          const isAsk = rng.int(0, 1);
          const close = isAsk ? BUY : SELL;
          f.group(acc, 3, [
            { MarketIndex: perp.market, IsAsk: isAsk, Price: perp.mark + rng.int(-20, 20), BaseAmount: rng.int(1, 200) },
            { MarketIndex: perp.market, IsAsk: close, Type: 4, Price: perp.mark, TriggerPrice: perp.mark + (isAsk ? -60 : 60), BaseAmount: 0, ReduceOnly: 1 },
            { MarketIndex: perp.market, IsAsk: close, Type: 2, Price: perp.mark, TriggerPrice: perp.mark + (isAsk ? 60 : -60), BaseAmount: 0, ReduceOnly: 1 },
          ]);
        } else if (op < 58) {
          f.place(acc, { MarketIndex: 2048, IsAsk: rng.int(0, 1), Price: 320000 + rng.int(-30, 30), BaseAmount: rng.int(1, 100) });
        } else if (op < 70) {
          const live = f.venue.liveOrders(acc.index);
          if (live.length > 0) {
            const o = live[rng.int(0, live.length - 1)];
            f.venue.cancel(acc, o.market_index, rng.chance(0.3) && o.client_order_index !== 0 ? BigInt(o.client_order_index) : o.order_index);
          }
        } else if (op < 78) {
          const live = f.venue.liveOrders(acc.index);
          if (live.length > 0) {
            const o = live[rng.int(0, live.length - 1)];
            f.venue.modify(acc, o.market_index, o.order_index, rng.int(0, 500), o.price + rng.int(-10, 10), o.trigger_price, 1);
          }
        } else if (op < 84) {
          perp.mark += rng.int(-40, 40);
          f.venue.setMark(perp.market, perp.mark);
        } else if (op < 88) {
          f.venue.updateLeverage(acc, perp.market, [200, 500, 1000, 2500][rng.int(0, 3)], 0);
        } else if (op < 94) {
          f.venue.controlFill(perp.market, rng.chance(0.5) ? 'buy' : 'sell', rng.int(1, 300));
        } else if (op < 97) {
          f.clock.t += rng.int(1, 8) * 1000;
          f.venue.sweep();
        } else {
          f.venue.cancelAll(acc, rng.chance(0.5) ? perp.market : undefined);
        }
      } catch (e) {
        if (!(e instanceof ExchangeError)) throw e;
      }
      if (f.frames.length > 2000) f.frames.length = 0;
      check(f, accounts);
    }
    return { f, accounts };
  }

  it.each([1, 2, 3])('the kept initial margin equals the walked one after every operation (seed %i)', (seed) => {
    let compared = 0;
    let withOrders = 0;
    run(seed, 1500, (f, accounts) => {
      for (const a of accounts) {
        expect(f.venue.initialRequirement(a)).toBe(f.venue.walkedInitialRequirement(a));
        const live = f.venue.liveOrders(a.index);
        if (live.length > 0) withOrders++;
        // leaving one order out, as the margin check of a changing order does
        const one = live[live.length >> 1];
        if (one) expect(f.venue.initialRequirement(a, one)).toBe(f.venue.walkedInitialRequirement(a, one));
        compared++;
      }
    });
    // the sequence did put orders at stake, not just empty accounts
    expect(withOrders).toBeGreaterThan(compared / 2);
  });

  /** the users' entries on every book: each is an open order's own, with the order's size; answers how many */
  function userEntriesMatchOrders(f: ReturnType<typeof venueFixture>, accounts: ReturnType<ReturnType<typeof venueFixture>['account']>[]): number {
    const users = new Map(accounts.map((a) => [a.index, a]));
    let n = 0;
    for (const book of f.venue.books.values()) {
      for (const isAsk of [true, false]) {
        for (const lv of book.side(isAsk).levels) {
          for (const r of lv.orders) {
            const acc = users.get(r.account);
            if (!acc) continue;
            const o = acc.orders.get(r.id);
            expect({ status: o?.status, size: o?.remaining_base_amount, own: o?.venueLink === r }).toEqual({ status: 'open', size: r.remaining, own: true });
            n++;
          }
        }
      }
    }
    return n;
  }

  it('position records count the live orders of their market, and finished orders leave the indexes and the books', () => {
    let rested = 0;
    const { f, accounts } = run(7, 1500, (f, accounts) => {
      rested = Math.max(rested, userEntriesMatchOrders(f, accounts));
      for (const a of accounts) {
        for (const r of f.venue.positionRecords(a)) {
          const live = f.venue.liveOrders(a.index).filter((o) => o.market_index === r.market_id);
          expect([r.open_order_count, r.pending_order_count]).toEqual([live.filter((o) => o.status === 'open').length, live.filter((o) => o.status === 'pending').length]);
        }
      }
      expect(f.venue.indexedOrders).toBe(accounts.reduce((n, a) => n + f.venue.liveOrders(a.index).length, 0));
    });
    const filled = accounts.flatMap((a) => [...a.orders.values()]).filter((o) => o.filled_base_amount > 0 && o.status === 'filled');
    const quotes = filled.map((o) => f.venue.filledQuote(o));
    for (const a of accounts) f.venue.cancelAll(a);
    expect(f.venue.indexedOrders).toBe(0);
    expect(rested).toBeGreaterThan(10);
    expect(userEntriesMatchOrders(f, accounts)).toBe(0);
    // nothing of the done orders stays but the filled quote their records show
    expect(f.venue.linkedOrders).toBe(0);
    expect(accounts.flatMap((a) => [...a.orders.values()]).filter((o) => o.venueLink !== undefined)).toEqual([]);
    expect(filled.length).toBeGreaterThan(10);
    expect(filled.map((o) => f.venue.filledQuote(o))).toEqual(quotes);
    expect(quotes.every((q) => q > 0n)).toBe(true);
    for (const a of accounts) expect(f.venue.initialRequirement(a)).toBe(f.venue.walkedInitialRequirement(a));
  });

  it('expired orders are canceled by the sweep in the order of their accounts and ages', () => {
    const f = venueFixture();
    const [a, b] = [1, 2].map((i) => f.account(i, '1000000'));
    f.venue.setMark(0, 320000);
    const at = (s: number) => f.clock.nowMs() + s * 1000;
    // b's order comes first, so b is visited first; within an account the older order first
    const o1 = f.place(b, { Price: 319000, OrderExpiry: at(5) }).order;
    const o2 = f.place(a, { Price: 319001, OrderExpiry: at(3) }).order;
    const o3 = f.place(a, { Price: 319002, OrderExpiry: at(4) }).order;
    const o4 = f.place(b, { Price: 319003, OrderExpiry: at(9) }).order;
    f.frames.length = 0;
    f.clock.t += 6000;
    f.venue.sweep();
    expect([o1, o2, o3, o4].map((o) => o.status)).toEqual(['canceled-expired', 'canceled-expired', 'canceled-expired', 'open']);
    const canceled = f.frames.filter((x) => x.kind === 'account_all_orders').map((x) => x.channel);
    expect(canceled).toEqual(['account_all_orders/2', 'account_all_orders/1']);
    expect(f.venue.indexedOrders).toBe(1);
  });
});
