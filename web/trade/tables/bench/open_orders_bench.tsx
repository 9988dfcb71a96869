/**
 * Open-orders table figures: 1,000 open orders over 50 perps markets while mark prices tick at
 * 4 Hz (each tick moves the mark price of 10 markets). Prints the share of row objects reused from
 * one tick to the next, the time to rebuild the rows, and the time to render the table after a
 * tick (React commit in a headless DOM, the virtualised body drawing the rows in view).
 *
 *   npx tsx web/trade/tables/bench/open_orders_bench.tsx
 *   BENCH_TICKS=400 npx tsx web/trade/tables/bench/open_orders_bench.tsx
 */
import { Window } from 'happy-dom';

// React's production build, as the page ships it
process.env.NODE_ENV = 'production';

const TICKS = Number(process.env.BENCH_TICKS ?? 120);
const ORDERS = 1000;
const MARKETS = 50;
const MOVED_PER_TICK = 10;
if (!Number.isInteger(TICKS) || TICKS < 1 || TICKS > 100_000) {
  console.error('BENCH_TICKS must be 1..100000');
  process.exit(2);
}

// a headless DOM before React loads
const window = new Window({ url: 'http://localhost/trade/M0', width: 1440, height: 900 });
Object.assign(globalThis, { window, document: window.document, navigator: window.navigator, HTMLElement: window.HTMLElement, Node: window.Node, localStorage: window.localStorage, });
for (const key of ['requestAnimationFrame', 'cancelAnimationFrame', 'ResizeObserver', 'IntersectionObserver', 'getComputedStyle', 'MutationObserver', 'Event', 'PopStateEvent', 'CustomEvent'] as const) {
  (globalThis as Record<string, unknown>)[key] = (window as unknown as Record<string, unknown>)[key];
}
Object.defineProperty(window.HTMLElement.prototype, 'clientHeight', { get: () => 600 });
Object.defineProperty(window.HTMLElement.prototype, 'clientWidth', { get: () => 1400 });
// rows measure at the account tables' row height
window.HTMLElement.prototype.getBoundingClientRect = function () {
  return { x: 0, y: 0, top: 0, left: 0, right: 1400, bottom: 32, width: 1400, height: 32, toJSON: () => ({}) } as never;
};

const { createElement } = await import('react');
const { flushSync } = await import('react-dom');
const { createRoot } = await import('react-dom/client');
const { QueryClient, QueryClientProvider } = await import('@tanstack/react-query');
const { useAppState, defaultTableFilters } = await import('../../../core/state');
const { perpsMarket, order } = await import('../../../core/state/testing/fixtures');
const { OpenOrderRowCache } = await import('../model/open_orders');
const { OpenOrdersTable } = await import('../OpenOrdersTable');
const { useWebSocketState } = await import('../../../core/stream');

const ACCOUNT = 1;
const markets = Object.fromEntries(Array.from({ length: MARKETS }, (_, id) => [id, perpsMarket(id, `M${id}`)]));
const orders: Record<number, ReturnType<typeof order>[]> = {};
for (let i = 0; i < ORDERS; i++) {
  const m = i % MARKETS;
  (orders[m] ??= []).push(order(m, i % 2 === 0, 1 + (i % 7), 100 + m + (i % 13), { order_id: `o${i}`, created_at: 1, updated_at: 1, order_expiry: 0 }));
}
const statsAt = (tick: number) =>
  Object.fromEntries(Array.from({ length: MARKETS }, (_, id) => [id, { market_id: id, mark_price: 100 + id + (id < MOVED_PER_TICK ? tick / 100 : 0) }]));

useAppState.setState({
  accountIndex: ACCOUNT,
  accountExistence: 'Exists',
  currentMarketId: 0,
  perpsOrderBookMetas: markets,
  spotOrderBookMetas: {},
  perpsMarketsStats: statsAt(0),
  tableFilters: defaultTableFilters(),
  accounts: { [ACCOUNT]: { activeOrders: orders, positions: {} } },
});
useWebSocketState.setState({ channels: { [`account_all_orders/${ACCOUNT}`]: { retries: 1, timeout: null } } });

// row reuse, measured on the rows the table builds
const cache = new OpenOrderRowCache();
const inputs = (tick: number) => ({
  orders,
  markets,
  positions: {},
  markPrices: Object.fromEntries(Object.entries(statsAt(tick)).map(([id, s]) => [id, s.mark_price])),
  spotIndexPrices: {},
  filters: defaultTableFilters(),
  currentMarketId: 0,
});
cache.rows(inputs(0));
const rebuild: number[] = [];
let previous = cache.rows(inputs(0));
let kept = 0;
let total = 0;
for (let tick = 1; tick <= TICKS; tick++) {
  const next = inputs(tick);
  const start = performance.now();
  const rows = cache.rows(next);
  rebuild.push(performance.now() - start);
  const before = new Map(previous.map((r) => [r.id, r]));
  for (const r of rows) {
    total++;
    if (before.get(r.id) === r) kept++;
  }
  previous = rows;
}

// render time of the table per tick
const container = document.createElement('div');
document.body.appendChild(container);
const root = createRoot(container as unknown as Element);
const client = new QueryClient();
flushSync(() => root.render(createElement(QueryClientProvider, { client }, createElement(OpenOrdersTable, { accountIndex: ACCOUNT, allowActions: true }))));
await new Promise((resolve) => setTimeout(resolve, 50));
const render: number[] = [];
for (let tick = 1; tick <= TICKS; tick++) {
  const start = performance.now();
  // the store update and React's commit of it, synchronously
  flushSync(() => useAppState.setState({ perpsMarketsStats: statsAt(tick) }));
  render.push(performance.now() - start);
  await new Promise((resolve) => setTimeout(resolve, 0));
}
const drawn = container.querySelectorAll('[data-testid^="row-"][data-index]').length;
root.unmount();

const sorted = (list: number[]) => [...list].sort((a, b) => a - b);
const pct = (list: number[], p: number) => sorted(list)[Math.min(list.length - 1, Math.floor((p / 100) * list.length))]!;
const mean = (list: number[]) => list.reduce((a, b) => a + b, 0) / list.length;
const ms = (n: number) => `${n.toFixed(2)} ms`;

console.log(`open orders: ${ORDERS} orders in ${MARKETS} markets, ${TICKS} ticks at 4 Hz, ${MOVED_PER_TICK} markets move per tick`);
console.log(`row objects reused per tick: ${((kept / total) * 100).toFixed(1)} % (${kept} of ${total})`);
console.log(`row rebuild per tick: mean ${ms(mean(rebuild))}, p95 ${ms(pct(rebuild, 95))}`);
console.log(`table render per tick: mean ${ms(mean(render))}, p95 ${ms(pct(render, 95))} (${drawn} rows drawn of ${ORDERS}); budget at 4 Hz: 250 ms`);
await window.happyDOM.abort();
process.exit(0);
