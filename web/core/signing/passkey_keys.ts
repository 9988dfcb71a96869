// Passkey protection of remembered trading keys. A signer is kept in localStorage only inside an
// envelope encrypted with a key derived (HKDF-SHA-256) from the passkey's PRF output, so it can be
// read back only after the user confirms with the passkey, once per page session. One credential
// can protect the keys of every account of a wallet.
import { SignerStorageCancelledError } from '../errors/signer_storage_errors';
import { base64ToBytes, bytesToBase64 } from '../text/base64';
import type { Signer, SignerVault, StorageLike } from './signer_vault';

/** Bytes over a plain ArrayBuffer, as Web Crypto and WebAuthn take them. */
type Bytes = Uint8Array<ArrayBuffer>;

export const ENVELOPE_PREFIX = 'passkey_trading_key_v1:';
export const CREDENTIAL_MEMO_PREFIX = 'passkey_wallet_credential_v1:';
export const ENVELOPE_VERSION = 1;
export const HKDF_INFO = 'quarvel:trading-key:v1';
export const RP_NAME = 'Quarvel';
export const PASSKEY_TIMEOUT_MS = 60_000;
export const SALT_BYTES = 32;
export const IV_BYTES = 12;
const PRF_BYTES = 32;

export const PASSKEY_TEXTS = {
  unavailable: 'Passkeys are not available in this browser. Use your wallet instead.',
  noPrf: 'This passkey does not support encrypted storage. Use your wallet instead.',
  notSelected: 'Passkey was not selected.',
  invalidData: 'Invalid saved passkey data.',
  changed: 'Saved key changed. Please try again.',
  changedUnlockAgain: 'Saved key changed. Please unlock again.',
  unlockFirst: 'Unlock your passkey before replacing the saved key.',
} as const;

/** A failure of a passkey operation; its message is the text shown to the user. */
export class PasskeyError extends Error {
  override name = 'PasskeyError';
}

export interface PasskeyEnvelope {
  version: 1;
  /** base64 of the credential's raw id */
  credentialId: string;
  /** base64 of 32 random bytes */
  salt: string;
  /** base64 of 12 random bytes */
  iv: string;
  ciphertext: string;
  /** the wallet address in lower case */
  owner?: string;
}

export interface KeyPair {
  accountIndex: number;
  apiKeyIndex: number;
}

export interface CreateEnvelopeOptions {
  label?: string;
  owner?: string;
  newCredential?: boolean;
}

export type PasskeyStorage = StorageLike & Pick<Storage, 'key' | 'length'>;

export interface PasskeyDeps {
  vault: Pick<SignerVault, 'generation' | 'read' | 'write' | 'remove'>;
  storage?: () => PasskeyStorage | undefined;
  credentials?: () => CredentialsContainer | undefined;
  crypto?: () => Crypto | undefined;
  /** The page's origin and host name. */
  location?: () => { origin: string; hostname: string };
  isSecureContext?: () => boolean;
  hasPublicKeyCredential?: () => boolean;
  /** Shows the remembered-login storage warning. */
  showStorageWarning: (error: unknown) => void;
}

interface CacheEntry {
  key: CryptoKey;
  signature: Signer;
  envelope: PasskeyEnvelope;
}

export function envelopeStorageKey(pair: KeyPair): string {
  return `${ENVELOPE_PREFIX}${pair.accountIndex}:${pair.apiKeyIndex}`;
}

export function credentialMemoKey(address: string): string {
  return `${CREDENTIAL_MEMO_PREFIX}${address.toLowerCase()}`;
}

/** "Quarvel 0x1234...abcd": the name of a new credential for a wallet. */
export function passkeyLabelFor(address: string): string {
  return `Quarvel ${address.slice(0, 6)}...${address.slice(-4)}`;
}

/** The bytes of a stored base64 text, or null when it is malformed. */
export function fromBase64(text: string): Bytes | null {
  try {
    return base64ToBytes(text);
  } catch {
    return null;
  }
}

function isNonEmptySigner(value: unknown): value is Signer {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as Signer).pk === 'string' &&
    typeof (value as Signer).seed === 'string' &&
    (value as Signer).pk !== '' &&
    (value as Signer).seed !== ''
  );
}

