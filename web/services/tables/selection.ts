// Row selection of the positions and open-orders tables, shared with the bulk actions.
import { create } from 'zustand';
import type { TableFilters } from '../../core/state';

export type SelectionTable = 'orders' | 'positions';
export type RowSelection = Readonly<Record<string, true>>;

export interface TableSelection {
  table: SelectionTable | null;
  /** the filter values the selection was made under */
  filters: Partial<TableFilters> | null;
  rowSelection: RowSelection;
}

export interface TableSelectionState {
  selection: TableSelection;
  /** position market ids in the order the positions table shows them */
  positionPreviewOrder: readonly number[];
  setSelection: (selection: TableSelection) => void;
  setPositionPreviewOrder: (order: readonly number[]) => void;
  /** a new map or an updater; the same map coming back changes nothing */
  updateRows: (update: RowSelection | ((current: RowSelection) => RowSelection)) => void;
  clear: () => void;
}

const NO_ROWS: RowSelection = Object.freeze({});
const NO_ORDER: readonly number[] = Object.freeze([]);
const EMPTY_SELECTION: TableSelection = Object.freeze({ table: null, filters: null, rowSelection: NO_ROWS });

export const createTableSelectionStore = () =>
  create<TableSelectionState>()((set, get) => ({
    selection: EMPTY_SELECTION,
    positionPreviewOrder: NO_ORDER,
    setSelection: (selection) => set({ selection }),
    setPositionPreviewOrder: (positionPreviewOrder) => set({ positionPreviewOrder }),
    updateRows: (update) => {
      const current = get().selection;
      const rowSelection = typeof update === 'function' ? update(current.rowSelection) : update;
      if (rowSelection === current.rowSelection) return;
      set({ selection: { ...current, rowSelection } });
    },
    clear: () => {
      const { selection, positionPreviewOrder } = get();
      if (selection === EMPTY_SELECTION && positionPreviewOrder === NO_ORDER) return;
      set({ selection: EMPTY_SELECTION, positionPreviewOrder: NO_ORDER });
    },
  }));

export const useTableSelectionState = createTableSelectionStore();

/** The filter values a selection of each table is made under. */
export function selectionFilters(table: SelectionTable, filters: TableFilters): Partial<TableFilters> {
  if (table === 'positions') return { side: filters.side };
  return { marketId: filters.marketId, marketType: filters.marketType, orderType: filters.orderType, side: filters.side };
}

/** A table is selecting only while the selection is its own and was made under the current filters. */
export function isSelecting(selection: TableSelection, table: SelectionTable, filters: TableFilters): boolean {
  if (selection.table !== table || !selection.filters) return false;
  const now = selectionFilters(table, filters);
  const then = selection.filters as Record<string, unknown>;
  return Object.entries(now).every(([key, value]) => then[key] === value) && Object.keys(then).every((key) => key in now);
}

/** The selection kept to rows that still exist; the same map when nothing went. */
export function pruneSelection(rows: RowSelection, existing: ReadonlySet<string>): RowSelection {
  let pruned: Record<string, true> | null = null;
  for (const id of Object.keys(rows)) {
    if (existing.has(id)) continue;
    pruned ??= { ...rows };
    delete pruned[id];
  }
  return pruned ?? rows;
}
