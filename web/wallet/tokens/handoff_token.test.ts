import { webcrypto } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { HandOffError } from '../../services/desktop/hand_off';
import {
  androidIntent,
  countdownText,
  decodeHandOff,
  deriveHandOffKey,
  desktopLink,
  encryptValue,
  makePasscode,
  openHandOff,
  PASSCODE_ALPHABET,
  sealHandOff,
  webLink,
  type HandOffKey,
} from './handoff_token';

const subtle = webcrypto.subtle as unknown as SubtleCrypto;
const random = (n: number) => webcrypto.getRandomValues(new Uint8Array(n));
const KEY: HandOffKey = { address: '0x1111111111111111111111111111111111111111', accountIndex: 42, seed: 'ab'.repeat(40), pk: 'cd'.repeat(40) };
const T = 1_800_000_000;
const L = 'ee'.repeat(32);
const PASS = 'aZ09bY18cX';

/** A random source that answers the scripted bytes, in order. */
function scripted(bytes: number[]) {
  let at = 0;
  return (n: number) => {
    const out = new Uint8Array(bytes.slice(at, at + n));
    at += n;
    return out;
  };
}

function b64url(o: unknown) {
  return Buffer.from(JSON.stringify(o)).toString('base64url');
}

function reshape(token: string, edit: (parts: { header: Record<string, unknown>; claims: Record<string, unknown> }) => void, signature = ''): string {
  const [h, c] = token.split('.');
  const parts = { header: JSON.parse(Buffer.from(h, 'base64url').toString()), claims: JSON.parse(Buffer.from(c, 'base64url').toString()) };
  edit(parts);
  return `${b64url(parts.header)}.${b64url(parts.claims)}.${signature}`;
}

async function code(p: Promise<unknown>): Promise<string> {
  try {
    await p;
    return 'ok';
  } catch (e) {
    return e instanceof HandOffError ? e.code : `other: ${String(e)}`;
  }
}

// each key derivation is 600,000 PBKDF2 rounds: slow on a loaded machine
describe('hand-off token', () => {
  it('round-trips the key under its passcode until 120 s after issue; then it is expired even with the right passcode', async () => {
    const token = await sealHandOff({ key: KEY, passcode: PASS, t: T, l: L, random, subtle });
    expect(token.endsWith('.')).toBe(true);
    expect(decodeHandOff(token)).toMatchObject({ a: KEY.address, i: 42, t: T, l: L, exp: T + 120 });
    await expect(openHandOff(token, PASS, T + 120, subtle)).resolves.toEqual(KEY);
    expect(await code(openHandOff(token, PASS, T + 121, subtle))).toBe('expired');
  });

  it('refuses every altered token as invalid', async () => {
    const token = await sealHandOff({ key: KEY, passcode: PASS, t: T, l: L, random, subtle });
    const cases: [string, string, string][] = [
      ['wrong passcode', token, 'aZ09bY18cY'],
      ['changed account', reshape(token, (x) => void (x.claims.i = 43)), PASS],
      ['changed address', reshape(token, (x) => void (x.claims.a = '0x2222222222222222222222222222222222222222')), PASS],
      ['changed issue time', reshape(token, (x) => void (x.claims.t = T + 1)), PASS],
      ['another alg', reshape(token, (x) => void (x.header.alg = 'HS256')), PASS],
      ['a signature part', reshape(token, () => {}, 'c2ln'), PASS],
      ['missing claim p', reshape(token, (x) => void delete x.claims.p), PASS],
      ['text account', reshape(token, (x) => void (x.claims.i = '42')), PASS],
      ['seed swapped for public key', reshape(token, (x) => void (x.claims.s = x.claims.p)), PASS],
      ['not a token', 'abc', PASS],
    ];
    for (const [name, t, pass] of cases) expect([name, await code(openHandOff(t, pass, T, subtle))]).toEqual([name, 'invalid']);
  });

  it('draws passcode characters by rejection: bytes 248-255 are skipped, the rest taken modulo 62', () => {
    const bytes = [0, 61, 62, 248, 255, 247, 123, 250, 9, 10, 35, 36, 200];
    expect(makePasscode(scripted(bytes))).toBe('0Z0ZZ9azAe');
    const many = makePasscode(random);
    expect(many).toHaveLength(10);
    expect([...many].every((c) => PASSCODE_ALPHABET.includes(c))).toBe(true);
  });

  it('matches a fixed vector (passcode, t, l, IV -> s) that other devices decrypt', async () => {
    const key = await deriveHandOffKey(PASS, T, L, subtle);
    const iv = new Uint8Array(12).map((_, k) => k + 1);
    const s = await encryptValue(key, iv, 'ab'.repeat(4), `s|${KEY.address}|42|${T}|${L}|${T + 120}`, subtle);
    expect(s).toBe(FIXED_S);
  });
});

// computed independently (PBKDF2-HMAC-SHA-256 and AES-GCM outside this code); a change here breaks every peer
const FIXED_S = 'AQIDBAUGBwgJCgsMlIdIxl2UU5Sla7YqyP0ZRjqpWNLFn5wI';

describe('hand-off links', () => {
  it('builds the web, desktop and Android links', () => {
    const web = webLink('https://app.example', 'ETH/USDC', 'a.b+c.');
    expect(web).toBe('https://app.example/trade/ETH_USDC/?d=a.b%2Bc.');
    expect(webLink('https://app.example/', null, 'x')).toBe('https://app.example/trade/QRV/?d=x');
    expect(desktopLink(web)).toBe('quarvel://desktop-login?d=a.b%2Bc.');
    expect(androidIntent(web, 'https://app.example', 'com.example.app')).toBe('intent://trade/ETH_USDC/?d=a.b%2Bc.#Intent;scheme=zkquarvel;package=com.example.app;end');
    expect(androidIntent('https://app.example', 'https://app.example', 'p')).toBe('intent://open#Intent;scheme=zkquarvel;package=p;end');
  });

  it('shows the countdown as minutes and two-digit seconds', () => {
    expect([120, 75, 15, 9, 0, -3].map(countdownText)).toEqual(['2:00', '1:15', '0:15', '0:09', '0:00', '0:00']);
  });
});
