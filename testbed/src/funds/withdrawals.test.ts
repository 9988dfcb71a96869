import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createPublicClient, createWalletClient, http, parseEther, type Hex } from 'viem';
import { privateKeyToAccount } from 'viem/accounts';
import { artifact } from '../chain/artifacts.ts';
import { L1_CONTRACTS, MULTICALL_ADDRESS, SOURCE_CONTRACTS } from '../chain/addresses.ts';
import type { Testbed } from '../server.ts';
import { control, getJson, start, testWallet, walletSign } from '../test_support.ts';
import { TX_STATUS } from '../exchange.ts';
import { FAST_WITHDRAW_ACCOUNT } from './withdrawals.ts';

// Withdrawals on the testbed: a layer-2 or L1 request takes the amount and writes a pending record;
// after the delay on the testbed clock the operator credits the L1 pending balance, which the owner
// claims; a refund gives the amount back; fast withdrawals pay out on the source chain.

const ACCOUNT = 1001;
const SUB = 1002;
const STRANGER = 1003;
const KEY = 4;
const TX_FAILED = TX_STATUS.failed;
const rollupAbi = artifact('ZkQuarvel').abi;
const usdcAbi = artifact('USDC').abi;

function clientsFor(tb: Testbed, chainId = 1) {
  const url = chainId === 1 ? `${tb.url}/l1` : `${tb.url}/l1/${chainId}`;
  const chain = { id: chainId, name: `testbed ${chainId}`, nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: [url] } }, contracts: { multicall3: { address: MULTICALL_ADDRESS } } } as const;
  const account = privateKeyToAccount(`0x${'5c'.repeat(32)}`);
  return { wallet: createWalletClient({ account, chain, transport: http(url) }), reads: createPublicClient({ chain, transport: http(url), pollingInterval: 20 }) };
}

const head = (nonce: number) => ({ FromAccountIndex: ACCOUNT, ApiKeyIndex: KEY, ExpiredAt: Date.now() + 599_000, Nonce: nonce, Sig: 'good', L2TxAttributes: null });

async function send(tb: Testbed, path: string, fields: Record<string, string>) {
  const form = new FormData();
  for (const [k, v] of Object.entries(fields)) form.append(k, v);
  return getJson(tb, path, { method: 'POST', body: form });
}

async function waitFor<T>(read: () => Promise<T>, ok: (v: T) => boolean, what: string): Promise<T> {
  for (let k = 0; k < 300; k++) {
    const v = await read();
    if (ok(v)) return v;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`never: ${what}`);
}

