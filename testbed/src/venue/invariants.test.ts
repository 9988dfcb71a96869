import { describe, expect, it } from 'vitest';
import { isLive, type AccountState } from '../exchange.ts';
import { MARKETS, marketById } from '../markets.ts';
import { Rng } from '../rng.ts';
import { venueFixture } from './fixture.ts';
import { USDC } from './ledger.ts';

// A seeded stream of random orders, cancels, modifies, triggers, groups, TWAPs, mark moves, funding
// rounds, synthetic takes and clock steps from five accounts, with the venue's books and ledgers
// checked after every step.

const ACCOUNTS = [1, 2, 3, 4, 5];
const PERPS = MARKETS.filter((m) => m.market_type === 'perp');

function run(seed: number, steps: number, check: (f: ReturnType<typeof venueFixture>, step: number) => void) {
  const f = venueFixture();
  const rng = new Rng(seed);
  const accs = ACCOUNTS.map((i) => f.account(i, '10000'));
  for (const a of accs) f.venue.setState(a, { assets: new Map([[USDC, 5_000_000_000n], [1, 20_000n]]), tier: rng.int(0, 1) });
  const base = new Map(MARKETS.map((m) => [m.market_id, Math.round(m.base_price * 10 ** m.price_decimals)]));
  const pick = <T,>(xs: T[]) => xs[rng.int(0, xs.length - 1)];
  const priceNear = (market: number, spread = 0.01) => Math.max(1, Math.round(base.get(market)! * (1 + (rng.next() * 2 - 1) * spread)));
  const lots = (market: number) => {
    const def = marketById(market)!;
    // about 50 to 2,000 USDC
    return Math.max(1, Math.round(((50 + rng.next() * 1950) / def.base_price) * 10 ** def.size_decimals));
  };
  const order = (acc: AccountState) => {
    const market = rng.chance(0.15) ? 2048 : pick(PERPS).market_id;
    const isAsk = rng.int(0, 1);
    const kind = rng.next();
    const expiry = f.clock.nowMs() + rng.int(1, 600) * 1000;
    if (kind < 0.55) return f.place(acc, { MarketIndex: market, IsAsk: isAsk, Price: priceNear(market), BaseAmount: lots(market), TimeInForce: rng.chance(0.2) ? 2 : 1, OrderExpiry: expiry, ReduceOnly: market !== 2048 && rng.chance(0.1) ? 1 : 0 });
    if (kind < 0.8) return f.place(acc, { MarketIndex: market, IsAsk: isAsk, Price: priceNear(market, 0.02), BaseAmount: lots(market), Type: rng.chance(0.5) ? 1 : 0, TimeInForce: 0, OrderExpiry: 0 });
    if (market === 2048) return undefined;
    if (kind < 0.9) {
      const trigger = priceNear(market);
      return f.place(acc, { MarketIndex: market, IsAsk: isAsk, Type: pick([2, 3, 4, 5]), TimeInForce: 0, TriggerPrice: trigger, Price: priceNear(market, 0.02), BaseAmount: rng.chance(0.5) ? 0 : lots(market), ReduceOnly: 1, OrderExpiry: expiry });
    }
    if (kind < 0.95) return f.place(acc, { MarketIndex: market, IsAsk: isAsk, Type: 6, TimeInForce: 1, Price: priceNear(market, 0.02), BaseAmount: lots(market), OrderExpiry: f.clock.nowMs() + rng.int(1, 10) * 30_000 });
    const side = isAsk;
    const child = (type: number) => ({ MarketIndex: market, IsAsk: 1 - side, Type: type, TimeInForce: 0, TriggerPrice: priceNear(market), Price: priceNear(market, 0.02), BaseAmount: 0, ReduceOnly: 1, OrderExpiry: expiry });
    f.group(acc, 3, [{ MarketIndex: market, IsAsk: side, Price: priceNear(market), BaseAmount: lots(market), OrderExpiry: expiry }, child(4), child(2)]);
    return undefined;
  };
  for (let step = 0; step < steps; step++) {
    const acc = pick(accs);
    const r = rng.next();
    const live = () => f.venue.liveOrders(acc.index);
    try {
      if (r < 0.6) order(acc);
      else if (r < 0.7) {
        const o = live()[0 + rng.int(0, Math.max(0, live().length - 1))];
        if (o) f.venue.cancel(acc, o.market_index, o.order_index);
      } else if (r < 0.78) {
        const o = pick(live().filter((x) => x.type === 0) as never[]) as (typeof live extends () => (infer O)[] ? O : never) | undefined;
        if (o) f.venue.modify(acc, o.market_index, o.order_index, rng.chance(0.5) ? lots(o.market_index) : 0, priceNear(o.market_index), 0, step);
      } else if (r < 0.85) {
        const m = pick(PERPS).market_id;
        f.venue.setMark(m, priceNear(m));
      } else if (r < 0.87) {
        f.venue.funding();
      } else if (r < 0.92) {
        const m = pick(MARKETS).market_id;
        f.venue.controlFill(m, rng.chance(0.5) ? 'buy' : 'sell', lots(m), priceNear(m));
      } else if (r < 0.97) {
        f.clock.t += rng.int(1, 60) * 1000;
        f.venue.sweep();
      } else {
        f.venue.cancelAll(acc, rng.chance(0.5) ? pick(MARKETS).market_id : undefined);
      }
    } catch (e) {
      // refusals of the transaction itself (duplicate client index, missing order) leave state alone
      if (!(e instanceof Error && 'code' in e)) throw e;
    }
    f.venue.flush();
    check(f, step);
  }
  return f;
}

