// The store side of the widget's trading layer: the lines of the current market (active orders
// debounced by 500 ms), whether they may be edited, the "+ TP"/"+ SL" handles and their placement.
import { useCallback, useMemo, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { showToastFromError } from '../../../services/errors/error_toasts';
import { Analytics } from '../../../services/analytics';
import { Events } from '../../../core/analytics/events';
import { core } from '../../../core/init/init_common_package';
import { isInvalidOrderIndexError } from '../../../core/errors/errors';
import { selectPositionTiedSLOrder, selectPositionTiedTPOrder } from '../../../core/state/account_selectors';
import { useAppState } from '../../../core/state/app_state';
import { toDisplayPrice } from '../../../core/state/calc/amounts';
import { selectCurrentMarketMarkPrice } from '../../../core/state/market_selectors';
import type { StoredOrder } from '../../../core/state/types';
import { useDebouncedValue } from '../../../ui/components/hooks';
import { dismissToast, toastError, toastLoading, toastSuccess, toastWarning } from '../../../ui/components/toasts';
import { sendTpSlPlan } from '../../positions/PositionTpSlForm';
import { useIsCancelling } from '../../order/actions';
import type { LineStyleName } from './widget_lines';
import { draftLook, widgetLineSpecs, type WidgetLinesInput } from './widget_lines';
import { offeredHandles, type LinePosition } from '../model/trading_lines';
import { toLineOrder } from '../drag_checks';
import type { ChartGestureState } from '../use_chart_gestures';
import type { ChartWidget } from './chart_widget';
import { handleDraftText, placeHandleOrder, type HandleKind, type PlacementMarket } from './tpsl_handles';
import { WidgetTradingLayer, type HandleSetup } from './WidgetTradingLayer';

export const ORDER_LINE_DEBOUNCE_MS = 500;

export interface WidgetTradingInput {
  market: (PlacementMarket & { market_type?: string }) | null;
  orders: readonly StoredOrder[];
  position: LinePosition | null;
  lineInput: Omit<WidgetLinesInput, 'orders' | 'parents' | 'position' | 'marketId' | 'market' | 'symbol' | 'style' | 'theme'> | null;
  style: LineStyleName;
  theme: 'dark' | 'light';
  singleLayout: boolean;
  isMobile: boolean;
  gestures: ChartGestureState;
  liquidationPrice: number | null;
}

/** The widget's overlay: its lines and, when offered, the TP/SL handles. */
export function useWidgetTrading(input: WidgetTradingInput): (widget: ChartWidget, container: HTMLElement | null) => ReactNode {
  const { t } = useTranslation();
  const orders = useDebouncedValue(input.orders, ORDER_LINE_DEBOUNCE_MS);
  const { market, position, lineInput, style, theme, gestures } = input;
  const lineOrders = useMemo(() => orders.map(toLineOrder), [orders]);

  const specs = useMemo(() => {
    if (!market || !lineInput) return [];
    return widgetLineSpecs({
      ...lineInput,
      marketId: market.market_id,
      market,
      symbol: market.symbol,
      orders: lineOrders,
      parents: new Map(lineOrders.map((o) => [o.order_id, o])),
      position,
      style,
      theme,
    });
  }, [market, lineInput, lineOrders, position, style, theme]);

  const decimals = market?.display_price_decimals ?? 2;
  const handles = useMemo<HandleSetup | null>(() => {
    if (!market || !position || position.size === 0 || input.isMobile || !input.singleLayout || !gestures.canAct || market.market_type === 'spot') return null;
    const isLong = position.size > 0;
    const palette = lineInput?.palette ?? { up: '#1DEA99', down: '#F05562', warn: '#FFBF03' };
    const entry = toDisplayPrice(position.avgEntry, market);
    return {
      isLong,
      entry,
      offered: offeredHandles(lineOrders),
      draftText: (kind, price) =>
        handleDraftText(kind, price, { position, market, decimals, showPnl: !!lineInput && !lineInput.hidePnl && !input.isMobile, formatPnl: (p) => (lineInput ? lineInput.ctx.formatPnl(p) : p.toFixed(2)), t }),
      draftLook: (kind) => draftLook(kind, style, palette),
      colors: { tp: draftLook('tp', style, palette).lineColor, sl: draftLook('sl', style, palette).lineColor },
    };
  }, [market, position, input.isMobile, input.singleLayout, gestures.canAct, lineInput, lineOrders, style, decimals, t]);

  const onPlace = useCallback(
    async (kind: HandleKind, price: number) => {
      const s = useAppState.getState();
      if (!market || !position || !gestures.canAct) return;
      const isLong = position.size > 0;
      const mark = selectCurrentMarketMarkPrice(s);
      const tied = kind === 'tp' ? selectPositionTiedTPOrder(s, { marketId: market.market_id }) : selectPositionTiedSLOrder(s, { marketId: market.market_id });
      const sizeText = Math.abs(position.size).toFixed(market.display_size_decimals ?? market.size_decimals);
      const side = t(isLong ? 'long' : 'short');
      await placeHandleOrder(kind, price, {
        market,
        isLong,
        sizeText,
        markPrice: mark === null ? 0 : toDisplayPrice(mark, market),
        liquidationPrice: input.liquidationPrice === null ? null : toDisplayPrice(input.liquidationPrice, market),
        slippagePercent: s.preferences.maxSLTPSlippage ?? 3,
        existing: tied && { order_id: tied.order_id, type: tied.type, price: Number(tied.price), trigger_price: Number(tied.trigger_price) },
        now: Date.now,
        send: (plan) => sendTpSlPlan(s.accountIndex, plan),
        isInvalidOrderIndex: (e) => isInvalidOrderIndexError(e),
        track: (properties) => Analytics.track(Events.POSITION_SLTP_ADDED, properties),
        toastError: (key, values) => void toastError({ title: t(key, values) }),
        toastWarning: (key, values) => void toastWarning({ title: t(key, values) }),
        sending: (summary) => {
          const id = `chart-tpsl-${Date.now()}`;
          const rows = summary.rows.map((r) => `${t(r.kind)} ${r.trigger}`).join(', ');
          toastLoading({ id, title: summary.onlyCancels ? t('cancelling_order') : t('modify_position'), subtitle: summary.onlyCancels ? undefined : `${market.symbol} ${side} ${sizeText}${rows ? ` · ${rows}` : ''}` });
          return () => dismissToast(id);
        },
        done: (summary) =>
          void toastSuccess({
            title: summary.onlyCancels ? t('order_cancelled') : t('modify_position'),
            subtitle: summary.onlyCancels ? undefined : `${market.symbol} ${side} ${sizeText} · ${summary.rows.map((r) => `${t(r.kind)} ${r.trigger}`).join(', ')}`,
          }),
        showError: (e) => showToastFromError(e),
      });
    },
    [market, position, gestures.canAct, input.liquidationPrice, t],
  );

  const texts = useMemo(
    () => ({ cancel: t('click_to_cancel'), modify: t('click_to_modify'), drag: t('drag_to_modify'), setTpSl: t('set_tp_sl'), reverse: t('reverse_position'), close: t('close_position') }),
    [t],
  );
  const cancelling = useIsCancelling();
  const editable = gestures.canAct && !cancelling;
  const capture = useCallback((error: unknown) => void core.captureException(error, { tags: { feature: 'chart' } }), []);

  return (widget, container) =>
    market ? (
      <WidgetTradingLayer
        widget={widget}
        container={container}
        symbol={market.symbol}
        specs={specs}
        styleKey={`${style}:${theme}`}
        editable={editable}
        actions={gestures.actions}
        texts={texts}
        handles={handles}
        onPlace={onPlace}
        capture={capture}
      />
    ) : null;
}
