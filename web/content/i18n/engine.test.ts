import i18next from 'i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTranslationEngine, type TranslationEngine } from './engine';
import { startLanguage, TRANSLATION_PROJECT_ID } from './languages';

const SERVICE = 'https://translations.test';
type Answer = { status: number; body: string } | 'hang';

/** A fetch whose answer per request the test sets; a hanging request ends only when aborted. */
function fakeService(answer: (url: string) => Answer) {
  const requests: { url: string; signal: AbortSignal }[] = [];
  const fetch = vi.fn((input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    const signal = init!.signal!;
    requests.push({ url, signal });
    const reply = answer(url);
    if (reply === 'hang') {
      return new Promise<Response>((_, reject) => signal.addEventListener('abort', () => reject(signal.reason)));
    }
    return Promise.resolve(new Response(reply.body, { status: reply.status }));
  });
  return { fetch: fetch as unknown as typeof globalThis.fetch, requests };
}

function memoryStorage(entries: Record<string, string> = {}) {
  const data = new Map(Object.entries(entries));
  return { getItem: vi.fn((k: string) => data.get(k) ?? null), setItem: vi.fn((k: string, v: string) => void data.set(k, v)), data };
}

let engine: TranslationEngine | undefined;
beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  engine?.dispose();
  engine = undefined;
  vi.useRealTimers();
});

function start(options: { fetch?: typeof fetch; serviceUrl?: string; search?: string; storage?: ReturnType<typeof memoryStorage> }) {
  engine = createTranslationEngine({
    serviceUrl: options.serviceUrl ?? SERVICE,
    instance: i18next.createInstance(),
    fetch: options.fetch,
    search: () => options.search ?? '',
    storage: () => options.storage ?? memoryStorage(),
  });
  return engine;
}

const remote = (texts: Record<string, string>): Answer => ({ status: 200, body: JSON.stringify(texts) });

describe('loading translations', () => {
  it('falls back to the built-in English after 5,000 ms on a hanging service and aborts the request', async () => {
    const service = fakeService(() => 'hang');
    const e = start({ fetch: service.fetch });
    const ready = e.init();
    await vi.advanceTimersByTimeAsync(4_999);
    expect(service.requests.every((r) => !r.signal.aborted)).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    const t = await ready;
    expect(service.requests.map((r) => new URL(r.url).pathname)).toContain(`/${TRANSLATION_PROJECT_ID}/prod/en/translations`);
    expect(service.requests.every((r) => r.signal.aborted)).toBe(true);
    expect(t('connect_wallet')).toBe('Connect wallet');
  });

  it('takes a later answer at the next reload and keeps it through a later failure', async () => {
    let answer: Answer = 'hang';
    const service = fakeService(() => answer);
    const e = start({ fetch: service.fetch });
    const ready = e.init();
    await vi.advanceTimersByTimeAsync(5_000);
    const t = await ready;
    expect(t('connect_wallet')).toBe('Connect wallet');

    answer = remote({ connect_wallet: 'Link a wallet' });
    await vi.advanceTimersByTimeAsync(599_999);
    expect(t('connect_wallet')).toBe('Connect wallet');
    await vi.advanceTimersByTimeAsync(1);
    expect(t('connect_wallet')).toBe('Link a wallet');

    for (const failure of [{ status: 500, body: 'down' }, { status: 404, body: '' }, remote({}), 'hang'] as Answer[]) {
      answer = failure;
      await vi.advanceTimersByTimeAsync(600_000 + 5_000);
      expect(t('connect_wallet')).toBe('Link a wallet');
    }
  });

  it('treats an empty resource as a miss', async () => {
    const service = fakeService(() => remote({}));
    const t = await start({ fetch: service.fetch }).init();
    expect(service.requests.length).toBeGreaterThan(0);
    expect(t('connect_wallet')).toBe('Connect wallet');
    expect(t('announcement', { ns: 'settings' })).toBe(' ');
  });

  it('shows a language the service has, and English for keys it lacks', async () => {
    const service = fakeService((url) => (url.endsWith('/ja/translations') ? remote({ connect_wallet: 'ウォレットを接続' }) : remote({})));
    const t = await start({ fetch: service.fetch, search: '?locale=ja' }).init();
    expect(t('connect_wallet')).toBe('ウォレットを接続');
    expect(t('retry')).toBe('Retry');
  });

  it('requests nothing when no service is configured', async () => {
    const service = fakeService(() => remote({ connect_wallet: 'never' }));
    const t = await start({ fetch: service.fetch, serviceUrl: '' }).init();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(service.fetch).not.toHaveBeenCalled();
    expect(t('connect_wallet')).toBe('Connect wallet');
  });

  it('initialises once; the query run after that reloads', async () => {
    const service = fakeService(() => remote({ connect_wallet: 'one' }));
    const e = start({ fetch: service.fetch });
    await Promise.all([e.init(), e.init()]);
    const first = service.requests.length;
    expect(first).toBe(4); // four namespaces of English
    await e.reload();
    expect(service.requests.length).toBe(2 * first);
  });
});

describe('the start language', () => {
  it.each([
    ['?locale=ja', 'ko', 'ja'],
    ['?locale=fr', 'ko', 'ko'],
    ['?locale=fr', null, 'en'],
    ['', 'ru', 'ru'],
    ['', 'de', 'en'],
    ['?locale=', null, 'en'],
    ['?other=1&locale=es', 'zh', 'es'],
  ])('address %j with stored %j starts in %s', (search, stored, expected) => {
    const storage = memoryStorage(stored === null ? {} : { selected_locale: stored });
    expect(startLanguage(search, storage)).toBe(expected);
  });

  it('uses the address parameter for this load only and never writes it to storage', async () => {
    const storage = memoryStorage({ selected_locale: 'ko' });
    const e = start({ serviceUrl: '', search: '?locale=ja', storage });
    await e.init();
    expect(e.instance.language).toBe('ja');
    expect(storage.setItem).not.toHaveBeenCalled();
    expect(storage.data.get('selected_locale')).toBe('ko');
  });

  it('survives storage that throws', () => {
    const broken = { getItem: () => { throw new Error('denied'); } };
    expect(startLanguage('', broken)).toBe('en');
  });
});
