// The rules of transfers: reading the target of a transfer to another account, the amount that can
// leave after the fee, the amount checks, and the wait for a sub-account transfer to show up.
import Decimal from 'decimal.js';
import { getAddress } from 'viem';

export type TransferMode = 'quarvel' | 'sub' | 'venue';

export type TransferTarget =
  | { kind: 'empty' }
  | { kind: 'index'; index: number }
  | { kind: 'address'; address: string }
  | { kind: 'name'; name: string }
  | { kind: 'own' }
  | { kind: 'invalid' };

/**
 * What the user typed as the target: digits only are an account index (a safe integer), "0x" and 40
 * hex digits an address (checksummed; the wallet's own is refused), a name ending in ".eth" is looked
 * up, anything else is invalid.
 */
export function parseTransferTarget(text: string, wallet: string | null | undefined): TransferTarget {
  const t = text.trim();
  if (t === '') return { kind: 'empty' };
  if (/^\d+$/.test(t)) {
    const n = Number(t);
    return Number.isSafeInteger(n) ? { kind: 'index', index: n } : { kind: 'invalid' };
  }
  if (/^0x[0-9a-fA-F]{40}$/.test(t)) {
    let address: string;
    try {
      address = getAddress(t.toLowerCase());
    } catch {
      return { kind: 'invalid' };
    }
    if (wallet && wallet.toLowerCase() === address.toLowerCase()) return { kind: 'own' };
    return { kind: 'address', address };
  }
  if (/^[^\s]+\.eth$/i.test(t)) return { kind: 'name', name: t.toLowerCase() };
  return { kind: 'invalid' };
}

/** The fee's integer units (6 decimals). */
export function feeUnits(fee: string | null | undefined): number {
  try {
    const d = new Decimal(fee || 0);
    return d.isFinite() && d.gt(0) ? Number(d.mul(1e6).toDecimalPlaces(0, Decimal.ROUND_CEIL).toFixed()) : 0;
  } catch {
    return 0;
  }
}

/** What can be sent: the balance less the fee (a spot asset other than USDC pays the fee from spot USDC). */
export function transferAvailable(balance: number | string | null | undefined, fee: string, paysFeeFromSameBalance: boolean, decimals: number): string {
  if (balance === null || balance === undefined) return '0';
  const b = new Decimal(balance || 0);
  const f = paysFeeFromSameBalance ? new Decimal(fee || 0) : new Decimal(0);
  return Decimal.max(0, b.minus(f)).toDecimalPlaces(decimals, Decimal.ROUND_FLOOR).toFixed();
}

export type TransferAmountError = 'insufficient_balance' | 'minimum';

export function transferAmountError(amount: string, available: string, minimum: string | null | undefined): TransferAmountError | null {
  let a: Decimal;
  try {
    a = new Decimal(amount || 0);
  } catch {
    return null;
  }
  if (!a.isFinite() || a.lte(0)) return null;
  if (a.gt(available || 0)) return 'insufficient_balance';
  if (minimum && a.lt(minimum)) return 'minimum';
  return null;
}

/** Integer units of an amount in `decimals`, floored. */
export function amountUnits(amount: string, decimals: number): number {
  return Number(new Decimal(amount || 0).mul(new Decimal(10).pow(decimals)).toDecimalPlaces(0, Decimal.ROUND_FLOOR).toFixed());
}

/** How long a perps sub-account transfer is awaited before the slow-transfer warning. */
export const SUB_ACCOUNT_WAIT_MS = 60_000;
export const SUB_ACCOUNT_POLL_MS = 2_000;

/**
 * Reads the target's available balance until it differs from the one before the transfer, for at most
 * `SUB_ACCOUNT_WAIT_MS`: 'arrived', or 'slow' when it has not shown up by then.
 */
export async function waitForSubAccountArrival(
  before: string | null | undefined,
  read: () => Promise<string | null | undefined>,
  sleep: (ms: number) => Promise<void>,
  now: () => number,
): Promise<'arrived' | 'slow'> {
  const start = now();
  for (;;) {
    try {
      const balance = await read();
      if (balance !== null && balance !== undefined && balance !== before) return 'arrived';
    } catch {
      // counted as a read that has not seen it yet
    }
    if (now() - start >= SUB_ACCOUNT_WAIT_MS) return 'slow';
    await sleep(Math.min(SUB_ACCOUNT_POLL_MS, Math.max(0, SUB_ACCOUNT_WAIT_MS - (now() - start))));
  }
}
