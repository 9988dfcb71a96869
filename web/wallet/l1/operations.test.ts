import { describe, expect, it } from 'vitest';
import { createPublicClient, createWalletClient, custom, decodeFunctionData, encodeFunctionResult, type Chain, type Hex } from 'viem';
import type { AssetMeta, L1Info } from '../../core/state/types';
import { MULTICALL3_ABI, ROLLUP_ABI } from './abis';
import { createL1Operations, MULTICALL3_ADDRESS, type L1OperationDeps } from './operations';

const ROLLUP = '0x1111111111111111111111111111111111111111';
const USDC = '0x2222222222222222222222222222222222222222';
const MESSAGING = '0x3333333333333333333333333333333333333333';
const WALLET = '0x4444444444444444444444444444444444444444';
const chain: Chain = { id: 1, name: 'Ethereum', nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: [] } } };

function info(over: Partial<L1Info> = {}, messaging = true): L1Info {
  return {
    code: 200,
    l1_providers: [{ chainId: 1, networkId: 1, latestBlockNumber: 0 }],
    l1_providers_health: true,
    validator_info: [],
    contract_addresses: [
      { name: 'ZkQuarvelContract', address: ROLLUP },
      { name: 'USDCContract', address: USDC },
      ...(messaging ? [{ name: 'L1CoreMessagingContract', address: MESSAGING }] : []),
    ],
    latest_l1_generic_block: 0,
    latest_l1_governance_block: 0,
    latest_l1_desert_block: 0,
    ...over,
  } as L1Info;
}

const asset = (asset_id: number, symbol: string, l1_decimals: number, size_decimals: number) => ({ asset_id, symbol, l1_decimals, size_decimals }) as AssetMeta;
const ASSETS = { 1: asset(1, 'ETH', 18, 4), 2: asset(2, 'QRV', 18, 2), 3: asset(3, 'USDC', 6, 6) };

/** Operations over fake clients that record every request; pending balances answer from `pending`. */
function setup(o: { info?: L1Info | null; walletChain?: number; address?: string; accountIndex?: number | null; pending?: Record<number, bigint>; noWallet?: boolean } = {}) {
  const sent: { method: string; params: any }[] = [];
  const answerCall = (data: Hex): Hex => {
    const { functionName, args } = decodeFunctionData({ abi: [...ROLLUP_ABI, ...MULTICALL3_ABI], data });
    if (functionName === 'aggregate3') {
      const calls = args[0] as readonly { callData: Hex }[];
      return encodeFunctionResult({ abi: MULTICALL3_ABI, functionName: 'aggregate3', result: calls.map((c) => ({ success: true, returnData: answerCall(c.callData) })) });
    }
    if (functionName === 'getPendingBalance') return encodeFunctionResult({ abi: ROLLUP_ABI, functionName, result: o.pending?.[Number(args[1])] ?? 0n });
    throw new Error(`unexpected call ${functionName}`);
  };
  const request = async ({ method, params }: { method: string; params?: any }) => {
    sent.push({ method, params });
    switch (method) {
      case 'eth_chainId':
        return `0x${(o.walletChain ?? 1).toString(16)}`;
      case 'eth_call':
        return answerCall(params[0].data);
      case 'eth_sendTransaction':
        return `0x${'ab'.repeat(32)}`;
      default:
        throw new Error(`unexpected ${method}`);
    }
  };
  const reads = createPublicClient({ chain, transport: custom({ request }) });
  const deps: L1OperationDeps = {
    info: () => (o.info === undefined ? info() : o.info),
    publicClient: () => reads as never,
    walletClient: async () => {
      if (o.noWallet) throw new Error('No wallet client available');
      return createWalletClient({ account: WALLET, transport: custom({ request }) });
    },
    chain: () => chain,
    address: () => o.address ?? WALLET,
    accountIndex: () => (o.accountIndex === undefined ? 7 : o.accountIndex),
    assets: () => ASSETS,
  };
  return { ops: createL1Operations(deps), sent, txs: () => sent.filter((s) => s.method === 'eth_sendTransaction').map((s) => s.params[0]) };
}

