import { afterEach, describe, expect, it, vi } from 'vitest';
import { amountUnits, feeUnits, parseTransferTarget, transferAmountError, transferAvailable, waitForSubAccountArrival } from './transfer_rules';

const WALLET = '0x52908400098527886E0F7030069857D2E4169EE7';

describe('transfer targets', () => {
  it.each([
    ['123', { kind: 'index', index: 123 }],
    [' 0 ', { kind: 'index', index: 0 }],
    ['9007199254740993', { kind: 'invalid' }],
    ['0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed', { kind: 'address', address: '0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed' }],
    [WALLET.toLowerCase(), { kind: 'own' }],
    ['Alice.ETH', { kind: 'name', name: 'alice.eth' }],
    ['12a', { kind: 'invalid' }],
    ['0x1234', { kind: 'invalid' }],
    ['', { kind: 'empty' }],
  ])('%s -> %o', (text, target) => {
    expect(parseTransferTarget(text, WALLET)).toEqual(target);
  });
});

describe('transfer amounts', () => {
  it('takes the fee off the balance that pays it, in decimals', () => {
    expect(transferAvailable(100.3, '0.1', true, 6)).toBe('100.2');
    expect(transferAvailable('2.5', '1', false, 4)).toBe('2.5');
    expect(transferAvailable(0.5, '1', true, 6)).toBe('0');
    expect(feeUnits('0.1')).toBe(100_000);
    expect(feeUnits('')).toBe(0);
    expect(amountUnits('4.35', 6)).toBe(4_350_000);
  });

  it.each([
    ['10', '100', '1', null],
    ['100.01', '100', '1', 'insufficient_balance'],
    ['0.5', '100', '1', 'minimum'],
    ['', '100', '1', null],
  ])('%s of %s (minimum %s) -> %s', (amount, available, minimum, error) => {
    expect(transferAmountError(amount, available, minimum)).toBe(error);
  });
});

describe('waiting for a sub-account transfer', () => {
  afterEach(() => vi.useRealTimers());

  it('arrives once the target balance moves', async () => {
    const balances = ['10', '10', '15'];
    expect(await waitForSubAccountArrival('10', async () => balances.shift(), async () => undefined, () => 0)).toBe('arrived');
  });

  it('warns after 60 s without a change and keeps reading until then', async () => {
    vi.useFakeTimers();
    const read = vi.fn(async () => '10');
    const result = waitForSubAccountArrival('10', read, (ms) => new Promise<void>((r) => setTimeout(r, ms)), () => Date.now());
    let settled: string | null = null;
    void result.then((r) => (settled = r));
    await vi.advanceTimersByTimeAsync(59_000);
    expect(settled).toBeNull();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(settled).toBe('slow');
    expect(read.mock.calls.length).toBeGreaterThanOrEqual(30);
  });
});
