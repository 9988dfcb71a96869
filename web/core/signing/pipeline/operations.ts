// The pipeline's operations: one per transaction the page or the strategy worker sends. Argument
// objects carry the signing facade's fields without the nonce, which the pipeline adds.
import { core } from '../../init/init_common_package';
import type { Order, QrvLeaseResult, ResultCode, SendTxResult, Transaction } from '../../rest';
import { isTxTimeoutError } from '../../errors/errors';
import type { ApproveIntegratorFields, OrderFields, SignCreateOrderArgs, Signers, TransferFields, TxSigned } from '../signer_facade';
import { nextClientOrderIndex } from './client_order_index';
import type { ArgsOf } from './operation_types';
import { sendAndConfirmTx, sendWithoutConfirmation } from './confirm';
import { getNextNonce } from './nonces';
import { signAndConfirm } from './resign';
import { multipart, orderApi, sessionApiKeyIndex, signers } from './services';
import { StrategyOrderKind, TxType } from './tx_kinds';

export const FAILED_TO_SIGN_MESSAGE = 'Failed to sign message';
export const INVALID_TRANSFER_MEMO = 'Invalid transfer memo';
export const INVALID_TARGET_ADDRESS = 'Invalid target address';
export const MEMO_BYTES = 32;

/** Has the wallet sign a text; answers the signature. */
export type SignMessage = (message: string) => Promise<string>;

// ---- orders -----------------------------------------------------------------------------------

/** An order as every order path hands it over (sizes and prices in exchange integers). */
export type OrderRequest = Omit<SignCreateOrderArgs, 'nonce' | 'clientOrderIndex'> & {
  /** Assigned by the pipeline when absent. */
  clientOrderIndex?: number | null;
  strategyOrderKind?: number;
};

export async function sendCreateOrder(request: OrderRequest): Promise<Transaction> {
  const { clientOrderIndex, strategyOrderKind, ...fields } = request;
  const index = clientOrderIndex ?? (await nextClientOrderIndex(strategyOrderKind ?? StrategyOrderKind.None));
  return signAndConfirm(TxType.L2CreateOrder, fields.accountIndex, (nonce) =>
    signers().signCreateOrder({ ...fields, clientOrderIndex: index, nonce }),
  );
}

export interface GroupedOrdersRequest {
  accountIndex: number;
  groupingType: number;
  /** An order's given client order index is kept; the others are drawn. */
  orders: readonly (Omit<OrderFields, 'clientOrderIndex'> & { clientOrderIndex?: number | null })[];
  integratorFees?: SignCreateOrderArgs['integratorFees'];
  /** The origin of the first order; the others are the exchange's children of it. */
  strategyOrderKind?: number;
}

export async function sendCreateGroupedOrders(request: GroupedOrdersRequest): Promise<Transaction> {
  const { orders, strategyOrderKind, ...fields } = request;
  // the slots are claimed in order, before any digest is awaited
  const indexes = await Promise.all(
    orders.map((order, i) =>
      order.clientOrderIndex != null
        ? Promise.resolve(order.clientOrderIndex)
        : nextClientOrderIndex(i === 0 ? (strategyOrderKind ?? StrategyOrderKind.None) : StrategyOrderKind.None),
    ),
  );
  const withIndexes = orders.map((order, i) => ({ ...order, clientOrderIndex: indexes[i] }));
  return signAndConfirm(TxType.L2CreateGroupedOrders, fields.accountIndex, (nonce) =>
    signers().signCreateGroupedOrders({ ...fields, orders: withIndexes, nonce }),
  );
}

// ---- the other re-signed operations -----------------------------------------------------------

type WithoutNonce<T> = Omit<T, 'nonce'>;

function resigned<K extends keyof Signers>(txType: number, operation: K) {
  return (args: WithoutNonce<ArgsOf<K>>): Promise<Transaction> => {
    const accountIndex = (args as { accountIndex: number }).accountIndex;
    return signAndConfirm(txType, accountIndex, (nonce) =>
      (signers()[operation] as (a: unknown) => Promise<TxSigned>)({ ...args, nonce }),
    );
  };
}

