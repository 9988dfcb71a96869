// Typed calls of the exchange's L1 contracts: reads through the public client, writes through the
// wallet client on the exchange's L1 chain (named in every write: a wallet left on another chain is
// refused by the client, never used), L1 requests to the messaging contract when the exchange names one.
import { formatUnits, parseUnits, type Abi, type Chain, type Hex, type PublicClient, type WalletClient } from 'viem';
import type { AssetMeta, L1Info } from '../../core/state/types';
import { ERC20_ABI, MESSAGING_ABI, RESCUE_ABI, ROLLUP_ABI, type RollupRead } from './abis';

export const NO_L1_ADDRESSES = 'No l1 addresses';
export const NO_L1_NETWORK = 'No l1 network';
export const NO_WALLET_CLIENT_FOR_SIGNING = 'No wallet client available for signed transactions';
export const NO_WALLET_CONNECTED = 'No wallet connected';
export const NO_USER_ACCOUNT_INDEX = 'No user account index';
export const missingAssetMeta = (id: number) => `Missing asset meta for asset ${id}`;
export const assetNotFound = (id: number | string) => `Asset with id ${id} not found`;

/** The usual multicall address; the testbed sets its code there too. */
export const MULTICALL3_ADDRESS: Hex = '0xcA11bde05977b3631167028862bE2a173976CA11';

export const NATIVE_ASSET_INDEX = 1;
export const USDC_ASSET_INDEX = 3;
export const ROUTE_PERPS = 0;
export const ROUTE_SPOT = 1;

/** Rollup reads answered without a call. */
export const FIXED_ACCOUNT_INDEXES = { INSURANCE_FUND_OPERATOR_ACCOUNT_INDEX: 1, TREASURY_ACCOUNT_INDEX: 0 } as const;

export interface L1Contracts {
  chainId: number;
  rollup: Hex;
  usdc: Hex;
  /** null: L1 requests go to the rollup contract */
  messaging: Hex | null;
}

const isAddress = (a: unknown): a is Hex => typeof a === 'string' && /^0x[0-9a-fA-F]{40}$/.test(a);

/** The contracts and chain of the L1 information; throws the client error texts. */
export function l1Contracts(info: L1Info | null | undefined): L1Contracts {
  const entries = info?.contract_addresses ?? [];
  if (!entries.length) throw new Error(NO_L1_ADDRESSES);
  const chainId = Number(info?.l1_providers?.[0]?.chainId);
  if (!Number.isSafeInteger(chainId) || chainId <= 0) throw new Error(NO_L1_NETWORK);
  const named = (name: string) => {
    const address = entries.find((c) => c.name === name)?.address;
    return isAddress(address) ? address : null;
  };
  const rollup = named('ZkQuarvelContract');
  if (!rollup) throw new Error('No Address For ZkQuarvelContract');
  const usdc = named('USDCContract');
  if (!usdc) throw new Error('No Address For USDCContract');
  return { chainId, rollup, usdc, messaging: named('L1CoreMessagingContract') };
}

export interface L1OperationDeps {
  info(): L1Info | null | undefined;
  /** the public client of a chain (fails with "No public client available") */
  publicClient(chainId: number): PublicClient | Promise<PublicClient>;
  /** the wallet client of a chain (throws when no wallet can sign) */
  walletClient(chainId: number): Promise<WalletClient>;
  chain(chainId: number): Chain | null | Promise<Chain | null>;
  /** the wallet address, or empty */
  address(): string;
  /** the selected account index, or null */
  accountIndex(): number | null;
  assets(): Readonly<Record<number, AssetMeta | undefined>>;
}

export interface CreateOrderArgs {
  accountIndex: number;
  marketIndex: number;
  baseAmount: number | bigint;
  price: number | bigint;
  isAsk: number;
  orderType: number;
}

export type L1Operations = ReturnType<typeof createL1Operations>;