describe('L1 contract operations', () => {
  it('reads several pending balances in one eth_call to the multicall contract, as text in size decimals', async () => {
    const { ops, sent } = setup({ pending: { 1: 12_345n, 3: 1_500_000n } });
    expect(await ops.getPendingBalances([1, 2, 3])).toEqual({ 1: '1.2345', 2: '0', 3: '1.5' });
    const calls = sent.filter((s) => s.method === 'eth_call');
    expect(calls).toHaveLength(1);
    expect(calls[0]!.params[0].to.toLowerCase()).toBe(MULTICALL3_ADDRESS.toLowerCase());
  });

  it('answers the two fixed account indexes without a call', async () => {
    const { ops, sent } = setup();
    expect(await ops.readRollup('INSURANCE_FUND_OPERATOR_ACCOUNT_INDEX')).toBe(1);
    expect(await ops.readRollup('TREASURY_ACCOUNT_INDEX')).toBe(0);
    expect(sent).toEqual([]);
  });

  it.each([
    ['listed', true, MESSAGING],
    ['not listed', false, ROLLUP],
  ])('sends the five L1 requests to the messaging contract when it is %s', async (_name, messaging, target) => {
    const { ops, txs } = setup({ info: info({}, messaging) });
    await ops.withdraw('2.5', 3, 0);
    await ops.changePubKey({ accountIndex: 7, apiKeyIndex: 4, pubKey: `0x${'01'.repeat(40)}` });
    await ops.burnShares({ accountIndex: 7, publicPoolIndex: 9, shareAmount: 10 });
    await ops.cancelAllOrders();
    await ops.createOrder({ accountIndex: 7, marketIndex: 0, baseAmount: 10, price: 3000, isAsk: 1, orderType: 0 });
    expect(txs().map((t) => t.to.toLowerCase())).toEqual(Array(5).fill(target));
    // withdraw: the amount in the asset's size decimals, the selected account
    expect(decodeFunctionData({ abi: ROLLUP_ABI, data: txs()[0].data }).args).toEqual([7, 3, 0, 2_500_000n]);
  });

  it('deposits to the rollup: ETH as value in its L1 decimals, USDC to perps and other tokens to spot by default', async () => {
    const { ops, txs } = setup();
    await ops.deposit('0.5', 'ETH');
    await ops.deposit('12.25', 'USDC');
    await ops.deposit('3', 'QRV', undefined, '0x5555555555555555555555555555555555555555');
    const [eth, usdc, qrv] = txs();
    expect(eth.to.toLowerCase()).toBe(ROLLUP);
    expect(BigInt(eth.value)).toBe(5n * 10n ** 17n);
    expect(decodeFunctionData({ abi: ROLLUP_ABI, data: usdc.data }).args).toEqual([WALLET, 3, 0, 12_250_000n]);
    expect(usdc.value).toBeUndefined();
    expect(decodeFunctionData({ abi: ROLLUP_ABI, data: qrv.data }).args).toEqual(['0x5555555555555555555555555555555555555555', 2, 1, 3n * 10n ** 18n]);
  });

  it('refuses a write while the wallet is on another chain, and sends nothing', async () => {
    const { ops, txs } = setup({ walletChain: 42161 });
    await expect(ops.cancelAllOrders()).rejects.toThrow(/chain/i);
    expect(txs()).toEqual([]);
  });

  const noProviders = info({ l1_providers: [] } as Partial<L1Info>);
  const without = (name: string) => info({ contract_addresses: info().contract_addresses.filter((c) => c.name !== name) });
  it.each<[string, Parameters<typeof setup>[0], (ops: ReturnType<typeof setup>['ops']) => Promise<unknown>, string]>([
    ['no L1 information', { info: null }, (ops) => ops.getPendingBalance(3), 'No l1 addresses'],
    ['no L1 network', { info: noProviders }, (ops) => ops.getPendingBalance(3), 'No l1 network'],
    ['no rollup address', { info: without('ZkQuarvelContract') }, (ops) => ops.getPendingBalance(3), 'No Address For ZkQuarvelContract'],
    ['no USDC address', { info: without('USDCContract') }, (ops) => ops.getPendingBalance(3), 'No Address For USDCContract'],
    ['no wallet', { address: '' }, (ops) => ops.deposit('1', 'USDC'), 'No wallet connected'],
    ['no wallet client', { noWallet: true }, (ops) => ops.cancelAllOrders(), 'No wallet client available for signed transactions'],
    ['no account', { accountIndex: null }, (ops) => ops.cancelAllOrders(), 'No user account index'],
    ['an asset without metadata', {}, (ops) => ops.getPendingBalances([9]), 'Missing asset meta for asset 9'],
    ['an unknown symbol', {}, (ops) => ops.deposit('1', 'DOGE'), 'Asset with id DOGE not found'],
  ])('fails with the client text on %s', async (_name, options, run, text) => {
    const { ops, txs } = setup(options);
    await expect(run(ops)).rejects.toThrow(text);
    expect(txs()).toEqual([]);
  });
});
