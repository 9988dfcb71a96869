// What the account tables call outside themselves: single order cancel and modify, the position
// forms and page navigation. Each is a narrow port with a default; the owners of those pieces
// install the real ones. The strategy records and manager come through the strategies' port in
// services.
import { create } from 'zustand';
import { useAppState, type DisplayedForm, type StoredOrder } from '../../core/state';
import { cancelOrder as cancelOneOrder } from '../order/actions/cancel';
import { cancelOrderDeps } from '../order/actions/hooks';

export { managedOrderIds, useStrategyPort } from '../../services/strategies/strategy_port';

// ---- navigation ----------------------------------------------------------------------------

/** The trade page path of a market: "/trade/" + symbol with "/" as "_", keeping the query string. */
export function marketPath(symbol: string, search: string = typeof window === 'undefined' ? '' : window.location.search): string {
  return `/trade/${symbol.replace(/\//g, '_')}${search}`;
}

/** Opens a path of the page through the history, which the router follows. */
export function navigateTo(path: string): void {
  window.history.pushState(null, '', path);
  window.dispatchEvent(new PopStateEvent('popstate'));
}

// ---- form requests -------------------------------------------------------------------------

interface PendingForm {
  marketId: number;
  form: DisplayedForm;
}

/** A form asked for on another market: it opens once that market is current. */
export const usePendingTableForm = create<{ pending: PendingForm | null }>()(() => ({ pending: null }));

/** Opens a form of the order panel for a market; a row of another market stores it and navigates there. */
export function requestForm(marketId: number, symbol: string, form: DisplayedForm): void {
  const state = useAppState.getState();
  if (state.currentMarketId === marketId) {
    useAppState.setState({ displayedForm: form });
    return;
  }
  usePendingTableForm.setState({ pending: { marketId, form } });
  navigateTo(marketPath(symbol));
}

/** Applies a stored form request when its market becomes current (the panel calls this on market changes). */
export function applyPendingForm(currentMarketId: number): void {
  const pending = usePendingTableForm.getState().pending;
  if (!pending || pending.marketId !== currentMarketId) return;
  usePendingTableForm.setState({ pending: null });
  useAppState.setState({ displayedForm: pending.form });
}

// ---- single order actions ------------------------------------------------------------------

export type CancelOutcome = 'cancelled' | 'gone' | 'failed' | 'refused';

export interface OrderTableActions {
  /** Cancels one order; resolves with how it went (toasts are the action's own). */
  cancelOrder: (order: StoredOrder) => Promise<CancelOutcome>;
  /** Opens the modify form of one order. */
  modifyOrder: (order: StoredOrder, symbol: string) => void;
}

const defaultOrderActions: OrderTableActions = {
  // the order actions' cancel with its toasts, strategy refusal and cancel sound
  cancelOrder: (order) => cancelOneOrder(order, cancelOrderDeps()),
  modifyOrder: (order, symbol) => requestForm(order.market_index, symbol, { type: 'modifyOrder', orderId: order.order_id }),
};

export const useOrderTableActions = create<{ actions: OrderTableActions }>()(() => ({ actions: defaultOrderActions }));

export function setOrderTableActions(actions: Partial<OrderTableActions>): void {
  useOrderTableActions.setState({ actions: { ...defaultOrderActions, ...actions } });
}

// ---- position actions ----------------------------------------------------------------------

export interface PositionTableActions {
  closePosition: (marketId: number, symbol: string) => void;
  modifyPosition: (marketId: number, symbol: string) => void;
  reversePosition: (marketId: number, symbol: string) => void;
}

/** What the position rows' buttons do: a form of the order panel, or the reverse dialog. */
export const positionTableActions: PositionTableActions = {
  closePosition: (marketId, symbol) => requestForm(marketId, symbol, { type: 'closePosition', marketId }),
  modifyPosition: (marketId, symbol) => requestForm(marketId, symbol, { type: 'modifyPosition', marketId }),
  reversePosition: (marketId, symbol) => {
    if (useAppState.getState().currentMarketId !== marketId) navigateTo(marketPath(symbol));
    useAppState.setState({ showReversePositionModal: true });
  },
};

