// Maps any error to the i18n key of the message the page shows for it.
import { ERROR_CODE_KEYS } from './error_codes.gen';
import { TxTimeoutError } from './errors';
import { readErrorBody } from './error_body';

export const GENERIC_ERROR_KEY = 'errors_generic_try_again';
export const TX_TIMEOUT_KEY = 'order_may_still_go_through';

// The exchange's `message` texts that map to a key whatever the code.
export const FAT_FINGER_ERROR = 'order price flagged as an accidental price';
export const LIMIT_PRICE_FAR_ERROR = 'limit order price is too far from the mark price';
export const SLTP_PRICE_FAR_ERROR = 'SL/TP order price is too far from the trigger price';
export const MINIMUM_BASE_AMOUNT_VALIDATION_ERROR = 'BaseAmount should not be less than 1';
export const NO_EXPORT_DATA_ERROR = 'no export data found for the given parameters';
export const NO_MARKET_ORDER_LIQUIDITY_ERROR = 'no order book liquidity to price the market order';
export const STALE_ORDER_BOOK_ERROR = 'the order book is not live';

const MESSAGE_KEYS: ReadonlyMap<string, string> = new Map([
  [FAT_FINGER_ERROR, 'errors_fat_finger'],
  [LIMIT_PRICE_FAR_ERROR, 'errors_limit_fat_finger'],
  [SLTP_PRICE_FAR_ERROR, 'errors_sltp_fat_finger'],
  [MINIMUM_BASE_AMOUNT_VALIDATION_ERROR, 'api_errors.minimum_base_amount'],
  [NO_EXPORT_DATA_ERROR, 'api_errors.no_export_data'],
  [NO_MARKET_ORDER_LIQUIDITY_ERROR, 'not_enough_liquidity'],
  [STALE_ORDER_BOOK_ERROR, 'reconnecting'],
]);

/** The request-validation code whose key depends on the message text. */
export const INVALID_PARAM_CODE = 20001;
const INVALID_PARAM_KEY = 'api_errors.invalid_param_';
const INVALID_PARAM_MESSAGES: ReadonlyArray<readonly [string, string]> = [
  ['risky address', 'referral_risky_address'],
  ['expired token', 'api_errors.validation.auth_expired_token'],
  ['Tx expiration should be set less', 'api_errors.validation.tx_expiration_should_be_less'],
  ['invalid deadline', 'api_errors.validation.auth_invalid_deadline'],
];
const EMBEDDED_CODE = /"code"\s*:\s*(\d+)/;

interface CodeAndMessage {
  code?: number;
  message?: string;
}

function toCode(value: unknown): number | undefined {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && /^\d+$/.test(value.trim())) return Number(value);
  return undefined;
}

function codeAndMessageOf(value: unknown): CodeAndMessage {
  if (typeof value !== 'object' || value === null) return {};
  const record = value as { code?: unknown; message?: unknown };
  return {
    code: toCode(record.code),
    message: typeof record.message === 'string' ? record.message : undefined,
  };
}

function keyOf({ code, message }: CodeAndMessage, fallbackKey: string | undefined): string {
  const fallback = fallbackKey ?? GENERIC_ERROR_KEY;
  if (message !== undefined) {
    const byMessage = MESSAGE_KEYS.get(message);
    if (byMessage) return byMessage;
  }
  if (code === INVALID_PARAM_CODE) {
    if (!message) return INVALID_PARAM_KEY;
    for (const [fragment, key] of INVALID_PARAM_MESSAGES) if (message.includes(fragment)) return key;
    const embedded = EMBEDDED_CODE.exec(message);
    // the embedded code is mapped on its own, so a nested 20001 ends at the empty-message rule
    if (embedded) return keyOf({ code: Number(embedded[1]) }, undefined);
    return INVALID_PARAM_KEY;
  }
  return (code !== undefined ? ERROR_CODE_KEYS.get(code) : undefined) ?? fallback;
}

/**
 * The i18n key for an error. Never fails: an unreadable error body gives the fallback key (or the
 * generic one).
 */
export async function getApiErrorKey(error: unknown, fallbackKey?: string): Promise<string> {
  if (error === null || error === undefined) return fallbackKey ?? GENERIC_ERROR_KEY;
  try {
    const body = await readErrorBody(error);
    if (body !== undefined) {
      // a code outside the table gives the generic text, not the caller's fallback
      return body === null ? (fallbackKey ?? GENERIC_ERROR_KEY) : keyOf(codeAndMessageOf(body), undefined);
    }
    if (error instanceof TxTimeoutError) return TX_TIMEOUT_KEY;
    return keyOf(codeAndMessageOf(error), fallbackKey);
  } catch {
    return fallbackKey ?? GENERIC_ERROR_KEY;
  }
}
