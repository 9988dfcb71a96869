// Mounts one chart view chosen by the address: ?view=kline|depth|funding|bench|tv, with the testbed's
// REST base in ?rest=. The built-in chart reads candles straight from the testbed; "bench" feeds it
// synthetic bars and lines for the frame-time figure; "tv" the advanced widget (or its fallback)
// with the lines of a long position and a resting buy near the market's last close, and the
// "+ TP"/"+ SL" handles, whose placements are kept instead of sent.
import type { Chart } from 'klinecharts';
import { useEffect, useMemo, useRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import './harness.css';
import { createCandleService, type CandleAnswer, type CandleQuery, type CandleSource, type HistoryOwnerHooks } from '../../core/stream/candles';
import { chartPalette } from '../../ui/tokens/palettes';
import { ChartHeader } from '../../trade/charts/header/ChartHeader';
import type { ChartSection } from '../../trade/charts/header/header_model';
import { chartPills } from '../../trade/charts/kline/chart_lines';
import { KlineChart } from '../../trade/charts/kline/KlineChart';
import { chartPicture } from '../../trade/charts/kline/picture';
import { DepthChart } from '../../trade/charts/market/DepthChart';
import { FundingView } from '../../trade/charts/market/FundingView';
import type { FundingRange } from '../../trade/charts/market/funding_options';
import { HistoryStartCache } from '../../trade/charts/model/history_start_cache';
import type { FundingRecord } from '../../trade/charts/model/funding';
import type { LineOrder } from '../../trade/charts/model/trading_lines';
import { ChartDatafeed } from '../../trade/charts/model/datafeed';
import { tradeRoute } from '../../trade/charts/widget/chart_widget';
import { TvChart } from '../../trade/charts/widget/TvChart';
import { placeHandleOrder, type HandleKind } from '../../trade/charts/widget/tpsl_handles';
import { draftLook, widgetLineSpecs } from '../../trade/charts/widget/widget_lines';
import { WidgetTradingLayer, type HandleSetup } from '../../trade/charts/widget/WidgetTradingLayer';
import type { TradingLinesInput } from '../../trade/charts/model/trading_lines';
import type { TpSlPlan } from '../../trade/positions/tpsl';

const params = new URLSearchParams(location.search);
const view = params.get('view') ?? 'kline';
const rest = params.get('rest') ?? 'http://127.0.0.1:8790';
const marketId = Number(params.get('market') ?? '1');
const resolution = params.get('resolution') ?? '5';
const benchBars = Number(params.get('bars') ?? '10000') + 2000;
const benchLines = Number(params.get('lines') ?? '20');
const palette = chartPalette('dark');
const mountedAt = performance.now();

const state = {
  firstBarsMs: -1,
  chart: null as Chart | null,
  frames: [] as number[],
  lines: null as { entry: number; order: number } | null,
  placements: [] as { kind: HandleKind; price: number; plan: TpSlPlan }[],
  refusals: [] as string[],
};

const restSource: CandleSource = {
  candles: async (q, signal) => get('/api/v1/candles', q, signal),
  markPriceCandles: async (q, signal) => get('/api/v1/markPriceCandles', q, signal),
};

async function get(path: string, q: CandleQuery, signal: AbortSignal): Promise<CandleAnswer> {
  const url = new URL(path, rest);
  for (const [k, v] of Object.entries(q)) url.searchParams.set(k, String(v));
  const r = await fetch(url, { signal });
  return (await r.json()) as CandleAnswer;
}

/** One-minute bars of a random walk ending now (2,000 more than the figure needs), served like the exchange would. */
function syntheticSource(count: number): CandleSource {
  const end = Math.floor(Date.now() / 60_000) * 60_000;
  const bars: CandleAnswer['c'] = [];
  let p = 100;
  let seed = 7;
  const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647) - 0.5;
  for (let k = count - 1; k >= 0; k--) {
    const o = p;
    p = Math.max(1, p + rnd());
    bars.push({ t: end - k * 60_000, o, h: Math.max(o, p) + 0.2, l: Math.min(o, p) - 0.2, c: p, v: 1 + Math.abs(rnd()), V: 100, i: count - k });
  }
  return {
    candles: async (q) => ({ code: 200, c: bars.filter((b) => b.t >= q.start_timestamp && b.t <= q.end_timestamp).slice(-q.count_back) }),
    markPriceCandles: async () => ({ code: 200, c: [] }),
  };
}

const market = { market_id: marketId, symbol: 'BTC', price_decimals: 2, display_price_decimals: 2, size_decimals: 4, display_size_decimals: 4, multiplier: '1' };

