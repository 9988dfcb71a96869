import { access } from 'node:fs/promises';
import path from 'node:path';
import { privateKeyToAccount } from 'viem/accounts';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { TREASURY_WALLET_KEY } from './exchange.ts';
import { startTestbed, type Testbed } from './server.ts';
import { call, loadSigner, type SignerFunctions } from './signer-client.ts';
import { control, getJson, testWallet } from './test-support.ts';
import { DEFAULT_SIGNER_DIR } from './verify.ts';
import { walletText } from './wallet-texts.ts';

// What the exchange refuses, against the project's signer build: every kind the module signs is
// accepted with the module's hash; what the module's validation refuses is refused with its text;
// members are read strictly; wallet signatures are checked; nothing malformed answers 500.

const dir = process.env.TESTBED_SIGNER_DIR || DEFAULT_SIGNER_DIR;
const built = await access(path.join(dir, 'signer.wasm')).then(
  () => true,
  () => false,
);

const ACCOUNT = 1001;
const OTHER = 1002;
const KEY = 4;
const POOL = 281474976710000;
const stranger = privateKeyToAccount(`0x${'3d'.repeat(32)}`);

type Signed = { txHash: string; txInfo: string };

async function sendTx(tb: Testbed, txType: number | string, txInfo: string) {
  const form = new FormData();
  form.append('tx_type', String(txType));
  form.append('tx_info', txInfo);
  return getJson(tb, '/api/v1/sendTx', { method: 'POST', body: form });
}

async function waitExecuted(tb: Testbed, hash: string) {
  for (let k = 0; k < 200; k++) {
    const r = await getJson(tb, `/api/v1/tx?by=hash&value=${hash}`);
    if (r.status === 200 && r.body.status !== 1) return r.body;
    await new Promise((res) => setTimeout(res, 10));
  }
  throw new Error(`tx ${hash} did not execute`);
}

/** Registers the signer's current client of `account` with the wallet's signature. */
async function register(tb: Testbed, signer: SignerFunctions, account: number, seed: string, wallet = testWallet) {
  const client = await call(signer, '_createClient', seed, tb.chainId, account, 0, KEY, true);
  const change = await call(signer, '_signChangePubKey', account, await wallet.signMessage({ message: client.body as string }), 0, KEY);
  const r = await sendTx(tb, 8, change.txInfo);
  expect(r.body).toMatchObject({ code: 200, tx_hash: change.txHash });
  await waitExecuted(tb, change.txHash);
}

