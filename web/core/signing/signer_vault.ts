// The remembered-key vault: every remembered signer in one IndexedDB record, encrypted with a
// non-extractable AES-GCM key that never leaves the same database. An epoch in localStorage
// invalidates everything at once; writes are compare-and-swap on the record's revision so that
// tabs writing at the same time never lose each other's keys. The older plaintext bundle in
// localStorage is migrated in by the first successful operation of its epoch and never written
// again: where the browser offers no IndexedDB or no Web Crypto, a signer is kept in this page's
// memory for the session only, and the user is told it will not be remembered on this device.
import {
  SignerStorageCancelledError,
  SignerStorageError,
  SignerStorageSupersededError,
} from '../errors/signer_storage_errors';

/** Bytes over a plain ArrayBuffer, as Web Crypto and WebAuthn take them. */
type Bytes = Uint8Array<ArrayBuffer>;

export interface Signer {
  /** Public key, hex text. */
  pk: string;
  /** Seed, hex text. */
  seed: string;
}

export const LEGACY_ENTRY = 'legacy';
type AccountEntry = Record<string, Signer>;
type Bundle = Record<string, AccountEntry>;

export const VAULT_DB_NAME = 'quarvel-signer-vault-v1';
export const VAULT_DB_VERSION = 1;
export const VAULT_STORE = 'credentials';
export const VAULT_RECORD_KEY = 'vault';
export const EPOCH_KEY = 'signer_storage_epoch_v1';
export const PLAINTEXT_KEY = 'signature_v5';
export const PLAINTEXT_EPOCH_KEY = 'signer_legacy_epoch_v1';
export const INITIAL_EPOCH = 'initial';
export const VAULT_ATTEMPTS = 8;
export const VAULT_OPEN_TIMEOUT_MS = 15_000;
export const VAULT_TRANSACTION_TIMEOUT_MS = 15_000;

interface VaultRecord {
  epoch: string;
  revision: number;
  key: CryptoKey;
  iv: Bytes;
  ciphertext: ArrayBuffer;
}

export type StorageLike = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface SignerVaultDeps {
  indexedDB?: () => IDBFactory | undefined;
  crypto?: () => Crypto | undefined;
  storage?: () => StorageLike | undefined;
  /** Shown when a signer could only be kept for the session because the browser lacks a vault. */
  onSessionOnly?: () => void;
}

/** Answers true when a passkey envelope now exists for the pair (checked right before a write). */
export type SupersededCheck = () => boolean;

export type RemovalTarget = Signer | 'any';

type Change =
  | { kind: 'read' }
  | { kind: 'write'; signer: Signer; superseded?: SupersededCheck }
  | { kind: 'remove'; target: RemovalTarget };

export function isSigner(value: unknown): value is Signer {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as Signer).pk === 'string' &&
    typeof (value as Signer).seed === 'string'
  );
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A bundle from its JSON form; an account holding a single signer is read as its `legacy` entry. */
function bundleOf(value: unknown): Bundle | null {
  if (!isPlainObject(value)) return null;
  const bundle: Bundle = {};
  for (const [account, entry] of Object.entries(value)) {
    if (isSigner(entry)) {
      bundle[account] = { [LEGACY_ENTRY]: { pk: entry.pk, seed: entry.seed } };
      continue;
    }
    if (!isPlainObject(entry)) return null;
    const signers: AccountEntry = {};
    for (const [key, signer] of Object.entries(entry)) {
      if (!isSigner(signer)) return null;
      signers[key] = { pk: signer.pk, seed: signer.seed };
    }
    bundle[account] = signers;
  }
  return bundle;
}

function sameSigner(a: Signer, b: Signer): boolean {
  return a.pk === b.pk && a.seed === b.seed;
}

function matches(signer: Signer | undefined, target: RemovalTarget): boolean {
  return signer !== undefined && (target === 'any' || sameSigner(signer, target));
}

/** Applies a change to the bundle in place; answers whether anything changed. */
function applyChange(bundle: Bundle, account: string, apiKey: string, change: Change): boolean {
  if (change.kind === 'read') return false;
  const entry = bundle[account];
  if (change.kind === 'write') {
    const next = { pk: change.signer.pk, seed: change.signer.seed };
    if (entry?.[apiKey] && sameSigner(entry[apiKey], next)) return false;
    bundle[account] = { ...entry, [apiKey]: next };
    return true;
  }
  if (!entry) return false;
  let changed = false;
  for (const key of [apiKey, LEGACY_ENTRY]) {
    if (matches(entry[key], change.target)) {
      delete entry[key];
      changed = true;
    }
  }
  if (Object.keys(entry).length === 0) delete bundle[account];
  return changed;
}

