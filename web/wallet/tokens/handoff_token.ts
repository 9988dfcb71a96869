// The sign-in hand-off token: an unsecured JWT whose claims name the account and carry its trading
// key (seed and public key) encrypted under a one-time passcode shown on the giving device. The
// key is PBKDF2-SHA-256 over passcode + issue time with the link salt, AES-GCM 256; every
// encrypted value binds all the plain claims as additional data, so changing one breaks it.
import { HandOffError } from '../../services/desktop/hand_off';
import { base64ToBytes, base64urlToBytes, bytesToBase64, bytesToBase64url } from '../../core/text/base64';

export const HANDOFF_LIFETIME_S = 120;
export const PASSCODE_LENGTH = 10;
export const PASSCODE_ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ';
export const PBKDF2_ITERATIONS = 600_000;
export const IV_BYTES = 12;
/** Bytes at or above this are discarded when drawing a passcode character (248 = 4 x 62). */
const PASSCODE_BYTE_LIMIT = 4 * PASSCODE_ALPHABET.length;

export type RandomBytes = (length: number) => Uint8Array;

export interface HandOffClaims {
  /** Wallet address of the account owner. */
  a: string;
  /** Account index. */
  i: number;
  /** Issue time, unix seconds. */
  t: number;
  /** Link salt: lower-case hex SHA-256. */
  l: string;
  /** Expiry, unix seconds (t + 120). */
  exp: number;
  /** Encrypted seed. */
  s: string;
  /** Encrypted public key. */
  p: string;
}

export interface HandOffKey {
  address: string;
  accountIndex: number;
  seed: string;
  pk: string;
}

/** Ten characters from the 62-character alphabet, each from one random byte by rejection. */
export function makePasscode(random: RandomBytes): string {
  let out = '';
  while (out.length < PASSCODE_LENGTH) {
    for (const byte of random(PASSCODE_LENGTH - out.length)) {
      if (byte >= PASSCODE_BYTE_LIMIT) continue;
      out += PASSCODE_ALPHABET[byte % PASSCODE_ALPHABET.length];
    }
  }
  return out;
}

const encoder = new TextEncoder();
const utf8 = (text: string) => encoder.encode(text);
const toHex = (bytes: Uint8Array) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

const base64url = (text: string): string => bytesToBase64url(utf8(text));
const fromBase64url = (text: string): string => new TextDecoder('utf-8', { fatal: true }).decode(base64urlToBytes(text));

/** The link salt: hex SHA-256 of the key-registration text followed by 16 random hex digits. */
export async function linkSalt(body: string, random: RandomBytes, subtle: SubtleCrypto): Promise<string> {
  const digest = await subtle.digest('SHA-256', utf8(body + toHex(random(8))));
  return toHex(new Uint8Array(digest));
}

export function additionalData(label: 's' | 'p', c: Pick<HandOffClaims, 'a' | 'i' | 't' | 'l' | 'exp'>): string {
  return `${label}|${c.a}|${c.i}|${c.t}|${c.l}|${c.exp}`;
}

export async function deriveHandOffKey(passcode: string, t: number, l: string, subtle: SubtleCrypto): Promise<CryptoKey> {
  const material = await subtle.importKey('raw', utf8(`${passcode}${t}`), 'PBKDF2', false, ['deriveKey']);
  return subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt: utf8(l), iterations: PBKDF2_ITERATIONS },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/** base64(IV followed by ciphertext and tag). */
export async function encryptValue(key: CryptoKey, iv: Uint8Array, plain: string, aad: string, subtle: SubtleCrypto): Promise<string> {
  const ivBytes = new Uint8Array(iv);
  const sealed = new Uint8Array(await subtle.encrypt({ name: 'AES-GCM', iv: ivBytes, additionalData: utf8(aad) }, key, utf8(plain)));
  const out = new Uint8Array(ivBytes.length + sealed.length);
  out.set(ivBytes);
  out.set(sealed, ivBytes.length);
  return bytesToBase64(out);
}

export async function decryptValue(key: CryptoKey, value: string, aad: string, subtle: SubtleCrypto): Promise<string> {
  const bytes = base64ToBytes(value);
  if (bytes.length <= IV_BYTES) throw new Error('value too short');
  const plain = await subtle.decrypt({ name: 'AES-GCM', iv: bytes.slice(0, IV_BYTES), additionalData: utf8(aad) }, key, bytes.slice(IV_BYTES));
  return new TextDecoder('utf-8', { fatal: true }).decode(plain);
}

