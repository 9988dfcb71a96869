import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import { flexRender, type Cell, type Row, type RowData, type TableFeatures } from '@tanstack/react-table';
import { useVirtualizer } from '@tanstack/react-virtual';
import { Skeleton } from '../components/loaders';
import { Tooltip } from '../components/Tooltip';
import { Icon } from '../icons/Icon';
import type { KitColumnMeta, KitRowFields } from './column_meta';
import { isFirefox, useInfiniteScrollSentinel, type InfiniteScrollQueryResult } from './table_hooks';
import { asKitTable, type KitTable, type TableInput } from './VirtualizedTable';

type AnyCell<TData extends RowData> = Cell<any, TData, unknown>;
type AnyRow<TData extends RowData> = Row<any, TData>;
const metaOf = (column: { columnDef: { meta?: unknown } }): KitColumnMeta => (column.columnDef.meta ?? {}) as KitColumnMeta;

/** The cells a mobile list draws: the visible ones less those hidden on mobile. */
export function mobileCells<TData extends RowData>(row: AnyRow<TData>): AnyCell<TData>[] {
  const cells = typeof row.getVisibleCells === 'function' ? row.getVisibleCells() : row.getAllCells();
  return cells.filter((cell) => !metaOf(cell.column).hideInMobile);
}

/** Expandable cells in their order (0 when no order is given). */
export function expandableCells<TData extends RowData>(cells: readonly AnyCell<TData>[]): AnyCell<TData>[] {
  return cells
    .filter((c) => metaOf(c.column).mobileExpandable)
    .map((c, i) => ({ c, i }))
    .sort((a, b) => (metaOf(a.c.column).mobileExpandableOrder ?? 0) - (metaOf(b.c.column).mobileExpandableOrder ?? 0) || a.i - b.i)
    .map(({ c }) => c);
}

const headerText = (column: { id: string; columnDef: { header?: unknown; meta?: unknown } }): ReactNode => {
  const header = column.columnDef.header;
  return typeof header === 'string' ? header : (metaOf(column).label ?? column.id);
};
const renderCell = <TData extends RowData>(cell: AnyCell<TData>) => flexRender(cell.column.columnDef.cell, cell.getContext());
const fieldsOf = <TData extends RowData>(row: AnyRow<TData>) => (row.original ?? {}) as KitRowFields;

/** Clicks on links, buttons, inputs and other button-like elements act on their own. */
export function isInteractiveTarget(target: EventTarget | null, boundary: Element): boolean {
  let el = target instanceof Element ? target : null;
  while (el && el !== boundary) {
    if (el.matches('a, button, input, select, textarea, label, [role="button"], [role="link"], [role="checkbox"], [role="switch"]')) return true;
    el = el.parentElement;
  }
  return false;
}

/** The card footer: shown, with its hairline, only when one of its cells drew something. */
function FooterStrip({ children }: { children: ReactNode }) {
  const strip = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = strip.current;
    if (el) el.hidden = !Array.from(el.children).some((c) => c.childNodes.length > 0);
  });
  return (
    <div ref={strip} data-testid="mobile-card-footer" className="flex justify-end gap-2 border-t border-line pt-1.5">
      {children}
    </div>
  );
}

// ---- MobileList ---------------------------------------------------------------------------------

export interface MobileListProps<TFeatures extends TableFeatures, TData extends RowData> {
  table: TableInput<TFeatures, TData>;
  isLoading?: boolean;
  className?: string;
  cardClassName?: string;
  labelClassName?: string;
  infiniteScrollQueryResult?: InfiniteScrollQueryResult;
}

