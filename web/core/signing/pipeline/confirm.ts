// Submission and confirmation of signed transactions. A transaction is posted as a multipart form
// and its result is awaited first on the stream's account transaction channel (15 s), then by asking
// the exchange for it by hash (at most three queries of at most 5 s each, 2 s apart).
import { readErrorBody } from '../../errors/error_body';
import { reportTxError as reportWith, type TxErrorReport } from '../../errors/capture_exception';
import { TxError, TxTimeoutError } from '../../errors/errors';
import { core } from '../../init/init_common_package';
import { FetchError, isApiClientError, type SendTxResult, type Transaction } from '../../rest';
import { addTxListener, removeTxListener } from '../../stream/tx_listeners';
import type { TxSigned } from '../signer_facade';
import { multipart, transactionApi } from './services';
import { INVALID_NONCE_CODE, TxStatus } from './tx_kinds';

export const CONFIRMATION_WAIT_MS = 15_000;
export const TX_QUERY_TIMEOUT_MS = 5_000;
export const TX_QUERY_INTERVAL_MS = 2_000;
export const TX_QUERY_ATTEMPTS = 3;
export const UNKNOWN_TX_ERROR = 'Unknown error';

/** What became of one transaction. */
export type TxOutcome =
  | { kind: 'executed'; tx: Transaction }
  /** The result says it failed; `report` marks failures without a readable exchange code. */
  | { kind: 'failed'; error: Error; report: boolean }
  /** Neither the stream nor the queries gave a result. */
  | { kind: 'unconfirmed' };

/** Reports through the core's capture entry (the page's reporter, or the worker's). */
export function reportTxError(failure: unknown, report: TxErrorReport): void {
  reportWith(failure, report, (value, context) => core.captureException(value, context));
}

// ---- the exchange's answers -------------------------------------------------------------------

function codeOf(value: unknown): number | null {
  if (typeof value === 'number') return Number.isSafeInteger(value) ? value : null;
  if (typeof value === 'string' && /^-?\d+$/.test(value)) return Number(value);
  return null;
}

/** {code, message} of an exchange answer or result, or null when it has no such pair. */
function codeAndMessage(value: unknown, messageRequired: boolean): { code: number; message: string } | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as { code?: unknown; message?: unknown };
  const code = codeOf(record.code);
  if (code === null) return null;
  if (typeof record.message === 'string') return { code, message: record.message };
  return messageRequired || record.message != null ? null : { code, message: '' };
}

function parseJson(text: unknown): unknown {
  if (typeof text !== 'string') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/**
 * Reads a transaction record's result: failed when its status is StatusFailed or its `event_info`
 * carries `ae`; anything else (a pending answer included) counts as executed.
 */
export function evaluateTx(tx: Transaction): TxOutcome {
  const parsed = parseJson(tx.event_info);
  const info = (typeof parsed === 'object' && parsed !== null ? parsed : {}) as { ae?: unknown };
  const ae = info.ae;
  const hasAe = ae !== undefined && ae !== null && ae !== '';
  if (tx.status !== TxStatus.Failed && !hasAe) return { kind: 'executed', tx };
  const direct = codeAndMessage(info, true);
  if (direct) return { kind: 'failed', error: new TxError(direct.message, direct.code), report: false };
  const nested = codeAndMessage(typeof ae === 'string' ? parseJson(ae) : ae, true);
  if (nested) return { kind: 'failed', error: new TxError(nested.message, nested.code), report: false };
  const text = typeof ae === 'string' && ae !== '' ? ae : hasAe ? JSON.stringify(ae) : UNKNOWN_TX_ERROR;
  return { kind: 'failed', error: new Error(text), report: true };
}

type PostFailure = { kind: 'wait' } | { kind: 'rejected'; error: TxError } | { kind: 'failed'; error: unknown };

/** The exchange's rejection in an error answer, or null when the answer carries none. */
export async function exchangeRejection(error: unknown): Promise<TxError | null> {
  if (!isApiClientError(error)) return null;
  const rejection = codeAndMessage(await readErrorBody(error), false);
  return rejection ? new TxError(rejection.message, rejection.code) : null;
}

/**
 * A post that may have reached the exchange (the connection failed, or a gateway answered without
 * the exchange's {code, message}) keeps waiting for the result; a rejection by the exchange fails
 * with it; a failure before anything was sent fails at once.
 */
async function classifyPostFailure(error: unknown): Promise<PostFailure> {
  if (error instanceof FetchError) return { kind: 'wait' };
  if (isApiClientError(error)) {
    const rejection = await exchangeRejection(error);
    return rejection ? { kind: 'rejected', error: rejection } : { kind: 'wait' };
  }
  return { kind: 'failed', error };
}

// ---- queries by hash --------------------------------------------------------------------------

function delay(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(signal.reason);
    const onAbort = () => {
      clearTimeout(timer);
      reject(signal.reason);
    };
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    signal.addEventListener('abort', onAbort, { once: true });
  });
}

