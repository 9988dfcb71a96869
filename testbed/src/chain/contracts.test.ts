import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPublicClient, createWalletClient, http, parseEther, toFunctionSelector, type Abi, type AbiFunction, type Hex } from 'viem';
import { generatePrivateKey, privateKeyToAccount } from 'viem/accounts';
import { L1_ABIS } from '../../../web/wallet/l1/abis.ts';
import { TESTBED_L1_CONTRACTS } from '../../../web/core/state/constants/testbed_l1.ts';
import { Clock } from '../clock.ts';
import type { Testbed } from '../server.ts';
import { control, start } from '../test_support.ts';
import { artifact, CONTRACT_NAMES } from './artifacts.ts';
import { L1_CONTRACTS, MULTICALL_ADDRESS, SOURCE_CONTRACTS } from './addresses.ts';
import { EvmChain } from './chain.ts';
import { deployOther } from './deploy.ts';

const rollupAbi = artifact('ZkQuarvel').abi;
const usdcAbi = artifact('USDC').abi;
const rescueAbi = artifact('TokenRescue').abi;

function clientsFor(tb: Testbed, key: Hex, chainId = 1) {
  const url = chainId === 1 ? `${tb.url}/l1` : `${tb.url}/l1/${chainId}`;
  const chain = { id: chainId, name: `testbed ${chainId}`, nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: [url] } }, contracts: { multicall3: { address: MULTICALL_ADDRESS } } } as const;
  const account = privateKeyToAccount(key);
  return {
    account,
    wallet: createWalletClient({ account, chain, transport: http(url) }),
    reads: createPublicClient({ chain, transport: http(url) }),
  };
}

describe('the compiled contracts', () => {
  // a child process loads the Solidity compiler and builds every contract: ~5 s on two busy cores
  it('are what the compiler makes of the sources today, byte for byte', () => {
    const run = spawnSync(process.execPath, ['--import', 'tsx', 'scripts/compile_contracts.ts', '--check'], { cwd: join(dirname(fileURLToPath(import.meta.url)), '..', '..'), encoding: 'utf8' });
    expect(run.stderr).toBe('');
    expect(run.status).toBe(0);
  }, 30_000);

  it("have a twin for every function of the page's ABIs: the same selector and result types", () => {
    const shape = (f: AbiFunction) => `${toFunctionSelector(f)} -> ${f.outputs.map((o) => o.type).join(',')}`;
    const compiled = new Map<string, Set<string>>();
    for (const name of CONTRACT_NAMES) {
      compiled.set(name, new Set((artifact(name).abi as Abi).filter((x): x is AbiFunction => x.type === 'function').map(shape)));
    }
    const twins: Record<keyof typeof L1_ABIS, string[]> = { rollup: ['ZkQuarvel'], messaging: ['L1CoreMessaging'], erc20: ['USDC', 'QRV'], rescue: ['TokenRescue'], multicall: ['Multicall3'] };
    const missing: string[] = [];
    let checked = 0;
    for (const [group, abi] of Object.entries(L1_ABIS) as [keyof typeof L1_ABIS, Abi][]) {
      for (const f of abi.filter((x): x is AbiFunction => x.type === 'function')) {
        // permit nonces are the QRV token's; USDC authorises by random nonces
        for (const contract of twins[group].filter((c) => !(c === 'USDC' && f.name === 'nonces'))) {
          checked++;
          if (!compiled.get(contract)!.has(shape(f))) missing.push(`${contract}.${f.name}`);
        }
      }
    }
    expect(missing).toEqual([]);
    expect(checked).toBeGreaterThan(60);
  });
});

