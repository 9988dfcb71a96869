import { describe, expect, it, vi } from 'vitest';
import { checkoutConfig, createFakeCheckoutKit, type CheckoutBlock, type CheckoutDeposit, type CheckoutItem } from './checkout_kit';
import { checkoutDepositUpdate, checkoutFirstDeposit, checkoutPollInterval, startCheckoutDeposit, startTracking } from './checkout_deposit';
import type { CheckoutTracking } from './deposit_store';

const T0 = 1_800_000_000_000;
const deposit = (id: string, state: string, updatedAt: number, isWithdrawal = false): CheckoutDeposit => ({ id, state, updatedAt, isWithdrawal });
const tracking = (notifiedIds: string[] = []): CheckoutTracking => ({ watchingSince: T0, pollingSince: T0, notifiedIds });

describe('following the kit deposits', () => {
  it.each([
    [{ hasAccount: false, trackingActive: false, pending: false }, 5_000],
    [{ hasAccount: true, trackingActive: true, pending: false }, 5_000],
    [{ hasAccount: true, trackingActive: false, pending: true }, 5_000],
    [{ hasAccount: true, trackingActive: false, pending: false }, 300_000],
  ])('polls %o every %i ms', (input, ms) => {
    expect(checkoutPollInterval(input)).toBe(ms);
  });

  it('a first deposit: pending and completed from deposits only, a withdrawal is neither', () => {
    expect(checkoutFirstDeposit([deposit('w', 'COMPLETED', T0, true), deposit('v', 'PENDING_RECEIVAL', T0, true)])).toEqual({ pending: false, completed: false });
    expect(checkoutFirstDeposit([deposit('a', 'PENDING_RECEIVAL', T0), deposit('b', 'COMPLETED', T0)])).toEqual({ pending: true, completed: true });
    expect(checkoutFirstDeposit([deposit('a', 'FAILED', T0)])).toEqual({ pending: false, completed: false });
  });

  it('a new start keeps when tracking began watching and what it announced', () => {
    expect(startTracking(null, T0)).toEqual({ watchingSince: T0, pollingSince: T0, notifiedIds: [] });
    expect(startTracking(tracking(['a']), T0 + 60_000)).toEqual({ watchingSince: T0, pollingSince: T0 + 60_000, notifiedIds: ['a'] });
  });

  it('announces a completed deposit once, then ends tracking when nothing is pending any more', () => {
    const first = checkoutDepositUpdate([deposit('a', 'PENDING_RECEIVAL', T0 + 1), deposit('b', 'COMPLETED', T0 + 2)], tracking(), false);
    expect(first.arrived.map((d) => d.id)).toEqual(['b']);
    expect(first).toMatchObject({ pending: true, tracking: { notifiedIds: ['b'] } });
    // the same list read again announces nothing
    const again = checkoutDepositUpdate([deposit('a', 'PENDING_RECEIVAL', T0 + 1), deposit('b', 'COMPLETED', T0 + 2)], first.tracking, true);
    expect(again.arrived).toEqual([]);
    const done = checkoutDepositUpdate([deposit('a', 'COMPLETED', T0 + 9), deposit('b', 'COMPLETED', T0 + 2)], again.tracking, true);
    expect(done.arrived.map((d) => d.id)).toEqual(['a']);
    expect(done.tracking).toBeNull();
  });

  it.each<[string, CheckoutDeposit[], CheckoutTracking | null]>([
    ['completed before tracking began', [deposit('old', 'COMPLETED', T0 - 1)], tracking()],
    ['a completed withdrawal', [deposit('w', 'COMPLETED', T0 + 5, true)], tracking()],
    ['already announced', [deposit('b', 'COMPLETED', T0 + 5)], tracking(['b'])],
    ['without tracking', [deposit('c', 'COMPLETED', T0 + 5)], null],
  ])('announces nothing for a deposit %s', (_, deposits, t) => {
    expect(checkoutDepositUpdate(deposits, t, false).arrived).toEqual([]);
  });

  it('a pending withdrawal is no pending deposit; tracking without any deposit yet keeps waiting', () => {
    expect(checkoutDepositUpdate([deposit('w', 'PENDING_RECEIVAL', T0, true)], tracking(), false)).toEqual({ arrived: [], pending: false, tracking: tracking() });
  });
});

describe('starting the kit deposit', () => {
  const item = { routingId: 'QUARVEL_USDC_PERPS' } as CheckoutItem;
  const start = async (over: { resolved?: boolean; prepare?: (kit: ReturnType<typeof createFakeCheckoutKit>) => void; tracking?: CheckoutTracking | null } = {}) => {
    const kit = createFakeCheckoutKit();
    over.prepare?.(kit);
    const opened: boolean[] = [];
    const tracked: Array<CheckoutTracking | null> = [];
    const own = vi.fn();
    const capture = vi.fn();
    await startCheckoutDeposit({
      kit,
      config: checkoutConfig({ wendmark: false, apiKey: '', portfolioHref: '' }),
      item,
      resolved: over.resolved ?? true,
      nowMs: T0 + 10,
      tracking: over.tracking ?? null,
      setTracking: (t) => tracked.push(t),
      setOpen: (o) => opened.push(o),
      openOwnDialog: own,
      capture,
    });
    return { kit, opened, tracked, own, capture };
  };

  it('begins with tracking on and the own dialog shut', async () => {
    const { kit, opened, tracked, own } = await start();
    expect(kit.began).toEqual([expect.objectContaining({ kind: 'deposit', item })]);
    expect(tracked).toEqual([{ watchingSince: T0 + 10, pollingSince: T0 + 10, notifiedIds: [] }]);
    expect(opened).toEqual([true]);
    expect(own).not.toHaveBeenCalled();
  });

  it('opens the own dialog while the account question is open, without touching the kit', async () => {
    const { kit, own, tracked } = await start({ resolved: false });
    expect(kit.began).toEqual([]);
    expect(tracked).toEqual([]);
    expect(own).toHaveBeenCalledTimes(1);
  });

  it.each<[CheckoutBlock, number]>([
    ['fullGeoblock', 1],
    ['semiGeoblock', 1],
    ['unloggedin', 0],
  ])('a kit blocked as %s is closed; the own dialog opens %i times', async (reason, owns) => {
    const { kit, opened, own } = await start({
      prepare: (k) => {
        k.blockNext = reason;
      },
    });
    expect(kit.closed).toBe(1);
    expect(opened).toEqual([true, false]);
    expect(own).toHaveBeenCalledTimes(owns);
  });

  it('a kit that fails to begin is reported and the own dialog opens', async () => {
    const { capture, own, opened } = await start({
      prepare: (k) => {
        k.failNext = new Error('kit down');
      },
    });
    expect(capture).toHaveBeenCalledWith(expect.objectContaining({ message: 'kit down' }), { tags: { source: 'funkit-deposit' } });
    expect(opened).toEqual([true, false]);
    expect(own).toHaveBeenCalledTimes(1);
  });
});
