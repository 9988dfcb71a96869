import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { SYSTEM_CONFIG } from '../records.ts';
import type { Testbed } from '../server.ts';
import { control, getJson, start, testWallet, walletSign } from '../test_support.ts';
import { QRV_INCENTIVES_ACCOUNT_INDEX } from './leases.ts';

// Staking, fee-credit leases and slow sub-account listing over HTTP: the staked and leased QRV in
// the account limits, a lease's statuses on the exchange clock, the staking transactions by type,
// and the delay controls. Signatures come from the test verifier ("good" is valid).

const MAIN = 1001;
const KEY = 4;
const PUBKEY = Buffer.alloc(40, 7).toString('base64');
const DAY = 86_400_000;

let tb: Testbed;
let nonce = 0;
beforeAll(async () => {
  tb = await start();
});
afterAll(() => tb.close());
beforeEach(async () => {
  await control(tb, 'POST', '/reset');
  await control(tb, 'POST', '/clock', { offset_ms: 0 });
  await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: MAIN, collateral: '5000' });
  await control(tb, 'POST', '/accounts/state', { index: MAIN, assets: { 2: '20000' } });
  nonce = 0;
  const info = { AccountIndex: MAIN, ApiKeyIndex: KEY, PubKey: PUBKEY, L1Sig: '', ExpiredAt: Date.now() + 599_000, Nonce: nonce++, Sig: 'good', L2TxAttributes: null };
  await executed(8, { ...info, L1Sig: await walletSign(8, info, tb.chainId) });
});

const form = (fields: Record<string, string>) => {
  const f = new FormData();
  for (const [k, v] of Object.entries(fields)) f.append(k, v);
  return f;
};

async function waitTx(hash: string) {
  for (let k = 0; k < 400; k++) {
    const t = await getJson(tb, `/api/v1/tx?by=hash&value=${hash}`);
    if (t.status === 200 && t.body.status !== 1) return t.body;
    await new Promise((res) => setTimeout(res, 10));
  }
  throw new Error('the transaction never executed');
}

async function executed(txType: number, info: unknown) {
  const r = await getJson(tb, '/api/v1/sendTx', { method: 'POST', body: form({ tx_type: String(txType), tx_info: JSON.stringify(info) }) });
  expect(r.body.code, JSON.stringify(r.body)).toBe(200);
  return waitTx(r.body.tx_hash);
}

const head = (extra: Record<string, unknown>) => ({ AccountIndex: MAIN, ApiKeyIndex: KEY, ...extra, ExpiredAt: Date.now() + 599_000, Nonce: nonce++, Sig: 'good', L2TxAttributes: null });

/** a fee transfer at the next nonce (refused ones leave the nonce unused) */
async function feeTransfer(amount: number, over: Record<string, unknown> = {}) {
  const info = {
    FromAccountIndex: MAIN, ApiKeyIndex: KEY, ToAccountIndex: QRV_INCENTIVES_ACCOUNT_INDEX, AssetIndex: 2, FromRouteType: 1, ToRouteType: 1,
    Amount: amount, USDCFee: 0, Memo: new Array(32).fill(0), ExpiredAt: Date.now() + 599_000, Nonce: nonce, Sig: 'good', L1Sig: '', L2TxAttributes: null, ...over,
  };
  return JSON.stringify({ ...info, L1Sig: await walletSign(12, info, tb.chainId) });
}

const limits = async () => (await getJson(tb, `/api/v1/accountLimits?account_index=${MAIN}`)).body;
const leases = async () => (await getJson(tb, `/api/v1/leases?account_index=${MAIN}`)).body.leases as { status: string; lease_amount: string; fee_amount: string }[];

