import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createPublicClient, createWalletClient, encodeFunctionData, http, type Hex } from 'viem';
import { generatePrivateKey, privateKeyToAccount } from 'viem/accounts';
import { DEFAULT_L1_BALANCE } from './chain.ts';
import { L1_CONTRACTS } from './addresses.ts';
import { MESSAGING_ABI as CHANGE_PUBKEY_ABI, ERC20_ABI, ROLLUP_ABI } from '../../../web/wallet/l1/abis.ts';
import type { Testbed } from '../server.ts';
import { control, start } from '../test_support.ts';

const PK = 'ab'.repeat(40);

describe('the L1 side', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/l1/mining', { delay_ms: 0 });
  });
  afterAll(() => tb.close());

  const rpc = async (method: string, params: unknown[] = []) =>
    (await (await fetch(`${tb.url}/l1`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ jsonrpc: '2.0', id: 1, method, params }) })).json()) as {
      result?: any;
      error?: { code: number; message: string };
    };

  function clients(key: Hex) {
    const account = privateKeyToAccount(key);
    const chain = { id: 1, name: 'testbed', nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: [`${tb.url}/l1`] } } } as const;
    return {
      account,
      wallet: createWalletClient({ account, chain, transport: http(`${tb.url}/l1`) }),
      reads: createPublicClient({ chain, transport: http(`${tb.url}/l1`) }),
    };
  }

  const contract = L1_CONTRACTS.messaging;

  it.each([
    ['the owner', true, 'success'],
    ['another wallet', false, 'reverted'],
  ])('changePubKey from %s: the receipt says %s and the key is registered only for the owner', async (_name, owner, status) => {
    const ownerKey = generatePrivateKey();
    const acc = (await control(tb, 'POST', '/accounts', { l1_address: privateKeyToAccount(ownerKey).address })).body.account;
    const { wallet, reads, account } = clients(owner ? ownerKey : generatePrivateKey());
    // the transaction waits to be mined on the stepped exchange clock
    await control(tb, 'POST', '/clock', { stepped: true });
    await control(tb, 'POST', '/l1/mining', { delay_ms: 400 });
    // a fixed gas limit: the stranger's call would fail its estimate, and here it is to be mined
    const hash = await wallet.writeContract({ address: contract, abi: CHANGE_PUBKEY_ABI, functionName: 'changePubKey', args: [acc.index, 7, `0x${PK}`], gas: 200_000n });
    expect(await reads.getTransactionReceipt({ hash }).catch(() => null)).toBeNull();
    await control(tb, 'POST', '/clock/step', { ms: 400 });
    const receipt = await reads.waitForTransactionReceipt({ hash, pollingInterval: 20 });
    expect(receipt.status).toBe(status);
    const keys = (await control(tb, 'GET', `/accounts/state?index=${acc.index}`)).body.api_keys;
    expect(keys).toEqual(owner ? [{ api_key_index: 7, public_key: PK, nonce: 0 }] : []);
    // gas was charged either way
    expect(await reads.getBalance({ address: account.address })).toBeLessThan(DEFAULT_L1_BALANCE);
    expect(await reads.getTransactionCount({ address: account.address })).toBe(1);
  });

  it('refuses a transaction without the funds for its gas, with the wrong chain id or nonce', async () => {
    const key = generatePrivateKey();
    const { account, reads } = clients(key);
    const data = encodeFunctionData({ abi: CHANGE_PUBKEY_ABI, functionName: 'changePubKey', args: [1, 4, `0x${PK}`] });
    const sign = (over: Record<string, unknown> = {}) =>
      account.signTransaction({ type: 'eip1559', chainId: 1, nonce: 0, to: contract, data, gas: 200_000n, maxFeePerGas: 1_000_000_000n, maxPriorityFeePerGas: 0n, ...over });
    expect((await rpc('eth_sendRawTransaction', [await sign({ chainId: 5 })])).error?.message).toMatch(/chain id/);
    expect((await rpc('eth_sendRawTransaction', [await sign({ nonce: 3 })])).error?.message).toMatch(/nonce too high/);
    await control(tb, 'POST', '/l1/balance', { address: account.address, wei: '0' });
    const poor = await rpc('eth_sendRawTransaction', [await sign()]);
    expect(poor.error).toEqual({ code: -32003, message: 'insufficient funds for gas * price + value' });
    expect(await reads.getTransactionCount({ address: account.address })).toBe(0);
  });

  it('answers balance, code, gas estimate and fees as set through the control', async () => {
    const address = privateKeyToAccount(generatePrivateKey()).address;
    await control(tb, 'POST', '/l1/balance', { address, wei: '12345' });
    await control(tb, 'POST', '/l1/code', { address, code: '0x6001' });
    const { reads } = clients(generatePrivateKey());
    expect(await reads.getBalance({ address })).toBe(12345n);
    expect(await reads.getCode({ address })).toBe('0x6001');
    const owner = privateKeyToAccount(generatePrivateKey()).address;
    const acc = (await control(tb, 'POST', '/accounts', { l1_address: owner })).body.account;
    const gas = await reads.estimateContractGas({ address: contract, abi: CHANGE_PUBKEY_ABI, functionName: 'changePubKey', args: [acc.index, 4, `0x${'01'.repeat(40)}`], account: owner });
    expect(gas).toBeGreaterThan(21_000n);
    const fees = await reads.estimateFeesPerGas();
    expect(fees.maxFeePerGas).toBeGreaterThan(0n);
  });

  it('a gas estimate covers the transaction it was asked for, whatever calls came before it', async () => {
    // reads warm the storage they touch; the estimate of a deposit into a rollup that already holds USDC
    // (no new storage slot to pay for) must still price the mined transaction's first touches
    const { rollup, usdc } = L1_CONTRACTS;
    for (const amount of [7_000_000n, 25_000_000n]) {
      const { wallet, reads, account } = clients(generatePrivateKey());
      await control(tb, 'POST', '/l1/balance', { address: account.address, usdc: '100000000' });
      await reads.waitForTransactionReceipt({ hash: await wallet.writeContract({ address: usdc, abi: ERC20_ABI, functionName: 'approve', args: [rollup, amount] }), pollingInterval: 20 });
      await reads.readContract({ address: usdc, abi: ERC20_ABI, functionName: 'allowance', args: [account.address, rollup] });
      await reads.readContract({ address: usdc, abi: ERC20_ABI, functionName: 'balanceOf', args: [account.address] });
      const args = [account.address, 3, 0, amount] as const;
      await reads.simulateContract({ account, address: rollup, abi: ROLLUP_ABI, functionName: 'deposit', args });
      const gas = await reads.estimateContractGas({ account, address: rollup, abi: ROLLUP_ABI, functionName: 'deposit', args });
      const hash = await wallet.writeContract({ address: rollup, abi: ROLLUP_ABI, functionName: 'deposit', args, gas });
      expect((await reads.waitForTransactionReceipt({ hash, pollingInterval: 20 })).status).toBe('success');
    }
  });
});

