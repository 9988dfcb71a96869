// The signing facade: 28 asynchronous operations over the signer module's global functions. Each
// takes one object, calls the module global of the same name (with a leading underscore) with
// positional arguments, and turns a module answer that carries `error` into a raised failure.

export type Int = number;
/** A whole number passed to the module as decimal text. */
export type DecimalInt = number | bigint | string;

export interface TxSigned {
  txInfo: string;
  txHash: string;
}

export interface WalletText {
  body: string;
}

export interface CreatedClient {
  pk: string;
  prv: string;
  body?: string;
}

export interface CreatedToken {
  token: string;
  deadline: number;
}

export interface IntegratorFees {
  accountIndex: Int;
  takerFee: Int;
  makerFee: Int;
}

export interface OrderFields {
  orderBookIndex: Int;
  clientOrderIndex: Int;
  baseAmount: DecimalInt;
  price: DecimalInt;
  isAsk: Int;
  orderType: Int;
  timeInForce: Int;
  reduceOnly: Int;
  triggerPrice: DecimalInt;
  orderExpiry: Int;
}

export interface SignCreateOrderArgs extends OrderFields {
  accountIndex: Int;
  nonce: Int;
  integratorFees?: IntegratorFees | null;
}

export interface SignCreateGroupedOrdersArgs {
  accountIndex: Int;
  groupingType: Int;
  orders: readonly OrderFields[];
  nonce: Int;
  integratorFees?: IntegratorFees | null;
}

type Memo = readonly number[] | Uint8Array;

export interface TransferFields {
  accountIndex: Int;
  nonce: Int;
  apiKeyIndex: Int;
  toAccountIndex: Int;
  assetId: Int;
  fromRouteType: Int;
  toRouteType: Int;
  assetAmount: Int;
  usdcFee: Int;
  memo?: Memo | null;
}

export interface ApproveIntegratorFields {
  accountIndex: Int;
  nonce: Int;
  apiKeyIndex: Int;
  integratorAccountIndex: Int;
  maxPerpsTakerFee: Int;
  maxPerpsMakerFee: Int;
  maxSpotTakerFee: Int;
  maxSpotMakerFee: Int;
  approvalExpiry: Int;
}

/** The facade's operations; every one takes a single object. */
export interface Signers {
  signCreateOrder(a: SignCreateOrderArgs): Promise<TxSigned>;
  signCreateGroupedOrders(a: SignCreateGroupedOrdersArgs): Promise<TxSigned>;
  signCancelOrder(a: { accountIndex: Int; marketId: Int; orderId: DecimalInt; nonce: Int }): Promise<TxSigned>;
  signCancelAllOrders(a: { accountIndex: Int; timeInForce: Int; time: Int; nonce: Int; marketId?: Int | null }): Promise<TxSigned>;
  signModifyOrder(a: {
    accountIndex: Int;
    marketId: Int;
    orderId: DecimalInt;
    baseAmount: Int;
    price: Int;
    triggerPrice: Int;
    nonce: Int;
  }): Promise<TxSigned>;
  signUpdateMargin(a: { accountIndex: Int; marketId: Int; usdcAmount: Int; direction: Int; nonce: Int }): Promise<TxSigned>;
  signUpdateLeverage(a: {
    accountIndex: Int;
    marketId: Int;
    initialMarginFraction: Int;
    marginMode: Int;
    nonce: Int;
  }): Promise<TxSigned>;
  signUpdateAccountConfig(a: { accountIndex: Int; accountTradingMode: Int; nonce: Int }): Promise<TxSigned>;
  signUpdateAccountAssetConfig(a: { accountIndex: Int; assetIndex: Int; assetMarginMode: Int; nonce: Int }): Promise<TxSigned>;
  signCreateSubAccount(a: { accountIndex: Int; nonce: Int }): Promise<TxSigned>;
  signCreatePublicPool(a: {
    accountIndex: Int;
    operatorFee: Int;
    initialTotalShares: Int;
    minOperatorShareRate: Int;
    nonce: Int;
  }): Promise<TxSigned>;
  signMintShares(a: { accountIndex: Int; publicPoolIndex: Int; shareAmount: DecimalInt; nonce: Int }): Promise<TxSigned>;
  signBurnShares(a: { accountIndex: Int; publicPoolIndex: Int; shareAmount: DecimalInt; nonce: Int }): Promise<TxSigned>;
  signUpdatePublicPool(a: {
    accountIndex: Int;
    publicPoolIndex: Int;
    status: Int;
    operatorFee: Int;
    minOperatorShareRate: Int;
    nonce: Int;
  }): Promise<TxSigned>;
  signStakeAssets(a: { accountIndex: Int; stakingPoolIndex: Int; shareAmount: DecimalInt; nonce: Int }): Promise<TxSigned>;
  signUnstakeAssets(a: { accountIndex: Int; stakingPoolIndex: Int; shareAmount: DecimalInt; nonce: Int }): Promise<TxSigned>;
  getTransferTransaction(a: TransferFields): Promise<WalletText>;
  signTransfer(a: TransferFields & { signature: string }): Promise<TxSigned>;
  getApproveIntegratorTransaction(a: ApproveIntegratorFields): Promise<WalletText>;
  signApproveIntegrator(a: ApproveIntegratorFields & { signature: string }): Promise<TxSigned>;
  signWithdraw(a: { accountIndex: Int; assetId: Int; routeType: Int; assetAmount: DecimalInt; nonce: Int }): Promise<TxSigned>;
  createClient(a: {
    seed: string;
    chainId: Int;
    accountIndex: Int;
    nonce: Int;
    apiKeyIndex: Int;
    skipNonce?: boolean;
  }): Promise<CreatedClient>;
  createAuthToken(a: { accountIndex: Int; apiKeyIndex: Int }): Promise<CreatedToken>;
  getChangePubKeyTransaction(a: { accountIndex: Int; nonce: Int; apiKeyIndex: Int }): Promise<WalletText & { pk?: string }>;
  getRevokePubKeyTransaction(a: { accountIndex: Int; nonce: Int; apiKeyIndex: Int }): Promise<WalletText>;
  signChangePubKey(a: { accountIndex: Int; signature: string; nonce: Int; apiKeyIndex: Int }): Promise<TxSigned>;
  signRevokePubKey(a: { accountIndex: Int; signature: string; nonce: Int; apiKeyIndex: Int }): Promise<TxSigned>;
  getAirdropAllocationMessage(a: { accountIndex: Int; allocations: string }): Promise<{ message: string }>;
}

