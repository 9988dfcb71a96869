import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FetchError, ResponseError } from '../runtime';
import { setupJournalServer, type Reply } from '../testing/journalServer';
import {
  AuthTokenProvider,
  createPageApiClient,
  createPartnerOrderApi,
  createWorkerApiClients,
  isRegisteredQueryKey,
  multipartOperations,
  readCustomServer,
  type PageApiClientDeps,
  type RegistrationQueryCache,
} from './index';

const T0 = Date.UTC(2026, 11, 13, 12, 0, 0);
const SIG = 'ab'.repeat(80);

const server = setupJournalServer();
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(T0);
});
afterEach(() => {
  vi.useRealTimers();
});

function fakeSigner(tokenFor?: (accountIndex: number, apiKeyIndex: number) => string) {
  const calls: Array<{ accountIndex: number; apiKeyIndex: number }> = [];
  return {
    calls,
    createAuthToken: async (args: { accountIndex: number; apiKeyIndex: number }) => {
      calls.push(args);
      const deadline = Math.floor(Date.now() / 1000) + 3600;
      const token = tokenFor ? tokenFor(args.accountIndex, args.apiKeyIndex) : `${deadline}:${args.accountIndex}:${args.apiKeyIndex}:${SIG}`;
      return { token, deadline };
    },
  };
}

function fakeQueries(refetchAnswer: () => unknown = () => true) {
  const data = new Map<string, unknown>();
  const log: string[] = [];
  const cache: RegistrationQueryCache = {
    cancelQueries: async ({ queryKey }) => void log.push(`cancel ${JSON.stringify(queryKey)}`),
    setQueryData: (key, value) => {
      log.push(`set ${JSON.stringify(key)} ${JSON.stringify(value)}`);
      data.set(JSON.stringify(key), value);
    },
    getQueryData: (key) => data.get(JSON.stringify(key)),
    refetchQueries: async ({ queryKey }) => {
      log.push(`refetch ${JSON.stringify(queryKey)}`);
      data.set(JSON.stringify(queryKey), refetchAnswer());
    },
  };
  return { cache, data, log };
}

function setup(
  over: Partial<PageApiClientDeps> = {},
  opts: { storage?: Record<string, string>; cookies?: string; queries?: ReturnType<typeof fakeQueries> } = {},
) {
  const signer = fakeSigner();
  const queries = opts.queries ?? fakeQueries();
  const toasts: Array<{ key: string; id: string; duration: number }> = [];
  let selected: number | null = 7;
  const client = createPageApiClient({
    basePath: server.origin,
    getSelectedAccountIndex: () => selected,
    getSigner: () => signer,
    getApiKeyIndex: () => 3,
    isRegistered: (account) => account === 7 || account === 8,
    queryCache: () => queries.cache,
    showErrorToast: (key, { id, duration }) => void toasts.push({ key, id, duration }),
    getItem: (key) => opts.storage?.[key] ?? null,
    getCookies: () => opts.cookies ?? '',
    ...over,
  });
  return { client, signer, queries, toasts, select: (a: number | null) => (selected = a) };
}

const AUTH = /^\d+:7:3:[0-9a-f]{160}$/;

