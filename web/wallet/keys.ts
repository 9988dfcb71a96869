// Signing keys of an exchange account: the slots, the seed of a new key, its registration by a
// wallet-signed layer-2 key change or by the L1 contract, its revocation, and the wait until the
// exchange reports the new key. The flows take their services as arguments so that tests can drive
// them with fakes and fake timers.
import { ApiKeySlot } from '../core/init/init_common_package';
import { InsufficientL1GasError, UserFacingError } from '../core/errors/errors';

export { ApiKeySlot };

export const FIRST_USER_SLOT = 4;
export const LAST_USER_SLOT = 254;
/** The slot reserved in the wendmark edition. */
export const WENDMARK_RESERVED_SLOT = 157;

export const CANCELED_SIGN_MESSAGE = 'Canceled sign message';
export const SECURE_RANDOM_UNAVAILABLE = 'Secure random generator unavailable';
export const EMPTY_WALLET_SIGNATURE = 'Wallet returned an empty signature';
export const FAILED_TO_GET_NONCE = 'Failed to get nonce';
export const FAILED_TO_SIGN_MESSAGE = 'Failed to sign message';
export const REVERTED_ON_L1 = 'Transaction reverted on L1';
export const KEY_UPDATE_TIMEOUT = 'Timeout waiting for api key update';
export const NO_REVOKE_BODY = 'Failed to get revoke transaction body';
export const SAVED_KEY_NOT_VERIFIED = 'Saved trading key could not be verified';

export const L2_WAIT = { intervalMs: 2_000, attempts: 60 } as const;
export const L1_WAIT = { intervalMs: 10_000, attempts: 90 } as const;

/** A revoked slot holds a key of zeros, with or without "0x". */
export function isZeroKey(publicKey: string | null | undefined): boolean {
  return !publicKey || /^(0x)?0*$/i.test(publicKey);
}

export function sameKey(a: string | null | undefined, b: string | null | undefined): boolean {
  if (!a || !b) return false;
  const norm = (k: string) => k.toLowerCase().replace(/^0x/, '');
  return norm(a) === norm(b);
}

export function isWendmark(env: string | null | undefined): boolean {
  return typeof env === 'string' && env.startsWith('wendmark');
}

/** The smallest user slot (4..254) that holds no key, or null when all are used. */
export function firstFreeUserSlot(keys: readonly { api_key_index: number; public_key: string }[], env?: string | null): number | null {
  const used = new Set(keys.filter((k) => !isZeroKey(k.public_key)).map((k) => k.api_key_index));
  for (let slot = FIRST_USER_SLOT; slot <= LAST_USER_SLOT; slot++) {
    if (isWendmark(env) && slot === WENDMARK_RESERVED_SLOT) continue;
    if (!used.has(slot)) return slot;
  }
  return null;
}

/**
 * Whether a typed index may be generated: a whole number from 4 to 254 (255 means every key), not
 * the wendmark edition's reserved slot.
 */
export function isValidGenerateIndex(text: string, env?: string | null): boolean {
  if (!/^\d{1,3}$/.test(text.trim())) return false;
  const index = Number(text.trim());
  return index >= FIRST_USER_SLOT && index <= LAST_USER_SLOT && !(isWendmark(env) && index === WENDMARK_RESERVED_SLOT);
}

/** The text the wallet signs to start a two-signature seed. */
export function accessText(l2ChainId: number, nowMs: number): string {
  return ['Access Quarvel account.', '', 'Only sign this message for a trusted client!', `Chain ID: ${l2ChainId}`, '', `Timestamp: ${nowMs}.`].join('\n');
}

export type RandomBytes = (length: number) => Uint8Array;

const hex = (bytes: Uint8Array) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

/** The signature text followed by as many random hex digits as it has characters. */
export function twoSignatureSeed(signature: string, random: RandomBytes): string {
  return signature + hex(random(Math.ceil(signature.length / 2))).slice(0, signature.length);
}

/** 132 random bytes as 264 lower-case hex digits. */
export function singleSignatureSeed(random: RandomBytes): string {
  return hex(random(132));
}