function mergeOver(base: Bundle, over: Bundle): Bundle {
  const merged: Bundle = {};
  for (const [account, entry] of Object.entries(base)) merged[account] = { ...entry };
  for (const [account, entry] of Object.entries(over)) merged[account] = { ...merged[account], ...entry };
  return merged;
}

function answerFor(bundle: Bundle, account: string, apiKey: string, change: Change): Signer | null {
  const entry = bundle[account];
  if (change.kind === 'read') return entry?.[apiKey] ?? entry?.[LEGACY_ENTRY] ?? null;
  return entry?.[apiKey] ?? null;
}

function hex(bytes: Bytes): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function isVaultRecord(value: unknown): value is VaultRecord {
  if (!isPlainObject(value)) return false;
  return (
    typeof value.epoch === 'string' &&
    typeof value.revision === 'number' &&
    typeof value.key === 'object' &&
    value.key !== null &&
    value.iv instanceof Uint8Array &&
    (value.ciphertext instanceof ArrayBuffer || ArrayBuffer.isView(value.ciphertext))
  );
}

export class SignerVault {
  private resetCounter = 0;
  /** Signers kept for this page's life where the browser has no vault; never stored in clear. */
  private session: { epoch: string; bundle: Bundle } | null = null;
  private readonly getIndexedDB: () => IDBFactory | undefined;
  private readonly getCrypto: () => Crypto | undefined;
  private readonly getStorage: () => StorageLike | undefined;

  constructor(private readonly deps: SignerVaultDeps = {}) {
    this.getIndexedDB = deps.indexedDB ?? (() => globalThis.indexedDB);
    this.getCrypto = deps.crypto ?? (() => globalThis.crypto);
    this.getStorage = deps.storage ?? (() => globalThis.localStorage);
  }

  /** The reset counter and the epoch; operations spanning awaits compare it before and after. */
  generation(): string {
    return `${this.resetCounter}:${this.epoch()}`;
  }

  /** Whether the browser offers what the encrypted vault needs. */
  available(): boolean {
    return this.getIndexedDB() !== undefined && this.getCrypto()?.subtle !== undefined;
  }

  read(account: number, apiKey: number): Promise<Signer | null> {
    return this.operate(account, apiKey, { kind: 'read' });
  }

  async write(account: number, apiKey: number, signer: Signer, superseded?: SupersededCheck): Promise<void> {
    if (!isSigner(signer)) throw new SignerStorageError('Remembered signer is malformed');
    await this.operate(account, apiKey, { kind: 'write', signer, superseded });
  }

  /** Removes the pair's entry (and a matching `legacy` one); answers the entry left for the pair. */
  remove(account: number, apiKey: number, target: RemovalTarget = 'any'): Promise<Signer | null> {
    return this.operate(account, apiKey, { kind: 'remove', target });
  }

  /** The read with every failure but a cancellation turned into nothing. */
  async silentRead(account: number, apiKey: number): Promise<Signer | null> {
    try {
      return await this.read(account, apiKey);
    } catch (error) {
      if (error instanceof SignerStorageCancelledError) throw error;
      return null;
    }
  }

  /**
   * Reads the pair now; the returned function writes a signer back only when the pair had one,
   * and fails with a cancellation when remembered logins were reset meanwhile.
   */
  async prepareWriteBack(account: number, apiKey: number, superseded?: SupersededCheck): Promise<(signer: Signer) => Promise<void>> {
    const generation = this.generation();
    const had = (await this.read(account, apiKey)) !== null;
    return async (signer) => {
      if (this.generation() !== generation) throw new SignerStorageCancelledError();
      if (had) await this.write(account, apiKey, signer, superseded);
    };
  }

