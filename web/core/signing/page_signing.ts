// The page's signing services, built once at start-up: the module loader, the facade and its
// passkey-guarded copy (the one handed to initCommonPackage), the vault, the passkey keys, the
// remembered-signer operations and the key check.
import type { CaptureContext } from '../errors/error_services';
import { core } from '../init/init_common_package';
import { PasskeyKeys, passkeyLabelFor, type KeyPair, type PasskeyStorage } from './passkey_keys';
import { createPasskeyGuard, type PasskeyGuard } from './passkey_guard';
import { PasskeyPromptChannel, type PasskeyPromptOutcome } from './passkey_prompt_channel';
import { createRememberedSigners, showSignerSessionOnlyWarning, showSignerStorageWarning, type RememberedSigners } from './remembered_signers';
import { createSigners, type Signers } from './signer_facade';
import { checkSignerIntegrity } from './signer_integrity';
import {
  createPageSignerLoader,
  pageSignerHooks,
  type PageSignerLoader,
  type PageSignerLoaderDeps,
} from './signer_loader';
import { SignerVault, type Signer } from './signer_vault';
import { createVerifyRememberedKey, type KeyVerification } from './verify_remembered_key';

export const LAYOUT_PREFERENCES_KEY = 'layoutPreferences';
export const READ_ONLY_TOKEN_KEY = 'auth_token';

/** The layout preference `requirePasskeyForSigning` as stored (absent or unreadable: off). */
export function storedRequirePasskeyForSigning(storage: Pick<Storage, 'getItem'> | undefined): boolean {
  try {
    const raw = storage?.getItem(LAYOUT_PREFERENCES_KEY);
    if (!raw) return false;
    const value: unknown = JSON.parse(raw);
    return typeof value === 'object' && value !== null && (value as Record<string, unknown>).requirePasskeyForSigning === true;
  } catch {
    return false;
  }
}

export interface PageSigningDeps {
  /** The layer-2 chain id of the build's network. */
  chainId: number;
  capture: (value: unknown, context?: CaptureContext) => unknown;
  /** The session's API key index (the core's hook). */
  getApiKeyIndex: () => number;
  /** Whether the account's key is known as registered (the core's hook). */
  isRegistered: (accountIndex: number) => boolean;
  /** The public key the exchange has registered for the pair (first entry of `apikeys`). */
  fetchPublicKey: (accountIndex: number, apiKeyIndex: number) => Promise<string | undefined>;
  /** The layout preference `requirePasskeyForSigning`. */
  requirePasskeyForSigning?: () => boolean;
  storage?: () => PasskeyStorage | undefined;
  indexedDB?: () => IDBFactory | undefined;
  crypto?: () => Crypto | undefined;
  credentials?: () => CredentialsContainer | undefined;
  location?: () => { origin: string; hostname: string };
  isSecureContext?: () => boolean;
  hasPublicKeyCredential?: () => boolean;
  /** The object on which the module's globals live (the window). */
  getWindow?: () => object;
  loader?: PageSignerLoaderDeps;
  now?: () => number;
}

export interface PageSigning {
  loader: PageSignerLoader;
  /** The unguarded facade. */
  signers: Signers;
  /** The facade whose signing operations ask for the passkey when the user chose so. */
  guardedSigners: Signers;
  vault: SignerVault;
  passkeys: PasskeyKeys;
  remembered: RememberedSigners;
  prompts: PasskeyPromptChannel;
  guard: PasskeyGuard;
  loadSignerModule(): Promise<WebAssembly.WebAssemblyInstantiatedSource>;
  /**
   * Waits for the module without loading it: at once in a read-only session (its tokens need no
   * module), else until whoever loads it (key check, key creation) has it ready.
   */
  waitForSignerModule(): Promise<unknown>;
  verifyRememberedKey(accountIndex: number, force?: boolean): Promise<KeyVerification>;
  /** Unlocks the pair's envelope through the unlock prompt (directly when no prompt is mounted). */
  unlockWithPrompt(pair: KeyPair, options?: { subAccount?: boolean }): Promise<Signer>;
  /**
   * After a new key was remembered: offers to protect it with the wallet's passkey (reuse) or a
   * new one (save). "Continue this session" removes any envelope of the pair.
   */
  offerPasskeyProtection(pair: KeyPair, signer: Signer, replacing: Signer | null, owner: string): Promise<PasskeyPromptOutcome>;
}

export class PasskeyPromptClosedError extends Error {
  override name = 'PasskeyPromptClosedError';
  constructor() {
    super('The passkey prompt was closed');
  }
}

