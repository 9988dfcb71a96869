// Mounted once on the trade page: hands the account tables the single cancel of this module and
// shows the modify form as a dialog.
import { useEffect } from 'react';
import { useMutation } from '@tanstack/react-query';
import type { StoredOrder } from '../../../core/state/types';
import { setOrderTableActions } from '../../tables/ports';
import { cancelOrder, CANCEL_ORDER_MUTATION_KEY } from './cancel';
import { cancelOrderDeps } from './hooks';
import { ModifyOrderDialog } from './ModifyOrderDialog';

export function OrderActionsHost() {
  // under the single cancel's mutation key, so that the cancelling flag sees it
  const cancel = useMutation({
    mutationKey: CANCEL_ORDER_MUTATION_KEY,
    mutationFn: (order: StoredOrder) => cancelOrder(order, cancelOrderDeps()),
  });
  const { mutateAsync } = cancel;
  useEffect(() => {
    setOrderTableActions({ cancelOrder: (order) => mutateAsync(order) });
  }, [mutateAsync]);
  return <ModifyOrderDialog />;
}
OrderActionsHost.displayName = 'OrderActionsHost';