describe('withdrawals', () => {
  let tb: Testbed;
  const history = async (filter = 'all') => (await getJson(tb, `/api/v1/withdraw/history?account_index=${ACCOUNT}&filter=${filter}`)).body.withdraws as Array<Record<string, unknown>>;
  const collateral = () => tb.exchange.account(ACCOUNT).collateral;
  const pending = async () => clientsFor(tb).reads.readContract({ address: L1_CONTRACTS.rollup, abi: rollupAbi, functionName: 'getPendingBalance', args: [testWallet.address, 3] }) as Promise<bigint>;

  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    // the L1 mines at once: these cases wait for receipts, not for the chain's delay
    await control(tb, 'POST', '/l1/mining', { delay_ms: 0 });
    await tb.l1.settled();
    for (const [index, address] of [[ACCOUNT, testWallet.address], [SUB, testWallet.address], [STRANGER, '0x' + '34'.repeat(20)]] as const) {
      await control(tb, 'POST', '/accounts', { l1_address: address, index, collateral: '1000' });
    }
    tb.exchange.account(ACCOUNT).keys.set(KEY, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
    await tb.l1.settled();
  });
  afterAll(() => tb.close());

  it('takes a layer-2 request, credits the pending balance after the delay, and marks the record on the claim', async () => {
    await control(tb, 'POST', '/withdrawals/config', { withdrawal_delay_s: 600 });
    expect((await getJson(tb, '/api/v1/withdrawalDelay')).body).toEqual({ seconds: 600 });
    const r = await send(tb, '/api/v1/sendTx', { tx_type: '13', tx_info: JSON.stringify({ ...head(0), AssetIndex: 3, RouteType: 0, Amount: 100_000_000 }) });
    expect(r.body.code).toBe(200);
    const [record] = await waitFor(() => history('pending'), (l) => l.length === 1, 'a pending record');
    expect(record).toMatchObject({ amount: '100.000000', status: 'pending', type: 'secure', l2_tx_hash: r.body.tx_hash });
    expect(collateral()).toBe(900_000_000n);
    // not before the delay
    await control(tb, 'POST', '/withdrawals/sweep');
    expect([(await history())[0].status, await pending()]).toEqual(['pending', 0n]);
    await control(tb, 'POST', '/clock', { offset_ms: 601_000 });
    await control(tb, 'POST', '/withdrawals/sweep');
    expect([(await history())[0].status, await pending()]).toEqual(['claimable', 100_000_000n]);

    const { wallet, reads } = clientsFor(tb);
    await control(tb, 'POST', '/l1/balance', { address: testWallet.address, eth: parseEther('1').toString(), usdc: '0' });
    const hash = await wallet.writeContract({ address: L1_CONTRACTS.rollup, abi: rollupAbi, functionName: 'withdrawPendingBalance', args: [testWallet.address, 3, 100_000_000n] });
    expect((await reads.waitForTransactionReceipt({ hash })).status).toBe('success');
    await tb.l1.settled();
    expect(await reads.readContract({ address: L1_CONTRACTS.usdc, abi: usdcAbi, functionName: 'balanceOf', args: [testWallet.address] })).toBe(100_000_000n);
    expect((await history())[0]).toMatchObject({ status: 'completed', l1_claim_tx_hash: hash, l1_claim_amount: '100.000000' });
  });

  it('draws spot USDC beyond the free spot balance from the margin balance in the unified mode only', async () => {
    const spotUsdc = () => tb.exchange.account(ACCOUNT).ledger.assets.get(3)?.balance ?? 0n;
    const txStatus = async (hash: string) => (await waitFor(() => getJson(tb, `/api/v1/tx?by=hash&value=${hash}`), (r) => r.body.code === 200 && r.body.status !== TX_STATUS.pending, 'a result')).body.status as number;
    await control(tb, 'POST', '/accounts/state', { index: ACCOUNT, assets: { '3': '30' } });
    // simple mode: the spot route holds 30, so 100 from it is refused and nothing moves
    const refused = await send(tb, '/api/v1/sendTx', { tx_type: '13', tx_info: JSON.stringify({ ...head(0), AssetIndex: 3, RouteType: 1, Amount: 100_000_000 }) });
    expect(await txStatus(refused.body.tx_hash)).toBe(TX_FAILED);
    expect([spotUsdc(), collateral(), (await history()).length]).toEqual([30_000_000n, 1_000_000_000n, 0]);
    // unified mode: the 30 spot, then 70 of the margin balance
    tb.exchange.venue.updateAccountConfig(tb.exchange.account(ACCOUNT), 1);
    const taken = await send(tb, '/api/v1/sendTx', { tx_type: '13', tx_info: JSON.stringify({ ...head(1), AssetIndex: 3, RouteType: 1, Amount: 100_000_000 }) });
    expect(taken.body.code).toBe(200);
    await waitFor(() => history('pending'), (l) => l.length === 1, 'a pending record');
    expect([spotUsdc(), collateral()]).toEqual([0n, 930_000_000n]);
    // beyond spot and margin together: refused
    const tooMuch = await send(tb, '/api/v1/sendTx', { tx_type: '13', tx_info: JSON.stringify({ ...head(2), AssetIndex: 3, RouteType: 1, Amount: 931_000_000 }) });
    expect(await txStatus(tooMuch.body.tx_hash)).toBe(TX_FAILED);
    expect(collateral()).toBe(930_000_000n);
  });

  it('takes an L1 withdraw request from the owner, refuses one above the free balance, and refunds through the control', async () => {
    const { wallet, reads } = clientsFor(tb);
    await control(tb, 'POST', '/l1/balance', { address: testWallet.address, eth: parseEther('1').toString() });
    for (const amount of [250_000_000n, 5_000_000_000n]) {
      const hash = await wallet.writeContract({ address: L1_CONTRACTS.rollup, abi: rollupAbi, functionName: 'withdraw', args: [ACCOUNT, 3, 0, amount] });
      await reads.waitForTransactionReceipt({ hash });
    }
    await tb.l1.settled();
    const list = await history();
    expect(list.map((w) => [w.amount, w.status])).toEqual([
      ['5000.000000', 'failed'],
      ['250.000000', 'pending'],
    ]);
    expect(collateral()).toBe(750_000_000n);
    expect((await control(tb, 'POST', '/withdrawals/refund', { id: list[1].id })).status).toBe(200);
    expect([(await history())[1].status, collateral()]).toEqual(['refunded', 1_000_000_000n]);
    expect((await control(tb, 'POST', '/withdrawals/refund', { id: list[1].id })).status).toBe(400);
  });

  it('pays a fast withdrawal on the source chain only for a transfer to the bridge naming the address', async () => {
    await control(tb, 'POST', '/withdrawals/config', { transfer_fee_usdc: '1', to_account_index: FAST_WITHDRAW_ACCOUNT, fast_payout_delay_ms: 0 });
    expect((await getJson(tb, `/api/v1/transferFeeInfo?account_index=${ACCOUNT}&to_account_index=${FAST_WITHDRAW_ACCOUNT}`)).body).toMatchObject({ transfer_fee_usdc: '1' });
    expect((await getJson(tb, `/api/v1/transferFeeInfo?account_index=${ACCOUNT}&to_account_index=${SUB}`)).body).toMatchObject({ transfer_fee_usdc: '0' });
    expect((await getJson(tb, `/api/v1/fastwithdraw/info?account_index=${ACCOUNT}`)).body).toMatchObject({ to_account_index: FAST_WITHDRAW_ACCOUNT, withdraw_limit: '1000000' });
    const to = ('0x' + 'ab'.repeat(20)) as Hex;
    const memo = (address: string) => [...Buffer.from(address.slice(2), 'hex'), ...new Array<number>(12).fill(0)];
    const transfer = async (nonce: number, target: number, m: number[]) => {
      const info = { ...head(nonce), ToAccountIndex: target, AssetIndex: 3, FromRouteType: 0, ToRouteType: 0, Amount: 9_000_000, USDCFee: 1_000_000, Memo: m, L1Sig: '' };
      return JSON.stringify({ ...info, L1Sig: await walletSign(12, info, tb.chainId) });
    };
    expect((await send(tb, '/api/v1/fastwithdraw', { tx_info: await transfer(0, SUB, memo(to)), to_address: to })).body.code).toBe(20001);
    expect((await send(tb, '/api/v1/fastwithdraw', { tx_info: await transfer(0, FAST_WITHDRAW_ACCOUNT, memo('0x' + 'cd'.repeat(20))), to_address: to })).body.code).toBe(20001);
    expect((await send(tb, '/api/v1/fastwithdraw', { tx_info: await transfer(0, FAST_WITHDRAW_ACCOUNT, memo(to)), to_address: to })).body.code).toBe(200);
    const source = clientsFor(tb, 42161).reads;
    const paid = await waitFor(
      () => source.readContract({ address: SOURCE_CONTRACTS.usdc, abi: usdcAbi, functionName: 'balanceOf', args: [to] }) as Promise<bigint>,
      (v) => v > 0n,
      'the payout',
    );
    expect([paid, collateral()]).toEqual([9_000_000n, 990_000_000n]);
  });

  it('lets a transfer between accounts of one wallet go unsigned and refuses one to another owner', async () => {
    const transfer = (nonce: number, target: number) =>
      send(tb, '/api/v1/sendTx', { tx_type: '12', tx_info: JSON.stringify({ ...head(nonce), ToAccountIndex: target, AssetIndex: 3, FromRouteType: 0, ToRouteType: 0, Amount: 5_000_000, USDCFee: 0, Memo: new Array(32).fill(0), L1Sig: '' }) });
    expect((await transfer(0, STRANGER)).body.code).toBe(21504);
    expect((await transfer(0, SUB)).body.code).toBe(200);
    await waitFor(async () => tb.exchange.account(SUB).collateral, (v) => v === 1_005_000_000n, 'the sub-account credit');
  });
});
