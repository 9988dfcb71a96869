import { describe, expect, it } from 'vitest';
import { integratorName, listedKeys, makerOnlyText } from './api_keys_model';

describe('API keys page figures', () => {
  it('lists keys in use by ascending index, leaving revoked slots out', () => {
    const keys = [
      { api_key_index: 7, public_key: 'ab' },
      { api_key_index: 4, public_key: '00'.repeat(40) },
      { api_key_index: 0, public_key: 'cd' },
      { api_key_index: 5, public_key: '0x' + '0'.repeat(80) },
    ];
    expect(listedKeys(keys).map((k) => k.api_key_index)).toEqual([0, 7]);
  });

  it('sends maker-only keys as the JSON of the sorted list without repeats', () => {
    expect(makerOnlyText([9, 4, 120, 9])).toBe('[4,9,120]');
    expect(makerOnlyText([])).toBe('[]');
  });

  it.each([
    ['the fee collector', { account_index: 3, name: 'x' }, 3, 'Quarvel (3)'],
    ['a named integrator', { account_index: 8, name: 'Desk' }, 3, 'Desk (8)'],
    ['an unnamed one', { account_index: 8, name: '' }, 3, 'Integrator'],
    ['no fee collector configured', { account_index: 0, name: '' }, 0, 'Integrator'],
  ])('names %s', (_name, integrator, collector, expected) => {
    expect(integratorName(integrator, collector, 'Integrator')).toBe(expected);
  });
});
