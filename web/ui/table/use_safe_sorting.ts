import { useCallback, useMemo, useState } from 'react';
import { functionalUpdate, type SortingState, type Updater } from '@tanstack/react-table';

const NO_SORTING: SortingState = [];

interface SortableColumn {
  id?: string;
  accessorKey?: unknown;
  columns?: readonly SortableColumn[];
}

const columnIds = (columns: readonly SortableColumn[], into = new Set<string>()): Set<string> => {
  for (const column of columns) {
    if (column.id) into.add(column.id);
    if (typeof column.accessorKey === 'string') into.add(column.accessorKey);
    if (column.columns) columnIds(column.columns, into);
  }
  return into;
};

/** The sorting entries that name an existing column (by id or string accessor); [] when nothing is sorted. */
export function keepKnownSorting(sorting: SortingState | null | undefined, columns: readonly SortableColumn[]): SortingState {
  if (!sorting || sorting.length === 0) return NO_SORTING;
  const ids = columnIds(columns);
  return sorting.filter((entry) => ids.has(entry.id));
}

export interface SafeSortingOptions {
  sorting: SortingState | null | undefined;
  setSorting: (sorting: SortingState) => void;
  columns: readonly SortableColumn[];
  /** a search term: while one is entered the table shows the search's own order until the user sorts */
  searchTerm?: string;
}

/**
 * Sorting that never names a missing column, and that steps aside for a search: typing a term
 * unsorts the table; a sort picked under that term applies while it stays; clearing the term
 * forgets that sort and restores the stored one.
 */
export function useSafeSorting({ sorting, setSorting, columns, searchTerm }: SafeSortingOptions): {
  sorting: SortingState;
  onSortingChange: (updater: Updater<SortingState>) => void;
} {
  const term = searchTerm?.trim() ?? '';
  const [underTerm, setUnderTerm] = useState<{ term: string; sorting: SortingState } | null>(null);
  // clearing the term forgets the sort picked under it
  if (term === '' && underTerm !== null) setUnderTerm(null);
  const termSorting = term !== '' && underTerm?.term === term ? underTerm.sorting : NO_SORTING;
  const effective = useMemo(
    () => keepKnownSorting(term === '' ? sorting : termSorting, columns),
    [term, sorting, termSorting, columns],
  );
  const onSortingChange = useCallback(
    (updater: Updater<SortingState>) => {
      const next = functionalUpdate(updater, effective);
      if (term === '') setSorting(next);
      else setUnderTerm({ term, sorting: next });
    },
    [effective, term, setSorting],
  );
  return { sorting: effective, onSortingChange };
}
