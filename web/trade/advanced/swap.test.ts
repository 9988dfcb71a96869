import { describe, expect, it } from 'vitest';
import { isSwapViewShown, swapMaxText, swapMinReceived, swapRate, swapSymbols, swapUnits } from './swap';

describe('spot swap', () => {
  it.each([
    [1.23, 6, '1.23'],
    [1.2399999, 6, '1.239999'],
    [12.5, 0, '12'],
    [100, 2, '100'],
    [0.0000004, 6, null],
    [0, 6, null],
    [null, 6, null],
  ])('"Max" of %s at %i decimals types %j', (available, decimals, text) => {
    expect(swapMaxText(available, decimals)).toBe(text);
  });

  it('minimum received: a buy of 2 base at 1 % gets 1.98 base; a sell its quote less slippage; nothing without a size', () => {
    expect(swapMinReceived(true, 2, 200, 1)).toBe(1.98);
    expect(swapMinReceived(false, 2, 200, 0.5)).toBe(199);
    expect(swapMinReceived(true, 0, 0, 1)).toBeNull();
  });

  it('sides, symbols, rate and visibility', () => {
    expect(swapUnits(true)).toEqual({ from: 'quote', to: 'base' });
    expect(swapUnits(false)).toEqual({ from: 'base', to: 'quote' });
    expect(swapSymbols('ETH/USDC')).toEqual({ base: 'ETH', quote: 'USDC' });
    expect([swapRate(0, 3, 4), swapRate(null, null, 4), swapRate(2, 3, 4)]).toEqual([3, 4, 2]);
    const on = { isSpot: true, isSwapTabSelected: true, orderType: 'market', otherTabSelected: false };
    expect(isSwapViewShown(on)).toBe(true);
    expect(isSwapViewShown({ ...on, orderType: 'limit' })).toBe(false);
    expect(isSwapViewShown({ ...on, otherTabSelected: true })).toBe(false);
    expect(isSwapViewShown({ ...on, isSpot: false })).toBe(false);
  });
});
