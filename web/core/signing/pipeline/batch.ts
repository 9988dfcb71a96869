// Order batches: creates, cancels and modifies signed together and sent in one post, each confirmed
// on its own. A batch the exchange refuses for a stale nonce is signed again as a whole.
import { TxTimeoutError } from '../../errors/errors';
import { core } from '../../init/init_common_package';
import type { Transaction } from '../../rest';
import type { ArgsOf } from './operation_types';
import { nextClientOrderIndex } from './client_order_index';
import { followHeldTxs, heldTransaction, isNonceRefusal, reportTxError, trackConfirmations, type TxOutcome } from './confirm';
import { getNextNonce, nextLocalNonce } from './nonces';
import { isRetriableNonceError } from './resign';
import { multipart, sessionApiKeyIndex, signers } from './services';
import { StrategyOrderKind, TxStatus, TxType } from './tx_kinds';

type Params<K extends 'signCreateOrder' | 'signCancelOrder' | 'signModifyOrder'> = Omit<ArgsOf<K>, 'nonce' | 'accountIndex'>;

export type BatchRequest =
  | { type: 'create'; params: Omit<Params<'signCreateOrder'>, 'clientOrderIndex'> & { clientOrderIndex?: number | null } }
  | { type: 'cancel'; params: Params<'signCancelOrder'> }
  | { type: 'modify'; params: Params<'signModifyOrder'> };

/** One result per request: the confirmed (or, from the last query, still pending) transaction, or a failure. */
export type BatchResult = Transaction | Error;

interface SignedBatch {
  txInfos: string[];
  hashes: string[];
  types: number[];
}

/** Signs every request afresh: new nonces and new client order indexes. */
async function signBatch(accountIndex: number, requests: readonly BatchRequest[]): Promise<SignedBatch> {
  const batch: SignedBatch = { txInfos: [], hashes: [], types: [] };
  const apiKeyIndex = sessionApiKeyIndex();
  let nonce = 0;
  for (let i = 0; i < requests.length; i++) {
    nonce = i === 0 ? await getNextNonce(accountIndex, apiKeyIndex) : core.skipNonce ? nextLocalNonce(accountIndex, apiKeyIndex) : nonce + 1;
    const request = requests[i];
    let signed;
    if (request.type === 'create') {
      const clientOrderIndex = await nextClientOrderIndex(StrategyOrderKind.None);
      signed = await signers().signCreateOrder({ ...request.params, accountIndex, clientOrderIndex, nonce });
      batch.types.push(TxType.L2CreateOrder);
    } else if (request.type === 'cancel') {
      signed = await signers().signCancelOrder({ ...request.params, accountIndex, nonce });
      batch.types.push(TxType.L2CancelOrder);
    } else {
      signed = await signers().signModifyOrder({ ...request.params, accountIndex, nonce });
      batch.types.push(TxType.L2ModifyOrder);
    }
    batch.txInfos.push(signed.txInfo);
    batch.hashes.push(signed.txHash);
  }
  return batch;
}

async function sendAndConfirmBatch(batch: SignedBatch): Promise<BatchResult[]> {
  const post = async () => multipart().sendTxBatch({ tx_types: JSON.stringify(batch.types), tx_infos: JSON.stringify(batch.txInfos) });
  let outcomes: Map<string, TxOutcome>;
  try {
    outcomes = await trackConfirmations(batch.hashes, post, JSON.stringify(batch.hashes));
  } catch (error) {
    // a refused copy of this very batch, which the exchange took (all or nothing): follow it
    // rather than placing its orders a second time
    if (!isNonceRefusal(error) || !(await heldTransaction(batch.hashes[0]))) throw error;
    outcomes = await followHeldTxs(batch.hashes, JSON.stringify(batch.hashes));
  }
  return batch.hashes.map((hash) => {
    const outcome = outcomes.get(hash) ?? { kind: 'unconfirmed' };
    if (outcome.kind === 'executed') return outcome.tx;
    if (outcome.kind === 'failed') {
      if (outcome.report) reportTxError(outcome.error, { txHash: hash });
      return outcome.error;
    }
    return new TxTimeoutError(hash);
  });
}

/** Signs, sends and confirms the requests as one batch; answers one result per request, in order. */
export async function sendOrderBatch(accountIndex: number, requests: readonly BatchRequest[]): Promise<BatchResult[]> {
  if (requests.length === 0) return [];
  for (let attempt = 0; ; attempt++) {
    const batch = await signBatch(accountIndex, requests);
    try {
      return await sendAndConfirmBatch(batch);
    } catch (error) {
      if (!isRetriableNonceError(error, attempt)) throw error;
    }
  }
}

/** A create or modify result that did not settle into a failure: a pending one counts as timed out. */
function failureOf(result: BatchResult): Error | null {
  if (result instanceof Error) return result;
  return result.status === TxStatus.Pending ? new TxTimeoutError(result.hash) : null;
}

/**
 * Groups whose cancels must follow the orders that replace them: the creates and modifies go first;
 * the cancels of a group go only when all of its other requests succeeded.
 */
export async function sendOrderGroups(accountIndex: number, groups: readonly (readonly BatchRequest[])[]): Promise<BatchResult[]> {
  const flat = groups.flatMap((requests, group) => requests.map((request) => ({ request, group })));
  const cancels = flat.filter((x) => x.request.type === 'cancel');
  if (cancels.length === 0 || cancels.length === flat.length) {
    return sendOrderBatch(accountIndex, flat.map((x) => x.request));
  }
  const others = flat.filter((x) => x.request.type !== 'cancel');
  const firstResults = await sendOrderBatch(accountIndex, others.map((x) => x.request));
  const groupFailure = new Map<number, Error>();
  others.forEach((x, i) => {
    const failure = failureOf(firstResults[i]);
    if (failure && !groupFailure.has(x.group)) groupFailure.set(x.group, failure);
  });
  const cancelsToSend = cancels.filter((x) => !groupFailure.has(x.group));
  let cancelResults: BatchResult[] = [];
  if (cancelsToSend.length > 0) {
    try {
      cancelResults = await sendOrderBatch(accountIndex, cancelsToSend.map((x) => x.request));
    } catch (error) {
      const failure = error instanceof Error ? error : new Error(String(error));
      cancelResults = cancelsToSend.map(() => failure);
    }
  }
  let nextOther = 0;
  let nextCancel = 0;
  return flat.map((x) => {
    if (x.request.type !== 'cancel') return firstResults[nextOther++];
    return groupFailure.get(x.group) ?? cancelResults[nextCancel++];
  });
}
