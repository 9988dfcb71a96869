import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { describe, expect, it, vi } from 'vitest';
import { createSigners, SIGNER_OPERATIONS, type SignerOperation, type Signers } from './signer_facade';
import { createPageSignerLoader, pageSignerHooks, type SignerRuntimeLike } from './signer_loader';

const wasmDir = new URL('../../../build/signer/wasm/', import.meta.url);
const haveModule = existsSync(new URL('signer.wasm', wasmDir)) && existsSync(new URL('signer-runtime.js', wasmDir));

const ACCOUNT = 12;
const KEY = 4;
const CHAIN = 304;
const SEED = '7c'.repeat(32);

interface Harness {
  signers: Signers;
  calls: Map<string, unknown[][]>;
  fetches: string[];
  capture: ReturnType<typeof vi.fn>;
  load: () => Promise<unknown>;
}

/** A page facade over a real module instance whose globals live on their own object. */
async function harness(): Promise<Harness> {
  const { SignerRuntime } = (await import(/* @vite-ignore */ new URL('signer-runtime.js', wasmDir).href)) as {
    SignerRuntime: new (o: object) => SignerRuntimeLike & { target: Record<string, (...a: unknown[]) => unknown> };
  };
  const bytes = await readFile(new URL('signer.wasm', wasmDir));
  const runtime = new SignerRuntime({ target: {}, console: { log() {}, error() {} } });
  const calls = new Map<string, unknown[][]>();
  const fetches: string[] = [];
  const recording = new Proxy({} as Record<string, unknown>, {
    get(_, name: string) {
      const fn = runtime.target[name];
      if (typeof fn !== 'function') return fn;
      return (...args: unknown[]) => {
        calls.set(name, [...(calls.get(name) ?? []), args]);
        return fn(...args);
      };
    },
  });
  const loader = createPageSignerLoader({
    createRuntime: () => runtime,
    moduleUrl: '/signer/signer.wasm',
    fetch: async (url) => {
      fetches.push(url);
      return new Response(bytes, { headers: { 'content-type': 'application/wasm' } });
    },
  });
  const capture = vi.fn();
  const signers = createSigners(
    pageSignerHooks({ loader, capture, isReadOnlySession: () => false, getWindow: () => recording }),
  );
  return { signers, calls, fetches, capture, load: () => loader.load() };
}

const EXPIRY = Date.now() + 7 * 24 * 3600 * 1000;
const POOL = 140737488355330;
const order = { orderBookIndex: 0, clientOrderIndex: 1, baseAmount: 100, price: 320000, isAsk: 0, orderType: 0, timeInForce: 1, reduceOnly: 0, triggerPrice: 0, orderExpiry: -1 };
const child = (orderType: number, triggerPrice: number, clientOrderIndex: number) => ({
  orderBookIndex: 0,
  clientOrderIndex,
  baseAmount: 0,
  price: triggerPrice,
  isAsk: 1,
  orderType,
  timeInForce: 0,
  reduceOnly: 1,
  triggerPrice,
  orderExpiry: EXPIRY,
});
const transfer = { accountIndex: ACCOUNT, nonce: 9, apiKeyIndex: KEY, toAccountIndex: 13, assetId: 3, fromRouteType: 0, toRouteType: 0, assetAmount: 1_000_000, usdcFee: 0 };
const approve = { accountIndex: ACCOUNT, nonce: 10, apiKeyIndex: KEY, integratorAccountIndex: 20, maxPerpsTakerFee: 100, maxPerpsMakerFee: 50, maxSpotTakerFee: 100, maxSpotMakerFee: 50, approvalExpiry: EXPIRY };
const WALLET_SIGNATURE = '0x' + 'aa'.repeat(65);

