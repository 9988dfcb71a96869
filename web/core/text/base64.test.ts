import { describe, expect, it } from 'vitest';
import { base64ToBytes, base64urlToBytes, bytesToBase64, bytesToBase64url } from './base64';

describe('base64', () => {
  // the RFC 4648 vectors, and bytes that land on the two characters the url alphabet changes
  it.each([
    ['', '', ''],
    ['f', 'Zg==', 'Zg'],
    ['fo', 'Zm8=', 'Zm8'],
    ['foo', 'Zm9v', 'Zm9v'],
    ['foob', 'Zm9vYg==', 'Zm9vYg'],
    ['foobar', 'Zm9vYmFy', 'Zm9vYmFy'],
    [[0xfb, 0xff, 0xbf], '+/+/', '-_-_'],
    [[0, 0xff], 'AP8=', 'AP8'],
  ] as const)('%j is %j, %j in base64url', (input, plain, url) => {
    const bytes = typeof input === 'string' ? Array.from(input, (c) => c.charCodeAt(0)) : [...input];
    expect(bytesToBase64(bytes)).toBe(plain);
    expect(bytesToBase64url(bytes)).toBe(url);
    expect([...base64ToBytes(plain)]).toEqual(bytes);
    expect([...base64urlToBytes(url)]).toEqual(bytes);
  });

  it.each(['Zg=', 'Z', '@@@@'])('refuses the malformed base64 %j', (text) => {
    expect(() => base64ToBytes(text)).toThrow();
  });

  it.each(['Zg==', '+/+/', 'Zm9v Yg', 'Z'])('refuses %j as base64url', (text) => {
    expect(() => base64urlToBytes(text)).toThrow();
  });
});
