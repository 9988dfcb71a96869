// The order toast: pending while the transaction runs, then bound to the order it created and
// following that order's live state (and its take-profit and stop-loss children) in the store.
import { useMemo } from 'react';
import { toast as host } from 'sonner';
import { useAppState } from '../../../core/state/app_state';
import { formatDisplayPrice, formatDisplaySize } from '../../../core/state/calc/format';
import type { DisplayDecimals } from '../../../core/state/calc/amounts';
import type { AppState } from '../../../core/state/slices';
import type { StoredOrder } from '../../../core/state/types';
import { ToastCard, ToastHeader, ToastRow, ToastStatusLine, type ToastCardVariant, type ToastStatus } from '../../../ui/components/toasts';
import { orderStatusPresentation, orderTypeLabelKey, REST_ORDER_TYPE, type ExchangeOrderType } from '../model';
import type { BatchLevel, ScaleToastContent } from './batch';
import { ORDER_TOAST_DURATION_MS, type OrderToastSummary, type OrderToastTarget, type PlacementFeedback } from './place_order';
import { t } from '../../../content';
import { orderToastTestId } from '../../../core/stream/notices';
import { MarketIcon } from '../../markets/cells';
import { selectMarketRows } from '../../markets/market_rows';

const NO_ORDERS: readonly StoredOrder[] = Object.freeze([]);
export const TOO_MUCH_SLIPPAGE_STATUS = 'canceled-too-much-slippage';

/** The target's order among the given ones: by its id, else by its client order index. */
export function findTargetOrder(orders: readonly StoredOrder[], target: Pick<OrderToastTarget, 'orderId' | 'clientOrderIndex'>): StoredOrder | null {
  if (target.orderId !== null) {
    const byId = orders.find((o) => o.order_id === target.orderId);
    if (byId) return byId;
  }
  if (target.clientOrderIndex !== null) return orders.find((o) => o.client_order_index === target.clientOrderIndex) ?? null;
  return null;
}

/** The take-profit and stop-loss orders whose parent is the order. */
export function childOrdersOf(orders: readonly StoredOrder[], parentId: string): StoredOrder[] {
  return orders.filter((o) => o.parent_order_id === parentId && (o.type.startsWith('take-profit') || o.type.startsWith('stop-loss')));
}

/** Newest record per order id: an order leaving the active list shows up among the inactive ones. */
function merged(active: readonly StoredOrder[], inactive: readonly StoredOrder[]): StoredOrder[] {
  const byId = new Map<string, StoredOrder>();
  for (const o of [...inactive, ...active]) {
    const known = byId.get(o.order_id);
    if (!known || (o.updated_at ?? 0) >= (known.updated_at ?? 0)) byId.set(o.order_id, o);
  }
  return [...byId.values()];
}

export interface ToastMarket extends DisplayDecimals {
  symbol: string;
  market_type?: string;
}

export interface OrderToastRow {
  label: string;
  value: string;
}

export interface OrderToastView {
  title: string;
  variant: ToastCardVariant;
  status: ToastStatus;
  statusText: string;
  sideText: string;
  rows: OrderToastRow[];
  children: { title: string; status: ToastStatus; statusText: string; rows: OrderToastRow[] }[];
  /** the explanation of a cancelled order */
  cancelDescription: string | null;
  offerUpdateSlippage: boolean;
}

function toastStatus(order: StoredOrder): { status: ToastStatus; text: string } {
  const p = orderStatusPresentation(order);
  const text = p.labelKey ? t(p.labelKey) : t('pending');
  if (p.outcome === 'pending') return { status: 'pending', text };
  if (p.outcome === 'fail') return { status: 'fail', text };
  if (order.status.startsWith('canceled')) return { status: 'partial', text };
  return { status: order.status === 'filled' ? 'success' : 'open', text };
}

const LIMIT_CHILD_TYPES = new Set(['stop-loss-limit', 'take-profit-limit']);

