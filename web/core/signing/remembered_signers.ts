// The remembered-signer operations used by key checks, key creation and the API key page: each
// chooses between the pair's passkey envelope and the vault.
import { errorServices } from '../errors/error_services';
import { translated } from './texts';
import type { KeyPair, PasskeyKeys } from './passkey_keys';
import { SignerStorageCancelledError, SignerStorageError, SignerStorageSupersededError } from '../errors/signer_storage_errors';
import type { Signer, SignerVault } from './signer_vault';

export const REMEMBERED_SIGNER_TOAST_ID = 'remembered-signer-storage';

const STORAGE_WARNING_KEY = 'remembered_signer_storage_warning';
const STORAGE_WARNING_TEXT = 'Remembered login storage is unavailable. You may need to reconnect your wallet after reloading.';
const SESSION_ONLY_WARNING_KEY = 'remembered_signer_session_only_warning';
const SESSION_ONLY_WARNING_TEXT =
  'This browser cannot store your trading key safely, so it will not be remembered on this device. You will need to sign with your wallet again after reloading.';
const CLEANUP_WARNING_KEY = 'remembered_signer_cleanup_warning';
const CLEANUP_WARNING_TEXT =
  'Saved login data could not be fully cleared. Clear this site’s browser data before leaving a shared device.';

function persistentWarning(key: string, text: string): void {
  errorServices().toast.warning(translated(key, text), { id: REMEMBERED_SIGNER_TOAST_ID, duration: Infinity });
}

/** The storage warning, for any storage failure but a cancellation. */
export function showSignerStorageWarning(error?: unknown): void {
  if (error !== undefined && (!(error instanceof SignerStorageError) || error instanceof SignerStorageCancelledError)) return;
  persistentWarning(STORAGE_WARNING_KEY, STORAGE_WARNING_TEXT);
}

/** Shown when a signer is kept for this session only: the browser offers no vault. */
export function showSignerSessionOnlyWarning(): void {
  persistentWarning(SESSION_ONLY_WARNING_KEY, SESSION_ONLY_WARNING_TEXT);
}

export function showSignerCleanupWarning(): void {
  persistentWarning(CLEANUP_WARNING_KEY, CLEANUP_WARNING_TEXT);
}

export type WriteBack = (signer: Signer) => Promise<void>;

export interface RememberedSigners {
  read(accountIndex: number, apiKeyIndex: number): Promise<Signer | null>;
  save(accountIndex: number, apiKeyIndex: number, signer: Signer): Promise<void>;
  prepareWriteBack(accountIndex: number, apiKeyIndex: number): Promise<WriteBack>;
  clear(): Promise<void>;
}

export function createRememberedSigners(vault: SignerVault, passkeys: PasskeyKeys): RememberedSigners {
  const pairOf = (accountIndex: number, apiKeyIndex: number): KeyPair => ({ accountIndex, apiKeyIndex });

  async function withWarning<T>(work: () => Promise<T>): Promise<T> {
    try {
      return await work();
    } catch (error) {
      showSignerStorageWarning(error);
      throw error;
    }
  }

  async function save(accountIndex: number, apiKeyIndex: number, signer: Signer): Promise<void> {
    const pair = pairOf(accountIndex, apiKeyIndex);
    await withWarning(async () => {
      if (passkeys.hasEnvelope(pair)) return passkeys.replace(pair, signer);
      try {
        await vault.write(accountIndex, apiKeyIndex, signer, () => passkeys.hasEnvelope(pair));
      } catch (error) {
        if (!(error instanceof SignerStorageSupersededError)) throw error;
        await passkeys.replace(pair, signer);
      }
    });
  }

  return {
    async read(accountIndex, apiKeyIndex) {
      const pair = pairOf(accountIndex, apiKeyIndex);
      if (passkeys.hasEnvelope(pair)) return passkeys.unlockedSigner(pair);
      return withWarning(() => vault.read(accountIndex, apiKeyIndex));
    },

    save,

    async prepareWriteBack(accountIndex, apiKeyIndex) {
      const pair = pairOf(accountIndex, apiKeyIndex);
      if (passkeys.hasEnvelope(pair)) {
        const unlocked = passkeys.unlockedSigner(pair) !== null;
        const generation = passkeys.generation();
        return async (signer) => {
          if (passkeys.generation() !== generation) throw new SignerStorageCancelledError();
          if (unlocked) await save(accountIndex, apiKeyIndex, signer);
        };
      }
      const generation = passkeys.generation();
      const had = (await withWarning(() => vault.read(accountIndex, apiKeyIndex))) !== null;
      return async (signer) => {
        if (passkeys.generation() !== generation) throw new SignerStorageCancelledError();
        if (passkeys.hasEnvelope(pair)) return save(accountIndex, apiKeyIndex, signer);
        if (!had) return;
        try {
          await vault.write(accountIndex, apiKeyIndex, signer, () => passkeys.hasEnvelope(pair));
        } catch (error) {
          if (error instanceof SignerStorageSupersededError) return save(accountIndex, apiKeyIndex, signer);
          showSignerStorageWarning(error);
          throw error;
        }
      };
    },

    async clear() {
      try {
        passkeys.removeAll();
        await vault.reset();
      } catch (error) {
        showSignerCleanupWarning();
        throw error;
      }
    },
  };
}
