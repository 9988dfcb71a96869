import { describe, expect, it } from 'vitest';
import type { AccountExistence } from '../core/state/types';
import { accountStatusText } from './WalletSession';

describe('accountStatusText', () => {
  // the bar's wallet shows a person's words or nothing, never the state's own name
  it.each<[AccountExistence, string | null]>([
    ['Deciding', null],
    ['NoWallet', null],
    ['ShouldDeposit', 'Deposit'],
    ['DepositInProgress', 'Deposit in progress'],
    ['Creating', 'Creating account'],
    ['KeysDontMatch', null],
    ['GeoBlocked', null],
    ['Exists', null],
  ])('%s -> %s', (existence, text) => {
    expect(accountStatusText(existence)).toBe(text);
  });
});
