import { describe, expect, it } from 'vitest';
import { FakeWidget } from '../testing/fake_widget';
import { CancelledHistories, chartKeyFilter, decodeOwner, encodeOwner, historyOwnerKeys, ownerOf, ownerStillActive, removeStudiesWithoutSymbol, upkeepBarMarks } from './history_owners';

const key = (i: number, symbol: string, resolution: string, source = 'main') => JSON.stringify([i, symbol, resolution, source]);

/** Two charts: BTC at 5 (comparing ETH) and ETH at 60; chart 1 also holds an unrelated study. */
function layout() {
  const fake = new FakeWidget([
    ['1-2-BTC', '5'],
    ['0-2-ETH', '60'],
  ]);
  fake.charts[0].studies = [{ id: 'cmp', name: 'Compare', inputs: [{ id: 'symbol', type: 'symbol' }], values: { symbol: '0-2-ETH', source: 'close' } }];
  fake.charts[1].studies = [{ id: 'rsi', name: 'Relative Strength Index', inputs: [{ id: 'length', type: 'integer' }], values: { length: 14 } }];
  return fake;
}

describe('history owner keys', () => {
  it('names every source showing a market: main series by chart, and a Compare study naming it', () => {
    const w = layout().api();
    expect(historyOwnerKeys(w, 'ETH')).toEqual([key(0, 'ETH', '5', 'cmp'), key(1, 'ETH', '60')]);
    expect(historyOwnerKeys(w, 'BTC')).toEqual([key(0, 'BTC', '5')]);
    expect(historyOwnerKeys(w, 'SOL')).toEqual([]);
  });

  it('gives each request an owner of its own resolution, so two charts of one market never supersede each other', () => {
    const keys = historyOwnerKeys(layout().api(), 'ETH');
    const at5 = ownerOf(0, '5', keys);
    const at60 = ownerOf(0, '60', keys);
    expect(at5.keys).toEqual([key(0, 'ETH', '5', 'cmp')]);
    expect(encodeOwner(at5)).not.toBe(encodeOwner(at60));
    expect(decodeOwner(encodeOwner(at60))).toEqual(at60);
    expect(decodeOwner('tv')).toBeNull();
  });

  it.each<[string, Parameters<typeof ownerStillActive>[0], string[] | null, boolean]>([
    ['before the widget is ready', { marketId: 0, resolution: '5', keys: [key(0, 'ETH', '5')] }, null, true],
    ['an owner the service cannot read', null, [], true],
    ['no chart shows the market any more', { marketId: 0, resolution: '5', keys: [] }, [], false],
    ['a request made while no source showed it, market now shown', { marketId: 0, resolution: '5', keys: [] }, [key(1, 'ETH', '60')], true],
    ['one of its owners still shows it', { marketId: 0, resolution: '5', keys: [key(0, 'ETH', '5'), key(1, 'ETH', '5')] }, [key(1, 'ETH', '5')], true],
    ['its owners moved on (the chart now at 60)', { marketId: 0, resolution: '5', keys: [key(0, 'ETH', '5')] }, [key(0, 'ETH', '60')], false],
  ])('a request is still wanted: %s', (_name, owner, now, active) => {
    expect(ownerStillActive(owner, now === null ? null : () => now)).toBe(active);
  });

  it('cancels by chart index only the keys of that chart', () => {
    const of1 = chartKeyFilter(1);
    expect([key(1, 'ETH', '60'), key(11, 'ETH', '60'), key(0, 'ETH', '5')].map(of1)).toEqual([true, false, false]);
  });
});

describe('cancelled-history recovery', () => {
  it.each<[string, [number, string, string[]][], string[], boolean]>([
    ['a source that did not own the cancelled request shows the market again', [[0, '5', [key(0, 'ETH', '5')]]], [key(1, 'ETH', '5')], true],
    ['only the retained owner shows it', [[0, '5', [key(0, 'ETH', '5')]]], [key(0, 'ETH', '5')], false],
    ['shown at another resolution only', [[0, '5', [key(0, 'ETH', '5')]]], [key(0, 'ETH', '60')], false],
    [
      'a key retained by the first cancellation but not the second is no longer retained',
      [
        [0, '5', [key(0, 'ETH', '5'), key(1, 'ETH', '5')]],
        [0, '5', [key(1, 'ETH', '5')]],
      ],
      [key(0, 'ETH', '5')],
      true,
    ],
  ])('%s', (_name, cancellations, showing, reload) => {
    const records = new CancelledHistories();
    for (const [m, r, keys] of cancellations) records.record(m, r, keys);
    expect(records.needsReload(() => showing)).toBe(reload);
    // a reload clears every record; no reload keeps them
    expect(records.size).toBe(reload ? 0 : 1);
  });
});

describe('widget upkeep', () => {
  it('clears every chart\'s bar marks and loads them again only while marks are on', () => {
    const fake = layout();
    upkeepBarMarks(fake.api(), true);
    expect(fake.journal).toEqual([['clearMarks', 0], ['refreshMarks', 0], ['clearMarks', 1], ['refreshMarks', 1]]);
    fake.journal.length = 0;
    upkeepBarMarks(fake.api(), false);
    expect(fake.journal).toEqual([['clearMarks', 0], ['clearMarks', 1]]);
  });

  it('removes on ready a study whose required symbol input lost its value, keeping optional ones', () => {
    const fake = layout();
    fake.charts[1].studies.push(
      { id: 'lost', name: 'Compare', inputs: [{ id: 'symbol', type: 'symbol' }], values: { symbol: '' } },
      { id: 'optional', name: 'Overlay', inputs: [{ id: 'symbol', type: 'symbol', optional: true }], values: {} },
    );
    removeStudiesWithoutSymbol(fake.api());
    expect(fake.calls('removeEntity')).toEqual([[1, 'lost']]);
  });
});
