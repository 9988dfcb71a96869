import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  addressMemo,
  amountWithFee,
  embeddedSelfWithdrawal,
  fastWithdrawError,
  fastWithdrawLimit,
  fastWithdrawTransfer,
  isRiskRefusal,
  L2_WAIT_READS,
  pickWithdrawChoice,
  recordAvailable,
  reportsFastWithdrawError,
  secureWithdrawChoices,
  secureWithdrawError,
  tierNamedTextKey,
  waitForNewPendingRecord,
  withdrawalDelayText,
  withdrawButtonVisible,
  withdrawTypeChoice,
  type TypeChoiceInput,
} from './withdraw_rules';

const ADDRESS = '0x52908400098527886E0F7030069857D2E4169EE7';

describe('withdrawal delay text', () => {
  it.each([
    [0, '0m'],
    [null, '0m'],
    [30, '<1m'],
    [90, '1 minute'],
    [7_200, '2 hours'],
    [90_060, '1 day 1 hour 1 minute'],
    [2 * 86_400 + 120, '2 days 2 minutes'],
  ])('%s s reads %s', (seconds, text) => {
    expect(withdrawalDelayText(seconds)).toBe(text);
  });
});

describe('withdrawal type choice', () => {
  const base: TypeChoiceInput = { mainnet: true, accountExists: true, isPool: false, blocked: false, geoBlocked: false, claimable: false };
  it.each<[string, Partial<TypeChoiceInput>, { fast: boolean; secure: boolean; forced: string | null }]>([
    ['both offered, the user chooses', {}, { fast: true, secure: true, forced: null }],
    ['a testnet build offers only the secure one', { mainnet: false }, { fast: false, secure: true, forced: null }],
    ['a blocked session', { blocked: true }, { fast: false, secure: true, forced: null }],
    ['no account: forced to the secure path', { accountExists: false }, { fast: false, secure: true, forced: 'l2ToL1' }],
    ['geo-blocked: forced', { geoBlocked: true }, { fast: false, secure: true, forced: 'l2ToL1' }],
    ['anything claimable: forced, fast still allowed', { claimable: true }, { fast: true, secure: true, forced: 'l2ToL1' }],
    ['a pool: neither', { isPool: true }, { fast: false, secure: false, forced: null }],
  ])('%s', (_name, change, expected) => {
    expect(withdrawTypeChoice({ ...base, ...change })).toEqual(expected);
  });
});

describe('fast withdrawal', () => {
  it('transfers amount x 10^6 less the fee, with the fee and the address memo', () => {
    const t = fastWithdrawTransfer('10', '1', ADDRESS.toLowerCase())!;
    expect(t).toEqual({ assetId: 3, fromRouteType: 0, toRouteType: 0, assetAmount: 9_000_000, usdcFee: 1_000_000, memo: addressMemo(ADDRESS) });
    expect(t.memo.slice(0, 20).map((b) => b.toString(16).padStart(2, '0')).join('')).toBe(ADDRESS.slice(2).toLowerCase());
    expect(t.memo.slice(20)).toEqual(new Array(12).fill(0));
    // decimal units, never binary doubles: 4.35 stays 4,350,000
    expect(fastWithdrawTransfer('4.35', '0', ADDRESS)!.assetAmount).toBe(4_350_000);
  });

  it('refuses an amount not above its fee before anything is signed', () => {
    expect(fastWithdrawTransfer('5', '5', ADDRESS)).toBeNull();
    expect(fastWithdrawError({ amount: '5', fee: '5', minimum: '4', withdrawLimit: '1000', transferable: 100 })).toBe('minimum');
  });

  it.each([
    ['within everything', '10', null],
    ['above the withdraw limit', '600', 'withdraw_limit'],
    ['above the transferable balance', '150', 'insufficient_balance'],
    ['below the minimum', '3.99', 'minimum'],
    ['at the minimum', '4', null],
    ['empty', '', null],
  ])('%s (%s USDC) -> %s', (_name, amount, error) => {
    expect(fastWithdrawError({ amount, fee: '1', minimum: '4', withdrawLimit: '500', transferable: 120.5 })).toBe(error);
  });

  it.each([
    ['1000', 250.129, '250.12'],
    ['100', 250.129, '100'],
    ['1000', 4.35, '4.35'],
    ['1000', -3, '0'],
    [null, 5, null],
  ])('limit min(%s, %s) = %s', (limit, free, expected) => {
    expect(fastWithdrawLimit(limit, free)).toBe(expected);
  });

  it('reports every failure but 23005, and sends a "risk" refusal to the secure path', () => {
    const coded = (code: number, message: string) => Object.assign(new Error(message), { code });
    expect(reportsFastWithdrawError(coded(23005, 'fast withdraw unavailable'))).toBe(false);
    expect(reportsFastWithdrawError(new Error('wrap', { cause: coded(23005, 'x') }))).toBe(false);
    expect(reportsFastWithdrawError(coded(21120, 'invalid signature'))).toBe(true);
    expect(reportsFastWithdrawError(new Error('network'))).toBe(true);
    expect(isRiskRefusal(coded(23006, 'withdrawal flagged by risk check'))).toBe(true);
    expect(isRiskRefusal(coded(21119, 'transfer amount is too high'))).toBe(false);
  });
});

