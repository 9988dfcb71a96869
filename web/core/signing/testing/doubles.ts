// Test doubles for the signing tests: an in-memory Storage and a WebAuthn authenticator with a
// fixed PRF output per credential.
import type { PasskeyStorage } from '../passkey_keys';

export class MemoryStorage implements PasskeyStorage {
  readonly map = new Map<string, string>();
  get length() {
    return this.map.size;
  }
  key(index: number) {
    return [...this.map.keys()][index] ?? null;
  }
  getItem(key: string) {
    return this.map.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.map.set(key, String(value));
  }
  removeItem(key: string) {
    this.map.delete(key);
  }
}

export interface FakeAuthenticatorOptions {
  /** Whether the authenticator supports the PRF extension (default true). */
  prf?: boolean;
  /** Whether creation already answers the PRF output (default false: an assertion follows). */
  prfOnCreate?: boolean;
}

/**
 * A credentials container whose PRF output is a fixed function of the credential and the salt, so
 * that the same credential and salt always give the same bytes, as a real authenticator does.
 */
export function fakeAuthenticator(options: FakeAuthenticatorOptions = {}) {
  const prfSupported = options.prf ?? true;
  let nextId = 1;
  const handedOut: Uint8Array[] = [];
  const prfFor = (rawId: Uint8Array, salt: Uint8Array) => {
    const out = new Uint8Array(32);
    for (let i = 0; i < 32; i++) out[i] = (rawId[i % rawId.length] * 31 + salt[i] * 7 + i) & 0xff;
    handedOut.push(out);
    return out;
  };
  const saltOf = (ext: unknown) => new Uint8Array((ext as { prf: { eval: { first: Uint8Array } } }).prf.eval.first);
  const created: CredentialCreationOptions[] = [];
  const requested: CredentialRequestOptions[] = [];
  const container = {
    async create(o: CredentialCreationOptions) {
      created.push(o);
      const rawId = new Uint8Array(16).fill(nextId++);
      const salt = saltOf(o.publicKey!.extensions);
      const results = prfSupported
        ? options.prfOnCreate
          ? { prf: { enabled: true, results: { first: prfFor(rawId, salt) } } }
          : { prf: { enabled: true } }
        : {};
      return { rawId: rawId.buffer, getClientExtensionResults: () => results };
    },
    async get(o: CredentialRequestOptions) {
      requested.push(o);
      const allowed = o.publicKey!.allowCredentials![0].id as Uint8Array;
      const rawId = new Uint8Array(allowed);
      const salt = saltOf(o.publicKey!.extensions);
      const results = prfSupported ? { prf: { results: { first: prfFor(rawId, salt) } } } : {};
      return { rawId: rawId.buffer, getClientExtensionResults: () => results };
    },
  };
  return {
    credentials: container as unknown as CredentialsContainer,
    created,
    requested,
    /** Every PRF output handed to the page (they must all be zeroed after use). */
    handedOut,
  };
}
