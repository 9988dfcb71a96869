// @vitest-environment happy-dom
import { act, cleanup, render, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SortingState } from '@tanstack/react-table';
import { ACCOUNT_TABLE_ROW_HEIGHT, applyColumnWidths, columnMeta, fitColumnWidths, growthOf, type ColumnToFit } from './column_meta';
import { isScrolledSideways, maxVisibleRows, useInfiniteScrollSentinel, useMaxVisibleRows } from './table_hooks';
import { keepKnownSorting, useSafeSorting } from './use_safe_sorting';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('visible-row budget', () => {
  it.each([
    [1000, 20],
    [600, 12],
    [300, 12],
    [1440, 34],
  ])('a %d px window budgets %d account-table rows', (inner, rows) => {
    expect(maxVisibleRows(inner, ACCOUNT_TABLE_ROW_HEIGHT)).toBe(rows);
  });

  it('follows window resizes', () => {
    vi.stubGlobal('innerHeight', 1000);
    const { result } = renderHook(() => useMaxVisibleRows(ACCOUNT_TABLE_ROW_HEIGHT));
    expect(result.current).toBe(20);
    act(() => {
      vi.stubGlobal('innerHeight', 600);
      window.dispatchEvent(new Event('resize'));
    });
    expect(result.current).toBe(12);
  });
});

describe('sideways scroll state', () => {
  it.each([
    ['fits', { scrollWidth: 500, clientWidth: 500, scrollLeft: 0 }, false],
    ['overflows by 1 px only', { scrollWidth: 501, clientWidth: 500, scrollLeft: 0 }, false],
    ['overflows, at the left', { scrollWidth: 800, clientWidth: 500, scrollLeft: 0 }, true],
    ['overflows, mid-way', { scrollWidth: 800, clientWidth: 500, scrollLeft: 150 }, true],
    ['overflows, at the right edge', { scrollWidth: 800, clientWidth: 500, scrollLeft: 299.5 }, false],
  ])('%s', (_name, box, want) => {
    expect(isScrolledSideways(box)).toBe(want);
  });
});

describe('column presets', () => {
  it('sets widths by id or accessor and gives unstyled columns the flexible preset', () => {
    const columns = applyColumnWidths(
      [
        { id: 'market', size: 100, meta: columnMeta.fixed },
        { accessorKey: 'price', size: 80 },
        { id: 'side', size: 60, meta: { label: 'Side' } },
      ],
      { market: 140, price: 90 },
    );
    expect(columns.map((c) => c.size)).toEqual([140, 90, 60]);
    expect(columns[0]?.meta).toBe(columnMeta.fixed);
    expect(columns[1]?.meta).toEqual(columnMeta.flexible);
    expect(columns[2]?.meta).toEqual({ ...columnMeta.flexible, label: 'Side' });
  });
});

describe('column sizing', () => {
  const fixed = (id: string, size: number): ColumnToFit => ({ id, size, grow: 0 });
  const flex = (id: string, size = 150, minSize?: number): ColumnToFit => ({ id, size, grow: 1, ...(minSize === undefined ? {} : { minSize }) });
  // the positions table with every column shown and no TP/SL order: 1,375 px of columns
  const positions = [
    fixed('marketSymbol', 105),
    ...['sizeCoin', 'sizeUsd', 'avgEntryPrice', 'markPrice', 'liquidationPrice', 'unrealizedPnl', 'funding'].map((id) => flex(id)),
    fixed('margin', 80),
    fixed('desktopTpsl', 40),
    fixed('desktopActions', 100),
  ];
  const sum = (widths: Record<string, number>) => Object.values(widths).reduce((a, b) => a + b, 0);

  it.each<[string, ColumnToFit[], number, Record<string, number>]>([
    ['no measured width keeps the sizes', [fixed('a', 100), flex('b')], 0, { a: 100, b: 150 }],
    ['free width goes to the growing columns only', [fixed('a', 100), flex('b', 100)], 500, { a: 100, b: 400 }],
    ['by their weights (a wide column grows three times as fast)', [flex('b', 100), { id: 'c', size: 100, grow: 3 }], 600, { b: 200, c: 400 }],
    ['fixed columns alone never stretch', [fixed('a', 100), fixed('b', 100)], 500, { a: 100, b: 100 }],
    ['too wide: growing columns give up the same share of their slack', [fixed('a', 100), flex('b', 164), flex('c', 264)], 378, { a: 100, b: 114, c: 164 }],
    ['a column with its own minimum keeps it', [flex('date', 160, 152), flex('b', 164)], 216, { date: 152, b: 64 }],
    ['minimums that do not fit leave the table wider than its panel', [fixed('a', 300), flex('b', 150), flex('c', 150)], 300, { a: 300, b: 64, c: 64 }],
    ['fixed columns too wide stay as they are', [fixed('a', 300), fixed('b', 300)], 400, { a: 300, b: 300 }],
  ])('%s', (_name, columns, available, want) => {
    const got = fitColumnWidths(columns, available);
    for (const [id, width] of Object.entries(want)) expect(got[id]).toBeCloseTo(width, 6);
  });

  it('fits the positions table into a 1,125 px panel with its fixed columns whole', () => {
    const widths = fitColumnWidths(positions, 1125);
    expect(sum(widths)).toBeCloseTo(1125, 6);
    expect(widths).toMatchObject({ marketSymbol: 105, margin: 80, desktopTpsl: 40, desktopActions: 100 });
    for (const id of ['sizeCoin', 'funding']) expect(widths[id]).toBeGreaterThan(100);
    // unsized columns that do not shrink make the 1,375 px the panel had to scroll through
    expect(sum(fitColumnWidths(positions.map((c) => ({ ...c, grow: 0 })), 1125))).toBe(1375);
  });

  it.each([
    [columnMeta.flexible, 1],
    [columnMeta.wide, 3],
    [columnMeta.fixed, 0],
    [columnMeta.pinnedEnd, 0],
    [{ label: 'x' }, 0],
    [undefined, 0],
  ])('the growth of %o is %d', (meta, want) => {
    expect(growthOf(meta)).toBe(want);
  });
});

