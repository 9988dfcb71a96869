// The built-in chart's gestures on the account's lines, through the order actions: cancel, modify
// form, drag (with an optimistic price until the stored order follows), position close, reverse
// and modify, and the price click of the quick limit order.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { selectCurrentMarketMarkPrice } from '../../core/state/market_selectors';
import { selectLiqPrice } from '../../core/state/account_selectors';
import { useAppState } from '../../core/state/app_state';
import { toastError, toastWarning } from '../../ui/components/toasts';
import { openModifyOrderForm, useCancelOrder, useModifyOrder } from '../order/actions';
import { selectStrategyManagedOrderIds } from '../order/actions/strategy_orders';
import { orderFormActions, OrderDirection } from '../order/form/actions';
import { wireInteger, sizeWireInteger } from '../order/model';
import type { ChartPill } from './kline/chart_lines';
import type { PillGestures } from './kline/KlineChart';
import { dragStoreChecks } from './drag_checks';
import { dropOrderLine } from './model/drag_flow';
import type { DatafeedMarket } from './model/datafeed';

export interface ChartGestureState {
  canAct: boolean;
  gestures: PillGestures | undefined;
  optimistic: ReadonlyMap<string, number>;
  onPriceClick: (price: number) => void;
}

/** The line keeps its dropped price until the stored order is within one display tick of it. */
export function settleOptimistic(optimistic: ReadonlyMap<string, number>, pills: readonly ChartPill[], tick: number): Map<string, number> {
  const next = new Map<string, number>();
  for (const [id, price] of optimistic) {
    const pill = pills.find((p) => p.id === id);
    if (!pill) continue;
    if (Math.abs(pill.price - price) <= tick + 1e-12) continue;
    next.set(id, price);
  }
  return next;
}

export function useChartGestures(market: DatafeedMarket | null, pills: readonly ChartPill[], midPrice: number | null): ChartGestureState {
  const { t } = useTranslation();
  const canAct = useAppState((s) => s.accountIndex > 0 && s.accountExistence === 'Exists');
  const cancel = useCancelOrder();
  const modify = useModifyOrder();
  const [optimistic, setOptimistic] = useState<ReadonlyMap<string, number>>(new Map());
  const pending = useRef(false);
  const tick = 10 ** -(market?.display_price_decimals ?? 2);

  useEffect(() => {
    if (optimistic.size === 0) return;
    const next = settleOptimistic(optimistic, pills, tick);
    if (next.size !== optimistic.size) setOptimistic(next);
  }, [pills, optimistic, tick]);

  const gestures = useMemo<PillGestures | undefined>(() => {
    if (!market || !canAct) return undefined;
    const managed = (orderId: string) => selectStrategyManagedOrderIds(useAppState.getState()).has(orderId);
    return {
      onCancel: (pill) => {
        if (!pill.order || cancel.isPending) return;
        if (managed(pill.order.order_id)) return void toastError({ title: t('order_managed_by_strategy') });
        cancel.mutate({ order_id: pill.order.order_id, order_index: pill.order.order_index, market_index: market.market_id, is_ask: pill.order.is_ask, type: pill.order.type });
      },
      onModify: (pill) => {
        if (!pill.order) return;
        if (managed(pill.order.order_id)) return void toastError({ title: t('order_managed_by_strategy') });
        openModifyOrderForm(pill.order.order_id);
      },
      onDrag: (pill, price) => {
        const order = pill.order;
        if (!order) return;
        setOptimistic((m) => new Map(m).set(pill.id, price));
        const drop = (reason: string) => {
          if (reason) setOptimistic((m) => {
            const n = new Map(m);
            n.delete(pill.id);
            return n;
          });
        };
        void dropOrderLine(order, price, {
          market,
          canAct: () => canAct,
          busy: () => pending.current,
          isStrategyManaged: managed,
          ...dragStoreChecks(useAppState.getState, market.market_id, order),
          markPrice: () => selectCurrentMarketMarkPrice(useAppState.getState()),
          liquidationPrice: () => {
            const liq = selectLiqPrice(useAppState.getState());
            return liq === null ? null : Number(liq);
          },
          modify: async (r) => {
            pending.current = true;
            try {
              const ok = await modify.mutateAsync({
                accountIndex: useAppState.getState().accountIndex,
                marketId: r.marketId,
                orderId: r.orderId,
                baseAmount: sizeWireInteger(r.baseAmount, market.size_decimals ?? 0),
                price: wireInteger(r.price, market.price_decimals ?? 0),
                triggerPrice: wireInteger(r.triggerPrice, market.price_decimals ?? 0),
                source: r.source,
              });
              if (!ok) throw new Error('Modification failed');
            } finally {
              pending.current = false;
            }
          },
          toastError: (key, values) => void toastError({ title: t(key, values) }),
          toastWarning: (key) => void toastWarning({ title: t(key) }),
          source: 'kline',
        }).then((outcome) => drop(outcome.result === 'reverted' ? outcome.reason : ''));
      },
      onClosePosition: () => useAppState.setState({ displayedForm: { type: 'closePosition' } } as never),
      onReversePosition: () => useAppState.setState({ showReversePositionModal: true }),
      onModifyPosition: () => useAppState.setState({ displayedForm: { type: 'modifyPosition' } } as never),
    };
  }, [market, canAct, cancel, modify, t]);

  const onPriceClick = useCallback(
    (price: number) => {
      if (!market) return;
      const wasLimit = useAppState.getState().preferences.orderType === 'limit';
      orderFormActions.applyPriceClick(price.toFixed(market.display_price_decimals ?? 2));
      if (wasLimit) orderFormActions.setDirection(midPrice === null || price < midPrice ? OrderDirection.Long : OrderDirection.Short);
    },
    [market, midPrice],
  );

  return { canAct, gestures, optimistic, onPriceClick };
}
