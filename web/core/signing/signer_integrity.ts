// Two integrity warnings around key installation: a signer module whose self-test global is gone
// (something replaced the module's globals), and a secure random source replaced since the page
// started. Both stay until the user closes them.
import { errorServices } from '../errors/error_services';
import { translated } from './texts';

export const THIRD_PARTY_EXTENSION_TOAST_ID = 'third-party-extension-warning';
export const SECURE_RANDOM_TOAST_ID = 'secure-random-changed';

function persistentWarning(key: string, text: string, id: string): void {
  errorServices().toast.warning(translated(key, text), { id, duration: Infinity });
}

/** After a key was installed in the module: warns when the module's `_quarvelTest` is missing. */
export function checkSignerIntegrity(wasm: object): void {
  if (typeof (wasm as { _quarvelTest?: unknown })._quarvelTest === 'function') return;
  persistentWarning(
    'third_party_extension_warning',
    "A browser extension is interfering with Quarvel's signer. Use at your own risk.",
    THIRD_PARTY_EXTENSION_TOAST_ID,
  );
}

export interface SecureRandomSnapshot {
  crypto: Crypto | undefined;
  getRandomValues: Crypto['getRandomValues'] | undefined;
}

export function snapshotSecureRandom(scope: { crypto?: Crypto } = globalThis): SecureRandomSnapshot {
  const crypto = scope.crypto;
  return { crypto, getRandomValues: crypto?.getRandomValues };
}

/** The engine's crypto object and its random-values function as the page found them at start. */
const atStart = snapshotSecureRandom();

/** Before a key is created: warns when the random source was replaced since the snapshot. */
export function checkSecureRandom(snapshot: SecureRandomSnapshot = atStart, scope: { crypto?: Crypto } = globalThis): boolean {
  const now = snapshotSecureRandom(scope);
  if (now.crypto === snapshot.crypto && now.getRandomValues === snapshot.getRandomValues) return true;
  persistentWarning(
    'secure_random_changed',
    'A browser extension changed secure random generation. You can continue, but consider using a browser profile with extensions disabled.',
    SECURE_RANDOM_TOAST_ID,
  );
  return false;
}
