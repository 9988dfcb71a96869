// 32-bit FNV-1a, the one hash behind the values derived from a text: the identicon, the tier naming
// of an address, a guild's mark colour and the support code's round keys.

const OFFSET_BASIS = 0x811c9dc5;
const PRIME = 0x01000193;

export interface Fnv1aOptions {
  /**
   * What one step of the hash reads: a UTF-16 code unit (a character outside the basic plane is
   * two steps) or a whole code point. The two agree on every text inside the basic plane; each
   * caller keeps the one its stored and shown values were made with.
   */
  over: 'utf16-units' | 'code-points';
  /** XORed into the offset basis, for a family of hashes of one text. */
  seed?: number;
}

export function fnv1a32(text: string, { over, seed = 0 }: Fnv1aOptions): number {
  let hash = (OFFSET_BASIS ^ seed) >>> 0;
  if (over === 'code-points') {
    for (const ch of text) hash = Math.imul(hash ^ (ch.codePointAt(0) ?? 0), PRIME) >>> 0;
  } else {
    for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), PRIME) >>> 0;
  }
  return hash;
}
