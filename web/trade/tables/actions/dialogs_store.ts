// Which table action dialog is open, and with what.
import { create } from 'zustand';
import type { MarketMeta, StoredOrder } from '../../../core/state';

export type CancelTrigger = 'cancel_all' | 'filtered' | 'multi_select' | 'twap';

/** One row of the cancel dialog. */
export interface CancelRow {
  id: string;
  order: StoredOrder;
  market: MarketMeta;
  sideText: string;
  typeLabel: string;
  baseAmount: number;
  price: number | null;
}

export interface CancelDialogRequest {
  trigger: CancelTrigger;
  rows: readonly CancelRow[];
}

export interface TableActionDialogs {
  cancel: CancelDialogRequest | null;
  /** asset id and direction of the collateral confirmation, with the account it was opened for */
  collateral: { assetId: number; enable: boolean; accountIndex: number } | null;
  /** asset id of the margin dialog */
  assetMargin: number | null;
  /** market id of the isolated position's margin dialog */
  modifyMargin: number | null;
  /** order id of the extend dialog */
  extend: string | null;
}

export const useTableActionDialogs = create<TableActionDialogs>()(() => ({
  cancel: null,
  collateral: null,
  assetMargin: null,
  modifyMargin: null,
  extend: null,
}));

export const openCancelDialog = (request: CancelDialogRequest) => useTableActionDialogs.setState({ cancel: request });
