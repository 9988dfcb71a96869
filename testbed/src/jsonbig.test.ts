import { describe, expect, it } from 'vitest';
import { JsonSyntaxError, parseJsonBig } from './jsonbig.ts';

// The exact JSON reader of transaction info: integers exact, everything else as JSON.parse reads it,
// and the texts JSON.parse refuses refused.

describe('the exact JSON reader', () => {
  it.each<[string, string, unknown]>([
    ['integers beyond 2^53 stay exact', '{"a":18446744073709551615,"b":-9007199254740993,"c":0}', { a: 18446744073709551615n, b: -9007199254740993n, c: 0n }],
    ['fractions and exponents stay numbers', '[1.5,-2e3,0.25E-1]', [1.5, -2000, 0.025]],
    ['escapes are decoded', '"a\\"b\\u0041\\n\\\\"', 'a"bA\n\\'],
    ['a text without escapes is read as it stands', ' "plain é 😀 / ok" ', 'plain é 😀 / ok'],
    ['nested members keep their order', '{"z":[true,false,null],"a":{"k":"v"}}', { z: [true, false, null], a: { k: 'v' } }],
  ])('%s', (_name, text, expected) => {
    const v = parseJsonBig(text);
    expect(v).toEqual(expected);
    if (v !== null && typeof v === 'object' && !Array.isArray(v)) expect(Object.keys(v)).toEqual(Object.keys(expected as object));
  });

  it('makes "__proto__" an own member, as JSON.parse does, instead of setting the prototype', () => {
    const v = parseJsonBig('{"__proto__":{"x":1},"y":2}') as Record<string, unknown>;
    expect(Object.getPrototypeOf(v)).toBe(Object.prototype);
    expect(Object.keys(v)).toEqual(['__proto__', 'y']);
    expect(Object.getOwnPropertyDescriptor(v, '__proto__')?.value).toEqual({ x: 1n });
  });

  it.each([
    ['a control character in a text', '"a\u0001b"', 'bad string at position 5'],
    ['a bad escape', '"a\\qb"', 'bad string at position 6'],
    ['an unterminated text', '{"a":"b', 'unterminated string at position 7'],
    ['a duplicate member', '{"a":1,"a":2}', 'duplicate member "a" at position 11'],
    ['trailing characters', '{"a":1} x', 'trailing characters at position 8'],
    ['nesting deeper than 64', `${'['.repeat(66)}${']'.repeat(66)}`, 'nesting too deep at position 65'],
    ['a number of 401 digits', `[${'1'.repeat(401)}]`, 'number too long at position 1'],
    ['a leading zero', '[01]', 'expected "," or "]" at position 2'],
  ])('refuses %s', (_name, text, message) => {
    expect(() => parseJsonBig(text)).toThrow(new JsonSyntaxError(message));
  });

  it('reads a text after refusing another', () => {
    expect(() => parseJsonBig('{"a":')).toThrow(JsonSyntaxError);
    expect(parseJsonBig('{"b":1}')).toEqual({ b: 1n });
  });
});