/** One valid call of every signing and text operation, with the module values it must produce. */
const CASES: { op: SignerOperation; args: object; moduleArgs?: unknown[] }[] = [
  {
    op: 'signCreateOrder',
    args: { accountIndex: ACCOUNT, ...order, nonce: 1 },
    moduleArgs: [ACCOUNT, 0, 1, '100', '320000', 0, 0, 1, 0, '0', -1, 1],
  },
  {
    op: 'signCreateOrder',
    args: { accountIndex: ACCOUNT, ...order, nonce: 2, integratorFees: { accountIndex: 20, takerFee: 30, makerFee: 10 } },
    moduleArgs: [ACCOUNT, 0, 1, '100', '320000', 0, 0, 1, 0, '0', -1, 2, 20, 30, 10],
  },
  {
    op: 'signCreateGroupedOrders',
    args: {
      accountIndex: ACCOUNT,
      groupingType: 3,
      orders: [{ ...order, orderExpiry: EXPIRY }, child(2, 300000, 2), child(4, 340000, 3)],
      nonce: 3,
    },
  },
  { op: 'signCancelOrder', args: { accountIndex: ACCOUNT, marketId: 0, orderId: 281474976710700n, nonce: 4 }, moduleArgs: [ACCOUNT, 0, '281474976710700', 4] },
  { op: 'signCancelAllOrders', args: { accountIndex: ACCOUNT, timeInForce: 0, time: 0, nonce: 5 }, moduleArgs: [ACCOUNT, 0, 0, 5, 255] },
  { op: 'signCancelAllOrders', args: { accountIndex: ACCOUNT, timeInForce: 0, time: 0, nonce: 6, marketId: 1 }, moduleArgs: [ACCOUNT, 0, 0, 6, 1] },
  { op: 'signModifyOrder', args: { accountIndex: ACCOUNT, marketId: 0, orderId: 5, baseAmount: 100, price: 320000, triggerPrice: 0, nonce: 7 }, moduleArgs: [ACCOUNT, 0, '5', 100, 320000, 0, 7] },
  { op: 'signUpdateMargin', args: { accountIndex: ACCOUNT, marketId: 0, usdcAmount: 1_000_000, direction: 0, nonce: 8 } },
  { op: 'signUpdateLeverage', args: { accountIndex: ACCOUNT, marketId: 0, initialMarginFraction: 1000, marginMode: 0, nonce: 8 } },
  { op: 'signUpdateAccountConfig', args: { accountIndex: ACCOUNT, accountTradingMode: 1, nonce: 8 } },
  { op: 'signUpdateAccountAssetConfig', args: { accountIndex: ACCOUNT, assetIndex: 3, assetMarginMode: 0, nonce: 8 } },
  { op: 'signCreateSubAccount', args: { accountIndex: ACCOUNT, nonce: 8 } },
  { op: 'signCreatePublicPool', args: { accountIndex: ACCOUNT, operatorFee: 100, initialTotalShares: 1_000_000_000, minOperatorShareRate: 100, nonce: 8 } },
  { op: 'signMintShares', args: { accountIndex: ACCOUNT, publicPoolIndex: POOL, shareAmount: 1000, nonce: 8 }, moduleArgs: [ACCOUNT, POOL, '1000', 8] },
  { op: 'signBurnShares', args: { accountIndex: ACCOUNT, publicPoolIndex: POOL, shareAmount: '1000', nonce: 8 } },
  { op: 'signUpdatePublicPool', args: { accountIndex: ACCOUNT, publicPoolIndex: POOL, status: 0, operatorFee: 100, minOperatorShareRate: 100, nonce: 8 } },
  { op: 'signStakeAssets', args: { accountIndex: ACCOUNT, stakingPoolIndex: POOL, shareAmount: 1000, nonce: 8 } },
  { op: 'signUnstakeAssets', args: { accountIndex: ACCOUNT, stakingPoolIndex: POOL, shareAmount: 1000, nonce: 8 } },
  { op: 'getTransferTransaction', args: transfer, moduleArgs: [ACCOUNT, 9, KEY, 13, 3, 0, 0, 1_000_000, 0, []] },
  { op: 'signTransfer', args: { ...transfer, signature: WALLET_SIGNATURE, memo: [1, 2, 3] }, moduleArgs: [ACCOUNT, WALLET_SIGNATURE, 9, KEY, 13, 3, 0, 0, 1_000_000, 0, [1, 2, 3]] },
  { op: 'getApproveIntegratorTransaction', args: approve },
  { op: 'signApproveIntegrator', args: { ...approve, signature: WALLET_SIGNATURE } },
  { op: 'signWithdraw', args: { accountIndex: ACCOUNT, assetId: 3, routeType: 0, assetAmount: 1_000_000, nonce: 11 }, moduleArgs: [ACCOUNT, 3, 0, '1000000', 11] },
  { op: 'createAuthToken', args: { accountIndex: ACCOUNT, apiKeyIndex: KEY } },
  { op: 'getChangePubKeyTransaction', args: { accountIndex: ACCOUNT, nonce: 0, apiKeyIndex: KEY } },
  { op: 'getRevokePubKeyTransaction', args: { accountIndex: ACCOUNT, nonce: 0, apiKeyIndex: KEY } },
  { op: 'signChangePubKey', args: { accountIndex: ACCOUNT, signature: WALLET_SIGNATURE, nonce: 0, apiKeyIndex: KEY } },
  { op: 'signRevokePubKey', args: { accountIndex: ACCOUNT, signature: WALLET_SIGNATURE, nonce: 0, apiKeyIndex: KEY } },
  { op: 'getAirdropAllocationMessage', args: { accountIndex: ACCOUNT, allocations: '[]' } },
];