/** One card per row: header cells, label/value lines and a footer strip shown only when it draws something. */
export function MobileList<TFeatures extends TableFeatures, TData extends RowData>({
  table: input,
  isLoading = false,
  className,
  cardClassName,
  labelClassName,
  infiniteScrollQueryResult,
}: MobileListProps<TFeatures, TData>) {
  const table = asKitTable(input);
  const sentinel = useInfiniteScrollSentinel(infiniteScrollQueryResult);
  const rows = table.getRowModel().rows.filter((row) => fieldsOf(row).replaceWithLoadingRow || mobileCells(row).length > 0);
  const fetching = isLoading || (infiniteScrollQueryResult?.isFetchingNextPage ?? false);
  return (
    <div data-testid="mobile-list" className={`flex flex-col gap-2 ${className ?? ''}`}>
      {rows.map((row, index) => {
        const fields = fieldsOf(row);
        const cells = mobileCells(row);
        const header = cells.filter((c) => metaOf(c.column).mobileCardHeader);
        const footer = cells.filter((c) => metaOf(c.column).mobileCardFooter && !metaOf(c.column).mobileCardHeader);
        const lines = cells.filter((c) => !metaOf(c.column).mobileCardHeader && !metaOf(c.column).mobileCardFooter);
        return (
          <div
            key={row.id}
            ref={index === rows.length - 1 ? sentinel : undefined}
            data-testid={`mobile-card-${index}`}
            onClick={fields.onRowClick}
            className={`flex flex-col gap-1.5 rounded-card bg-surface p-2 ${fields.onRowClick ? 'cursor-pointer' : ''} ${cardClassName ?? ''} ${fields.mobileRowClassName ?? ''}`}
          >
            {fields.replaceWithLoadingRow ? (
              <Skeleton className="h-5 w-full" />
            ) : (
              <>
                {header.map((c) => (
                  <div key={c.id}>{renderCell(c)}</div>
                ))}
                {lines.map((c) => {
                  const meta = metaOf(c.column);
                  // here false hides the label and true keeps it with the value aligned left
                  if (meta.mobileHideHeaderInRow === false) {
                    return (
                      <div key={c.id} data-testid="mobile-line" className="truncate">
                        {renderCell(c)}
                      </div>
                    );
                  }
                  return (
                    <div key={c.id} data-testid="mobile-line" className="flex items-center gap-2 text-sm">
                      <span className={`shrink-0 text-muted ${labelClassName ?? ''}`}>{headerText(c.column)}</span>
                      <span className={`min-w-0 flex-1 truncate ${meta.mobileHideHeaderInRow ? 'text-left' : 'text-right'}`}>{renderCell(c)}</span>
                    </div>
                  );
                })}
                {footer.length > 0 && (
                  <FooterStrip>
                    {footer.map((c) => (
                      <span key={c.id}>{renderCell(c)}</span>
                    ))}
                  </FooterStrip>
                )}
              </>
            )}
          </div>
        );
      })}
      {fetching && <Skeleton className="h-40 w-full rounded-card" />}
    </div>
  );
}
MobileList.displayName = 'MobileList';

// ---- MobileCollapsibleCards --------------------------------------------------------------------

export interface MobileCollapsibleCardsProps<TFeatures extends TableFeatures, TData extends RowData> {
  table: TableInput<TFeatures, TData>;
  isLoading?: boolean;
  className?: string;
  infiniteScrollQueryResult?: InfiniteScrollQueryResult;
}

function SkeletonCard({ lines }: { lines: readonly string[] }) {
  return (
    <div data-testid="mobile-skeleton-card" className="flex flex-col gap-2 rounded-card bg-surface p-3">
      {lines.map((w, i) => (
        <Skeleton key={i} className={`h-3 ${w}`} />
      ))}
    </div>
  );
}

