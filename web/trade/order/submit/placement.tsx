// The page's placement: reads the form through its selectors, places through the transaction
// pipeline, and shows the order toasts on the page's toast host.
import { useCallback } from 'react';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { showBatchResultToasts, showToastFromError } from '../../../services/errors/error_toasts';
import { Analytics } from '../../../services/analytics';
import { EntryPoints, type EntryPoint } from '../../../core/analytics/events';
import {
  findOrderByClientOrderIndex,
  nextClientOrderIndex,
  sendCreateGroupedOrders,
  sendCreateOrder,
  sendOrderBatch,
} from '../../../core/signing/pipeline';
import { useAppState } from '../../../core/state/app_state';
import { formatDisplayPrice, formatDisplaySize } from '../../../core/state/calc/format';
import { selectCurrentMarket, selectCurrentMarketMarkPrice } from '../../../core/state/market_selectors';
import type { SelectorArgs } from '../../../core/state/selectors';
import type { AppState } from '../../../core/state/slices';
import { playSound } from '../../../ui/sounds';
import {
  buildOrderSet,
  exchangeTimeInForce,
  mainOrderExpiry,
  orderFormActions,
  selectBaseAmount,
  selectBaseAmountInputValue,
  selectEstPrice,
  selectLimitPrice,
  selectMarketOrderPrice,
  selectOrderType,
  selectPositionAwareIsShort,
  selectReduceOnly,
  selectScaleLimitOrders,
  selectSlippage,
  selectStopLossInfo,
  selectTakeProfitInfo,
  selectTriggerPrice,
  selectTWAPOrderPrice,
  typedPrice,
} from '../index';
import { placeScaleOrders, type ScalePlacementArgs } from './batch';
import { pageOrderToasts } from './order_toast';
import { ACCOUNT_QUERY_KEY, PLACE_ORDER_MUTATION_KEY, placeStandardOrder, type PlaceOrderArgs, type PlacementDeps } from './place_order';
import { writePendingSize } from '../form/pending_size';

export const PLACE_SCALE_ORDER_MUTATION_KEY = ['placeScaleOrder'] as const;

let toastSeq = 0;
const newToastId = () => `order-${Date.now()}-${++toastSeq}`;

/** The standard submission's arguments from the form (or the form under an override). */
export function readPlaceOrderArgs(state: AppState, entryPoint: EntryPoint = EntryPoints.ORDER_PANEL, args?: SelectorArgs): PlaceOrderArgs | null {
  const market = selectCurrentMarket(state);
  if (!market || state.accountIndex === 0) return null;
  const tp = selectTakeProfitInfo(state);
  const sl = selectStopLossInfo(state);
  return {
    accountIndex: state.accountIndex,
    market,
    orderType: selectOrderType(state, args),
    isShort: selectPositionAwareIsShort(state, args),
    baseAmount: selectBaseAmount(state, args),
    reduceOnly: selectReduceOnly(state, args),
    takeProfitInfo: tp.triggerPrice ? tp : null,
    stopLossInfo: sl.triggerPrice ? sl : null,
    limitPrice: selectLimitPrice(state, args),
    triggerPrice: selectTriggerPrice(state, args),
    timeInForce: args?.timeInForce ?? state.timeInForce,
    timeInForceValue: state.timeInForceValue,
    timeInForceUnit: state.timeInForceUnit,
    postOnly: state.preferences.postOnly,
    runtimeHours: state.runtimeHours,
    runtimeMinutes: state.runtimeMinutes,
    marketOrderPrice: selectMarketOrderPrice(state, args),
    twapOrderPrice: selectTWAPOrderPrice(state, args),
    markPrice: selectCurrentMarketMarkPrice(state) ?? 0,
    maxSLTPSlippage: state.preferences.maxSLTPSlippage,
    estPrice: selectEstPrice(state, args),
    entryPoint,
    slippage: selectSlippage(state, args),
  };
}

function usePlacementDeps(): PlacementDeps {
  const queryClient = useQueryClient();
  return {
    buildOrderSet: (a) => buildOrderSet({ ...a, takeProfitInfo: a.takeProfitInfo, stopLossInfo: a.stopLossInfo }),
    nextClientOrderIndex: (kind) => nextClientOrderIndex(kind ?? 0),
    sendCreateOrder,
    sendCreateGroupedOrders,
    findOrderByClientOrderIndex,
    track: (event, properties) => Analytics.track(event, properties),
    feedback: pageOrderToasts((error) => showToastFromError(error)),
    onSuccess: () => orderFormActions.resetAfterSubmission(),
    refreshAccount: () => void queryClient.invalidateQueries({ queryKey: ACCOUNT_QUERY_KEY }),
    onPlaced: () => {
      if (useAppState.getState().preferences.funMode) playSound('placeOrder');
    },
    newToastId,
  };
}

/** `placeStandardOrder` under the mutation key ["placeOrder"], for the form and the other entry points. */
export function usePlaceStandardOrder() {
  const deps = usePlacementDeps();
  return useMutation({
    mutationKey: PLACE_ORDER_MUTATION_KEY,
    mutationFn: (args: PlaceOrderArgs) => placeStandardOrder(args, deps),
  });
}