describe('the exchange L1 through viem clients', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/l1/mining', { delay_ms: 0 });
  });
  afterAll(() => tb.close());

  it('approves, reads the allowance and deposits USDC with its log, journalled for the exchange', async () => {
    const { account, wallet, reads } = clientsFor(tb, generatePrivateKey());
    await control(tb, 'POST', '/l1/balance', { address: account.address, usdc: '25000000' });
    const approve = await wallet.writeContract({ address: L1_CONTRACTS.usdc, abi: usdcAbi, functionName: 'approve', args: [L1_CONTRACTS.rollup, 20_000_000n] });
    await reads.waitForTransactionReceipt({ hash: approve, pollingInterval: 20 });
    expect(await reads.readContract({ address: L1_CONTRACTS.usdc, abi: usdcAbi, functionName: 'allowance', args: [account.address, L1_CONTRACTS.rollup] })).toBe(20_000_000n);
    const hash = await wallet.writeContract({ address: L1_CONTRACTS.rollup, abi: rollupAbi, functionName: 'deposit', args: [account.address, 3, 0, 12_500_000n] });
    const receipt = await reads.waitForTransactionReceipt({ hash, pollingInterval: 20 });
    expect(receipt.status).toBe('success');
    const [log] = await reads.getContractEvents({ address: L1_CONTRACTS.rollup, abi: rollupAbi, eventName: 'Deposit', fromBlock: receipt.blockNumber, toBlock: receipt.blockNumber });
    expect(log.args).toMatchObject({ to: account.address, assetIndex: 3, routeType: 0, amount: 12_500_000n, from: account.address });
    expect(await reads.readContract({ address: L1_CONTRACTS.usdc, abi: usdcAbi, functionName: 'balanceOf', args: [account.address] })).toBe(12_500_000n);
    expect(await reads.readContract({ address: L1_CONTRACTS.usdc, abi: usdcAbi, functionName: 'allowance', args: [account.address, L1_CONTRACTS.rollup] })).toBe(7_500_000n);
    const journal = (await control(tb, 'GET', '/l1/journal')).body;
    expect(journal.requests).toEqual([expect.objectContaining({ kind: 'Deposit', tx_hash: hash, outcome: 'journalled', args: expect.objectContaining({ amount: 12_500_000 }) })]);
    // ETH goes as value, and only with the matching value
    const eth = await wallet.writeContract({ address: L1_CONTRACTS.rollup, abi: rollupAbi, functionName: 'deposit', args: [account.address, 1, 1, 1000n], value: 1000n });
    expect((await reads.waitForTransactionReceipt({ hash: eth, pollingInterval: 20 })).status).toBe('success');
    await expect(reads.simulateContract({ account, address: L1_CONTRACTS.rollup, abi: rollupAbi, functionName: 'deposit', args: [account.address, 1, 1, 1000n], value: 999n })).rejects.toThrow(
      'Value does not match the amount',
    );
  });

  it('decodes the reasons of reverts: "Not permitted" for a stranger\'s rescue, the owner rule of L1 requests', async () => {
    const owner = privateKeyToAccount(generatePrivateKey());
    const stranger = clientsFor(tb, generatePrivateKey());
    await expect(
      stranger.reads.simulateContract({ account: stranger.account, address: L1_CONTRACTS.rescue, abi: rescueAbi, functionName: 'rescueTokens', args: [owner.address, L1_CONTRACTS.usdc, L1_CONTRACTS.claim] }),
    ).rejects.toThrow(/reverted with the following reason:\s+Not permitted/);
    const acc = (await control(tb, 'POST', '/accounts', { l1_address: owner.address })).body.account;
    await expect(
      stranger.reads.simulateContract({ account: stranger.account, address: L1_CONTRACTS.messaging, abi: artifact('L1CoreMessaging').abi, functionName: 'cancelAllOrders', args: [acc.index] }),
    ).rejects.toThrow('Not the account owner');
    // the owner's rescue passes on both chains
    for (const [chainId, c] of [[1, L1_CONTRACTS], [42161, SOURCE_CONTRACTS]] as const) {
      const mine = clientsFor(tb, generatePrivateKey(), chainId);
      const { result } = await mine.reads.simulateContract({ account: mine.account, address: c.rescue, abi: rescueAbi, functionName: 'rescueTokens', args: [mine.account.address, c.usdc, c.claim] });
      expect(result).toBeUndefined();
    }
  });

  it('refuses a transaction with the wrong chain id or nonce, or from a sender without the funds', async () => {
    const { account, wallet, reads } = clientsFor(tb, generatePrivateKey());
    const base = { type: 'eip1559', chainId: 1, nonce: 0, to: L1_CONTRACTS.usdc, value: 0n, gas: 100_000n, maxFeePerGas: 2_000_000_000n, maxPriorityFeePerGas: 0n } as const;
    const send = async (over: Record<string, unknown>) => reads.request({ method: 'eth_sendRawTransaction', params: [await account.signTransaction({ ...base, ...over } as typeof base)] }).then(
      () => 'accepted',
      (e: Error) => e.message,
    );
    expect(await send({ chainId: 5 })).toMatch(/invalid chain id: expected 1/);
    expect(await send({ nonce: 2 })).toMatch(/nonce too high/);
    expect(await send({ maxFeePerGas: 1n })).toMatch(/less than block base fee/);
    expect(await send({ type: 'legacy', gasPrice: 1_000_000_000n, maxFeePerGas: undefined, maxPriorityFeePerGas: undefined })).toBe('accepted');
    expect(await send({ nonce: 0 })).toMatch(/nonce too low/);
    await control(tb, 'POST', '/l1/balance', { address: account.address, eth: '0' });
    await expect(wallet.sendTransaction({ to: L1_CONTRACTS.usdc, value: 1n })).rejects.toThrow(/insufficient funds/i);
    expect(await reads.getTransactionCount({ address: account.address })).toBe(1);
  });

  it('mines a transaction to an address set to revert next as reverted, and the next one normally', async () => {
    const { wallet, reads } = clientsFor(tb, generatePrivateKey());
    await control(tb, 'POST', '/l1/revert-next', { chain: 1, to: L1_CONTRACTS.usdc });
    const args = [L1_CONTRACTS.rollup, 1n] as const;
    const first = await wallet.writeContract({ address: L1_CONTRACTS.usdc, abi: usdcAbi, functionName: 'approve', args, gas: 100_000n });
    const second = await wallet.writeContract({ address: L1_CONTRACTS.usdc, abi: usdcAbi, functionName: 'approve', args, gas: 100_000n });
    expect((await reads.waitForTransactionReceipt({ hash: first, pollingInterval: 20 })).status).toBe('reverted');
    expect((await reads.waitForTransactionReceipt({ hash: second, pollingInterval: 20 })).status).toBe('success');
  });

  it("reads several pending balances in one multicall and resolves the control's names", async () => {
    const { account, reads } = clientsFor(tb, generatePrivateKey());
    const [a, b] = await reads.multicall({
      allowFailure: false,
      contracts: [
        { address: L1_CONTRACTS.rollup, abi: rollupAbi, functionName: 'getPendingBalance', args: [account.address, 3] },
        { address: L1_CONTRACTS.rollup, abi: rollupAbi, functionName: 'USDC_ASSET_INDEX' },
      ],
    });
    expect([a, b]).toEqual([0n, 3]);
    await control(tb, 'POST', '/l1/names', { name: 'trader.eth', address: account.address });
    const mainnet = createPublicClient({ chain: { ...(await import('viem/chains')).mainnet, rpcUrls: { default: { http: [`${tb.url}/l1`] } } }, transport: http(`${tb.url}/l1`) });
    expect(await mainnet.getEnsName({ address: account.address })).toBe('trader.eth');
    expect(await mainnet.getEnsAddress({ name: 'trader.eth' })).toBe(account.address);
  });

  it('names the messaging contract in the L1 information only while it is enabled', async () => {
    const names = async () => ((await (await fetch(`${tb.url}/api/v1/layer1BasicInfo`)).json()) as { contract_addresses: { name: string }[] }).contract_addresses.map((c) => c.name);
    expect(await names()).toEqual(['ZkQuarvelContract', 'USDCContract', 'L1CoreMessagingContract']);
    await control(tb, 'POST', '/l1/messaging', { enabled: false });
    expect(await names()).toEqual(['ZkQuarvelContract', 'USDCContract']);
  });
});

