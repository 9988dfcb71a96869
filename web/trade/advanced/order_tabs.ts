// The order panel's tabs that sit beside the form types: request for quote (a market order with a
// quote first), swap (spot market orders), the atomic basket, and the strategy tabs. Choosing a
// form type leaves all of them; choosing one records the type change once, as that tab.
import { Analytics, Events } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { setLayoutPreferenceWith } from '../../services/layout/layout_preferences';
import { orderFormActions, type OrderFormActions } from '../order/form/actions';
import { leaveStrategyTabs } from './StrategyTabs';

export interface TabContext {
  marketId?: number;
  marketName?: string;
}

/** Leaves the request-for-quote, swap, atomic, chase-limit and iceberg tabs. */
export function leaveOrderTabs(): void {
  if (useAppState.getState().preferences.isRfqTabSelected) useAppState.getState().setPreference('isRfqTabSelected', false);
  setLayoutPreferenceWith('isSwapTabSelected', false);
  setLayoutPreferenceWith('isAtomicTabSelected', false);
  leaveStrategyTabs();
}

/** The request-for-quote tab: the market type and the tab, recorded as "rfq". */
export function chooseRfqTab(context: TabContext, actions: OrderFormActions = orderFormActions): void {
  leaveOrderTabs();
  actions.setOrderType('market', { ...context, record: false });
  useAppState.getState().setPreference('isRfqTabSelected', true);
  Analytics.track(Events.ORDER_TYPE_CHANGED, { type: 'rfq', marketId: context.marketId, marketName: context.marketName });
}

/** The atomic basket replaces the form; recorded as "atomic". */
export function chooseAtomicTab(context: TabContext): void {
  leaveOrderTabs();
  setLayoutPreferenceWith('isAtomicTabSelected', true);
  Analytics.track(Events.ORDER_TYPE_CHANGED, { type: 'atomic', marketId: context.marketId, marketName: context.marketName });
}
