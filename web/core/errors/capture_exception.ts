// The one entry through which errors reach the error reporter.
import { errorServices, type CaptureContext, type TagValue } from './error_services';
import { isUncapturedOrderLimitError } from './errors';

const NON_ERROR_MESSAGE = 'Non-Error exception captured';

function isErrorObject(value: unknown): value is Error {
  return value instanceof Error || Object.prototype.toString.call(value) === '[object Error]';
}

/** Turns any thrown value into an Error without losing it (non-errors ride along as `cause`). */
export function toError(value: unknown): Error {
  try {
    if (isErrorObject(value)) return value;
    if ((typeof value === 'object' && value !== null) || typeof value === 'function') {
      const message = (value as { message?: unknown }).message;
      if (typeof message === 'string' && message !== '') return new Error(message, { cause: value });
      return new Error(NON_ERROR_MESSAGE, { cause: value });
    }
    return new Error(String(value));
  } catch {
    return new Error(NON_ERROR_MESSAGE, { cause: value });
  }
}

/**
 * Reports a value to the error reporter and answers the report's id ('' when nothing was sent).
 * The exchange's order-count limit rejections (21717 to 21720) are expected outcomes and are
 * never sent.
 */
export function captureException(value: unknown, context?: CaptureContext): string {
  const error = toError(value);
  if (isUncapturedOrderLimitError(error)) return '';
  try {
    return errorServices().report(error, context);
  } catch {
    // a broken reporter must never turn a handled failure into a new one
    return '';
  }
}

export interface TxErrorReport {
  txHash: string;
  message?: string;
  code?: number;
  /** The signed transaction-info JSON; its head is attached for codes 21504 and 21120. */
  txInfo?: string;
}

const HEAD_TAGGED_CODES: ReadonlySet<number> = new Set([21504, 21120]);
const HEAD_FIELDS = ['AccountIndex', 'ApiKeyIndex', 'Nonce', 'ExpiredAt'] as const;

function txHeadTags(txInfo: string | undefined): Record<string, TagValue> {
  if (!txInfo) return {};
  try {
    const parsed: unknown = JSON.parse(txInfo);
    if (typeof parsed !== 'object' || parsed === null) return {};
    const tags: Record<string, TagValue> = {};
    for (const field of HEAD_FIELDS) {
      const v = (parsed as Record<string, unknown>)[field];
      if (typeof v === 'number' || typeof v === 'string') tags[field] = v;
    }
    return tags;
  } catch {
    return {};
  }
}

/**
 * Reports a failed transaction with its hash and, where known, the exchange's message and code
 * (plus the transaction head for signature failures). A text is reported as an error with that
 * message. The order-count limit rejections are never sent, whichever capture entry is given (the
 * strategy worker passes its own).
 */
export function reportTxError(
  failure: unknown,
  report: TxErrorReport,
  capture: (value: unknown, context?: CaptureContext) => string = captureException,
): string {
  const error = typeof failure === 'string' ? new Error(failure) : failure;
  if (isUncapturedOrderLimitError(error)) return '';
  const tags: Record<string, TagValue> = { txHash: report.txHash };
  if (report.message !== undefined) tags.message = report.message;
  if (report.code !== undefined) {
    tags.code = report.code;
    if (HEAD_TAGGED_CODES.has(report.code)) Object.assign(tags, txHeadTags(report.txInfo));
  }
  return capture(error, { tags });
}