function benchPills() {
  const orders: LineOrder[] = Array.from({ length: benchLines }, (_, k) => ({
    order_id: String(k + 1),
    type: k % 3 === 0 ? 'stop-loss-limit' : 'limit',
    status: k % 3 === 0 ? 'pending' : 'open',
    is_ask: k % 2 === 0,
    price: 90 + k,
    trigger_price: k % 3 === 0 ? 91 + k : 0,
    initial_base_amount: 1,
    remaining_base_amount: 1,
    trigger_status: k % 3 === 0 ? 'mark-price' : 'na',
  }));
  return chartPills({
    marketId,
    market,
    orders,
    parents: new Map(),
    position: { size: 1, avgEntry: 100, initialMarginFraction: 0.1 },
    pnlPrice: 101,
    liquidationPrice: 60,
    markPrice: 100.5,
    show: { orders: true, position: true, liquidation: true, markPrice: true },
    hidePnl: false,
    hidePositionSize: false,
    canAct: true,
    ctx: { isMobile: false, formatPrice: (p) => p.toFixed(2), formatSize: (s) => s.toFixed(4), formatPnl: (p) => p.toFixed(2), t: (k) => k, estimatePnl: () => 1 },
  });
}

function KlineView({ bench }: { bench: boolean }) {
  const [section, setSection] = useState<ChartSection>('price');
  const starts = useMemo(() => new HistoryStartCache(), []);
  const source = useMemo(() => (bench ? syntheticSource(benchBars) : restSource), [bench]);
  const createCandles = () =>
    createCandleService({
      source,
      now: Date.now,
      preferences: () => ({ showRawPrices: false, showMarkPriceCandles: false }),
      isConnected: () => true,
      watchConnection: () => () => {},
      capture: (e) => console.error(e),
      hooks: { getHistoryOwner: () => 'kline' },
    });
  const chartRef = useRef<Chart | null>(null);
  const pills = useMemo(() => (bench ? benchPills() : []), [bench]);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
      <ChartHeader
        section={section}
        onSection={setSection}
        market={{ isSpot: false, isStock: false, isEtf: false, swapLayout: false }}
        canTrade
        screenshot={async () => {
          const el = document.getElementById('kline-chart');
          return el ? chartPicture(el, palette.paneBg) : null;
        }}
      />
      <div style={{ flex: 1, minHeight: 0 }}>
        <KlineChart
          market={bench ? { ...market, created_at: Math.floor(Date.now() / 1000) - 3600 } : market}
          resolution={bench ? '1' : resolution}
          prices={{ showRawPrices: false, showMarkPriceCandles: false }}
          palette={palette}
          chartType={1}
          createCandles={createCandles}
          historyStarts={starts}
          pills={pills}
          showQuickLimitOrder
          midPrice={100}
          onChart={(c) => {
            chartRef.current = c;
            state.chart = c;
          }}
          onLoaded={() => {
            if (state.firstBarsMs < 0) state.firstBarsMs = performance.now() - mountedAt;
          }}
        />
      </div>
    </div>
  );
}

const routes: string[] = [];

/** The market's last 5-minute close on the testbed (100 without one). */
async function lastClose(): Promise<number> {
  const end = Date.now();
  const answer = await get('/api/v1/candles', { market_id: marketId, resolution: '5m', start_timestamp: end - 86_400_000, end_timestamp: end, count_back: 12 }, new AbortController().signal);
  return Number(answer.c?.at(-1)?.c ?? 100);
}

const lineCtx: TradingLinesInput['ctx'] = { isMobile: false, formatPrice: (p) => p.toFixed(2), formatSize: (s) => s.toFixed(4), formatPnl: (p) => p.toFixed(2), t: (k) => k, estimatePnl: () => 0 };
const linePalette = { up: palette.up, down: palette.down, warn: '#FFBF03' };

const restingBuyPrice = (entry: number) => Number((entry * 0.98).toFixed(2));

/** A long 0.5 position entered at `entry` and a resting 0.2 buy at `order`, as both charts take them. */
function harnessLines(entry: number, order: number): TradingLinesInput {
  return {
    marketId,
    market,
    orders: [{ order_id: '501', type: 'limit', status: 'open', is_ask: false, price: order, trigger_price: 0, initial_base_amount: 0.2, remaining_base_amount: 0.2, trigger_status: 'na', market_index: marketId }],
    parents: new Map(),
    position: { size: 0.5, avgEntry: entry, initialMarginFraction: 0.1 },
    pnlPrice: entry,
    liquidationPrice: null,
    markPrice: null,
    show: { orders: true, position: true, liquidation: false, markPrice: false },
    hidePnl: false,
    hidePositionSize: false,
    ctx: lineCtx,
  };
}

