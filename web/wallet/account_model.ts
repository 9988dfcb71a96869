// Which exchange account the page works on and what it may do with it: the existence state that
// drives every call to action, the account chosen at load, the one action of an account row, and
// the hand-set storage keys read strictly.
import { AccountType } from '../core/rest';
import type { AccountExistence } from '../core/state/types';
import { gateReasonOf, type AccountGate } from '../ui/components/gates';
import type { AccountListData, ListedAccount } from '../core/state/account_list';
import { MAX_ACCOUNT_INDEX } from '../core/state/constants/enumerations';

export const LAST_ACCOUNT_INDEX_KEY = 'lastAccountIndex';
export const OVERRIDDEN_ACCOUNT_INDEX_KEY = 'overriddenAccountIndex';
export const LAST_L1_ADDRESS_KEY = 'lastL1Address';
export const SUPPORT_TOKEN_KEY = 'auth_token';

export type StorageReader = Pick<Storage, 'getItem'>;
export type StorageWriter = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

function readItem(storage: StorageReader | undefined, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** A stored account index: a JSON integer from 0 to the largest account index, else none. */
export function storedAccountIndex(storage: StorageReader | undefined, key: string): number | null {
  const raw = readItem(storage, key);
  if (raw === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0 && value <= MAX_ACCOUNT_INDEX ? value : null;
}

/**
 * A support session: the hand-set `auth_token` is present. Only a token of the exchange's auth
 * shape counts, so that a stray value does not make the page act as if the account could sign.
 */
export function supportToken(storage: StorageReader | undefined): string | null {
  const raw = readItem(storage, SUPPORT_TOKEN_KEY);
  if (raw === null) return null;
  const token = raw.trim();
  // printable ASCII only: the token travels in a header
  return token !== '' && token.length <= 512 && /^[\x21-\x7e]+$/.test(token) ? token : null;
}

/** Remembers the account the user worked on last (after a switch or a key registration). */
export function rememberAccount(storage: StorageWriter | undefined, accountIndex: number, l1Address: string): void {
  try {
    storage?.setItem(LAST_ACCOUNT_INDEX_KEY, JSON.stringify(accountIndex));
    storage?.setItem(LAST_L1_ADDRESS_KEY, JSON.stringify(l1Address));
  } catch {
    // storage full or refused: the next load falls back to the main account
  }
}

export function forgetAccount(storage: StorageWriter | undefined): void {
  try {
    storage?.removeItem(LAST_ACCOUNT_INDEX_KEY);
    storage?.removeItem(LAST_L1_ADDRESS_KEY);
  } catch {
    // nothing to undo
  }
}

// ---- existence -------------------------------------------------------------------------------

export type FirstDepositStatus = 'loading' | 'completed' | 'pending' | 'none' | 'unknown';

export interface ExistenceInputs {
  l1Initialized: boolean;
  l1Address: string;
  /** The account list query: pending, succeeded, or failed with an HTTP status (null: not HTTP). */
  list: { status: 'pending' } | { status: 'success' } | { status: 'error'; httpStatus: number | null };
  accountIndex: number;
  supportSession: boolean;
  /** The registered check of the current account (null: not known yet). */
  registered: boolean | null;
  firstDeposit: FirstDepositStatus;
}

export function deriveAccountExistence(i: ExistenceInputs): AccountExistence {
  if (!i.l1Initialized) return 'Deciding';
  if (i.l1Address === '') return 'NoWallet';
  if (i.list.status === 'pending') return 'Deciding';
  if (i.list.status === 'success' && i.accountIndex === 0) return 'Deciding';
  if (i.list.status === 'error' && i.list.httpStatus !== 400) return 'Deciding';
  if (i.accountIndex !== 0) {
    if (i.supportSession) return 'Exists';
    return i.registered === null ? 'Deciding' : i.registered ? 'Exists' : 'KeysDontMatch';
  }
  switch (i.firstDeposit) {
    case 'completed':
      return 'Creating';
    case 'pending':
      return 'DepositInProgress';
    case 'none':
      return 'ShouldDeposit';
    default:
      return 'Deciding';
  }
}

/** What the wallet panel asks the person to do: the same reasons the account gates give. */
export type CallToAction = AccountGate;
export const callToActionKey: (existence: AccountExistence) => CallToAction = gateReasonOf;

// ---- selection -------------------------------------------------------------------------------

export interface SelectionChoice {
  /** The account whose trading mode and key decide the session (may be none). */
  chosen: ListedAccount | undefined;
  /** The index to select: the hand-set override, else the chosen account's, else 0. */
  target: number;
}

export function chooseAccount(list: Pick<AccountListData, 'accountsByIndex' | 'mainAccount'>, storage: StorageReader | undefined): SelectionChoice {
  const last = storedAccountIndex(storage, LAST_ACCOUNT_INDEX_KEY);
  const chosen = (last !== null ? list.accountsByIndex[last] : undefined) ?? list.mainAccount;
  const overridden = storedAccountIndex(storage, OVERRIDDEN_ACCOUNT_INDEX_KEY);
  return { chosen, target: overridden ?? chosen?.index ?? 0 };
}

// ---- labels and row actions ------------------------------------------------------------------

export type AccountRowAction = 'transfer' | 'trade' | 'switch';

export function accountRowAction(
  account: { index: number; account_type: number },
  currentIndex: number,
  totalEquity: number,
): AccountRowAction {
  if (account.index === currentIndex) return 'trade';
  if (account.account_type !== AccountType.Master && totalEquity === 0) return 'transfer';
  return 'switch';
}
