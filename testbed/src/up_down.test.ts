import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { StreamClient, control, getJson, start } from './test_support.ts';

describe('up/down candles', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  afterAll(async () => {
    await tb.close();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
  });

  const page = (q: string) => getJson(tb, `/api/v1/upDownCandles?${q}`);

  it('pages of at most `limit` candles follow next_cursor, stop at the present and agree with each other', async () => {
    const now = Math.floor(Date.now() / 1000);
    const start = now - 100;
    const whole = await page(`symbol=btc&duration=5m&resolution=1s&start_timestamp=${start}&end_timestamp=${now + 50}`);
    expect(whole.body.code).toBe(200);
    const times: number[] = whole.body.candles.map((c: { timestamp: number }) => c.timestamp);
    // one candle a second from the start, none after the present
    expect(times[0]).toBe(start);
    expect(times.every((t, i) => i === 0 || t === times[i - 1] + 1)).toBe(true);
    expect(times[times.length - 1]).toBeGreaterThanOrEqual(now);
    expect(times[times.length - 1]).toBeLessThanOrEqual(Math.floor(Date.now() / 1000));
    expect(whole.body.next_cursor).toBeUndefined();

    const first = await page(`symbol=BTC&duration=5m&resolution=1s&start_timestamp=${start}&end_timestamp=${now}&limit=40`);
    expect(first.body.candles).toHaveLength(40);
    expect(first.body.next_cursor).toBe(String(start + 40));
    const second = await page(`symbol=btc&duration=5m&resolution=1s&start_timestamp=${first.body.next_cursor}&end_timestamp=${now}&limit=40`);
    expect(second.body.candles[0]).toEqual(whole.body.candles[40]);
    const c = whole.body.candles[0];
    expect(c).toMatchObject({ symbol: 'btc', duration: '5m', resolution: '1s', sampleCount: 1 });
    expect(Number(c.high)).toBeGreaterThanOrEqual(Math.max(Number(c.open), Number(c.close)));
    expect(Number(c.low)).toBeLessThanOrEqual(Math.min(Number(c.open), Number(c.close)));

    const coarse = await page(`symbol=eth&duration=4h&resolution=30s&start_timestamp=${now - 3600}&end_timestamp=${now}`);
    expect(coarse.body.candles.every((k: { timestamp: number }) => k.timestamp % 30 === 0)).toBe(true);
    expect(coarse.body.candles[0].timestamp).toBe(Math.ceil((now - 3600) / 30) * 30);
  });

  it.each([
    ['symbol=doge&duration=5m&start_timestamp=1&end_timestamp=2', 'unknown symbol'],
    ['symbol=btc&duration=5x&start_timestamp=1&end_timestamp=2', 'duration'],
    ['symbol=btc&duration=5m&resolution=1m&start_timestamp=1&end_timestamp=2', 'resolution'],
    ['symbol=btc&duration=5m&start_timestamp=3&end_timestamp=2', 'end_timestamp'],
    ['symbol=btc&duration=5m&start_timestamp=1&end_timestamp=2&limit=3601', 'limit'],
    ['duration=5m&start_timestamp=1&end_timestamp=2', 'symbol'],
  ])('%s is refused with a message naming %s', async (q, word) => {
    const r = await page(q);
    expect(r.status).toBe(400);
    expect(r.body.code).toBe(20001);
    expect(r.body.message).toContain(word);
  });

  it('the channel sends the last minute, then the closed and the running candle each step, as REST has them', async () => {
    const ws = await StreamClient.open(tb);
    ws.send({ type: 'subscribe', channel: 'up_down_candle/btc/5m/1s' });
    const snap = await ws.next((m) => m.type === 'subscribed/up_down_candle');
    expect(snap.channel).toBe('up_down_candle:btc:5m:1s');
    expect(snap.candles).toHaveLength(60);
    const last = snap.candles[59];
    const rest = await page(`symbol=btc&duration=5m&resolution=1s&start_timestamp=${last.timestamp - 59}&end_timestamp=${last.timestamp - 1}`);
    expect(rest.body.candles).toEqual(snap.candles.slice(0, 59));
    await control(tb, 'POST', '/market/step');
    const update = await ws.next((m) => m.type === 'update/up_down_candle');
    expect(update.candles).toHaveLength(2);
    expect(update.candles[1].timestamp - update.candles[0].timestamp).toBe(1);
    ws.send({ type: 'subscribe', channel: 'up_down_candle/btc/5m/2s' });
    expect((await ws.next((m) => m.error !== undefined)).error.code).toBe(30005);
    ws.close();
  });
});

describe('outside-service stand-ins', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  afterAll(async () => {
    await tb.close();
  });

  it('the probes answer HEAD, are journalled and can be made to fail', async () => {
    for (const p of ['a', 'b']) expect((await fetch(`${tb.url}/__testbed/probe/${p}`, { method: 'HEAD' })).status).toBe(204);
    const journal = await control(tb, 'GET', '/journal?path=/__testbed/probe/a');
    expect(journal.body.entries.map((e: { method: string }) => e.method)).toEqual(['HEAD']);
    await control(tb, 'POST', '/faults', { path: '/__testbed/probe/*', drop: true, count: 0 });
    await expect(fetch(`${tb.url}/__testbed/probe/b`, { method: 'HEAD' })).rejects.toThrow();
    await control(tb, 'DELETE', '/faults');
    expect((await fetch(`${tb.url}/__testbed/probe/c`, { method: 'HEAD' })).status).toBe(404);
  });

  it('the captcha script is served as JavaScript that leaves the service on the window', async () => {
    const res = await fetch(`${tb.url}/__testbed/captcha.js`);
    expect(res.headers.get('content-type')).toContain('javascript');
    const body = await res.text();
    const win: { AwsWafCaptcha?: { renderCaptcha: unknown } } = {};
    new Function('window', 'document', body)(win, {});
    expect(typeof win.AwsWafCaptcha?.renderCaptcha).toBe('function');
    const errors: unknown[] = [];
    (win.AwsWafCaptcha!.renderCaptcha as (e: unknown, o: unknown) => void)({}, { apiKey: '', onError: (e: unknown) => errors.push(e) });
    expect(errors).toHaveLength(1);
  });
});
