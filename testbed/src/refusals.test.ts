import { access } from 'node:fs/promises';
import path from 'node:path';
import { privateKeyToAccount } from 'viem/accounts';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { TREASURY_L1_ADDRESS, TREASURY_WALLET_KEY } from './exchange.ts';
import { startTestbed, type Testbed } from './server.ts';
import { call, loadSigner, type SignerFunctions } from './signer_client.ts';
import { control, getJson } from './test_support.ts';
import { TxCaseContext, caseWallet, formCases, mutate, refusedTxCases, strangerWallet, validTxCases, type RefusedTx } from './tx_cases.ts';
import { DEFAULT_SIGNER_DIR } from './verify.ts';
import { walletText } from './wallet_texts.ts';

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

/** Registers a key of `signer` on `account` with the wallet's signature. */
async function register(tb: Testbed, signer: SignerFunctions, account: number, seed: string, wallet = caseWallet) {
  const client = await call(signer, '_createClient', seed, tb.chainId, account, 0, KEY, true);
  const change = await call(signer, '_signChangePubKey', account, await wallet.signMessage({ message: client.body as string }), 0, KEY);
  const r = await sendTx(tb, 8, change.txInfo);
  expect(r.body).toMatchObject({ code: 200, tx_hash: change.txHash });
  await waitExecuted(tb, change.txHash);
}

describe.skipIf(!built)('transactions the exchange accepts and refuses', () => {
  let tb: Testbed;
  let signer: SignerFunctions;
  let c: TxCaseContext;
  let refused: RefusedTx[];

  beforeAll(async () => {
    tb = await startTestbed({ port: 0, tickMs: 0 });
    signer = await loadSigner(dir);
    await control(tb, 'POST', '/accounts', { l1_address: caseWallet.address, index: ACCOUNT });
    await control(tb, 'POST', '/accounts', { l1_address: strangerWallet.address, index: OTHER });
    await register(tb, signer, ACCOUNT, '5a'.repeat(32));
    c = new TxCaseContext(signer, tb.chainId, ACCOUNT, OTHER, KEY);
    refused = await refusedTxCases(c);
  });
  afterAll(async () => {
    await tb?.close();
  });

  it('accepts a transaction of every kind the page signs with the hash the module computed', async () => {
    for (const [name, type, s] of await validTxCases(c)) {
      const r = await sendTx(tb, type, s.txInfo);
      expect([name, r.body]).toEqual([name, expect.objectContaining({ code: 200, tx_hash: s.txHash })]);
    }
  });

  it.each([
    ['what the module validation refuses, before the signature, with 21501 and its text', 'validation'],
    ['attributes the module would refuse, and ids not written in plain decimal, with 21518', 'attributes'],
    ['unknown, missing, duplicate and out-of-width members, as the hash sees them, with 21501', 'strict'],
    ['key registrations, transfers and approvals not signed by the account wallet with 21504', 'wallet'],
  ])('refuses %s', async (_title, group) => {
    const cases = refused.filter((r) => r.group === group);
    expect(cases.length).toBeGreaterThan(0);
    for (const r of cases) {
      const a = await sendTx(tb, r.txType, r.info);
      expect([r.name, a.status, a.body.code]).toEqual([r.name, 400, r.code]);
      if (typeof r.message === 'string') expect([r.name, a.body.message]).toEqual([r.name, r.message]);
      else expect(a.body.message).toMatch(r.message);
    }
  });

  it('checks the layer-2 signature before the wallet signature', async () => {
    const byStranger = await c.walletSigned('_getTransferTransaction', '_signTransfer', [c.next(), KEY, OTHER, 3, 0, 0, 100, 0, []], strangerWallet);
    expect((await sendTx(tb, 12, mutate(byStranger, (i) => (i.Amount = 101)))).body.code).toBe(21120);
  });

  it('answers malformed form fields with a 4xx {code, message}, never a 500', async () => {
    const valid = (await c.order(80)).txInfo;
    for (const f of formCases(valid)) {
      const r = await getJson(tb, f.path, { method: 'POST', body: new URLSearchParams(f.fields) });
      expect([f.name, r.status, r.body]).toEqual([f.name, 400, { code: f.code, message: expect.any(String) }]);
    }
  });

  it('builds the same wallet texts as the module hands to the wallet', async () => {
    const n = c.next();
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

  it('has the treasury account 0, which alone creates the staking pool, also after a reset', async () => {
    const treasury = privateKeyToAccount(TREASURY_WALLET_KEY);
    expect(TREASURY_L1_ADDRESS).toBe(treasury.address);
    expect((await getJson(tb, '/api/v1/account?by=index&value=0')).body.accounts[0]).toMatchObject({ index: 0, l1_address: treasury.address });
    const s = await loadSigner(dir);
    await register(tb, s, 0, '4f'.repeat(32), treasury);
    const pool = await call(s, '_signCreateStakingPool', 0, 10_000_000_000, 100, Date.now());
    expect((await sendTx(tb, 33, pool.txInfo as string)).body).toMatchObject({ code: 200, tx_hash: pool.txHash });
    await control(tb, 'POST', '/reset');
    expect((await getJson(tb, '/api/v1/account?by=index&value=0')).body.accounts[0].index).toBe(0);
  });
});