function CollapsibleCard<TData extends RowData>({ row, sentinel }: { row: AnyRow<TData>; sentinel?: (el: Element | null) => void }) {
  const [open, setOpen] = useState(false);
  const cells = mobileCells(row);
  const expanded = expandableCells(cells);
  const others = cells.filter((c) => !metaOf(c.column).mobileExpandable);
  const summary = others.find((c) => metaOf(c.column).mobileCardHeader) ?? others[0];
  const second = others.find((c) => c !== summary);
  const toggle = (e: MouseEvent<HTMLElement>) => {
    if (isInteractiveTarget(e.target, e.currentTarget)) return;
    setOpen((o) => !o);
  };
  const onKey = (e: KeyboardEvent<HTMLElement>) => {
    if (e.target !== e.currentTarget) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      setOpen((o) => !o);
    }
  };
  return (
    <div ref={sentinel} className="rounded-card bg-surface" data-state={open ? 'open' : 'closed'}>
      <div role="button" tabIndex={0} aria-expanded={open} onClick={toggle} onKeyDown={onKey} className="flex cursor-pointer items-center gap-3 p-3">
        <div className="min-w-0 flex-1">{summary && renderCell(summary)}</div>
        {second && (
          <div className="flex flex-col items-end">
            <span className="text-2xs uppercase text-muted">{headerText(second.column)}</span>
            <span>{renderCell(second)}</span>
          </div>
        )}
        <Icon name="chevDown" className={`h-3 w-3 shrink-0 text-muted transition-transform ${open ? 'rotate-180' : ''}`} />
      </div>
      {open && expanded.length > 0 && (
        <div data-testid="mobile-card-grid" className="grid grid-cols-2 border-t border-line">
          {expanded.map((c, i) => (
            <div key={c.id} className={`flex flex-col gap-0.5 border-line p-3 ${i % 2 === 0 ? 'border-r' : ''} ${i >= 2 ? 'border-t' : ''}`}>
              <span className="text-2xs text-muted">{headerText(c.column)}</span>
              <span className="text-md">{renderCell(c)}</span>
            </div>
          ))}
          {expanded.length % 2 === 1 && <div data-testid="mobile-grid-filler" className={`border-line ${expanded.length >= 2 ? 'border-t' : ''}`} />}
        </div>
      )}
    </div>
  );
}

export function MobileCollapsibleCards<TFeatures extends TableFeatures, TData extends RowData>({
  table: input,
  isLoading = false,
  className,
  infiniteScrollQueryResult,
}: MobileCollapsibleCardsProps<TFeatures, TData>) {
  const table = asKitTable(input);
  const sentinel = useInfiniteScrollSentinel(infiniteScrollQueryResult);
  const rows = table.getRowModel().rows;
  return (
    <div data-testid="mobile-collapsible-cards" className={`flex flex-col gap-2.5 ${className ?? ''}`}>
      {rows.map((row, i) => (
        <CollapsibleCard key={row.id} row={row} sentinel={i === rows.length - 1 ? sentinel : undefined} />
      ))}
      {isLoading && Array.from({ length: 4 }, (_, i) => <SkeletonCard key={i} lines={['w-1/2', 'w-full', 'w-2/3']} />)}
      {!isLoading && infiniteScrollQueryResult?.isFetchingNextPage && <SkeletonCard lines={['w-1/2', 'w-full']} />}
    </div>
  );
}
MobileCollapsibleCards.displayName = 'MobileCollapsibleCards';

// ---- MobileExpandableList ------------------------------------------------------------------------

export interface MobileExpandableListProps<TFeatures extends TableFeatures, TData extends RowData> {
  table: TableInput<TFeatures, TData>;
  className?: string;
  trClassName?: string;
  firstRowSummaryClassName?: string;
  expandableGridClassName?: string;
  height?: number | string;
  isLoading?: boolean;
  infiniteScrollQueryResult?: InfiniteScrollQueryResult;
  mobileFilters?: ReactNode;
  expandableGridCols?: number;
}

/** Delays after a toggle (or an index change) at which a row is measured again. */
export const REMEASURE_DELAYS_MS = [50, 150] as const;

function SortChoice<TData extends RowData>({ table }: { table: KitTable<TData> }) {
  const sortable = table.getAllLeafColumns().filter((c) => typeof c.getCanSort === 'function' && c.getCanSort());
  if (sortable.length === 0) return null;
  const first = (table.atoms as { sorting?: { get: () => { id: string; desc: boolean }[] } }).sorting?.get()?.[0];
  return (
    <select
      aria-label="Sort"
      value={first?.id ?? ''}
      onChange={(e) => table.getColumn(e.target.value)?.toggleSorting()}
      className="h-8 rounded-control bg-fill px-2 text-sm text-ink"
    >
      <option value="" disabled hidden />
      {sortable.map((c) => (
        <option key={c.id} value={c.id}>
          {metaOf(c).mobileSortText ?? (typeof c.columnDef.header === 'string' ? c.columnDef.header : c.id)}
        </option>
      ))}
    </select>
  );
}

