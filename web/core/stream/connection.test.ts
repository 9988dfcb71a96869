import { pack } from 'msgpackr';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildStreamUrl, chooseEncoding, decodeFrame } from './connection';
import { connect, streamHarness, type StreamHarness } from './testing/fakes';

describe('stream address', () => {
  it.each([
    ['localhost without a parameter reads JSON', 'localhost', '', 'json'],
    ['localhost asked for MessagePack (any case)', 'localhost', '?encoding=MsgPack', 'msgpack'],
    ['another host reads MessagePack', 'app.example.com', '', 'msgpack'],
    ['another host asked for JSON', 'app.example.com', '?x=1&encoding=JSON', 'json'],
    ['an unknown encoding falls back to the host rule', 'localhost', '?encoding=cbor', 'json'],
    ['"localhost" must be the exact host name', 'localhost.example.com', '', 'msgpack'],
  ])('%s', (_name, hostname, search, expected) => {
    expect(chooseEncoding({ hostname, search })).toBe(expected);
  });

  it.each([
    ['no token, no custom server', null, null, 'wss://x/stream?encoding=json&readonly=true'],
    ['a token and no custom server', 'tok', null, 'wss://x/stream?encoding=json&readonly=true&auth=tok&server=auth'],
    ['a custom server wins over "auth"', 'tok', 'srv-2', 'wss://x/stream?encoding=json&readonly=true&auth=tok&server=srv-2'],
    ['a custom server without a token', null, 'srv-2', 'wss://x/stream?encoding=json&readonly=true&server=srv-2'],
  ])('%s', (_name, token, server, expected) => {
    expect(buildStreamUrl('wss://x/stream', 'json', token, server)).toBe(expected);
  });

  it('escapes what the query cannot carry as it is', () => {
    expect(buildStreamUrl('wss://x/stream', 'msgpack', 'a&b=c', 'x y')).toBe('wss://x/stream?encoding=msgpack&readonly=true&auth=a%26b%3Dc&server=x%20y');
  });

  it('init asks the auth provider and opens the address with its token', async () => {
    const h = streamHarness();
    await h.store.getState().init('wss://x/stream', () => {}, async () => ({ token: '1:2:3:sig' }), 'msgpack', null);
    expect(h.socket().url).toBe('wss://x/stream?encoding=msgpack&readonly=true&auth=1%3A2%3A3%3Asig&server=auth');
    expect(h.socket().binaryType).toBe('arraybuffer');
  });

  it('a failing auth provider opens the stream without a token', async () => {
    const h = streamHarness();
    await h.store.getState().init('wss://x/stream', () => {}, () => Promise.reject(new Error('no key')), 'json', null);
    expect(h.socket().url).toBe('wss://x/stream?encoding=json&readonly=true');
  });
});

describe('frame decoding', () => {
  it('reads JSON text and MessagePack binary with 64-bit integers as numbers and maps as objects', () => {
    expect(decodeFrame('{"type":"pong"}')).toEqual({ type: 'pong' });
    const bytes = pack({ type: 'update/height', height: 2n ** 40n, m: new Map([['a', 1]]) });
    const decoded = decodeFrame(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
    expect(decoded).toEqual({ type: 'update/height', height: 2 ** 40, m: { a: 1 } });
  });

  it.each([
    ['broken JSON', '{"type":'],
    ['a JSON list', '[1,2]'],
    ['a JSON number', '42'],
    ['JSON null', 'null'],
    ['a truncated MessagePack map', new Uint8Array([0x82, 0xa1, 0x61]).buffer],
    ['a Blob-like value', { size: 3 }],
  ])('drops %s', (_name, data) => {
    expect(decodeFrame(data)).toBeUndefined();
  });
});

describe('message intake', () => {
  let h: StreamHarness;
  afterEach(() => h.store.dispose());

  it('drops undecodable frames silently and reports a failed normalisation as transform_ws_message', async () => {
    h = streamHarness({ settings: { throttleInterval: null } });
    const s = await connect(h);
    h.store.getState().subscribeChannel({ type: 'subscribe', channel: 'market_stats/all' });
    s.receiveRaw('not json');
    expect(h.captured).toEqual([]);
    s.receive({ type: 'update/market_stats', channel: 'market_stats:all', timestamp: 1, market_stats: { 0: { daily_quote_token_volume: 'abc' } } });
    expect(h.captured).toHaveLength(1);
    expect(h.captured[0].tags).toEqual({ type: 'transform_ws_message' });
    expect(h.app.getState().perpsMarketsStats).toEqual({});
  });

  it('answers pings, records pongs and the session id', async () => {
    vi.useFakeTimers();
    try {
      h = streamHarness();
      const s = await connect(h);
      s.receive({ type: 'connected', session_id: 'abc' });
      s.receive({ type: 'ping' });
      expect(s.sent.at(-1)).toEqual({ type: 'pong' });
      vi.advanceTimersByTime(1000);
      s.receive({ type: 'pong' });
      expect(h.store.getState().lastPongTime).toBe(Date.now());
      expect(h.store.getState().wsSessionId).toBe('abc');
    } finally {
      vi.useRealTimers();
    }
  });

  it('sends client frames as JSON text on a MessagePack connection', async () => {
    h = streamHarness();
    await h.store.getState().init('wss://x/stream', () => {}, async () => ({ token: null }), 'msgpack', null);
    h.socket().open();
    expect(h.socket().sent[0]).toEqual({ type: 'subscribe', channel: 'market_stats/all', partial: true, flush_interval: '250' });
  });

  it('an error before the socket opened closes it and lets the next init open a new one', async () => {
    h = streamHarness();
    await h.store.getState().init('wss://x/stream', () => {}, async () => ({ token: null }), 'json', null);
    const first = h.socket();
    first.fail();
    expect(first.closed).toBe(true);
    expect(h.store.getState().wsLoading).toBe(false);
    await h.store.getState().init('wss://x/stream', () => {}, async () => ({ token: null }), 'json', null);
    expect(h.sockets).toHaveLength(2);
  });

  it('init does nothing while a connection is being opened or is open', async () => {
    h = streamHarness();
    const init = () => h.store.getState().init('wss://x/stream', () => {}, async () => ({ token: null }), 'json', null);
    await Promise.all([init(), init()]);
    expect(h.sockets).toHaveLength(1);
    h.socket().open();
    await init();
    expect(h.sockets).toHaveLength(1);
  });
});
