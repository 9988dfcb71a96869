import { describe, expect, it } from 'vitest';
import { qrvText } from './StakeDialogs';

describe('QRV amounts of the staking dialogs', () => {
  it.each([
    ['1000000', '1,000,000.00 QRV'],
    ['1000', '1,000.00 QRV'],
    // floored in decimal arithmetic: no binary rounding up
    ['0.289999999999', '0.28 QRV'],
    ['123456.789', '123,456.78 QRV'],
    [null, '-'],
  ])('%s reads %s', (value, text) => {
    expect(qrvText(value)).toBe(text);
  });
});
