import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { StreamClient, control, getJson, start, testWallet } from './test_support.ts';
import { unpackStart } from './read_only_tokens.ts';

const ACCOUNT = 1001;
const SUB = 1002;
const OTHER = 1003;
const KEY = 4;
const auth = () => `${Math.floor(Date.now() / 1000) + 600}:${ACCOUNT}:${KEY}:${'f'.repeat(160)}`;

describe('read-only tokens', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: ACCOUNT });
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: SUB });
    await control(tb, 'POST', '/accounts', { l1_address: '0x' + '34'.repeat(20), index: OTHER });
    tb.exchange.account(ACCOUNT).keys.set(KEY, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
  });
  afterAll(() => tb.close());

  const post = (path: string, fields: Record<string, string>, token?: string) =>
    getJson(tb, path, { method: 'POST', body: new URLSearchParams(fields), headers: token ? { authorization: token } : {} });
  const create = (fields: Partial<Record<string, string>> = {}, token = auth()) =>
    post(
      '/api/v1/tokens/create',
      { account_index: String(ACCOUNT), name: 'bot', expiry: String(Math.floor(Date.now() / 1000) + 3600), sub_account_access: 'false', scopes: 'read.*', ...fields } as Record<string, string>,
      token,
    );
  const read = (account: number, token: string) => getJson(tb, `/api/v1/accountActiveOrders?account_index=${account}&market_id=255`, { headers: { authorization: token } });

  it('reads its account (and sub-accounts only with access), never writes, and stops at revocation', async () => {
    const made = await create();
    expect(made.body).toMatchObject({ code: 200, token_id: 1, name: 'bot', account_index: ACCOUNT, sub_account_access: false, revoked: false });
    const token: string = made.body.api_token;
    expect(token).toMatch(new RegExp(`^ro:${ACCOUNT}:single:\\d+:[0-9a-f]{64}$`));
    // the list never shows the text again
    const listed = await getJson(tb, `/api/v1/tokens?account_index=${ACCOUNT}`, { headers: { authorization: token } });
    expect(listed.body.api_tokens).toEqual([expect.objectContaining({ token_id: 1, api_token: '' })]);

    expect((await read(ACCOUNT, token)).status).toBe(200);
    expect((await read(SUB, token)).body).toMatchObject({ code: 20013 });
    const withAccess = (await create({ sub_account_access: 'true' })).body.api_token;
    expect((await read(SUB, withAccess)).status).toBe(200);
    expect((await read(OTHER, withAccess)).body).toMatchObject({ code: 20013 });

    // writes: another token, revocation, maker-only keys
    expect((await create({}, token)).body).toMatchObject({ code: 20013, message: 'invalid auth: a read-only token cannot write' });
    expect((await post('/api/v1/tokens/revoke', { account_index: String(ACCOUNT), token_id: '1' }, token)).body).toMatchObject({ code: 20013 });
    expect((await post('/api/v1/setMakerOnlyApiKeys', { account_index: String(ACCOUNT), api_key_indexes: '[]' }, token)).body).toMatchObject({ code: 20013 });

    // account channels of the stream read with it too
    const c = await StreamClient.open(tb);
    c.send({ type: 'subscribe', channel: `account_all_orders/${ACCOUNT}`, auth: token });
    await c.next((m) => m.type === 'subscribed/account_all_orders');

    expect((await post('/api/v1/tokens/revoke', { account_index: String(ACCOUNT), token_id: '1' }, auth())).body).toEqual({ code: 200, token_id: 1, revoked: true });
    expect((await read(ACCOUNT, token)).body).toMatchObject({ code: 20013, message: 'invalid auth: read-only token revoked' });
    c.send({ type: 'subscribe', channel: `account_tx/${ACCOUNT}`, auth: token });
    expect((await c.nextNew((m) => m.error !== undefined)).error.code).toBe(20013);
    c.close();
  });

  it('stops at expiry and refuses bad creations', async () => {
    const token = (await create({ expiry: String(Math.floor(Date.now() / 1000) + 2) })).body.api_token;
    expect((await read(ACCOUNT, token)).status).toBe(200);
    await control(tb, 'POST', '/clock', { offset_ms: 5_000 });
    expect((await read(ACCOUNT, token)).body).toMatchObject({ code: 20013, message: 'invalid auth: read-only token expired' });
    await control(tb, 'POST', '/clock', { offset_ms: 0 });
    const now = Math.floor(Date.now() / 1000);
    const cases: [Partial<Record<string, string>>, string | undefined, number][] = [
      [{}, undefined, 20013],
      [{ name: '  ' }, auth(), 20001],
      [{ expiry: String(now - 1) }, auth(), 20011],
      [{ expiry: String(now + 3651 * 86_400) }, auth(), 20011],
      [{ scopes: 'write.*' }, auth(), 20001],
      [{ sub_account_access: 'yes' }, auth(), 20001],
    ];
    for (const [fields, t, code] of cases) {
      const r = t === undefined ? await post('/api/v1/tokens/create', { account_index: String(ACCOUNT), name: 'x', expiry: String(now + 60), sub_account_access: 'false' }) : await create(fields, t);
      expect([fields, r.body.code]).toEqual([fields, code]);
    }
  });

  it('the support bot stand-in unpacks the start parameter into the token', async () => {
    const secret = 'ab'.repeat(32);
    const bytes = (account: number[], expiry: number) => Buffer.concat([Buffer.from(account), Buffer.from([expiry >>> 24, (expiry >>> 16) & 255, (expiry >>> 8) & 255, expiry & 255]), Buffer.from(secret, 'hex')]).toString('base64url');
    expect(unpackStart(`p${bytes([0], 1_900_000_000)}`)).toMatchObject({ topic: 'pool', account_index: 0, expiry: 1_900_000_000, token: `ro:0:single:1900000000:${secret}` });
    // 1 is the fold of 2^48 - 1
    expect(unpackStart(`v${bytes([1], 5)}`).account_index).toBe(2 ** 48 - 1);
    expect(() => unpackStart(`v${bytes([0, 2], 5)}`)).toThrow('leading zero byte');
    expect(() => unpackStart(`x${bytes([0], 5)}`)).toThrow('unknown topic');
    await fetch(`${tb.url}/__testbed/support-bot/starts`, { method: 'DELETE' });
    const page = await fetch(`${tb.url}/__testbed/support-bot?start=g${bytes([0x07, 0xd2], 1_900_000_000)}`);
    expect(await page.text()).toContain('topic guild, account 1001');
    expect((await getJson(tb, '/__testbed/support-bot/starts')).body.starts).toEqual([expect.objectContaining({ topic: 'guild', account_index: 1001 })]);
  });
});
