import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { WebSocket } from 'ws';
import type { Testbed } from '../server.ts';
import { StreamClient, control, start } from '../test_support.ts';

describe('stream', () => {
  let tb: Testbed;
  beforeAll(async () => {
    // trade ids above 32 bits but below 2^53, so that JSON and MessagePack readers agree on them
    tb = await start({ tradeIdBase: 5_000_000_000n });
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
  });
  afterAll(() => tb.close());

  it('greets with a session id and answers pings; pings the client on its schedule', async () => {
    const c = await StreamClient.open(tb);
    expect(c.frames[0]).toEqual({ type: 'connected', session_id: expect.stringMatching(/^[0-9a-f-]{36}$/) });
    c.send({ type: 'ping' });
    await c.next((m) => m.type === 'pong');
    await control(tb, 'POST', '/stream', { ping_interval_ms: 50 });
    await c.next((m) => m.type === 'ping');
    c.close();
  });

  it('stops answering pings and ignores subscribes when told, and closes sockets on request', async () => {
    const c = await StreamClient.open(tb);
    await control(tb, 'POST', '/stream', { answer_pings: false, ignore_subscribes: true });
    c.send({ type: 'ping' });
    c.send({ type: 'subscribe', channel: 'height' });
    const journal = async () => (await control(tb, 'GET', '/journal?method=WS')).body.entries.map((e: any) => e.json);
    await vi.waitFor(async () => expect(await journal()).toEqual([{ type: 'ping' }, { type: 'subscribe', channel: 'height' }]));
    // both were read; a ping answered again behind them shows nothing came back for them
    await control(tb, 'POST', '/stream', { answer_pings: true });
    c.send({ type: 'ping' });
    await c.nextNew((m) => m.type === 'pong');
    expect(c.frames.map((f) => f.type)).toEqual(['connected', 'pong']);
    const { body } = await control(tb, 'POST', '/stream', { close_sockets: true });
    expect(body.closed).toBe(1);
    expect((await c.closed).code).toBe(1001);
  });

  it('answers a subscribe with a snapshot under the colon name, then sends updates until unsubscribed', async () => {
    const c = await StreamClient.open(tb);
    c.send({ type: 'subscribe', channel: 'order_book@tier2/0' });
    const snap = await c.next((m) => m.type === 'subscribed/order_book');
    expect(snap.channel).toBe('order_book@tier2:0');
    const asks = snap.order_book.asks.map((l: any) => Number(l.price));
    const bids = snap.order_book.bids.map((l: any) => Number(l.price));
    expect(asks).toEqual([...asks].sort((a, b) => a - b));
    expect(bids).toEqual([...bids].sort((a, b) => b - a));
    expect(asks[0]).toBeGreaterThan(bids[0]);
    expect(snap.order_book.asks[0]).toEqual({ price: expect.stringMatching(/^\d+\.\d{2}$/), size: expect.stringMatching(/^\d+\.\d{4}$/) });

    await control(tb, 'POST', '/market/step', { count: 1 });
    const upd = await c.next((m) => m.type === 'update/order_book');
    expect(upd.channel).toBe('order_book@tier2:0');
    expect(upd.order_book.asks.length + upd.order_book.bids.length).toBeGreaterThan(0);

    c.send({ type: 'unsubscribe', channel: 'order_book@tier2/0' });
    await c.next((m) => m.type === 'unsubscribed/order_book');
    const count = c.frames.length;
    await control(tb, 'POST', '/market/step', { count: 2 });
    // what the steps published on this socket comes before the answer to a ping sent after them
    c.send({ type: 'ping' });
    await c.nextNew((m) => m.type === 'pong');
    expect(c.frames.slice(count).filter((m) => m.type === 'update/order_book')).toEqual([]);

    await control(tb, 'POST', '/stream', { separator: '/' });
    c.send({ type: 'subscribe', channel: 'trade_fe/1' });
    expect((await c.next((m) => m.type === 'subscribed/trade_fe')).channel).toBe('trade_fe/1');
    c.close();
  });

  it.each([
    ['an unknown channel', { type: 'subscribe', channel: 'order_book/99' }, 30005],
    ['a channel without a name', { type: 'subscribe' }, 30005],
    ['an unknown frame type', { type: 'dance' }, 30001],
    ['an unsubscribe of a channel not subscribed', { type: 'unsubscribe', channel: 'height' }, 30002],
    ['an account channel without auth', { type: 'subscribe', channel: 'account_tx/1' }, 21100],
  ])('answers %s with an error frame', async (_name, frame, code) => {
    const c = await StreamClient.open(tb);
    c.send(frame);
    const e = await c.next((m) => m.error !== undefined);
    expect(e).toEqual({ error: { code, message: expect.any(String) } });
    expect(e.type).toBeUndefined();
    c.close();
  });

  it('answers frames that are not JSON and repeated subscribes with error frames', async () => {
    const c = await StreamClient.open(tb);
    c.ws.send('not json');
    expect((await c.next((m) => m.error)).error.code).toBe(30007);
    c.send({ type: 'subscribe', channel: 'height' });
    await c.next((m) => m.type === 'subscribed/height');
    c.send({ type: 'subscribe', channel: 'height' });
    expect((await c.next((m) => m.error?.code === 30003)).error.message).toBe('Already Subscribed to height');
    c.close();
  });

  it('refuses an unknown encoding before upgrading, and answers an injected fault on /stream', async () => {
    const status = (query: string) =>
      new Promise<number>((resolve) => new WebSocket(`${tb.wsUrl}/stream?${query}`).on('unexpected-response', (_req, res) => resolve(res.statusCode ?? 0)));
    expect(await status('encoding=xml')).toBe(400);
    await control(tb, 'POST', '/faults', { path: '/stream', status: 503 });
    expect(await status('encoding=json')).toBe(503);
    const journal = (await control(tb, 'GET', '/journal?path=/stream')).body.entries;
    expect(journal.map((e: any) => e.query)).toEqual([[['encoding', 'xml']], [['encoding', 'json']]]);
  });

  it('delivers the same updates in JSON and in MessagePack with real 64-bit integers', async () => {
    const json = await StreamClient.open(tb, 'encoding=json&readonly=true');
    const pack = await StreamClient.open(tb, 'encoding=msgpack&readonly=true');
    const channels = ['order_book/0', 'trade_fe/0', 'market_stats/all', 'spot_market_stats/all', 'asset_stats/all', 'height', 'candle/1/1m'];
    for (const c of [json, pack]) for (const channel of channels) c.send({ type: 'subscribe', channel });
    for (const c of [json, pack]) await c.next((m) => m.type === 'subscribed/candle');
    await control(tb, 'POST', '/market/step', { count: 10 });
    const updates = (c: StreamClient) => c.next(() => c.frames.filter((m) => m.type === 'update/height').length === 10).then(() => c.frames.filter((m) => String(m.type).startsWith('update/') && m.type !== 'update/candle'));
    const [a, b] = await Promise.all([updates(json), updates(pack)]);
    expect(a.length).toBeGreaterThan(30);
    expect(b).toEqual(a);
    expect(a.some((m) => m.type === 'update/trade_fe')).toBe(true);

    // every binary frame is a plain map; timestamps (beyond 32 bits) are int64 or uint64, never floats
    const frames = pack.raw.filter((f): f is Buffer => Buffer.isBuffer(f));
    expect(frames.every((f) => (f[0] & 0xf0) === 0x80 || f[0] === 0xde || f[0] === 0xdf)).toBe(true);
    const book = frames.find((f) => f.includes(Buffer.from('update/order_book')))!;
    const ts = book.indexOf(Buffer.from('timestamp')) + 'timestamp'.length;
    expect([0xd3, 0xcf]).toContain(book[ts]);
    expect(book.includes(Buffer.from([0xd4, 0x72]))).toBe(false);
    json.close();
    pack.close();
  });

  it('produces the same market data from the same seed', async () => {
    const other = await start({ tradeIdBase: 5_000_000_000n });
    try {
      const run = async (t: Testbed) => {
        const c = await StreamClient.open(t);
        c.send({ type: 'subscribe', channel: 'order_book/2' });
        await c.next((m) => m.type === 'subscribed/order_book');
        await control(t, 'POST', '/market/step', { count: 5 });
        await c.next(() => c.frames.filter((m) => m.type === 'update/order_book').length === 5);
        c.close();
        return c.frames.filter((m) => String(m.type).endsWith('order_book')).map((m) => m.order_book);
      };
      expect(await run(other)).toEqual(await run(tb));
    } finally {
      await other.close();
    }
  });
  it('publishes a frame to the subscribers of a channel, as an update or as a snapshot', async () => {
    const c = await StreamClient.open(tb);
    c.send({ type: 'subscribe', channel: 'order_book@tier2/1' });
    await c.next((m) => m.type === 'subscribed/order_book');
    const payload = { order_book: { asks: [{ price: '101', size: '5' }], bids: [] } };
    expect((await control(tb, 'POST', '/stream/publish', { channel: 'order_book/1', kind: 'order_book', payload })).body).toEqual({ sent: 1 });
    const published = (type: string) => (m: any) => m.type === type && m.order_book.asks[0]?.price === '101';
    expect(await c.next(published('update/order_book'))).toEqual({ channel: 'order_book@tier2:1', type: 'update/order_book', ...payload });
    await control(tb, 'POST', '/stream/publish', { channel: 'order_book:1', kind: 'order_book', payload, snapshot: true });
    expect((await c.next(published('subscribed/order_book'))).order_book).toEqual(payload.order_book);
    expect((await control(tb, 'POST', '/stream/publish', { channel: 'order_book/2', kind: 'order_book', payload })).body).toEqual({ sent: 0 });
    for (const bad of [{ kind: 'x', payload: {} }, { channel: 'a', kind: 'Bad', payload: {} }, { channel: 'a', kind: 'x', payload: [1] }]) {
      expect((await control(tb, 'POST', '/stream/publish', bad)).status).toBe(400);
    }
    c.close();
  });

  it('serves pool information, mark-price candles and binary-option statistics', async () => {
    const { body } = await control(tb, 'POST', '/accounts', { l1_address: '0x' + '1'.repeat(40), account_type: 2 });
    const c = await StreamClient.open(tb);
    c.send({ type: 'subscribe', channel: `pool_info/${body.account.index}` });
    c.send({ type: 'subscribe', channel: 'mark_price_candle/0/1m' });
    c.send({ type: 'subscribe', channel: 'bo_market_stats/all' });
    const pool = await c.next((m) => m.type === 'subscribed/pool_info');
    expect(pool.pool_info).toMatchObject({ operator_fee: '0', min_operator_share_rate: '0' });
    const mark = await c.next((m) => m.type === 'subscribed/mark_price_candle');
    expect(Object.keys(mark.candles[0]).sort()).toEqual(['c', 'h', 'l', 'o', 'sc', 't']);
    const boStats = Object.values((await c.next((m) => m.type === 'subscribed/bo_market_stats')).bo_market_stats) as { symbol: string; status: string }[];
    // every listed up/down occurrence: 2 symbols x 4 durations x (24 behind, the running one, 2 ahead)
    expect(boStats).toHaveLength(8 * 27);
    expect(boStats.every((s) => /^(ETH|BTC)-UPDOWN-(5M|15M|1H|4H)-\d+$/.test(s.symbol))).toBe(true);
    const statuses = new Set(boStats.map((s) => s.status));
    expect(['settled', 'active', 'inactive'].every((x) => statuses.has(x))).toBe(true);
    await control(tb, 'POST', '/market/step', { count: 1 });
    await c.next((m) => m.type === 'update/mark_price_candle');
    c.send({ type: 'subscribe', channel: 'pool_info/999999' });
    expect((await c.nextNew((m) => m.error !== undefined)).error.code).toBe(21100);
    c.close();
  });

  it('the load generator also publishes statistics of synthetic markets at the asked rate', async () => {
    const c = await StreamClient.open(tb);
    c.send({ type: 'subscribe', channel: 'market_stats/all', partial: true });
    await c.next((m) => m.type === 'subscribed/market_stats');
    const { body } = await control(tb, 'POST', '/load', { rate: 10, market_id: 0, duration_ms: 600, stats_markets: 250, stats_hz: 10 });
    expect(body).toMatchObject({ running: true, stats_markets: 250, stats_hz: 10 });
    const upd = await c.next((m) => m.type === 'update/market_stats' && m.market_stats['10249'] !== undefined);
    expect(Object.keys(upd.market_stats)).toHaveLength(250);
    const status = await vi.waitFor(async () => {
      const now = (await control(tb, 'GET', '/load')).body;
      expect(now.running).toBe(false);
      return now;
    });
    expect(status.stats_sent).toBeGreaterThanOrEqual(4);
    expect(status.stats_sent).toBeLessThanOrEqual(7);
    c.close();
  });
});