describe('safe sorting', () => {
  const columns = [{ id: 'symbol' }, { accessorKey: 'volume' }, { columns: [{ id: 'oi' }] }];

  it('drops entries for columns that no longer exist', () => {
    expect(keepKnownSorting([{ id: 'gone', desc: true }, { id: 'volume', desc: false }, { id: 'oi', desc: true }], columns)).toEqual([
      { id: 'volume', desc: false },
      { id: 'oi', desc: true },
    ]);
    expect(keepKnownSorting(null, columns)).toEqual([]);
  });

  it('a search term unsorts until the user sorts under it; clearing the term restores the stored sort', () => {
    let stored: SortingState = [{ id: 'volume', desc: true }];
    const setSorting = vi.fn((s: SortingState) => {
      stored = s;
    });
    const { result, rerender } = renderHook(({ term }) => useSafeSorting({ sorting: stored, setSorting, columns, searchTerm: term }), {
      initialProps: { term: '' },
    });
    expect(result.current.sorting).toEqual([{ id: 'volume', desc: true }]);

    rerender({ term: 'eth' });
    expect(result.current.sorting).toEqual([]);

    act(() => result.current.onSortingChange([{ id: 'symbol', desc: false }]));
    rerender({ term: 'eth' });
    expect(result.current.sorting).toEqual([{ id: 'symbol', desc: false }]);
    expect(setSorting).not.toHaveBeenCalled();

    rerender({ term: '' });
    expect(result.current.sorting).toEqual([{ id: 'volume', desc: true }]);
    rerender({ term: 'eth' });
    expect(result.current.sorting).toEqual([]);
  });

  it('without a term a change is stored', () => {
    const setSorting = vi.fn();
    const { result } = renderHook(() => useSafeSorting({ sorting: [], setSorting, columns }));
    act(() => result.current.onSortingChange((old) => [...old, { id: 'oi', desc: true }]));
    expect(setSorting).toHaveBeenCalledWith([{ id: 'oi', desc: true }]);
  });
});

describe('infinite-scroll sentinel', () => {
  let observers: { callback: IntersectionObserverCallback; disconnected: boolean }[] = [];
  class FakeObserver {
    entry: { callback: IntersectionObserverCallback; disconnected: boolean };
    constructor(callback: IntersectionObserverCallback) {
      this.entry = { callback, disconnected: false };
      observers.push(this.entry);
    }
    observe() {}
    disconnect() {
      this.entry.disconnected = true;
    }
  }
  const intersect = () => {
    const live = observers.filter((o) => !o.disconnected);
    for (const o of live) o.callback([{ isIntersecting: true } as IntersectionObserverEntry], {} as IntersectionObserver);
  };

  function Probe(props: { hasNextPage: boolean; isFetchingNextPage: boolean; fetchNextPage: () => void }) {
    const ref = useInfiniteScrollSentinel(props);
    return <div ref={ref} />;
  }

  it.each([
    ['a next page exists and none is fetched', { hasNextPage: true, isFetchingNextPage: false }, 1],
    ['no next page', { hasNextPage: false, isFetchingNextPage: false }, 0],
    ['a page is already being fetched', { hasNextPage: true, isFetchingNextPage: true }, 0],
  ])('the last row in view requests more when %s', (_name, state, calls) => {
    observers = [];
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    const fetchNextPage = vi.fn();
    render(<Probe {...state} fetchNextPage={fetchNextPage} />);
    intersect();
    expect(fetchNextPage).toHaveBeenCalledTimes(calls);
  });

  it('replaces its observer when the query state changes', () => {
    observers = [];
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    const fetchNextPage = vi.fn();
    const { rerender } = render(<Probe hasNextPage isFetchingNextPage fetchNextPage={fetchNextPage} />);
    rerender(<Probe hasNextPage isFetchingNextPage={false} fetchNextPage={fetchNextPage} />);
    expect(observers.filter((o) => !o.disconnected)).toHaveLength(1);
    intersect();
    expect(fetchNextPage).toHaveBeenCalledTimes(1);
  });
});
