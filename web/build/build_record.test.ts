import { describe, expect, it } from 'vitest';
import { productVersion } from './build_record';

describe('product version', () => {
  it.each([
    ['{"version": "6.0.75"}', '6.0.75'],
    ['{"version": "10.20.0"}', '10.20.0'],
  ])('reads %s', (text, version) => {
    expect(productVersion(text)).toBe(version);
  });

  it.each([
    ['no version', '{"name": "x"}'],
    ['a number', '{"version": 6}'],
    ['two parts', '{"version": "6.0"}'],
    ['a leading zero', '{"version": "6.00.75"}'],
    ['a pre-release the shell cannot carry', '{"version": "6.0.75-rc.1"}'],
  ])('refuses %s', (_, text) => {
    expect(() => productVersion(text)).toThrow(/MAJOR\.MINOR\.PATCH/);
  });
});
