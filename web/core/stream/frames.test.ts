// Frames the exchange should never send, as the stream receives them: none may throw out of the
// socket's message handler, write a prototype key into the store or store a number that is not finite.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MAX_FRAME_BYTES } from './connection';
import { addTxListener, removeTxListener } from './tx_listeners';
import { connect, streamHarness, type FakeSocket, type StreamHarness } from './testing/fakes';

let h: StreamHarness;
let s: FakeSocket;
const txs: unknown[] = [];
const onTx = (tx: unknown) => txs.push(tx);

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(1_700_000_000_000);
  h = streamHarness({ settings: { throttleInterval: null, accountThrottleInterval: null } });
  s = await connect(h);
  txs.length = 0;
  addTxListener(onTx);
});
afterEach(() => {
  removeTxListener(onTx);
  h.store.dispose();
  vi.useRealTimers();
});

/** the global store's data (its actions left out) */
const appData = () => JSON.stringify(h.app.getState());

describe('frames that are dropped', () => {
  it.each<[string, string, Record<string, unknown> | string, boolean]>([
    ['a null type', '', '{"type":null}', false],
    ['an object as type', '', '{"type":{}}', false],
    ['account transactions whose txs are not a list', 'account_tx/5', { type: 'update/account_tx', channel: 'account_tx:5', txs: 5 }, true],
    ['a "__proto__" channel', '', { type: 'subscribed/height', channel: '__proto__', height: 7 }, false],
    ['a "constructor" channel', '', { type: 'subscribed/height', channel: 'constructor', height: 7 }, false],
    ['a "toString" channel', '', { type: 'update/market_stats', channel: 'toString', timestamp: 1, market_stats: { 0: { mark_price: '5' } } }, false],
    ['a height of true', 'height', { type: 'subscribed/height', channel: 'height', height: true }, true],
    ['a height that is an object', 'height', { type: 'update/height', channel: 'height', height: { n: 1 } }, true],
    ['a candle whose time is not a number', 'candle/0/1m', { type: 'update/candle', channel: 'candle:0:1m', candles: [{ t: 'x', o: 1, h: 1, l: 1, c: 1, v: 1, V: 1, i: 1 }] }, true],
    ['a candle frame without a channel', '', { type: 'update/candle', candles: [{ t: 60_000, o: 1, h: 1, l: 1, c: 1, v: 1, V: 1, i: 1 }] }, false],
    ['an account frame without a channel', '', { type: 'subscribed/account_all_assets', assets: { 1: { balance: '1' } } }, false],
  ])('%s changes nothing and throws nothing', (_name, channel, frame, reported) => {
    if (channel) h.store.getState().subscribeChannel({ type: 'subscribe', channel });
    const before = appData();
    expect(() => s.receiveRaw(typeof frame === 'string' ? frame : JSON.stringify(frame))).not.toThrow();
    vi.advanceTimersByTime(1_000);
    expect(appData()).toBe(before);
    expect(txs).toEqual([]);
    expect(h.captured.map((c) => c.tags.type)).toEqual(reported ? ['transform_ws_message'] : []);
    expect(Object.keys(Object.prototype)).toEqual([]);
  });

  it('a frame over the size limit is dropped unread and reported with its size and the limit', () => {
    h.store.getState().subscribeHeight();
    const pad = 'x'.repeat(10 * 1024 * 1024);
    const text = JSON.stringify({ type: 'subscribed/height', channel: 'height', height: 9, pad });
    const parse = vi.spyOn(JSON, 'parse');
    s.receiveRaw(text);
    const bytes = new TextEncoder().encode(text);
    s.receiveRaw(bytes.buffer);
    expect(parse).not.toHaveBeenCalled();
    parse.mockRestore();
    expect(h.app.getState().height).not.toBe(9);
    expect(h.captured).toHaveLength(2);
    for (const c of h.captured) {
      expect(c.tags).toEqual({ type: 'transform_ws_message' });
      expect(String(c.error)).toContain(`${text.length} bytes`);
      expect(String(c.error)).toContain(`${MAX_FRAME_BYTES}`);
    }
  });

  it('a frame just under the limit is read', () => {
    h.store.getState().subscribeHeight();
    const head = JSON.stringify({ type: 'subscribed/height', channel: 'height', height: 9, pad: '' });
    s.receiveRaw(head.replace('"pad":""', `"pad":"${'x'.repeat(MAX_FRAME_BYTES - head.length)}"`));
    expect(h.captured).toEqual([]);
    expect(h.app.getState().height).toBe(9);
  });
});