export const sendCancelOrder = resigned(TxType.L2CancelOrder, 'signCancelOrder');
export const sendCancelAllOrders = resigned(TxType.L2CancelAllOrders, 'signCancelAllOrders');
export const sendModifyOrder = resigned(TxType.L2ModifyOrder, 'signModifyOrder');
export const sendUpdateMargin = resigned(TxType.L2UpdateMargin, 'signUpdateMargin');
export const sendUpdateLeverage = resigned(TxType.L2UpdateLeverage, 'signUpdateLeverage');
export const sendUpdateAccountConfig = resigned(TxType.L2UpdateAccountConfig, 'signUpdateAccountConfig');
export const sendUpdateAccountAssetConfig = resigned(TxType.L2UpdateAccountAssetConfig, 'signUpdateAccountAssetConfig');
export const sendCreateSubAccount = resigned(TxType.L2CreateSubAccount, 'signCreateSubAccount');
export const sendCreatePublicPool = resigned(TxType.L2CreatePublicPool, 'signCreatePublicPool');
export const sendMintShares = resigned(TxType.L2MintShares, 'signMintShares');
export const sendBurnShares = resigned(TxType.L2BurnShares, 'signBurnShares');
export const sendUpdatePublicPool = resigned(TxType.L2UpdatePublicPool, 'signUpdatePublicPool');
export const sendStakeAssets = resigned(TxType.L2StakeAssets, 'signStakeAssets');
export const sendUnstakeAssets = resigned(TxType.L2UnstakeAssets, 'signUnstakeAssets');
export const sendWithdraw = resigned(TxType.L2Withdraw, 'signWithdraw');

// ---- wallet-signed operations -----------------------------------------------------------------

async function walletSignature(signMessage: SignMessage, text: string): Promise<string> {
  let signature: unknown;
  try {
    signature = await signMessage(text);
  } catch (e) {
    throw new Error(FAILED_TO_SIGN_MESSAGE, { cause: e });
  }
  if (typeof signature !== 'string' || signature === '') throw new Error(FAILED_TO_SIGN_MESSAGE);
  return signature;
}

type Memo = string | Uint8Array | readonly number[];

/**
 * The memo's bytes: hex text (two digits a byte, after an optional "0x") or bytes, at most 32 (the
 * signer fills the rest with zeros). Anything else is refused rather than written as zeros.
 */
export function memoBytes(memo: Memo): number[] {
  if (typeof memo === 'string') {
    const hex = memo.replace(/^0[xX]/, '');
    if (hex.length % 2 !== 0 || hex.length > 2 * MEMO_BYTES || !/^[0-9a-fA-F]*$/.test(hex)) throw new Error(INVALID_TRANSFER_MEMO);
    return Array.from({ length: hex.length / 2 }, (_, i) => parseInt(hex.slice(2 * i, 2 * i + 2), 16));
  }
  const bytes = Array.from(memo);
  if (bytes.length > MEMO_BYTES || !bytes.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)) throw new Error(INVALID_TRANSFER_MEMO);
  return bytes;
}

/** The memo that names a layer-1 address: its 20 bytes, then zeros. */
export function addressMemo(address: string): number[] {
  if (!/^0x[0-9a-fA-F]{40}$/.test(address)) throw new Error(INVALID_TARGET_ADDRESS);
  return [...memoBytes(address), ...new Array<number>(MEMO_BYTES - 20).fill(0)];
}

export interface TransferInput {
  accountIndex: number;
  toAccountIndex: number;
  assetId: number;
  fromRouteType: number;
  toRouteType: number;
  assetAmount: number;
  usdcFee: number;
  memo?: Memo | null;
  targetAddress?: string | null;
  signMessage?: SignMessage | null;
}

/** A transfer ready for `signTransfer`. */
export type TransferRequest = TransferFields & { signature: string };

/** Takes the session's key and a nonce, builds the memo and has the wallet sign the transfer text. */
export async function prepareTransfer(input: TransferInput): Promise<TransferRequest> {
  const { signMessage, targetAddress, memo: givenMemo, ...fields } = input;
  const memo =
    givenMemo !== undefined && givenMemo !== null ? memoBytes(givenMemo) : targetAddress != null ? addressMemo(targetAddress) : undefined;
  const apiKeyIndex = sessionApiKeyIndex();
  const nonce = await getNextNonce(fields.accountIndex, apiKeyIndex);
  const request: TransferFields = { ...fields, apiKeyIndex, nonce, ...(memo ? { memo } : {}) };
  const { body } = await signers().getTransferTransaction(request);
  const signature = signMessage ? await walletSignature(signMessage, body) : '';
  return { ...request, signature };
}

