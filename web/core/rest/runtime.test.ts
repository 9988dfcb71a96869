import { describe, expect, it, vi } from 'vitest';
import {
  ApiResponse,
  BaseApi,
  ClientConfiguration,
  FetchError,
  ResponseError,
  apiErrorStatus,
  isJsonMime,
  querystring,
  readApiErrorBody,
  toMultipartBody,
  type InitOverrides,
  type Middleware,
  type RequestOpts,
} from './runtime';
import { setupJournalServer } from './testing/journalServer';

class Probe extends BaseApi {
  async send(opts: RequestOpts, init?: InitOverrides): Promise<Response> {
    return this.request(opts, init);
  }
  async sendJson(opts: RequestOpts): Promise<unknown> {
    return new ApiResponse(await this.request(opts), (json) => json).value();
  }
}

const server = setupJournalServer();

const probe = (extra: ConstructorParameters<typeof ClientConfiguration>[0] = {}) =>
  new Probe(new ClientConfiguration({ basePath: server.origin, ...extra }));
const get = (path = '/x', query?: RequestOpts['query']): RequestOpts => ({
  path,
  method: 'GET',
  headers: {},
  query,
});

describe('query encoder', () => {
  it.each([
    [{}, ''],
    [{ ids: [1, 2] }, 'ids=1&ids=2'],
    [{ ids: [] }, 'ids='],
    [{ ids: new Set(['a', 'b']) }, 'ids=a&ids=b'],
    [{ filter: { a: 1 } }, 'filter%5Ba%5D=1'],
    [{ f: { g: { h: 'x y' } } }, 'f%5Bg%5D%5Bh%5D=x%20y'],
    [{ at: new Date(Date.UTC(2026, 0, 2, 3, 4, 5)) }, 'at=2026-01-02T03%3A04%3A05.000Z'],
    [{ market_ids: '1,2', flag: true }, 'market_ids=1%2C2&flag=true'],
    [{ a: 1, empty: {}, b: 'z' }, 'a=1&b=z'],
  ])('%j encodes as %s', (query, expected) => {
    expect(querystring(query as Record<string, unknown>)).toBe(expected);
  });
});

describe('isJsonMime', () => {
  it.each([
    ['application/json', true],
    ['Application/JSON; charset=utf-8', true],
    ['application/vnd.api+json', true],
    ['application/problem+json \t; x=1', true],
    ['multipart/form-data', false],
    ['text/json', false],
    ['application/json-seq', false],
    ['', false],
    [undefined, false],
  ])('%s -> %s', (mime, expected) => {
    expect(isJsonMime(mime)).toBe(expected);
  });
});

describe('request building', () => {
  it('adds no "?" for an empty query and drops headers whose value is undefined', async () => {
    const api = probe({ headers: { 'x-base': 'b', 'x-gone': 'g' } });
    await api.send({ ...get('/plain', {}), headers: { 'x-gone': undefined, 'x-req': 'r' } });
    const [entry] = server.journal;
    expect(entry.url).toBe('/plain');
    expect(entry.headers['x-base']).toBe('b');
    expect(entry.headers['x-req']).toBe('r');
    expect(entry.headers).not.toHaveProperty('x-gone');
  });

  it('strips trailing slashes of the base path', async () => {
    await probe({ basePath: server.origin + '//' }).send(get('/p'));
    expect(server.journal[0].url).toBe('/p');
  });

  it('serialises a body as JSON only under a JSON content type', async () => {
    const api = probe();
    await api.send({ path: '/j', method: 'POST', headers: { 'Content-Type': 'application/json' }, body: { a: 1 } });
    await api.send({ path: '/t', method: 'POST', headers: {}, body: 'raw text' });
    expect(server.journal.map((e) => e.body)).toEqual(['{"a":1}', 'raw text']);
  });

  it('hands the request options to an init-override function and sends its FormData unchanged', async () => {
    const seen: unknown[] = [];
    const override: InitOverrides = async ({ init, context }) => {
      seen.push(context.path, init.method);
      return { body: toMultipartBody({ tx_type: 14, tx_info: '{"a":1}', skipped: undefined }) };
    };
    await probe().send({ path: '/api/v1/sendTx', method: 'POST', headers: {}, body: new URLSearchParams('x=1') }, override);
    expect(seen).toEqual(['/api/v1/sendTx', 'POST']);
    const [entry] = server.journal;
    expect(entry.headers['content-type']).toMatch(/^multipart\/form-data; boundary=/);
    expect(entry.body).toContain('name="tx_type"\r\n\r\n14');
    expect(entry.body).toContain('name="tx_info"\r\n\r\n{"a":1}');
    expect(entry.body).not.toContain('skipped');
  });

  it('merges a record override over the base init', async () => {
    await probe().send(get('/o'), { headers: { 'x-over': '1' }, method: 'DELETE' });
    expect(server.journal[0]).toMatchObject({ method: 'DELETE', headers: { 'x-over': '1' } });
  });
});

