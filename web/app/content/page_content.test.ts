// @vitest-environment happy-dom
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import i18next from 'i18next';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { Analytics } from '../../services/analytics';
import { createTranslationEngine } from '../../content/i18n/engine';
import { errorServices, resetErrorServices } from '../../core/errors/error_services';
import { startAnalytics } from './page_content';

// A loopback stand-in for both outside services: translation resources by path, and a journal of
// whatever the analytics client sends.
const journal: { method: string; url: string; body: string }[] = [];
const resources = new Map<string, unknown>();
const waiters = new Set<{ test: (text: string) => boolean; resolve: () => void }>();

/** Resolves when the stand-in receives a request whose text contains `text`. */
function received(text: string): Promise<void> {
  return new Promise((resolve) => {
    const w = { test: (t: string) => t.includes(text), resolve: () => (waiters.delete(w), resolve()) };
    waiters.add(w);
  });
}
let server: Server;
let origin = '';

function readBody(request: IncomingMessage): Promise<string> {
  return new Promise((resolve) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => resolve(body));
  });
}

/** What a client request carried: form data is decoded, base64 payloads too. */
function sentText(body: string): string {
  const data = new URLSearchParams(body).get('data') ?? body;
  try {
    return Buffer.from(data, 'base64').toString('utf8') + data;
  } catch {
    return data;
  }
}

beforeAll(async () => {
  server = createServer((request, response) => void answer(request, response));
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

async function answer(request: IncomingMessage, response: ServerResponse): Promise<void> {
  const body = await readBody(request);
  response.setHeader('Access-Control-Allow-Origin', '*');
  response.setHeader('Access-Control-Allow-Headers', '*');
  if (request.method === 'OPTIONS') {
    response.statusCode = 204;
    response.end();
    return;
  }
  journal.push({ method: request.method ?? '', url: request.url ?? '', body });
  for (const w of [...waiters]) if (w.test(sentText(body))) w.resolve();
  const resource = resources.get(request.url ?? '');
  if (request.method === 'GET' && resource !== undefined) {
    response.setHeader('Content-Type', 'application/json');
    response.end(JSON.stringify(resource));
  } else if (request.url?.startsWith('/translations/')) {
    response.statusCode = 404;
    response.end();
  } else {
    response.end('1');
  }
}

afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
afterEach(() => {
  journal.length = 0;
  resetErrorServices();
  localStorage.clear();
});

describe('the translation service client', () => {
  it('loads a language from the service path and keeps English where the service has nothing', async () => {
    resources.set('/translations/7c1e0f3a-5d62-4b8e-9a17-2f6b0c4e8d91/prod/es/translations', { connect_wallet: 'Conectar billetera' });
    const engine = createTranslationEngine({ serviceUrl: `${origin}/translations`, instance: i18next.createInstance(), search: () => '?locale=es' });
    try {
      const t = await engine.init();
      expect(t('connect_wallet')).toBe('Conectar billetera');
      expect(t('retry')).toBe('Retry');
      expect(journal.map((r) => r.url)).toContain('/translations/7c1e0f3a-5d62-4b8e-9a17-2f6b0c4e8d91/prod/en/settings');
    } finally {
      engine.dispose();
    }
  });
});

describe('page analytics', () => {
  it('sends nothing and requests nothing with the default settings, yet the core can track', async () => {
    // were the library fetched, its import would have settled by now
    await import('../../services/analytics/mixpanel_client');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
    try {
      startAnalytics({ analyticsToken: '', analyticsApiHost: '', analyticsBlockedIds: [] });
      errorServices().track(Analytics.Constants.Events.ORDER_PLACED, { isRetry: false });
      // two of the client's 5 s sends
      await vi.advanceTimersByTimeAsync(10_000);
    } finally {
      vi.useRealTimers();
    }
    // a request of the case's own, sent after them, is answered after anything they sent
    await fetch(`${origin}/after-the-sends`);
    expect(journal.map((r) => r.url)).toEqual(['/after-the-sends']);
  });

  it('sends a tracked event to the configured API host', async () => {
    // the library is fetched on first use: loaded here, so that its import settles without a clock
    await import('../../services/analytics/mixpanel_client');
    // the client sends its queue every 5 s: its clock is stepped, the request itself is real
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
    try {
      const sent = received('Order Placed');
      startAnalytics({ analyticsToken: 'token-1', analyticsApiHost: origin, analyticsBlockedIds: [] });
      errorServices().track(Analytics.Constants.Events.ORDER_PLACED, { isRetry: true });
      await vi.advanceTimersByTimeAsync(5_000);
      await sent;
    } finally {
      vi.useRealTimers();
    }
  });
});