describe('geo, faucet, maker-only keys and the local wallet', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
  });
  afterAll(() => tb.close());

  it('answers 20558 to the geo check while blocked', async () => {
    expect((await fetch(`${tb.url}/api/v1/geoLocation`)).status).toBe(200);
    await control(tb, 'POST', '/geo', { blocked: true });
    const res = await fetch(`${tb.url}/api/v1/geoLocation`);
    expect(res.status).toBe(400);
    expect(((await res.json()) as { code: number }).code).toBe(20558);
  });

  it('creates an account for a wallet without one through the faucet', async () => {
    const address = privateKeyToAccount(generatePrivateKey()).address;
    expect((await fetch(`${tb.url}/api/v1/account?by=l1_address&value=${address}`)).status).toBe(400);
    await fetch(`${tb.url}/api/v1/faucet?l1_address=${address}&do_l1_transfer=false`);
    const listed = (await (await fetch(`${tb.url}/api/v1/account?by=l1_address&value=${address}`)).json()) as { accounts: { index: number }[] };
    expect(listed.accounts).toHaveLength(1);
  });

  it('keeps the maker-only key list sorted and refuses what is not a list of indexes', async () => {
    const acc = (await control(tb, 'POST', '/accounts', { l1_address: privateKeyToAccount(generatePrivateKey()).address })).body.account;
    const set = (text: string) => fetch(`${tb.url}/api/v1/setMakerOnlyApiKeys`, { method: 'POST', body: new URLSearchParams({ account_index: String(acc.index), api_key_indexes: text }) });
    expect((await set('[9,5,5]')).status).toBe(200);
    expect(((await (await fetch(`${tb.url}/api/v1/getMakerOnlyApiKeys?account_index=${acc.index}`)).json()) as { api_key_indexes: number[] }).api_key_indexes).toEqual([5, 9]);
    for (const bad of ['5', '[255]', '[1.5]', 'x']) expect((await set(bad)).status).toBe(400);
  });

  it('hands out the same local wallet with one main account', async () => {
    const a = (await control(tb, 'GET', '/wallet')).body;
    const b = (await control(tb, 'GET', '/wallet')).body;
    expect(privateKeyToAccount(a.private_key).address).toBe(a.address);
    expect(b).toEqual(a);
    const listed = (await (await fetch(`${tb.url}/api/v1/account?by=l1_address&value=${a.address}`)).json()) as { accounts: { index: number }[] };
    expect(listed.accounts.map((x: { index: number }) => x.index)).toEqual([a.account_index]);
  });

  it('serves other chains at /l1/<chain id>: their own chain id, nonces and balances, plain transfers only', async () => {
    const call = async (path: string, method: string, params: unknown[] = []) =>
      (await (await fetch(`${tb.url}${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ jsonrpc: '2.0', id: 1, method, params }) })).json()) as {
        result?: any;
        error?: { code: number; message: string };
      };
    // an address of the L1's contracts that holds none on the other chain
    const contract = L1_CONTRACTS.messaging;
    const rpc = (method: string, params: unknown[] = []) => call('/l1', method, params);
    expect((await call('/l1/1', 'eth_chainId')).result).toBe('0x1');
    expect((await call('/l1/42161', 'eth_chainId')).result).toBe('0xa4b1');
    const account = privateKeyToAccount(generatePrivateKey());
    const chain = { id: 42161, name: 'side', nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: [`${tb.url}/l1/42161`] } } } as const;
    const wallet = createWalletClient({ account, chain, transport: http(`${tb.url}/l1/42161`) });
    const reads = createPublicClient({ chain, transport: http(`${tb.url}/l1/42161`) });
    await control(tb, 'POST', '/l1/mining', { delay_ms: 0 });
    const transfer = await wallet.sendTransaction({ to: privateKeyToAccount(generatePrivateKey()).address, value: 1n });
    expect((await reads.waitForTransactionReceipt({ hash: transfer, pollingInterval: 50 })).status).toBe('success');
    // the exchange's contract is not on the other chain
    expect(await reads.getCode({ address: contract })).toBeUndefined();
    // the main chain saw none of it
    expect((await rpc('eth_getTransactionCount', [account.address, 'latest'])).result).toBe('0x0');
    // a transaction for another chain is refused
    const wrong = createWalletClient({ account, chain: { ...chain, id: 1 }, transport: http(`${tb.url}/l1/42161`) });
    await expect(wrong.sendTransaction({ to: contract, value: 1n, chain: { ...chain, id: 1 } })).rejects.toThrow(/invalid chain id|chain/i);
    for (const bad of ['0', 'abc', '99999999999']) expect((await fetch(`${tb.url}/l1/${bad}`, { method: 'POST', body: '{}' })).status).toBe(404);
  });
});