describe('request hook', () => {
  it('adds the token to market-data calls, optimize to candle paths and nothing to the exempt paths', async () => {
    const { client } = setup({}, { storage: { custom_server: 's1' }, cookies: 'a=1; aws-waf-token=abc; b=2' });
    const { orderApi, candlesticksApi, transactionApi, accountApi } = client.apiClients;
    await orderApi.orderBookDetailsRaw({ market_id: 1 });
    await candlesticksApi.candlesRaw({ market_id: 1, resolution: '1m', start_timestamp: 0, end_timestamp: 1, count_back: 1 });
    await candlesticksApi.markPriceCandlesRaw({ market_id: 1, resolution: '1m', start_timestamp: 0, end_timestamp: 1, count_back: 1 });
    await transactionApi.nextNonceRaw({ account_index: 7, api_key_index: 3 });
    await accountApi.apikeysRaw({ account_index: 7 });
    const [book, candles, mark, nonce, keys] = server.journal;
    expect(book.headers.authorization).toMatch(AUTH);
    expect(book.headers.preferauthserver).toBe('true');
    expect(book.query.get('optimize')).toBeNull();
    expect(candles.query.get('optimize')).toBe('true');
    expect(mark.query.get('optimize')).toBe('true');
    for (const entry of [nonce, keys]) {
      expect(entry.headers.authorization).toBeUndefined();
      expect(entry.headers.preferauthserver).toBeUndefined();
      expect(entry.query.get('optimize')).toBeNull();
    }
    for (const entry of server.journal) {
      expect(entry.query.get('server'), entry.path).toBe('s1');
      expect(entry.headers['x-aws-waf-token'], entry.path).toBe('abc');
    }
  });

  it.each([['a/b'], ['../x'], [''], ['x'.repeat(65)], ['s1&admin=1'], ['s 1'], ['ü']])(
    'ignores the custom server %j',
    async (value) => {
      expect(readCustomServer(() => value)).toBeNull();
      const { client } = setup({}, { storage: { custom_server: value } });
      await client.apiClients.transactionApi.nextNonceRaw({ account_index: 7, api_key_index: 3 });
      expect(server.journal[0].url).toBe('/api/v1/nextNonce?account_index=7&api_key_index=3');
    },
  );

  it('keeps an Authorization header the request already has, whatever its case', async () => {
    const { client, signer } = setup();
    await client.apiClients.accountApi.tokensRaw({ account_index: 7, authorization: 'ro:7:single:9:' + 'c'.repeat(64) });
    const [entry] = server.journal;
    expect(entry.headers.authorization).toBe('ro:7:single:9:' + 'c'.repeat(64));
    expect(entry.headers.preferauthserver).toBeUndefined();
    expect(signer.calls).toHaveLength(0);
  });

  it.each([
    ['no account selected', null],
    ['account 0', 0],
    ['an unregistered account', 9],
  ])('sends no token for %s', async (_label, account) => {
    const { client, signer, select } = setup();
    select(account);
    await client.apiClients.orderApi.orderBookDetailsRaw({});
    expect(server.journal[0].headers.authorization).toBeUndefined();
    expect(signer.calls).toHaveLength(0);
  });

  it('uses the read-only link-access token unchanged when one is set', async () => {
    const { client, signer, select } = setup();
    select(9);
    client.tokens.getReadOnlyLinkToken = () => 'ro:9:single:1:' + 'd'.repeat(64);
    await client.apiClients.orderApi.orderBookDetailsRaw({});
    expect(server.journal[0].headers.authorization).toBe('ro:9:single:1:' + 'd'.repeat(64));
    expect(signer.calls).toHaveLength(0);
  });
});

describe('auth tokens', () => {
  it('replaces a token 9 minutes from its deadline and reuses one 11 minutes away', async () => {
    const { client, signer } = setup();
    const api = client.apiClients.orderApi;
    await api.orderBookDetailsRaw({});
    expect(signer.calls).toHaveLength(1);
    vi.setSystemTime(T0 + 3600_000 - 11 * 60_000);
    await api.orderBookDetailsRaw({});
    expect(signer.calls).toHaveLength(1);
    vi.setSystemTime(T0 + 3600_000 - 9 * 60_000);
    await api.orderBookDetailsRaw({});
    expect(signer.calls).toHaveLength(2);
    expect(server.journal[2].headers.authorization).not.toBe(server.journal[0].headers.authorization);
    expect(server.journal[0].headers.authorization).toBe(server.journal[1].headers.authorization);
  });

  it('rejects with the exact text and sends nothing when the created token is empty', async () => {
    const { client } = setup({ getSigner: () => fakeSigner(() => '') });
    await expect(client.apiClients.orderApi.orderBookDetailsRaw({})).rejects.toThrow(
      new Error('Could not create auth token for account index 7'),
    );
    expect(server.journal).toHaveLength(0);
  });

  it('creates one token for requests that start together', async () => {
    const signer = fakeSigner();
    const tokens = new AuthTokenProvider({ getSigner: () => signer, getApiKeyIndex: () => 2, isRegistered: () => true });
    const [a, b] = await Promise.all([tokens.getAuthToken(5), tokens.getAuthToken(5)]);
    expect(a).toEqual(b);
    expect(signer.calls).toEqual([{ accountIndex: 5, apiKeyIndex: 2 }]);
  });
});

const invalidSignature = (status = 401, code = 20013, message = 'invalid signature'): Reply => ({
  status,
  json: { code, message },
});

