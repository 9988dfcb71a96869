import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createPublicClient, createWalletClient, http, parseEther, type Hex } from 'viem';
import { generatePrivateKey, privateKeyToAccount } from 'viem/accounts';
import { ERC20_ABI, ROLLUP_ABI } from '../../../web/wallet/l1/abis.ts';
import { GASLESS_TABLE, signGasless } from '../../../web/wallet/deposit/gasless.ts';
import { L1_CONTRACTS } from '../chain/addresses.ts';
import type { Testbed } from '../server.ts';
import { control, start } from '../test_support.ts';

describe('deposits from the L1 rollup', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/l1/mining', { delay_ms: 0 });
    await control(tb, 'POST', '/funds/config', { credit_delay_ms: 300 });
  });
  afterAll(() => tb.close());

  const get = async (path: string) => {
    const res = await fetch(`${tb.url}${path}`);
    return { status: res.status, body: (await res.json()) as any };
  };

  function wallet() {
    const account = privateKeyToAccount(generatePrivateKey());
    const chain = { id: 1, name: 'testbed', nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: [`${tb.url}/l1`] } } } as const;
    const w = createWalletClient({ account, chain, transport: http(`${tb.url}/l1`) });
    const reads = createPublicClient({ chain, transport: http(`${tb.url}/l1`) });
    const mined = async (hash: Hex) => {
      const r = await reads.waitForTransactionReceipt({ hash, pollingInterval: 20 });
      expect(r.status).toBe('success');
      return hash;
    };
    return {
      address: account.address,
      async depositUsdc(amount: bigint, route = 0) {
        await mined(await w.writeContract({ address: L1_CONTRACTS.usdc, abi: ERC20_ABI, functionName: 'approve', args: [L1_CONTRACTS.rollup, amount] }));
        return mined(await w.writeContract({ address: L1_CONTRACTS.rollup, abi: ROLLUP_ABI, functionName: 'deposit', args: [account.address, 3, route, amount] }));
      },
      async depositEth(wei: bigint) {
        return mined(await w.writeContract({ address: L1_CONTRACTS.rollup, abi: ROLLUP_ABI, functionName: 'deposit', args: [account.address, 1, 1, wei], value: wei }));
      },
    };
  }

  const untilCredited = async (hash: Hex) => {
    for (let i = 0; i < 100; i++) {
      const r = await get(`/api/v1/txFromL1TxHash?hash=${hash}`);
      if (r.status === 200) return r.body;
      expect(r.body.code).toBe(21500);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    throw new Error('never credited');
  };

  it('a first USDC deposit creates the main account after the delay, with its exchange transaction and history entry', async () => {
    const w = wallet();
    await control(tb, 'POST', '/l1/balance', { address: w.address, usdc: '25000000' });
    const hash = await w.depositUsdc(12_345_678n);
    // mined, not yet taken by the exchange
    expect((await get(`/api/v1/txFromL1TxHash?hash=${hash}`)).body.code).toBe(21500);
    expect((await get(`/api/v1/accountsByL1Address?l1_address=${w.address}`)).status).toBe(400);
    const tx = await untilCredited(hash);
    expect(tx).toMatchObject({ code: 200, status: 2, event_info: '{}' });
    const accounts = (await get(`/api/v1/accountsByL1Address?l1_address=${w.address}`)).body.sub_accounts;
    expect(accounts).toHaveLength(1);
    expect(tx.account_index).toBe(accounts[0].index);
    expect((await control(tb, 'GET', `/accounts/state?index=${accounts[0].index}`)).body.collateral).toBe('12.345678');
    // a second deposit adds to the same account
    const second = await w.depositUsdc(1_000_000n);
    await untilCredited(second);
    expect((await control(tb, 'GET', `/accounts/state?index=${accounts[0].index}`)).body.collateral).toBe('13.345678');
    const history = (await get(`/api/v1/deposit/history?account_index=${accounts[0].index}&l1_address=${w.address}`)).body;
    expect(history.deposits.map((d: any) => [d.amount, d.status, d.l1_tx_hash])).toEqual([
      ['1.000000', 'completed', second],
      ['12.345678', 'completed', hash],
    ]);
    // another wallet does not read this history
    expect((await get(`/api/v1/deposit/history?account_index=${accounts[0].index}&l1_address=${wallet().address}`)).status).toBe(400);
  });

  it('an ETH deposit goes to spot in the asset decimals; a deposit the exchange refuses carries its ae and credits nothing', async () => {
    const w = wallet();
    const hash = await w.depositEth(parseEther('0.12345678'));
    await untilCredited(hash);
    const index = (await get(`/api/v1/accountsByL1Address?l1_address=${w.address}`)).body.sub_accounts[0].index;
    const state = (await control(tb, 'GET', `/accounts/state?index=${index}`)).body;
    expect(state.assets.find((a: any) => a.asset_id === 1).balance).toBe('0.1234');

    await control(tb, 'POST', '/funds/config', { fail_next: 'deposit limit reached' });
    await control(tb, 'POST', '/l1/balance', { address: w.address, usdc: '5000000' });
    const refused = await w.depositUsdc(5_000_000n);
    const tx = await untilCredited(refused);
    expect(tx.status).toBe(0);
    expect(JSON.parse(tx.event_info)).toEqual({ ae: 'deposit limit reached' });
    expect((await control(tb, 'GET', `/accounts/state?index=${index}`)).body.collateral).toBe('0.000000');
  });

  it('the faucet mints L1 USDC with do_l1_transfer, else opens or tops up the account', async () => {
    const w = wallet();
    const reads = createPublicClient({ transport: http(`${tb.url}/l1`) });
    expect((await get(`/api/v1/faucet?l1_address=${w.address}&do_l1_transfer=true`)).status).toBe(200);
    expect(await reads.readContract({ address: L1_CONTRACTS.usdc, abi: ERC20_ABI, functionName: 'balanceOf', args: [w.address] })).toBe(1_000_000_000n);
    expect((await get(`/api/v1/accountsByL1Address?l1_address=${w.address}`)).status).toBe(400);
    await get(`/api/v1/faucet?l1_address=${w.address}&do_l1_transfer=false`);
    const index = (await get(`/api/v1/accountsByL1Address?l1_address=${w.address}`)).body.sub_accounts[0].index;
    const before = Number((await control(tb, 'GET', `/accounts/state?index=${index}`)).body.collateral);
    await get(`/api/v1/faucet?l1_address=${w.address}&do_l1_transfer=false`);
    expect(Number((await control(tb, 'GET', `/accounts/state?index=${index}`)).body.collateral)).toBe(before + 1000);
  });

  it('an intent address per wallet, chain and kind; a payment to it bridges pending -> bridging -> completed and credits the main account', async () => {
    const w = wallet();
    const post = async (fields: Record<string, string>) => {
      const res = await fetch(`${tb.url}/api/v1/createIntentAddress`, { method: 'POST', body: new URLSearchParams(fields) });
      return { status: res.status, body: (await res.json()) as any };
    };
    const own = await post({ chain_id: '42161', from_addr: w.address, amount: '25000000', is_external_deposit: 'false' });
    const again = await post({ chain_id: '42161', from_addr: w.address, amount: '25000000', is_external_deposit: 'false' });
    const external = await post({ chain_id: '42161', from_addr: w.address, amount: '0', is_external_deposit: 'true' });
    expect(own.body.intent_address).toMatch(/^0x[0-9a-fA-F]{40}$/);
    expect(again.body.intent_address).toBe(own.body.intent_address);
    expect(external.body.intent_address).not.toBe(own.body.intent_address);
    expect((await post({ chain_id: '7', from_addr: w.address, amount: '1' })).status).toBe(400);
    const list = async () => (await get(`/api/v1/bridges?l1_address=${w.address}`)).body.bridges;
    expect((await list()).map((r: any) => [r.status, r.amount])).toEqual([
      ['pending', '0.000000'],
      ['pending', '25.000000'],
    ]);
    expect((await control(tb, 'POST', '/funds/pay', { to: external.body.intent_address, usdc: '7500000' })).status).toBe(200);
    expect((await list()).find((r: any) => r.is_external_deposit)).toMatchObject({ status: 'bridging', amount: '7.500000' });
    for (let i = 0; i < 100 && (await list()).find((r: any) => r.is_external_deposit).status !== 'completed'; i++) await new Promise((r) => setTimeout(r, 50));
    expect((await list()).find((r: any) => r.is_external_deposit).status).toBe('completed');
    const index = (await get(`/api/v1/accountsByL1Address?l1_address=${w.address}`)).body.sub_accounts[0].index;
    expect((await control(tb, 'GET', `/accounts/state?index=${index}`)).body.collateral).toBe('7.500000');
    await control(tb, 'POST', '/funds/config', { is_next_bridge_fast: false, fast_bridge_limit: '2500' });
    expect((await get(`/api/v1/bridges/isNextBridgeFast?l1_address=${w.address}`)).body.is_next_bridge_fast).toBe(false);
    expect((await get('/api/v1/fastbridge/info')).body.fast_bridge_limit).toBe('2500');
  });

  it("a gas-covered deposit: the page's signed authorization or permit is relayed for a wallet without ETH and credited; a forged, replayed or unknown-token one is refused", async () => {
    const account = privateKeyToAccount(generatePrivateKey());
    const reads = createPublicClient({ transport: http(`${tb.url}/l1`) });
    await control(tb, 'POST', '/l1/balance', { address: account.address, eth: '0', usdc: '3000000', qrv: (2n * 10n ** 18n).toString() });
    const [usdcEntry, qrvEntry] = GASLESS_TABLE[1]!;
    const sign = (entry: typeof usdcEntry, token: Hex, amount: bigint, signer = account) =>
      signGasless(entry, amount, {
        chainId: 1,
        wallet: account.address,
        depositor: L1_CONTRACTS.gaslessDepositor,
        token,
        nowSec: () => Math.floor(Date.now() / 1000),
        randomBytes32: () => generatePrivateKey(),
        tokenNonce: (t, owner) => reads.readContract({ address: t, abi: [{ type: 'function', name: 'nonces', stateMutability: 'view', inputs: [{ name: 'o', type: 'address' }], outputs: [{ type: 'uint256' }] }], functionName: 'nonces', args: [owner] }),
        signTypedData: (d) => signer.signTypedData(d as never),
      });
    const relay = async (b: Record<string, string>) => {
      const res = await fetch(`${tb.url}/api/v1/gaslessDeposit`, { method: 'POST', body: new URLSearchParams(b) });
      return { status: res.status, body: (await res.json()) as any };
    };
    const usdcBody = await sign(usdcEntry!, L1_CONTRACTS.usdc, 2_500_000n);
    const sent = await relay({ ...usdcBody });
    expect(sent.status).toBe(200);
    const receipt = await reads.waitForTransactionReceipt({ hash: sent.body.tx_hash, pollingInterval: 20 });
    expect(receipt.status).toBe('success');
    expect(await reads.getBalance({ address: account.address })).toBe(0n);
    const tx = await untilCredited(sent.body.tx_hash);
    expect(tx.event_info).toBe('{}');
    const index = (await get(`/api/v1/accountsByL1Address?l1_address=${account.address}`)).body.sub_accounts[0].index;
    // the same authorization again: the token has used its nonce
    expect((await relay({ ...usdcBody })).body.code).toBe(23001);

    const permit = await sign(qrvEntry!, L1_CONTRACTS.qrv, 10n ** 18n);
    const permitted = await relay({ ...permit });
    expect(permitted.status).toBe(200);
    await untilCredited(permitted.body.tx_hash);
    const state = (await control(tb, 'GET', `/accounts/state?index=${index}`)).body;
    expect(state.collateral).toBe('2.500000');
    expect(Number(state.assets.find((a: any) => a.asset_id === 2).balance)).toBe(1);

    const stranger = privateKeyToAccount(generatePrivateKey());
    const forged = await sign(usdcEntry!, L1_CONTRACTS.usdc, 1_000_000n, stranger);
    expect((await relay({ ...forged })).body.code).toBe(21120);
    expect((await relay({ ...usdcBody, token: L1_CONTRACTS.rollup })).body.code).toBe(20001);
  });

  it.each([
    [{ credit_delay_ms: -1 }, 'credit_delay_ms'],
    [{ fail_next: '' }, 'fail_next'],
  ])('refuses a bad funds control %j', async (b, word) => {
    const r = await control(tb, 'POST', '/funds/config', b);
    expect(r.status).toBe(400);
    expect(r.body.message).toContain(word);
  });
});
