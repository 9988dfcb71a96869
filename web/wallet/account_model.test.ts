import { describe, expect, it } from 'vitest';
import { deriveAccountList } from '../core/state/account_list';
import type { Account } from '../core/rest';
import {
  accountRowAction,
  chooseAccount,
  deriveAccountExistence,
  storedAccountIndex,
  supportToken,
  type ExistenceInputs,
} from './account_model';

const base: ExistenceInputs = {
  l1Initialized: true,
  l1Address: '0xabc',
  list: { status: 'success' },
  accountIndex: 7,
  supportSession: false,
  registered: true,
  firstDeposit: 'none',
};

describe('account existence', () => {
  it.each<[string, Partial<ExistenceInputs>, string]>([
    ['wallet kit not ready', { l1Initialized: false, l1Address: '' }, 'Deciding'],
    ['no wallet', { l1Address: '' }, 'NoWallet'],
    ['list loading', { list: { status: 'pending' } }, 'Deciding'],
    ['list loaded, nothing selected yet', { accountIndex: 0 }, 'Deciding'],
    ['list failed other than 400', { list: { status: 'error', httpStatus: 500 } }, 'Deciding'],
    ['list failed without a status', { list: { status: 'error', httpStatus: null } }, 'Deciding'],
    ['support session', { supportSession: true, registered: false }, 'Exists'],
    ['key not checked yet', { registered: null }, 'Deciding'],
    ['key does not match', { registered: false }, 'KeysDontMatch'],
    ['key registered', {}, 'Exists'],
    ['no account, deposit loading', { list: { status: 'error', httpStatus: 400 }, accountIndex: 0, firstDeposit: 'loading' }, 'Deciding'],
    ['no account, first deposit completed', { list: { status: 'error', httpStatus: 400 }, accountIndex: 0, firstDeposit: 'completed' }, 'Creating'],
    ['no account, deposit pending', { list: { status: 'error', httpStatus: 400 }, accountIndex: 0, firstDeposit: 'pending' }, 'DepositInProgress'],
    ['no account, no deposits', { list: { status: 'error', httpStatus: 400 }, accountIndex: 0, firstDeposit: 'none' }, 'ShouldDeposit'],
    ['no account, deposit state unknown', { list: { status: 'error', httpStatus: 400 }, accountIndex: 0, firstDeposit: 'unknown' }, 'Deciding'],
  ])('%s -> %s', (_name, over, expected) => {
    expect(deriveAccountExistence({ ...base, ...over })).toBe(expected);
  });
});

const account = (index: number, account_type: number): Account =>
  ({ index, account_type, l1_address: '0xabc', assets: [], shares: [], positions: [], pool_info: {} }) as unknown as Account;

function storage(values: Record<string, string>): Pick<Storage, 'getItem'> {
  return { getItem: (k) => values[k] ?? null };
}

describe('account choice at load', () => {
  const wallet = deriveAccountList([account(10, 0), account(11, 1), account(12, 2)]);
  it.each<[string, Record<string, string>, ReturnType<typeof deriveAccountList>, number, number | undefined]>([
    ['the main account by default', {}, wallet, 10, 10],
    ['the last account when the wallet still has it', { lastAccountIndex: '11' }, wallet, 11, 11],
    ['an unknown last account falls back to the main one', { lastAccountIndex: '99' }, wallet, 10, 10],
    ['the override wins, even for an account the wallet does not own', { lastAccountIndex: '11', overriddenAccountIndex: '4242' }, wallet, 4242, 11],
    ['only sub-accounts and no last account: nothing', {}, deriveAccountList([account(21, 1), account(22, 1)]), 0, undefined],
    ['only sub-accounts, the last one names one of them', { lastAccountIndex: '22' }, deriveAccountList([account(21, 1), account(22, 1)]), 22, 22],
    ['a malformed override is ignored', { overriddenAccountIndex: '"12"' }, wallet, 10, 10],
  ])('%s', (_name, values, list, target, chosen) => {
    const choice = chooseAccount(list, storage(values));
    expect(choice.target).toBe(target);
    expect(choice.chosen?.index).toBe(chosen);
  });
});

describe('hand-set storage keys', () => {
  it.each([
    ['5', 5],
    ['0', 0],
    ['-1', null],
    ['1.5', null],
    ['"5"', null],
    ['5e300', null],
    ['281474976710656', null],
    ['not json', null],
  ])('account index %s -> %s', (raw, expected) => {
    expect(storedAccountIndex(storage({ k: raw }), 'k')).toBe(expected);
  });

  it.each([
    ['1700000000:42:0:' + 'ab'.repeat(80), true],
    ['', false],
    ['   ', false],
    ['a b', false],
    ['x'.repeat(600), false],
  ])('support token %j counts: %s', (raw, counts) => {
    expect(supportToken(storage({ auth_token: raw })) !== null).toBe(counts);
  });
});

describe('account row action', () => {
  it.each<[string, { index: number; account_type: number }, number, number, string]>([
    ['an empty sub-account that is not current: transfer', { index: 2, account_type: 1 }, 1, 0, 'transfer'],
    ['an empty pool that is not current: transfer', { index: 3, account_type: 2 }, 1, 0, 'transfer'],
    ['the current account: trade', { index: 2, account_type: 1 }, 2, 0, 'trade'],
    ['a funded sub-account: switch', { index: 2, account_type: 1 }, 1, 12.5, 'switch'],
    ['the empty main account: switch', { index: 1, account_type: 0 }, 2, 0, 'switch'],
  ])('%s', (_name, row, current, equity, expected) => {
    expect(accountRowAction(row, current, equity)).toBe(expected);
  });
});