function CellLabel({ column }: { column: { id: string; columnDef: { header?: unknown; meta?: unknown } } }) {
  const tip = metaOf(column).mobileHeaderTooltip;
  const text = <span className={`text-2xs text-muted ${tip ? 'underline decoration-dotted underline-offset-2' : ''}`}>{headerText(column)}</span>;
  return tip ? <Tooltip title={tip}>{text}</Tooltip> : text;
}

function ExpandableRow<TData extends RowData>({
  row,
  index,
  measure,
  first,
  trClassName,
  firstRowSummaryClassName,
  expandableGridClassName,
  cols,
  sentinel,
  start,
}: {
  row: AnyRow<TData>;
  index: number;
  measure: (el: Element | null) => void;
  first: boolean;
  trClassName?: string;
  firstRowSummaryClassName?: string;
  expandableGridClassName?: string;
  cols: number;
  sentinel?: (el: Element | null) => void;
  start: number;
}) {
  const [open, setOpen] = useState(false);
  const el = useRef<HTMLDivElement | null>(null);
  const fields = fieldsOf(row);
  const cells = mobileCells(row);
  const selection = cells.find((c) => metaOf(c.column).mobileSelection);
  const rest = cells.filter((c) => c !== selection && !metaOf(c.column).mobileExpandable);
  const expanded = expandableCells(cells);
  // a toggle or a new index changes the row's height after its content settles
  useEffect(() => {
    const timers = REMEASURE_DELAYS_MS.map((ms) => setTimeout(() => measure(el.current), ms));
    return () => timers.forEach(clearTimeout);
  }, [open, index, measure]);
  const tint = fields.isLong === undefined ? null : fields.isLong ? 'var(--color-up)' : 'var(--color-down)';
  const used = expanded.reduce((n, c) => n + Math.min(cols, metaOf(c.column).mobileGridColumnSpan ?? 1), 0);
  const filler = used % cols === 0 ? 0 : cols - (used % cols);
  return (
    <div
      ref={(node) => {
        el.current = node;
        measure(node);
        sentinel?.(node);
      }}
      data-index={index}
      data-testid={`row-${index}`}
      onClick={fields.onRowClick}
      className={`absolute left-0 w-full border-b border-line ${trClassName ?? ''} ${fields.rowClassName ?? ''}`}
      style={{ transform: `translateY(${start}px)` }}
    >
      <div
        className={`flex h-12 cursor-pointer items-center ${first ? (firstRowSummaryClassName ?? '') : ''}`}
        onClick={() => setOpen((o) => !o)}
        aria-expanded={open}
      >
        {selection && <div className="flex h-12 w-12 shrink-0 items-center justify-center">{renderCell(selection)}</div>}
        {tint && <span aria-hidden data-side={fields.isLong ? 'long' : 'short'} className="h-full w-0.5 shrink-0" style={{ background: tint, boxShadow: `0 0 6px ${tint}` }} />}
        {rest.map((c, i) => {
          const meta = metaOf(c.column);
          const label = meta.mobileHideHeaderInRow ? null : <CellLabel column={c.column} />;
          if (i === 0) {
            return (
              <div
                key={c.id}
                className="flex h-full min-w-0 flex-1 flex-col justify-center px-2"
                style={tint ? { background: `linear-gradient(90deg, color-mix(in oklab, ${tint} 12%, transparent), transparent 92%)` } : undefined}
              >
                {label}
                <div className="truncate">{renderCell(c)}</div>
              </div>
            );
          }
          return (
            <div key={c.id} className={`flex flex-col items-end ${i === 1 ? 'ml-auto' : 'ml-3'}`} style={{ width: c.column.getSize?.() }}>
              {label}
              <div className="truncate text-right">{renderCell(c)}</div>
            </div>
          );
        })}
        <Icon name="chevDown" className={`mx-2 h-3 w-3 shrink-0 text-muted transition-transform ${open ? 'rotate-180' : ''}`} />
      </div>
      {open && expanded.length > 0 && (
        <div className={`grid gap-px px-2 pb-2 ${expandableGridClassName ?? ''}`} style={{ gridTemplateColumns: `repeat(${cols}, minmax(0, 1fr))` }}>
          {expanded.map((c) => (
            <div key={c.id} className="flex flex-col gap-0.5 py-1.5" style={{ gridColumn: `span ${Math.min(cols, metaOf(c.column).mobileGridColumnSpan ?? 1)}` }}>
              <CellLabel column={c.column} />
              <div>{renderCell(c)}</div>
            </div>
          ))}
          {filler > 0 && <div data-testid="mobile-grid-filler" style={{ gridColumn: `span ${filler}` }} />}
        </div>
      )}
    </div>
  );
}

