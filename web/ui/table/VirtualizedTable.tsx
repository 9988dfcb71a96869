import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode, type RefObject, type UIEvent } from 'react';
import { flexRender, type Cell, type Header, type Row, type RowData, type Table, type TableFeatures } from '@tanstack/react-table';
import { useVirtualizer } from '@tanstack/react-virtual';
import { Skeleton } from '../components/loaders';
import { fitColumnWidths, growthOf, type KitColumnMeta, type KitRowFields } from './column_meta';
import { isFirefox, useInfiniteScrollSentinel, useSidewaysScroll, type InfiniteScrollQueryResult } from './table_hooks';
import { SmallSorting } from './SmallSorting';

export type TableVariant = 'compact' | 'normal' | 'markets' | 'panel';
export type SortIcon = 'caret' | 'direction';

/** A table instance of any feature set; the kit reads sorting, visibility and sizing when present. */
export type KitTable<TData extends RowData> = Omit<Table<any, TData>, 'store'>;

/** What a caller hands in: a table of any feature set (the kit reads the rest when present). */
export type TableInput<TFeatures extends TableFeatures, TData extends RowData> = Pick<Table<TFeatures, TData>, 'getRowModel' | 'getHeaderGroups' | 'getAllLeafColumns'>;

/** The table seen through the kit's lens: every feature's API typed, checked at run time before use. */
export const asKitTable = <TFeatures extends TableFeatures, TData extends RowData>(table: TableInput<TFeatures, TData>) => table as unknown as KitTable<TData>;

export interface VirtualizedTableProps<TFeatures extends TableFeatures, TData extends RowData> {
  table: TableInput<TFeatures, TData>;
  height?: number | string;
  isLoading?: boolean;
  infiniteScrollQueryResult?: InfiniteScrollQueryResult;
  variant?: TableVariant;
  dataTestId?: string;
  onScroll?: (event: UIEvent<HTMLDivElement>) => void;
  containerRef?: RefObject<HTMLDivElement | null>;
  overscan?: number;
  disableDynamicRowMeasurement?: boolean;
  footer?: ReactNode;
  rowGap?: number;
  rowHeight?: number;
  getRowHeight?: (row: Row<any, TData>) => number;
  sortIcon?: SortIcon;
  loadingRowCount?: number;
  zebra?: boolean;
  containerClassName?: string;
  tableClassName?: string;
  headerClassName?: string;
  rowClassName?: string;
}

const DEFAULT_ROW_HEIGHT: Record<TableVariant, number> = { compact: 32, normal: 44, markets: 44, panel: 44 };

const HEADER_CLASS: Record<TableVariant, string> = {
  compact: 'h-8 font-mono text-2xs text-muted border-y border-line bg-bg',
  normal: 'h-8 text-2xs text-muted bg-surface',
  markets: 'h-8 text-2xs text-muted bg-bg',
  panel: 'h-[calc(var(--spacing)*9)] text-sm text-muted bg-surface',
};
const ROW_CLASS: Record<TableVariant, string> = {
  compact: 'text-sm',
  normal: 'text-sm bg-surface',
  markets: 'text-base bg-surface rounded-card',
  panel: 'text-md bg-surface',
};

const metaOf = (column: { columnDef: { meta?: unknown } }): KitColumnMeta => (column.columnDef.meta ?? {}) as KitColumnMeta;
const sizeOf = (column: { getSize?: () => number; columnDef: { size?: number } }): number | undefined => (typeof column.getSize === 'function' ? column.getSize() : column.columnDef.size);

/** Widths fitted to the container, by column id (empty until the container is measured). */
type Fitted = Readonly<Record<string, number>>;

/** A cell's width: the fitted one (which then also fixes its flex size), else the column's size. */
function widthStyle(column: { id: string; getSize?: () => number; columnDef: { size?: number } }, fitted: Fitted): CSSProperties {
  const fit = fitted[column.id];
  return fit === undefined ? { width: sizeOf(column) } : { width: fit, flex: `0 0 ${fit}px` };
}

/** The inner width of the scroll container, followed through resizes (0 before it is measured). */
function useInnerWidth(container: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const el = container.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const read = () => setWidth(el.clientWidth);
    read();
    const observer = new ResizeObserver(read);
    observer.observe(el);
    return () => observer.disconnect();
  }, [container]);
  return width;
}
const cellsOf = <TData extends RowData>(row: Row<any, TData>): Cell<any, TData, unknown>[] =>
  typeof row.getVisibleCells === 'function' ? row.getVisibleCells() : row.getAllCells();
const canSort = (column: { getCanSort?: () => boolean }) => typeof column.getCanSort === 'function' && column.getCanSort();