/** One query by hash, aborted after 5 s; an answer without code 200 and a numeric status fails. */
async function queryTxOnce(txHash: string, outer: AbortSignal = new AbortController().signal): Promise<Transaction> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(new TxTimeoutError(txHash)), TX_QUERY_TIMEOUT_MS);
  const onOuterAbort = () => controller.abort(outer.reason);
  outer.addEventListener('abort', onOuterAbort, { once: true });
  try {
    const answer = await transactionApi().tx({ by: 'hash', value: txHash }, { signal: controller.signal });
    if (answer.code !== 200 || typeof answer.status !== 'number') {
      throw new Error(`transaction query answered code ${String(answer.code)}`);
    }
    return answer;
  } finally {
    clearTimeout(timer);
    outer.removeEventListener('abort', onOuterAbort);
  }
}

/**
 * Up to three queries by hash, 2 s apart. A query that answers a status other than pending ends the
 * series; the third answer is taken whatever its status; the series fails when the third fails.
 */
export async function queryTxSeries(txHash: string, signal: AbortSignal): Promise<Transaction> {
  let failure: unknown = new TxTimeoutError(txHash);
  for (let attempt = 0; attempt < TX_QUERY_ATTEMPTS; attempt++) {
    if (attempt > 0) await delay(TX_QUERY_INTERVAL_MS, signal);
    try {
      const tx = await queryTxOnce(txHash, signal);
      if (tx.status !== TxStatus.Pending || attempt === TX_QUERY_ATTEMPTS - 1) return tx;
    } catch (e) {
      if (signal.aborted) throw signal.reason;
      failure = e;
    }
  }
  throw failure;
}

// ---- confirmation -----------------------------------------------------------------------------

/**
 * Posts and follows the given transactions until each has an outcome. The listener and the timer are
 * armed before the post, so a result published before the post answers is not missed. Fails with the
 * exchange's rejection of the post (reported with `hashTag`) or with a failure before sending.
 */
export function trackConfirmations(
  hashes: readonly string[],
  post: (found: (tx: Transaction) => void) => Promise<unknown>,
  hashTag: string,
): Promise<Map<string, TxOutcome>> {
  return new Promise((resolve, reject) => {
    const pending = new Set(hashes);
    const outcomes = new Map<string, TxOutcome>();
    const queries = new AbortController();
    let settled = false;
    const end = (settle: () => void) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      removeTxListener(listener);
      queries.abort(new Error('confirmation settled'));
      settle();
    };
    // the post may hand results to the listener too, never once the queries by hash have begun
    let listening = true;
    const listener = (tx: Transaction) => {
      if (!listening || !pending.has(tx.hash) || tx.status === TxStatus.Pending) return;
      pending.delete(tx.hash);
      outcomes.set(tx.hash, evaluateTx(tx));
      if (pending.size === 0) end(() => resolve(outcomes));
    };
    addTxListener(listener);
    const timer = setTimeout(() => {
      listening = false;
      removeTxListener(listener);
      const left = [...pending];
      void Promise.all(
        left.map((hash) =>
          queryTxSeries(hash, queries.signal).then(
            (tx) => void outcomes.set(hash, evaluateTx(tx)),
            () => void outcomes.set(hash, { kind: 'unconfirmed' }),
          ),
        ),
      ).then(() => end(() => resolve(outcomes)));
    }, CONFIRMATION_WAIT_MS);
    post(listener).catch(async (error: unknown) => {
      const failure = await classifyPostFailure(error);
      if (failure.kind === 'wait') return;
      end(() => {
        if (failure.kind === 'rejected') reportTxError(failure.error, { txHash: hashTag, message: failure.error.message });
        reject(failure.error);
      });
    });
  });
}

/** Posts one transaction; a missing service fails the returned promise, never the caller. */
async function postTx(txType: number, txInfo: string): Promise<SendTxResult> {
  return multipart().sendTx({ tx_type: txType, tx_info: txInfo, price_protection: 'false' });
}

