// The charts' gestures on the account's lines, through the order actions: cancel, modify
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
import { dropOrderLine, type ModifyRequest } from './model/drag_flow';
import type { LineOrder } from './model/trading_lines';
import type { DatafeedMarket } from './model/datafeed';

/** The account's operations on one order or the position, shared by both charts. */
export interface LineActions {
  /** a dropped order line at a display price; resolves true when the order was modified */
  drag(order: LineOrder, price: number, source: ModifyRequest['source']): Promise<boolean>;
  cancel(order: LineOrder): Promise<void>;
  modify(order: LineOrder): void;
  closePosition(): void;
  reversePosition(): void;
  modifyPosition(): void;
}

export interface ChartGestureState {
  canAct: boolean;
  actions: LineActions | undefined;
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

  const actions = useMemo<LineActions | undefined>(() => {
    if (!market || !canAct) return undefined;
    const managed = (orderId: string) => selectStrategyManagedOrderIds(useAppState.getState()).has(orderId);
    return {
      cancel: async (order) => {
        if (cancel.isPending) return;
        if (managed(order.order_id)) return void toastError({ title: t('order_managed_by_strategy') });
        await cancel.mutateAsync({ order_id: order.order_id, order_index: order.order_index, market_index: market.market_id, is_ask: order.is_ask, type: order.type });
      },
      modify: (order) => {
        if (managed(order.order_id)) return void toastError({ title: t('order_managed_by_strategy') });
        openModifyOrderForm(order.order_id);
      },
      drag: async (order, price, source) => {
        const outcome = await dropOrderLine(order, price, {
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
          source,
        });
        return outcome.result === 'modified';
      },
      closePosition: () => useAppState.setState({ displayedForm: { type: 'closePosition' } } as never),
      reversePosition: () => useAppState.setState({ showReversePositionModal: true }),
      modifyPosition: () => useAppState.setState({ displayedForm: { type: 'modifyPosition' } } as never),
    };
  }, [market, canAct, cancel, modify, t]);

  const gestures = useMemo<PillGestures | undefined>(() => {
    if (!actions) return undefined;
    return {
      onCancel: (pill) => {
        if (pill.order) void actions.cancel(pill.order).catch(() => undefined);
      },
      onModify: (pill) => pill.order && actions.modify(pill.order),
      onDrag: (pill, price) => {
        const order = pill.order;
        if (!order) return;
        setOptimistic((m) => new Map(m).set(pill.id, price));
        void actions.drag(order, price, 'kline').then((kept) => {
          if (kept) return;
          setOptimistic((m) => {
            const n = new Map(m);
            n.delete(pill.id);
            return n;
          });
        });
      },
      onClosePosition: actions.closePosition,
      onReversePosition: actions.reversePosition,
      onModifyPosition: actions.modifyPosition,
    };
  }, [actions]);

  const onPriceClick = useCallback(
    (price: number) => {
      if (!market) return;
      const wasLimit = useAppState.getState().preferences.orderType === 'limit';
      orderFormActions.applyPriceClick(price.toFixed(market.display_price_decimals ?? 2));
      if (wasLimit) orderFormActions.setDirection(midPrice === null || price < midPrice ? OrderDirection.Long : OrderDirection.Short);
    },
    [market, midPrice],
  );

  return { canAct, actions, gestures, optimistic, onPriceClick };
}
