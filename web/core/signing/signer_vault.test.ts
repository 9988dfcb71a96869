import { IDBDatabase, IDBFactory } from 'fake-indexeddb';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SignerStorageCancelledError, SignerStorageError, SignerStorageSupersededError } from '../errors/signer_storage_errors';
import {
  EPOCH_KEY,
  PLAINTEXT_EPOCH_KEY,
  PLAINTEXT_KEY,
  SignerVault,
  VAULT_DB_NAME,
  VAULT_RECORD_KEY,
  VAULT_STORE,
  type Signer,
} from './signer_vault';
import { MemoryStorage } from './testing/doubles';

const A: Signer = { pk: 'aa'.repeat(40), seed: '11'.repeat(32) };
const B: Signer = { pk: 'bb'.repeat(40), seed: '22'.repeat(32) };
const C: Signer = { pk: 'cc'.repeat(40), seed: '33'.repeat(32) };

function setup() {
  const idb = new IDBFactory();
  const storage = new MemoryStorage();
  const warned = vi.fn();
  const vault = (options: { noIndexedDB?: boolean; noCrypto?: boolean } = {}) =>
    new SignerVault({
      indexedDB: () => (options.noIndexedDB ? undefined : idb),
      // an insecure context: random bytes, but no subtle crypto
      ...(options.noCrypto ? { crypto: () => ({ getRandomValues: (b: Uint8Array<ArrayBuffer>) => globalThis.crypto.getRandomValues(b) }) as unknown as Crypto } : {}),
      storage: () => storage,
      onSessionOnly: warned,
    });
  return { idb, storage, warned, vault };
}