/**
 * Posts one signed transaction and answers its confirmed record. Fails with `TxError` (rejected by
 * the exchange, or failed in its result), `TxTimeoutError` (no result) or the failure that stopped
 * the post before it was sent.
 */
export async function sendAndConfirmTx(txType: number, signed: TxSigned): Promise<Transaction> {
  const { txHash, txInfo } = signed;
  let outcomes: Map<string, TxOutcome>;
  try {
    outcomes = await trackConfirmations([txHash], () => postTx(txType, txInfo), txHash);
  } catch (error) {
    // a refused copy of this very transaction, which the exchange took: follow the original
    const held = isNonceRefusal(error) ? await heldTransaction(txHash) : null;
    if (!held) throw error;
    return followHeldTx(held);
  }
  return settleOutcome(txHash, outcomes.get(txHash));
}

/** The confirmed transaction of an outcome, or its failure (reported as the pipeline reports it). */
function settleOutcome(txHash: string, found: TxOutcome | undefined): Transaction {
  const outcome = found ?? { kind: 'unconfirmed' };
  if (outcome.kind === 'executed') return outcome.tx;
  if (outcome.kind === 'failed') {
    if (outcome.report) reportTxError(outcome.error, { txHash });
    throw outcome.error;
  }
  const timeout = new TxTimeoutError(txHash);
  reportTxError(timeout, { txHash });
  throw timeout;
}

/** Posts one signed transaction and answers the post's own result, without waiting for the outcome. */
export async function sendWithoutConfirmation(txType: number, signed: TxSigned): Promise<SendTxResult> {
  try {
    return await postTx(txType, signed.txInfo);
  } catch (error) {
    const rejection = await exchangeRejection(error);
    if (!rejection) throw error;
    reportTxError(rejection, { txHash: signed.txHash, message: rejection.message, code: rejection.code, txInfo: signed.txInfo });
    throw rejection;
  }
}

// ---- a refused copy of a transaction the exchange took -----------------------------------------

/** Whether a failure is the exchange's refusal of a nonce (21104). */
export const isNonceRefusal = (error: unknown): boolean => error instanceof TxError && error.code === INVALID_NONCE_CODE;

export const HELD_TX_ATTEMPTS = 3;

/**
 * The transaction of this hash when the exchange holds it and has not failed it; null when the
 * exchange answers that it does not know it (or failed it), or cannot be asked three times in a
 * row. A post refused for its used nonce can be a copy of a transaction the exchange already took:
 * the browser's network layer sends a post again when its connection drops before any answer, and
 * the copy meets the nonce its original used.
 */
export async function heldTransaction(txHash: string): Promise<Transaction | null> {
  for (let attempt = 0; attempt < HELD_TX_ATTEMPTS; attempt++) {
    if (attempt > 0) await new Promise((resolve) => setTimeout(resolve, TX_QUERY_INTERVAL_MS));
    try {
      const answer = await transactionApi().tx({ by: 'hash', value: txHash });
      if (answer.code !== 200 || typeof answer.status !== 'number') return null;
      return answer.status === TxStatus.Failed ? null : answer;
    } catch (error) {
      // the exchange's own refusal (not found) is an answer; a dropped connection is asked again
      if (await exchangeRejection(error)) return null;
    }
  }
  return null;
}

/**
 * Follows transactions the exchange holds to their outcomes, as after a post of their own. Each is
 * also asked for once the listener is armed: its result may have been published while the refused
 * post was still open, and is then not waited for.
 */
export function followHeldTxs(hashes: readonly string[], hashTag: string): Promise<Map<string, TxOutcome>> {
  const ask = async (hash: string, found: (tx: Transaction) => void) => {
    try {
      found(await queryTxOnce(hash));
    } catch {
      // the stream, then the queries by hash, still follow it
    }
  };
  return trackConfirmations(
    hashes,
    async (found) => {
      await Promise.all(hashes.map((hash) => ask(hash, found)));
    },
    hashTag,
  );
}

/** Follows a transaction the exchange holds to its outcome, as after a post of its own. */
export async function followHeldTx(held: Transaction): Promise<Transaction> {
  if (held.status !== TxStatus.Pending) return settleOutcome(held.hash, evaluateTx(held));
  const outcomes = await followHeldTxs([held.hash], held.hash);
  return settleOutcome(held.hash, outcomes.get(held.hash));
}