describe('responses and errors', () => {
  it('raises ResponseError for a 500 and keeps the response', async () => {
    server.reply({ status: 500, json: { code: 20001, message: 'boom' } });
    const error = await probe().send(get()).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ResponseError);
    expect(error).toMatchObject({ name: 'ResponseError', message: 'Response returned an error code' });
    expect(apiErrorStatus(error)).toBe(500);
    await expect(readApiErrorBody(error)).resolves.toEqual({ code: 20001, message: 'boom' });
  });

  it('returns a 2xx whose body code is not 200 as a record', async () => {
    server.reply({ json: { code: 21100, message: 'no' } });
    await expect(probe().sendJson(get())).resolves.toEqual({ code: 21100, message: 'no' });
  });

  it('raises FetchError with the cause for a dropped connection', async () => {
    server.reply('drop');
    const error = await probe().send(get()).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(FetchError);
    expect(error).toMatchObject({
      name: 'FetchError',
      message: 'The request failed and the interceptors did not return an alternative response',
    });
    expect((error as FetchError).cause).toBeInstanceOf(Error);
  });

  it('rethrows a thrown value that is not an error object unchanged', async () => {
    const api = probe({ fetchApi: () => Promise.reject('plain') });
    await expect(api.send(get())).rejects.toBe('plain');
  });

  it("fails value() with the platform's parse error for a non-JSON 2xx", async () => {
    server.reply({ text: 'not json' });
    await expect(probe().sendJson(get())).rejects.toBeInstanceOf(SyntaxError);
  });

  it('aborts a request that does not answer in time', async () => {
    server.reply('hang');
    const error = await probe({ requestTimeoutMs: 150 }).send(get()).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(FetchError);
    expect(String((error as FetchError).cause)).toMatch(/No answer within 150 ms|abort/i);
  });

  it('logs and rethrows values that carry no response', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const odd = new Error('odd');
    await expect(readApiErrorBody(odd)).rejects.toBe(odd);
    expect(log).toHaveBeenCalledWith('Unknown codegen error', odd);
    log.mockRestore();
    expect(apiErrorStatus({ response: { status: 429, json: async () => ({}) } })).toBe(429);
    expect(apiErrorStatus(odd)).toBeUndefined();
  });
});

describe('middleware chain', () => {
  it('runs pre hooks in order; an empty return keeps url and init', async () => {
    const order: string[] = [];
    const api = probe().withMiddleware(
      { pre: async () => void order.push('first') },
      {
        pre: async ({ url, init }) => {
          order.push('second');
          return { url: url + '?added=1', init: { ...init, headers: { 'x-pre': 'yes' } } };
        },
      },
    );
    await api.send(get('/m'));
    expect(order).toEqual(['first', 'second']);
    expect(server.journal[0].url).toBe('/m?added=1');
    expect(server.journal[0].headers['x-pre']).toBe('yes');
  });

  it('lets a post hook turn a 500 into a 200, and leaves the response when it returns nothing', async () => {
    server.reply({ status: 500, json: { code: 500 } });
    const statuses: number[] = [];
    const api = probe().withPostMiddleware(
      async ({ response }) => void statuses.push(response.status),
      async () => new Response(JSON.stringify({ code: 200, rescued: true }), { status: 200 }),
    );
    await expect(api.sendJson(get())).resolves.toEqual({ code: 200, rescued: true });
    expect(statuses).toEqual([500]);
  });

  it('lets an onError hook supply a response for a dropped connection', async () => {
    server.reply('drop');
    const errors: unknown[] = [];
    const api = probe().withMiddleware({
      onError: async ({ error, response }) => {
        errors.push(error, response);
        return new Response(JSON.stringify({ code: 200, offline: true }), { status: 200 });
      },
    });
    await expect(api.sendJson(get())).resolves.toEqual({ code: 200, offline: true });
    expect(errors[0]).toBeInstanceOf(Error);
    expect(errors[1]).toBeUndefined();
  });

  it('hands hooks the chain-aware fetch, so a hook can issue a further request', async () => {
    let nested = 0;
    const hook: Middleware = {
      post: async ({ fetch, url, init, response }) => {
        if (response.status === 401 && nested++ === 0) {
          server.reply({ json: { code: 200, retried: true } });
          return fetch(url, init);
        }
      },
    };
    server.reply({ status: 401, json: { code: 401 } });
    await expect(probe().withMiddleware(hook).sendJson(get())).resolves.toEqual({ code: 200, retried: true });
    expect(server.journal).toHaveLength(2);
  });

  it('clones keep their own middleware list and the configuration', async () => {
    const base = probe({ middleware: [{ pre: async ({ url, init }) => ({ url: url + '?cfg=1', init }) }] });
    const extended = base.withPreMiddleware(async ({ url, init }) => ({ url: url + '&more=1', init }));
    expect(extended).toBeInstanceOf(Probe);
    expect(extended).not.toBe(base);
    await base.send(get('/c'));
    await extended.send(get('/c'));
    expect(server.journal.map((e) => e.url)).toEqual(['/c?cfg=1', '/c?cfg=1&more=1']);
  });
});

describe('ClientConfiguration', () => {
  it('supplies defaults and wraps plain credentials into functions', async () => {
    const config = new ClientConfiguration({ apiKey: 'k', accessToken: 't' });
    expect(config.basePath).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
    expect(config.middleware).toEqual([]);
    expect(config.queryParamsStringify).toBe(querystring);
    expect(config.fetchApi).toBeUndefined();
    expect(config.apiKey?.('x')).toBe('k');
    await expect(config.accessToken?.()).resolves.toBe('t');
    expect(new ClientConfiguration().apiKey).toBeUndefined();
  });
});
