/**
 * Figures of the money math the page runs on every book and statistics flush: integer units and
 * display conversions (decimal arithmetic), price texts, grouping a book of 500 levels a side, and
 * the account selectors over 50 positions and 200 resting orders after a statistics flush.
 *
 *   npx tsx web/core/state/bench/money_bench.ts
 *   BENCH_RUNS=5000 npx tsx web/core/state/bench/money_bench.ts
 */
import { fromDisplayPrice, toDisplayPrice, toDisplaySize, toInteger } from '../calc/amounts';
import { formatDisplayPrice } from '../calc/format';
import { groupOrderBook } from '../calc/order_book';
import { selectAvailableOrderMargin, selectCrossMaintenanceMarginUsage, selectLiqPrices } from '../account_selectors';
import { createAppStore } from '../store';
import { balance, order, perpsMarket, position } from '../testing/fixtures';
import type { MarketStats } from '../types';

const RUNS = Number(process.env.BENCH_RUNS ?? 1000);
if (!Number.isInteger(RUNS) || RUNS < 1 || RUNS > 1_000_000) {
  console.error('BENCH_RUNS must be 1..1000000');
  process.exit(2);
}

function time(label: string, work: (i: number) => unknown): void {
  for (let i = 0; i < Math.min(50, RUNS); i++) work(i); // warm-up
  const start = process.hrtime.bigint();
  for (let i = 0; i < RUNS; i++) work(i);
  const us = Number(process.hrtime.bigint() - start) / 1000 / RUNS;
  console.log(`${label.padEnd(52)} ${us.toFixed(2).padStart(10)} µs per run`);
}

const market = perpsMarket(1, 'BTC', { multiplier: '1000', price_decimals: 1, display_price_decimals: 2 });
const levels = (from: number, step: number) => Array.from({ length: 500 }, (_, i) => ({ price: Math.round((from + i * step) * 10) / 10, size: 0.01 * (i + 1) }));
const book = { asks: levels(65000.1, 0.7), bids: levels(64999.9, -0.7) };

console.log(`money math, ${RUNS} runs each`);
time('toInteger (price at 1 decimal)', (i) => toInteger(65000.1 + i / 10, 1));
time('display price and back (multiplier 1000)', (i) => fromDisplayPrice(toDisplayPrice(65000.5 + i, market), market, true));
time('display size', (i) => toDisplaySize(0.01 * i, market));
time('display price text', (i) => formatDisplayPrice(65000.5 + i, market));
time('group a 500-level book (group 10)', () => groupOrderBook(book, market, { groupSize: 10, count: 50 }));

// an account with 50 cross and isolated positions and 4 resting orders in each market
const store = createAppStore();
const markets: Record<number, ReturnType<typeof perpsMarket>> = {};
const positions: Record<number, ReturnType<typeof position>> = {};
const orders: Record<number, ReturnType<typeof order>[]> = {};
const stats = (tick: number): Record<number, MarketStats> => {
  const map: Record<number, MarketStats> = {};
  for (let id = 0; id < 50; id++) map[id] = { market_id: id, mark_price: 100 + id + (id < 5 ? tick / 100 : 0), mid_price: 100 + id };
  return map;
};
for (let id = 0; id < 50; id++) {
  markets[id] = perpsMarket(id, `M${id}`);
  positions[id] = position(id, id % 2 ? 1 + id : -(1 + id), 100 + id, id % 5 === 0 ? { margin_mode: 1, allocated_margin: 50 } : {});
  orders[id] = [order(id, false, 1, 99), order(id, false, 2, 98), order(id, true, 1, 101), order(id, true, 2, 102)];
}
store.setState({
  perpsOrderBookMetas: markets,
  tokens: [],
  accountIndex: 1,
  accounts: { 1: { positions, activeOrders: orders, assetBalances: { 3: balance(3, { margin_balance: 100_000 }) } } },
  assetsStats: { 3: { index_price: 1 } },
  perpsMarketsStats: stats(0),
});
time('account after a statistics flush (margin, usage, liq)', (i) => {
  store.setState({ perpsMarketsStats: stats(i + 1) });
  const state = store.getState();
  selectAvailableOrderMargin(state);
  selectCrossMaintenanceMarginUsage(state);
  return selectLiqPrices(state);
});
