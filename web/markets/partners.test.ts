import { describe, expect, it } from 'vitest';
import { partnerSeries, partnerTotals } from './partners';

describe('integrator figures', () => {
  it('sums every account, reading decimal texts and skipping what does not read', () => {
    expect(
      partnerTotals([
        { total_volume: '100.5', total_fees_earned: '1.25', total_trades: 3, unique_clients: 2 },
        { total_volume: '0.5', total_fees_earned: 'x', total_trades: 4, unique_clients: 5 },
      ]),
    ).toEqual({ volume: 101, fees: 1.25, trades: 7, clients: 7 });
  });

  // two groups; the first has two accounts (one on each chain); today's partial day is left out
  const now = Date.parse('2026-12-15T12:00:00Z');
  const row = (date: string, volume: number, clients = 1) => ({ date, total_volume: String(volume), unique_clients: clients });
  const groups = [
    { key: 'a', accounts: [[row('2026-12-12', 1), row('2026-12-13', 2), row('2026-12-15', 99)], [row('2026-12-13', 10, 3)]] },
    { key: 'b', accounts: [[row('2026-12-14', 5, 4), row('not a date', 7)]] },
  ];

  it('keeps the latest dates before today, sums each group per date and runs the total of the shown groups', () => {
    expect(partnerSeries(groups, 'volume', 7, now)).toEqual({
      dates: ['2026-12-12', '2026-12-13', '2026-12-14'],
      series: [
        { key: 'a', values: [1, 12, 0] },
        { key: 'b', values: [0, 0, 5] },
      ],
      line: [1, 13, 18],
    });
    expect(partnerSeries(groups, 'volume', 2, now).dates).toEqual(['2026-12-13', '2026-12-14']);
    expect(partnerSeries(groups, 'volume', 7, now, new Set(['a'])).line).toEqual([0, 0, 5]);
  });

  it('draws the clients average, not a running total', () => {
    expect(partnerSeries(groups, 'clients', 7, now).line).toEqual([3, 3, 3]);
    expect(partnerSeries([], 'clients', 7, now)).toEqual({ dates: [], series: [], line: [] });
  });
});
