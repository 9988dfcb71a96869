import { describe, expect, it } from 'vitest';
import { MOBILE_SUMMARY, MOBILE_SUMMARY_WIDTH, mobileColumns } from './mobile';

describe('account tables on mobile', () => {
  const columns = [
    { id: 'select', size: 32, meta: { locked: true } },
    { id: 'marketSymbol', size: 105, meta: { label: 'market' } },
    { id: 'sizeCoin' },
    { id: 'sizeUsd', size: 150 },
    { id: 'unrealizedPnl' },
    { id: 'funding', meta: { label: 'funding' } },
    { id: 'desktopActions', size: 100 },
  ];

  it('puts the key columns in the summary and the rest, in order, into the expanded part', () => {
    const out = mobileColumns(columns, MOBILE_SUMMARY.positions);
    expect(out.map((c) => [c.id, c.size, c.meta])).toEqual([
      ['select', 32, { locked: true, mobileSelection: true }],
      ['marketSymbol', 105, { label: 'market', mobileExpandable: false }],
      ['sizeCoin', undefined, { mobileExpandable: true, mobileExpandableOrder: 0 }],
      ['sizeUsd', MOBILE_SUMMARY_WIDTH, { mobileExpandable: false }],
      ['unrealizedPnl', MOBILE_SUMMARY_WIDTH, { mobileExpandable: false }],
      ['funding', undefined, { label: 'funding', mobileExpandable: true, mobileExpandableOrder: 1 }],
      ['desktopActions', 100, { mobileExpandable: true, mobileExpandableOrder: 2, mobileGridColumnSpan: 2 }],
    ]);
    // the desktop columns are left as they are
    expect(columns[1].meta).toEqual({ label: 'market' });
  });
});
