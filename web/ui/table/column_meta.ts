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
export type KitTableFeatures = typeof kitTableFeatures;

/** Nominal row height of the account tables. */
export const ACCOUNT_TABLE_ROW_HEIGHT = 31.68;

/** Column presets: header and cell styles that set how a column takes up free width. */
export const columnMeta = {
  flexible: { thClassName: 'flex-1 shrink min-w-0', tdClassName: 'flex-1 shrink min-w-0 tabular-nums' },
  fixed: { thClassName: 'grow-0 shrink-0', tdClassName: 'grow-0 shrink-0' },
  wide: { thClassName: 'flex-[3] shrink min-w-0', tdClassName: 'flex-[3] shrink min-w-0' },
} as const satisfies Record<string, KitColumnMeta>;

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
