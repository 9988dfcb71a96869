// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createColumnHelper, useTable, type ColumnDef } from '@tanstack/react-table';
import { kitTableFeatures, type KitColumnMeta, type KitRowFields } from './column_meta';
import { MobileCollapsibleCards, MobileList } from './MobileLists';
import { VirtualizedTable } from './VirtualizedTable';

afterEach(cleanup);

interface Trade extends KitRowFields {
  id: string;
  market: string;
  price: number;
  size: number;
  fee?: string;
}

const helper = createColumnHelper<typeof kitTableFeatures, Trade>();

function TradesTable({ data, columns, isLoading, mobile }: { data: Trade[]; columns: ColumnDef<typeof kitTableFeatures, Trade, any>[]; isLoading?: boolean; mobile?: 'list' | 'cards' }) {
  const table = useTable({ features: kitTableFeatures, columns, data, getRowId: (r) => r.id });
  if (mobile === 'list') return <MobileList table={table} isLoading={isLoading} />;
  if (mobile === 'cards') return <MobileCollapsibleCards table={table} isLoading={isLoading} />;
  return <VirtualizedTable table={table} height={400} isLoading={isLoading} dataTestId="trades" />;
}

const column = (id: keyof Trade, header: string, meta: KitColumnMeta = {}) =>
  helper.accessor(id as 'market', { id, header, meta, cell: (c) => (c.getValue() === undefined ? null : String(c.getValue())) }) as ColumnDef<typeof kitTableFeatures, Trade, any>;

const columns = [column('market', 'Market'), column('price', 'Price'), column('size', 'Size')];

describe('VirtualizedTable', () => {
  it('an empty table that is loading shows exactly 10 skeleton rows under the header', () => {
    render(<TradesTable data={[]} columns={columns} isLoading />);
    const rows = screen.getAllByTestId('table-loading-row');
    expect(rows).toHaveLength(10);
    // the first cell carries the long bar, the others the short ones
    expect(rows[0]!.querySelectorAll('td')).toHaveLength(3);
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['Market', 'Price', 'Size']);
  });

  it('sortable headers are buttons that cycle the sorting and show the caret', () => {
    render(<TradesTable data={[{ id: '1', market: 'ETH', price: 1, size: 1 }]} columns={columns} />);
    const price = screen.getByRole('button', { name: 'Price' });
    fireEvent.click(price);
    const header = screen.getAllByRole('columnheader')[1]!;
    expect(header.getAttribute('aria-sort')).toMatch(/ascending|descending/);
    expect(header.querySelector('svg')).not.toBeNull();
    // the full text of a string header is its title
    expect(within(header).getByTitle('Price')).toBeTruthy();
  });

  it('a column that disables the toggle has no sort button', () => {
    render(<TradesTable data={[]} columns={[column('market', 'Market', { disableHeaderSortToggle: true })]} />);
    expect(screen.queryByRole('button', { name: 'Market' })).toBeNull();
  });
});

describe('MobileList', () => {
  const cols = [
    column('market', 'Market', { mobileCardHeader: true }),
    column('price', 'Price', { mobileHideHeaderInRow: false }),
    column('size', 'Size'),
    column('fee', 'Fee', { mobileCardFooter: true }),
    column('id', 'Id', { hideInMobile: true }),
  ];

  it('false in the label rule shows the value alone; otherwise label and value', () => {
    render(<TradesTable mobile="list" data={[{ id: 'x', market: 'ETH', price: 3100, size: 2 }]} columns={cols} />);
    const card = screen.getByTestId('mobile-card-0');
    const lines = within(card).getAllByTestId('mobile-line').map((l) => l.textContent);
    expect(lines).toEqual(['3100', 'Size2']);
    expect(card.textContent).toContain('ETH');
    expect(card.textContent).not.toContain('x');
    // the footer strip stays away while its cells draw nothing
    expect((within(card).getByTestId('mobile-card-footer') as HTMLElement).hidden).toBe(true);
  });

  it('shows the footer when a footer cell draws something, and calls the row click', () => {
    const onRowClick = vi.fn();
    render(<TradesTable mobile="list" data={[{ id: 'x', market: 'ETH', price: 1, size: 2, fee: '0.1', onRowClick }]} columns={cols} />);
    const footer = screen.getByTestId('mobile-card-footer') as HTMLElement;
    expect([footer.hidden, footer.textContent]).toEqual([false, '0.1']);
    fireEvent.click(screen.getByTestId('mobile-card-0'));
    expect(onRowClick).toHaveBeenCalledTimes(1);
  });

  it('leaves out rows with nothing to show unless they stand for a loading row', () => {
    const only = [column('id', 'Id', { hideInMobile: true })];
    render(<TradesTable mobile="list" data={[{ id: 'a', market: '', price: 0, size: 0 }, { id: 'b', market: '', price: 0, size: 0, replaceWithLoadingRow: true }]} columns={only} />);
    expect(screen.queryByTestId('mobile-card-1')).toBeNull();
    expect(screen.getAllByTestId(/^mobile-card-\d$/)).toHaveLength(1);
  });
});

describe('MobileCollapsibleCards', () => {
  const link = helper.display({ id: 'link', header: 'Link', cell: () => <a href="#market">open</a>, meta: { mobileCardHeader: true } }) as ColumnDef<typeof kitTableFeatures, Trade, any>;
  const cols = [
    link,
    column('market', 'Market'),
    column('price', 'Price', { mobileExpandable: true, mobileExpandableOrder: 2 }),
    column('size', 'Size', { mobileExpandable: true, mobileExpandableOrder: 1 }),
    column('id', 'Id', { mobileExpandable: true, mobileExpandableOrder: 3 }),
  ];

  it('three expandable cells fill two lines with one filler, in their order', () => {
    render(<TradesTable mobile="cards" data={[{ id: 'r1', market: 'ETH', price: 5, size: 7 }]} columns={cols} />);
    const summary = screen.getByRole('button', { expanded: false });
    expect(summary.textContent).toContain('ETH');
    fireEvent.click(summary);
    const grid = screen.getByTestId('mobile-card-grid');
    expect(Array.from(grid.children).map((c) => c.textContent)).toEqual(['Size7', 'Price5', 'Idr1', '']);
    expect(within(grid).getByTestId('mobile-grid-filler')).toBeTruthy();
  });

  it('a link inside the summary acts without opening the card; Enter and Space toggle', () => {
    render(<TradesTable mobile="cards" data={[{ id: 'r1', market: 'ETH', price: 5, size: 7 }]} columns={cols} />);
    fireEvent.click(screen.getByText('open'));
    expect(screen.queryByTestId('mobile-card-grid')).toBeNull();
    const summary = screen.getByRole('button', { expanded: false });
    fireEvent.keyDown(summary, { key: 'Enter' });
    expect(screen.getByTestId('mobile-card-grid')).toBeTruthy();
    fireEvent.keyDown(summary, { key: ' ' });
    expect(screen.queryByTestId('mobile-card-grid')).toBeNull();
  });

  it('shows four three-line skeleton cards while loading', () => {
    render(<TradesTable mobile="cards" data={[]} columns={cols} isLoading />);
    const cards = screen.getAllByTestId('mobile-skeleton-card');
    expect(cards.map((c) => c.children.length)).toEqual([3, 3, 3, 3]);
  });
});