/** The caret of a sorted header: down for descending, turned up for ascending. */
function SortCaret({ direction }: { direction: 'asc' | 'desc' }) {
  return (
    <svg aria-hidden width="8" height="8" viewBox="0 0 8 8" className={direction === 'asc' ? 'rotate-180' : ''} fill="currentColor">
      <path d="M0 2h8L4 7z" />
    </svg>
  );
}

function HeaderCell<TData extends RowData>({
  header,
  sortIcon,
  sideways,
  fitted,
}: { header: Header<any, TData, unknown>; sortIcon: SortIcon; sideways: boolean; fitted: Fitted }) {
  const column = header.column;
  const meta = metaOf(column);
  const sorted = typeof column.getIsSorted === 'function' ? column.getIsSorted() : false;
  const sortable = canSort(column) && !meta.disableHeaderSortToggle;
  const def = column.columnDef.header;
  const content = header.isPlaceholder ? null : typeof def === 'string' ? <span className="truncate" title={def}>{def}</span> : flexRender(def, header.getContext());
  const indicator = sorted ? sortIcon === 'direction' ? <SmallSorting direction={sorted} /> : <SortCaret direction={sorted} /> : null;
  return (
    <th
      className={`flex min-w-0 items-center px-2 text-left font-normal ${stickyClass(meta, sideways, 'bg-inherit')} ${meta.thClassName ?? ''}`}
      style={widthStyle(column, fitted)}
      aria-sort={sorted === 'asc' ? 'ascending' : sorted === 'desc' ? 'descending' : undefined}
    >
      {sortable ? (
        <button
          type="button"
          onClick={column.getToggleSortingHandler()}
          className={`flex min-w-0 items-center gap-1 hover:text-ink ${sorted ? 'text-ink' : ''}`}
        >
          {content}
          {indicator}
        </button>
      ) : (
        <span className={`flex min-w-0 items-center gap-1 ${sorted ? 'text-ink' : ''}`}>
          {content}
          {indicator}
        </span>
      )}
    </th>
  );
}

/**
 * Cells of `stickyBackground` columns: opaque while the table is scrolled sideways (hover too);
 * otherwise they pass pointer events to their content only.
 */
function stickyClass(meta: KitColumnMeta, sideways: boolean, background: string) {
  if (!meta.stickyBackground) return '';
  return sideways ? `${background} z-[1]` : 'pointer-events-none [&>*]:pointer-events-auto';
}

/**
 * The kit's data table: a sticky header over a virtualised body, so only the rows in view (and
 * the overscan) exist in the document.
 */