describe.skipIf(!built)('the exchange refuses what the exchange refuses', () => {
  let tb: Testbed;
  let signer: SignerFunctions;
  let nonce = Date.now();
  const next = () => ++nonce;
  const sign = (fn: string, ...args: unknown[]) => call(signer, fn, ACCOUNT, ...args) as Promise<Signed>;
  const order = (coi: number, n = next()) => sign('_signCreateOrder', 0, coi, '100', '320000', 0, 0, 1, 0, '0', -1, n);
  /** a wallet-signed transfer or integrator approval: the module's text, signed, then the transaction */
  async function walletSigned(getFn: string, signFn: string, args: unknown[], wallet = testWallet): Promise<Signed> {
    const text = (await call(signer, getFn, ACCOUNT, ...args)).body as string;
    const [n, key, ...rest] = args;
    return sign(signFn, await wallet.signMessage({ message: text }), n, key, ...rest);
  }
  const mutate = (s: Signed, f: (info: any) => void) => {
    const info = JSON.parse(s.txInfo);
    f(info);
    return JSON.stringify(info);
  };

  beforeAll(async () => {
    tb = await startTestbed({ port: 0, tickMs: 0 });
    signer = await loadSigner(dir);
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: ACCOUNT });
    await control(tb, 'POST', '/accounts', { l1_address: stranger.address, index: OTHER });
    await register(tb, signer, ACCOUNT, '5a'.repeat(32));
  });
  afterAll(async () => {
    await tb?.close();
  });

  it('accepts a transaction of every kind the page signs with the hash the module computed', async () => {
    const cases: [number, () => Promise<Signed>][] = [
      [9, () => sign('_signCreateSubAccount', next())],
      [10, () => sign('_signCreatePublicPool', 1000, 2_000_000_000, 100, next())],
      [11, () => sign('_signUpdatePublicPool', POOL, 0, 1000, 100, next())],
      [12, () => walletSigned('_getTransferTransaction', '_signTransfer', [next(), KEY, OTHER, 3, 0, 0, 2 ** 32 + 5, 7, [9, 8, 7]])],
      [13, () => sign('_signWithdraw', 3, 0, '1152921504606846975', next())],
      [14, () => order(41)],
      [14, () => sign('_signCreateOrder', 0, 42, '100', '320000', 1, 4, 0, 0, '310000', -1, next(), OTHER, 100, 50)],
      [15, () => sign('_signCancelOrder', 0, '41', next())],
      [16, () => sign('_signCancelAllOrders', 0, 0, next(), 1)],
      [17, () => sign('_signModifyOrder', 0, '42', 100, 320000, 310000, next())],
      [18, () => sign('_signMintShares', POOL, '100', next())],
      [19, () => sign('_signBurnShares', POOL, '1152921504606846975', next())],
      [20, () => sign('_signUpdateLeverage', 0, 500, 1, next())],
      [28, () => sign('_signCreateGroupedOrders', 2, 2, 0, 0, '100', '300000', 1, 2, 0, 1, '300000', -1, 0, 0, '100', '340000', 1, 4, 0, 1, '340000', -1, next())],
      [29, () => sign('_signUpdateMargin', 0, -1_000_000, 1, next())],
      [35, () => sign('_signStakeAssets', POOL, '100', next())],
      [36, () => sign('_signUnstakeAssets', POOL, '100', next())],
      [41, () => sign('_signUpdateAccountConfig', 1, next())],
      [42, () => sign('_signUpdateAccountAssetConfig', 3, 1, next())],
      [45, () => walletSigned('_getApproveIntegratorTransaction', '_signApproveIntegrator', [next(), KEY, OTHER, 100, 100, 100, 100, Date.now() + 86_400_000])],
    ];
    for (const [type, make] of cases) {
      const s = await make();
      const r = await sendTx(tb, type, s.txInfo);
      expect([type, r.body]).toEqual([type, expect.objectContaining({ code: 200, tx_hash: s.txHash })]);
    }
  });

  it('refuses what the module validation refuses, before the signature, with 21501 and its text', async () => {
    const o = await order(50);
    const cases: [string, number, () => Promise<string>, string][] = [
      ['price 0', 14, async () => mutate(o, (i) => (i.OrderInfo.Price = 0)), 'OrderPrice should not be less than 1'],
      ['order expiry -1', 14, async () => mutate(o, (i) => (i.OrderInfo.OrderExpiry = -1)), 'OrderExpiry is invalid'],
      ['good-till-time with expiry 0', 14, async () => mutate(o, (i) => (i.OrderInfo.OrderExpiry = 0)), 'OrderExpiry is invalid'],
      ['base amount 0, not reduce-only', 14, async () => mutate(o, (i) => (i.OrderInfo.BaseAmount = 0)), 'BaseAmount should not be less than 1'],
      ['time in force 3', 14, async () => mutate(o, (i) => (i.OrderInfo.TimeInForce = 3)), 'OrderTimeInForce is not valid'],
      ['market 255', 14, async () => mutate(o, (i) => (i.OrderInfo.MarketIndex = 255)), 'MarketIndex is not valid'],
      ['a market beyond 2^53', 14, async () => o.txInfo.replace('"MarketIndex":0', '"MarketIndex":4611686018427387904'), 'MarketIndex is not valid'],
      ['client order index 2^48', 14, async () => mutate(o, (i) => (i.OrderInfo.ClientOrderIndex = 2 ** 48)), 'ClientOrderIndex should not be larger than 281474976710655'],
      ['a negative nonce', 14, async () => mutate(o, (i) => (i.Nonce = -5)), 'AccountNonce should not be less than 0'],
      ['cancel of order index 0', 15, async () => (await sign('_signCancelOrder', 0, '5', next())).txInfo.replace('"Index":5', '"Index":0'), 'OrderIndex should not be less than 281474976710656'],
      ['scheduled cancel-all at time 0', 16, async () => mutate(await sign('_signCancelAllOrders', 0, 0, next()), (i) => (i.TimeInForce = 1)), 'CancelAllTime should be larger than 0 and not larger than 9223372036854775807'],
      ['withdrawal beyond 2^60 - 1', 13, async () => (await sign('_signWithdraw', 3, 0, '5', next())).txInfo.replace('"Amount":5', '"Amount":1152921504606846976'), 'WithdrawalAmount should not be larger than 1152921504606846975'],
      ['leverage fraction 0', 20, async () => mutate(await sign('_signUpdateLeverage', 0, 500, 0, next()), (i) => (i.InitialMarginFraction = 0)), 'InitialMarginFraction should not be less than 0'],
      ['grouping type 4', 28, async () => mutate(await sign('_signCreateGroupedOrders', 2, 2, 0, 0, '100', '300000', 1, 2, 0, 1, '300000', -1, 0, 0, '100', '340000', 1, 4, 0, 1, '340000', -1, next()), (i) => (i.GroupingType = 4)), 'GroupingType is not valid'],
      ['a staking pool from an account other than the treasury', 33, async () => JSON.stringify({ AccountIndex: ACCOUNT, ApiKeyIndex: KEY, InitialTotalShares: 10_000_000_000, MinOperatorShareRate: 100, ExpiredAt: Date.now() + 60_000, Nonce: next(), Sig: 'AA==', L2TxAttributes: { 4: 1 } }), 'AccountIndex must be the treasury account index 0'],
    ];
    for (const [name, type, make, text] of cases) {
      const r = await sendTx(tb, type, await make());
      expect([name, r.status, r.body]).toEqual([name, 400, { code: 21501, message: text }]);
    }
  });

  it('refuses attributes the module would refuse, and ids not written in plain decimal, with 21518', async () => {
    const o = await order(60);
    const attrs = (a: string) => o.txInfo.replace('"L2TxAttributes":{"4":1}', `"L2TxAttributes":${a}`);
    const cases: [string, string, string | RegExp][] = [
      ['{"4":1,"6":4}', 'SelfTradeBehaviorMode is in invalid range'],
      ['{"4":1,"9":1}', 'Attribute type is invalid: 9'],
      ['{"4":0}', 'Nonce skip attribute is invalid'],
      ['{"1":5,"2":1,"3":1,"4":1,"6":1}', 'Too many attributes, should not be larger than 4'],
      ['{"2":10,"4":1}', 'IntegratorAccountIndex should be non-zero when integrator taker fee or maker fee is non-zero'],
      ['{"6":3,"7":1}', "Reduce self-trade behavior mode isn't allowed with master account index equality mode"],
      ['{"04":1}', /is not an attribute id/],
      ['{"+4":1}', /is not an attribute id/],
      ['{"18446744073709551616":1}', /is not an attribute id/],
      [`{"1${'0'.repeat(400)}":1}`, /is not an attribute id/],
      ['{"4":18446744073709551616}', /not a 64-bit integer/],
      ['{"4":1.0}', /not a 64-bit integer/],
      ['[1]', /not an object/],
    ].map(([a, m]) => [a as string, attrs(a as string), m]);
    for (const [name, info, message] of cases) {
      const r = await sendTx(tb, 14, info);
      expect([name, r.status, r.body.code]).toEqual([name, 400, 21518]);
      expect(r.body.message).toMatch(message);
    }
  });

  it('reads members strictly as the hash sees them: unknown, missing, duplicate or out-of-width members are refused', async () => {
    const o = await order(70);
    const t = await walletSigned('_getTransferTransaction', '_signTransfer', [next(), KEY, OTHER, 3, 0, 0, 100, 0, []]);
    const cases: [string, string, RegExp][] = [
      ['an unknown member', mutate(o, (i) => (i.Foo = 1)), /unknown member "Foo"/],
      ['the never-serialised SignedHash', mutate(o, (i) => (i.SignedHash = o.txHash)), /unknown member "SignedHash"/],
      ['an unknown order member', mutate(o, (i) => (i.OrderInfo.Leverage = 2)), /OrderInfo has unknown member "Leverage"/],
      ['a member of another kind', mutate(o, (i) => (i.L1Sig = '0x')), /unknown member "L1Sig"/],
      ['a missing member', mutate(o, (i) => delete i.OrderInfo.Price), /Price is missing/],
      ['a duplicate member', o.txInfo.replace('"Nonce":', '"Nonce":1,"Nonce":'), /duplicate member "Nonce"/],
      ['__proto__', o.txInfo.replace('{', '{"__proto__":{},'), /unknown member "__proto__"/],
      ['a price written 1.0', o.txInfo.replace('"Price":320000', '"Price":1.0'), /Price is missing or not an integer/],
      ['a price written 3.2e5', o.txInfo.replace('"Price":320000', '"Price":3.2e5'), /Price is missing or not an integer/],
      ['a price of 2^32', o.txInfo.replace('"Price":320000', '"Price":4294967296'), /Price is out of range for u32/],
      ['IsAsk 256', o.txInfo.replace('"IsAsk":0', '"IsAsk":256'), /IsAsk is out of range for u8/],
      ['a negative price', o.txInfo.replace('"Price":320000', '"Price":-1'), /Price is out of range/],
      ['a nonce of 2^63', o.txInfo.replace(/"Nonce":\d+/, '"Nonce":9223372036854775808'), /Nonce is out of range for i64/],
      ['an expiry of 1 and 400 zeros', o.txInfo.replace(/"ExpiredAt":\d+/, `"ExpiredAt":1${'0'.repeat(400)}`), /number too long/],
      ['an account index of 1e400', o.txInfo.replace(/"AccountIndex":\d+/, '"AccountIndex":1e400'), /AccountIndex is missing or not an integer/],
      ['a memo of 31 bytes', mutate(t, (i) => i.Memo.pop()), /Memo is not an array of 32 bytes/],
      ['a memo byte of 256', mutate(t, (i) => (i.Memo[0] = 256)), /Memo is out of range for u8/],
      ['a boolean for IsAsk', o.txInfo.replace('"IsAsk":0', '"IsAsk":false'), /IsAsk is missing or not an integer/],
      ['an array as tx_info', '[]', /not an object/],
      ['nesting 100 deep', `${'['.repeat(100)}${']'.repeat(100)}`, /nesting too deep/],
    ];
    for (const [name, info, message] of cases) {
      const r = await sendTx(tb, name.includes('memo') ? 12 : 14, info);
      expect([name, r.status, r.body.code]).toEqual([name, 400, 21501]);
      expect(r.body.message).toMatch(message);
    }
  });

  it('answers a 4xx {code, message} and never a 500 for malformed form fields', async () => {
    const o = await order(80);
    const form = (fields: Record<string, string>) => getJson(tb, '/api/v1/sendTx', { method: 'POST', body: new URLSearchParams(fields) });
    const batch = (fields: Record<string, string>) => getJson(tb, '/api/v1/sendTxBatch', { method: 'POST', body: new URLSearchParams(fields) });
    const cases: [string, () => Promise<{ status: number; body: any }>, number][] = [
      ['tx_type 1e400', () => form({ tx_type: '1e400', tx_info: o.txInfo }), 21505],
      ['tx_type -14', () => form({ tx_type: '-14', tx_info: o.txInfo }), 21505],
      ['tx_type of 400 digits', () => form({ tx_type: '1'.repeat(400), tx_info: o.txInfo }), 21505],
      ['tx_info null', () => form({ tx_type: '14', tx_info: 'null' }), 21501],
      ['tx_info a number of 400 digits', () => form({ tx_type: '14', tx_info: '9'.repeat(500) }), 21501],
      ['a batch type that is an object', () => batch({ tx_types: '[{}]', tx_infos: JSON.stringify([o.txInfo]) }), 21505],
      ['a batch type of 2^64', () => batch({ tx_types: '[18446744073709551616]', tx_infos: JSON.stringify([o.txInfo]) }), 21505],
      ['a batch entry that is not text', () => batch({ tx_types: '[14]', tx_infos: '[{}]' }), 21501],
      ['a batch with an out-of-range attribute id', () => batch({ tx_types: '[14]', tx_infos: JSON.stringify([o.txInfo.replace('{"4":1}', '{"18446744073709551616":1}')]) }), 21518],
    ];
    for (const [name, send, code] of cases) {
      const r = await send();
      expect([name, r.status, r.body]).toEqual([name, 400, { code, message: expect.any(String) }]);
    }
  });

  describe('wallet signatures', () => {
    it('builds the same wallet texts as the module hands to the wallet', async () => {
      const n = next();
      const cases: [number, string, unknown[], string, unknown[]][] = [
        [12, '_getTransferTransaction', [n, KEY, OTHER, 3, 1, 0, 2 ** 32 + 5, 9, [1, 2, 255]], '_signTransfer', ['0x', n, KEY, OTHER, 3, 1, 0, 2 ** 32 + 5, 9, [1, 2, 255]]],
        [45, '_getApproveIntegratorTransaction', [n, KEY, OTHER, 1, 2, 3, 4, 1_900_000_000_000], '_signApproveIntegrator', ['0x', n, KEY, OTHER, 1, 2, 3, 4, 1_900_000_000_000]],
        [8, '_getChangePubKeyTransaction', [n, KEY], '_signChangePubKey', ['0x', n, KEY]],
        [8, '_getRevokePubKeyTransaction', [n, KEY], '_signRevokePubKey', ['0x', n, KEY]],
      ];
      for (const [type, getFn, getArgs, signFn, signArgs] of cases) {
        const text = (await call(signer, getFn, ACCOUNT, ...getArgs)).body;
        const info = JSON.parse((await call(signer, signFn, ACCOUNT, ...signArgs)).txInfo as string);
        expect(walletText(type, info, tb.chainId)).toBe(text);
      }
    });

    it('refuses with 21504 a key registration, transfer or approval not signed by the account wallet', async () => {
      // registration on an account whose wallet is someone else's
      const s = await loadSigner(dir);
      const client = await call(s, '_createClient', '9e'.repeat(32), tb.chainId, OTHER, 0, KEY, true);
      for (const l1Sig of [await testWallet.signMessage({ message: client.body as string }), '0xwallet', '', `0x${'00'.repeat(65)}`]) {
        const change = await call(s, '_signChangePubKey', OTHER, l1Sig, 0, KEY);
        expect((await sendTx(tb, 8, change.txInfo)).body).toEqual({ code: 21504, message: 'fail to l1 signature' });
      }
      // a transfer signed by another wallet, and one whose wallet text named another amount
      const byStranger = await walletSigned('_getTransferTransaction', '_signTransfer', [next(), KEY, OTHER, 3, 0, 0, 100, 0, []], stranger);
      expect((await sendTx(tb, 12, byStranger.txInfo)).body.code).toBe(21504);
      const n = next();
      const otherText = (await call(signer, '_getTransferTransaction', ACCOUNT, n, KEY, OTHER, 3, 0, 0, 999, 0, [])).body as string;
      const swapped = await sign('_signTransfer', await testWallet.signMessage({ message: otherText }), n, KEY, OTHER, 3, 0, 0, 100, 0, []);
      expect((await sendTx(tb, 12, swapped.txInfo)).body.code).toBe(21504);
      const approval = await walletSigned('_getApproveIntegratorTransaction', '_signApproveIntegrator', [next(), KEY, OTHER, 1, 1, 1, 1, Date.now() + 3_600_000], stranger);
      expect((await sendTx(tb, 45, approval.txInfo)).body.code).toBe(21504);
      // the layer-2 signature is still checked first
      expect((await sendTx(tb, 12, mutate(byStranger, (i) => (i.Amount = 101)))).body.code).toBe(21120);
    });
  });

  it('has the treasury account 0, which alone creates the staking pool', async () => {
    const treasury = privateKeyToAccount(TREASURY_WALLET_KEY);
    const account = (await getJson(tb, '/api/v1/account?by=index&value=0')).body.accounts[0];
    expect(account).toMatchObject({ index: 0, l1_address: treasury.address });
    const s = await loadSigner(dir);
    await register(tb, s, 0, '4f'.repeat(32), treasury);
    const pool = (await call(s, '_signCreateStakingPool', 0, 10_000_000_000, 100, Date.now())) as Signed;
    expect((await sendTx(tb, 33, pool.txInfo)).body).toMatchObject({ code: 200, tx_hash: pool.txHash });
    // it stays after a reset
    await control(tb, 'POST', '/reset');
    expect((await getJson(tb, '/api/v1/account?by=index&value=0')).body.accounts[0].index).toBe(0);
  });
});