/** The envelope of a stored text, or null when it is not a well-formed version-1 envelope. */
export function parseEnvelope(text: string | null): PasskeyEnvelope | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const e = value as Record<string, unknown>;
  const nonEmpty = (v: unknown) => typeof v === 'string' && v !== '';
  if (e.version !== ENVELOPE_VERSION) return null;
  if (!nonEmpty(e.credentialId) || !nonEmpty(e.salt) || !nonEmpty(e.iv) || !nonEmpty(e.ciphertext)) return null;
  if (e.owner !== undefined && !nonEmpty(e.owner)) return null;
  return value as PasskeyEnvelope;
}

function envelopeText(envelope: PasskeyEnvelope): string {
  const ordered: PasskeyEnvelope = {
    version: envelope.version,
    credentialId: envelope.credentialId,
    salt: envelope.salt,
    iv: envelope.iv,
    ciphertext: envelope.ciphertext,
    ...(envelope.owner !== undefined ? { owner: envelope.owner } : {}),
  };
  return JSON.stringify(ordered);
}

function sameBytes(a: ArrayBuffer | ArrayBufferView, b: Bytes): boolean {
  const x = ArrayBuffer.isView(a) ? new Uint8Array(a.buffer, a.byteOffset, a.byteLength) : new Uint8Array(a);
  return x.length === b.length && x.every((v, i) => v === b[i]);
}

interface PrfResults {
  enabled?: boolean;
  results?: { first?: ArrayBuffer | ArrayBufferView };
}

function prfOf(credential: PublicKeyCredential): PrfResults | undefined {
  const results = credential.getClientExtensionResults?.() as { prf?: PrfResults } | undefined;
  return results?.prf;
}

/** A copy of the PRF output when it is exactly 32 bytes. */
function prfBytes(prf: PrfResults | undefined): Bytes | null {
  const first = prf?.results?.first;
  if (!first) return null;
  const view = ArrayBuffer.isView(first)
    ? new Uint8Array(first.buffer, first.byteOffset, first.byteLength)
    : new Uint8Array(first);
  if (view.length !== PRF_BYTES) return null;
  const copy = new Uint8Array(view);
  view.fill(0);
  return copy;
}

export class PasskeyKeys {
  private counter = 0;
  private readonly cache = new Map<string, CacheEntry>();
  private readonly storage: () => PasskeyStorage | undefined;
  private readonly credentials: () => CredentialsContainer | undefined;
  private readonly crypto: () => Crypto | undefined;
  private readonly location: () => { origin: string; hostname: string };

  constructor(private readonly deps: PasskeyDeps) {
    this.storage = deps.storage ?? (() => globalThis.localStorage);
    this.credentials = deps.credentials ?? (() => globalThis.navigator?.credentials);
    this.crypto = deps.crypto ?? (() => globalThis.crypto);
    this.location = deps.location ?? (() => globalThis.location);
  }

  /** The passkey generation joined with the vault's. */
  generation(): string {
    return `${this.counter}|${this.deps.vault.generation()}`;
  }

  available(): boolean {
    const secure = this.deps.isSecureContext?.() ?? globalThis.isSecureContext === true;
    const hasPkc = this.deps.hasPublicKeyCredential?.() ?? typeof globalThis.PublicKeyCredential === 'function';
    const credentials = this.credentials();
    return (
      secure &&
      hasPkc &&
      typeof credentials?.create === 'function' &&
      typeof credentials.get === 'function' &&
      this.crypto()?.subtle !== undefined
    );
  }

  storedText(pair: KeyPair): string | null {
    try {
      return this.storage()?.getItem(envelopeStorageKey(pair)) ?? null;
    } catch {
      return null;
    }
  }

  hasEnvelope(pair: KeyPair): boolean {
    return this.storedText(pair) !== null;
  }

  /** The signer unlocked in this page for the pair, while its envelope is unchanged. */
  unlockedSigner(pair: KeyPair): Signer | null {
    const entry = this.validEntry(pair);
    return entry ? { ...entry.signature } : null;
  }

  isLocked(pair: KeyPair): boolean {
    return this.hasEnvelope(pair) && this.validEntry(pair) === null;
  }

  /** The credential id to reuse for a wallet's keys: its memo, else any envelope it owns. */
  walletCredential(address: string): string | null {
    const storage = this.storage();
    if (!storage) return null;
    try {
      const memo = storage.getItem(credentialMemoKey(address));
      if (memo) return memo;
      const owner = address.toLowerCase();
      for (let i = 0; i < storage.length; i++) {
        const key = storage.key(i);
        if (!key?.startsWith(ENVELOPE_PREFIX)) continue;
        const envelope = parseEnvelope(storage.getItem(key));
        if (envelope?.owner?.toLowerCase() === owner) return envelope.credentialId;
      }
    } catch {
      return null;
    }
    return null;
  }