/** A prepared transfer; the key and the nonce default to the session's key and its next nonce. */
export type TransferToSign = Omit<TransferRequest, 'nonce' | 'apiKeyIndex'> & { nonce?: number; apiKeyIndex?: number };

async function signTransfer(request: TransferToSign): Promise<TxSigned> {
  const apiKeyIndex = request.apiKeyIndex ?? sessionApiKeyIndex();
  const nonce = request.nonce ?? (await getNextNonce(request.accountIndex, apiKeyIndex));
  return signers().signTransfer({ ...request, apiKeyIndex, nonce });
}

export async function sendTransfer(request: TransferToSign): Promise<Transaction> {
  return sendAndConfirmTx(TxType.L2Transfer, await signTransfer(request));
}

/** A fast withdrawal: a transfer handed to the bridge with the destination address. */
export async function sendFastWithdraw(request: TransferToSign & { toAddress: string }): Promise<ResultCode> {
  const { toAddress, ...transfer } = request;
  const signed = await signTransfer(transfer);
  return multipart().fastwithdraw({ tx_info: signed.txInfo, to_address: toAddress });
}

/** A fee-credit lease paid by a transfer. */
export async function sendQrvLease(request: TransferToSign & { leaseAmountBase: number | string; durationDays: number }): Promise<QrvLeaseResult> {
  const { leaseAmountBase, durationDays, ...transfer } = request;
  const signed = await signTransfer(transfer);
  return multipart().qrvLease({ tx_info: signed.txInfo, lease_amount: leaseAmountBase, duration_days: durationDays });
}

export type ApproveIntegratorInput = Omit<ApproveIntegratorFields, 'nonce' | 'apiKeyIndex'> & { signMessage: SignMessage };

export async function prepareApproveIntegrator(input: ApproveIntegratorInput): Promise<ApproveIntegratorFields & { signature: string }> {
  const { signMessage, ...fields } = input;
  const apiKeyIndex = sessionApiKeyIndex();
  const nonce = await getNextNonce(fields.accountIndex, apiKeyIndex);
  const request: ApproveIntegratorFields = { ...fields, nonce, apiKeyIndex };
  const { body } = await signers().getApproveIntegratorTransaction(request);
  return { ...request, signature: await walletSignature(signMessage, body) };
}

export async function sendApproveIntegrator(input: ApproveIntegratorInput): Promise<Transaction> {
  const signed = await signers().signApproveIntegrator(await prepareApproveIntegrator(input));
  return sendAndConfirmTx(TxType.L2ApproveIntegrator, signed);
}

export interface PubKeyChange {
  accountIndex: number;
  /** The wallet's signature of the key text built with this nonce. */
  signature: string;
  nonce: number;
  apiKeyIndex: number;
}

export function sendChangePubKey(change: PubKeyChange & { skipConfirmation: true }): Promise<SendTxResult>;
export function sendChangePubKey(change: PubKeyChange & { skipConfirmation?: false }): Promise<Transaction>;
export async function sendChangePubKey(change: PubKeyChange & { skipConfirmation?: boolean }): Promise<Transaction | SendTxResult> {
  const { skipConfirmation, ...fields } = change;
  const signed = await signers().signChangePubKey(fields);
  return skipConfirmation ? sendWithoutConfirmation(TxType.L2ChangePubKey, signed) : sendAndConfirmTx(TxType.L2ChangePubKey, signed);
}

export async function sendRevokePubKey(change: PubKeyChange): Promise<Transaction> {
  return sendAndConfirmTx(TxType.L2ChangePubKey, await signers().signRevokePubKey(change));
}

export function createClient(args: ArgsOf<'createClient'>) {
  return signers().createClient({ ...args, skipNonce: args.skipNonce ?? core.skipNonce });
}