export function browserRandomBytes(scope: { crypto?: Crypto } = globalThis): RandomBytes | null {
  const crypto = scope.crypto;
  if (!crypto || typeof crypto.getRandomValues !== 'function') return null;
  return (length) => {
    const out = new Uint8Array(length);
    // getRandomValues fills at most 65,536 bytes per call; seeds are far below that
    crypto.getRandomValues(out);
    return out;
  };
}

// ---- flows -----------------------------------------------------------------------------------

export interface CancelFlag {
  cancelled: boolean;
}

export class CanceledSignMessageError extends Error {
  override name = 'CanceledSignMessageError';
  constructor() {
    super(CANCELED_SIGN_MESSAGE);
  }
}

/** A wallet refusal (EIP-1193 code 4001) or a flow cancelled by the user: nothing to show. */
export function isUserCancellation(error: unknown): boolean {
  if (error instanceof CanceledSignMessageError) return true;
  for (let e: unknown = error, depth = 0; e && depth < 8; depth++) {
    const o = e as { code?: unknown; name?: unknown; message?: unknown; cause?: unknown };
    if (o.code === 4001 || o.name === 'UserRejectedRequestError') return true;
    if (typeof o.message === 'string' && /user (rejected|denied)/i.test(o.message)) return true;
    e = o.cause;
  }
  return false;
}

export interface GeneratedKeys {
  pk: string;
  prv: string;
  body: string;
  seed: string;
  nonce: number;
  useL1: boolean;
}

export interface GenerateInput {
  accountIndex: number;
  apiKeyIndex: number;
  useL1: boolean;
  isEmbeddedWallet: boolean;
  singleSignature: boolean;
  cancel: CancelFlag;
}

export interface GenerateDeps {
  /** Warns when the secure random source was replaced since load. */
  checkSecureRandom: () => boolean;
  randomBytes: () => RandomBytes | null;
  signMessage: (message: string) => Promise<string>;
  walletChainId: () => Promise<number | null>;
  /** The exchange's L1 chain. */
  l1ChainId: number;
  switchChain: (chainId: number) => Promise<void>;
  l2ChainId: number;
  now: () => number;
  nextNonce: (accountIndex: number, apiKeyIndex: number) => Promise<number>;
  loadSignerModule: () => Promise<unknown>;
  createClient: (a: { seed: string; chainId: number; accountIndex: number; nonce: number; apiKeyIndex: number }) => Promise<{ pk: string; prv: string; body?: string }>;
  afterInstall: () => void;
  sessionSlot: () => number;
  setProof: (proof: { message: string; signature: string }) => void;
  capture: (error: unknown, context?: { tags?: Record<string, string> }) => unknown;
  sleep: (ms: number) => Promise<void>;
}

function isExchangeError(error: unknown): boolean {
  return typeof error === 'object' && error !== null && typeof (error as { code?: unknown }).code === 'number';
}

export async function generateKeys(input: GenerateInput, deps: GenerateDeps): Promise<GeneratedKeys> {
  const check = () => {
    if (input.cancel.cancelled) throw new CanceledSignMessageError();
  };
  deps.checkSecureRandom();
  if (input.isEmbeddedWallet) await deps.sleep(250);
  if (input.useL1 && (await deps.walletChainId()) !== deps.l1ChainId) {
    try {
      await deps.switchChain(deps.l1ChainId);
    } catch (error) {
      deps.capture(error, { tags: { context: 'switch_network_error' } });
    }
  }
  const random = deps.randomBytes();
  if (!random) throw new UserFacingError(SECURE_RANDOM_UNAVAILABLE);
  let seed: string;
  if (input.singleSignature) {
    seed = singleSignatureSeed(random);
  } else {
    const message = accessText(deps.l2ChainId, deps.now());
    const signature = await deps.signMessage(message);
    if (!signature) throw new UserFacingError(EMPTY_WALLET_SIGNATURE);
    check();
    if (input.useL1 && input.apiKeyIndex === deps.sessionSlot()) deps.setProof({ message, signature });
    seed = twoSignatureSeed(signature, random);
  }
  let nonce: number;
  try {
    nonce = await deps.nextNonce(input.accountIndex, input.apiKeyIndex);
  } catch (error) {
    if (isExchangeError(error)) throw error;
    throw new UserFacingError(FAILED_TO_GET_NONCE);
  }
  check();
  await deps.loadSignerModule();
  const client = await deps.createClient({ seed, chainId: deps.l2ChainId, accountIndex: input.accountIndex, nonce, apiKeyIndex: input.apiKeyIndex });
  deps.afterInstall();
  return { pk: client.pk, prv: client.prv, body: client.body ?? '', seed, nonce, useL1: input.useL1 };
}

