import { describe, expect, it } from 'vitest';
import { applicationAddress, buildReferralLink, shownReferralText } from './referral_link';
import { referralCodeOf, retryReferralInfo } from './referral_code';

describe('referral link', () => {
  it.each([
    // public origin, in the shell, page origin -> application address
    ['https://app.example', false, 'http://127.0.0.1:4173', 'https://app.example'],
    ['https://app.example', true, 'http://127.0.0.1:1430', 'https://app.example'],
    ['', false, 'http://127.0.0.1:4173', 'http://127.0.0.1:4173'],
    ['', true, 'http://127.0.0.1:1430', null],
  ] as const)('public origin %j, shell %j: the address is %j', (origin, desktop, page, want) => {
    expect(applicationAddress(origin, desktop, page)).toBe(want);
  });

  it.each([
    ['https://app.example', 'ALICE', undefined, 'https://app.example/?referral=ALICE'],
    ['https://app.example', 'ALICE', 'pnl_card', 'https://app.example/?referral=ALICE&source=pnl_card'],
    ['https://app.example', 'A&B', 'x y', 'https://app.example/?referral=A%26B&source=x%20y'],
    ['https://app.example', '', undefined, null],
    [null, 'ALICE', undefined, null],
  ] as const)('%j + %j + %j -> %j', (base, code, source, want) => {
    expect(buildReferralLink(base, code, source)).toBe(want);
  });

  it.each([
    ['https://app.example', 'ALICE', true, 'app.example/?referral=ALICE'],
    ['http://127.0.0.1:4173', 'ALICE', true, '127.0.0.1:4173/?referral=ALICE'],
    ['https://app.example', 'ALICE', false, 'app.example'],
    ['https://app.example', null, true, 'app.example'],
    [null, 'ALICE', true, ''],
  ] as const)('shown text of %j, code %j, option %j is %j', (base, code, enabled, want) => {
    expect(shownReferralText(base, code, enabled)).toBe(want);
  });
});

describe('referral record', () => {
  const httpError = (status: number) => ({ response: { status, json: async () => ({}) } });
  it.each([
    [0, httpError(400), false],
    [0, httpError(500), true],
    [2, new TypeError('Failed to fetch'), true],
    [3, httpError(500), false],
  ] as const)('after %i failures of %j a retry is %j', (count, error, want) => {
    expect(retryReferralInfo(count, error)).toBe(want);
  });

  it.each([
    [{ referral_code: 'ALICE' }, 'ALICE'],
    [{ referral_code: '  ' }, null],
    [undefined, null],
  ] as const)('code of %j is %j', (record, want) => {
    expect(referralCodeOf(record)).toBe(want);
  });
});