export type SignerOperation = keyof Signers;

/** Where the module's globals live and how their answers become results. */
export interface SignerHooks {
  /** The object on which the module's globals are looked up at call time. */
  getWasm: () => object;
  /** Awaits what a module global returned (its answer object). */
  processWasmCall: (value: unknown) => Promise<unknown>;
  /** Raises an answer carrying `error`; passes any other answer through. */
  processWasmError: (result: unknown) => unknown;
  /** Resolves when the module is ready to answer. */
  waitForWasm: () => Promise<unknown>;
}

/** The cancel-all market index that means "every market". */
export const ALL_MARKETS = 255;

/** Decimal text of a whole number (the module parses these itself and rejects fractions). */
export function decimalText(value: DecimalInt): string {
  return typeof value === 'string' ? value : typeof value === 'bigint' ? value.toString() : numberText(value);
}

function numberText(value: number): string {
  // String(1e21) is "1e+21"; integers that large are not exact anyway, so let the module refuse them
  if (Number.isInteger(value) && Math.abs(value) < 1e21) return BigInt(value).toString();
  return String(value);
}

function orderValues(o: OrderFields): unknown[] {
  return [
    o.orderBookIndex,
    o.clientOrderIndex,
    decimalText(o.baseAmount),
    decimalText(o.price),
    o.isAsk,
    o.orderType,
    o.timeInForce,
    o.reduceOnly,
    decimalText(o.triggerPrice),
    o.orderExpiry,
  ];
}

function integratorValues(fees: IntegratorFees | null | undefined): unknown[] {
  return fees ? [fees.accountIndex, fees.takerFee, fees.makerFee] : [];
}

function memoValue(memo: Memo | null | undefined): number[] {
  return memo ? Array.from(memo) : [];
}

function transferValues(a: TransferFields): unknown[] {
  return [
    a.apiKeyIndex,
    a.toAccountIndex,
    a.assetId,
    a.fromRouteType,
    a.toRouteType,
    a.assetAmount,
    a.usdcFee,
    memoValue(a.memo),
  ];
}

function approveValues(a: ApproveIntegratorFields): unknown[] {
  return [
    a.apiKeyIndex,
    a.integratorAccountIndex,
    a.maxPerpsTakerFee,
    a.maxPerpsMakerFee,
    a.maxSpotTakerFee,
    a.maxSpotMakerFee,
    a.approvalExpiry,
  ];
}

