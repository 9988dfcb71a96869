import { describe, expect, it } from 'vitest';
import { acceptedLinkAccess, packReadOnlyToken, supportStart, tokenExpiry } from './read_only_model';

const M = 'ro';
const SECRET = '0123456789abcdef'.repeat(4);
const NOW = 1_800_000_000;

/** Bytes of an unpadded base64url text. */
const bytesOf = (text: string) => [...Buffer.from(text, 'base64url')];

describe('new token expiry', () => {
  it.each([
    ['30', NOW + 30 * 86_400],
    ['5000', NOW + 3650 * 86_400],
    ['3650', NOW + 3650 * 86_400],
    ['1', NOW + 86_400],
    ['0', null],
    ['', null],
    ['1.5', null],
  ])('%s days -> %s', (days, want) => expect(tokenExpiry(days, NOW)).toBe(want));
});

describe('packing a read-only token for the support bot', () => {
  it('folds the account, writes big-endian without leading zeros, then expiry and secret', () => {
    const cases: [number, number[]][] = [
      [0, [0]],
      [2 ** 48 - 1, [1]],
      [1001, [0x07, 0xd2]],
      [2 ** 48 - 2, [3]],
      [2 ** 47, [0xff, 0xff, 0xff, 0xff, 0xff, 0xff]],
    ];
    for (const [account, head] of cases) {
      const bytes = bytesOf(packReadOnlyToken(`ro:${account}:single:4294967295:${SECRET}`, M));
      expect([account, bytes.slice(0, -36)]).toEqual([account, head]);
      expect(bytes.slice(-36, -32)).toEqual([255, 255, 255, 255]);
      expect(Buffer.from(bytes.slice(-32)).toString('hex')).toBe(SECRET);
    }
    const start = supportStart('pool', `ro:0:single:1:${SECRET}`, M);
    expect(start[0]).toBe('p');
    expect(start).not.toMatch(/[=+/]/);
  });

  it.each([
    [`ro:${2 ** 48}:single:1:${SECRET}`, 'Account index out of range'],
    [`ro:1:single:${2 ** 32}:${SECRET}`, 'Expiry out of range'],
    [`xx:1:single:1:${SECRET}`, 'Not a supported read-only token'],
    [`ro:1:multi:1:${SECRET}`, 'Not a supported read-only token'],
    [`ro:1:single:1:${SECRET.toUpperCase()}`, 'Not a supported read-only token'],
    [`ro:1:single:1:${SECRET.slice(2)}`, 'Not a supported read-only token'],
  ])('refuses %s', (token, message) => expect(() => packReadOnlyToken(token, M)).toThrow(message));
});

describe('link access', () => {
  const address = '0x' + 'aB'.repeat(20);
  it.each([
    ['a read-only token', { token: `ro:5:single:${NOW + 10}:${SECRET}`, address }, true],
    ['an auth token', { token: `${NOW + 10}:5:3:${'f'.repeat(160)}`, address }, true],
    ['an expired read-only token', { token: `ro:5:single:${NOW}:${SECRET}`, address }, false],
    ['fourth field "12a"', { token: `ro:5:single:12a:${SECRET}`, address }, false],
    ['another marker', { token: `zz:5:single:${NOW + 10}:${SECRET}`, address }, false],
    ['an account above 2^48 - 1', { token: `ro:${2 ** 48}:single:${NOW + 10}:${SECRET}`, address }, false],
    ['a short address', { token: `ro:5:single:${NOW + 10}:${SECRET}`, address: '0x1234' }, false],
    ['no record', 'ro:5', false],
  ])('%s -> kept %s', (_name, value, kept) => expect(acceptedLinkAccess(value, M, NOW) !== null).toBe(kept));
});