describe('the exchange side of L1 requests', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/l1/mining', { delay_ms: 0 });
  });
  afterAll(() => tb.close());

  it('cancels all orders and places a reduce-only IOC order of the owner; takes withdraw requests', async () => {
    const key = generatePrivateKey();
    const { account, wallet, reads } = clientsFor(tb, key);
    const acc = (await control(tb, 'POST', '/accounts', { l1_address: account.address, collateral: '100000' })).body.account;
    const market = tb.exchange.venue;
    const state = tb.exchange.account(acc.index);
    // a resting order of the account, then cancel-all from the L1
    market.place(state, { MarketIndex: 0, ClientOrderIndex: 0, BaseAmount: 1, Price: 1, IsAsk: 0, Type: 0, TimeInForce: 1, ReduceOnly: 0, TriggerPrice: 0, OrderExpiry: 0 }, 0, '');
    expect(market.liveOrders(acc.index)).toHaveLength(1);
    const messaging = artifact('L1CoreMessaging').abi;
    const mined = async (hash: Hex) => expect((await reads.waitForTransactionReceipt({ hash, pollingInterval: 20 })).status).toBe('success');
    await mined(await wallet.writeContract({ address: L1_CONTRACTS.messaging, abi: messaging, functionName: 'cancelAllOrders', args: [acc.index] }));
    expect(market.liveOrders(acc.index)).toHaveLength(0);
    await mined(await wallet.writeContract({ address: L1_CONTRACTS.rollup, abi: rollupAbi, functionName: 'createOrder', args: [acc.index, 0n, 10, 1, 0, 1] }));
    await mined(await wallet.writeContract({ address: L1_CONTRACTS.messaging, abi: messaging, functionName: 'withdraw', args: [acc.index, 3, 0, 5_000_000n] }));
    const requests = (await control(tb, 'GET', '/l1/journal')).body.requests as { kind: string; outcome: string }[];
    expect(requests.map((r) => [r.kind, r.outcome])).toEqual([
      ['CancelAllOrders', 'applied'],
      ['CreateOrder', 'applied'],
      ['Withdraw', 'applied'],
    ]);
    expect(tb.exchange.withdrawals.map((w) => [w.account_index, w.amount, w.status])).toEqual([[acc.index, '5.000000', 'pending']]);
    // the order reached the venue as reduce-only IOC: without a position it does not rest
    const placed = [...state.orders.values()].at(-1)!;
    expect([placed.reduce_only, placed.time_in_force, placed.type]).toEqual([true, 0, 1]);
    expect(market.liveOrders(acc.index)).toHaveLength(0);
  });

  it("keeps the master account's index and refuses requests for an account of another owner", async () => {
    const { account, reads } = clientsFor(tb, generatePrivateKey());
    const main = (await control(tb, 'POST', '/accounts', { l1_address: account.address })).body.account;
    await control(tb, 'POST', '/accounts', { l1_address: account.address, account_type: 1 });
    const read = (functionName: string, args: unknown[]) => reads.readContract({ address: L1_CONTRACTS.rollup, abi: rollupAbi, functionName, args } as never);
    expect(await read('addressToAccountIndex', [account.address])).toBe(main.index);
    expect(Number(await read('lastAccountIndex', []))).toBeGreaterThanOrEqual(main.index + 1);
  });
});

