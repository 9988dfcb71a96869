import { describe, expect, it } from 'vitest';
import { createPublicClient, createWalletClient, custom, encodeErrorResult, type Hex } from 'viem';
import { RESCUE_ABI } from './abis';
import { callErrorText, NOT_PERMITTED, type GatewayCall } from './gateway_model';
import { NO_RESCUE_CONTRACT, preflighted, runGatewayCall, type GatewayRunDeps } from './gateway_run';

const HASH = `0x${'ab'.repeat(32)}` as Hex;
const RESCUE = '0x2783eCB0F9Bd526B0DCD0b44Fcf99dE65bC85F97';
const CLAIM = '0x149957F4b690573467d9dD84B02c8CF31E08457F';
const WALLET = '0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed';

/** Services that journal every step in order; the wallet starts on `chain`. */
function setup(o: { chain?: number | null; receipt?: 'success' | 'reverted' } = {}) {
  const log: string[] = [];
  let chain = o.chain === undefined ? 1 : o.chain;
  const sent = (name: string) => async (...args: unknown[]) => {
    log.push(`${name} ${JSON.stringify(args, (_k, v: unknown) => (typeof v === 'bigint' ? `${v}n` : v))} on ${chain}`);
    return HASH;
  };
  const deps: GatewayRunDeps = {
    ops: {
      contracts: () => ({ chainId: 1, rollup: WALLET, usdc: WALLET, messaging: null }),
      readRollup: async (name) => {
        log.push(`read ${name}`);
        return 3;
      },
      addressToAccountIndex: async () => 0,
      getPendingBalance: async () => 0n,
      deposit: sent('deposit'),
      withdraw: sent('withdraw'),
      withdrawPendingBalance: sent('withdrawPendingBalance'),
      burnShares: sent('burnShares'),
      cancelAllOrders: sent('cancelAllOrders'),
      createOrder: sent('createOrder'),
      rescueTokens: sent('rescueTokens'),
    },
    walletChain: () => chain,
    switchChain: async (id) => {
      log.push(`switch ${id}`);
      chain = id;
    },
    sleep: async (ms) => {
      log.push(`sleep ${ms}`);
    },
    waitTx: async (_hash, chainId) => {
      log.push(`wait on ${chainId}`);
      return { status: o.receipt ?? 'success', blockNumber: 5n };
    },
    rescueContracts: { 42161: { rescue: RESCUE, claim: CLAIM } },
    changePubKey: async (account, slot) => {
      log.push(`changePubKey ${account} ${slot}`);
      return 'Success';
    },
  };
  return { deps, log };
}

const deposit: GatewayCall = { fn: 'deposit', to: WALLET, route: 0, assetIndex: 3, symbol: 'USDC', amount: '25.000000' };

describe('running a gateway call', () => {
  it.each<[string, number | null, string[]]>([
    ['on another chain', 42161, ['switch 1', 'deposit ["25.000000","USDC",0,"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"] on 1', 'wait on 1']],
    ['without a known chain', null, ['switch 1', 'deposit ["25.000000","USDC",0,"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"] on 1', 'wait on 1']],
    ['already on the L1', 1, ['deposit ["25.000000","USDC",0,"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"] on 1', 'wait on 1']],
  ])('moves a wallet %s to the L1 before a write, then waits for the receipt', async (_name, chain, steps) => {
    const { deps, log } = setup({ chain });
    expect(await runGatewayCall(deposit, deps)).toEqual({ transactionHash: HASH, status: 'success', blockNumber: 5n });
    expect(log).toEqual(steps);
  });

  it("switches a rescue to its chosen chain, pauses 1,000 ms, and calls that chain's rescue contract with its claim contract", async () => {
    const { deps, log } = setup();
    await runGatewayCall({ fn: 'rescueTokens', chainId: 42161, token: WALLET, recipient: WALLET }, deps);
    expect(log).toEqual([
      'switch 42161',
      'sleep 1000',
      `rescueTokens [{"chainId":42161,"rescue":"${RESCUE}","recipient":"${WALLET}","token":"${WALLET}","claim":"${CLAIM}"}] on 42161`,
      'wait on 42161',
    ]);
  });

  it('refuses a rescue on a chain without a configured rescue contract before the wallet is touched', async () => {
    const { deps, log } = setup();
    await expect(runGatewayCall({ fn: 'rescueTokens', chainId: 8453, token: WALLET, recipient: WALLET }, deps)).rejects.toThrow(NO_RESCUE_CONTRACT);
    expect(log).toEqual([]);
  });

  it('reports a write mined as reverted as a failure', async () => {
    const { deps } = setup({ receipt: 'reverted' });
    await expect(runGatewayCall({ fn: 'cancelAllOrders', accountIndex: 7 }, deps)).rejects.toThrow('Transaction reverted on L1');
  });

  it('reads without touching the wallet, and hands changePubKey to the key flow', async () => {
    const { deps, log } = setup({ chain: 42161 });
    expect(await runGatewayCall({ fn: 'read', name: 'USDC_ASSET_INDEX', args: [] }, deps)).toBe(3);
    expect(await runGatewayCall({ fn: 'changePubKey', accountIndex: 7, apiKeyIndex: 5 }, deps)).toBe('Success');
    expect(log).toEqual(['read USDC_ASSET_INDEX', 'changePubKey 7 5']);
  });
});

describe('writes tried as a call first', () => {
  const chain = { id: 1, name: 'Ethereum', nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: [] } } } as const;
  const REVERT_DATA = encodeErrorResult({ abi: [{ type: 'error', name: 'Error', inputs: [{ name: 'message', type: 'string' }] }], errorName: 'Error', args: ['Not permitted'] });

  function clients(reverts: boolean) {
    const methods: string[] = [];
    const request = async ({ method }: { method: string }) => {
      methods.push(method);
      if (method === 'eth_chainId') return '0x1';
      if (method === 'eth_call') {
        if (reverts) throw Object.assign(new Error('execution reverted: Not permitted'), { code: 3, data: REVERT_DATA });
        return '0x';
      }
      if (method === 'eth_sendTransaction') return HASH;
      throw new Error(`unexpected ${method}`);
    };
    const reads = createPublicClient({ chain, transport: custom({ request }, { retryCount: 0 }) });
    const wallet = preflighted(createWalletClient({ account: WALLET, chain, transport: custom({ request }, { retryCount: 0 }) }), reads as never);
    const send = () => wallet.writeContract({ address: RESCUE, abi: RESCUE_ABI, functionName: 'rescueTokens', args: [WALLET, WALLET, CLAIM], gas: 500_000n, chain, account: WALLET });
    return { methods, send };
  }

  it("shows the contract's reason and never asks the wallet to sign a write that would revert", async () => {
    const { methods, send } = clients(true);
    const error = await send().catch((e: unknown) => e);
    expect(callErrorText('rescueTokens', error)).toBe(NOT_PERMITTED);
    expect(methods).not.toContain('eth_sendTransaction');
  });

  it('sends a write whose call goes through', async () => {
    const { methods, send } = clients(false);
    expect(await send()).toBe(HASH);
    expect(methods.filter((m) => m !== 'eth_chainId')).toEqual(['eth_call', 'eth_sendTransaction']);
  });
});
