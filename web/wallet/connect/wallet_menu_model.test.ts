import { describe, expect, it } from 'vitest';
import { AccountType } from '../../core/rest';
import { accountNameOf, addressText, walletButtonMode } from './wallet_menu_model';

const A = '0x1234567890abcdef1234567890abcdef12345678';

describe('the wallet button of the navigation bar', () => {
  it.each([
    ['server down', { serverDown: true, l1Address: A, accountIndex: 3, existence: 'Exists' }, 'hidden'],
    ['still deciding, no wallet', { serverDown: false, l1Address: '', accountIndex: 0, existence: 'Deciding' }, 'hidden'],
    ['no wallet', { serverDown: false, l1Address: '', accountIndex: 0, existence: 'NoWallet' }, 'connect'],
    ['wallet, account list loading', { serverDown: false, l1Address: A, accountIndex: 0, existence: 'Deciding' }, 'hidden'],
    ['wallet without an account', { serverDown: false, l1Address: A, accountIndex: 0, existence: 'ShouldDeposit' }, 'address'],
    ['wallet with an account', { serverDown: false, l1Address: A, accountIndex: 3, existence: 'KeysDontMatch' }, 'wallet'],
  ] as const)('%s: %s', (_name, inputs, mode) => {
    expect(walletButtonMode(inputs)).toBe(mode);
  });

  it.each([
    [null, '0x1234…5678'],
    ['satoshi', 'satoshi · 0x1234…5678'],
  ])('address text with profile name %s', (name, text) => {
    expect(addressText(A, name)).toBe(text);
  });

  it.each([
    [{ account_type: AccountType.Master, name: 'ignored' }, 'main_account', 'Main Account'],
    [{ account_type: AccountType.Sub, name: ' Bot 1 ' }, null, 'Bot 1'],
    [{ account_type: AccountType.Sub, name: '' }, 'unnamed_account', 'Unnamed Account'],
    [undefined, 'unnamed_account', 'Unnamed Account'],
  ])('account name of %o', (account, key, text) => {
    expect(accountNameOf(account)).toEqual({ key, text });
  });
});
