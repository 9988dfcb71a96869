// Passkey confirmation before signing. When the user asks for it (layout preference
// `requirePasskeyForSigning`) and the pair's key is kept in a passkey envelope, 18 operations of the
// page's facade first ask for the passkey; one confirmation covers 15 s of signing for the pair
// while its envelope stays the same, and concurrent callers share one prompt.
import { PasskeySigningRequiredError } from '../errors/errors';
import type { KeyPair } from './passkey_keys';
import type { Signers } from './signer_facade';
import { translated } from './texts';

export const GUARDED_OPERATIONS = [
  'signCreateOrder',
  'signCancelOrder',
  'signCancelAllOrders',
  'signModifyOrder',
  'signCreateGroupedOrders',
  'signUpdateMargin',
  'signUpdateLeverage',
  'signUpdateAccountConfig',
  'signUpdateAccountAssetConfig',
  'signCreateSubAccount',
  'signCreatePublicPool',
  'signMintShares',
  'signBurnShares',
  'signUpdatePublicPool',
  'signStakeAssets',
  'signUnstakeAssets',
  'signTransfer',
  'signWithdraw',
] as const satisfies readonly (keyof Signers)[];

export const PASSKEY_CONFIRMATION_REUSE_MS = 15_000;

export interface PasskeyGuardDeps {
  /** The layout preference `requirePasskeyForSigning`. */
  requirePasskeyForSigning: () => boolean;
  /** The pair's stored envelope text, or null when the pair has none. */
  storedEnvelopeText: (pair: KeyPair) => string | null;
  /** The passkey unlock of the pair (through the unlock prompt on the page). */
  unlock: (pair: KeyPair) => Promise<unknown>;
  /** The session's API key index. */
  getApiKeyIndex: () => number;
  now?: () => number;
}

/** A frozen record that lets the strategy manager start a strategy for the account. */
export interface SigningGrant {
  readonly accountIndex: number;
}

export interface PasskeyGuard {
  confirmPasskeyForSigning(accountIndex: number, apiKeyIndex?: number): Promise<void>;
  withPasskeyGuard(facade: Signers): Signers;
  requestSigningGrant(accountIndex: number, options?: { confirm?: boolean }): Promise<SigningGrant>;
}

export function createPasskeyGuard(deps: PasskeyGuardDeps): PasskeyGuard {
  const now = deps.now ?? Date.now;
  const inFlight = new Map<string, Promise<void>>();
  const confirmed = new Map<string, { at: number; record: string }>();

  async function confirmPasskeyForSigning(accountIndex: number, apiKeyIndex: number = deps.getApiKeyIndex()): Promise<void> {
    if (!deps.requirePasskeyForSigning()) return;
    const pair = { accountIndex, apiKeyIndex };
    const record = deps.storedEnvelopeText(pair);
    if (record === null) return;
    const key = `${accountIndex}:${apiKeyIndex}`;
    const last = confirmed.get(key);
    if (last && now() - last.at < PASSKEY_CONFIRMATION_REUSE_MS && last.record === record) return;

    let unlock = inFlight.get(key);
    if (!unlock) {
      const started = Promise.resolve()
        .then(() => deps.unlock(pair))
        .then(() => undefined);
      unlock = started;
      inFlight.set(key, started);
      const settle = () => {
        if (inFlight.get(key) === started) inFlight.delete(key);
      };
      started.then(settle, settle);
    }
    try {
      await unlock;
    } catch {
      throw new PasskeySigningRequiredError(translated('passkey_signing_required', 'Confirm with your passkey to continue.'));
    }
    if (deps.storedEnvelopeText(pair) === record) confirmed.set(key, { at: now(), record });
  }

  function withPasskeyGuard(facade: Signers): Signers {
    const guarded: Record<string, unknown> = { ...facade };
    for (const name of GUARDED_OPERATIONS) {
      const operation = facade[name] as (a: { accountIndex: number; apiKeyIndex?: number; signature?: unknown }) => Promise<unknown>;
      guarded[name] = async (a: { accountIndex: number; apiKeyIndex?: number; signature?: unknown }) => {
        // a transfer the wallet already approved needs no second confirmation
        const approved = name === 'signTransfer' && typeof a.signature === 'string' && a.signature !== '';
        if (!approved) await confirmPasskeyForSigning(a.accountIndex, 'apiKeyIndex' in a && a.apiKeyIndex !== undefined ? a.apiKeyIndex : undefined);
        return operation(a);
      };
    }
    return guarded as unknown as Signers;
  }

  async function requestSigningGrant(accountIndex: number, options: { confirm?: boolean } = {}): Promise<SigningGrant> {
    if (options.confirm ?? true) await confirmPasskeyForSigning(accountIndex, deps.getApiKeyIndex());
    return Object.freeze({ accountIndex });
  }

  return { confirmPasskeyForSigning, withPasskeyGuard, requestSigningGrant };
}
