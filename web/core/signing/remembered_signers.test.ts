import { IDBDatabase, IDBFactory } from 'fake-indexeddb';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { configureErrorServices, resetErrorServices } from '../errors/error_services';
import { envelopeStorageKey, PasskeyKeys } from './passkey_keys';
import { createRememberedSigners, REMEMBERED_SIGNER_TOAST_ID, showSignerSessionOnlyWarning, showSignerStorageWarning } from './remembered_signers';
import { checkSecureRandom, checkSignerIntegrity, snapshotSecureRandom } from './signer_integrity';
import { SignerStorageCancelledError, SignerStorageError } from '../errors/signer_storage_errors';
import { SignerVault, type Signer } from './signer_vault';
import { fakeAuthenticator, MemoryStorage } from './testing/doubles';

const A: Signer = { pk: 'aa'.repeat(40), seed: '11'.repeat(32) };
const B: Signer = { pk: 'bb'.repeat(40), seed: '22'.repeat(32) };
const P = { accountIndex: 10, apiKeyIndex: 4 };

function setup(options: { noIndexedDB?: boolean } = {}) {
  const storage = new MemoryStorage();
  const idb = new IDBFactory();
  const toast = { error: vi.fn(), warning: vi.fn() };
  configureErrorServices({ toast, t: (key, o) => `${key}|${String(o?.defaultValue ?? '')}` });
  const vault = new SignerVault({
    indexedDB: () => (options.noIndexedDB ? undefined : idb),
    storage: () => storage,
    onSessionOnly: () => showSignerSessionOnlyWarning(),
  });
  const authenticator = fakeAuthenticator();
  const passkeys = new PasskeyKeys({
    vault,
    storage: () => storage,
    credentials: () => authenticator.credentials,
    location: () => ({ origin: 'http://localhost', hostname: 'localhost' }),
    isSecureContext: () => true,
    hasPublicKeyCredential: () => true,
    showStorageWarning: showSignerStorageWarning,
  });
  return { storage, toast, vault, passkeys, remembered: createRememberedSigners(vault, passkeys) };
}

const STORAGE_WARNING = [
  'remembered_signer_storage_warning|Remembered login storage is unavailable. You may need to reconnect your wallet after reloading.',
  { id: REMEMBERED_SIGNER_TOAST_ID, duration: Infinity },
];

afterEach(() => {
  vi.restoreAllMocks();
  resetErrorServices();
});

describe('remembered signers', () => {
  it('shows the storage warning and writes nothing in clear when the browser vault fails', async () => {
    const { storage, toast, remembered } = setup();
    vi.spyOn(IDBDatabase.prototype, 'transaction').mockImplementation(() => {
      throw new DOMException('broken', 'UnknownError');
    });
    await expect(remembered.save(10, 4, A)).rejects.toBeInstanceOf(SignerStorageError);
    expect(storage.map.size).toBe(0);
    expect(toast.warning).toHaveBeenCalledWith(...STORAGE_WARNING);
  });

  it('without IndexedDB keeps the signer for the session only, saying it will not be remembered', async () => {
    const { storage, toast, remembered } = setup({ noIndexedDB: true });
    await remembered.save(10, 4, A);
    expect(storage.map.size).toBe(0);
    expect(toast.warning).toHaveBeenCalledWith(
      'remembered_signer_session_only_warning|This browser cannot store your trading key safely, so it will not be remembered on this device. You will need to sign with your wallet again after reloading.',
      { id: REMEMBERED_SIGNER_TOAST_ID, duration: Infinity },
    );
    expect(await remembered.read(10, 4)).toEqual(A);
  });

  it('reads and saves through the envelope when the pair has one', async () => {
    const { vault, passkeys, remembered } = setup();
    await passkeys.create(P, A, undefined);
    passkeys.lockAll();
    expect(await remembered.read(10, 4)).toBeNull();
    await expect(remembered.save(10, 4, B)).rejects.toThrow('Unlock your passkey before replacing the saved key.');
    await passkeys.unlock(P);
    expect(await remembered.read(10, 4)).toEqual(A);
    await remembered.save(10, 4, B);
    expect(await vault.read(10, 4)).toBeNull();
    passkeys.lockAll();
    expect(await passkeys.unlock(P)).toEqual(B);
  });

  it('writes back into an envelope that appeared meanwhile, and only into an unlocked one', async () => {
    const { vault, passkeys, remembered } = setup();
    await remembered.save(10, 4, A);
    const writeBack = await remembered.prepareWriteBack(10, 4);
    await passkeys.enable(P, A, A, undefined);
    await writeBack(B);
    expect(await vault.read(10, 4)).toBeNull();
    passkeys.lockAll();
    expect(await passkeys.unlock(P)).toEqual(B);

    passkeys.lockAll();
    const locked = await remembered.prepareWriteBack(10, 4);
    await locked(A);
    expect(await passkeys.unlock(P)).toEqual(B);
  });

  it('clears envelopes and the vault together; a reset cancels a prepared write-back', async () => {
    const { storage, toast, passkeys, remembered } = setup();
    await remembered.save(10, 5, B);
    await passkeys.create(P, A, undefined);
    const writeBack = await remembered.prepareWriteBack(10, 5);
    await remembered.clear();
    expect(storage.getItem(envelopeStorageKey(P))).toBeNull();
    expect(await remembered.read(10, 5)).toBeNull();
    await expect(writeBack(A)).rejects.toBeInstanceOf(SignerStorageCancelledError);
    expect(toast.warning).not.toHaveBeenCalled();
  });

  it('warns when remembered logins could not be cleared', async () => {
    const { toast, vault, remembered } = setup();
    vi.spyOn(vault, 'reset').mockRejectedValue(new SignerStorageError());
    await expect(remembered.clear()).rejects.toBeInstanceOf(SignerStorageError);
    expect(toast.warning).toHaveBeenCalledWith(
      'remembered_signer_cleanup_warning|Saved login data could not be fully cleared. Clear this site’s browser data before leaving a shared device.',
      { id: REMEMBERED_SIGNER_TOAST_ID, duration: Infinity },
    );
  });
});

describe('integrity warnings', () => {
  it('warns when the module lost its self-test global', () => {
    const { toast } = setup();
    checkSignerIntegrity({ _quarvelTest: () => 'Hello, World!' });
    expect(toast.warning).not.toHaveBeenCalled();
    checkSignerIntegrity({});
    expect(toast.warning).toHaveBeenCalledWith(expect.stringMatching(/^third_party_extension_warning\|A browser extension is interfering/), {
      id: 'third-party-extension-warning',
      duration: Infinity,
    });
  });

  it('warns when the random source was replaced since the start', () => {
    const { toast } = setup();
    const scope = { crypto: { getRandomValues: (a: Uint8Array) => a } as unknown as Crypto };
    const atStart = snapshotSecureRandom(scope);
    expect(checkSecureRandom(atStart, scope)).toBe(true);
    scope.crypto.getRandomValues = ((a: Uint8Array) => a.fill(4)) as Crypto['getRandomValues'];
    expect(checkSecureRandom(atStart, scope)).toBe(false);
    expect(toast.warning).toHaveBeenCalledWith(expect.stringMatching(/^secure_random_changed\|/), { id: 'secure-random-changed', duration: Infinity });
  });
});