  walletHasCredential(address: string): boolean {
    return this.walletCredential(address) !== null;
  }

  async create(pair: KeyPair, signer: Signer, signal: AbortSignal | undefined, options: CreateEnvelopeOptions = {}): Promise<PasskeyEnvelope> {
    if (!this.available()) throw new PasskeyError(PASSKEY_TEXTS.unavailable);
    const generation = this.generation();
    const storedBefore = this.storedText(pair);
    const crypto = this.crypto()!;
    const salt = crypto.getRandomValues(new Uint8Array(SALT_BYTES));
    const owner = options.owner?.toLowerCase();

    let credentialId: string | null = null;
    if (!options.newCredential) {
      credentialId = parseEnvelope(storedBefore)?.credentialId ?? (owner ? this.walletCredential(owner) : null);
    }
    let prf: Bytes | null = null;
    if (credentialId === null) {
      const created = await this.createCredential(options.label ?? RP_NAME, salt, signal);
      credentialId = created.credentialId;
      prf = created.prf;
    }
    try {
      this.check(generation, signal);
      prf ??= await this.assert(credentialId, salt, signal);
      const key = await this.wrappingKey(prf, salt);
      const storageKey = envelopeStorageKey(pair);
      const envelope = await this.seal(signer, key, storageKey, credentialId, salt, owner);
      await this.open(envelope, key, storageKey); // the envelope must open before it replaces anything
      this.check(generation, signal);
      if (this.storedText(pair) !== storedBefore) throw new PasskeyError(PASSKEY_TEXTS.changed);
      this.storage()!.setItem(storageKey, envelopeText(envelope));
      if (owner) this.rememberCredential(owner, credentialId);
      this.cache.set(storageKey, { key, signature: { pk: signer.pk, seed: signer.seed }, envelope });
      return envelope;
    } finally {
      prf?.fill(0);
    }
  }

  async unlock(pair: KeyPair, signal?: AbortSignal): Promise<Signer> {
    if (!this.available()) throw new PasskeyError(PASSKEY_TEXTS.unavailable);
    const generation = this.generation();
    const storedBefore = this.storedText(pair);
    const envelope = parseEnvelope(storedBefore);
    const salt = envelope ? fromBase64(envelope.salt) : null;
    const iv = envelope ? fromBase64(envelope.iv) : null;
    if (!envelope || salt?.length !== SALT_BYTES || iv?.length !== IV_BYTES) throw new PasskeyError(PASSKEY_TEXTS.invalidData);
    const prf = await this.assert(envelope.credentialId, salt, signal);
    let key: CryptoKey;
    try {
      key = await this.wrappingKey(prf, salt);
    } finally {
      prf.fill(0);
    }
    const storageKey = envelopeStorageKey(pair);
    const signer = await this.open(envelope, key, storageKey);
    this.check(generation, signal);
    if (this.storedText(pair) !== storedBefore) throw new PasskeyError(PASSKEY_TEXTS.changed);
    this.cache.set(storageKey, { key, signature: signer, envelope });
    return { ...signer };
  }

  async replace(pair: KeyPair, signer: Signer): Promise<void> {
    const generation = this.generation();
    const storageKey = envelopeStorageKey(pair);
    const entry = this.validEntry(pair);
    if (!entry) throw new PasskeyError(PASSKEY_TEXTS.unlockFirst);
    const salt = fromBase64(entry.envelope.salt)!;
    const envelope = await this.seal(signer, entry.key, storageKey, entry.envelope.credentialId, salt, entry.envelope.owner);
    this.check(generation);
    if (this.storedText(pair) !== envelopeText(entry.envelope)) throw new PasskeyError(PASSKEY_TEXTS.changedUnlockAgain);
    this.storage()!.setItem(storageKey, envelopeText(envelope));
    this.cache.set(storageKey, { key: entry.key, signature: { pk: signer.pk, seed: signer.seed }, envelope });
  }

  /** Removes the pair's envelope (only when it still reads `expected`, if given); answers whether it did. */
  remove(pair: KeyPair, expected?: string): boolean {
    const storageKey = envelopeStorageKey(pair);
    const stored = this.storedText(pair);
    if (expected !== undefined && stored !== expected) return false;
    if (stored === null && !this.cache.has(storageKey)) return false;
    this.counter++;
    this.cache.delete(storageKey);
    this.storage()?.removeItem(storageKey);
    return true;
  }