export function createPageSigning(deps: PageSigningDeps): PageSigning {
  const storage = deps.storage ?? (() => globalThis.localStorage);
  const getWindow = deps.getWindow ?? (() => globalThis);
  const loader = createPageSignerLoader(deps.loader);
  const hooks = pageSignerHooks({
    loader,
    capture: deps.capture,
    isReadOnlySession: () => {
      try {
        return storage()?.getItem(READ_ONLY_TOKEN_KEY) != null;
      } catch {
        return false;
      }
    },
    getWindow,
  });
  const signers = createSigners(hooks);
  const vault = new SignerVault({
    indexedDB: deps.indexedDB,
    crypto: deps.crypto,
    storage,
    onSessionOnly: () => showSignerSessionOnlyWarning(),
  });
  const passkeys = new PasskeyKeys({
    vault,
    storage,
    credentials: deps.credentials,
    crypto: deps.crypto,
    location: deps.location,
    isSecureContext: deps.isSecureContext,
    hasPublicKeyCredential: deps.hasPublicKeyCredential,
    showStorageWarning: showSignerStorageWarning,
  });
  const remembered = createRememberedSigners(vault, passkeys);
  const prompts = new PasskeyPromptChannel();

  async function unlockWithPrompt(pair: KeyPair, options: { subAccount?: boolean } = {}): Promise<Signer> {
    if (!prompts.hasHost()) return passkeys.unlock(pair);
    let signer: Signer | null = null;
    const outcome = await prompts.open({
      mode: 'unlock',
      subAccount: options.subAccount,
      autoSubmit: true,
      run: async (signal) => {
        signer = await passkeys.unlock(pair, signal);
      },
    });
    if (outcome !== 'submitted' || signer === null) throw new PasskeyPromptClosedError();
    return signer;
  }

  const guard = createPasskeyGuard({
    requirePasskeyForSigning: deps.requirePasskeyForSigning ?? (() => storedRequirePasskeyForSigning(storage())),
    storedEnvelopeText: (pair) => passkeys.storedText(pair),
    unlock: (pair) => unlockWithPrompt(pair),
    getApiKeyIndex: deps.getApiKeyIndex,
    now: deps.now,
  });

  const verifyRememberedKey = createVerifyRememberedKey({
    isRegistered: deps.isRegistered,
    vaultGeneration: () => vault.generation(),
    getApiKeyIndex: deps.getApiKeyIndex,
    readSigner: async (accountIndex, apiKeyIndex) => {
      const pair = { accountIndex, apiKeyIndex };
      if (!passkeys.hasEnvelope(pair)) return remembered.read(accountIndex, apiKeyIndex);
      return passkeys.unlockedSigner(pair) ?? (await unlockWithPrompt(pair));
    },
    fetchPublicKey: deps.fetchPublicKey,
    loadSignerModule: () => loader.load(),
    // the restored client signs like every other client of the page: with the core's nonce mode
    createClient: (a) => signers.createClient({ ...a, skipNonce: a.skipNonce ?? core.skipNonce }),
    chainId: deps.chainId,
    afterInstall: () => checkSignerIntegrity(getWindow()),
    capture: deps.capture,
  });

  async function offerPasskeyProtection(
    pair: KeyPair,
    signer: Signer,
    replacing: Signer | null,
    owner: string,
  ): Promise<PasskeyPromptOutcome> {
    const outcome = await prompts.open({
      mode: passkeys.walletHasCredential(owner) ? 'reuse' : 'save',
      run: (signal, { newCredential }) =>
        passkeys.enable(pair, signer, replacing, signal, { label: passkeyLabelFor(owner), owner, newCredential }),
    });
    if (outcome === 'secondary') passkeys.remove(pair);
    return outcome;
  }

  return {
    loader,
    signers,
    guardedSigners: guard.withPasskeyGuard(signers),
    vault,
    passkeys,
    remembered,
    prompts,
    guard,
    loadSignerModule: () => loader.load(),
    waitForSignerModule: () => hooks.waitForWasm(),
    verifyRememberedKey,
    unlockWithPrompt,
    offerPasskeyProtection,
  };
}

/** Reads the registered public key of a pair through the exchange's `apikeys` operation. */
export function apiKeyPublicKeyFetcher(
  getAccountApi: () => { apikeys(request: { account_index: number; api_key_index?: number }): Promise<{ api_keys: { public_key: string }[] }> } | null,
): PageSigningDeps['fetchPublicKey'] {
  return async (accountIndex, apiKeyIndex) => {
    const api = getAccountApi();
    if (!api) throw new Error('The exchange client is not initialised');
    const list = await api.apikeys({ account_index: accountIndex, api_key_index: apiKeyIndex });
    return list.api_keys?.[0]?.public_key;
  };
}