/** checks the invariants that hold after every step; answers the USDC total and the faults found */
function checkAll(f: ReturnType<typeof venueFixture>, step: number): { usdc: bigint; faults: string[] } {
  const v = f.venue;
  const faults: string[] = [];
  for (const [market, book] of v.books) if (book.crossed()) faults.push(`book ${market} crossed at step ${step}`);
  let usdc = v.fundingPool + (v.fees.get(USDC) ?? 0n);
  const sums = new Map<number, bigint>();
  for (const acc of f.ex.accounts.values()) {
    if (ACCOUNTS.includes(acc.index) && acc.collateral < 0n) faults.push(`collateral of ${acc.index} at step ${step}: ${acc.collateral}`);
    usdc += acc.collateral + (acc.ledger.assets.get(USDC)?.balance ?? 0n);
    for (const p of acc.ledger.positions.values()) {
      sums.set(p.market, (sums.get(p.market) ?? 0n) + p.size);
      usdc += p.allocated - (p.size > 0n ? p.entryQuote : -p.entryQuote);
    }
    for (const o of v.liveOrders(acc.index)) {
      if (o.type !== 6 && o.filled_base_amount + o.remaining_base_amount !== o.initial_base_amount) faults.push(`order ${o.order_index} at step ${step}: filled + remaining != initial`);
    }
  }
  for (const [market, sum] of sums) if (sum !== 0n) faults.push(`positions of market ${market} sum to ${sum} at step ${step}`);
  return { usdc, faults };
}

describe('venue invariants under random transactions', () => {
  it('keeps books uncrossed, positions balanced and equal to fills, collateral non-negative and USDC conserved', () => {
    let start: bigint | undefined;
    const faults: string[] = [];
    const f = run(29, 10_000, (f, step) => {
      if (faults.length > 0) return;
      const c = checkAll(f, step);
      start ??= c.usdc;
      if (c.usdc !== start) c.faults.push(`USDC at step ${step}: ${c.usdc} instead of ${start}`);
      faults.push(...c.faults);
    });
    expect(faults).toEqual([]);
    // each position is the signed sum of its account's fills
    let traded = 0;
    for (const acc of f.ex.accounts.values()) {
      const fromFills = new Map<number, bigint>();
      for (const t of acc.ledger.trades) {
        const def = marketById(Number(t.market_id))!;
        if (def.market_type !== 'perp') continue;
        const size = BigInt(String(t.size).replace('.', ''));
        const signed = (t.bid_account_id === acc.index ? size : 0n) - (t.ask_account_id === acc.index ? size : 0n);
        fromFills.set(def.market_id, (fromFills.get(def.market_id) ?? 0n) + signed);
      }
      for (const p of acc.ledger.positions.values()) expect(p.size, `position of ${acc.index} in ${p.market}`).toBe(fromFills.get(p.market) ?? 0n);
      if (ACCOUNTS.includes(acc.index)) traded += acc.ledger.trades.length;
    }
    expect(traded).toBeGreaterThan(1000);
    // every finished order: filled + remaining = initial where it filled completely
    const overfilled = [...f.ex.accounts.values()].flatMap((acc) => [...acc.orders.values()]).filter((o) => !isLive(o.status) && o.status === 'filled' && o.filled_base_amount !== o.initial_base_amount);
    expect(overfilled).toEqual([]);
  });

  it('the same seed and script give byte-identical account frames', () => {
    const frames = (seed: number) => {
      const f = run(seed, 1500, () => {});
      return JSON.stringify(
        f.frames.filter((x) => x.channel.startsWith('account_')),
        (_k, v) => (typeof v === 'bigint' ? v.toString() : v),
      );
    };
    const a = frames(7);
    expect(a.length).toBeGreaterThan(10_000);
    expect(frames(7)).toBe(a);
    expect(frames(8)).not.toBe(a);
  });
});
