import { describe, expect, it } from 'vitest';
import { parseJsonIntegersAsText } from './json_integers';

describe('JSON with integers kept as text', () => {
  it.each([
    ['an integer past 2^53 keeps every digit', '{"i":281474976710656123}', { i: '281474976710656123' }],
    ['small and negative integers are text too', '[0,42,-5]', ['0', '42', '-5']],
    ['fractions and exponents stay numbers', '[1.5,-2e3,1E+2]', [1.5, -2000, 100]],
    ['digits inside strings and keys are left alone', '{"12":"a 34 \\"56\\" b","k":"7,8"}', { '12': 'a 34 "56" b', k: '7,8' }],
    ['nested records and literals', '{"to":{"i":9,"a":[true,null]}}', { to: { i: '9', a: [true, null] } }],
  ])('%s', (_name, text, expected) => {
    expect(parseJsonIntegersAsText(text)).toEqual(expected);
  });

  it.each([['garbage'], ['{"i":012}'], ['{"i":1']])('%s is not JSON', (text) => {
    expect(() => parseJsonIntegersAsText(text)).toThrow(SyntaxError);
  });
});