describe('auth-failure recovery', () => {
  it('re-checks registration on a first failure and marks the key unregistered on a second', async () => {
    const { client, signer, queries } = setup();
    const api = client.apiClients.orderApi;
    const key = JSON.stringify(isRegisteredQueryKey(7));
    server.reply(invalidSignature());
    await expect(api.orderBookDetailsRaw({})).rejects.toBeInstanceOf(ResponseError);
    await vi.waitFor(() => expect(client.session.confirmations.get(7)).toBe(2));
    expect(queries.log).toEqual([`cancel ${key}`, `set ${key} null`, `refetch ${key}`]);
    expect(client.session.generation).toBe(2);

    // The cache was cleared: the next request signs a new token, and fails again.
    await expect(api.orderBookDetailsRaw({})).rejects.toBeInstanceOf(ResponseError);
    expect(signer.calls).toHaveLength(2);
    await vi.waitFor(() => expect(queries.log.at(-1)).toBe(`set ${key} false`));
    expect(client.session.confirmations.has(7)).toBe(false);
  });

  it('clears the confirmation mark after a successful authenticated request', async () => {
    const { client, queries } = setup();
    const api = client.apiClients.orderApi;
    server.reply(invalidSignature(400, 29500));
    await api.orderBookDetailsRaw({}).catch(() => {});
    await vi.waitFor(() => expect(client.session.confirmations.get(7)).toBe(2));
    server.reply({ json: { code: 200 } });
    await api.orderBookDetailsRaw({});
    expect(client.session.confirmations.has(7)).toBe(false);
    server.reply(invalidSignature());
    await api.orderBookDetailsRaw({}).catch(() => {});
    expect(queries.log.filter((l) => l.endsWith('false'))).toHaveLength(0);
  });

  it('does nothing while the rotation guard is held', async () => {
    const { client, queries } = setup();
    const release = client.session.acquireRotationGuard(7);
    expect(client.session.generation).toBe(1);
    server.reply(invalidSignature());
    await client.apiClients.orderApi.orderBookDetailsRaw({}).catch(() => {});
    expect(queries.log).toEqual([]);
    expect(client.session.generation).toBe(1);
    release();
    release();
    expect(client.session.generation).toBe(2);
    expect(client.session.isRotating(7)).toBe(false);
  });

  it.each([
    ['a message without "invalid signature"', invalidSignature(401, 20013, 'expired token')],
    ['a 401 with another code', invalidSignature(401, 29500)],
    ['a 400 with code 20013', invalidSignature(400, 20013)],
    ['a body that is not JSON', { status: 401, text: 'invalid signature' } as Reply],
  ])('ignores %s', async (_label, reply) => {
    const { client, queries, toasts } = setup();
    server.reply(reply);
    await client.apiClients.orderApi.orderBookDetailsRaw({}).catch(() => {});
    expect(queries.log).toEqual([]);
    expect(client.session.generation).toBe(0);
    expect(toasts).toEqual([]);
  });

  it('bumps the generation once for two simultaneous failures', async () => {
    const { client, queries } = setup({}, {});
    const generations: number[] = [];
    client.session.onGenerationChange((g) => generations.push(g));
    const api = client.apiClients.orderApi;
    await api.orderBookDetailsRaw({}); // cache a token first so both requests carry the same context
    server.reply(invalidSignature());
    await Promise.all([api.orderBookDetailsRaw({}).catch(() => {}), api.orderBookDetailsRaw({}).catch(() => {})]);
    await vi.waitFor(() => expect(queries.log.filter((l) => l.startsWith('refetch'))).toHaveLength(1));
    await vi.waitFor(() => expect(generations).toEqual([1, 2]));
    expect(queries.log.filter((l) => l.startsWith('cancel'))).toHaveLength(1);
  });

  it('does not refetch for an account that is no longer selected', async () => {
    const queries = fakeQueries();
    const cancel = queries.cache.cancelQueries;
    queries.cache.cancelQueries = async (filters) => {
      select(8);
      return cancel(filters);
    };
    const { client, select } = setup({}, { queries });
    server.reply(invalidSignature());
    await client.apiClients.orderApi.orderBookDetailsRaw({}).catch(() => {});
    expect(queries.log.some((l) => l.startsWith('refetch'))).toBe(false);
    expect(queries.log.at(-1)).toBe(`set ${JSON.stringify(isRegisteredQueryKey(7))} null`);
  });
});