/** The "+ TP"/"+ SL" placement of the page, its transactions kept for the test instead of sent. */
const placeHarnessOrder = (entry: number) => async (kind: HandleKind, price: number) => {
  await placeHandleOrder(kind, price, {
    market,
    isLong: true,
    sizeText: '0.5000',
    markPrice: entry,
    liquidationPrice: null,
    slippagePercent: 3,
    existing: null,
    now: Date.now,
    send: async (plan) => {
      state.placements.push({ kind, price, plan });
      return [];
    },
    isInvalidOrderIndex: () => false,
    track: () => {},
    toastError: (key) => void state.refusals.push(key),
    toastWarning: (key) => void state.refusals.push(key),
    sending: () => () => {},
    done: () => {},
    showError: (e) => void state.refusals.push(e.message),
  });
};

function TvView() {
  const [section, setSection] = useState<ChartSection>('price');
  const [resolutionNow, setResolutionNow] = useState(resolution);
  const [symbol, setSymbol] = useState('BTC');
  const starts = useMemo(() => new HistoryStartCache(), []);
  const markets = [market, { ...market, market_id: 0, symbol: 'ETH' }];
  const [reference, setReference] = useState<number | null>(null);
  useEffect(() => {
    void lastClose().then((close) => {
      const entry = Number(close.toFixed(2));
      state.lines = { entry, order: restingBuyPrice(entry) };
      setReference(entry);
    });
  }, []);
  const lines = useMemo(() => (reference === null ? null : harnessLines(reference, restingBuyPrice(reference))), [reference]);
  const specs = useMemo(() => (lines ? widgetLineSpecs({ ...lines, symbol: 'BTC', style: 'v3', theme: 'dark', palette: linePalette }) : []), [lines]);
  const pills = useMemo(() => (lines ? chartPills({ ...lines, canAct: true }) : []), [lines]);
  const handles = useMemo<HandleSetup | null>(
    () =>
      reference === null
        ? null
        : {
            isLong: true,
            entry: reference,
            offered: { tp: true, sl: true },
            draftText: (kind, price) => `${kind} ${price.toFixed(2)}`,
            draftLook: (kind) => draftLook(kind, 'v3', linePalette),
            colors: { tp: linePalette.up, sl: linePalette.down },
          },
    [reference],
  );
  const texts = { cancel: 'cancel', modify: 'modify', drag: 'drag', setTpSl: 'set TP/SL', reverse: 'reverse', close: 'close' };
  const candles = (hooks: HistoryOwnerHooks = { getHistoryOwner: () => 'tv' }) =>
    createCandleService({
      source: restSource,
      now: Date.now,
      preferences: () => ({ showRawPrices: false, showMarkPriceCandles: false }),
      isConnected: () => true,
      watchConnection: () => () => {},
      capture: (e) => console.error(e),
      hooks,
    });
  const fallback = (
    <KlineChart
      market={markets.find((m) => m.symbol === symbol) ?? market}
      resolution={resolutionNow}
      prices={{ showRawPrices: false, showMarkPriceCandles: false }}
      palette={palette}
      chartType={1}
      createCandles={() => candles()}
      historyStarts={starts}
      pills={symbol === market.symbol ? pills : []}
    />
  );
  return (
    <div style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
      <HarnessResolutionBar value={resolutionNow} onChange={setResolutionNow} />
      <div data-testid="harness-section">{section}</div>
      <div style={{ flex: 1, minHeight: 0 }}>
        <TvChart
          host={params.get('host') ?? ''}
          integrity={params.get('sri') ?? ''}
          symbol={symbol}
          resolution={resolutionNow}
          theme="dark"
          palette={palette}
          layout="s"
          showQuickLimitOrder={() => true}
          storage={null}
          onResolution={setResolutionNow}
          onSymbol={(s) => {
            routes.push(tradeRoute(s));
            setSymbol(s);
            setSection('price');
          }}
          marketIdOf={(s) => markets.find((m) => m.symbol === s)?.market_id}
          symbolOfMarket={(id) => markets.find((m) => m.market_id === id)?.symbol}
          priceMode="normal"
          marks={{ on: false, key: '' }}
          chartType={1}
          createDatafeed={(hooks) =>
            new ChartDatafeed({
              markets: () => markets,
              token: () => undefined,
              candles: candles(hooks.candleHooks),
              preferences: () => ({ showRawPrices: false, showMarkPriceCandles: false, showBuySellMarks: false }),
              historyStarts: starts,
              fillMarks: hooks.fillMarks,
              account: () => null,
              fetchInactiveOrders: async () => ({ orders: [] }),
              storeInactiveOrders: () => [],
              fillFormat: () => ({ isSpot: false, baseSymbol: 'BTC', formatSize: String, formatPrice: String }),
              historyOwnerKeys: hooks.historyOwnerKeys,
              marksOwner: hooks.marksOwner,
              setRequestOwner: hooks.setRequestOwner,
              onHistoryCancelled: hooks.onHistoryCancelled,
              onFirstHistoryRequest: hooks.onFirstHistoryRequest,
              capture: (e) => console.error(e),
              now: Date.now,
            })
          }
          overlay={(widget, container) => (
            <WidgetTradingLayer
              widget={widget}
              container={container}
              symbol={symbol}
              specs={symbol === market.symbol ? specs : []}
              styleKey="v3:dark"
              editable
              actions={undefined}
              texts={texts}
              handles={symbol === market.symbol ? handles : null}
              onPlace={placeHarnessOrder(reference ?? 0)}
              capture={(e) => console.error(e)}
            />
          )}
          fallback={fallback}
        />
      </div>
    </div>
  );
}