/** The positional arguments each operation hands to its module global. */
export const SIGNER_ARGUMENTS: { [K in SignerOperation]: (a: Parameters<Signers[K]>[0]) => unknown[] } = {
  signCreateOrder: (a) => [a.accountIndex, ...orderValues(a), a.nonce, ...integratorValues(a.integratorFees)],
  signCreateGroupedOrders: (a) => [
    a.accountIndex,
    a.groupingType,
    a.orders.length,
    ...a.orders.flatMap(orderValues),
    a.nonce,
    ...integratorValues(a.integratorFees),
  ],
  signCancelOrder: (a) => [a.accountIndex, a.marketId, decimalText(a.orderId), a.nonce],
  signCancelAllOrders: (a) => [a.accountIndex, a.timeInForce, a.time, a.nonce, a.marketId ?? ALL_MARKETS],
  signModifyOrder: (a) => [a.accountIndex, a.marketId, decimalText(a.orderId), a.baseAmount, a.price, a.triggerPrice, a.nonce],
  signUpdateMargin: (a) => [a.accountIndex, a.marketId, a.usdcAmount, a.direction, a.nonce],
  signUpdateLeverage: (a) => [a.accountIndex, a.marketId, a.initialMarginFraction, a.marginMode, a.nonce],
  signUpdateAccountConfig: (a) => [a.accountIndex, a.accountTradingMode, a.nonce],
  signUpdateAccountAssetConfig: (a) => [a.accountIndex, a.assetIndex, a.assetMarginMode, a.nonce],
  signCreateSubAccount: (a) => [a.accountIndex, a.nonce],
  signCreatePublicPool: (a) => [a.accountIndex, a.operatorFee, a.initialTotalShares, a.minOperatorShareRate, a.nonce],
  signMintShares: (a) => [a.accountIndex, a.publicPoolIndex, decimalText(a.shareAmount), a.nonce],
  signBurnShares: (a) => [a.accountIndex, a.publicPoolIndex, decimalText(a.shareAmount), a.nonce],
  signUpdatePublicPool: (a) => [
    a.accountIndex,
    a.publicPoolIndex,
    a.status,
    a.operatorFee,
    a.minOperatorShareRate,
    a.nonce,
  ],
  signStakeAssets: (a) => [a.accountIndex, a.stakingPoolIndex, decimalText(a.shareAmount), a.nonce],
  signUnstakeAssets: (a) => [a.accountIndex, a.stakingPoolIndex, decimalText(a.shareAmount), a.nonce],
  getTransferTransaction: (a) => [a.accountIndex, a.nonce, ...transferValues(a)],
  signTransfer: (a) => [a.accountIndex, a.signature, a.nonce, ...transferValues(a)],
  getApproveIntegratorTransaction: (a) => [a.accountIndex, a.nonce, ...approveValues(a)],
  signApproveIntegrator: (a) => [a.accountIndex, a.signature, a.nonce, ...approveValues(a)],
  signWithdraw: (a) => [a.accountIndex, a.assetId, a.routeType, decimalText(a.assetAmount), a.nonce],
  createClient: (a) => [a.seed, a.chainId, a.accountIndex, a.nonce, a.apiKeyIndex, a.skipNonce ?? false],
  createAuthToken: (a) => [a.accountIndex, a.apiKeyIndex],
  getChangePubKeyTransaction: (a) => [a.accountIndex, a.nonce, a.apiKeyIndex],
  getRevokePubKeyTransaction: (a) => [a.accountIndex, a.nonce, a.apiKeyIndex],
  signChangePubKey: (a) => [a.accountIndex, a.signature, a.nonce, a.apiKeyIndex],
  signRevokePubKey: (a) => [a.accountIndex, a.signature, a.nonce, a.apiKeyIndex],
  getAirdropAllocationMessage: (a) => [a.accountIndex, a.allocations],
};

export const SIGNER_OPERATIONS = Object.keys(SIGNER_ARGUMENTS) as SignerOperation[];

/** Operations that wait until the module is ready before they call it. */
const WAITS_FOR_MODULE: ReadonlySet<SignerOperation> = new Set(['createAuthToken']);

function moduleGlobal(wasm: object, name: string): (...args: unknown[]) => unknown {
  const fn = (wasm as Record<string, unknown>)[name];
  if (typeof fn !== 'function') throw new Error(`Signer function ${name} is not available`);
  return fn as (...args: unknown[]) => unknown;
}

/** Builds the facade over the given hooks. */
export function createSigners(hooks: SignerHooks): Signers {
  const facade: Record<string, (a: never) => Promise<unknown>> = {};
  for (const name of SIGNER_OPERATIONS) {
    const toArgs = SIGNER_ARGUMENTS[name] as (a: unknown) => unknown[];
    facade[name] = async (a: unknown) => {
      if (WAITS_FOR_MODULE.has(name)) await hooks.waitForWasm();
      const fn = moduleGlobal(hooks.getWasm(), `_${name}`);
      const answer = await hooks.processWasmCall(fn(...toArgs(a)));
      return hooks.processWasmError(answer);
    };
  }
  return facade as unknown as Signers;
}

/** The module's failure answer: an object with an `error` text. */
export function moduleErrorOf(result: unknown): string | null {
  if (typeof result !== 'object' || result === null || !('error' in result)) return null;
  const error = (result as { error: unknown }).error;
  if (error === undefined || error === null) return null;
  return typeof error === 'string' ? error : String(error);
}
