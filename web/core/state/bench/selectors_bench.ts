/**
 * Selector figures over a store holding 250 markets' statistics: 10,000 calls of each selector as
 * the page makes them (fresh argument records, a few markets in turn, a statistics flush every
 * 100 calls in which 10 markets change and the rest arrive as equal copies). Prints the memo hit
 * rate and the time per call, next to the same work without memoisation.
 *
 *   npx tsx web/core/state/bench/selectors_bench.ts
 *   BENCH_CALLS=100000 npx tsx web/core/state/bench/selectors_bench.ts
 */
import { argMarketId, createAppSelector, createDeepEqualSelector, type AppSelector } from '../selectors';
import { createAppStore } from '../store';
import type { MarketStats } from '../types';

const CALLS = Number(process.env.BENCH_CALLS ?? 10_000);
const MARKETS = 250;
const FLUSH_EVERY = 100;
const CHANGED_PER_FLUSH = 10;
if (!Number.isInteger(CALLS) || CALLS < 1 || CALLS > 10_000_000) {
  console.error('BENCH_CALLS must be 1..10000000');
  process.exit(2);
}

function statsFor(id: number, tick: number): MarketStats {
  const drift = id < CHANGED_PER_FLUSH ? tick : 0;
  return {
    market_id: id,
    symbol: `M${id}`,
    mark_price: 100 + id + drift / 100,
    index_price: 100 + id,
    mid_price: 100 + id,
    last_trade_price: 100 + id,
    open_interest: 1_000 * id,
    daily_quote_token_volume: 50_000 + id,
    daily_price_change: 0.01,
  };
}

function flush(tick: number): Record<number, MarketStats> {
  const map: Record<number, MarketStats> = {};
  for (let id = 0; id < MARKETS; id++) map[id] = statsFor(id, tick);
  return map;
}

const markPrices = (all: Record<number, MarketStats>) => {
  const prices: Record<number, number | undefined> = {};
  for (const s of Object.values(all)) prices[s.market_id] = s.mark_price;
  return prices;
};
const marketStats = (all: Record<number, MarketStats>, marketId: number) => all[marketId] ?? null;
const unchangedPrices = (all: Record<number, MarketStats>) => {
  // a map over the markets that do not move: equal on every flush
  const prices: Record<number, number | undefined> = {};
  for (const s of Object.values(all)) if (s.market_id >= CHANGED_PER_FLUSH) prices[s.market_id] = s.index_price;
  return prices;
};

interface Case {
  name: string;
  selector: AppSelector<unknown>;
  raw: (all: Record<number, MarketStats>, marketId: number) => unknown;
  /** Markets asked in turn. */
  markets: number[];
}

const cases: Case[] = [
  {
    name: 'one market, five in turn',
    selector: createAppSelector('selectBenchMarketStats', [(s) => s.perpsMarketsStats, argMarketId], (all, id) => marketStats(all, id)),
    raw: marketStats,
    markets: [0, 1, 2, 3, 4],
  },
  {
    name: 'mark-price map (deep)',
    selector: createDeepEqualSelector('selectBenchMarkPrices', [(s) => s.perpsMarketsStats], (all) => markPrices(all)),
    raw: (all) => markPrices(all),
    markets: [0],
  },
  {
    name: 'steady price map (deep)',
    selector: createDeepEqualSelector('selectBenchSteadyPrices', [(s) => s.perpsMarketsStats], (all) => unchangedPrices(all)),
    raw: (all) => unchangedPrices(all),
    markets: [0],
  },
];

function run(c: Case) {
  const store = createAppStore();
  store.setState({ perpsMarketsStats: flush(0) });
  const identities = new Set<unknown>();
  let tick = 0;
  const start = performance.now();
  for (let i = 0; i < CALLS; i++) {
    if (i > 0 && i % FLUSH_EVERY === 0) store.setState({ perpsMarketsStats: flush(++tick) });
    identities.add(c.selector(store.getState(), { marketId: c.markets[i % c.markets.length] }));
  }
  const memoMs = performance.now() - start;

  store.setState({ perpsMarketsStats: flush(0) });
  tick = 0;
  const rawStart = performance.now();
  for (let i = 0; i < CALLS; i++) {
    if (i > 0 && i % FLUSH_EVERY === 0) store.setState({ perpsMarketsStats: flush(++tick) });
    c.raw(store.getState().perpsMarketsStats, c.markets[i % c.markets.length]);
  }
  const rawMs = performance.now() - rawStart;

  const recomputations = c.selector.recomputations();
  return {
    case: c.name,
    calls: CALLS,
    recomputations,
    'hit rate %': Number((100 * (1 - recomputations / CALLS)).toFixed(2)),
    'distinct results': identities.size,
    'memo µs/call': Number(((memoMs * 1000) / CALLS).toFixed(3)),
    'raw µs/call': Number(((rawMs * 1000) / CALLS).toFixed(3)),
  };
}

// warm the engine once, then measure fresh selectors
for (const c of cases) run(c);
for (const c of cases) {
  c.selector.clearCache();
  c.selector.resetRecomputations();
}
console.log(`${MARKETS} markets, ${CALLS} calls per selector, a statistics flush every ${FLUSH_EVERY} calls (the raw timing includes the same flushes)`);
console.table(cases.map(run));