function HarnessResolutionBar({ value, onChange }: { value: string; onChange: (r: string) => void }) {
  return (
    <div>
      {['5', '15', '60'].map((r) => (
        <button key={r} type="button" data-testid={`harness-resolution-${r}`} aria-pressed={value === r} onClick={() => onChange(r)}>
          {r}
        </button>
      ))}
    </div>
  );
}

function FundingHarness() {
  const [range, setRange] = useState<FundingRange>('1w');
  const [history, setHistory] = useState<FundingRecord[] | null>(null);
  useMemo(() => {
    const end = Math.floor(Date.now() / 1000);
    const url = new URL('/api/v1/fundings', rest);
    Object.entries({ market_id: marketId, resolution: '1h', start_timestamp: end - 7 * 86_400, end_timestamp: end, count_back: 0 }).forEach(([k, v]) => url.searchParams.set(k, String(v)));
    void fetch(url)
      .then((r) => r.json())
      .then((j: { fundings?: FundingRecord[] }) => setHistory(j.fundings ?? []));
  }, []);
  return <FundingView currentRate={0.0012} history={history} range={range} onRange={setRange} palette={palette} now={Date.now} />;
}

function App() {
  if (view === 'depth')
    return (
      <div style={{ height: 400 }}>
        <DepthChart
          bids={[
            { price: 99.5, size: 2 },
            { price: 99, size: 3 },
            { price: 97, size: 1 },
          ]}
          asks={[
            { price: 100.5, size: 1 },
            { price: 101, size: 4 },
          ]}
          mid={100}
          palette={palette}
          priceDecimals={2}
          sizeDecimals={2}
          baseSymbol="BTC"
        />
      </div>
    );
  if (view === 'tv') return <TvView />;
  if (view === 'funding') return <div style={{ height: 500 }}><FundingHarness /></div>;
  return <KlineView bench={view === 'bench'} />;
}

const harness = {
  firstBarsMs: () => state.firstBarsMs,
  routes: () => routes.slice(),
  barCount: () => state.chart?.getDataList().length ?? 0,
  lastBar: () => {
    const list = state.chart?.getDataList() ?? [];
    return list[list.length - 1] ?? null;
  },
  /** scrolls to the oldest bar until `target` bars are loaded (each scroll loads 500 older bars) */
  loadOlder: async (target: number) => {
    for (let k = 0; k < 100; k++) {
      const chart = state.chart;
      if (!chart) return 0;
      const n = chart.getDataList().length;
      if (n >= target) return n;
      chart.scrollToDataIndex(0);
      const until = performance.now() + 5000;
      while (chart.getDataList().length === n && performance.now() < until) await new Promise((r) => setTimeout(r, 20));
      if (chart.getDataList().length === n) return n;
    }
    return state.chart?.getDataList().length ?? 0;
  },
  listingCount: () => state.chart?.getOverlays({ name: 'kline-listing-mark' }).length ?? 0,
  overlayCount: () => state.chart?.getOverlays({ name: 'kline-pill' }).length ?? 0,
  /** starts collecting frame durations until stop() */
  startFrames: () => {
    state.frames = [];
    let last = performance.now();
    let running = true;
    const tick = (t: number) => {
      state.frames.push(t - last);
      last = t;
      if (running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    return () => {
      running = false;
    };
  },
  stopFrames: () => state.frames.slice(1),
  /** the prices of the tv view's lines once known: the position's entry and the resting buy */
  lines: () => state.lines,
  /** the "+ TP"/"+ SL" placements made, and the checks' refusals */
  placements: () => state.placements.slice(),
  refusals: () => state.refusals.slice(),
};

declare global {
  interface Window {
    chartHarness: typeof harness & { stop?: () => void };
  }
}
window.chartHarness = harness;

createRoot(document.getElementById('root')!).render(<App />);
