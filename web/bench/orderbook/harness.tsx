// Benchmark harness page: the order book panel on the page's global store, fed by the testbed's
// stream. It counts the ladder's committed renders and their render time (React's Profiler) and the
// long tasks of the main thread. The runner (run.ts) drives it through window.bench.
import { Profiler, type ProfilerOnRenderCallback } from 'react';
import { createRoot } from 'react-dom/client';
import { useAppState } from '../../core/state/app_state';
import type { PerpsMarketMeta } from '../../core/state/types';
import { createWebSocketStore } from '../../core/stream/store';
import { browserSocketFactory } from '../../core/stream/connection';
import { OrderBookPanel } from '../../trade/orderbook/OrderBookPanel';

const params = new URLSearchParams(location.search);
const streamUrl = params.get('stream') ?? '';
const market = Number(params.get('market') ?? '0');

let measuring = false;
let startedAt = 0;
let commits = 0;
let renderMs = 0;
let longestRenderMs = 0;
let longestTask = 0;
let longTasks = 0;
let storeWrites = 0;
const renders: number[] = [];
const showPanel = params.get('panel') !== '0';

new PerformanceObserver((list) => {
  if (!measuring) return;
  for (const e of list.getEntries()) {
    longTasks++;
    longestTask = Math.max(longestTask, e.duration);
  }
}).observe({ type: 'longtask', buffered: false });

const onRender: ProfilerOnRenderCallback = (_id, _phase, actualDuration) => {
  if (!measuring) return;
  commits++;
  renderMs += actualDuration;
  longestRenderMs = Math.max(longestRenderMs, actualDuration);
  renders.push(actualDuration);
};

// the testbed's ETH perpetual, as the page would have it from the exchange
const meta = {
  market_id: market,
  symbol: 'ETH',
  backend_symbol: 'ETH',
  market_type: 'perp',
  status: 'active',
  base_asset_id: 1,
  quote_asset_id: 3,
  size_decimals: 4,
  price_decimals: 2,
  display_size_decimals: 4,
  display_price_decimals: 2,
  multiplier: '1',
  min_initial_margin_fraction: 200,
  default_initial_margin_fraction: 500,
  maintenance_margin_fraction: 120,
  closeout_margin_fraction: 80,
  market_flags: 0,
} as unknown as PerpsMarketMeta;
useAppState.setState({ tokens: [], perpsOrderBookMetas: { [market]: meta }, spotOrderBookMetas: {}, currentMarketId: market });
useAppState.subscribe((s, p) => {
  if (measuring && s.orderBook !== p.orderBook) storeWrites++;
});

const stream = createWebSocketStore({
  app: () => useAppState,
  settings: () => ({ flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50, boEnabled: false }),
  socketFactory: () => browserSocketFactory,
  capture: (error, tags) => console.error('stream error', tags, error),
  isWendmark: () => false,
});

createRoot(document.getElementById('root') as HTMLElement).render(
  <Profiler id="ladder" onRender={onRender}>
    {showPanel && <OrderBookPanel />}
  </Profiler>,
);

declare global {
  interface Window {
    bench: { ready(): boolean; start(): void; report(): Record<string, number> };
  }
}

window.bench = {
  ready: () => stream.getState().channels[`order_book@tier2/${market}`]?.timeout === null && (!showPanel || document.querySelectorAll('.ob-ask').length > 0),
  start: () => {
    measuring = true;
    startedAt = performance.now();
  },
  report: () => {
    measuring = false;
    const seconds = (performance.now() - startedAt) / 1000;
    return {
      seconds,
      commits,
      commitsPerSecond: commits / seconds,
      storeWrites,
      renderMsPerSecond: renderMs / seconds,
      longestRenderMs,
      longestTaskMs: longestTask,
      longTasks,
      rowsShown: document.querySelectorAll('.ob-ask, .ob-bid').length,
      renderP50Ms: [...renders].sort((a, b) => a - b)[Math.floor(renders.length / 2)] ?? 0,
      renderP95Ms: [...renders].sort((a, b) => a - b)[Math.floor(renders.length * 0.95)] ?? 0,
    };
  },
};

void stream.getState().init(streamUrl, () => {}, async () => ({ token: null }), 'json', null);
const subscribe = () => {
  if (!stream.getState().ws) return void setTimeout(subscribe, 20);
  stream.getState().subscribeMarket(market);
};
subscribe();
