import { describe, expect, it } from 'vitest';
import { fnv1a32, type Fnv1aOptions } from './fnv1a';

const UNITS: Fnv1aOptions = { over: 'utf16-units' };
const POINTS: Fnv1aOptions = { over: 'code-points' };

describe('FNV-1a', () => {
  // The published vectors, and the values the identicon, the tier naming (UTF-16 units) and the
  // support code's round keys (code points, seeded) were made with before they shared this hash.
  it.each([
    ['', UNITS, 0x811c9dc5],
    ['a', UNITS, 0xe40c292c],
    ['foobar', UNITS, 0xbf9cf968],
    ['', POINTS, 0x811c9dc5],
    ['a', POINTS, 0xe40c292c],
    ['foobar', POINTS, 0xbf9cf968],
    ['é', UNITS, 0x6c0b6c44],
    ['é', POINTS, 0x6c0b6c44],
    // a character outside the basic plane: two steps over units, one over code points
    ['😀', UNITS, 0xcb31c4b8],
    ['😀', POINTS, 0x0650a71f],
    ['a😀b', UNITS, 0x8fca8501],
    ['a😀b', POINTS, 0x4e6351d2],
    ['🏁guild', UNITS, 0x2a51f9c1],
    ['🏁guild', POINTS, 0xc2fa6bf7],
    // the seed is XORed into the offset basis
    ['', { over: 'code-points', seed: 3 }, 0x811c9dc6],
    ['a', { over: 'code-points', seed: 3 }, 0xe70c2de5],
    ['foobar', { over: 'code-points', seed: 3 }, 0x4992254f],
    ['a😀b', { over: 'code-points', seed: 3 }, 0xb343b8a7],
  ] as const)('%j %j is %i', (text, options, hash) => {
    expect(fnv1a32(text, options)).toBe(hash);
  });

  it('is an unsigned 32-bit number for any seed', () => {
    for (const seed of [0, 7, 0xffffffff, -1]) {
      const h = fnv1a32('seeded', { over: 'code-points', seed });
      expect(Number.isInteger(h) && h >= 0 && h < 2 ** 32).toBe(true);
    }
  });
});
