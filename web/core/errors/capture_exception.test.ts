import { afterEach, describe, expect, it, vi } from 'vitest';
import { captureException, reportTxError, toError } from './capture_exception';
import { configureErrorServices, resetErrorServices, type ErrorReporter } from './error_services';
import {
  InsufficientL1GasError,
  isInvalidOrderIndexError,
  isTxTimeoutError,
  isUncapturedOrderLimitError,
  PasskeySigningRequiredError,
  TxError,
  TxTimeoutError,
  UserFacingError,
} from './errors';

afterEach(resetErrorServices);

function fakeReporter() {
  const report = vi.fn<ErrorReporter>(() => 'event-1');
  configureErrorServices({ report });
  return report;
}

describe('error classes', () => {
  it('keep their identity, name and level', () => {
    const cases = [
      [new TxError('invalid nonce', 21104), 'TxError', 'invalid nonce'],
      [new TxTimeoutError('0xhash'), 'TxTimeoutError', 'Tx Timeout'],
      [new UserFacingError('Nope'), 'UserFacingError', 'Nope'],
      [new InsufficientL1GasError('Top up gas'), 'InsufficientL1GasError', 'Top up gas'],
    ] as const;
    for (const [error, name, message] of cases) {
      expect(error).toBeInstanceOf(Error);
      expect([error.name, error.message]).toEqual([name, message]);
    }
    expect(new TxTimeoutError('0xhash').txHash).toBe('0xhash');
    expect(new UserFacingError('Nope').level).toBe('error');
    expect(new InsufficientL1GasError('x')).toBeInstanceOf(UserFacingError);
    expect(new InsufficientL1GasError('x').level).toBe('warning');
  });

  it('word the passkey refusal with the translated text', () => {
    configureErrorServices({ t: (key) => (key === 'passkey_signing_required' ? 'Confirm with your passkey to continue.' : key) });
    const error = new PasskeySigningRequiredError();
    expect(error).toBeInstanceOf(UserFacingError);
    expect([error.name, error.message, error.level]).toEqual([
      'PasskeySigningRequiredError',
      'Confirm with your passkey to continue.',
      'warning',
    ]);
  });

  it.each([
    [new TxError('gone', 21700), [true, false, false]],
    [new TxError('limit', 21717), [false, false, true]],
    [new TxError('limit', 21720), [false, false, true]],
    [new TxError('other', 21721), [false, false, false]],
    [new TxTimeoutError('h'), [false, true, false]],
    [Object.assign(new Error('look-alike'), { code: 21700 }), [false, false, false]],
  ])('predicates of %s', (error, expected) => {
    expect([isInvalidOrderIndexError(error), isTxTimeoutError(error), isUncapturedOrderLimitError(error)]).toEqual(expected);
  });
});

describe('captureException', () => {
  it('reports errors unchanged with their context and answers the report id', () => {
    const report = fakeReporter();
    const error = new TxError('bad', 21120);
    expect(captureException(error, { tags: { feature: 'x' } })).toBe('event-1');
    expect(report).toHaveBeenCalledWith(error, { tags: { feature: 'x' } });
  });

  const hostile = new Proxy({}, { get: () => { throw new Error('trap'); } });
  const fn = Object.assign(() => {}, { message: 'from a function' });
  it.each([
    ['an object with a message', { message: 'boom', code: 1 }, 'boom', true],
    ['a function with a message', fn, 'from a function', true],
    ['an object with an empty message', { message: '' }, 'Non-Error exception captured', true],
    ['an object without a message', { code: 5 }, 'Non-Error exception captured', true],
    ['a text', 'plain text', 'plain text', false],
    ['a number', 42, '42', false],
    ['undefined', undefined, 'undefined', false],
    ['an object whose fields throw', hostile, 'Non-Error exception captured', true],
  ])('turns %s into an error', (_, value, message, keepsCause) => {
    const error = toError(value);
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe(message);
    if (keepsCause) expect(error.cause).toBe(value);
  });

  it('never sends the order-count limit rejections', () => {
    const report = fakeReporter();
    for (const code of [21717, 21718, 21719, 21720]) expect(captureException(new TxError('limit', code))).toBe('');
    expect(report).not.toHaveBeenCalled();
    captureException(new TxError('other', 21716));
    expect(report).toHaveBeenCalledTimes(1);
  });

  it('does nothing and answers the empty text before a reporter is set', () => {
    expect(captureException(new Error('x'))).toBe('');
  });

  it('survives a failing reporter', () => {
    configureErrorServices({ report: () => { throw new Error('transport down'); } });
    expect(captureException(new Error('x'))).toBe('');
  });
});

describe('reportTxError', () => {
  const txInfo = JSON.stringify({ AccountIndex: 7, ApiKeyIndex: 3, Nonce: 99, ExpiredAt: 1700000000000, Sig: 'secret' });

  it('adds the transaction head for signature failures only', () => {
    const report = fakeReporter();
    reportTxError(new TxError('invalid signature', 21120), { txHash: '0xa', message: 'invalid signature', code: 21120, txInfo });
    reportTxError(new TxError('invalid nonce', 21104), { txHash: '0xb', message: 'invalid nonce', code: 21104, txInfo });
    expect(report.mock.calls.map(([, context]) => context?.tags)).toEqual([
      { txHash: '0xa', message: 'invalid signature', code: 21120, AccountIndex: 7, ApiKeyIndex: 3, Nonce: 99, ExpiredAt: 1700000000000 },
      { txHash: '0xb', message: 'invalid nonce', code: 21104 },
    ]);
  });

  it('reports a text as an error, survives a broken transaction info and skips limit rejections', () => {
    const report = fakeReporter();
    reportTxError('Unknown error', { txHash: '0xc', code: 21504, txInfo: '{not json' });
    reportTxError(new TxError('limit', 21719), { txHash: '0xd', code: 21719 });
    expect(report).toHaveBeenCalledTimes(1);
    const [error, context] = report.mock.calls[0];
    expect(error.message).toBe('Unknown error');
    expect(context?.tags).toEqual({ txHash: '0xc', code: 21504 });
  });
});
