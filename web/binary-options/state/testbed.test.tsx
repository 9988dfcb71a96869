// @vitest-environment happy-dom
// Events of the in-process testbed read through the page's event query and the boundary-price hook.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { renderHook, waitFor } from '@testing-library/react';
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { get } from 'node:http';
import { resolve } from 'node:path';
import type { ReactNode } from 'react';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useUpDownBoundaryPrice } from '../../core/stream/candles/up_down_events';
import type { UpDownSource } from '../../core/stream/candles/up_down';
import { eventSlug } from './identifiers';
import type { BOEvent } from './events';

// the testbed runs in a child process: its modules need Node's own URL handling, not the DOM's
const testbedDir = [resolve(process.cwd(), '../testbed'), resolve(process.cwd(), 'testbed')].find((d) => existsSync(resolve(d, 'src/main.ts')))!;
let child: ChildProcess | undefined;
let tb: { url: string };

function request(method: string, url: string, body?: unknown): Promise<any> {
  if (method === 'GET') {
    return new Promise((resolve, reject) => {
      get(url, (res) => {
        let text = '';
        res.on('data', (c) => (text += c));
        res.on('end', () => resolve(JSON.parse(text)));
      }).on('error', reject);
    });
  }
  return import('node:http').then(
    ({ request: req }) =>
      new Promise((resolve, reject) => {
        const r = req(url, { method, headers: { 'content-type': 'application/json' } }, (res) => {
          let text = '';
          res.on('data', (c) => (text += c));
          res.on('end', () => resolve(JSON.parse(text)));
        });
        r.on('error', reject);
        r.end(JSON.stringify(body));
      }),
  );
}

beforeAll(async () => {
  child = spawn(process.execPath, ['--import', 'tsx', 'src/main.ts'], { cwd: testbedDir, env: { ...process.env, TESTBED_PORT: '0', TESTBED_TICK_MS: '0' }, stdio: ['ignore', 'pipe', 'inherit'] });
  tb = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the testbed did not start')), 20_000);
    let out = '';
    child!.stdout!.on('data', (c) => {
      out += String(c);
      const m = /listening on (http:\/\/[^ ]+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[1] });
      }
    });
  });
});
afterAll(() => {
  if (child?.pid) process.kill(child.pid, 'SIGTERM');
});

const source: UpDownSource = (q) => request('GET', `${tb.url}/api/v1/upDownCandles?${new URLSearchParams(Object.entries(q).map(([k, v]) => [k, String(v)]))}`);

describe('up/down events of the testbed', () => {
  it('a withheld start price resolves through the boundary hook to the candle open', async () => {
    await request('POST', `${tb.url}/__testbed/bo/prices`, { symbol: 'ETH', withhold_start_price: true });
    // a 5-minute occurrence that started at least a few seconds ago
    const list = await request('GET', `${tb.url}/api/v1/events?tag=eth-updown-5m&event_kind=recurrent&start_before=${Math.floor(Date.now() / 1000) - 5}&sort=start_at&order=desc&limit=1`);
    const event = list.events[0] as BOEvent;
    expect(event.metadata.start_price).toBe('');
    expect(eventSlug(event)).toMatch(/^eth-updown-5m-\d{10}$/);
    const start = event.start_at / 1000;
    const candles = await source({ symbol: 'eth', duration: '5m', resolution: '1s', start_timestamp: start, end_timestamp: start, limit: 1 }, new AbortController().signal);
    const open = Number(candles.candles[0].open);

    const client = new QueryClient();
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
    const { result, unmount } = renderHook(() => useUpDownBoundaryPrice('ETH', 300, event.start_at, null, source), { wrapper });
    await waitFor(() => expect(result.current).toBe(open));
    unmount();
    client.clear();

    await request('POST', `${tb.url}/__testbed/bo/prices`, { symbol: 'ETH', withhold_start_price: false });
    const again = await request('GET', `${tb.url}/api/v1/events?tag=eth-updown-5m&start_from=${start}&start_before=${start + 1}&limit=1`);
    expect(Number(again.events[0].metadata.start_price)).toBe(open);
  });
});