export function createL1Operations(deps: L1OperationDeps) {
  const contracts = () => l1Contracts(deps.info());
  const reads = async () => deps.publicClient(contracts().chainId);
  const wallet = (): Hex => {
    const a = deps.address();
    if (!isAddress(a)) throw new Error(NO_WALLET_CONNECTED);
    return a;
  };
  const account = (given?: number) => {
    const index = given ?? deps.accountIndex();
    if (index === null || index === undefined) throw new Error(NO_USER_ACCOUNT_INDEX);
    return index;
  };
  const meta = (id: number) => {
    const m = deps.assets()[id];
    if (!m) throw new Error(missingAssetMeta(id));
    return m;
  };
  const bySymbol = (symbol: string) => {
    const m = Object.values(deps.assets()).find((a) => a?.symbol === symbol);
    if (!m) throw new Error(assetNotFound(symbol));
    return m;
  };

  /** One write on a chain, with the wallet's client for that chain. */
  async function write(chainId: number, call: { address: Hex; abi: Abi; functionName: string; args: readonly unknown[]; value?: bigint; gas?: bigint }): Promise<Hex> {
    let client: WalletClient;
    try {
      client = await deps.walletClient(chainId);
    } catch (error) {
      if (error instanceof Error && /No wallet client available/.test(error.message)) throw new Error(NO_WALLET_CLIENT_FOR_SIGNING, { cause: error });
      throw error;
    }
    const chain = (await deps.chain(chainId)) ?? client.chain;
    if (!chain) throw new Error(NO_L1_NETWORK);
    return client.writeContract({ ...call, chain, account: client.account ?? wallet() } as Parameters<WalletClient['writeContract']>[0]);
  }

  /** The contract that takes the five L1 requests. */
  const requestTarget = () => {
    const c = contracts();
    return c.messaging ? { address: c.messaging, abi: MESSAGING_ABI as Abi } : { address: c.rollup, abi: ROLLUP_ABI as Abi };
  };
  const request = (functionName: string, args: readonly unknown[]) => write(contracts().chainId, { ...requestTarget(), functionName, args });

  return {
    contracts,

    async getPendingBalance(assetId: number, owner?: string): Promise<bigint> {
      const c = contracts();
      return (await reads()).readContract({ address: c.rollup, abi: ROLLUP_ABI, functionName: 'getPendingBalance', args: [(owner as Hex | undefined) ?? wallet(), assetId] });
    },

    /** Pending balances of several assets in one multicall: decimal texts in each asset's size decimals. */
    async getPendingBalances(assetIds: readonly number[], owner?: string): Promise<Record<number, string>> {
      const c = contracts();
      const who = (owner as Hex | undefined) ?? wallet();
      const metas = assetIds.map(meta);
      if (!assetIds.length) return {};
      const results = await (await reads()).multicall({
        allowFailure: false,
        multicallAddress: MULTICALL3_ADDRESS,
        contracts: assetIds.map((id) => ({ address: c.rollup, abi: ROLLUP_ABI, functionName: 'getPendingBalance' as const, args: [who, id] as const })),
      });
      return Object.fromEntries(assetIds.map((id, i) => [id, formatUnits(results[i] as bigint, metas[i]!.size_decimals)]));
    },

    async addressToAccountIndex(address: string): Promise<number> {
      const c = contracts();
      return Number(await (await reads()).readContract({ address: c.rollup, abi: ROLLUP_ABI, functionName: 'addressToAccountIndex', args: [address as Hex] }));
    },

    /** A rollup constant or counter; the two fixed account indexes without a call. */
    async readRollup(name: RollupRead | keyof typeof FIXED_ACCOUNT_INDEXES, args: readonly unknown[] = []): Promise<unknown> {
      if (name in FIXED_ACCOUNT_INDEXES) return FIXED_ACCOUNT_INDEXES[name as keyof typeof FIXED_ACCOUNT_INDEXES];
      const c = contracts();
      return (await reads()).readContract({ address: c.rollup, abi: ROLLUP_ABI as Abi, functionName: name, args } as Parameters<PublicClient['readContract']>[0]);
    },

    /** Deposits an amount (text, in the token's L1 decimals) of an asset; ETH goes as value. */
    async deposit(amount: string, symbol: string, route?: number, recipient?: string): Promise<Hex> {
      const c = contracts();
      const asset = bySymbol(symbol);
      const value = parseUnits(amount, asset.l1_decimals);
      const id = asset.asset_id;
      const routeType = route ?? (id === USDC_ASSET_INDEX ? ROUTE_PERPS : ROUTE_SPOT);
      const to = (recipient as Hex | undefined) ?? wallet();
      return write(c.chainId, { address: c.rollup, abi: ROLLUP_ABI, functionName: 'deposit', args: [to, id, routeType, value], ...(id === NATIVE_ASSET_INDEX ? { value } : {}) });
    },

    /** A withdrawal request; the amount is text in the asset's size decimals. */
    async withdraw(amount: string, assetId: number, route: number, accountIndex?: number): Promise<Hex> {
      const base = parseUnits(amount, meta(assetId).size_decimals);
      return request('withdraw', [account(accountIndex), assetId, route, base]);
    },

    /** Takes a pending balance out to its owner; the amount is text in the asset's size decimals. */
    async withdrawPendingBalance(amount: string, assetId: number, owner?: string): Promise<Hex> {
      const c = contracts();
      const base = parseUnits(amount, meta(assetId).size_decimals);
      return write(c.chainId, { address: c.rollup, abi: ROLLUP_ABI, functionName: 'withdrawPendingBalance', args: [(owner as Hex | undefined) ?? wallet(), assetId, base] });
    },

    changePubKey: async (a: { accountIndex: number; apiKeyIndex: number; pubKey: Hex }) => request('changePubKey', [a.accountIndex, a.apiKeyIndex, a.pubKey]),
    burnShares: async (a: { accountIndex: number; publicPoolIndex: number; shareAmount: number | bigint }) => request('burnShares', [a.accountIndex, a.publicPoolIndex, BigInt(a.shareAmount)]),
    cancelAllOrders: async (accountIndex?: number) => request('cancelAllOrders', [account(accountIndex)]),
    createOrder: async (a: CreateOrderArgs) => request('createOrder', [a.accountIndex, BigInt(a.marketIndex), Number(a.baseAmount), Number(a.price), a.isAsk, a.orderType]),

    async transferERC20(a: { token: string; to: string; amount: bigint; maxAmount: bigint }): Promise<Hex> {
      const c = contracts();
      return write(c.chainId, { address: c.rollup, abi: ROLLUP_ABI, functionName: 'transferERC20', args: [a.token, a.to, a.amount, a.maxAmount] });
    },

    /** Gas estimate of changePubKey from the wallet, for the gas check. */
    async estimateChangePubKeyGas(accountIndex: number, apiKeyIndex: number, pubKey: Hex): Promise<bigint> {
      const t = requestTarget();
      return (await reads()).estimateContractGas({ ...t, functionName: 'changePubKey', args: [accountIndex, apiKeyIndex, pubKey], account: wallet() } as Parameters<PublicClient['estimateContractGas']>[0]);
    },

    // ERC-20 tokens on the L1

    allowance: async (token: Hex, owner: Hex, spender: Hex) => (await reads()).readContract({ address: token, abi: ERC20_ABI, functionName: 'allowance', args: [owner, spender] }),
    balanceOf: async (token: Hex, who: Hex) => (await reads()).readContract({ address: token, abi: ERC20_ABI, functionName: 'balanceOf', args: [who] }),
    nonces: async (token: Hex, owner: Hex) => (await reads()).readContract({ address: token, abi: ERC20_ABI, functionName: 'nonces', args: [owner] }),
    approve: async (token: Hex, spender: Hex, amount: bigint) => write(contracts().chainId, { address: token, abi: ERC20_ABI, functionName: 'approve', args: [spender, amount] }),
    transfer: async (token: Hex, to: Hex, amount: bigint, chainId = contracts().chainId) => write(chainId, { address: token, abi: ERC20_ABI, functionName: 'transfer', args: [to, amount] }),

    /** The rescue contract of a chain: moves tokens stranded at the exchange's address to the claim contract. */
    rescueTokens: async (a: { chainId: number; rescue: Hex; recipient: Hex; token: Hex; claim: Hex }) =>
      write(a.chainId, { address: a.rescue, abi: RESCUE_ABI, functionName: 'rescueTokens', args: [a.recipient, a.token, a.claim], gas: RESCUE_GAS }),
  };
}

/** Gas limit of rescueTokens. */
export const RESCUE_GAS = 500_000n;
