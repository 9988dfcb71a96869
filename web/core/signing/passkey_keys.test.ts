import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it, vi } from 'vitest';
import {
  credentialMemoKey,
  envelopeStorageKey,
  fromBase64,
  PASSKEY_TEXTS,
  PasskeyKeys,
  passkeyLabelFor,
  type PasskeyDeps,
} from './passkey_keys';
import { SignerStorageCancelledError } from '../errors/signer_storage_errors';
import { SignerVault, type Signer } from './signer_vault';
import { fakeAuthenticator, MemoryStorage, type FakeAuthenticatorOptions } from './testing/doubles';

const A: Signer = { pk: 'aa'.repeat(40), seed: '11'.repeat(32) };
const B: Signer = { pk: 'bb'.repeat(40), seed: '22'.repeat(32) };
const WALLET = '0xAbCdEf0123456789aBcDeF0123456789ABCDEF01';
const P1 = { accountIndex: 10, apiKeyIndex: 4 };
const P2 = { accountIndex: 11, apiKeyIndex: 4 };
const ORIGIN = { origin: 'http://localhost:1430', hostname: 'localhost' };

function setup(auth: FakeAuthenticatorOptions = {}) {
  const storage = new MemoryStorage();
  const authenticator = fakeAuthenticator(auth);
  const vault = new SignerVault({ indexedDB: () => idb, storage: () => storage });
  const idb = new IDBFactory();
  const warnings = vi.fn();
  const page = (overrides: Partial<PasskeyDeps> = {}) =>
    new PasskeyKeys({
      vault,
      storage: () => storage,
      credentials: () => authenticator.credentials,
      location: () => ORIGIN,
      isSecureContext: () => true,
      hasPublicKeyCredential: () => true,
      showStorageWarning: warnings,
      ...overrides,
    });
  return { storage, authenticator, vault, warnings, page };
}