describe('staking and leases over the exchange interface', () => {
  it('counts staked QRV in the limits and lists the staking transactions by type, for the account and the pool', async () => {
    const pool = SYSTEM_CONFIG.staking_pool_index;
    // at 0.001 QRV a share; the QRV paid and released are the exchange's figures, in hundredths
    const staked = await executed(35, head({ StakingPoolIndex: pool, ShareAmount: 100_000 }));
    const unstaked = await executed(36, head({ StakingPoolIndex: pool, ShareAmount: 40_000 }));
    expect([staked.status, JSON.parse(staked.event_info), unstaked.status, JSON.parse(unstaked.event_info)]).toEqual([2, { q: '10000' }, 2, { q: '4000' }]);
    await control(tb, 'POST', '/explorer/seal', { count: 1 });
    const logOf = async (hash: string) => ((await getJson(tb, `/api/accounts/${MAIN}/logs?limit=10&offset=0&pub_data_type=L2StakeAssets&pub_data_type=UnstakeAssets`)).body as { hash: string }[]).find((l) => l.hash === hash);
    expect(await logOf(staked.hash)).toMatchObject({
      pubdata_type: 'L2StakeAssets',
      pubdata: { l2_stake_assets_pubdata: { account_index: MAIN, staking_pool_index: pool, share_amount: 100_000, qrv_amount: '100.00' } },
    });
    expect(await logOf(unstaked.hash)).toMatchObject({
      pubdata_type: 'UnstakeAssets',
      pubdata: { unstake_assets_pubdata: { account_index: MAIN, staking_pool_index: pool, share_amount: 40_000, qrv_amount: '40.00' } },
    });
    expect(await limits()).toMatchObject({ effective_qrv_stakes: '60.00', leased_qrv: '0.00', max_qlp_amount: '600.000000' });
    // a standard account stays standard whatever it stakes
    expect(await limits()).toMatchObject({ user_tier: 'standard', user_tier_name: 'standard' });
    const mine = (await getJson(tb, `/api/v1/accountTxs?by=account_index&value=${MAIN}&limit=10&types=35,36`)).body.txs as { type: number }[];
    expect(mine.map((t) => t.type)).toEqual([36, 35]);
    expect((await getJson(tb, `/api/v1/accountTxs?by=account_index&value=${MAIN}&limit=10&types=35`)).body.txs).toHaveLength(1);
    expect((await getJson(tb, `/api/v1/accountTxs?by=account_index&value=${pool}&limit=10&types=35,36`)).body.txs).toHaveLength(2);
  });

  it('takes a lease only with its exact QRV fee to the incentives account, then moves it from waiting_fee to leased to expired', async () => {
    const options = (await getJson(tb, '/api/v1/leaseOptions')).body;
    expect(options).toMatchObject({ qrv_incentives_account_index: QRV_INCENTIVES_ACCOUNT_INDEX, options: expect.arrayContaining([{ duration_days: 30, annual_rate: '5' }]) });
    await control(tb, 'POST', '/leases', { fee_delay_ms: 60_000 });
    await control(tb, 'POST', '/accounts/state', { index: MAIN, tier: 1 });
    const tierOf = async () => {
      const l = await limits();
      return [l.user_tier, l.user_tier_name, l.current_taker_fee_tick];
    };
    expect(await tierOf()).toEqual(['premium', 'premium', 200]);
    const lease = async (fee: string, amount = '1000000') => getJson(tb, '/api/v1/qrvLease', { method: 'POST', body: form({ tx_info: fee, lease_amount: amount, duration_days: '30' }) });
    // 10,000 QRV (hundredths) for 30 days at 5 %: 41.66 QRV
    const refusals: [string, string][] = [
      ['a wrong fee', await feeTransfer(4000)],
      ['USDC', await feeTransfer(4166, { AssetIndex: 3 })],
      ['another receiver', await feeTransfer(4166, { ToAccountIndex: MAIN })],
      ['a perps route', await feeTransfer(4166, { AssetIndex: 3, FromRouteType: 0, ToRouteType: 0 })],
    ];
    for (const [what, fee] of refusals) expect((await lease(fee)).body.code, what).toBe(21148);
    // a fee below 1 QRV: 100 QRV for 30 days at 5 % is 0.41 QRV
    expect((await lease(await feeTransfer(41), '10000')).body.code).toBe(21148);
    const ok = await lease(await feeTransfer(4166));
    expect(ok.body.code).toBe(200);
    nonce++;
    expect((await waitTx(ok.body.tx_hash)).status).toBe(2);
    expect(await leases()).toEqual([expect.objectContaining({ status: 'waiting_fee', lease_amount: '1000000', fee_amount: '4166' })]);
    expect((await limits()).leased_qrv).toBe('0.00');
    await control(tb, 'POST', '/clock', { offset_ms: 61_000 });
    expect((await leases())[0].status).toBe('leased');
    expect((await limits()).leased_qrv).toBe('10000.00');
    // leased QRV counts like staked QRV: 10,000 reaches the third premium sub-tier
    expect(await tierOf()).toEqual(['premium', 'premium_3', 180]);
    await control(tb, 'POST', '/clock', { offset_ms: 31 * DAY });
    expect((await leases())[0].status).toBe('expired');
    expect((await limits()).leased_qrv).toBe('0.00');
    expect(await tierOf()).toEqual(['premium', 'premium', 200]);
  });

  it('lists a new sub-account and shows a written name only after the delays', async () => {
    await control(tb, 'POST', '/sub-accounts/delays', { listing_ms: 5_000, metadata_ms: 5_000 });
    const created = JSON.parse((await executed(9, head({}))).event_info).a as number;
    const listed = async () => ((await getJson(tb, `/api/v1/account?by=l1_address&value=${testWallet.address}`)).body.accounts as { index: number }[]).map((a) => a.index);
    expect(await listed()).not.toContain(created);
    const metadata = JSON.stringify({ name: 'Hedges', description: '', instance: 0 });
    const fields = { target_account_index: String(created), master_account_index: String(MAIN), api_key_index: String(KEY), metadata };
    expect((await getJson(tb, '/api/v1/setAccountMetadata', { method: 'POST', body: form(fields) })).body.code).toBe(200);
    const named = async () => ((await getJson(tb, `/api/v1/accountMetadata?by=l1_address&value=${testWallet.address}`)).body.account_metadatas as { account_index: number; name: string }[]).find((m) => m.account_index === created)?.name;
    expect(await named()).toBe('');
    await control(tb, 'POST', '/clock', { offset_ms: 6_000 });
    expect(await listed()).toContain(created);
    expect(await named()).toBe('Hedges');
  });
});