describe('rate-limit notices', () => {
  it('shows one replaceable toast for GET 429s and none for POST', async () => {
    const { client, toasts } = setup();
    server.reply({ status: 429, json: { code: 429 } });
    await client.apiClients.orderApi.orderBookDetailsRaw({}).catch(() => {});
    await client.apiClients.orderApi.orderBookDetailsRaw({}).catch(() => {});
    await client.apiClients.transactionApi.sendTxRaw({ tx_type: 1, tx_info: 'x' }).catch(() => {});
    expect(toasts).toEqual([
      { key: 'health_warning_429', id: 'server-error-429', duration: 5000 },
      { key: 'health_warning_429', id: 'server-error-429', duration: 5000 },
    ]);
    expect(new Set(toasts.map((t) => t.id)).size).toBe(1);
    server.reply({ status: 405, json: { code: 405 } });
    await client.apiClients.orderApi.orderBookDetailsRaw({}).catch(() => {});
    expect(toasts.at(-1)).toEqual({ key: 'health_warning_405', id: 'server-error-405', duration: 5000 });
    server.reply({ status: 500, json: { code: 500 } });
    await client.apiClients.orderApi.orderBookDetailsRaw({}).catch(() => {});
    expect(toasts).toHaveLength(3);
  });
});

describe('multipart operations', () => {
  it('send the six form operations as multipart with the token in the header only', async () => {
    const { client } = setup();
    const ops = multipartOperations(client.apiClients);
    server.reply({ json: { code: 200 } });
    await ops.sendTx({ tx_type: 14, tx_info: '{"a":1}', price_protection: true });
    await ops.setAccountMetadata({
      master_account_index: 7,
      target_account_index: 8,
      api_key_index: 3,
      metadata: 'm',
      authorization: 'explicit-token',
    });
    await ops.changeAccountTier({ account_index: 7, new_tier: 'premium' });
    const [send, meta, tier] = server.journal;
    for (const entry of server.journal) expect(entry.headers['content-type']).toMatch(/^multipart\/form-data; boundary=/);
    expect([...send.body.matchAll(/name="(\w+)"/g)].map((m) => m[1])).toEqual(['tx_type', 'tx_info', 'price_protection']);
    expect(meta.body).not.toContain('explicit-token');
    expect(meta.headers.authorization).toBe('explicit-token');
    expect(tier.headers.authorization).toMatch(AUTH);
  });
});

describe('strategy worker and partner chain', () => {
  it('decorates worker requests and reports failures without replacing them', async () => {
    const signer = fakeSigner();
    const tokens = new AuthTokenProvider({ getSigner: () => signer, getApiKeyIndex: () => 3, isRegistered: () => true });
    const reports: unknown[][] = [];
    const apis = createWorkerApiClients({
      restApiBase: server.origin,
      customServer: 's2',
      getSelectedAccountIndex: () => 7,
      tokens,
      captureException: (error, context) => void reports.push([error, context]),
    });
    await apis.orderApi.orderBookDetailsRaw({});
    await apis.transactionApi.nextNonceRaw({ account_index: 7, api_key_index: 3 });
    const [book, nonce] = server.journal;
    expect(book.headers.authorization).toMatch(AUTH);
    expect(book.headers.preferauthserver).toBe('true');
    expect(book.query.get('server')).toBe('s2');
    expect(book.headers['x-aws-waf-token']).toBeUndefined();
    expect(nonce.headers.authorization).toBeUndefined();
    expect(nonce.query.get('server')).toBe('s2');
    expect(reports).toEqual([]);

    server.reply({ status: 503, json: { code: 503 } });
    await expect(apis.orderApi.orderBookDetailsRaw({})).rejects.toBeInstanceOf(ResponseError);
    server.reply('drop');
    await expect(apis.orderApi.orderBookDetailsRaw({})).rejects.toBeInstanceOf(FetchError);
    expect(reports).toHaveLength(2);
    expect((reports[0][0] as Error).message).toBe('Request failed with status 503');
    expect(reports[0][1]).toEqual({ tags: { feature: 'strategy-worker-api', endpoint: '/api/v1/orderBookDetails' } });
    expect(reports[1][0]).toBeInstanceOf(Error);
    expect(reports[1][1]).toEqual({ tags: { feature: 'strategy-worker-api', endpoint: '/api/v1/orderBookDetails' } });
  });

  it('ignores a worker custom server that is not a plain name', async () => {
    const apis = createWorkerApiClients({
      restApiBase: server.origin,
      customServer: 'x&y=1',
      getSelectedAccountIndex: () => null,
      tokens: { getAuthToken: async () => undefined },
      captureException: () => {},
    });
    await apis.infoApi.systemConfigRaw();
    expect(server.journal[0].url).toBe('/api/v1/systemConfig');
  });

  it('builds the partner order group without middleware', async () => {
    const partner = createPartnerOrderApi(server.origin + '/');
    await partner.exchangeMetricsRaw({ period: 'd', kind: 'volume' });
    expect(server.journal[0].url).toBe('/api/v1/exchangeMetrics?period=d&kind=volume');
    expect(server.journal[0].headers.authorization).toBeUndefined();
  });
});
