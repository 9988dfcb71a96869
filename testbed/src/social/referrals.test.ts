import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from '../server.ts';
import { control, getJson, start, testWallet } from '../test_support.ts';

const ACCOUNT = 1001;
const OTHER = 1002;

describe('referral codes', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: ACCOUNT });
    await control(tb, 'POST', '/accounts', { l1_address: '0x' + '34'.repeat(20), index: OTHER });
  });
  afterAll(() => tb.close());

  const get = (account: number | string) => getJson(tb, `/api/v1/referral/get?account_index=${account}`);

  it('answers 400 until a code is set, then the code; a reset forgets it', async () => {
    expect((await get(ACCOUNT)).status).toBe(400);
    expect(await control(tb, 'POST', '/social/referrals', { account_index: ACCOUNT, code: 'ALICE7' })).toMatchObject({ status: 200, body: { referral_code: 'ALICE7' } });
    const read = await get(ACCOUNT);
    expect(read).toMatchObject({ status: 200, body: { code: 200, referral_code: 'ALICE7', code_updated: false } });
    expect(read.headers.get('access-control-allow-origin')).toBeTruthy();
    expect((await get(OTHER)).status).toBe(400);
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: ACCOUNT });
    expect((await get(ACCOUNT)).status).toBe(400);
  });

  it.each([
    ['no code', { account_index: ACCOUNT }],
    ['a blank code', { account_index: ACCOUNT, code: '  ' }],
    ['a code with a space inside', { account_index: ACCOUNT, code: 'A B' }],
    ['an unknown account', { account_index: 4242, code: 'X1' }],
    ['no account index', { code: 'X1' }],
  ])('refuses %s with 400', async (_name, body) => {
    expect((await control(tb, 'POST', '/social/referrals', body)).status).toBe(400);
  });

  it('keeps each code to one account and refuses bad account indexes on reads', async () => {
    await control(tb, 'POST', '/social/referrals', { account_index: ACCOUNT, code: 'SHARED' });
    expect((await control(tb, 'POST', '/social/referrals', { account_index: OTHER, code: 'shared' })).status).toBe(400);
    // the holder may set its own code again
    expect((await control(tb, 'POST', '/social/referrals', { account_index: ACCOUNT, code: 'SHARED' })).status).toBe(200);
    expect((await get('abc')).status).toBe(400);
    expect((await get(4242)).status).toBe(400);
  });
});
