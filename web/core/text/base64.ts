// Base64 and base64url (RFC 4648) between bytes and text, over the browser's btoa and atob.

/** Base64 with padding of the bytes (each number taken as one byte). */
export function bytesToBase64(bytes: Iterable<number>): string {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary);
}

/** The bytes of a base64 text; throws on a character outside the alphabet or a wrong length. */
export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let k = 0; k < binary.length; k++) out[k] = binary.charCodeAt(k);
  return out;
}

/** Base64url without padding. */
export function bytesToBase64url(bytes: Iterable<number>): string {
  return bytesToBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** The bytes of an unpadded base64url text; throws on anything else (padding, "+" or "/" included). */
export function base64urlToBytes(text: string): Uint8Array<ArrayBuffer> {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('not base64url');
  return base64ToBytes(base64Padded(text));
}

/**
 * The text of a token part in base64url, padded or not, one character a byte (as atob gives it; a
 * token's JSON part is read from it). Throws where atob does.
 */
export function base64urlText(part: string): string {
  return atob(base64Padded(part));
}

const base64Padded = (text: string): string => text.replace(/-/g, '+').replace(/_/g, '/').padEnd(Math.ceil(text.length / 4) * 4, '=');
