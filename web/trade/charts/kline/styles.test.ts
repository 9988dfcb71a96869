import { describe, expect, it } from 'vitest';
import { SCALE } from './pill_figures';
import { lastPriceTextColor, type CompareRule } from './styles';

const bar = (open: number, close: number) => ({ open, close });

describe('lastPriceTextColor', () => {
  it.each<[string, { open: number; close: number }[], CompareRule, string | null]>([
    ['no bars leave the label alone', [], 'current_open', null],
    ['a close above its open is a rise', [bar(100, 101)], 'current_open', SCALE.black],
    ['a close equal to its open is no rise', [bar(100, 100)], 'current_open', SCALE.gray0],
    ['a close below its open is a fall', [bar(100, 99)], 'current_open', SCALE.gray0],
    ['under current_open the previous close does not count', [bar(90, 120), bar(110, 105)], 'current_open', SCALE.gray0],
    ['under previous_close a close above the previous close rises though below its open', [bar(90, 100), bar(110, 105)], 'previous_close', SCALE.black],
    ['under previous_close a close below the previous close falls though above its open', [bar(90, 110), bar(100, 105)], 'previous_close', SCALE.gray0],
    ['under previous_close a lone bar compares with its own open', [bar(100, 101)], 'previous_close', SCALE.black],
  ])('%s', (_name, bars, rule, color) => {
    expect(lastPriceTextColor(bars, rule)).toBe(color);
  });
});
