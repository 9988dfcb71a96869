// The steps of a deposit that talk to the wallet, the chains and the exchange, over injected
// services so that each rule can be driven with fake timers: following an L1 deposit until the
// exchange takes it, the L1 deposit with its approval, the gasless relay and intent addresses.
import { FetchError, isApiClientError } from '../../core/rest/runtime';
import type { Hex } from 'viem';

// ---- exchange errors -------------------------------------------------------------------------

/** An exchange answer that says no: its code and message. */
export class ExchangeAnswerError extends Error {
  constructor(
    readonly code: number,
    message: string,
  ) {
    super(message);
    this.name = 'ExchangeAnswerError';
  }
}

/** The exchange's code and message of a failed request, or null when the failure carries none. */
export async function exchangeAnswerOf(error: unknown): Promise<{ code: number; message: string } | null> {
  if (error instanceof ExchangeAnswerError) return { code: error.code, message: error.message };
  if (!isApiClientError(error)) {
    const code = (error as { code?: unknown } | null)?.code;
    if (typeof code === 'number' && error instanceof Error) return { code, message: error.message };
    return null;
  }
  try {
    const body = (await error.response?.json?.()) as { code?: unknown; message?: unknown } | undefined;
    if (body && typeof body.code === 'number') return { code: body.code, message: typeof body.message === 'string' ? body.message : '' };
  } catch {
    return null;
  }
  return null;
}

// ---- following an L1 transaction on the exchange ---------------------------------------------

export const L1_TRACK_TIMEOUT_MS = 600_000;
export const L1_TRACK_INTERVAL_MS = 3_000;
export const TX_NOT_FOUND_CODE = 21500;
export const L1_TRACK_TIMEOUT_TEXT = 'Polling timed out after 10 minutes';

export interface TrackDeps {
  /** the exchange's transaction of an L1 hash */
  txFromL1TxHash(hash: string): Promise<{ event_info?: string }>;
  sleep(ms: number): Promise<void>;
  now(): number;
}

/**
 * Asks the exchange for the transaction of an L1 hash until it is there (10 minutes at most). Not
 * found yet (21500), a dropped connection or an answer without a readable code: wait 3 s and ask
 * again. An `ae` in its event information, or any other exchange error, ends the wait.
 */
export async function trackL1Transaction(hash: string, deps: TrackDeps, stillWanted: () => boolean = () => true): Promise<{ event_info?: string }> {
  const start = deps.now();
  for (;;) {
    if (deps.now() - start >= L1_TRACK_TIMEOUT_MS) throw new Error(L1_TRACK_TIMEOUT_TEXT);
    if (!stillWanted()) throw new Error('Tracking stopped');
    let tx: { event_info?: string } | null = null;
    try {
      tx = await deps.txFromL1TxHash(hash);
    } catch (error) {
      const answer = error instanceof FetchError ? null : await exchangeAnswerOf(error);
      if (answer && answer.code !== TX_NOT_FOUND_CODE && !/transaction not found/i.test(answer.message)) throw new ExchangeAnswerError(answer.code, answer.message);
    }
    if (tx) {
      const ae = eventFailure(tx.event_info);
      if (ae !== null) throw new Error(`TxFailed:${ae}`);
      return tx;
    }
    await deps.sleep(L1_TRACK_INTERVAL_MS);
  }
}

function eventFailure(eventInfo: string | undefined): string | null {
  if (!eventInfo) return null;
  try {
    const parsed = JSON.parse(eventInfo) as { ae?: unknown };
    return parsed && parsed.ae !== undefined && parsed.ae !== null && parsed.ae !== '' ? String(parsed.ae) : null;
  } catch {
    return null;
  }
}

// ---- the L1 deposit ----------------------------------------------------------------------------

export const APPROVE_FAILED = 'Approve failed';
export const ASSET_NOT_FOUND = 'Asset not found';
export const INSUFFICIENT_TOKEN_BALANCE = 'Insufficient Token balance';
export const NO_TOKEN_ADDRESS = 'No Token address provided';

