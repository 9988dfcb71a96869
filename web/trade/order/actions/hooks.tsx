// The page's modify and cancel mutations with their toasts, and the cancelling flag.
import { useIsMutating, useMutation } from '@tanstack/react-query';
import { showToastFromError } from '../../../services/errors/error_toasts';
import { Analytics } from '../../../services/analytics';
import { captureException } from '../../../core/errors/capture_exception';
import { tierFamily } from '../../../core/errors/tier';
import { sendCancelAllOrders, sendCancelOrder, sendModifyOrder, sendOrderBatch } from '../../../core/signing/pipeline';
import { useAppState } from '../../../core/state/app_state';
import { dismissToast, toastLoading, toastSuccess, toastWarning } from '../../../ui/components/toasts';
import { playSound } from '../../../ui/sounds';
import { t } from '../../../content';
import {
  cancelOrder,
  cancelOrders,
  CANCEL_ORDER_MUTATION_KEY,
  CANCEL_ORDERS_MUTATION_KEY,
  type CancellableOrder,
  type CancelOrdersArgs,
  type CancelOrderDeps,
  type CancelOrdersDeps,
  type CancelToasts,
} from './cancel';
import { modifyOrder, MODIFY_ORDER_MUTATION_KEY, type ModifyOrderDeps, type ModifyRequest } from './modify';
import { selectStrategyManagedOrderIds } from './strategy_orders';

const managedOrderIds = () => selectStrategyManagedOrderIds(useAppState.getState());

/** Loading, success, gone and refusal toasts under one id; errors through the error model. */
function actionToasts(loadingKey: string, successKey: string): CancelToasts {
  return {
    loading: (id) => void toastLoading({ id, title: t(loadingKey), subtitle: t(`${loadingKey}_subtitle`) }),
    success: (id) => void toastSuccess({ id, title: t(successKey), subtitle: t(`${successKey}_subtitle`) }),
    alreadyGone: (id) => void toastWarning({ id, title: t('order_already_filled_or_cancelled') }),
    error: (error, id) => {
      dismissToast(id);
      return showToastFromError(error);
    },
    managedByStrategy: (id) => void toastWarning({ id, title: t('order_managed_by_strategy') }),
  };
}

// the keys the toasts above build, for the key check: t('cancelling_order') t('cancelling_order_subtitle')
// t('order_cancelled') t('order_cancelled_subtitle') t('modifying_order') t('modifying_order_subtitle')
// t('order_modified') t('order_modified_subtitle')

export function cancelOrderDeps(): CancelOrderDeps {
  const s = useAppState.getState();
  return {
    accountIndex: s.accountIndex,
    sendCancelOrder,
    track: (event, properties) => Analytics.track(event, properties),
    report: (error, tags) => void captureException(error, { tags }),
    toasts: actionToasts('cancelling_order', 'order_cancelled'),
    managedOrderIds,
    onCancelled: () => {
      if (useAppState.getState().preferences.funMode) playSound('cancelOrder');
    },
  };
}

export function cancelOrdersDeps(): CancelOrdersDeps {
  return {
    isStandardTier: () => {
      const s = useAppState.getState();
      return tierFamily(s.userTierName ?? s.userTier) === 'standard';
    },
    sendOrderBatch,
    sendCancelAllOrders,
    activeOrders: (accountIndex) => useAppState.getState().accounts[accountIndex]?.activeOrders ?? {},
    hasBinaryOptionOrders: (accountIndex) => Object.values(useAppState.getState().accounts[accountIndex]?.boActiveOrders ?? {}).some((list) => list.length > 0),
    managedOrderIds,
  };
}

export function useCancelOrder() {
  return useMutation({
    mutationKey: CANCEL_ORDER_MUTATION_KEY,
    mutationFn: (order: CancellableOrder) => cancelOrder(order, cancelOrderDeps()),
  });
}

export function useCancelOrders<T>() {
  return useMutation({
    mutationKey: CANCEL_ORDERS_MUTATION_KEY,
    mutationFn: (args: CancelOrdersArgs<T>) => cancelOrders(args, cancelOrdersDeps()),
  });
}

/** True while any single or list cancel runs: every cancel button waits. */
export function useIsCancelling(): boolean {
  return useIsMutating({ mutationKey: CANCEL_ORDER_MUTATION_KEY }) + useIsMutating({ mutationKey: CANCEL_ORDERS_MUTATION_KEY }) > 0;
}

export function modifyOrderDeps(): ModifyOrderDeps {
  return {
    sendModifyOrder,
    track: (event, properties) => Analytics.track(event, properties),
    findActiveOrder: (marketId, orderId) => {
      const s = useAppState.getState();
      return s.accounts[s.accountIndex]?.activeOrders?.[marketId]?.find((o) => o.order_id === orderId) ?? null;
    },
    managedOrderIds,
    toasts: actionToasts('modifying_order', 'order_modified'),
  };
}

export function useModifyOrder() {
  return useMutation({
    mutationKey: MODIFY_ORDER_MUTATION_KEY,
    mutationFn: (request: ModifyRequest) => modifyOrder(request, modifyOrderDeps()),
  });
}
