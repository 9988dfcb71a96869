import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { SYSTEM_CONFIG } from '../records.ts';
import type { Testbed } from '../server.ts';
import { StreamClient, control, getJson, start, testWallet, walletSign } from '../test_support.ts';

// Pools over HTTP and the stream: create by sendTx with the new index in event_info, names through
// setAccountMetadata, the pool listings and the pool_info channel. Signatures come from the test
// verifier ("good" is valid).

const MAIN = 1001;
const KEY = 4;
const PUBKEY = Buffer.alloc(40, 7).toString('base64');
const QLP = SYSTEM_CONFIG.liquidity_pool_index;

let tb: Testbed;
let nonce = 0;
beforeAll(async () => {
  tb = await start();
});
afterAll(() => tb.close());
beforeEach(async () => {
  await control(tb, 'POST', '/reset');
  await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: MAIN, collateral: '5000' });
  nonce = 0;
  const info = { AccountIndex: MAIN, ApiKeyIndex: KEY, PubKey: PUBKEY, L1Sig: '', ExpiredAt: Date.now() + 599_000, Nonce: nonce++, Sig: 'good', L2TxAttributes: null };
  await executed(8, { ...info, L1Sig: await walletSign(8, info, tb.chainId) });
});

async function send(txType: number, info: unknown) {
  const form = new FormData();
  form.append('tx_type', String(txType));
  form.append('tx_info', JSON.stringify(info));
  return getJson(tb, '/api/v1/sendTx', { method: 'POST', body: form });
}

/** sends and waits for the outcome; answers the transaction record */
async function executed(txType: number, info: unknown) {
  const r = await send(txType, info);
  expect(r.body.code, JSON.stringify(r.body)).toBe(200);
  for (let k = 0; k < 400; k++) {
    const t = await getJson(tb, `/api/v1/tx?by=hash&value=${r.body.tx_hash}`);
    if (t.status === 200 && t.body.status !== 1) return t.body;
    await new Promise((res) => setTimeout(res, 10));
  }
  throw new Error('the transaction never executed');
}

const head = (extra: Record<string, unknown>) => ({ AccountIndex: MAIN, ApiKeyIndex: KEY, ...extra, ExpiredAt: Date.now() + 599_000, Nonce: nonce++, Sig: 'good', L2TxAttributes: null });
const createPool = () => executed(10, head({ OperatorFee: 100_000, InitialTotalShares: 1_000_000, MinOperatorShareRate: 500 }));