describe('secure withdrawal', () => {
  it.each([
    ['12', '10', '1', 'insufficient_balance'],
    ['0.5', '10', '1', 'minimum'],
    ['10', '10', '1', null],
    ['1', '10', null, null],
  ])('%s of %s available, minimum %s -> %s', (amount, available, minimum, error) => {
    expect(secureWithdrawError(amount, available, minimum)).toBe(error);
  });

  it('reads the account record: perps USDC from available_balance, a spot asset less its lock', () => {
    const record = { available_balance: '80.5', assets: [{ asset_id: 1, balance: '2.5', locked_balance: '0.75' }, { asset_id: 2, balance: '1', locked_balance: '3' }] };
    expect([recordAvailable(0, 3, record), recordAvailable(1, 1, record), recordAvailable(1, 2, record), recordAvailable(1, 5, record)]).toEqual(['80.5', '1.75', '0', '0']);
  });
});

describe('the assets of a secure withdrawal', () => {
  const assets = [
    { asset_id: 1, symbol: 'ETH' },
    { asset_id: 3, symbol: 'USDC' },
    { asset_id: 42, symbol: 'HID' },
  ];
  const keys = (unified: boolean) => secureWithdrawChoices(assets, unified).map((c) => c.key);

  it('offers perps USDC first outside the unified mode, the spot route only in it, never the excluded asset', () => {
    expect(keys(false)).toEqual(['3:0', '1:1', '3:1']);
    expect(keys(true)).toEqual(['1:1', '3:1']);
  });

  it.each([
    // the default follows the mode, also when the mode turns out only after the dialog opened
    ['simple, nothing picked', false, null, '3:0'],
    ['unified, nothing picked', true, null, '3:1'],
    ['picked spot ETH', false, '1:1', '1:1'],
    // a pick no longer offered (perps USDC after the switch to unified) falls back to USDC, not the first asset
    ['unified, perps pick gone', true, '3:0', '3:1'],
  ] as const)('%s -> %s', (_name, unified, picked, key) => {
    expect(pickWithdrawChoice(secureWithdrawChoices(assets, unified), picked, unified)?.key).toBe(key);
  });

  it('answers nothing while no asset is known in the unified mode', () => {
    expect(pickWithdrawChoice(secureWithdrawChoices([], true), null, true)).toBeUndefined();
  });
});

describe('waiting for the new pending record', () => {
  afterEach(() => vi.useRealTimers());

  it('ends when the first record changes', async () => {
    const reads = [{ id: 4 }, { id: 4 }, { id: 5 }];
    const read = vi.fn(async () => reads.shift());
    expect(await waitForNewPendingRecord({ id: 4 }, read, async () => undefined)).toBe(true);
    expect(read).toHaveBeenCalledTimes(3);
  });

  it('gives up after 60 reads, a second apart', async () => {
    vi.useFakeTimers();
    const read = vi.fn(async () => ({ id: 4 }));
    const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));
    const done = waitForNewPendingRecord({ id: 4 }, read, sleep);
    await vi.advanceTimersByTimeAsync(58_000);
    expect(read).toHaveBeenCalledTimes(59);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await done).toBe(false);
    expect(read).toHaveBeenCalledTimes(L2_WAIT_READS);
  });

  it('stops when the dialog goes away', async () => {
    let gone = false;
    const read = vi.fn(async () => {
      gone = true;
      return null;
    });
    expect(await waitForNewPendingRecord(null, read, async () => undefined, () => gone)).toBe(false);
    expect(read).toHaveBeenCalledTimes(1);
  });
});

describe('the withdraw button', () => {
  const base = { wallet: true, accountExists: true, apiKeys: 0, isPool: false, frozenEmptyPool: false } as const;
  it.each([
    ['an existing account', {}, true],
    ['no wallet', { wallet: false }, false],
    ['an existing account while its keys load', { apiKeys: 'loading' }, true],
    ['no account yet, its keys loading', { accountExists: false, apiKeys: 'loading' }, false],
    ['no account yet, no keys', { accountExists: false, apiKeys: 0 }, true],
    ['an account whose keys this page does not hold', { accountExists: false, apiKeys: 2 }, false],
    ['a live pool', { isPool: true }, false],
    ['a frozen pool with no shares left', { isPool: true, frozenEmptyPool: true }, true],
  ] as const)('%s -> %s', (_name, over, visible) => {
    expect(withdrawButtonVisible({ ...base, ...over })).toBe(visible);
  });
});

describe('notes', () => {
  it.each([
    ['an embedded wallet to itself (any case)', 'turnkeyhd', ADDRESS.toLowerCase(), true],
    ['an embedded wallet elsewhere', 'dynamicwaas', '0x' + '11'.repeat(20), false],
    ['an outside wallet to itself', 'metamask', ADDRESS, false],
    ['no kit wallet', null, ADDRESS, false],
  ] as const)('%s -> %s', (_name, connector, destination, warned) => {
    expect(embeddedSelfWithdrawal(connector, ADDRESS, destination)).toBe(warned);
  });

  it('counts the USDC fee into what leaves, not for other assets', () => {
    expect([amountWithFee('10.1', '0.2', 3), amountWithFee('10.1', '0.2', 1), amountWithFee('', '0.2', 3)]).toEqual([10.3, 10.1, 0]);
  });
});

describe('tier-named texts', () => {
  const KEY = 'withdraw_modal_withdraw_fee_message';
  it.each<[string, 'premium' | 'advanced', boolean, string]>([
    ['the advanced naming with a variant in the translations', 'advanced', true, `${KEY}_advanced`],
    ['the advanced naming without one', 'advanced', false, KEY],
    ['the premium naming', 'premium', true, KEY],
  ])('%s', (_, naming, variantExists, key) => {
    expect(tierNamedTextKey(KEY, naming, (k) => variantExists && k === `${KEY}_advanced`)).toBe(key);
  });
});
