// A 4-hour up/down window on the price-to-beat chart, fed 1-second candles as the stream would
// (faster than real time), with the page's shaping and the chart adapter. Reports the frame times
// and the time of each shaping-and-apply step.
import { createPriceChart } from '../../binary-options/chart/chart_adapter';
import { currentLine, priceTabModel } from '../../binary-options/chart/series';
import type { UpDownPoint } from '../../core/stream/candles/up_down';
import { chartPalette } from '../../ui/tokens/palettes';

const params = new URLSearchParams(location.search);
const rate = Number(params.get('rate') ?? 20);
const STEP = 30;
const start = 1_800_000_000;
const end = start + 4 * 3600;
const ptb = 3000;
let price = ptb;
let t = start;
const candles: UpDownPoint[] = [];
const next = (): UpDownPoint => {
  const open = price;
  price = Math.max(1, price + (Math.random() - 0.5) * 2);
  const c = { timestamp: t++, open, high: Math.max(open, price), low: Math.min(open, price), close: price };
  return c;
};
// the first 3.5 hours are history
while (t < end - 1800) candles.push(next());

const chart = createPriceChart(document.getElementById('chart')!, chartPalette('dark'), 'sans-serif', (v) => v.toFixed(2));
const apply = () => {
  const model = priceTabModel({ startAt: start * 1000, endAt: end * 1000, now: t * 1000, step: STEP, priceToBeat: ptb, series: { candles, isLoading: false }, live: [] });
  chart.setData({ view: model.view, area: model.points, priceLines: model.priceLines, current: currentLine(price, ptb, (v) => v.toFixed(2), 'live') });
};
apply();

const frames: number[] = [];
const steps: number[] = [];
let running = false;
let last = 0;
const frame = (now: number) => {
  if (!running) return;
  if (last) frames.push(now - last);
  last = now;
  requestAnimationFrame(frame);
};
let timer: ReturnType<typeof setInterval> | undefined;
const pct = (xs: number[], p: number) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))] : 0;
};

(window as unknown as { bench: unknown }).bench = {
  ready: () => true,
  start() {
    running = true;
    requestAnimationFrame(frame);
    timer = setInterval(() => {
      if (t >= end) return;
      candles.push(next());
      const s = performance.now();
      apply();
      steps.push(performance.now() - s);
    }, 1000 / rate);
  },
  report() {
    running = false;
    clearInterval(timer);
    return {
      frames: frames.length,
      frameP50Ms: pct(frames, 50),
      frameP95Ms: pct(frames, 95),
      frameMaxMs: Math.max(0, ...frames),
      steps: steps.length,
      stepP50Ms: pct(steps, 50),
      stepP95Ms: pct(steps, 95),
      stepMaxMs: Math.max(0, ...steps),
      candles: candles.length,
    };
  },
};