const HEADER = { alg: 'none' };

export interface SealInput {
  key: HandOffKey;
  passcode: string;
  /** Issue time, unix seconds. */
  t: number;
  l: string;
  random: RandomBytes;
  subtle: SubtleCrypto;
}

/** The hand-off token for a key; the passcode travels separately. */
export async function sealHandOff(input: SealInput): Promise<string> {
  const { key: k, passcode, t, l, subtle } = input;
  const plain = { a: k.address, i: k.accountIndex, t, l, exp: t + HANDOFF_LIFETIME_S };
  const key = await deriveHandOffKey(passcode, t, l, subtle);
  const s = await encryptValue(key, input.random(IV_BYTES), k.seed, additionalData('s', plain), subtle);
  const p = await encryptValue(key, input.random(IV_BYTES), k.pk, additionalData('p', plain), subtle);
  const claims: HandOffClaims = { ...plain, s, p };
  return `${base64url(JSON.stringify(HEADER))}.${base64url(JSON.stringify(claims))}.`;
}

const isInt = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v);
const isText = (v: unknown): v is string => typeof v === 'string' && v !== '';

/** The claims of a well-formed unsecured token, else null. */
export function decodeHandOff(token: string): HandOffClaims | null {
  const parts = token.split('.');
  if (parts.length !== 3 || parts[2] !== '') return null;
  try {
    const header: unknown = JSON.parse(fromBase64url(parts[0]));
    if (typeof header !== 'object' || header === null || (header as { alg?: unknown }).alg !== 'none') return null;
    const c = JSON.parse(fromBase64url(parts[1])) as Record<string, unknown> | null;
    if (typeof c !== 'object' || c === null || Array.isArray(c)) return null;
    if (!isText(c.a) || !isInt(c.i) || c.i < 0 || !isInt(c.t) || !isText(c.l) || !isInt(c.exp) || !isText(c.s) || !isText(c.p)) return null;
    return { a: c.a, i: c.i, t: c.t, l: c.l, exp: c.exp, s: c.s, p: c.p };
  } catch {
    return null;
  }
}

/**
 * Opens a hand-off token with the passcode: `expired` once `exp` lies before `nowSec`, `invalid`
 * for anything else that fails (shape, passcode, a changed claim).
 */
export async function openHandOff(token: string, passcode: string, nowSec: number, subtle: SubtleCrypto): Promise<HandOffKey> {
  const c = decodeHandOff(token);
  if (!c) throw new HandOffError('invalid');
  if (c.exp < nowSec) throw new HandOffError('expired');
  try {
    const key = await deriveHandOffKey(passcode, c.t, c.l, subtle);
    const seed = await decryptValue(key, c.s, additionalData('s', c), subtle);
    const pk = await decryptValue(key, c.p, additionalData('p', c), subtle);
    return { address: c.a, accountIndex: c.i, seed, pk };
  } catch {
    throw new HandOffError('invalid');
  }
}

// ---- links -----------------------------------------------------------------------------------

export const DESKTOP_LOGIN_LINK = 'quarvel://desktop-login';
export const DEFAULT_LINK_MARKET = 'QRV';

/** origin + "/trade/" + market ("/" as "_") + "/?d=" + the token. */
export function webLink(origin: string, market: string | null | undefined, token: string): string {
  const symbol = (market || DEFAULT_LINK_MARKET).replace(/\//g, '_');
  return `${origin.replace(/\/+$/, '')}/trade/${symbol}/?d=${encodeURIComponent(token)}`;
}

/** The desktop shell's sign-in link for a web link. */
export function desktopLink(link: string): string {
  const d = new URL(link).searchParams.get('d') ?? '';
  return `${DESKTOP_LOGIN_LINK}?d=${encodeURIComponent(d)}`;
}

/** The Android intent that opens a web link in the mobile app. */
export function androidIntent(link: string, appOrigin: string, packageId: string): string {
  const rest = link.startsWith(appOrigin) ? link.slice(appOrigin.length) : link;
  const path = rest.slice(1) || 'open';
  return `intent://${path}#Intent;scheme=zkquarvel;package=${packageId};end`;
}

/** "m:ss" of the seconds left. */
export function countdownText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}
