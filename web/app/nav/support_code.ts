// The support code of the footer: 8 characters that carry the account index (mod 2^24) and the
// current 5-minute period (mod 2^16), scrambled by eight Feistel rounds keyed by the short commit,
// so that support staff can read both from a screenshot (decodeSupportCode) and nobody else can.
import { fnv1a32 } from '../../core/text/fnv1a';

export const SUPPORT_CODE_ALPHABET = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
export const SUPPORT_CODE_EPOCH_MS = Date.UTC(2026, 0, 1);
export const SUPPORT_CODE_PERIOD_MS = 300_000;
export const SUPPORT_CODE_REFRESH_MS = 30_000;

const HALF_BITS = 20;
const HALF_MASK = (1 << HALF_BITS) - 1;
const ACCOUNT_MOD = 2 ** 24;
const PERIOD_MOD = 2 ** 16;
const ROUNDS = 8;

export function supportPeriod(nowMs: number): number {
  return Math.floor((nowMs - SUPPORT_CODE_EPOCH_MS) / SUPPORT_CODE_PERIOD_MS);
}

/** A fixed 32-bit multiply-xorshift mixer. */
export function mix32(x: number): number {
  let h = x >>> 0;
  h ^= h >>> 16;
  h = Math.imul(h, 0x7feb352d) >>> 0;
  h ^= h >>> 15;
  h = Math.imul(h, 0x846ca68b) >>> 0;
  h ^= h >>> 16;
  return h >>> 0;
}

// the keys hash code points: codes already given out decode only with the same keys
function roundKeys(shortCommit: string): number[] {
  return Array.from({ length: ROUNDS }, (_, n) => fnv1a32(shortCommit, { over: 'code-points', seed: n }));
}

const f = (half: number, key: number) => mix32((half ^ key) >>> 0) & HALF_MASK;

function toChars(half: number): string {
  let out = '';
  for (let shift = 15; shift >= 0; shift -= 5) out += SUPPORT_CODE_ALPHABET[(half >>> shift) & 31];
  return out;
}

/** The code of an account index at a time, keyed by the short commit. */
export function supportCode(accountIndex: number, nowMs: number, shortCommit: string): string {
  const account = ((Math.trunc(accountIndex) % ACCOUNT_MOD) + ACCOUNT_MOD) % ACCOUNT_MOD;
  const period = ((supportPeriod(nowMs) % PERIOD_MOD) + PERIOD_MOD) % PERIOD_MOD;
  // 40 bits: account (24) then period (16); halves of 20 bits
  let left = (account >>> 4) & HALF_MASK;
  let right = ((account & 0xf) << 16) | period;
  for (const key of roundKeys(shortCommit)) {
    const next = (left ^ f(right, key)) & HALF_MASK;
    left = right;
    right = next;
  }
  return toChars(left) + toChars(right);
}

/** Support's side: the account index mod 2^24 and the period mod 2^16, or null for a malformed code. */
export function decodeSupportCode(code: string, shortCommit: string): { account: number; period: number } | null {
  const text = code.trim().toUpperCase();
  if (text.length !== 8) return null;
  const values: number[] = [];
  for (const ch of text) {
    const v = SUPPORT_CODE_ALPHABET.indexOf(ch);
    if (v < 0) return null;
    values.push(v);
  }
  const half = (from: number) => values.slice(from, from + 4).reduce((acc, v) => (acc << 5) | v, 0);
  let left = half(0);
  let right = half(4);
  for (const key of roundKeys(shortCommit).reverse()) {
    const previous = (right ^ f(left, key)) & HALF_MASK;
    right = left;
    left = previous;
  }
  return { account: (left << 4) | (right >>> 16), period: right & 0xffff };
}