export interface RegisterInput {
  accountIndex: number;
  apiKeyIndex: number;
  pk: string;
  message: string;
  nonce: number;
  useL1: boolean;
  shouldRefreshKey: boolean;
  finishAfterSend: boolean;
  cancel: CancelFlag;
}

export interface L1Chain {
  /** Sends the contract's changePubKey; answers the transaction hash. */
  changePubKey: (a: { accountIndex: number; apiKeyIndex: number; pubKey: `0x${string}` }) => Promise<`0x${string}`>;
  /** Resolves once the transaction is mined. */
  waitForReceipt: (hash: `0x${string}`) => Promise<{ status: 'success' | 'reverted' }>;
  nativeSymbol: string;
  networkName: string;
}

export interface RegisterDeps {
  /** The public key the exchange reports for the slot (none when the slot is empty). */
  slotPublicKey: (accountIndex: number, apiKeyIndex: number) => Promise<string | undefined>;
  signMessage: (message: string) => Promise<string>;
  sessionSlot: () => number;
  setProof: (proof: { message: string; signature: string }) => void;
  /** Signs and sends the key change without waiting for its confirmation. */
  sendChangePubKey: (a: { accountIndex: number; signature: string; nonce: number; apiKeyIndex: number }) => Promise<unknown>;
  l1: () => L1Chain;
  sleep: (ms: number) => Promise<void>;
  translate: (key: string, english: string, values?: Record<string, string>) => string;
}

export function insufficientGasError(t: RegisterDeps['translate'], symbol: string | undefined, network: string | undefined): InsufficientL1GasError {
  const values = { symbol: symbol || 'ETH', network: network || 'Ethereum' };
  return new InsufficientL1GasError(
    t('l1_auth_insufficient_gas', 'You need {{symbol}} on {{network}} to pay the gas fee for L1 authentication', values),
  );
}

function isInsufficientFunds(error: unknown): boolean {
  for (let e: unknown = error, depth = 0; e && depth < 8; depth++) {
    const o = e as { name?: unknown; message?: unknown; details?: unknown; cause?: unknown; code?: unknown };
    if (o.name === 'InsufficientFundsError' || o.code === -32003) return true;
    if ([o.message, o.details].some((m) => typeof m === 'string' && /insufficient funds/i.test(m))) return true;
    e = o.cause;
  }
  return false;
}

/**
 * Waits until `apikeys` reports pk for the slot: each round waits the path's interval, then asks;
 * after the path's number of rounds it gives up. A failed request counts as "not yet".
 */
export async function waitForKey(
  input: Pick<RegisterInput, 'accountIndex' | 'apiKeyIndex' | 'pk' | 'useL1' | 'finishAfterSend' | 'cancel'>,
  deps: Pick<RegisterDeps, 'slotPublicKey' | 'sleep'>,
  failed?: () => Error | null,
): Promise<void> {
  const budget = input.useL1 ? L1_WAIT : L2_WAIT;
  for (let attempt = 1; attempt <= budget.attempts; attempt++) {
    await deps.sleep(budget.intervalMs);
    const failure = failed?.();
    if (failure) throw failure;
    if (!input.finishAfterSend && input.cancel.cancelled) throw new CanceledSignMessageError();
    let reported: string | undefined;
    try {
      reported = await deps.slotPublicKey(input.accountIndex, input.apiKeyIndex);
    } catch {
      reported = undefined;
    }
    if (sameKey(reported, input.pk)) return;
  }
  throw new UserFacingError(KEY_UPDATE_TIMEOUT);
}

