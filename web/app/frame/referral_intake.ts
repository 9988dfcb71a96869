// Referral codes arriving in the address: `referral` is stored as the code, `source` only when it
// is a valid source value (otherwise the stored source is removed); applying posts the code with a
// signature over the address, the code and the build's fixed text.
import { create } from 'zustand';
import { bytesToBase64 } from '../../core/text/base64';
import { Events } from '../../core/analytics/events';

export const REFERRAL_CODE_KEY = 'referralCode';
export const REFERRAL_SOURCE_KEY = 'referralSource';
const SOURCE = /^[a-z0-9_-]{1,32}$/;

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** The source value trimmed and lower-cased, or null when it is not valid. */
export function validSource(raw: string | null | undefined): string | null {
  if (typeof raw !== 'string') return null;
  const value = raw.trim().toLowerCase();
  return SOURCE.test(value) ? value : null;
}

function safely<T>(run: () => T, fallback: T): T {
  try {
    return run();
  } catch {
    return fallback;
  }
}

/** The stored code and source as the page's prompts see them; re-read after every change here. */
export const useStoredReferral = create<{ code: string | null; source: string | null }>(() => ({ code: null, source: null }));

export function readStoredReferral(storage: Store | null): { code: string | null; source: string | null } {
  return {
    code: (storage ? safely(() => storage.getItem(REFERRAL_CODE_KEY), null) : null) || null,
    source: storage ? validSource(safely(() => storage.getItem(REFERRAL_SOURCE_KEY), null)) : null,
  };
}

export function syncStoredReferral(storage: Store | null): void {
  useStoredReferral.setState(readStoredReferral(storage));
}

/** Forgets the stored code and source (an applied or discarded invite). */
export function discardStoredReferral(storage: Store | null): void {
  if (storage) {
    safely(() => storage.removeItem(REFERRAL_CODE_KEY), undefined);
    safely(() => storage.removeItem(REFERRAL_SOURCE_KEY), undefined);
  }
  syncStoredReferral(storage);
}

/** Takes the address parameters in; answers the code and source now stored. */
export function intakeReferral(search: string, storage: Store | null): { code: string | null; source: string | null } {
  const params = new URLSearchParams(search);
  const code = params.get('referral')?.trim() ?? '';
  if (storage && code !== '') {
    safely(() => storage.setItem(REFERRAL_CODE_KEY, code), undefined);
    const source = params.has('source') ? validSource(params.get('source')) : null;
    if (source) safely(() => storage.setItem(REFERRAL_SOURCE_KEY, source), undefined);
    else safely(() => storage.removeItem(REFERRAL_SOURCE_KEY), undefined);
  }
  const stored = readStoredReferral(storage);
  useStoredReferral.setState(stored);
  return stored;
}

/** Base64 of the L1 address, the code and the fixed build text. */
export function referralSignature(l1Address: string, code: string, salt: string): string {
  return bytesToBase64(new TextEncoder().encode(l1Address + code + salt));
}

/** A rejection for good: the code is discarded instead of being tried again. */
export function isFinalReferralRejection(error: { code?: number; message?: string } | null | undefined): boolean {
  if (!error) return false;
  const code = error.code;
  if (code === 29404 || (typeof code === 'number' && code >= 41000 && code <= 41999)) return true;
  return typeof error.message === 'string' && error.message.toLowerCase().includes('risky address');
}

export interface ApplyReferralDeps {
  storage: Store | null;
  post: (body: { l1_address: string; referral_code: string; discord: string; telegram: string; x: string; signature: string; source: string }) => Promise<unknown>;
  /** the exchange's code and message of a failure */
  errorOf: (error: unknown) => { code?: number; message?: string } | null | Promise<{ code?: number; message?: string } | null>;
  /** removes `referral` and `source` from the address */
  clearAddress: () => void;
  refreshReferrals: () => void;
  track: (event: string, properties: Record<string, unknown>) => void;
  showError: (error: unknown) => void;
  salt: string;
}

function discard(deps: ApplyReferralDeps): void {
  discardStoredReferral(deps.storage);
  deps.clearAddress();
}

/** Applies the stored code for the address; answers whether it was applied. */
export async function applyReferralCode(l1Address: string, code: string, source: string | null, deps: ApplyReferralDeps): Promise<boolean> {
  try {
    await deps.post({ l1_address: l1Address, referral_code: code, discord: '', telegram: '', x: '', signature: referralSignature(l1Address, code, deps.salt), source: source ?? '' });
  } catch (error) {
    deps.showError(error);
    if (isFinalReferralRejection(await deps.errorOf(error))) discard(deps);
    return false;
  }
  discard(deps);
  deps.refreshReferrals();
  deps.track(Events.INVITE_CODE_USED, { referralCode: code, source });
  return true;
}