/** The price row: average fill once something filled, else the estimate (market and limit); the order price for trigger-limit types. */
function priceRow(type: string, order: StoredOrder | null, estPrice: number): number | null {
  if (type === 'market' || type === 'limit') {
    if (order && order.filled_base_amount > 0) return order.filled_quote_amount / order.filled_base_amount;
    return estPrice || null;
  }
  if (LIMIT_CHILD_TYPES.has(type)) return order?.price ?? null;
  return null;
}

export function orderToastView(summary: OrderToastSummary, order: StoredOrder | null, childOrders: readonly StoredOrder[], market: ToastMarket | null): OrderToastView {
  const type = order?.type ?? REST_ORDER_TYPE[summary.exchangeOrderType as ExchangeOrderType] ?? '';
  const labelKey = orderTypeLabelKey(type);
  const title = `${labelKey ? t(labelKey) : ''} ${t('order')}`.trim();
  const isShort = order ? order.is_ask : summary.isShort;
  const sideText = summary.isSpot ? t(isShort ? 'sell' : 'buy') : t(isShort ? 'short' : 'long');
  const state = order ? toastStatus(order) : { status: 'pending' as ToastStatus, text: t('pending') };
  const rows: OrderToastRow[] = [
    { label: t('status'), value: state.text },
    { label: t('size'), value: formatDisplaySize(order ? order.initial_base_amount || summary.size : summary.size, market) },
  ];
  const price = priceRow(type, order, summary.estPrice);
  if (price !== null) rows.push({ label: t('price'), value: formatDisplayPrice(price, market) });
  const children = childOrders.map((child) => {
    const childState = toastStatus(child);
    const childRows: OrderToastRow[] = [];
    if (LIMIT_CHILD_TYPES.has(child.type)) childRows.push({ label: t('limit_price'), value: formatDisplayPrice(child.price, market) });
    childRows.push({ label: t('trigger_price'), value: formatDisplayPrice(child.trigger_price, market) });
    return { title: t(orderTypeLabelKey(child.type) || 'order'), status: childState.status, statusText: childState.text, rows: childRows };
  });
  const cancelled = order !== null && order.status.startsWith('canceled');
  const description = order ? orderStatusPresentation(order).descriptionKey : null;
  let variant: ToastCardVariant = 'default';
  if (state.status === 'fail') variant = 'error';
  else if (state.status !== 'pending') variant = 'success';
  return {
    title,
    variant,
    status: state.status,
    statusText: state.text,
    sideText: sideText.toUpperCase(),
    rows,
    children,
    cancelDescription: cancelled && description ? t(description) : null,
    offerUpdateSlippage: order?.status === TOO_MUCH_SLIPPAGE_STATUS,
  };
}

const marketOf = (s: AppState, marketId: number): ToastMarket | null => s.perpsOrderBookMetas[marketId] ?? s.spotOrderBookMetas[marketId] ?? null;

function useToastOrders(target: OrderToastTarget | null) {
  const active = useAppState((s) => (target ? s.accounts[target.accountIndex]?.activeOrders?.[target.marketId] : undefined) ?? NO_ORDERS);
  const inactive = useAppState((s) => (target ? s.accounts[target.accountIndex]?.inactiveOrders?.[target.marketId] : undefined) ?? NO_ORDERS);
  return useMemo(() => {
    if (!target) return { order: null, children: [] as StoredOrder[] };
    const all = merged(active, inactive);
    const order = findTargetOrder(all, target);
    return { order, children: order ? childOrdersOf(all, order.order_id) : [] };
  }, [active, inactive, target]);
}

