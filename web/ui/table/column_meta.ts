// The column vocabulary every kit table understands, column presets and the kit's feature set.
import {
  columnSizingFeature,
  columnVisibilityFeature,
  createSortedRowModel,
  rowSortingFeature,
  sortFns,
  tableFeatures,
  type CellData,
  type RowData,
  type TableFeatures,
} from '@tanstack/react-table';

export interface KitColumnMeta {
  thClassName?: string;
  tdClassName?: string;
  /** keeps an opaque background while the table is scrolled sideways */
  stickyBackground?: boolean;
  disableHeaderSortToggle?: boolean;
  /** name in the column-visibility menu (else the header text) */
  label?: string;
  /** cannot be hidden */
  locked?: boolean;
  hideInMobile?: boolean;
  mobileCardHeader?: boolean;
  mobileCardFooter?: boolean;
  /**
   * Label rule of the cell's line. In `MobileList` false shows the value alone and true keeps the
   * label with the value aligned left; in `MobileExpandableList` true hides the label.
   */
  mobileHideHeaderInRow?: boolean;
  mobileExpandable?: boolean;
  mobileExpandableOrder?: number;
  mobileGridColumnSpan?: number;
  mobileHeader?: boolean;
  mobileSelection?: boolean;
  mobileSortText?: string;
  mobileHeaderTooltip?: string;
}

declare module '@tanstack/react-table' {
  // eslint-disable-next-line @typescript-eslint/no-unused-vars, @typescript-eslint/no-empty-object-type
  interface ColumnMeta<in out TFeatures extends TableFeatures, in out TData extends RowData, TValue extends CellData = CellData> extends KitColumnMeta {}
}

/** Fields of a row object that the kit tables read. */
export interface KitRowFields {
  onRowClick?: () => void;
  rowClassName?: string;
  mobileRowClassName?: string;
  isLong?: boolean;
  replaceWithLoadingRow?: boolean;
}

/** Sorting, visibility and sizing: what the kit tables draw with. */
export const kitTableFeatures = tableFeatures({
  columnVisibilityFeature,
  columnSizingFeature,
  rowSortingFeature,
  sortedRowModel: createSortedRowModel(),
  sortFns,
});

/** Nominal row height of the account tables. */
export const ACCOUNT_TABLE_ROW_HEIGHT = 31.68;

/** Column presets: header and cell styles that set how a column takes up free width. */
export const columnMeta = {
  flexible: { thClassName: 'flex-1 shrink min-w-0', tdClassName: 'flex-1 shrink min-w-0 tabular-nums' },
  fixed: { thClassName: 'grow-0 shrink-0', tdClassName: 'grow-0 shrink-0' },
  wide: { thClassName: 'flex-[3] shrink min-w-0', tdClassName: 'flex-[3] shrink min-w-0' },
  /**
   * A fixed column kept at the right edge while the table scrolls sideways (row actions): opaque
   * while the other columns slide under it.
   */
  pinnedEnd: { thClassName: 'grow-0 shrink-0 sticky right-0', tdClassName: 'grow-0 shrink-0 sticky right-0', stickyBackground: true },
} as const satisfies Record<string, KitColumnMeta>;

/** Narrowest a growing column is squeezed to before the table scrolls sideways instead. */
export const FLEXIBLE_MIN_WIDTH = 64;

/** How fast a column takes up free width, read from its header style: 0 for fixed columns. */
export function growthOf(meta: KitColumnMeta | undefined): number {
  const cls = meta?.thClassName ?? '';
  const weighted = /(?:^|\s)flex-\[(\d+(?:\.\d+)?)\](?:\s|$)/.exec(cls);
  if (weighted) return Number(weighted[1]);
  return /(?:^|\s)flex-1(?:\s|$)/.test(cls) ? 1 : 0;
}

export interface ColumnToFit {
  id: string;
  /** the width the column asks for */
  size: number;
  /** narrowest it may become (growing columns only; default `FLEXIBLE_MIN_WIDTH`) */
  minSize?: number;
  /** share of free width: 0 keeps the column at its size */
  grow: number;
}

/**
 * Column widths for a table `available` px wide. Fixed columns keep their size. When the sizes
 * leave room, growing columns share it by their weight; when they do not, every growing column
 * gives up the same fraction of what lies between its size and its minimum, as far as needed.
 * If even the minimums do not fit, the table is wider than `available` and scrolls sideways.
 * Without a measured width (0 or less) the sizes are kept.
 */
export function fitColumnWidths(columns: readonly ColumnToFit[], available: number): Record<string, number> {
  const widths: Record<string, number> = {};
  for (const c of columns) widths[c.id] = c.size;
  if (!(available > 0)) return widths;
  const growing = columns.filter((c) => c.grow > 0);
  const total = columns.reduce((sum, c) => sum + c.size, 0);
  if (total <= available) {
    const weight = growing.reduce((sum, c) => sum + c.grow, 0);
    if (weight > 0) for (const c of growing) widths[c.id] = c.size + ((available - total) * c.grow) / weight;
    return widths;
  }
  const floor = (c: ColumnToFit) => Math.min(c.size, c.minSize ?? FLEXIBLE_MIN_WIDTH);
  const slack = growing.reduce((sum, c) => sum + (c.size - floor(c)), 0);
  if (slack <= 0) return widths;
  const fraction = Math.min(1, (total - available) / slack);
  for (const c of growing) widths[c.id] = c.size - fraction * (c.size - floor(c));
  return widths;
}

interface SizedColumn {
  id?: string;
  accessorKey?: unknown;
  size?: number;
  meta?: KitColumnMeta;
}

const columnIdOf = (column: SizedColumn) => column.id ?? (typeof column.accessorKey === 'string' ? column.accessorKey : undefined);

/**
 * Sets each column's width from `widths` by column id (a column missing from the map keeps its own)
 * and gives every column without a header style the flexible preset.
 */
export function applyColumnWidths<C extends SizedColumn>(columns: readonly C[], widths: Readonly<Record<string, number>>): C[] {
  return columns.map((column) => {
    const id = columnIdOf(column);
    const size = id !== undefined && widths[id] !== undefined ? widths[id] : column.size;
    const meta = column.meta?.thClassName ? column.meta : { ...columnMeta.flexible, ...column.meta };
    return { ...column, ...(size === undefined ? {} : { size }), meta };
  });
}
