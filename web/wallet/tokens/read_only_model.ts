// Read-only tokens: the expiry of a new token, the token text's form, its packing for the support
// bot's start parameter, and which texts may be kept as link access.
import { bytesToBase64url } from '../../core/text/base64';

export const MAX_EXPIRY_DAYS = 3650;
export const DAY_S = 86_400;
export const READ_ONLY_SCOPES = 'read.*';
export const SUPPORT_TOKEN_NAME = 'telegram-support';
export const SUPPORT_TOKEN_LIFETIME_S = 360;
export const MAX_TOKEN_ACCOUNT = 2 ** 48 - 1;
export const MAX_TOKEN_EXPIRY = 2 ** 32 - 1;

export const NOT_SUPPORTED_TOKEN = 'Not a supported read-only token';
export const ACCOUNT_OUT_OF_RANGE = 'Account index out of range';
export const EXPIRY_OUT_OF_RANGE = 'Expiry out of range';

/** Days as typed: digits only (anything else dropped). */
export function daysInput(text: string): string {
  return text.replace(/\D/g, '');
}

/** Expiry (unix s) of a token made now for the typed days, capped at 3,650; null unless above 0. */
export function tokenExpiry(daysText: string, nowSec: number): number | null {
  if (!/^\d+$/.test(daysText)) return null;
  const days = Math.min(Number(daysText), MAX_EXPIRY_DAYS);
  if (!(days > 0)) return null;
  return Math.floor(nowSec) + days * DAY_S;
}

/** The days a typed value stands for once capped (what the success view shows). */
export function cappedDays(daysText: string): number {
  return Math.min(Number(daysInput(daysText)) || 0, MAX_EXPIRY_DAYS);
}

export interface ReadOnlyTokenParts {
  marker: string;
  accountIndex: number;
  /** Unix seconds. */
  expiry: number;
  secret: string;
}

/** The five fields of a read-only token (marker, account, "single", expiry, 64 lower-case hex), or null. */
export function readOnlyTokenParts(token: string, marker: string): ReadOnlyTokenParts | null {
  const f = token.split(':');
  if (f.length !== 5 || f[0] !== marker || f[2] !== 'single') return null;
  if (!/^\d{1,16}$/.test(f[1]) || !/^\d{1,16}$/.test(f[3]) || !/^[0-9a-f]{64}$/.test(f[4])) return null;
  return { marker: f[0], accountIndex: Number(f[1]), expiry: Number(f[3]), secret: f[4] };
}

/** Expiry (unix s) of a token: the fourth field of a read-only token, the first of an auth token; else null. */
export function tokenExpiryOf(token: string, marker: string): number | null {
  const ro = readOnlyTokenParts(token, marker);
  if (ro) return ro.accountIndex <= MAX_TOKEN_ACCOUNT && ro.expiry <= MAX_TOKEN_EXPIRY ? ro.expiry : null;
  const f = token.split(':');
  if (f.length === 4 && /^\d{1,10}$/.test(f[0]) && /^\d+$/.test(f[1]) && /^\d+$/.test(f[2]) && /^[0-9a-fA-F]+$/.test(f[3])) return Number(f[0]);
  return null;
}

export class SupportTokenError extends Error {
  override name = 'SupportTokenError';
}

export const SUPPORT_TOPICS = { vip: 'v', pool: 'p', whale: 'w', marketMaker: 'm', guild: 'g' } as const;
export type SupportTopic = keyof typeof SUPPORT_TOPICS;

/**
 * base64url (no padding) of: the folded account (big-endian, no leading zero bytes, at least one
 * byte), the expiry as 4 bytes big-endian, then the 32 secret bytes.
 */
export function packReadOnlyToken(token: string, marker: string): string {
  const parts = readOnlyTokenParts(token, marker);
  if (!parts) throw new SupportTokenError(NOT_SUPPORTED_TOKEN);
  const account = BigInt(parts.accountIndex);
  const limit = BigInt(MAX_TOKEN_ACCOUNT);
  if (account > limit || !Number.isSafeInteger(parts.accountIndex)) throw new SupportTokenError(ACCOUNT_OUT_OF_RANGE);
  if (parts.expiry > MAX_TOKEN_EXPIRY) throw new SupportTokenError(EXPIRY_OUT_OF_RANGE);
  // small and large indexes both pack short: 2a, or 2(limit - a) + 1 from the top
  const folded = account <= limit - account ? 2n * account : 2n * (limit - account) + 1n;
  const head: number[] = [];
  for (let v = folded; v > 0n; v >>= 8n) head.unshift(Number(v & 0xffn));
  if (head.length === 0) head.push(0);
  const e = parts.expiry;
  const bytes = [...head, (e >>> 24) & 255, (e >>> 16) & 255, (e >>> 8) & 255, e & 255];
  for (let k = 0; k < 64; k += 2) bytes.push(parseInt(parts.secret.slice(k, k + 2), 16));
  return bytesToBase64url(bytes);
}

export function supportStart(topic: SupportTopic, token: string, marker: string): string {
  return SUPPORT_TOPICS[topic] + packReadOnlyToken(token, marker);
}

// ---- link access -------------------------------------------------------------------------------

export interface LinkAccess {
  token: string;
  address: string;
}

const ADDRESS = /^0x[0-9a-fA-F]{40}$/;

/**
 * What may be kept as link access: a well-formed read-only token (account and expiry in range,
 * expiry in the future) or an auth token (deadline in the future), with a 0x-plus-40-hex address.
 */
export function acceptedLinkAccess(value: unknown, marker: string, nowSec: number): LinkAccess | null {
  if (typeof value !== 'object' || value === null) return null;
  const { token, address } = value as Record<string, unknown>;
  if (typeof token !== 'string' || typeof address !== 'string' || !ADDRESS.test(address) || token.length > 512) return null;
  const expiry = tokenExpiryOf(token, marker);
  if (expiry === null || expiry <= nowSec) return null;
  return { token, address };
}
