import { Clock } from '../clock.ts';
import { Exchange, type AccountState, type OrderState } from '../exchange.ts';
import { MARKETS, MarketSim } from '../markets.ts';
import { fakeVerifier } from '../test_support.ts';
import type { TxInfo } from '../txhash.ts';
import { Venue } from './venue.ts';

/** A clock that moves only when told: frames and records come out the same on every run. */
export class ManualClock extends Clock {
  t = 1_767_225_600_000; // 2026-01-01 00:00 UTC
  override nowMs(): number {
    return this.t + this.offsetMs;
  }
}

export interface Frame {
  channel: string;
  kind: string;
  payload: Record<string, unknown>;
}

/**
 * An exchange and its venue without a server. With `generator` false the books start empty (no
 * synthetic levels), so a test places exactly the liquidity it needs.
 */
export function venueFixture(options: { seed?: number; generator?: boolean } = {}) {
  const clock = new ManualClock();
  const frames: Frame[] = [];
  const publish = (channel: string, kind: string, payload: Record<string, unknown>) => void frames.push({ channel, kind, payload });
  const sims = new Map(MARKETS.map((m) => [m.market_id, new MarketSim(m, options.seed ?? 1)]));
  let height = 1;
  let tradeSeq = 0n;
  const ex = new Exchange({ chainId: 304, clock, verifier: fakeVerifier, publish, height: () => height });
  const venue = new Venue({
    clock,
    publish,
    accounts: ex.accounts,
    sims: () => sims,
    height: () => height,
    nextTradeId: () => 1_000_000n + ++tradeSeq,
    nextOrderIndex: () => ex.takeOrderIndex(),
  });
  ex.venue = venue;
  let nonce = 0;
  let hashSeq = 0;
  const f = {
    clock,
    frames,
    ex,
    venue,
    sims,
    bumpHeight: () => height++,
    account(index: number, collateral = '10000'): AccountState {
      return ex.createAccount(`0x${index.toString(16).padStart(40, '0')}`, { index, collateral });
    },
    /** places one order; `o` uses the wire names of an order (MarketIndex ...), defaults a GTT limit */
    place(acc: AccountState, o: Partial<Record<keyof typeof ORDER, number>>): { order: OrderState; eventInfo: string } {
      const info = toInfo(o, clock.nowMs());
      const eventInfo = venue.place(acc, info, ++nonce, `h${++hashSeq}`);
      const index = BigInt(JSON.parse(eventInfo.replace(/"i":(\d+)/g, '"i":"$1"')).to.i);
      return { order: venue.orderByIndex(index)!, eventInfo };
    },
    group(acc: AccountState, grouping: number, orders: Partial<Record<keyof typeof ORDER, number>>[]): OrderState[] {
      const eventInfo = venue.placeGroup(acc, grouping, orders.map((o) => toInfo(o, clock.nowMs())), ++nonce, `h${++hashSeq}`);
      const ids = String(JSON.parse(eventInfo).to.i).split(',');
      return ids.map((i) => venue.orderByIndex(BigInt(i))!);
    },
  };
  return f;
}

const ORDER = { MarketIndex: 0, ClientOrderIndex: 0, BaseAmount: 100, Price: 320000, IsAsk: 0, Type: 0, TimeInForce: 1, ReduceOnly: 0, TriggerPrice: 0, OrderExpiry: 0 };

export function toInfo(o: Partial<Record<keyof typeof ORDER, number>>, now: number): TxInfo {
  const merged = { ...ORDER, OrderExpiry: now + 86_400_000, ...o };
  return Object.fromEntries(Object.entries(merged).map(([k, v]) => [k, BigInt(v)])) as TxInfo;
}