describe('passkey envelopes', () => {
  it('saves a key that only the passkey opens again after a reload, and zeroes the PRF bytes', async () => {
    const { storage, authenticator, page } = setup();
    const envelope = await page().create(P1, A, undefined, { label: passkeyLabelFor(WALLET), owner: WALLET });
    const stored = JSON.parse(storage.getItem(envelopeStorageKey(P1))!);
    expect(stored).toEqual(envelope);
    expect(Object.keys(stored)).toEqual(['version', 'credentialId', 'salt', 'iv', 'ciphertext', 'owner']);
    expect(stored.version).toBe(1);
    expect(stored.owner).toBe(WALLET.toLowerCase());
    expect(fromBase64(stored.salt)).toHaveLength(32);
    expect(fromBase64(stored.iv)).toHaveLength(12);
    expect([...storage.map.values()].join()).not.toContain(A.seed);
    expect(storage.getItem(credentialMemoKey(WALLET))).toBe(stored.credentialId);

    const options = authenticator.created[0].publicKey!;
    expect(options.rp).toEqual({ id: 'localhost', name: 'Quarvel' });
    expect(options.user.name).toBe('Quarvel 0xAbCd...EF01');
    expect(options.pubKeyCredParams.map((p) => p.alg)).toEqual([-7, -257]);
    expect(options.authenticatorSelection).toEqual({ residentKey: 'preferred', userVerification: 'required' });
    expect(options.timeout).toBe(60_000);

    const reloaded = page();
    expect(reloaded.isLocked(P1)).toBe(true);
    expect(reloaded.unlockedSigner(P1)).toBeNull();
    expect(await reloaded.unlock(P1)).toEqual(A);
    expect(reloaded.unlockedSigner(P1)).toEqual(A);
    expect(authenticator.requested.at(-1)!.publicKey).toMatchObject({ rpId: 'localhost', userVerification: 'required', timeout: 60_000 });
    expect(authenticator.handedOut.length).toBeGreaterThan(0);
    for (const bytes of authenticator.handedOut) expect(bytes.every((b) => b === 0)).toBe(true);
  });

  it('opens an envelope only under its own origin and storage key', async () => {
    const { storage, page } = setup({ prfOnCreate: true });
    await page().create(P1, A, undefined);
    storage.setItem(envelopeStorageKey(P2), storage.getItem(envelopeStorageKey(P1))!);
    await expect(page().unlock(P2)).rejects.toThrow(PASSKEY_TEXTS.invalidData);
    const elsewhere = page({ location: () => ({ origin: 'https://copy.example', hostname: 'localhost' }) });
    await expect(elsewhere.unlock(P1)).rejects.toThrow(PASSKEY_TEXTS.invalidData);
    expect(await page().unlock(P1)).toEqual(A);
  });

  it('reuses the wallet credential for a second account: one assertion, no new passkey', async () => {
    const { storage, authenticator, page } = setup();
    const keys = page();
    const first = await keys.create(P1, A, undefined, { owner: WALLET });
    const asked = authenticator.requested.length;
    storage.removeItem(credentialMemoKey(WALLET)); // found through the envelope's owner as well
    const second = await keys.create(P2, B, undefined, { owner: WALLET.toLowerCase() });
    expect(authenticator.created).toHaveLength(1);
    expect(authenticator.requested).toHaveLength(asked + 1);
    expect(second.credentialId).toBe(first.credentialId);
    expect(second.salt).not.toBe(first.salt);
    expect(await page().unlock(P2)).toEqual(B);
    // a new credential is made only when asked for
    await keys.create(P2, B, undefined, { owner: WALLET, newCredential: true });
    expect(authenticator.created).toHaveLength(2);
  });

  it('refuses without PRF support, without passkeys, and on damaged data', async () => {
    const noPrf = setup({ prf: false });
    await expect(noPrf.page().create(P1, A, undefined)).rejects.toThrow(PASSKEY_TEXTS.noPrf);
    expect(noPrf.storage.map.size).toBe(0);

    const { storage, page } = setup();
    await expect(page({ isSecureContext: () => false }).create(P1, A, undefined)).rejects.toThrow(PASSKEY_TEXTS.unavailable);
    await page().create(P1, A, undefined);
    const envelope = JSON.parse(storage.getItem(envelopeStorageKey(P1))!);
    storage.setItem(envelopeStorageKey(P1), JSON.stringify({ ...envelope, salt: btoa('short') }));
    await expect(page().unlock(P1)).rejects.toThrow(PASSKEY_TEXTS.invalidData);
    storage.setItem(envelopeStorageKey(P1), 'not json');
    await expect(page().unlock(P1)).rejects.toThrow(PASSKEY_TEXTS.invalidData);
  });

  it('replaces the key inside an unlocked envelope only', async () => {
    const { storage, page } = setup();
    await page().create(P1, A, undefined);
    const keys = page();
    await expect(keys.replace(P1, B)).rejects.toThrow(PASSKEY_TEXTS.unlockFirst);
    await keys.unlock(P1);
    const before = storage.getItem(envelopeStorageKey(P1))!;
    await keys.replace(P1, B);
    const after = JSON.parse(storage.getItem(envelopeStorageKey(P1))!);
    expect(after.salt).toBe(JSON.parse(before).salt);
    expect(after.iv).not.toBe(JSON.parse(before).iv);
    expect(await page().unlock(P1)).toEqual(B);
    // another tab wrote a new envelope: the cached one is stale
    const other = page();
    await other.create(P1, A, undefined, { newCredential: true });
    expect(keys.unlockedSigner(P1)).toBeNull();
    await expect(keys.replace(P1, A)).rejects.toThrow(PASSKEY_TEXTS.unlockFirst);
  });

  it('drops an unlock when the envelope is removed, logins are cleared or the prompt closes', async () => {
    const { vault, page } = setup();
    const keys = page();
    await keys.create(P1, A, undefined);
    keys.lockAll();

    const removed = keys.unlock(P1);
    expect(keys.remove(P1)).toBe(true);
    await expect(removed).rejects.toBeInstanceOf(SignerStorageCancelledError);

    await keys.create(P1, A, undefined);
    keys.lockAll();
    const reset = expect(keys.unlock(P1)).rejects.toBeInstanceOf(SignerStorageCancelledError);
    await vault.reset();
    await reset;

    await keys.create(P1, A, undefined);
    keys.lockAll();
    const controller = new AbortController();
    const aborted = keys.unlock(P1, controller.signal);
    controller.abort();
    await expect(aborted).rejects.toBeInstanceOf(SignerStorageCancelledError);
    expect(keys.unlockedSigner(P1)).toBeNull();
  });

  it('removes an envelope only when it still holds the expected text', async () => {
    const { storage, page } = setup();
    const keys = page();
    await keys.create(P1, A, undefined);
    await keys.create(P2, B, undefined);
    expect(keys.remove(P1, 'something else')).toBe(false);
    expect(keys.remove(P1, storage.getItem(envelopeStorageKey(P1))!)).toBe(true);
    expect(keys.remove(P1)).toBe(false);
    storage.setItem('unrelated', 'x');
    keys.removeAll();
    expect([...storage.map.keys()]).toEqual(['unrelated']);
    expect(keys.unlockedSigner(P2)).toBeNull();
  });

  it('moves a remembered key from the vault into an envelope and back', async () => {
    const { vault, page } = setup();
    const keys = page();
    await vault.write(10, 4, A);
    await keys.enable(P1, A, null, undefined, { owner: WALLET });
    expect(await vault.read(10, 4)).toBeNull();
    expect(keys.hasEnvelope(P1)).toBe(true);

    keys.lockAll();
    await keys.disable(P1);
    expect(keys.hasEnvelope(P1)).toBe(false);
    expect(await vault.read(10, 4)).toEqual(A);
  });

  it('refuses protection when another key was remembered for the pair meanwhile', async () => {
    const { vault, page } = setup();
    const keys = page();
    await vault.write(10, 4, B);
    await expect(keys.enable(P1, A, null, undefined)).rejects.toThrow(PASSKEY_TEXTS.changed);
    expect(keys.hasEnvelope(P1)).toBe(false);
    expect(await vault.read(10, 4)).toEqual(B);
    // replacing the key that was remembered is what enabling is for
    await keys.enable(P1, A, B, undefined);
    expect(await vault.read(10, 4)).toBeNull();
  });
});
