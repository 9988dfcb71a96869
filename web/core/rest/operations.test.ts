import { describe, expect, it } from 'vitest';
import catalog from './gen/operations.catalog.json';
import {
  API_GROUPS,
  AccountApi,
  CandlesticksApi,
  ClientConfiguration,
  OrderApi,
  RequiredError,
  RootApi,
  TransactionApi,
  toMultipartBody,
} from './index';
import { setupJournalServer } from './testing/journalServer';

const server = setupJournalServer();

const config = () => new ClientConfiguration({ basePath: server.origin });

describe('catalogue', () => {
  it('offers 157 operations in 24 groups, each with a Raw and a parsed method', () => {
    const groups = Object.entries(API_GROUPS);
    expect(groups.map(([name]) => name)).toEqual(catalog.groups.map((g) => g.name));
    expect(groups).toHaveLength(24);
    let count = 0;
    for (const [name, Api] of groups) {
      const api = new Api(config()) as unknown as Record<string, unknown>;
      const ops = catalog.groups.find((g) => g.name === name)!.operations;
      for (const op of ops) {
        expect(typeof api[op.name], `${name}.${op.name}`).toBe('function');
        expect(typeof api[`${op.name}Raw`], `${name}.${op.name}Raw`).toBe('function');
        count++;
      }
    }
    expect(count).toBe(157);
  });
});

describe('operations on the wire', () => {
  it('rejects accountOrders without client_order_indexes before sending anything', async () => {
    const api = new OrderApi(config());
    const error = await api
      .accountOrders({ account_index: 3 } as unknown as Parameters<OrderApi['accountOrders']>[0])
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RequiredError);
    expect(error).toMatchObject({
      name: 'RequiredError',
      field: 'client_order_indexes',
      message:
        'Required parameter "client_order_indexes" was null or undefined when calling accountOrders().',
    });
    expect(server.journal).toHaveLength(0);
    // account_index may be left out
    await api.accountOrdersRaw({ client_order_indexes: '[5]' });
    expect(server.journal[0].url).toBe('/api/v1/accountOrders?client_order_indexes=%5B5%5D');
  });

  it('joins a csv parameter into one value and omits absent optionals', async () => {
    await new AccountApi(config()).positionFundingRaw({ account_index: 7, limit: 10, market_ids: [1, 2] });
    expect(server.journal[0].url).toBe('/api/v1/positionFunding?account_index=7&market_ids=1%2C2&limit=10');
    await new CandlesticksApi(config()).marketPriceChartsRaw();
    expect(server.journal[1].url).toBe('/api/v1/marketPriceCharts');
  });

  it('calls _export at /api/v1/export and the root-path operations outside /api/v1', async () => {
    await new OrderApi(config())._export({ type: 'trade', account_index: 1 });
    const root = new RootApi(config());
    server.reply({ json: { status: 'ok', network_id: 1, timestamp: 5 } });
    await expect(root.status()).resolves.toEqual({ status: 'ok', network_id: 1, timestamp: 5 });
    server.reply({ json: { contract_address: '0xabc' } });
    await root.info();
    server.reply({ json: { code: 200, resolution: '1h', summary: {}, pnl: [], description: {} } });
    await new AccountApi(config()).pnlV2({
      by: 'index',
      value: 1,
      resolution: '1h',
      start_timestamp: 0,
      end_timestamp: 1,
    });
    expect(server.journal.map((e) => `${e.method} ${e.path}`)).toEqual([
      'GET /api/v1/export',
      'GET /',
      'GET /info',
      'GET /api/v2/pnl',
    ]);
    expect(server.journal[0].query.get('type')).toBe('trade');
  });

  it('sends form fields URL-encoded in catalogue order, never with a hand-set multipart type', async () => {
    const api = new TransactionApi(config());
    await api.sendTx({ tx_info: '{"x":1}', tx_type: 14 });
    await api.sendTx({ price_protection: false, tx_info: 'i', tx_type: 15 });
    const [first, second] = server.journal;
    expect(first.method).toBe('POST');
    expect(first.body).toBe('tx_type=14&tx_info=%7B%22x%22%3A1%7D');
    expect(second.body).toBe('tx_type=15&tx_info=i&price_protection=false');
    expect(first.headers['content-type']).toMatch(/^application\/x-www-form-urlencoded/);
  });

  it('sends a real multipart body when the caller overrides it with FormData', async () => {
    const params = { tx_type: 14, tx_info: '{"x":1}' };
    await new TransactionApi(config()).sendTx(params, { body: toMultipartBody(params) });
    const [entry] = server.journal;
    expect(entry.headers['content-type']).toMatch(/^multipart\/form-data; boundary=.+/);
    expect(entry.body).toMatch(/name="tx_type"\r\n\r\n14\r\n.*name="tx_info"\r\n\r\n\{"x":1\}/s);
  });

  it('puts the token in the lower-case authorization header and never in the URL or body', async () => {
    const api = new AccountApi(config());
    await api.tokensRaw({ account_index: 4, authorization: 'tok-1' });
    const sneaky = { account_index: 4, auth: 'leak', authorization: 'leak' };
    await api.accountLimits(sneaky as Parameters<AccountApi['accountLimits']>[0]);
    await api.disconnectX({ account_index: 4, auth: 'leak', authorization: 'tok-2' } as Parameters<
      AccountApi['disconnectX']
    >[0]);
    const [tokens, limits, disconnect] = server.journal;
    expect(tokens.headers.authorization).toBe('tok-1');
    expect(tokens.url).toBe('/api/v1/tokens?account_index=4');
    expect(limits.url).toBe('/api/v1/accountLimits?account_index=4');
    expect(limits.headers.authorization).toBeUndefined();
    expect(disconnect.body).toBe('account_index=4');
    expect(disconnect.headers.authorization).toBe('tok-2');
  });

  it('reads the result with the operation reader', async () => {
    server.reply({
      json: { code: 200, extra: 1, api_keys: [{ account_index: 1, api_key_index: 2, nonce: 3, key_type: 0, public_key: 'p', transaction_time: 9, junk: true }] },
    });
    await expect(new AccountApi(config()).apikeys({ account_index: 1 })).resolves.toEqual({
      code: 200,
      api_keys: [{ account_index: 1, api_key_index: 2, nonce: 3, key_type: 0, public_key: 'p', transaction_time: 9 }],
    });
    const raw = await new AccountApi(config()).apikeysRaw({ account_index: 1 });
    expect(raw.raw.status).toBe(200);
  });
});
