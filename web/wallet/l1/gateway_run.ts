// Running one checked call of the L1 contract page: reads straight through the contract operations;
// writes after the wallet has been moved to the write's chain (a rescue's chosen chain, then a
// 1,000 ms pause), each naming its chain, then waited for until mined. The services come in as
// arguments so that tests drive the order of events with fakes.
import type { Hex, PublicClient, WalletClient } from 'viem';
import { REVERTED_ON_L1 } from '../keys';
import { methodNotImplemented, writeChain, type GatewayCall } from './gateway_model';
import type { L1Operations } from './operations';

export const RESCUE_SWITCH_PAUSE_MS = 1_000;
export const NO_RESCUE_CONTRACT = 'No rescue contract on this chain';

export interface GatewayRunDeps {
  ops: Pick<
    L1Operations,
    | 'readRollup'
    | 'addressToAccountIndex'
    | 'getPendingBalance'
    | 'deposit'
    | 'withdraw'
    | 'withdrawPendingBalance'
    | 'burnShares'
    | 'cancelAllOrders'
    | 'createOrder'
    | 'rescueTokens'
    | 'contracts'
  >;
  /** the wallet's chain now (null: none) */
  walletChain: () => number | null;
  switchChain: (chainId: number) => Promise<void>;
  sleep: (ms: number) => Promise<void>;
  waitTx: (hash: Hex, chainId: number) => Promise<{ status: 'success' | 'reverted'; blockNumber: bigint }>;
  rescueContracts: Readonly<Record<number, { rescue: Hex; claim: Hex } | undefined>>;
  /** Generates a key for the slot and registers it through L1: "Success" for the session slot, else the new private key. */
  changePubKey: (accountIndex: number, apiKeyIndex: number) => Promise<string>;
}

export interface WriteResult {
  transactionHash: Hex;
  status: 'success';
  blockNumber: bigint;
}

export async function runGatewayCall(call: GatewayCall, d: GatewayRunDeps): Promise<unknown> {
  switch (call.fn) {
    case 'read':
      return d.ops.readRollup(call.name as Parameters<L1Operations['readRollup']>[0], call.args);
    case 'addressToAccountIndex':
      return d.ops.addressToAccountIndex(call.address);
    case 'getPendingBalance':
      return d.ops.getPendingBalance(call.assetIndex, call.owner);
    case 'changePubKey':
      // the key flow moves the wallet to the L1 itself before it signs
      return d.changePubKey(call.accountIndex, call.apiKeyIndex);
    default:
      return write(call, d);
  }
}

async function write(call: GatewayCall, d: GatewayRunDeps): Promise<WriteResult> {
  const chainId = writeChain(call, d.ops.contracts().chainId);
  const rescue = call.fn === 'rescueTokens' ? d.rescueContracts[chainId] : undefined;
  if (call.fn === 'rescueTokens' && !rescue) throw new Error(NO_RESCUE_CONTRACT);
  if (d.walletChain() !== chainId) await d.switchChain(chainId);
  if (call.fn === 'rescueTokens') await d.sleep(RESCUE_SWITCH_PAUSE_MS);
  const hash = await send(call, d, rescue);
  const receipt = await d.waitTx(hash, chainId);
  if (receipt.status !== 'success') throw new Error(REVERTED_ON_L1);
  return { transactionHash: hash, status: 'success', blockNumber: receipt.blockNumber };
}

function send(call: GatewayCall, d: GatewayRunDeps, rescue: { rescue: Hex; claim: Hex } | undefined): Promise<Hex> {
  switch (call.fn) {
    case 'deposit':
      return d.ops.deposit(call.amount, call.symbol, call.route, call.to);
    case 'withdraw':
      return d.ops.withdraw(call.amount, call.assetIndex, call.route, call.accountIndex);
    case 'withdrawPendingBalance':
      return d.ops.withdrawPendingBalance(call.amount, call.assetIndex, call.owner);
    case 'burnShares':
      return d.ops.burnShares({ accountIndex: call.accountIndex, publicPoolIndex: call.publicPoolIndex, shareAmount: call.shareAmount });
    case 'cancelAllOrders':
      return d.ops.cancelAllOrders(call.accountIndex);
    case 'createOrder':
      return d.ops.createOrder({ accountIndex: call.accountIndex, marketIndex: call.marketIndex, baseAmount: call.baseAmount, price: call.price, isAsk: call.isAsk, orderType: call.orderType });
    case 'rescueTokens':
      return d.ops.rescueTokens({ chainId: call.chainId, rescue: rescue!.rescue, recipient: call.recipient, token: call.token, claim: rescue!.claim });
    default:
      throw new Error(methodNotImplemented(call.fn));
  }
}

type WriteParams = Parameters<WalletClient['writeContract']>[0];

/** A wallet client whose contract writes are simulated on the public client first. */
export function preflighted(client: WalletClient, reads: PublicClient): WalletClient {
  return {
    ...client,
    writeContract: async (params: WriteParams) => {
      const { chain: _chain, ...call } = params as WriteParams & { chain?: unknown };
      await reads.simulateContract(call as Parameters<PublicClient['simulateContract']>[0]);
      return client.writeContract(params);
    },
  } as WalletClient;
}
