import { describe, expect, it } from 'vitest';
import { hasStopLossWorseThanLiq } from './account_selectors';
import { order, position } from './testing/fixtures';

const sl = (isAsk: boolean, trigger: number, type = 'stop-loss') => order(1, isAsk, 1, trigger, { type, trigger_price: trigger });

describe('stop loss worse than the liquidation price', () => {
  // market 1's liquidation price is 90 for the long and 110 for the short
  it.each([
    ['long, sell stop below the liquidation price', 2, [sl(true, 89)], true],
    ['long, sell stop-limit below it', 2, [sl(true, 85, 'stop-loss-limit')], true],
    ['long, sell stop at the liquidation price', 2, [sl(true, 90)], false],
    ['long, sell stop above it', 2, [sl(true, 95)], false],
    ['long, a buy stop below it does not close the position', 2, [sl(false, 80)], false],
    ['long, a take-profit below it is no stop loss', 2, [sl(true, 80, 'take-profit')], false],
    ['long, a stop without trigger price', 2, [sl(true, 0)], false],
    ['short, buy stop above the liquidation price', -2, [sl(false, 111)], true],
    ['short, buy stop below it', -2, [sl(false, 105)], false],
  ])('%s', (_name, size, orders, worse) => {
    const liq = size > 0 ? 90 : 110;
    expect(hasStopLossWorseThanLiq({ 1: orders }, { 1: position(1, size, 100) }, { 1: liq })).toBe(worse);
  });

  it('a market without liquidation price or without position never warns', () => {
    expect(hasStopLossWorseThanLiq({ 1: [sl(true, 10)] }, { 1: position(1, 2, 100) }, {})).toBe(false);
    expect(hasStopLossWorseThanLiq({ 1: [sl(true, 10)] }, {}, { 1: 90 })).toBe(false);
  });
});
