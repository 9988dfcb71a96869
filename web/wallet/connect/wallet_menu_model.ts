// Pure rules of the wallet menu: what the navigation bar's wallet button shows, the address text,
// and the account name.
import { AccountType } from '../../core/rest';
import type { AccountExistence } from '../../core/state/types';

export type WalletButtonMode = 'hidden' | 'connect' | 'address' | 'wallet';

/** Nothing while the server is down or the account is loading; else connect, the address menu or the wallet menu. */
export function walletButtonMode(i: { serverDown: boolean; l1Address: string; accountIndex: number; existence: AccountExistence }): WalletButtonMode {
  if (i.serverDown) return 'hidden';
  if (i.l1Address === '') return i.existence === 'Deciding' ? 'hidden' : 'connect';
  if (i.accountIndex !== 0) return 'wallet';
  return i.existence === 'Deciding' ? 'hidden' : 'address';
}

/** "0x1234…abcd". */
export function shortAddress(address: string): string {
  return address.length > 12 ? `${address.slice(0, 6)}…${address.slice(-4)}` : address;
}

/** The profile name, " · " and the short address, or the short address alone. */
export function addressText(address: string, profileName: string | null | undefined): string {
  return profileName ? `${profileName} · ${shortAddress(address)}` : shortAddress(address);
}

/** [i18n key, English] of an account's name; a named account shows its own name. */
export function accountNameOf(account: { account_type: number; name?: string } | undefined): { key: string | null; text: string } {
  if (account?.account_type === AccountType.Master) return { key: 'main_account', text: 'Main Account' };
  const name = account?.name?.trim();
  if (name) return { key: null, text: name };
  return { key: 'unnamed_account', text: 'Unnamed Account' };
}

/** Rows of the sub-account view are 40 px; the list is at most 7 rows tall with its header. */
export const ACCOUNT_ROW_PX = 40;
export const ACCOUNT_LIST_MAX_PX = 7 * ACCOUNT_ROW_PX;
