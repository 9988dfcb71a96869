// The user's choice of columns per table: map table id -> column id -> {label, visible}.

export interface ColumnChoice {
  /** translation key */
  label: string;
  visible: boolean;
}
export type TableColumnChoices = Readonly<Record<string, ColumnChoice>>;
export type VisibleTableColumns = Readonly<Record<string, TableColumnChoices>>;

/** What the choice reads of a column definition. */
export interface ListableColumnDef {
  id?: string;
  header?: unknown;
  meta?: { label?: string; locked?: boolean };
}

export interface ListedColumn {
  id: string;
  label: string;
}

/** Columns the user may hide: with an id, not locked, with a label (explicit, or a text header). */
export function listableColumns(columns: readonly ListableColumnDef[]): ListedColumn[] {
  const listed: ListedColumn[] = [];
  for (const column of columns) {
    if (!column.id || column.meta?.locked) continue;
    const label = column.meta?.label ?? (typeof column.header === 'string' ? column.header : undefined);
    if (label) listed.push({ id: column.id, label });
  }
  return listed;
}

/**
 * The table's entry rebuilt from its column list: listed columns keep their stored visibility
 * (visible when new) and take their current label, unlisted ones go. The stored record itself
 * comes back when nothing changed. A column renamed to a new id is a new column: visible.
 */
export function rebuildTableColumns(stored: TableColumnChoices | undefined, listed: readonly ListedColumn[]): TableColumnChoices {
  const next: Record<string, ColumnChoice> = {};
  for (const { id, label } of listed) {
    const before = stored?.[id];
    next[id] = !before ? { label, visible: true } : before.label === label ? before : { label, visible: before.visible };
  }
  if (stored && sameChoices(stored, next)) return stored;
  return next;
}

function sameChoices(a: TableColumnChoices, b: TableColumnChoices): boolean {
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((k, i) => Object.keys(b)[i] === k && a[k] === b[k]);
}

/** The whole record with one table's entry rebuilt; the same record when that entry is unchanged. */
export function withRebuiltTable(all: VisibleTableColumns, tableId: string, listed: readonly ListedColumn[]): VisibleTableColumns {
  const entry = rebuildTableColumns(all[tableId], listed);
  return entry === all[tableId] ? all : { ...all, [tableId]: entry };
}

/** Column id -> visible, as the table reads it. */
export function visibilityOf(entry: TableColumnChoices | undefined): Record<string, boolean> {
  const map: Record<string, boolean> = {};
  for (const [id, choice] of Object.entries(entry ?? {})) map[id] = choice.visible;
  return map;
}

/**
 * The user's choice with the table's own rules on top: a column the user hid stays hidden, a
 * column the table hides cannot be shown. Pool tables ignore the user's choice.
 */
export function combinedVisibility(user: Record<string, boolean>, computed: Record<string, boolean>, ignoreUser = false): Record<string, boolean> {
  const result: Record<string, boolean> = ignoreUser ? {} : { ...user };
  for (const [id, visible] of Object.entries(computed)) result[id] = visible && (ignoreUser || user[id] !== false);
  return result;
}

/** The entry with one column's visibility set. */
export function withColumnVisible(all: VisibleTableColumns, tableId: string, columnId: string, visible: boolean): VisibleTableColumns {
  const entry = all[tableId];
  const choice = entry?.[columnId];
  if (!entry || !choice || choice.visible === visible) return all;
  return { ...all, [tableId]: { ...entry, [columnId]: { ...choice, visible } } };
}
