// The account tables on mobile: each row is a collapsible line of the mobile list whose summary
// holds the table's key columns; every other column goes into the row's expanded part, the row
// actions across its full width, and the selection check box leads the summary.
import type { KitColumnMeta } from '../../../ui/table/column_meta';

/** The summary columns of each table on mobile, the first one on the left. */
export const MOBILE_SUMMARY = {
  positions: ['marketSymbol', 'sizeUsd', 'unrealizedPnl'],
  assets: ['asset.symbol', 'totalBalance', 'sizeUsd'],
  open_orders: ['market.symbol', 'amount', 'price'],
  twap: ['market.symbol', 'amount', 'orderCount'],
  order_history: ['market.symbol', 'amount', 'status'],
  trade_history: ['market.symbol', 'price', 'closedPnl'],
  funding_history: ['market.symbol', 'funding.change', 'rate'],
  transfers: ['timestamp', 'amount', 'type'],
} as const satisfies Record<string, readonly string[]>;

/** Columns that hold a row's buttons: they take the expanded part's whole width. */
const ACTION_COLUMNS = new Set(['desktopActions', 'showCancel', 'actions', 'repeat', 'desktopTpsl']);
const SELECT_COLUMN = 'select';
/** Width of a summary value on the right, in px. */
export const MOBILE_SUMMARY_WIDTH = 96;

interface MobileColumn {
  id?: string;
  size?: number;
  meta?: KitColumnMeta;
}

/** The table's columns with the mobile list's meta: summary, expandable in column order, actions full width. */
export function mobileColumns<C extends MobileColumn>(columns: readonly C[], summary: readonly string[]): C[] {
  let order = 0;
  return columns.map((column) => {
    const id = column.id ?? '';
    if (id === SELECT_COLUMN) return { ...column, meta: { ...column.meta, mobileSelection: true } };
    const at = summary.indexOf(id);
    if (at >= 0) return { ...column, ...(at > 0 ? { size: MOBILE_SUMMARY_WIDTH } : {}), meta: { ...column.meta, mobileExpandable: false } };
    const meta: KitColumnMeta = { ...column.meta, mobileExpandable: true, mobileExpandableOrder: order++ };
    if (ACTION_COLUMNS.has(id)) meta.mobileGridColumnSpan = 2;
    return { ...column, meta };
  });
}