  /** Forgets every remembered signer: a new epoch, and the record of the old one deleted. */
  async reset(): Promise<void> {
    this.resetCounter++;
    this.session = null;
    const storage = this.storage();
    storage?.removeItem(PLAINTEXT_KEY);
    const epoch = this.newEpoch();
    if (!storage) throw new SignerStorageError();
    storage.setItem(EPOCH_KEY, epoch);
    if (!this.available()) return;
    const db = await this.open();
    try {
      await this.transaction(db, 'readwrite', (store, guard) => {
        const get = store.get(VAULT_RECORD_KEY);
        get.onsuccess = guard(() => {
          const record: unknown = get.result;
          if (record !== undefined && (!isVaultRecord(record) || record.epoch !== epoch)) store.delete(VAULT_RECORD_KEY);
        });
      });
    } finally {
      db.close();
    }
  }

  private storage(): StorageLike | undefined {
    try {
      return this.getStorage();
    } catch {
      return undefined;
    }
  }

  private epoch(): string {
    try {
      return this.storage()?.getItem(EPOCH_KEY) ?? INITIAL_EPOCH;
    } catch {
      return INITIAL_EPOCH;
    }
  }

  private newEpoch(): string {
    const crypto = this.getCrypto();
    if (!crypto) throw new SignerStorageError();
    return hex(crypto.getRandomValues(new Uint8Array(16)));
  }

  /** The plaintext bundle of the epoch and its raw text; null when absent, of another epoch or damaged. */
  private readPlaintext(epoch: string): { raw: string; bundle: Bundle } | null {
    const storage = this.storage();
    if (!storage) return null;
    let raw: string | null;
    let rawEpoch: string | null;
    try {
      raw = storage.getItem(PLAINTEXT_KEY);
      rawEpoch = storage.getItem(PLAINTEXT_EPOCH_KEY);
    } catch {
      return null;
    }
    if (raw === null) return null;
    if (rawEpoch === null ? epoch !== INITIAL_EPOCH : rawEpoch !== epoch) return null;
    try {
      const bundle = bundleOf(JSON.parse(raw));
      return bundle ? { raw, bundle } : null;
    } catch {
      return null;
    }
  }

  private plaintextRaw(): string | null {
    try {
      return this.storage()?.getItem(PLAINTEXT_KEY) ?? null;
    } catch {
      return null;
    }
  }

  private writePlaintext(bundle: Bundle, epoch: string): void {
    const storage = this.storage();
    if (!storage) throw new SignerStorageError();
    storage.setItem(PLAINTEXT_KEY, JSON.stringify(bundle));
    storage.setItem(PLAINTEXT_EPOCH_KEY, epoch);
  }