export const getChangePubKeyTransaction = (args: ArgsOf<'getChangePubKeyTransaction'>) => signers().getChangePubKeyTransaction(args);
export const getRevokePubKeyTransaction = (args: ArgsOf<'getRevokePubKeyTransaction'>) => signers().getRevokePubKeyTransaction(args);

// ---- account metadata -------------------------------------------------------------------------

export interface SubAccountMetadata {
  targetAccountIndex: number;
  masterAccountIndex: number;
  name: string;
  description: string;
  color?: string | null;
  instance: number;
}

export function setSubAccountMetadata(m: SubAccountMetadata): Promise<ResultCode> {
  const metadata =
    m.color !== undefined && m.color !== null
      ? { name: m.name, description: m.description, instance: m.instance, metadata: { color: m.color } }
      : { name: m.name, description: m.description, instance: m.instance };
  return multipart().setAccountMetadata({
    target_account_index: m.targetAccountIndex,
    master_account_index: m.masterAccountIndex,
    api_key_index: sessionApiKeyIndex(),
    metadata: JSON.stringify(metadata),
  });
}

// ---- transfers for the page's transfer dialogs ------------------------------------------------

export const WALLET_RETRY_DELAY_MS = 1_000;
const WALLET_TIMEOUT = /timed out|took too long/i;

/** A wallet signer that is asked once more, a second later, when it timed out. */
export function retryingWalletSigner(signMessage: SignMessage): SignMessage {
  return async (message) => {
    try {
      return await signMessage(message);
    } catch (e) {
      const text = e instanceof Error ? e.message : String(e);
      if (!WALLET_TIMEOUT.test(text)) throw e;
      await new Promise((resolve) => setTimeout(resolve, WALLET_RETRY_DELAY_MS));
      return signMessage(message);
    }
  };
}

export interface ClientTransfer {
  toAccountIndex: number;
  assetIndex: number;
  fromRouteType: number;
  toRouteType: number;
  amount: number;
  usdcFee: number;
  memo?: Memo | null;
}

export type TransferOutcome = [tx: Transaction, hash: string, error: null] | [tx: null, hash: '', error: string];

export function transferClient({ accountIndex, signMessage }: { accountIndex: number; signMessage: SignMessage }) {
  const wallet = retryingWalletSigner(signMessage);
  return {
    async transfer(t: ClientTransfer): Promise<TransferOutcome> {
      try {
        const request = await prepareTransfer({
          accountIndex,
          toAccountIndex: t.toAccountIndex,
          assetId: t.assetIndex,
          fromRouteType: t.fromRouteType,
          toRouteType: t.toRouteType,
          assetAmount: t.amount,
          usdcFee: t.usdcFee,
          memo: t.memo && t.memo.length > 0 ? t.memo : null,
          signMessage: wallet,
        });
        const tx = await sendTransfer(request);
        return [tx, tx.hash, null];
      } catch (e) {
        return [null, '', e instanceof Error ? e.message : String(e)];
      }
    },
  };
}

// ---- results ----------------------------------------------------------------------------------

export interface GroupedTxResults<T> {
  succeeded: { index: number; result: T }[];
  failed: { index: number; error: Error }[];
  timedOut: { index: number; error: Error }[];
}

/** Sorts a list of results into successes, failures and time-outs, keeping each one's position. */
export function groupTxResults<T>(results: readonly (T | Error)[]): GroupedTxResults<T> {
  const grouped: GroupedTxResults<T> = { succeeded: [], failed: [], timedOut: [] };
  results.forEach((result, index) => {
    if (isTxTimeoutError(result)) grouped.timedOut.push({ index, error: result });
    else if (result instanceof Error) grouped.failed.push({ index, error: result });
    else grouped.succeeded.push({ index, result });
  });
  return grouped;
}

/** The account's order with this client order index, or null. */
export async function findOrderByClientOrderIndex({
  accountIndex,
  clientOrderIndex,
}: {
  accountIndex: number;
  clientOrderIndex: number;
}): Promise<Order | null> {
  const answer = await orderApi().accountOrders({ account_index: accountIndex, client_order_indexes: String(clientOrderIndex) });
  return answer.orders?.[0] ?? null;
}
