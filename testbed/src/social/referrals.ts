// Referral codes of accounts: one code per account, each code held by one account.
import { ExchangeError } from '../errors.ts';

export interface ReferralRecord {
  code: string;
  /** a custom code has been set (a code can be changed once) */
  updated: boolean;
}

const CODE = /^[A-Za-z0-9_-]{1,32}$/;

export class ReferralCodes {
  private byAccount = new Map<number, ReferralRecord>();

  /** Sets an account's code; refuses malformed codes and codes another account holds. */
  set(account: number, code: string, updated = false): ReferralRecord {
    if (!CODE.test(code)) throw new ExchangeError(41006, 'referral code must be 1 to 32 letters, digits, "_" or "-"');
    for (const [other, record] of this.byAccount) {
      if (other !== account && record.code.toUpperCase() === code.toUpperCase()) throw new ExchangeError(41001, 'referral code already exists');
    }
    const record = { code, updated };
    this.byAccount.set(account, record);
    return record;
  }

  get(account: number): ReferralRecord | undefined {
    return this.byAccount.get(account);
  }

  /** The account holding a code (case-insensitive), if any. */
  owner(code: string): number | undefined {
    const want = code.toUpperCase();
    for (const [account, record] of this.byAccount) if (record.code.toUpperCase() === want) return account;
    return undefined;
  }

  clear(): void {
    this.byAccount.clear();
  }
}
