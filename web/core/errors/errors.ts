// Failures raised by the signing bridge and the transaction pipeline. Each keeps its own class so
// callers can test for it with instanceof.
import { errorServices } from './error_services';

/** The exchange rejected a transaction or a request. */
export class TxError extends Error {
  override name = 'TxError';
  constructor(
    message: string,
    /** The exchange's result code. */
    readonly code: number,
  ) {
    super(message);
  }
}

/** No result arrived for the transaction within the confirmation time. */
export class TxTimeoutError extends Error {
  override name = 'TxTimeoutError';
  constructor(readonly txHash: string) {
    super('Tx Timeout');
  }
}

export type UserFacingLevel = 'error' | 'warning';

/** A failure whose message is already translated text for the user; shown as is, never mapped. */
export class UserFacingError extends Error {
  override name: string = 'UserFacingError';
  constructor(
    message: string,
    readonly level: UserFacingLevel = 'error',
  ) {
    super(message);
  }
}

/** The L1 wallet lacks gas for the operation; the error reporter drops it. */
export class InsufficientL1GasError extends UserFacingError {
  override name = 'InsufficientL1GasError';
  constructor(message: string) {
    super(message, 'warning');
  }
}

/** Signing needs a passkey confirmation that was not given. */
export class PasskeySigningRequiredError extends UserFacingError {
  override name = 'PasskeySigningRequiredError';
  constructor(message: string = errorServices().t('passkey_signing_required')) {
    super(message, 'warning');
  }
}

export const INVALID_ORDER_INDEX_CODE = 21700;
/** Order-count limit codes: raised to the caller but never sent to the error reporter. */
export const UNCAPTURED_ORDER_LIMIT_CODES: ReadonlySet<number> = new Set([21717, 21718, 21719, 21720]);

/** The order is already gone (cancels treat this as done). */
export function isInvalidOrderIndexError(error: unknown): error is TxError {
  return error instanceof TxError && error.code === INVALID_ORDER_INDEX_CODE;
}

export function isTxTimeoutError(error: unknown): error is TxTimeoutError {
  return error instanceof TxTimeoutError;
}

export function isUncapturedOrderLimitError(error: unknown): error is TxError {
  return error instanceof TxError && UNCAPTURED_ORDER_LIMIT_CODES.has(error.code);
}
