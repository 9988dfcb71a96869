import { describe, expect, it } from 'vitest';
import { timeTickTexts } from './axis_ticks';

const at = (day: number, h: number, m = 0) => new Date(2026, 0, day, h, m).getTime();

describe('time-axis labels', () => {
  it.each([
    ['month first', 'M/d/yyyy', ['1/4 22:00', '23:00', '1/5 00:00', '01:00']],
    ['day first', 'd/M/yyyy', ['4/1 22:00', '23:00', '5/1 00:00', '01:00']],
  ] as const)('intraday ticks show the date on the first tick and where the day changes (%s)', (_name, formatting, texts) => {
    expect(timeTickTexts([at(4, 22), at(4, 23), at(5, 0), at(5, 1)], 'minute', formatting)).toEqual(texts);
  });

  it('a single tick (no step) carries its date', () => {
    expect(timeTickTexts([at(4, 9, 30)], 'hour', 'M/d/yyyy')).toEqual(['1/4 09:30']);
  });

  it.each([
    ['day', 'M/d/yyyy', ['1/4/2026', '1/5/2026']],
    ['week', 'd/M/yyyy', ['4/1/2026', '5/1/2026']],
  ] as const)('%s periods show the date on every tick', (period, formatting, texts) => {
    expect(timeTickTexts([at(4, 0), at(5, 0)], period, formatting)).toEqual(texts);
  });
});