  removeAll(): void {
    this.counter++;
    this.cache.clear();
    const storage = this.storage();
    if (!storage) return;
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key?.startsWith(ENVELOPE_PREFIX)) keys.push(key);
    }
    for (const key of keys) storage.removeItem(key);
  }

  /** Forgets every unlocked key of this page; the envelopes stay. */
  lockAll(): void {
    this.counter++;
    this.cache.clear();
  }

  /**
   * Moves the pair's remembered signer from the vault into a new envelope. Fails (and removes the
   * new envelope) when another key was remembered for the pair meanwhile.
   */
  async enable(
    pair: KeyPair,
    signer: Signer,
    replacing: Signer | null,
    signal: AbortSignal | undefined,
    options: CreateEnvelopeOptions = {},
  ): Promise<void> {
    const envelope = await this.create(pair, signer, signal, options);
    let current: Signer | null;
    try {
      current = await this.deps.vault.read(pair.accountIndex, pair.apiKeyIndex);
    } catch (error) {
      this.deps.showStorageWarning(error);
      return;
    }
    const same = (a: Signer | null, b: Signer | null) => a !== null && b !== null && a.pk === b.pk && a.seed === b.seed;
    if (current === null || same(current, replacing) || same(current, signer)) {
      if (current === null) return;
      try {
        await this.deps.vault.remove(pair.accountIndex, pair.apiKeyIndex, current);
      } catch (error) {
        this.deps.showStorageWarning(error);
      }
      return;
    }
    this.remove(pair, envelopeText(envelope));
    throw new PasskeyError(PASSKEY_TEXTS.changed);
  }

  /** Moves the pair's signer out of its envelope back into the vault. */
  async disable(pair: KeyPair, signal?: AbortSignal): Promise<void> {
    const before = this.storedText(pair);
    const signer = await this.unlock(pair, signal);
    try {
      await this.deps.vault.write(pair.accountIndex, pair.apiKeyIndex, signer);
    } catch (error) {
      this.deps.showStorageWarning(error);
      throw error;
    }
    if (before === null || !this.remove(pair, before)) {
      await this.deps.vault.remove(pair.accountIndex, pair.apiKeyIndex, signer);
      throw new PasskeyError(PASSKEY_TEXTS.changed);
    }
  }

  private validEntry(pair: KeyPair): CacheEntry | null {
    const entry = this.cache.get(envelopeStorageKey(pair));
    if (!entry) return null;
    return this.storedText(pair) === envelopeText(entry.envelope) ? entry : null;
  }

  private check(generation: string, signal?: AbortSignal): void {
    if (signal?.aborted || this.generation() !== generation) throw new SignerStorageCancelledError();
  }

  private rememberCredential(owner: string, credentialId: string): void {
    const storage = this.storage()!;
    const key = credentialMemoKey(owner);
    try {
      storage.setItem(key, credentialId);
    } catch {
      try {
        if (storage.getItem(key) !== credentialId) storage.removeItem(key);
      } catch {
        // nothing more to do: the envelope itself names its credential
      }
    }
  }

  private async createCredential(label: string, salt: Bytes, signal?: AbortSignal): Promise<{ credentialId: string; prf: Bytes | null }> {
    const crypto = this.crypto()!;
    const options: CredentialCreationOptions = {
      publicKey: {
        rp: { id: this.location().hostname, name: RP_NAME },
        user: { id: crypto.getRandomValues(new Uint8Array(32)), name: label, displayName: label },
        challenge: crypto.getRandomValues(new Uint8Array(32)),
        pubKeyCredParams: [
          { type: 'public-key', alg: -7 },
          { type: 'public-key', alg: -257 },
        ],
        authenticatorSelection: { residentKey: 'preferred', userVerification: 'required' },
        attestation: 'none',
        timeout: PASSKEY_TIMEOUT_MS,
        extensions: { prf: { eval: { first: salt } } } as AuthenticationExtensionsClientInputs,
      },
      signal,
    };
    const credential = (await this.credentials()!.create(options)) as PublicKeyCredential | null;
    const prf = credential ? prfOf(credential) : undefined;
    if (!credential || !(prf?.enabled || prf?.results?.first)) throw new PasskeyError(PASSKEY_TEXTS.noPrf);
    return { credentialId: bytesToBase64(new Uint8Array(credential.rawId)), prf: prfBytes(prf) };
  }

  /** A passkey assertion with the PRF extension; answers the 32 PRF bytes (the caller zeroes them). */
  private async assert(credentialId: string, salt: Bytes, signal?: AbortSignal): Promise<Bytes> {
    const crypto = this.crypto()!;
    const rawId = fromBase64(credentialId);
    if (!rawId) throw new PasskeyError(PASSKEY_TEXTS.invalidData);
    const options: CredentialRequestOptions = {
      publicKey: {
        challenge: crypto.getRandomValues(new Uint8Array(32)),
        rpId: this.location().hostname,
        timeout: PASSKEY_TIMEOUT_MS,
        allowCredentials: [{ type: 'public-key', id: rawId }],
        userVerification: 'required',
        extensions: { prf: { eval: { first: salt } } } as AuthenticationExtensionsClientInputs,
      },
      signal,
    };
    const credential = (await this.credentials()!.get(options)) as PublicKeyCredential | null;
    if (!credential || !sameBytes(credential.rawId, rawId)) throw new PasskeyError(PASSKEY_TEXTS.notSelected);
    const prf = prfBytes(prfOf(credential));
    if (!prf) throw new PasskeyError(PASSKEY_TEXTS.noPrf);
    return prf;
  }

  /** HKDF-SHA-256 over the PRF output into a non-extractable AES-GCM key. */
  private async wrappingKey(prf: Bytes, salt: Bytes): Promise<CryptoKey> {
    const subtle = this.crypto()!.subtle;
    const base = await subtle.importKey('raw', prf, 'HKDF', false, ['deriveKey']);
    return subtle.deriveKey(
      { name: 'HKDF', hash: 'SHA-256', salt, info: new TextEncoder().encode(HKDF_INFO) },
      base,
      { name: 'AES-GCM', length: 256 },
      false,
      ['encrypt', 'decrypt'],
    );
  }

  private additionalData(storageKey: string, credentialId: string, salt: string): Bytes {
    return new TextEncoder().encode(JSON.stringify([this.location().origin, storageKey, ENVELOPE_VERSION, credentialId, salt]));
  }

  private async seal(
    signer: Signer,
    key: CryptoKey,
    storageKey: string,
    credentialId: string,
    salt: Bytes,
    owner: string | undefined,
  ): Promise<PasskeyEnvelope> {
    if (!isNonEmptySigner(signer)) throw new PasskeyError(PASSKEY_TEXTS.invalidData);
    const crypto = this.crypto()!;
    const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
    const saltText = bytesToBase64(salt);
    const plain = new TextEncoder().encode(JSON.stringify({ pk: signer.pk, seed: signer.seed }));
    try {
      const ciphertext = await crypto.subtle.encrypt(
        { name: 'AES-GCM', iv, additionalData: this.additionalData(storageKey, credentialId, saltText) },
        key,
        plain,
      );
      return {
        version: ENVELOPE_VERSION,
        credentialId,
        salt: saltText,
        iv: bytesToBase64(iv),
        ciphertext: bytesToBase64(new Uint8Array(ciphertext)),
        ...(owner ? { owner } : {}),
      };
    } finally {
      plain.fill(0);
    }
  }

  private async open(envelope: PasskeyEnvelope, key: CryptoKey, storageKey: string): Promise<Signer> {
    const iv = fromBase64(envelope.iv);
    const ciphertext = fromBase64(envelope.ciphertext);
    if (!iv || !ciphertext) throw new PasskeyError(PASSKEY_TEXTS.invalidData);
    let plain: Bytes | null = null;
    try {
      plain = new Uint8Array(
        await this.crypto()!.subtle.decrypt(
          { name: 'AES-GCM', iv, additionalData: this.additionalData(storageKey, envelope.credentialId, envelope.salt) },
          key,
          ciphertext,
        ),
      );
      const value: unknown = JSON.parse(new TextDecoder().decode(plain));
      if (!isNonEmptySigner(value)) throw new PasskeyError(PASSKEY_TEXTS.invalidData);
      return { pk: value.pk, seed: value.seed };
    } catch (error) {
      if (error instanceof PasskeyError) throw error;
      throw new PasskeyError(PASSKEY_TEXTS.invalidData);
    } finally {
      plain?.fill(0);
    }
  }
}