/** The scale order's batch arguments from the form. */
export function readScaleArgs(state: AppState): ScalePlacementArgs | null {
  const market = selectCurrentMarket(state);
  if (!market || state.accountIndex === 0) return null;
  const isShort = selectPositionAwareIsShort(state);
  const now = Date.now();
  return {
    accountIndex: state.accountIndex,
    market,
    isShort,
    reduceOnly: selectReduceOnly(state),
    levels: selectScaleLimitOrders(state),
    startPrice: typedPrice(state.scale.startPriceInputValue, market, isShort),
    exchangeTimeInForce: exchangeTimeInForce('scale', state.timeInForce, state.preferences.postOnly, 0),
    orderExpiry: mainOrderExpiry('scale', state, now),
    triggerPrice: selectTriggerPrice(state),
    timeInForce: state.timeInForce,
    timeInForceValue: state.timeInForceValue,
    timeInForceUnit: state.timeInForceUnit,
    postOnly: state.preferences.postOnly,
    runtimeHours: state.runtimeHours,
    runtimeMinutes: state.runtimeMinutes,
    slippage: selectSlippage(state),
    markPrice: selectCurrentMarketMarkPrice(state) ?? 0,
    entryPoint: EntryPoints.ORDER_PANEL,
  };
}

export function usePlaceScaleOrder() {
  return useMutation({
    mutationKey: PLACE_SCALE_ORDER_MUTATION_KEY,
    mutationFn: async (args: ScalePlacementArgs) => {
      const toasts = pageOrderToasts((error) => showToastFromError(error));
      return placeScaleOrders(args, {
        sendOrderBatch,
        showBatchResultToasts: (groups, labelOf) => showBatchResultToasts(groups, labelOf),
        showError: (error) => showToastFromError(error),
        track: (event, properties) => Analytics.track(event, properties),
        newToastId,
        showScaleToast: toasts.scale,
        dismiss: toasts.dismiss,
        onSettled: () => orderFormActions.lockInputs(false),
        label: (level) => `${formatDisplaySize(level.size, args.market)} @ ${formatDisplayPrice(level.price, args.market)}`,
      });
    },
  });
}

/** An order read from the form at one moment: what the confirmation shows is what is signed. */
export type FrozenOrder = ({ kind: 'standard'; args: PlaceOrderArgs } | { kind: 'scale'; args: ScalePlacementArgs }) & {
  /** the form's typed inputs at that moment (`orderFormKey`) */
  formKey: string;
};

/** What the user typed or chose on the form; a change of any of it after a freeze needs a new confirmation. */
export function orderFormKey(s: AppState): string {
  const p = s.preferences;
  return JSON.stringify([
    s.accountIndex,
    s.currentMarketId,
    p.orderType,
    p.orderDirection,
    p.pinnedInput,
    s.pinnedValueInputValue,
    s.limitPriceInputValue,
    s.triggerPriceInputValue,
    s.timeInForce,
    s.timeInForceValue,
    s.timeInForceUnit,
    p.postOnly,
    s.reduceOnly,
    s.runtimeHours,
    s.runtimeMinutes,
    s.takeProfit,
    s.stopLoss,
    s.scale,
  ]);
}

/**
 * Reads the order to send. With `pinSize` (the confirmation opens) a size typed as a percentage or
 * in quote, which follows the moving available figure and book, is first pinned as the base size it
 * comes to now, so the form, the confirmation and the signed order all show that one size.
 */
export function freezeOrder(pinSize: boolean, getState: () => AppState = useAppState.getState, actions: Pick<typeof orderFormActions, 'setPinnedSize'> = orderFormActions): FrozenOrder | null {
  // a slider move still waiting to be written is the size the trader chose
  writePendingSize('order');
  let state = getState();
  if (pinSize && state.preferences.pinnedInput !== 'base') {
    const baseText = selectBaseAmountInputValue(state);
    if (baseText !== '') {
      actions.setPinnedSize('base', baseText);
      state = getState();
    }
  }
  const formKey = orderFormKey(state);
  if (selectOrderType(state) === 'scale') {
    const args = readScaleArgs(state);
    return args && { kind: 'scale', args, formKey };
  }
  const args = readPlaceOrderArgs(state);
  return args && { kind: 'standard', args, formKey };
}

/**
 * The order placement of the form: `placeOrder` reads the whole form and sends it at once (scale
 * orders as one batch); `placeFrozen` sends an order frozen earlier, as it was read. The
 * request-for-quote approval that can hold the place button back is read by the button itself
 * (`useRfqApprovalBlocked`), so this module stays free of the request flow.
 */
export function usePlaceOrder() {
  const standard = usePlaceStandardOrder();
  const scale = usePlaceScaleOrder();
  const placeFrozen = useCallback(
    (order: FrozenOrder | null) => {
      if (order?.kind === 'scale') scale.mutate(order.args);
      else if (order?.kind === 'standard') standard.mutate(order.args);
    },
    [scale, standard],
  );
  const placeOrder = useCallback(() => placeFrozen(freezeOrder(false)), [placeFrozen]);
  const isLoading = (standard.isPending && !standard.isError) || (scale.isPending && !scale.isError);
  return { placeOrder, placeFrozen, isLoading };
}