describe('pools over the exchange interface', () => {
  it('refuses creation until the control allows it, then answers the new index in event_info', async () => {
    const refused = await createPool();
    expect(refused.status).toBe(0);
    expect(JSON.parse(refused.event_info).code).toBe(21218);
    expect((await getJson(tb, `/api/v1/accountLimits?account_index=${MAIN}`)).body.can_create_public_pool).toBe(false);
    expect((await control(tb, 'POST', '/pools/limits', { index: MAIN, can_create_public_pool: true, staked_qrv: '25' })).body).toEqual({ index: MAIN, can_create_public_pool: true, max_qlp_amount: '250.000000' });
    expect((await getJson(tb, `/api/v1/accountLimits?account_index=${MAIN}`)).body).toMatchObject({ can_create_public_pool: true, max_qlp_amount: '250.000000' });
    const tx = await createPool();
    expect(tx.status, tx.event_info).toBe(2);
    const { a } = JSON.parse(tx.event_info);
    // the signer takes pool indexes from 2^47 up
    expect(a).toBeGreaterThanOrEqual(2 ** 47);
    const acc = (await getJson(tb, `/api/v1/account?by=index&value=${a}`)).body.accounts[0];
    expect(acc).toMatchObject({ account_type: 2, l1_address: testWallet.address, total_asset_value: '1000.000000' });
    expect(acc.pool_info).toMatchObject({ status: 0, operator_fee: '10.0000', min_operator_share_rate: '5.00', total_shares: '1000000', operator_shares: '1000000' });
  });

  it('names a pool through setAccountMetadata and serves the name in account, accountMetadata and the listings', async () => {
    await control(tb, 'POST', '/pools/limits', { index: MAIN, can_create_public_pool: true });
    const { a } = JSON.parse((await createPool()).event_info);
    const form = new URLSearchParams({ master_account_index: String(MAIN), target_account_index: String(a), api_key_index: String(KEY), metadata: JSON.stringify({ name: 'Delta Neutral', description: 'hedged', metadata: { color: '#6C7CFF' } }) });
    expect((await getJson(tb, '/api/v1/setAccountMetadata', { method: 'POST', body: form })).body.code).toBe(200);
    expect((await getJson(tb, `/api/v1/account?by=index&value=${a}`)).body.accounts[0]).toMatchObject({ name: 'Delta Neutral', description: 'hedged', metadata: { color: '#6C7CFF' } });
    const metas = (await getJson(tb, `/api/v1/accountMetadata?by=l1_address&value=${testWallet.address}`)).body.account_metadatas;
    expect(metas.map((m: { account_index: number; name: string }) => [m.account_index, m.name])).toEqual([[MAIN, ''], [a, 'Delta Neutral']]);
    expect((await getJson(tb, `/api/v1/accountMetadata?by=index&value=${a}`)).body.account_metadatas[0]).toMatchObject({ name: 'Delta Neutral', description: 'hedged', metadata: { color: '#6C7CFF' } });
    expect((await getJson(tb, '/api/v1/accountMetadata?by=name&value=x')).body.code).toBe(20001);
    // the control makes named pools directly, above the last one
    const made = (await control(tb, 'POST', '/pools', { operator: MAIN, name: 'Second', deposit: '1500', operator_fee: 50_000 })).body;
    expect(made.index).toBeGreaterThan(a);
    expect(made.pool_info).toMatchObject({ operator_fee: '5.0000', total_shares: '1500000' });
    expect((await getJson(tb, `/api/v1/accountLimits?account_index=${MAIN}`)).body.can_create_public_pool).toBe(true);

    const list = async (q: string) => (await getJson(tb, `/api/v1/publicPoolsMetadata?${q}`)).body.public_pools as { account_index: number; name: string; account_type: number }[];
    const [, user] = await list('index=281474976710655&limit=100&filter=user');
    expect(user).toMatchObject({ account_index: a, name: 'Delta Neutral', master_account_index: MAIN, status: 0, operator_fee: '10.0000', total_shares: '1000000', total_asset_value: '1000.000000' });
    expect((await list('index=281474976710655&limit=100&filter=protocol')).map((p) => p.account_index)).toEqual([QLP]);
    expect((await list('index=281474976710655&limit=100&filter=stake')).map((p) => p.account_type)).toEqual([4]);
    expect((await list(`index=${a + 1}&limit=1&filter=all`)).map((p) => p.account_index)).toEqual([a]);
    expect((await list(`index=281474976710655&limit=100&filter=account_index&account_index=${MAIN}`)).map((p) => p.account_index)).toEqual([made.index, a]);
  });

  it('mints and burns for another account, with the holding in account_share, the account and the stream; freezes', async () => {
    await control(tb, 'POST', '/pools/limits', { index: MAIN, can_create_public_pool: true });
    const { a } = JSON.parse((await createPool()).event_info);
    const other = 2002;
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: other, collateral: '500' });
    const key = { AccountIndex: other, ApiKeyIndex: KEY, PubKey: PUBKEY, L1Sig: '', ExpiredAt: Date.now() + 599_000, Nonce: 0, Sig: 'good', L2TxAttributes: null };
    await executed(8, { ...key, L1Sig: await walletSign(8, key, tb.chainId) });
    let otherNonce = 1;
    const as = (extra: Record<string, unknown>) => ({ AccountIndex: other, ApiKeyIndex: KEY, ...extra, ExpiredAt: Date.now() + 599_000, Nonce: otherNonce++, Sig: 'good', L2TxAttributes: null });

    const c = await StreamClient.open(tb);
    c.send({ type: 'subscribe', channel: `pool_info/${a}` });
    expect((await c.next((m) => m.type === 'subscribed/pool_info')).pool_info.total_shares).toBe('1000000');
    // 100 USDC at 0.001 a share
    const minted = await executed(18, as({ PublicPoolIndex: a, ShareAmount: 100_000 }));
    expect([minted.status, JSON.parse(minted.event_info)]).toEqual([2, { u: '100000000' }]);
    expect((await c.next((m) => m.type === 'update/pool_info')).pool_info).toMatchObject({ total_shares: '1100000', operator_shares: '1000000' });
    const share = { public_pool_index: a, shares_amount: '100000', entry_usdc: '100.000000', principal_amount: '100.000000', entry_timestamp: expect.any(Number) };
    const listed = (await getJson(tb, `/api/v1/publicPoolsMetadata?index=281474976710655&limit=100&filter=user&account_index=${other}`)).body.public_pools;
    expect(listed[0].account_share).toEqual(share);
    const acc = (await getJson(tb, `/api/v1/account?by=index&value=${other}`)).body.accounts[0];
    expect([acc.collateral, acc.shares]).toEqual(['400.000000', [share]]);
    // the pool doubles; half the holding comes back at 0.002 less the 10 % fee on the profit
    await control(tb, 'POST', '/pools/equity', { index: a, equity: '2200' });
    const burned = await executed(19, as({ PublicPoolIndex: a, ShareAmount: 50_000 }));
    expect((await getJson(tb, `/api/v1/account?by=index&value=${other}`)).body.accounts[0].collateral).toBe('495.000000');
    // 5 USDC of fee at 0.002 a share is 2,500 shares; the explorer's logs carry the same figures
    expect([burned.status, JSON.parse(burned.event_info)]).toEqual([2, { u: '95000000', f: '2500' }]);
    await control(tb, 'POST', '/explorer/seal', { count: 1 });
    const logOf = async (hash: string) => ((await getJson(tb, `/api/accounts/${other}/logs?limit=10&offset=0&pub_data_type=L2MintShares&pub_data_type=BurnedShares`)).body as { hash: string }[]).find((l) => l.hash === hash);
    expect(await logOf(minted.hash)).toMatchObject({
      pubdata_type: 'L2MintShares',
      pubdata: { l2_mint_shares_pubdata: { account_index: other, public_pool_index: a, share_amount: 100_000, usdc_amount: '100000000' } },
    });
    expect(await logOf(burned.hash)).toMatchObject({
      pubdata_type: 'BurnedShares',
      pubdata: { burned_shares_pubdata: { account_index: other, public_pool_index: a, shares_to_burn: 50_000, shares_to_burn_usdc: '95000000', operator_fee_share_amount: 2_500 } },
    });

    // the fee never rises; a frozen pool takes no deposits
    const raised = await executed(11, head({ PublicPoolIndex: a, Status: 0, OperatorFee: 200_000, MinOperatorShareRate: 500 }));
    expect(JSON.parse(raised.event_info).code).toBe(21201);
    expect((await executed(11, head({ PublicPoolIndex: a, Status: 1, OperatorFee: 100_000, MinOperatorShareRate: 500 }))).status).toBe(2);
    const mint = await executed(18, as({ PublicPoolIndex: a, ShareAmount: 1 }));
    expect(JSON.parse(mint.event_info).code).toBe(21203);
    expect((await getJson(tb, `/api/v1/publicPoolsMetadata?index=${a + 1}&limit=1&filter=all`)).body.public_pools[0].status).toBe(1);
    c.close();
  });
});