export function OrderToastCard({ toastId, summary, target }: { toastId: string; summary: OrderToastSummary; target: OrderToastTarget | null }) {
  const market = useAppState((s) => marketOf(s, summary.marketId));
  const logo = useAppState((s) => selectMarketRows(s).find((row) => row.marketId === summary.marketId)?.logo ?? null);
  const { order, children } = useToastOrders(target);
  const view = orderToastView(summary, order, children, market);
  const close = () => host.dismiss(toastId);
  return (
    <div data-testid="order-toast" data-order-id={target?.orderId ?? ''} data-status={view.status}>
      <ToastCard variant={view.variant} id={toastId}>
        <ToastHeader title={view.title} onClose={close} />
        <ToastRow
          label={t('market')}
          value={
            <span className="flex items-center gap-1.5">
              <span data-testid="order-toast-market-icon" className="inline-flex">
                <MarketIcon logo={logo} symbol={summary.symbol} size={16} />
              </span>
              {summary.symbol}
              <span data-testid="order-toast-side" className={`rounded px-1 text-xs ${view.sideText === 'SELL' || view.sideText === 'SHORT' ? 'bg-danger-fill text-down' : 'bg-success-fill text-up'}`}>
                {view.sideText}
              </span>
            </span>
          }
        />
        <ToastStatusLine status={view.status}>
          <span data-testid="order-toast-status">{view.statusText}</span>
        </ToastStatusLine>
        {view.rows.slice(1).map((row) => (
          <ToastRow key={row.label} label={row.label} value={row.value} />
        ))}
        {view.children.map((child, i) => (
          <div key={i} className="flex flex-col gap-1 border-t-[0.5px] border-line pt-2">
            <ToastStatusLine status={child.status}>
              {child.title}: {child.statusText}
            </ToastStatusLine>
            {child.rows.map((row) => (
              <ToastRow key={row.label} label={row.label} value={row.value} />
            ))}
          </div>
        ))}
        {view.cancelDescription && (
          <div className="flex items-start gap-1.5 text-sm text-down" data-testid="order-toast-cancel-reason">
            <span aria-hidden>✕</span>
            <span>{view.cancelDescription}</span>
          </div>
        )}
        {view.offerUpdateSlippage && (
          <button type="button" className="self-end text-sm font-medium underline" onClick={() => useAppState.setState({ showAdjustSlippage: true })}>
            {t('update_slippage')}
          </button>
        )}
      </ToastCard>
    </div>
  );
}
OrderToastCard.displayName = 'OrderToastCard';

function levelText(level: BatchLevel, market: ToastMarket | null, baseSymbol: string): string {
  return `${formatDisplaySize(level.size, market)} ${baseSymbol} @ ${formatDisplayPrice(level.price, market)}`;
}

export function ScaleToastCard({ toastId, content }: { toastId: string; content: ScaleToastContent }) {
  const market = useAppState((s) => marketOf(s, content.marketId));
  const base = content.symbol.split(/[-/_]/)[0];
  return (
    <div data-testid="scale-order-toast" data-status={content.status}>
      <ToastCard variant={content.status === 'open' ? 'success' : 'default'} id={toastId}>
        <ToastHeader title={t('scale_order')} onClose={() => host.dismiss(toastId)} />
        <ToastRow label={t('market')} value={content.symbol} />
        <ToastStatusLine status={content.status}>{t(content.status)}</ToastStatusLine>
        <ToastRow label={t('size')} value={`${formatDisplaySize(content.totalSize, market)} ${base}`} />
        <ToastRow label={t('start')} value={levelText(content.start, market, base)} />
        <ToastRow label={t('end')} value={levelText(content.end, market, base)} />
      </ToastCard>
    </div>
  );
}
ScaleToastCard.displayName = 'ScaleToastCard';

/** The placement's toasts on the page's toast host. */
export function pageOrderToasts(showError: (error: unknown) => void | Promise<void>): PlacementFeedback & {
  scale(toastId: string, content: ScaleToastContent): void;
} {
  const show = (toastId: string, summary: OrderToastSummary, target: OrderToastTarget | null) =>
    host.custom(() => <OrderToastCard toastId={toastId} summary={summary} target={target} />, {
      id: toastId,
      duration: ORDER_TOAST_DURATION_MS,
      // a background fill of the same market, side and size shows no second toast
      testId: orderToastTestId(summary.marketId, summary.isShort, summary.size),
    });
  return {
    pending: (toastId, summary) => void show(toastId, summary, null),
    follow: (toastId, target, summary) => void show(toastId, summary, target),
    dismiss: (toastId) => void host.dismiss(toastId),
    error: showError,
    scale: (toastId, content) =>
      void host.custom(() => <ScaleToastCard toastId={toastId} content={content} />, { id: toastId, duration: ORDER_TOAST_DURATION_MS }),
  };
}