export function MobileExpandableList<TFeatures extends TableFeatures, TData extends RowData>({
  table: input,
  className,
  trClassName,
  firstRowSummaryClassName,
  expandableGridClassName,
  height,
  isLoading = false,
  infiniteScrollQueryResult,
  mobileFilters,
  expandableGridCols = 2,
}: MobileExpandableListProps<TFeatures, TData>) {
  const table = asKitTable(input);
  const scroll = useRef<HTMLDivElement | null>(null);
  const rows = table.getRowModel().rows;
  const measureRows = !isFirefox();
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroll.current,
    estimateSize: () => 43,
    getItemKey: (i) => rows[i]?.id ?? i,
    overscan: 5,
    measureElement: measureRows ? (el) => Math.round(el.getBoundingClientRect().height) : undefined,
  });
  const measure = useCallback(
    (el: Element | null) => {
      if (measureRows && el) virtualizer.measureElement(el);
    },
    [virtualizer, measureRows],
  );
  const sentinel = useInfiniteScrollSentinel(infiniteScrollQueryResult);
  const columns = table.getVisibleLeafColumns?.() ?? table.getAllLeafColumns();
  const selectionColumn = columns.find((c) => metaOf(c).mobileSelection);
  const headerColumns = columns.filter((c) => metaOf(c).mobileHeader && c !== selectionColumn);
  const anySortable = columns.some((c) => typeof c.getCanSort === 'function' && c.getCanSort());
  const showBar = anySortable || headerColumns.length > 0 || mobileFilters !== undefined;
  const fetching = isLoading || (infiniteScrollQueryResult?.isFetchingNextPage ?? false);
  return (
    <div ref={scroll} data-testid="mobile-expandable-list" className={`relative overflow-y-auto ${className ?? ''}`} style={{ height }}>
      {showBar && (
        <div className="sticky top-0 z-[2] flex items-center gap-2 border-b border-line bg-bg">
          {selectionColumn && (
            <div className="flex h-12 w-12 shrink-0 items-center justify-center">
              {flexRender(selectionColumn.columnDef.header, table.getHeaderGroups().flatMap((g) => g.headers).find((h) => h.column.id === selectionColumn.id)!.getContext())}
            </div>
          )}
          <SortChoice table={table} />
          {mobileFilters}
          {headerColumns.map((c) => (
            <span key={c.id} className="ml-auto text-2xs text-muted" style={{ width: c.getSize?.() }}>
              {headerText(c)}
            </span>
          ))}
        </div>
      )}
      <div className="relative" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => (
          <ExpandableRow
            key={item.key}
            row={rows[item.index] as AnyRow<TData>}
            index={item.index}
            start={item.start}
            measure={measure}
            first={item.index === 0}
            trClassName={trClassName}
            firstRowSummaryClassName={firstRowSummaryClassName}
            expandableGridClassName={expandableGridClassName}
            cols={expandableGridCols}
            sentinel={item.index === rows.length - 1 ? sentinel : undefined}
          />
        ))}
      </div>
      {fetching && (
        <div className="flex flex-col gap-3 p-3">
          {Array.from({ length: 5 }, (_, i) => (
            <Skeleton key={i} className="h-4 w-full" />
          ))}
        </div>
      )}
    </div>
  );
}
MobileExpandableList.displayName = 'MobileExpandableList';