export interface L1DepositDeps {
  rollup: Hex;
  wallet: Hex;
  allowance(token: Hex, owner: Hex, spender: Hex): Promise<bigint>;
  approve(token: Hex, spender: Hex, amount: bigint): Promise<Hex>;
  /** the rollup's deposit; the amount in the asset's L1 decimals (ETH goes as value) */
  deposit(args: { to: Hex; assetIndex: number; route: number; amount: bigint; value: bigint }): Promise<Hex>;
  waitForReceipt(hash: Hex): Promise<{ status: 'success' | 'reverted' }>;
}

/** Approves the rollup only when the allowance is short, then deposits; answers the deposit's hash. */
export async function depositOnL1(
  a: { asset: { asset_id: number; symbol: string; l1_address: string } | undefined; amount: bigint; route: number; recipient?: Hex },
  deps: L1DepositDeps,
  onSigned?: (hash: Hex) => void,
): Promise<Hex> {
  if (!a.asset) throw new Error(ASSET_NOT_FOUND);
  const to = a.recipient ?? deps.wallet;
  if (a.asset.symbol === 'ETH') return deps.deposit({ to, assetIndex: a.asset.asset_id, route: a.route, amount: a.amount, value: a.amount });
  const token = a.asset.l1_address as Hex;
  if (!/^0x[0-9a-fA-F]{40}$/.test(token)) throw new Error(NO_TOKEN_ADDRESS);
  const allowed = await deps.allowance(token, deps.wallet, deps.rollup);
  if (allowed < a.amount) {
    const approval = await deps.approve(token, deps.rollup, a.amount);
    onSigned?.(approval);
    const receipt = await deps.waitForReceipt(approval);
    if (receipt.status !== 'success') throw new Error(APPROVE_FAILED);
  }
  return deps.deposit({ to, assetIndex: a.asset.asset_id, route: a.route, amount: a.amount, value: 0n });
}

// ---- gasless relay ---------------------------------------------------------------------------

export const GASLESS_BUSY_CODE = 23000;
export const GASLESS_RESEND_MS = 1_500;
export const GASLESS_MAX_RESENDS = 3;

/** Sends the relay; a busy relayer (23000) is asked again after 1.5 s, at most three more times. */
export async function relayGasless<T>(send: () => Promise<T>, sleep: (ms: number) => Promise<void>): Promise<T> {
  for (let resends = 0; ; resends++) {
    try {
      return await send();
    } catch (error) {
      const answer = await exchangeAnswerOf(error);
      if (answer?.code === GASLESS_BUSY_CODE && resends < GASLESS_MAX_RESENDS) {
        await sleep(GASLESS_RESEND_MS);
        continue;
      }
      if (answer) throw new ExchangeAnswerError(answer.code, answer.message);
      throw error;
    }
  }
}

// ---- intent addresses ------------------------------------------------------------------------

export const INTENT_UNAVAILABLE_CODE = 503;
export const INTENT_MAX_RETRIES = 3;

/** Creates an intent address; an exchange answer of 503 (code or HTTP status) is retried up to three times. */
export async function createIntentAddressRetried<T>(create: () => Promise<T>): Promise<T> {
  for (let retries = 0; ; retries++) {
    try {
      return await create();
    } catch (error) {
      const status = isApiClientError(error) ? (error.response?.status ?? error.status) : undefined;
      const answer = status === INTENT_UNAVAILABLE_CODE ? null : await exchangeAnswerOf(error);
      const unavailable = status === INTENT_UNAVAILABLE_CODE || answer?.code === INTENT_UNAVAILABLE_CODE;
      if (unavailable && retries < INTENT_MAX_RETRIES) continue;
      if (answer) throw new ExchangeAnswerError(answer.code, answer.message);
      throw error;
    }
  }
}
