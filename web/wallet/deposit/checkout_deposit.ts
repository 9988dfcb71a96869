// Deposits through the outside checkout kit: starting it with tracking, the kit's refusal, and
// following its recent deposits until the collateral arrives (each arrival announced once).
import { CHECKOUT_COMPLETED, CHECKOUT_PENDING, type CheckoutConfig, type CheckoutDeposit, type CheckoutItem, type CheckoutKit } from './checkout_kit';
import type { CheckoutTracking } from './deposit_store';

/** Deposits read from the kit per fetch. */
export const CHECKOUT_DEPOSITS_PER_FETCH = 10;
export const CHECKOUT_FAST_POLL_MS = 5_000;
export const CHECKOUT_SLOW_POLL_MS = 300_000;

/** Fast while there is no account, while tracking runs, or while a deposit is pending; else slow. */
export function checkoutPollInterval(o: { hasAccount: boolean; trackingActive: boolean; pending: boolean }): number {
  return !o.hasAccount || o.trackingActive || o.pending ? CHECKOUT_FAST_POLL_MS : CHECKOUT_SLOW_POLL_MS;
}

/** Tracking from now on: a running tracking keeps when it began watching and what it announced. */
export function startTracking(current: CheckoutTracking | null, nowMs: number): CheckoutTracking {
  return { watchingSince: current?.watchingSince ?? nowMs, pollingSince: nowMs, notifiedIds: current?.notifiedIds ?? [] };
}

export interface CheckoutDepositUpdate {
  /** completed deposits to announce now */
  arrived: CheckoutDeposit[];
  /** a deposit of the visitor is still on its way */
  pending: boolean;
  tracking: CheckoutTracking | null;
}

/** What the kit's recent deposits say of a first deposit: one on its way, one arrived (a withdrawal is neither). */
export function checkoutFirstDeposit(deposits: readonly CheckoutDeposit[]): { pending: boolean; completed: boolean } {
  const own = deposits.filter((d) => !d.isWithdrawal);
  return { pending: own.some((d) => d.state === CHECKOUT_PENDING), completed: own.some((d) => d.state === CHECKOUT_COMPLETED) };
}

/**
 * One read of the kit's recent deposits: completed deposits updated since tracking began and not yet
 * announced are announced (withdrawals are never an arrival); once nothing is pending any more after
 * a pending or an arrived deposit, tracking ends.
 */
export function checkoutDepositUpdate(deposits: readonly CheckoutDeposit[], tracking: CheckoutTracking | null, wasPending: boolean): CheckoutDepositUpdate {
  const own = deposits.filter((d) => !d.isWithdrawal);
  const pending = own.some((d) => d.state === CHECKOUT_PENDING);
  if (!tracking) return { arrived: [], pending, tracking: null };
  const arrived = own.filter((d) => d.state === CHECKOUT_COMPLETED && d.updatedAt >= tracking.watchingSince && !tracking.notifiedIds.includes(d.id));
  // the deposit it was waiting for is through (seen pending before, or already arrived)
  if (!pending && (wasPending || arrived.length > 0)) return { arrived, pending, tracking: null };
  return { arrived, pending, tracking: arrived.length ? { ...tracking, notifiedIds: [...tracking.notifiedIds, ...arrived.map((d) => d.id)] } : tracking };
}

export interface StartCheckoutDeposit {
  kit: CheckoutKit;
  config: CheckoutConfig;
  item: CheckoutItem;
  /** the account question is answered (no wallet, a main account, or none to be found) */
  resolved: boolean;
  nowMs: number;
  tracking: CheckoutTracking | null;
  setTracking(t: CheckoutTracking | null): void;
  setOpen(open: boolean): void;
  openOwnDialog(): void;
  capture(error: unknown, context: { tags: Record<string, string> }): void;
}

export const CHECKOUT_DEPOSIT_SOURCE = 'funkit-deposit';

/**
 * Begins the kit's deposit with tracking on. Until the account question is answered, and when the kit
 * fails to begin (reported), the own dialog opens instead; a kit that reports itself blocked is closed,
 * and unless the visitor is only signed out the own dialog opens.
 */
export async function startCheckoutDeposit(s: StartCheckoutDeposit): Promise<void> {
  if (!s.resolved) {
    s.openOwnDialog();
    return;
  }
  s.setTracking(startTracking(s.tracking, s.nowMs));
  s.setOpen(true);
  try {
    await s.kit.beginDeposit(s.config, s.item, {
      onBlocked: (reason) => {
        s.kit.close();
        s.setOpen(false);
        if (reason !== 'unloggedin') s.openOwnDialog();
      },
      onClose: () => s.setOpen(false),
    });
  } catch (e) {
    s.capture(e, { tags: { source: CHECKOUT_DEPOSIT_SOURCE } });
    s.setOpen(false);
    s.openOwnDialog();
  }
}
