// Orders that finished while the person looked elsewhere: the fill sound and a fill or expiry toast
// for every order of the account that was filled or expired after the page last looked.
import { useEffect, useRef } from 'react';
import { toast as host } from 'sonner';
import { useAppState } from '../../core/state/app_state';
import type { IdMap, StoredOrder } from '../../core/state/types';
import { finishedOrdersSince, orderToastTestId, type FinishedOrderNotice } from '../../core/stream/notices';

export { orderToastTestId };
import { ToastCard, ToastRow } from '../../ui/components/toasts';
import { playFillSound } from '../../ui/sounds/player';

const TP_SL_TYPES: Readonly<Record<string, string>> = {
  'take-profit': 'Take Profit',
  'take-profit-limit': 'Take Profit Limit',
  'stop-loss': 'Stop Loss',
  'stop-loss-limit': 'Stop Loss Limit',
};

const TYPE_LABELS: Readonly<Record<string, string>> = {
  market: 'Market',
  limit: 'Limit',
  twap: 'TWAP',
  ...TP_SL_TYPES,
};

export interface FillToastModel {
  id: string;
  testId: string;
  title: string;
  status: 'filled' | 'expired';
  market: string;
  side: string;
  size: number;
  price: number;
  orderId: string;
  /** take-profit and stop-loss children of a perpetual order among the active orders */
  children: Array<{ label: string; triggerPrice: number; limitPrice: number | null }>;
}

/** What the fill toast of a finished order shows. */
export function fillToastModel(
  notice: FinishedOrderNotice & { order: StoredOrder },
  market: { symbol: string; spot: boolean; binary: boolean },
  activeOrders: readonly StoredOrder[],
): FillToastModel {
  const o = notice.order;
  const type = market.binary ? (o.type === 'market' ? 'market' : 'limit') : o.type;
  const filled = o.status === 'filled';
  const averagePrice = o.filled_base_amount > 0 ? o.filled_quote_amount / o.filled_base_amount : o.price;
  const children =
    market.binary || market.spot
      ? []
      : activeOrders
          .filter((c) => c.parent_order_id === o.order_id && TP_SL_TYPES[c.type] !== undefined)
          .map((c) => ({ label: TP_SL_TYPES[c.type], triggerPrice: c.trigger_price, limitPrice: c.type.endsWith('-limit') ? c.price : null }));
  return {
    id: o.order_id,
    testId: orderToastTestId(o.market_index, o.is_ask, notice.size),
    title: `${TYPE_LABELS[type] ?? type} Order`,
    status: filled ? 'filled' : 'expired',
    market: market.symbol,
    side: market.spot || market.binary ? (o.is_ask ? 'SELL' : 'BUY') : o.is_ask ? 'SHORT' : 'LONG',
    size: notice.size,
    price: filled ? averagePrice : o.price,
    orderId: o.order_id,
    children,
  };
}

function showFillToast(m: FillToastModel): void {
  host.custom(
    (toastId) => (
      <ToastCard variant={m.status === 'filled' ? 'success' : 'warning'} id={toastId}>
        <div className="flex items-center justify-between">
          <span className="text-base font-medium">{m.title}</span>
          <button type="button" aria-label="Close" data-testid="notification-close-button" onClick={() => host.dismiss(toastId)} className="text-muted hover:text-ink">
            ×
          </button>
        </div>
        <div className="text-xs">
          <ToastRow label="Market" value={`${m.market} ${m.side}`} />
          <ToastRow label="Status" value={m.status === 'filled' ? 'Filled' : 'Expired'} />
          <ToastRow label="Size" value={String(m.size)} />
          <ToastRow label="Price" value={String(m.price)} />
          {m.children.map((c) => (
            <ToastRow key={c.label} label={c.label} value={c.limitPrice === null ? String(c.triggerPrice) : `${c.triggerPrice} / ${c.limitPrice}`} />
          ))}
        </div>
      </ToastCard>
    ),
    { id: m.id, testId: m.testId, duration: 6_000 },
  );
}

const flatten = (byMarket: IdMap<StoredOrder[]> | undefined): StoredOrder[] => (byMarket ? Object.values(byMarket).flat() : []);

/** Mounted once: follows the selected account's finished orders from the page's load on. */
export function InactiveOrderNotifier() {
  const inactive = useAppState((s) => s.accounts[s.accountIndex]?.inactiveOrders);
  const boInactive = useAppState((s) => s.accounts[s.accountIndex]?.boInactiveOrders);
  const seenUpTo = useRef(Math.floor(Date.now() / 1000));

  useEffect(() => {
    const s = useAppState.getState();
    const prefs = s.preferences;
    const account = s.accounts[s.accountIndex];
    const shownTestIds = new Set(host.getToasts().map((t) => ('testId' in t ? t.testId : undefined)));
    const known = (binary: boolean) => (m: number) => (binary ? s.boMarketsStats[m] !== undefined : (s.perpsOrderBookMetas[m] ?? s.spotOrderBookMetas[m]) !== undefined);
    let latest = seenUpTo.current;
    for (const binary of [false, true]) {
      const orders = flatten(binary ? boInactive : inactive);
      const { notices, seenUpTo: seen } = finishedOrdersSince(orders, seenUpTo.current, known(binary), prefs);
      latest = Math.max(latest, seen);
      for (const n of notices) {
        if (n.sound) playFillSound(prefs.orderFillSoundVariant);
        if (!n.toast) continue;
        const o = n.order as StoredOrder;
        const spotMeta = s.spotOrderBookMetas[o.market_index];
        const symbol = binary ? o.market_symbol : ((s.perpsOrderBookMetas[o.market_index] ?? spotMeta)?.symbol ?? '');
        const model = fillToastModel({ ...n, order: o }, { symbol, spot: !binary && spotMeta !== undefined, binary }, flatten(binary ? account?.boActiveOrders : account?.activeOrders));
        if (shownTestIds.has(model.testId)) continue;
        showFillToast(model);
      }
    }
    seenUpTo.current = latest;
  }, [inactive, boInactive]);
  return null;
}
InactiveOrderNotifier.displayName = 'InactiveOrderNotifier';
