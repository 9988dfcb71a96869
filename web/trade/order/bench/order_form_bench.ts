/**
 * Order form figures: the form's size, slider, check and summary selectors recomputed after each
 * book flush (the book changes on every flush, the form does not), and the pure book walks on deep
 * books. Prints the time per flush and per walk.
 *
 *   npx tsx web/trade/order/bench/order_form_bench.ts
 *   BENCH_FLUSHES=20000 BENCH_LEVELS=2000 npx tsx web/trade/order/bench/order_form_bench.ts
 */
import { createAppStore } from '../../../core/state/store';
import type { OrderBookState, PerpsMarketMeta } from '../../../core/state/types';
import { selectOrderFormBanners } from '../form/checks';
import { selectMatchInfo, selectSliderMax, selectTakeProfitInfo } from '../form/selectors';
import { selectOrderSummary } from '../form/summary';
import { affordableSize, walkBaseToQuote, walkQuoteToBase } from '../sizing';

const FLUSHES = Number(process.env.BENCH_FLUSHES ?? 5_000);
const LEVELS = Number(process.env.BENCH_LEVELS ?? 500);
if (!Number.isInteger(FLUSHES) || FLUSHES < 1 || FLUSHES > 1_000_000 || !Number.isInteger(LEVELS) || LEVELS < 1 || LEVELS > 100_000) {
  console.error('BENCH_FLUSHES must be 1..1000000 and BENCH_LEVELS 1..100000');
  process.exit(2);
}

function book(tick: number): OrderBookState {
  const asks = [];
  const bids = [];
  for (let i = 0; i < LEVELS; i++) {
    asks.push({ price: 100 + i * 0.01 + (tick % 7) * 0.01, size: 1 + (i % 5) });
    bids.push({ price: 99.99 - i * 0.01 - (tick % 5) * 0.01, size: 1 + (i % 3) });
  }
  return { asks, bids };
}

const market = {
  market_id: 1,
  symbol: 'ETH',
  backend_symbol: 'ETH',
  market_type: 'perp',
  status: 'active',
  size_decimals: 4,
  price_decimals: 2,
  display_size_decimals: 4,
  display_price_decimals: 2,
  multiplier: '1',
  min_base_amount: '0.001',
  min_quote_amount: '10',
  order_quote_limit: '1000000',
  default_initial_margin_fraction: 1000,
  min_initial_margin_fraction: 500,
  maintenance_margin_fraction: 500,
  closeout_margin_fraction: 250,
  market_flags: 0,
} as unknown as PerpsMarketMeta;

const store = createAppStore();
store.setState({
  currentMarketId: 1,
  perpsOrderBookMetas: { 1: market },
  perpsMarketsStats: { 1: { market_id: 1, mark_price: 100 } },
  pinnedValueInputValue: '25',
  takeProfit: { pinnedInput: 'percent', pinnedValueInputValue: '10', limitPriceInputValue: '' },
});

const books = Array.from({ length: 16 }, (_, i) => book(i));
let sink = 0;
const start = performance.now();
for (let f = 0; f < FLUSHES; f++) {
  store.setState({ orderBook: books[f % books.length] });
  const s = store.getState();
  sink += selectMatchInfo(s).quoteAmount + selectSliderMax(s) + selectTakeProfitInfo(s).triggerPrice;
  sink += selectOrderFormBanners(s).length + selectOrderSummary(s).length;
}
const perFlush = ((performance.now() - start) * 1000) / FLUSHES;

const levels = books[0].asks;
const WALKS = 2_000;
let t = performance.now();
for (let i = 0; i < WALKS; i++) sink += walkBaseToQuote(levels, LEVELS * 2, 2).quote;
const baseWalk = ((performance.now() - t) * 1000) / WALKS;
t = performance.now();
for (let i = 0; i < WALKS; i++) sink += walkQuoteToBase(levels, LEVELS * 250, 4).base;
const quoteWalk = ((performance.now() - t) * 1000) / WALKS;
t = performance.now();
for (let i = 0; i < WALKS; i++) sink += affordableSize({ margin: LEVELS * 30, mark: 100, leverage: 10, fee: 0.0003, isBuy: true, levels, unboundedLast: true, sizeDecimals: 4 }) ?? 0;
const walkMax = ((performance.now() - t) * 1000) / WALKS;

console.log(`order form: ${FLUSHES} book flushes of ${LEVELS} levels a side`);
console.log(`  size, slider, TP, banners and summary per flush: ${perFlush.toFixed(1)} µs`);
console.log(`  base -> quote walk through the whole side:      ${baseWalk.toFixed(1)} µs`);
console.log(`  quote -> base walk through the whole side:      ${quoteWalk.toFixed(1)} µs`);
console.log(`  affordable-size walk through the whole side:    ${walkMax.toFixed(1)} µs`);
if (Number.isNaN(sink)) console.log('(unreachable)');
