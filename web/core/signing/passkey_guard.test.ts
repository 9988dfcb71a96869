import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configureErrorServices, resetErrorServices } from '../errors/error_services';
import { PasskeySigningRequiredError } from '../errors/errors';
import { createPasskeyGuard, GUARDED_OPERATIONS, type PasskeyGuardDeps } from './passkey_guard';
import { SIGNER_OPERATIONS, type Signers } from './signer_facade';

const SIGNED = { txInfo: '{}', txHash: '00' };

function fixture(overrides: Partial<PasskeyGuardDeps> = {}) {
  const envelopes = new Map<string, string>([['10:0', 'envelope-1']]);
  let release: (() => void) | null = null;
  const unlock = vi.fn(
    () =>
      new Promise<void>((resolve) => {
        release = resolve;
      }),
  );
  let required = true;
  const facade = Object.fromEntries(SIGNER_OPERATIONS.map((name) => [name, vi.fn(async () => SIGNED)])) as unknown as Signers &
    Record<string, ReturnType<typeof vi.fn>>;
  const guard = createPasskeyGuard({
    requirePasskeyForSigning: () => required,
    storedEnvelopeText: (pair) => envelopes.get(`${pair.accountIndex}:${pair.apiKeyIndex}`) ?? null,
    unlock,
    getApiKeyIndex: () => 0,
    ...overrides,
  });
  const guarded = guard.withPasskeyGuard(facade);
  return {
    envelopes,
    unlock,
    facade,
    guard,
    guarded,
    setRequired: (on: boolean) => (required = on),
    /** lets the unlock in flight succeed */
    approve: async () => {
      await vi.advanceTimersByTimeAsync(0);
      release?.();
      await vi.advanceTimersByTimeAsync(0);
    },
  };
}

const order = { accountIndex: 10, orderBookIndex: 0, clientOrderIndex: 1, baseAmount: 1, price: 1, isAsk: 0, orderType: 0, timeInForce: 1, reduceOnly: 0, triggerPrice: 0, orderExpiry: -1, nonce: 1 };

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  resetErrorServices();
});

describe('passkey guard', () => {
  it('guards exactly the 18 signing operations', () => {
    expect(GUARDED_OPERATIONS).toHaveLength(18);
    const { guarded, facade } = fixture();
    for (const name of SIGNER_OPERATIONS) {
      const isGuarded = (GUARDED_OPERATIONS as readonly string[]).includes(name);
      expect(guarded[name] === facade[name], name).toBe(!isGuarded);
    }
  });

  it('asks once for calls within 15 s, again after 15 s and again after the envelope changed', async () => {
    const f = fixture();
    const first = f.guarded.signCreateOrder(order);
    const second = f.guarded.signCancelOrder({ accountIndex: 10, marketId: 0, orderId: 5, nonce: 2 });
    await f.approve();
    await expect(Promise.all([first, second])).resolves.toEqual([SIGNED, SIGNED]);
    expect(f.unlock).toHaveBeenCalledTimes(1);
    expect(f.unlock).toHaveBeenCalledWith({ accountIndex: 10, apiKeyIndex: 0 });

    await vi.advanceTimersByTimeAsync(14_000);
    await f.guarded.signCreateOrder(order);
    expect(f.unlock).toHaveBeenCalledTimes(1);

    await vi.advanceTimersByTimeAsync(1_000);
    const late = f.guarded.signCreateOrder(order);
    await f.approve();
    await late;
    expect(f.unlock).toHaveBeenCalledTimes(2);

    f.envelopes.set('10:0', 'envelope-2');
    const changed = f.guarded.signWithdraw({ accountIndex: 10, assetId: 3, routeType: 0, assetAmount: 1, nonce: 3 });
    await f.approve();
    await changed;
    expect(f.unlock).toHaveBeenCalledTimes(3);
  });

  it('does not ask for an approved transfer, with the preference off, or without an envelope', async () => {
    const f = fixture();
    const transfer = { accountIndex: 10, nonce: 1, apiKeyIndex: 0, toAccountIndex: 11, assetId: 3, fromRouteType: 0, toRouteType: 0, assetAmount: 1, usdcFee: 0 };
    await f.guarded.signTransfer({ ...transfer, signature: '0xabc' });
    await f.guarded.signCreateOrder({ ...order, accountIndex: 11 });
    await f.guarded.signTransfer({ ...transfer, apiKeyIndex: 3, signature: '0xabc' });
    f.setRequired(false);
    await f.guarded.signCreateOrder(order);
    expect(f.unlock).not.toHaveBeenCalled();
    expect(f.facade.signCreateOrder).toHaveBeenCalledTimes(2);

    // an unapproved transfer for the pair with an envelope does ask
    f.setRequired(true);
    const unapproved = f.guarded.signTransfer({ ...transfer, signature: '' });
    await f.approve();
    await unapproved;
    expect(f.unlock).toHaveBeenCalledTimes(1);
  });

  it('fails with PasskeySigningRequiredError and does not sign when the unlock fails', async () => {
    configureErrorServices({ t: (key, o) => String(o?.defaultValue ?? key) });
    const f = fixture({ unlock: vi.fn(async () => Promise.reject(new Error('closed'))) });
    const error = await f.guarded.signCreateOrder(order).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(PasskeySigningRequiredError);
    expect((error as PasskeySigningRequiredError).level).toBe('warning');
    expect(f.facade.signCreateOrder).not.toHaveBeenCalled();
  });

  it('grants a strategy start after the confirmation, frozen', async () => {
    const f = fixture();
    const pending = f.guard.requestSigningGrant(10);
    await f.approve();
    const grant = await pending;
    expect(grant).toEqual({ accountIndex: 10 });
    expect(Object.isFrozen(grant)).toBe(true);
    expect(f.unlock).toHaveBeenCalledTimes(1);
    await expect(f.guard.requestSigningGrant(12, { confirm: false })).resolves.toEqual({ accountIndex: 12 });
  });
});
