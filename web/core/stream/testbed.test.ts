// The stream client against the testbed exchange on loopback, in both encodings.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import type { SocketLike, StreamEncoding, StreamMessage } from './connection';
import { assetMeta, createAppStore } from './testing/fakes';
import { createWebSocketStore, type WebSocketStore } from './store';

interface TestbedHandle {
  url: string;
  wsUrl: string;
  close(): Promise<void>;
}

// the testbed is its own workspace; loaded at run time so that it is not type-checked as page code
const testbedSupport = new URL('../../../testbed/src/test_support.ts', import.meta.url).pathname;
let tb: TestbedHandle;

// loading the testbed's sources takes seconds on a loaded machine: more than the default 10 s hook
beforeAll(async () => {
  const { start } = (await import(/* @vite-ignore */ testbedSupport)) as { start(options?: object): Promise<TestbedHandle> };
  tb = await start({ tickMs: 0 });
});
afterAll(() => tb?.close());

async function publish(channel: string, kind: string, payload: object, snapshot = false): Promise<number> {
  const res = await fetch(`${tb.url}/__testbed/stream/publish`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ channel, kind, payload, snapshot }),
  });
  return ((await res.json()) as { sent: number }).sent;
}

async function until(f: () => boolean, ms = 5_000): Promise<void> {
  const end = Date.now() + ms;
  while (!f()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 5));
  }
}

const lv = (price: string, size: string) => ({ price, size });

describe.each(['json', 'msgpack'] as StreamEncoding[])('against the testbed (%s)', (encoding) => {
  let store: WebSocketStore;
  // the testbed's assets 1 ETH, 2 QRV and 3 USDC are known to the page
  const app = createAppStore({ assetMetas: { 1: assetMeta({ asset_id: 1 }), 2: assetMeta({ asset_id: 2 }), 3: assetMeta({ asset_id: 3 }) } });
  const received: StreamMessage[] = [];
  // the book's frames, run by hand
  const frames: (() => void)[] = [];

  beforeAll(async () => {
    store = createWebSocketStore({
      app: () => app,
      // one manual flush per window
      settings: () => ({ flushInterval: 250, throttleInterval: 3_600_000, accountThrottleInterval: 50, boEnabled: false }),
      socketFactory: () => (url) => new WebSocket(url) as unknown as SocketLike,
      capture: (e) => {
        throw e;
      },
      isWendmark: () => false,
      requestFrame: (f) => void frames.push(f),
    });
    await store.getState().init(`${tb.wsUrl}/stream`, () => {}, async () => ({ token: null }), encoding, null, (m) => received.push(m));
    await until(() => store.getState().ws !== null);
  });
  afterAll(() => store.dispose());

  it('subscribes the statistics channels and folds their snapshots', async () => {
    await until(() => Object.keys(app.getState().perpsMarketsStats).length > 0 && Object.keys(app.getState().assetsStats).length > 0);
    expect(typeof app.getState().perpsMarketsStats[0].mark_price).toBe('number');
    expect(store.getState().channels['market_stats/all'].timeout).toBeNull();
  });

  it('folds the book deltas of one frame into the snapshot in one store write', async () => {
    store.getState().subscribeMarket(0);
    store.getState().subscribeChannel({ type: 'subscribe', channel: 'order_book@tier2/1' });
    await until(() => store.getState().channels['order_book@tier2/1']?.timeout === null && store.getState().channels['order_book@tier2/0']?.timeout === null);
    await publish('order_book/0', 'order_book', { order_book: { asks: [lv('101', '1'), lv('102', '2'), lv('103', '3')], bids: [lv('100', '1'), lv('99', '3')] } }, true);
    await until(() => app.getState().orderBook?.asks[0]?.price === 101);
    const writes = app.writes;
    const from = received.length;
    const deltas: [number, object][] = [
      [0, { bids: [lv('100', '0')] }],
      [0, { asks: [lv('101', '5')] }],
      [0, { bids: [lv('98.5', '4')] }],
      [0, { bids: [lv('97', '0')] }],
      [0, { asks: [lv('101', '0.5')] }],
      [0, { asks: [lv('104', '0')] }],
      [1, { asks: [lv('101', '9')] }],
    ];
    for (const [market, d] of deltas) expect(await publish(`order_book/${market}`, 'order_book', { order_book: { asks: [], bids: [], ...d } })).toBe(1);
    await until(() => received.slice(from).filter((m) => m.type === 'update/order_book').length === deltas.length);
    expect(app.writes).toBe(writes);
    expect(frames).toHaveLength(1);
    frames.splice(0).forEach((f) => f());
    expect(app.writes).toBe(writes + 1);
    expect(app.getState().orderBook).toEqual({
      asks: [{ price: 101, size: 0.5 }, { price: 102, size: 2 }, { price: 103, size: 3 }],
      bids: [{ price: 99, size: 3 }, { price: 98.5, size: 4 }],
    });
  });
});