  private open(): Promise<IDBDatabase> {
    const factory = this.getIndexedDB();
    if (!factory) return Promise.reject(new SignerStorageError());
    return new Promise((resolve, reject) => {
      let settled = false;
      const finish = (fn: () => void) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        fn();
      };
      const timer = setTimeout(() => finish(() => reject(new SignerStorageError('Remembered signer storage did not open'))), VAULT_OPEN_TIMEOUT_MS);
      let req: IDBOpenDBRequest;
      try {
        req = factory.open(VAULT_DB_NAME, VAULT_DB_VERSION);
      } catch (error) {
        finish(() => reject(new SignerStorageError(undefined, { cause: error })));
        return;
      }
      req.onupgradeneeded = () => {
        if (!req.result.objectStoreNames.contains(VAULT_STORE)) req.result.createObjectStore(VAULT_STORE);
      };
      req.onsuccess = () => {
        const db = req.result;
        if (settled) {
          db.close();
          return;
        }
        db.onversionchange = () => db.close();
        finish(() => resolve(db));
      };
      req.onerror = () => finish(() => reject(new SignerStorageError(undefined, { cause: req.error })));
      req.onblocked = () => finish(() => reject(new SignerStorageError('Remembered signer storage is blocked')));
    });
  }

  /** One transaction, aborted when it takes longer than the limit; resolves when it commits. */
  private transaction(
    db: IDBDatabase,
    mode: IDBTransactionMode,
    body: (store: IDBObjectStore, guard: (handler: () => void) => () => void) => void,
  ): Promise<void> {
    return new Promise((resolve, reject) => {
      let tx: IDBTransaction;
      try {
        tx = mode === 'readwrite' ? db.transaction(VAULT_STORE, mode, { durability: 'strict' }) : db.transaction(VAULT_STORE, mode);
      } catch (error) {
        reject(new SignerStorageError(undefined, { cause: error }));
        return;
      }
      let failure: unknown = null;
      const timer = setTimeout(() => {
        failure ??= new SignerStorageError('Remembered signer storage timed out');
        try {
          tx.abort();
        } catch {
          // already finished
        }
      }, VAULT_TRANSACTION_TIMEOUT_MS);
      tx.oncomplete = () => {
        clearTimeout(timer);
        if (failure) reject(failure);
        else resolve();
      };
      tx.onabort = () => {
        clearTimeout(timer);
        reject(failure ?? new SignerStorageError(undefined, { cause: tx.error }));
      };
      tx.onerror = () => {
        failure ??= new SignerStorageError(undefined, { cause: tx.error });
      };
      const fail = (error: unknown) => {
        failure ??= error;
        try {
          tx.abort();
        } catch {
          // already finished
        }
      };
      // a request handler that throws aborts the transaction with its own error
      const guard = (handler: () => void) => () => {
        try {
          handler();
        } catch (error) {
          fail(error);
        }
      };
      try {
        body(tx.objectStore(VAULT_STORE), guard);
      } catch (error) {
        fail(error);
      }
    });
  }

  private async readRecord(db: IDBDatabase): Promise<unknown> {
    let value: unknown;
    await this.transaction(db, 'readonly', (store, guard) => {
      const get = store.get(VAULT_RECORD_KEY);
      get.onsuccess = guard(() => {
        value = get.result;
      });
    });
    return value;
  }

  private aad(epoch: string): Bytes {
    return new TextEncoder().encode(`${VAULT_DB_NAME}:${epoch}`);
  }

  private async decrypt(record: VaultRecord, subtle: SubtleCrypto): Promise<Bundle> {
    let plain: Bytes | null = null;
    try {
      plain = new Uint8Array(
        await subtle.decrypt(
          { name: 'AES-GCM', iv: new Uint8Array(record.iv), additionalData: this.aad(record.epoch) },
          record.key,
          record.ciphertext,
        ),
      );
      const bundle = bundleOf(JSON.parse(new TextDecoder().decode(plain)));
      if (!bundle) throw new SignerStorageError('Remembered signer storage holds a malformed bundle');
      return bundle;
    } catch (error) {
      if (error instanceof SignerStorageError) throw error;
      throw new SignerStorageError(undefined, { cause: error });
    } finally {
      plain?.fill(0);
    }
  }

  private async encrypt(bundle: Bundle, epoch: string, key: CryptoKey, subtle: SubtleCrypto, crypto: Crypto): Promise<{ iv: Bytes; ciphertext: ArrayBuffer }> {
    const iv = crypto.getRandomValues(new Uint8Array(12));
    const plain = new TextEncoder().encode(JSON.stringify(bundle));
    try {
      const ciphertext = await subtle.encrypt({ name: 'AES-GCM', iv, additionalData: this.aad(epoch) }, key, plain);
      return { iv, ciphertext };
    } finally {
      plain.fill(0);
    }
  }

  private async operate(accountIndex: number, apiKeyIndex: number, change: Change): Promise<Signer | null> {
    const account = String(accountIndex);
    const apiKey = String(apiKeyIndex);
    const epoch = this.epoch();
    const counter = this.resetCounter;
    const checkGeneration = () => {
      if (this.resetCounter !== counter || this.epoch() !== epoch) throw new SignerStorageCancelledError();
    };
    const state = { decrypted: {} as Bundle, vaultHadRecord: false };

    const crypto = this.getCrypto();
    const subtle = crypto?.subtle;
    if (!this.available() || !crypto || !subtle) return this.fallback(account, apiKey, change, epoch, checkGeneration, state, null);

    let db: IDBDatabase | null = null;
    try {
      db = await this.open();
      for (let attempt = 0; attempt < VAULT_ATTEMPTS; attempt++) {
        checkGeneration();
        const stored = await this.readRecord(db);
        const record = isVaultRecord(stored) && stored.epoch === epoch ? stored : null;
        state.vaultHadRecord = record !== null;
        state.decrypted = record ? await this.decrypt(record, subtle) : {};
        checkGeneration();

        const plaintext = this.readPlaintext(epoch);
        const bundle = plaintext ? mergeOver(state.decrypted, plaintext.bundle) : mergeOver(state.decrypted, {});
        const changed = applyChange(bundle, account, apiKey, change);

        if (changed || plaintext) {
          const readEpoch = isVaultRecord(stored) ? stored.epoch : undefined;
          const readRevision = isVaultRecord(stored) ? stored.revision : undefined;
          const key =
            record?.key ??
            (await subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']));
          const sealed = await this.encrypt(bundle, epoch, key, subtle, crypto);
          const next: VaultRecord = { epoch, revision: (readRevision ?? 0) + 1, key, ...sealed };
          const plaintextRaw = plaintext?.raw ?? null;
          let written = false;
          await this.transaction(db, 'readwrite', (store, guard) => {
            const get = store.get(VAULT_RECORD_KEY);
            get.onsuccess = guard(() => {
              checkGeneration();
              const now: unknown = get.result;
              const nowEpoch = isVaultRecord(now) ? now.epoch : undefined;
              const nowRevision = isVaultRecord(now) ? now.revision : undefined;
              if (nowEpoch !== readEpoch || nowRevision !== readRevision) return;
              if (this.currentPlaintextRaw(epoch) !== plaintextRaw) return;
              if (change.kind === 'write' && change.superseded?.()) throw new SignerStorageSupersededError();
              store.put(next, VAULT_RECORD_KEY);
              written = true;
            });
          });
          if (!written) continue;
          const back = await this.readRecord(db);
          if (!isVaultRecord(back) || back.epoch !== epoch) throw new SignerStorageError('Remembered signer was not stored');
          await this.decrypt(back, subtle);
          if (this.currentPlaintextRaw(epoch) !== plaintextRaw) continue;
        }

        checkGeneration();
        if (plaintext && this.plaintextRaw() === plaintext.raw) this.storage()?.removeItem(PLAINTEXT_KEY);
        return answerFor(bundle, account, apiKey, change);
      }
      throw new SignerStorageError('Remembered signer storage is busy');
    } catch (error) {
      if (error instanceof SignerStorageSupersededError) throw error;
      return this.fallback(account, apiKey, change, epoch, checkGeneration, state, error);
    } finally {
      db?.close();
    }
  }

  /** The raw plaintext bundle as the epoch sees it (null when absent or of another epoch). */
  private currentPlaintextRaw(epoch: string): string | null {
    return this.readPlaintext(epoch)?.raw ?? null;
  }

  /** The session's signers of the epoch (a copy). */
  private sessionBundle(epoch: string): Bundle {
    return this.session?.epoch === epoch ? mergeOver(this.session.bundle, {}) : {};
  }

  private fallback(
    account: string,
    apiKey: string,
    change: Change,
    epoch: string,
    checkGeneration: () => void,
    state: { decrypted: Bundle; vaultHadRecord: boolean },
    failure: unknown,
  ): Signer | null {
    checkGeneration();
    const plain = this.readPlaintext(epoch)?.bundle ?? {};
    const session = this.sessionBundle(epoch);
    const cause = failure === null ? undefined : { cause: failure };
    if (change.kind === 'remove') {
      if (state.vaultHadRecord || this.available()) throw storageError(failure);
      applyChange(session, account, apiKey, change);
      this.session = { epoch, bundle: session };
      // an older plaintext bundle only ever loses entries
      if (applyChange(plain, account, apiKey, change)) {
        if (Object.keys(plain).length === 0) this.storage()?.removeItem(PLAINTEXT_KEY);
        else this.writePlaintext(plain, epoch);
      }
      return mergeOver(plain, session)[account]?.[apiKey] ?? null;
    }
    if (change.kind === 'write') {
      // with a working browser vault a failure is raised; without one the signer stays in memory
      if (this.available()) throw storageError(failure);
      if (change.superseded?.()) throw new SignerStorageSupersededError();
      applyChange(session, account, apiKey, change);
      this.session = { epoch, bundle: session };
      this.deps.onSessionOnly?.();
      try {
        checkGeneration();
      } catch (error) {
        const now = this.session;
        if (now?.epoch === epoch && matches(now.bundle[account]?.[apiKey], change.signer)) {
          applyChange(now.bundle, account, apiKey, { kind: 'remove', target: change.signer });
        }
        throw error;
      }
      return null;
    }
    const signer = answerFor(mergeOver(mergeOver(state.decrypted, plain), session), account, apiKey, change);
    if (!signer && state.vaultHadRecord) throw new SignerStorageError(undefined, cause);
    return signer;
  }
}

function storageError(failure: unknown): SignerStorageError {
  if (failure instanceof SignerStorageError && !(failure instanceof SignerStorageCancelledError)) return failure;
  return new SignerStorageError(undefined, failure === null ? undefined : { cause: failure });
}