describe.skipIf(!haveModule)('signing facade on the signer module', () => {
  it('loads the module once for concurrent first needs', async () => {
    const h = await harness();
    const token = h.signers.createAuthToken({ accountIndex: ACCOUNT, apiKeyIndex: KEY });
    const [a, b] = await Promise.all([h.load(), h.load()]);
    expect(a).toBe(b);
    await h.signers.createClient({ seed: SEED, chainId: CHAIN, accountIndex: ACCOUNT, nonce: 0, apiKeyIndex: KEY });
    // the token waited for readiness; the client exists by then, so it is made
    expect((await token).token).toMatch(new RegExp(`^\\d+:${ACCOUNT}:${KEY}:[0-9a-f]{160}$`));
    expect(h.fetches).toEqual(['/signer/signer.wasm']);
  });

  it('covers every operation of the facade', () => {
    expect(new Set(CASES.map((c) => c.op))).toEqual(new Set(SIGNER_OPERATIONS.filter((op) => op !== 'createClient')));
    expect(SIGNER_OPERATIONS).toHaveLength(28);
  });

  it('signs every operation without an argument error, with the module arguments in order', async () => {
    const h = await harness();
    await h.load();
    const created = await h.signers.createClient({ seed: SEED, chainId: CHAIN, accountIndex: ACCOUNT, nonce: 0, apiKeyIndex: KEY, skipNonce: true });
    expect(created.pk).toMatch(/^[0-9a-f]{80}$/);
    expect(h.calls.get('_createClient')?.[0]).toEqual([SEED, CHAIN, ACCOUNT, 0, KEY, true]);
    for (const { op, args, moduleArgs } of CASES) {
      h.calls.clear();
      const result = (await (h.signers[op] as (a: object) => Promise<Record<string, unknown>>)(args).catch((e: Error) => ({ failed: e.message }))) as Record<string, unknown>;
      expect({ op, result }).not.toHaveProperty('result.failed');
      if (op.startsWith('sign')) expect(result.txHash, op).toMatch(/^[0-9a-f]{80}$/);
      if (moduleArgs) expect(h.calls.get(`_${op}`)?.[0], op).toEqual(moduleArgs);
    }
    expect(h.capture).not.toHaveBeenCalled();
  });

  it('passes three grouped orders as their count and thirty values before the nonce', async () => {
    const h = await harness();
    await h.load();
    await h.signers.createClient({ seed: SEED, chainId: CHAIN, accountIndex: ACCOUNT, nonce: 0, apiKeyIndex: KEY });
    const grouped = CASES.find((c) => c.op === 'signCreateGroupedOrders')!;
    const signed = await h.signers.signCreateGroupedOrders(grouped.args as Parameters<Signers['signCreateGroupedOrders']>[0]);
    const args = h.calls.get('_signCreateGroupedOrders')![0];
    expect(args.slice(0, 3)).toEqual([ACCOUNT, 3, 3]);
    expect(args).toHaveLength(3 + 30 + 1);
    expect(args.slice(3, 13)).toEqual([0, 1, '100', '320000', 0, 0, 1, 0, '0', EXPIRY]);
    expect(args[33]).toBe(3);
    expect(JSON.parse(signed.txInfo).Orders).toHaveLength(3);
    // without a market the cancel-all transaction carries no market attribute
    const cancelAll = await h.signers.signCancelAllOrders({ accountIndex: ACCOUNT, timeInForce: 0, time: 0, nonce: 4 });
    expect(JSON.parse(cancelAll.txInfo).L2TxAttributes).toBeNull();
  });

  it('raises and reports a module error, and a missing global', async () => {
    const h = await harness();
    await h.load();
    await expect(h.signers.signCreateOrder({ accountIndex: 7, ...order, nonce: 1 })).rejects.toThrow(
      'client is not created for the account index 7',
    );
    expect(h.capture).toHaveBeenCalledTimes(1);
    const [error, context] = h.capture.mock.calls[0];
    expect(error).toBeInstanceOf(Error);
    expect(context).toEqual({ tags: { error: 'client is not created for the account index 7' } });

    await h.signers.createClient({ seed: SEED, chainId: CHAIN, accountIndex: ACCOUNT, nonce: 0, apiKeyIndex: KEY });
    await expect(h.signers.signCreateOrder({ accountIndex: ACCOUNT, ...order, price: '12.5', nonce: 1 })).rejects.toThrow(
      'price is not an integer',
    );
  });

  it('fails an operation before the module is loaded', async () => {
    const h = await harness();
    await expect(h.signers.signCreateSubAccount({ accountIndex: ACCOUNT, nonce: 1 })).rejects.toThrow(/_signCreateSubAccount/);
  });
});