export function VirtualizedTable<TFeatures extends TableFeatures, TData extends RowData>({
  table: input,
  height,
  isLoading = false,
  infiniteScrollQueryResult,
  variant = 'compact',
  dataTestId,
  onScroll,
  containerRef,
  overscan = 5,
  disableDynamicRowMeasurement = false,
  footer,
  rowGap = 0,
  rowHeight,
  getRowHeight,
  sortIcon = variant === 'markets' ? 'direction' : 'caret',
  loadingRowCount = 10,
  zebra = false,
  containerClassName,
  tableClassName,
  headerClassName,
  rowClassName,
}: VirtualizedTableProps<TFeatures, TData>) {
  const table = asKitTable(input);
  const ownRef = useRef<HTMLDivElement | null>(null);
  const scrollRef = containerRef ?? ownRef;
  const rows = table.getRowModel().rows;
  const estimate = rowHeight ?? DEFAULT_ROW_HEIGHT[variant];
  const measure = !disableDynamicRowMeasurement && !isFirefox();

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (index) => {
      const row = rows[index];
      return row && getRowHeight ? getRowHeight(row) : estimate;
    },
    getItemKey: (index) => rows[index]?.id ?? index,
    overscan,
    gap: rowGap,
    paddingStart: rowGap,
    measureElement: measure ? (el) => Math.round(el.getBoundingClientRect().height) : undefined,
  });

  const { sideways, check } = useSidewaysScroll(scrollRef);
  const innerWidth = useInnerWidth(scrollRef);
  const visibleColumns = table.getVisibleLeafColumns?.() ?? table.getAllLeafColumns();
  const sizingKey = visibleColumns.map((c) => `${c.id}:${sizeOf(c)}:${c.columnDef.minSize ?? ''}:${metaOf(c).thClassName ?? ''}`).join('|');
  const fitted = useMemo<Fitted>(
    () =>
      innerWidth > 0
        ? fitColumnWidths(
            visibleColumns.map((c) => ({ id: c.id, size: sizeOf(c) ?? 0, minSize: c.columnDef.minSize, grow: growthOf(metaOf(c)) })),
            innerWidth,
          )
        : {},
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [sizingKey, innerWidth],
  );
  const sentinel = useInfiniteScrollSentinel(infiniteScrollQueryResult);
  const handleScroll = useCallback(
    (event: UIEvent<HTMLDivElement>) => {
      check();
      onScroll?.(event);
    },
    [check, onScroll],
  );

  const columnCount = visibleColumns.length;
  const fetchingMore = infiniteScrollQueryResult?.isFetchingNextPage ?? false;
  const skeletonRows = isLoading ? loadingRowCount : fetchingMore ? 1 : 0;
  const items = virtualizer.getVirtualItems();
  const leafHeaders = table.getHeaderGroups();

  return (
    <div
      ref={scrollRef}
      data-testid={dataTestId}
      onScroll={handleScroll}
      className={`relative overflow-auto ${variant === 'normal' ? 'bg-surface' : ''} ${containerClassName ?? ''}`}
      style={{ height }}
    >
      <table className={`grid min-w-full ${tableClassName ?? ''}`}>
        <thead className={`sticky top-0 z-[2] grid ${headerClassName ?? ''}`}>
          {leafHeaders.map((group) => (
            <tr key={group.id} className={`flex w-full items-center ${HEADER_CLASS[variant]}`}>
              {group.headers.map((header) => (
                <HeaderCell key={header.id} header={header} sortIcon={sortIcon} sideways={sideways} fitted={fitted} />
              ))}
            </tr>
          ))}
        </thead>
        <tbody
          className={`relative grid ${variant === 'normal' ? 'border-t border-line' : ''}`}
          style={{ height: virtualizer.getTotalSize() }}
        >
          {items.map((item) => {
            const row = rows[item.index] as Row<any, TData>;
            const fields = (row.original ?? {}) as KitRowFields;
            const cells = cellsOf(row);
            const last = item.index === rows.length - 1;
            const odd = item.index % 2 === 1;
            return (
              <tr
                key={item.key}
                data-index={item.index}
                data-testid={`row-${item.index}`}
                ref={(el) => {
                  if (measure && el) virtualizer.measureElement(el);
                  if (last) sentinel(el);
                }}
                onClick={fields.onRowClick}
                className={`absolute left-0 flex w-full items-center ${ROW_CLASS[variant]} ${
                  variant === 'markets' && odd ? '!bg-bg' : ''
                } ${zebra && !odd ? 'bg-[color-mix(in_oklab,var(--color-ink)_3%,transparent)]' : ''} ${
                  fields.onRowClick ? 'cursor-pointer hover:bg-fill' : ''
                } ${rowClassName ?? ''} ${fields.rowClassName ?? ''}`}
                style={{
                  transform: `translateY(${item.start}px)`,
                  ...(measure ? { minHeight: getRowHeight ? getRowHeight(row) : estimate } : { height: item.size }),
                }}
              >
                {fields.replaceWithLoadingRow ? (
                  <td className="flex flex-1 items-center px-2" colSpan={columnCount}>
                    <Skeleton className="h-3 w-full" />
                  </td>
                ) : (
                  cells.map((cell, i) => {
                    const meta = metaOf(cell.column);
                    return (
                      <td
                        key={cell.id}
                        data-testid={`row-${item.index}-cell-${cell.id}`}
                        className={`flex min-w-0 px-2 ${
                          i === 0 && (variant === 'compact' || variant === 'panel') ? 'items-center self-stretch' : 'items-center'
                        } ${stickyClass(meta, sideways, variant === 'markets' ? 'bg-surface' : 'bg-bg')} ${meta.tdClassName ?? ''}`}
                        style={widthStyle(cell.column, fitted)}
                      >
                        {flexRender(cell.column.columnDef.cell, cell.getContext())}
                      </td>
                    );
                  })
                )}
              </tr>
            );
          })}
        </tbody>
        {(skeletonRows > 0 || footer) && (
          <tbody className="grid">
            {Array.from({ length: skeletonRows }, (_, i) => (
              <LoadingRow key={`loading-${i}`} table={table} height={estimate} fitted={fitted} />
            ))}
            {footer && (
              <tr className="flex w-full">
                <td colSpan={columnCount} className="flex-1">
                  {footer}
                </td>
              </tr>
            )}
          </tbody>
        )}
      </table>
    </div>
  );
}
VirtualizedTable.displayName = 'VirtualizedTable';

function LoadingRow<TData extends RowData>({ table, height, fitted }: { table: KitTable<TData>; height: number; fitted: Fitted }) {
  const columns = table.getVisibleLeafColumns?.() ?? table.getAllLeafColumns();
  const style: CSSProperties = { height };
  return (
    <tr data-testid="table-loading-row" className="flex w-full items-center" style={style}>
      {columns.map((column, i) => (
        <td key={column.id} className={`flex min-w-0 items-center px-2 ${metaOf(column).tdClassName ?? ''}`} style={widthStyle(column, fitted)}>
          <Skeleton className={`h-3 ${i === 0 ? 'w-24' : 'w-14'}`} />
        </td>
      ))}
    </tr>
  );
}
