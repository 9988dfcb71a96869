// Benchmark harness page: the stream client and a global store on their own, fed by the testbed.
// It measures, on the page's main thread, the time spent in stream handling (frame decoding,
// normalisation, dispatch and the store writes of the flushes), the store writes per flush window
// and the longest task. The runner (run.ts) drives it through window.bench.
import { createAppStore } from '../../core/state/store';
import { browserSocketFactory, type SocketLike } from '../../core/stream/connection';
import { createWebSocketStore } from '../../core/stream/store';

const params = new URLSearchParams(location.search);
const streamUrl = params.get('stream') ?? '';
const encoding = params.get('encoding') === 'msgpack' ? 'msgpack' : 'json';
const market = Number(params.get('market') ?? '0');
const pool = Number(params.get('pool') ?? '0');

let measuring = false;
let handlingMs = 0;
let flushMs = 0;
let longestCallMs = 0;
let frames = 0;
const marketWriteTimes: number[] = [];
const accountWriteTimes: number[] = [];
let longestTask = 0;
let longTasks = 0;
let startedAt = 0;

new PerformanceObserver((list) => {
  if (!measuring) return;
  for (const e of list.getEntries()) {
    longTasks++;
    longestTask = Math.max(longestTask, e.duration);
  }
}).observe({ type: 'longtask', buffered: false });

function timed<T>(f: () => T, isFlush = false): T {
  const t0 = performance.now();
  try {
    return f();
  } finally {
    if (measuring) {
      const ms = performance.now() - t0;
      handlingMs += ms;
      longestCallMs = Math.max(longestCallMs, ms);
      if (isFlush) flushMs += ms;
    }
  }
}

/** the browser's socket with its message handler timed */
const timedSocketFactory = (url: string): SocketLike => {
  const socket = browserSocketFactory(url);
  let handler: SocketLike['onmessage'] = null;
  const wrapped: SocketLike['onmessage'] = (event) => {
    if (measuring) frames++;
    timed(() => handler?.(event));
  };
  return new Proxy(socket, {
    set(target, key, value) {
      if (key === 'onmessage') {
        handler = value as SocketLike['onmessage'];
        (target as unknown as Record<string, unknown>).onmessage = value === null ? null : wrapped;
        return true;
      }
      (target as unknown as Record<string | symbol, unknown>)[key] = value;
      return true;
    },
    get(target, key) {
      const v = (target as unknown as Record<string | symbol, unknown>)[key];
      return typeof v === 'function' ? (v as (...a: unknown[]) => unknown).bind(target) : v;
    },
  });
};

const app = createAppStore();
const stream = createWebSocketStore({
  app: () => app,
  settings: () => ({ flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50, boEnabled: false }),
  socketFactory: () => timedSocketFactory,
  capture: (error, tags) => console.error('stream error', tags, error),
  isWendmark: () => false,
});

// the flushes run from timers: time them and note when they wrote
const handlers = stream.handlers;
const flush = handlers.flush.bind(handlers);
handlers.flush = () =>
  timed(() => {
    const before = handlers.marketWrites;
    flush();
    if (measuring && handlers.marketWrites > before) marketWriteTimes.push(performance.now());
  }, true);
const applyAccountQueue = handlers.applyAccountQueue.bind(handlers);
handlers.applyAccountQueue = () =>
  timed(() => {
    const before = handlers.accountWrites;
    applyAccountQueue();
    if (measuring && handlers.accountWrites > before) accountWriteTimes.push(performance.now());
  }, true);

/** the largest number of writes inside any window of `ms` */
function maxPerWindow(times: number[], ms: number): number {
  let best = 0;
  let from = 0;
  for (let i = 0; i < times.length; i++) {
    while (times[i] - times[from] >= ms) from++;
    best = Math.max(best, i - from + 1);
  }
  return best;
}

declare global {
  interface Window {
    bench: {
      ready(): boolean;
      start(): void;
      report(): Record<string, number>;
    };
  }
}

window.bench = {
  ready: () => {
    const s = stream.getState();
    return s.ws !== null && s.channels[`order_book@tier2/${market}`]?.timeout === null && (pool === 0 || s.channels[`account_all_assets/${pool}`]?.timeout === null);
  },
  start: () => {
    measuring = true;
    startedAt = performance.now();
  },
  report: () => {
    measuring = false;
    const seconds = (performance.now() - startedAt) / 1000;
    const book = app.getState().orderBook;
    return {
      seconds,
      frames,
      framesPerSecond: frames / seconds,
      marketWrites: marketWriteTimes.length,
      marketWritesPer500msMax: maxPerWindow(marketWriteTimes, 500),
      accountWrites: accountWriteTimes.length,
      accountWritesPer50msMax: maxPerWindow(accountWriteTimes, 50),
      handlingMsPerSecond: handlingMs / seconds,
      flushMsPerSecond: flushMs / seconds,
      longestCallMs,
      longestTaskMs: longestTask,
      longTasks,
      perpsMarketsWithStats: Object.keys(app.getState().perpsMarketsStats).length,
      bookLevels: book ? book.asks.length + book.bids.length : 0,
    };
  },
};

void stream.getState().init(streamUrl, () => {}, async () => ({ token: null }), encoding, null);
const subscribe = () => {
  if (!stream.getState().ws) return void setTimeout(subscribe, 20);
  stream.getState().subscribeMarket(market);
  if (pool !== 0) stream.getState().subscribePublicPool(pool, { skipTrades: true });
};
subscribe();