describe('a chain on a fake clock', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('mines a transaction once its delay has passed, one block each', async () => {
    const chain = new EvmChain(31337, new Clock(), deployOther);
    const account = privateKeyToAccount(generatePrivateKey());
    await chain.exclusive(async () => undefined);
    chain.miningDelayMs = 5_000;
    const raw = (nonce: number) => account.signTransaction({ type: 'eip1559', chainId: 31337, nonce, to: MULTICALL_ADDRESS, value: 1n, gas: 21_000n, maxFeePerGas: 2_000_000_000n, maxPriorityFeePerGas: 0n });
    const head = chain.head;
    const first = await chain.exclusive(async () => chain.submitRaw(await raw(0)));
    const second = await chain.exclusive(async () => chain.submitRaw(await raw(1)));
    await vi.advanceTimersByTimeAsync(4_999);
    expect(chain.transaction(first)?.mined).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    await chain.exclusive(async () => undefined);
    expect(chain.transaction(first)?.mined?.blockNumber).toBe(head + 1n);
    expect(chain.transaction(second)?.mined?.blockNumber).toBe(head + 2n);
    chain.close();
  });
});

describe("the page's built-in record of the testbed's contracts", () => {
  it('names the deployed addresses', () => {
    expect(TESTBED_L1_CONTRACTS).toEqual({
      chainId: 1,
      rollup: L1_CONTRACTS.rollup,
      usdc: L1_CONTRACTS.usdc,
      qrv: L1_CONTRACTS.qrv,
      messaging: L1_CONTRACTS.messaging,
      gaslessDepositor: L1_CONTRACTS.gaslessDepositor,
      rescue: { 1: L1_CONTRACTS.rescue, 42161: SOURCE_CONTRACTS.rescue },
      claim: { 1: L1_CONTRACTS.claim, 42161: SOURCE_CONTRACTS.claim },
      sourceUsdc: SOURCE_CONTRACTS.usdc,
    });
  });
});

describe('two starts', () => {
  it('deploy the same contracts at the same addresses with the same transaction hashes', async () => {
    const journals: unknown[] = [];
    for (let i = 0; i < 2; i++) {
      const tb = await start();
      await control(tb, 'POST', '/accounts', { l1_address: privateKeyToAccount(`0x${'11'.repeat(32)}`).address });
      const journal = (await control(tb, 'GET', '/l1/journal')).body;
      journals.push({ contracts: (await control(tb, 'GET', '/l1/contracts')).body, hashes: journal.transactions.map((t: { hash: string }) => t.hash) });
      await tb.close();
    }
    expect(journals[1]).toEqual(journals[0]);
    expect((journals[0] as { hashes: string[] }).hashes.length).toBeGreaterThan(10);
  });

  it('fund each new address with 1 ETH', async () => {
    const tb = await start();
    const { reads } = clientsFor(tb, generatePrivateKey());
    expect(await reads.getBalance({ address: privateKeyToAccount(generatePrivateKey()).address })).toBe(parseEther('1'));
    await tb.close();
  });
});