export async function registerKey(input: RegisterInput, deps: RegisterDeps): Promise<void> {
  if (input.cancel.cancelled) throw new CanceledSignMessageError();
  if (!input.shouldRefreshKey) {
    let reported: string | undefined;
    try {
      reported = await deps.slotPublicKey(input.accountIndex, input.apiKeyIndex);
    } catch {
      reported = undefined;
    }
    if (sameKey(reported, input.pk)) return;
  }
  let failure: Error | null = null;
  if (!input.useL1) {
    const signature = await deps.signMessage(input.message);
    if (!signature) throw new UserFacingError(FAILED_TO_SIGN_MESSAGE);
    if (input.cancel.cancelled) throw new CanceledSignMessageError();
    if (input.apiKeyIndex === deps.sessionSlot()) deps.setProof({ message: input.message, signature });
    await deps.sendChangePubKey({ accountIndex: input.accountIndex, signature, nonce: input.nonce, apiKeyIndex: input.apiKeyIndex });
  } else {
    const l1 = deps.l1();
    let hash: `0x${string}`;
    try {
      hash = await l1.changePubKey({ accountIndex: input.accountIndex, apiKeyIndex: input.apiKeyIndex, pubKey: `0x${input.pk.replace(/^0x/, '')}` });
    } catch (error) {
      if (isInsufficientFunds(error)) throw insufficientGasError(deps.translate, l1.nativeSymbol, l1.networkName);
      throw error;
    }
    l1.waitForReceipt(hash).then(
      (receipt) => {
        if (receipt.status === 'reverted') failure = new UserFacingError(REVERTED_ON_L1);
      },
      () => {
        // a lost receipt watch leaves the exchange poll to decide
      },
    );
  }
  await waitForKey(input, deps, () => failure);
}

export interface RevokeDeps {
  stopStrategies: () => Promise<void>;
  nextNonce: (accountIndex: number, apiKeyIndex: number) => Promise<number>;
  revokeBody: (a: { accountIndex: number; nonce: number; apiKeyIndex: number }) => Promise<string | undefined>;
  signMessage: (message: string) => Promise<string>;
  /** Signs and sends the revocation and waits for its confirmation. */
  sendRevoke: (a: { accountIndex: number; signature: string; nonce: number; apiKeyIndex: number }) => Promise<unknown>;
}

export async function revokeKey(input: { accountIndex: number; apiKeyIndex: number }, deps: RevokeDeps): Promise<void> {
  await deps.stopStrategies();
  let nonce: number;
  try {
    nonce = await deps.nextNonce(input.accountIndex, input.apiKeyIndex);
  } catch {
    throw new UserFacingError(FAILED_TO_GET_NONCE);
  }
  let body: string | undefined;
  try {
    body = await deps.revokeBody({ ...input, nonce });
  } catch {
    body = undefined;
  }
  if (!body) throw new UserFacingError(NO_REVOKE_BODY);
  const signature = await deps.signMessage(body);
  if (!signature) throw new UserFacingError(FAILED_TO_SIGN_MESSAGE);
  await deps.sendRevoke({ ...input, signature, nonce });
}

// ---- L1 gas ----------------------------------------------------------------------------------

export interface GasCheckDeps {
  balance: () => Promise<bigint>;
  code: () => Promise<string | undefined>;
  estimateGas: () => Promise<bigint>;
  maxFeePerGas: () => Promise<bigint>;
}

/** Whether the wallet can pay for changePubKey; anything that cannot be read counts as yes. */
export async function hasGasForChangePubKey(deps: GasCheckDeps): Promise<boolean> {
  let balance: bigint;
  let code: string | undefined;
  try {
    [balance, code] = await Promise.all([deps.balance(), deps.code()]);
  } catch {
    return true;
  }
  // a contract wallet pays through its own means; a delegated account (0xef0100...) is a plain one
  if (code && code !== '0x' && !code.toLowerCase().startsWith('0xef0100')) return true;
  if (balance === 0n) return false;
  try {
    const [gas, fee] = await Promise.all([deps.estimateGas(), deps.maxFeePerGas()]);
    return balance >= gas * fee;
  } catch {
    return true;
  }
}

/** The placeholder key of the gas estimate: 40 bytes of 0x01. */
export const PLACEHOLDER_PUBKEY = `0x${'01'.repeat(40)}` as const;
