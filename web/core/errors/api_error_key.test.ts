import { describe, expect, it, vi } from 'vitest';
import { ResponseError } from '../rest/runtime';
import { getApiErrorKey } from './api_error_key';
import { ERROR_BODY_TIMEOUT_MS } from './error_body';
import { TxError, TxTimeoutError, UserFacingError } from './errors';

function responseError(body: string, status = 400): ResponseError {
  return new ResponseError(new Response(body, { status, headers: { 'Content-Type': 'application/json' } }));
}
const json = (value: unknown) => responseError(JSON.stringify(value));

describe('getApiErrorKey', () => {
  it.each([
    ['no error', null, undefined, 'errors_generic_try_again'],
    ['no error, with a fallback', undefined, 'fb', 'fb'],
    ['a ResponseError whose body carries 21104', json({ code: 21104, message: 'invalid nonce' }), undefined, 'api_errors.invalid_nonce'],
    ['a ResponseError with a code outside the table, despite a fallback', json({ code: 99999, message: 'x' }), 'fb', 'errors_generic_try_again'],
    ['a ResponseError with a message constant', json({ code: 21500, message: 'the order book is not live' }), undefined, 'reconnecting'],
    ['a ResponseError with 20001 and an embedded code', json({ code: 20001, message: 'bad: {"code": 21120}' }), 'fb', 'api_errors.invalid_signature'],
    ['a ResponseError with an unreadable body and a fallback', responseError('<html>502</html>', 502), 'fb', 'fb'],
    ['a ResponseError with an unreadable body', responseError('', 500), undefined, 'errors_generic_try_again'],
    ['a 20001 whose message holds a code field', new TxError('invalid param: {"code": 21120, "message": "invalid signature"}', 20001), 'fb', 'api_errors.invalid_signature'],
    ['a 20001 with an empty message', new TxError('', 20001), 'fb', 'api_errors.invalid_param_'],
    ['a 20001 about a risky address', new TxError('risky address detected', 20001), undefined, 'referral_risky_address'],
    ['a 20001 about an expired token', new TxError('auth: expired token', 20001), undefined, 'api_errors.validation.auth_expired_token'],
    ['a 20001 about the expiration', new TxError('Tx expiration should be set less than 30 days', 20001), undefined, 'api_errors.validation.tx_expiration_should_be_less'],
    ['a 20001 about the deadline', new TxError('invalid deadline', 20001), undefined, 'api_errors.validation.auth_invalid_deadline'],
    ['a 20001 with another message', new TxError('invalid param: price', 20001), 'fb', 'api_errors.invalid_param_'],
    ['a 20001 embedding a code outside the table', new TxError('{"code":77777}', 20001), 'fb', 'errors_generic_try_again'],
    ['a 20001 embedding 20001 itself', new TxError('{"code": 20001}', 20001), undefined, 'api_errors.invalid_param_'],
    ['"the order book is not live" whatever the code', new TxError('the order book is not live', 21104), undefined, 'reconnecting'],
    ['the accidental-price message', new Error('order price flagged as an accidental price'), undefined, 'errors_fat_finger'],
    ['a listed code', new TxError('whatever', 21613), 'fb', 'api_errors.invalid_margin_mode'],
    ['an unknown TxError code with a fallback', new TxError('new failure', 21999), 'order_failed', 'order_failed'],
    ['an unknown TxError code without a fallback', new TxError('new failure', 21999), undefined, 'errors_generic_try_again'],
    ['success code 200', { code: 200, message: 'ok' }, 'fb', 'fb'],
    ['a TxTimeoutError', new TxTimeoutError('0xh'), 'fb', 'order_may_still_go_through'],
    ['a plain error', new Error('Failed to fetch'), 'fb', 'fb'],
    ['a UserFacingError (mapped like any other)', new UserFacingError('Nope'), undefined, 'errors_generic_try_again'],
  ])('%s', async (_, error, fallbackKey, key) => {
    expect(await getApiErrorKey(error, fallbackKey)).toBe(key);
  });

  it('maps one ResponseError the same way every time (its body is read once)', async () => {
    const error = json({ code: 21104, message: 'invalid nonce' });
    expect(await getApiErrorKey(error, 'fb')).toBe('api_errors.invalid_nonce');
    expect(await getApiErrorKey(error, 'fb')).toBe('api_errors.invalid_nonce');
    expect(await error.response.json()).toEqual({ code: 21104, message: 'invalid nonce' });
  });

  it('falls back when the error body never arrives', async () => {
    vi.useFakeTimers();
    try {
      const stalled = { response: { status: 500, json: () => new Promise<never>(() => {}) } };
      const key = getApiErrorKey(stalled, 'fb');
      await vi.advanceTimersByTimeAsync(ERROR_BODY_TIMEOUT_MS);
      expect(await key).toBe('fb');
    } finally {
      vi.useRealTimers();
    }
  });
});
