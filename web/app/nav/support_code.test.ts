import { describe, expect, it } from 'vitest';
import { decodeSupportCode, SUPPORT_CODE_ALPHABET, SUPPORT_CODE_EPOCH_MS, SUPPORT_CODE_PERIOD_MS, supportCode, supportPeriod } from './support_code';

const COMMIT = 'A1B2C3D';
const at = (period: number, offsetMs = 0) => SUPPORT_CODE_EPOCH_MS + period * SUPPORT_CODE_PERIOD_MS + offsetMs;

describe('support code', () => {
  it('keeps the codes it gave out: round keys hash the commit by code points', () => {
    const at = Date.UTC(2026, 5, 1);
    expect(supportCode(123_456, at, 'a1b2c3d')).toBe('YHAPH0G2');
    // over UTF-16 units a commit outside the basic plane would give other keys
    expect(supportCode(123_456, at, 'é😀')).toBe('Z3G23K42');
  });

  it('stays the same through a 5-minute period and changes at its boundary', () => {
    const start = supportCode(281_474, at(1000), COMMIT);
    expect(supportCode(281_474, at(1000, 299_999), COMMIT)).toBe(start);
    expect(supportCode(281_474, at(1001), COMMIT)).not.toBe(start);
    expect(supportPeriod(at(1000, 299_999))).toBe(1000);
    expect(supportPeriod(SUPPORT_CODE_EPOCH_MS - 1)).toBe(-1);
  });

  it.each([
    { account: 1, period: 0 },
    { account: 281_474, period: 12_345 },
    { account: 2 ** 24 - 1, period: 65_535 },
    { account: 2 ** 24 + 7, period: 65_536 + 3 }, // both wrap
    { account: 700_000, period: 106_000 },
  ])('decodes back to account $account mod 2^24 and period $period mod 2^16', ({ account, period }) => {
    const code = supportCode(account, at(period, 1234), COMMIT);
    expect(code).toMatch(new RegExp(`^[${SUPPORT_CODE_ALPHABET}]{8}$`));
    expect(decodeSupportCode(code, COMMIT)).toEqual({ account: account % 2 ** 24, period: period % 2 ** 16 });
    expect(decodeSupportCode(code.toLowerCase(), COMMIT)).toEqual({ account: account % 2 ** 24, period: period % 2 ** 16 });
  });

  it('is keyed by the commit: another build gives another code and does not decode it', () => {
    const code = supportCode(42, at(77), COMMIT);
    expect(supportCode(42, at(77), 'FFFFFFF')).not.toBe(code);
    expect(decodeSupportCode(code, 'FFFFFFF')).not.toEqual({ account: 42, period: 77 });
  });

  it('scrambles: neighbouring accounts share no obvious prefix', () => {
    const a = supportCode(1000, at(5), COMMIT);
    const b = supportCode(1001, at(5), COMMIT);
    expect(a.slice(0, 4)).not.toBe(b.slice(0, 4));
    expect(a.slice(4)).not.toBe(b.slice(4));
  });

  it.each(['', 'ABC', 'ABCDEFGHI', 'ABCDEFGI', 'ABCDEFGU'])('refuses the malformed code %j', (code) => {
    expect(decodeSupportCode(code, COMMIT)).toBeNull();
  });
});
