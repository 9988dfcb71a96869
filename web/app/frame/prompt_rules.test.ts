import { describe, expect, it } from 'vitest';
import { claimAmountText, claimToShow, currentFeeRow, englishOrdinal, onboardingShows, preselectedAccountType, premiumVolumeCells, tooManySubAccounts, welcomeShows, type OnboardingInput } from './prompt_rules';

describe('fee-tier dialog', () => {
  it.each([
    [1, '1st'], [2, '2nd'], [3, '3rd'], [4, '4th'], [11, '11th'], [12, '12th'], [13, '13th'], [21, '21st'], [22, '22nd'], [111, '111th'], [112, '112th'], [101, '101st'],
  ])('%i reads %s', (n, text) => {
    expect(englishOrdinal(n)).toBe(text);
  });

  const premium = ['premium_1', 'premium_2', 'premium_3', 'premium_4'];
  it.each([
    ['standard', null, { family: 'standard' }],
    ['plus', 'plus', { family: 'plus' }],
    ['premium', 'premium_3', { family: 'premium', index: 2 }],
    // a premium account whose tier is not in the table: no row and no holding line
    ['premium', 'premium_9', { family: 'premium', index: null }],
    ['premium', null, { family: 'premium', index: null }],
    [null, 'premium_1', null],
  ] as const)('%s / %s highlights %j', (tier, name, row) => {
    expect(currentFeeRow(tier, name, premium)).toEqual(row);
  });

  it('volume tiers: the first premium row reads up to the second tier, the others above their own', () => {
    expect(premiumVolumeCells([0, 1_000_000, 12_500_000])).toEqual(['≤ $1M', '> $1M', '> $12M']);
  });
});

describe('welcome dialog', () => {
  it.each([
    [{ mainnet: true, noAccount: true, closed: false }, true],
    [{ mainnet: true, noAccount: true, closed: true }, false],
    [{ mainnet: false, noAccount: true, closed: false }, false],
    [{ mainnet: true, noAccount: false, closed: false }, false],
  ])('%j -> %s', (input, shown) => {
    expect(welcomeShows(input)).toBe(shown);
  });
});

describe('account type dialog', () => {
  it('starts on Plus from Standard, else on Premium', () => {
    expect([preselectedAccountType('standard'), preselectedAccountType('plus'), preselectedAccountType('premium'), preselectedAccountType(null)]).toEqual([
      'plus', 'premium', 'premium', 'premium',
    ]);
  });

  it('closes a type only to an account with more sub-accounts than it allows', () => {
    expect([tooManySubAccounts(3, 3), tooManySubAccounts(3, 4), tooManySubAccounts(0, 0)]).toEqual([false, true, false]);
  });
});

describe('account type choice of a new account', () => {
  const now = 1_800_000_000_000;
  const fresh: OnboardingInput = { isMainAccount: true, keyNonce: 2, createdAtMs: now - 86_399_999, nowMs: now, switchClosed: false, termsAccepted: true, blocked: false };
  it.each([
    ['a fresh main account', {}, true],
    ['a third transaction', { keyNonce: 3 }, false],
    ['a day old', { createdAtMs: now - 86_400_000 }, false],
    ['already chosen or closed', { switchClosed: true }, false],
    ['terms not accepted', { termsAccepted: false }, false],
    ['geo-blocked', { blocked: true }, false],
    ['a sub-account', { isMainAccount: false }, false],
    ['key nonce still loading', { keyNonce: null }, false],
    ['creation time unknown', { createdAtMs: null }, false],
  ] as const)('%s -> %s', (_name, over, shown) => {
    expect(onboardingShows({ ...fresh, ...over })).toBe(shown);
  });
});

describe('claimable funds', () => {
  const balances = [
    { assetId: 3, amount: '0' },
    { assetId: 1, amount: '12.5' },
    { assetId: 2, amount: '7' },
  ];

  it('shows the first asset whose amount exceeds the one last dismissed, and nothing once all are dismissed', () => {
    expect(claimToShow(balances, {})?.assetId).toBe(1);
    expect(claimToShow(balances, { 1: 12.5 })?.assetId).toBe(2);
    expect(claimToShow(balances, { 1: 12.5, 2: 7 })).toBeNull();
    // more arrived after the dismissal: the toast returns
    expect(claimToShow([{ assetId: 1, amount: '12.500001' }], { 1: 12.5 })?.assetId).toBe(1);
    // an unreadable amount is skipped, not thrown
    expect(claimToShow([{ assetId: 4, amount: 'n/a' }, { assetId: 2, amount: '1' }], {})?.assetId).toBe(2);
  });

  it('writes the amount at the asset decimals, rounding down; an unknown asset reads as USDC at 6', () => {
    expect(claimAmountText('1.23456789', { symbol: 'ETH', decimals: 4 })).toBe('1.2345 ETH');
    expect(claimAmountText('0.1234567', null)).toBe('0.123456 USDC');
    expect(claimAmountText('5', { symbol: 'QRV', decimals: 2 })).toBe('5.00 QRV');
  });
});