async function rawRecord(idb: IDBFactory): Promise<any> {
  const db = await new Promise<globalThis.IDBDatabase>((resolve, reject) => {
    const req = idb.open(VAULT_DB_NAME, 1);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
  try {
    return await new Promise((resolve, reject) => {
      const get = db.transaction(VAULT_STORE).objectStore(VAULT_STORE).get(VAULT_RECORD_KEY);
      get.onsuccess = () => resolve(get.result);
      get.onerror = () => reject(get.error);
    });
  } finally {
    db.close();
  }
}

afterEach(() => vi.restoreAllMocks());

describe('remembered-key vault', () => {
  it('keeps signers encrypted under a non-extractable key bound to the epoch', async () => {
    const { idb, storage, vault } = setup();
    const v = vault();
    await v.write(10, 4, A);
    expect(await v.read(10, 4)).toEqual(A);
    expect(await v.read(10, 5)).toBeNull();
    expect([...storage.map.keys()]).toEqual([]);

    const record = await rawRecord(idb);
    expect(record).toMatchObject({ epoch: 'initial', revision: 1 });
    expect(record.iv).toHaveLength(12);
    expect(record.key.extractable).toBe(false);
    expect(record.key.algorithm).toMatchObject({ name: 'AES-GCM', length: 256 });
    expect(Buffer.from(new Uint8Array(record.ciphertext)).toString('latin1')).not.toContain(A.seed);
    await expect(crypto.subtle.exportKey('raw', record.key)).rejects.toThrow();
    // the additional data names the epoch: the same ciphertext does not open under another one
    await expect(
      crypto.subtle.decrypt(
        { name: 'AES-GCM', iv: record.iv, additionalData: new TextEncoder().encode(`${VAULT_DB_NAME}:other`) },
        record.key,
        record.ciphertext,
      ),
    ).rejects.toThrow();

    await v.write(10, 5, B);
    expect((await rawRecord(idb)).revision).toBe(2);
    expect((await rawRecord(idb)).key).toBeDefined();
  });

  it('keeps both keys when two tabs write the same account at once', async () => {
    const { vault } = setup();
    const [tab1, tab2] = [vault(), vault()];
    await Promise.all([tab1.write(10, 4, A), tab2.write(10, 5, B)]);
    expect(await tab1.read(10, 4)).toEqual(A);
    expect(await tab2.read(10, 5)).toEqual(B);
  });

  it('moves an initial plaintext bundle into the vault on the first read and removes it', async () => {
    const { idb, storage, vault } = setup();
    storage.setItem(PLAINTEXT_KEY, JSON.stringify({ 10: { 4: A }, 11: B }));
    const v = vault();
    expect(await v.read(10, 4)).toEqual(A);
    expect(storage.getItem(PLAINTEXT_KEY)).toBeNull();
    expect((await rawRecord(idb)).revision).toBe(1);
    // a single signer stored for an account is its legacy entry and answers every key
    expect(await v.read(11, 0)).toEqual(B);
    expect(await v.read(11, 7)).toEqual(B);
  });

  it('ignores a plaintext bundle of another epoch and a damaged one', async () => {
    const { storage, vault } = setup();
    storage.setItem(EPOCH_KEY, 'e1');
    storage.setItem(PLAINTEXT_KEY, JSON.stringify({ 10: { 4: A } }));
    const v = vault();
    expect(await v.read(10, 4)).toBeNull();
    storage.setItem(PLAINTEXT_EPOCH_KEY, 'e1');
    storage.setItem(PLAINTEXT_KEY, '{"10": {"4": {"pk": 1}}}');
    expect(await v.read(10, 4)).toBeNull();
    expect(storage.getItem(PLAINTEXT_KEY)).not.toBeNull();
  });

  it('forgets everything on reset and cancels operations that started before it', async () => {
    const { idb, storage, vault } = setup();
    const v = vault();
    await v.write(10, 4, A);
    const before = v.generation();
    const inFlight = v.write(10, 5, B);
    const reset = v.reset();
    await expect(inFlight).rejects.toBeInstanceOf(SignerStorageCancelledError);
    await reset;
    expect(v.generation()).not.toBe(before);
    expect(storage.getItem(EPOCH_KEY)).toMatch(/^[0-9a-f]{32}$/);
    expect(await rawRecord(idb)).toBeUndefined();
    expect(await v.read(10, 4)).toBeNull();
    // another tab sees the new epoch too: the old record is gone for it as well
    expect(await vault().read(10, 4)).toBeNull();
  });

  it('ignores and replaces a record written under another epoch', async () => {
    const { idb, storage, vault } = setup();
    await vault().write(10, 4, A);
    storage.setItem(EPOCH_KEY, 'f'.repeat(32));
    const v = vault();
    expect(await v.read(10, 4)).toBeNull();
    await v.write(10, 5, B);
    expect(await rawRecord(idb)).toMatchObject({ epoch: 'f'.repeat(32), revision: 2 });
    expect(await v.read(10, 4)).toBeNull();
    expect(await v.read(10, 5)).toEqual(B);
  });

  it('removes the pair and a matching legacy entry, leaving other keys', async () => {
    const { storage, vault } = setup();
    storage.setItem(PLAINTEXT_KEY, JSON.stringify({ 10: { legacy: A, 4: A, 5: B } }));
    const v = vault();
    expect(await v.remove(10, 4, C)).toEqual(A); // another signer: nothing removed
    expect(await v.remove(10, 4, A)).toBeNull();
    expect(await v.read(10, 4)).toBeNull(); // the legacy entry went with it
    expect(await v.read(10, 5)).toEqual(B);
    expect(await v.remove(10, 5)).toBeNull();
    expect(await v.read(10, 5)).toBeNull();
  });

  it('stops a write when a passkey envelope appears for the pair', async () => {
    const { idb, vault } = setup();
    const v = vault();
    await expect(v.write(10, 4, A, () => true)).rejects.toBeInstanceOf(SignerStorageSupersededError);
    expect(await rawRecord(idb)).toBeUndefined();
  });

  it('never falls back to plaintext when the browser vault fails', async () => {
    const { storage, warned, vault } = setup();
    const transaction = IDBDatabase.prototype.transaction;
    vi.spyOn(IDBDatabase.prototype, 'transaction').mockImplementation(function (this: IDBDatabase, ...args: never[]) {
      if (args[1] === 'readwrite') throw new DOMException('quota', 'QuotaExceededError');
      return (transaction as (...a: never[]) => IDBTransaction).apply(this, args);
    } as never);
    await expect(vault().write(10, 4, A)).rejects.toBeInstanceOf(SignerStorageError);
    expect(storage.map.size).toBe(0);
    expect(warned).not.toHaveBeenCalled();
  });

  describe('a browser without a vault', () => {
    const browsers = [
      { name: 'no IndexedDB', options: { noIndexedDB: true } },
      { name: 'no Web Crypto', options: { noCrypto: true } },
    ];
    it.each(browsers)('$name: keeps a signer for the session only, nothing in storage, with the warning', async ({ options }) => {
      const { storage, warned, vault } = setup();
      const v = vault(options);
      await v.write(10, 4, A);
      expect(storage.map.size).toBe(0);
      expect(warned).toHaveBeenCalledTimes(1);
      expect(await v.read(10, 4)).toEqual(A);
      // the next page life remembers nothing
      expect(await vault(options).read(10, 4)).toBeNull();
      expect(await v.remove(10, 4)).toBeNull();
      expect(await v.read(10, 4)).toBeNull();
      await v.write(10, 4, B);
      await v.reset();
      expect(await v.read(10, 4)).toBeNull();
      expect(storage.getItem(PLAINTEXT_KEY)).toBeNull();
    });

    it('still reads an older plaintext bundle, removes from it, and a vault later takes it in', async () => {
      const { idb, storage, vault } = setup();
      storage.setItem(PLAINTEXT_KEY, JSON.stringify({ 10: { 4: A, 5: B } }));
      const without = vault({ noIndexedDB: true });
      expect(await without.read(10, 4)).toEqual(A);
      await without.write(10, 6, C);
      expect(await without.remove(10, 5)).toBeNull();
      expect(JSON.parse(storage.getItem(PLAINTEXT_KEY)!)).toEqual({ 10: { 4: A } });
      expect(await vault().read(10, 4)).toEqual(A);
      expect(storage.getItem(PLAINTEXT_KEY)).toBeNull();
      expect((await rawRecord(idb)).epoch).toBe('initial');
    });
  });

  it('writes back only a pair that had a signer, and not after a reset', async () => {
    const { vault } = setup();
    const v = vault();
    await v.write(10, 4, A);
    const writeBack = await v.prepareWriteBack(10, 4);
    const noWriteBack = await v.prepareWriteBack(10, 5);
    await writeBack(B);
    await noWriteBack(C);
    expect(await v.read(10, 4)).toEqual(B);
    expect(await v.read(10, 5)).toBeNull();
    const stale = await v.prepareWriteBack(10, 4);
    await v.reset();
    await expect(stale(C)).rejects.toBeInstanceOf(SignerStorageCancelledError);
  });
});
