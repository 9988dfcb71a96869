// The open-orders row's extend-expiry button and its dialog: the order is cancelled and placed
// again with an expiry 28 days from now.
import { useState } from 'react';
import { useMutation } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { Analytics, Events } from '../../../services/analytics';
import { captureException } from '../../../core/errors/capture_exception';
import { recreateOrderWithExpiry, type RecreateOutcome } from '../../../core/signing/pipeline';
import { countdownText, formatDisplayPrice, formatDisplaySize, useAppState, type StoredOrder } from '../../../core/state';
import { Button } from '../../../ui/components/Button';
import { Icon } from '../../../ui/icons/Icon';
import { Modal } from '../../../ui/components/Modal';
import { orderIdFromEventInfo } from '../../order/submit/event_info';
import { useNow } from '../hooks';
import type { OpenOrderRow } from '../model/open_orders';
import { dateTimeText } from '../TableChrome';
import { waitForState } from '../../../core/state/wait_for_state';
import { useTableActionDialogs } from './dialogs_store';
import { EXTEND_MS, extendButton, extendReport, type CreatedOrderState } from './extend';
import { showActionMessage } from './notify';
import { openTierSwitch, premiumKey, useIsStandardSession } from './session';

export const CREATED_ORDER_WAIT_MS = 10_000;

/** Waits for the re-created order in the store: live, finished (with its record), or unseen (null). */
export function waitForCreatedOrder(accountIndex: number, marketId: number, orderId: string | null, waitMs = CREATED_ORDER_WAIT_MS): Promise<CreatedOrderState> {
  if (!orderId) return Promise.resolve(null);
  return waitForState(
    useAppState,
    (state): CreatedOrderState | undefined => {
      const entry = state.accounts[accountIndex];
      if (entry?.activeOrders?.[marketId]?.some((o) => o.order_id === orderId)) return { live: true };
      const done = entry?.inactiveOrders?.[marketId]?.find((o) => o.order_id === orderId);
      return done ? { live: false, order: done } : undefined;
    },
    waitMs,
  );
}

export function ExtendOrderButton({ row, managed, allowActions }: { row: OpenOrderRow; managed: boolean; allowActions: boolean }) {
  const { t } = useTranslation();
  const now = useNow(60_000);
  const standard = useIsStandardSession();
  if (!allowActions) return null;
  const state = extendButton({ order: row.order, hasChildren: row.tp !== null || row.sl !== null, managedByStrategy: managed, mayExtend: !standard, now });
  if (state.kind === 'none') return null;
  if (state.kind === 'upgrade') {
    return (
      <span className="inline-flex items-center gap-1" title={t(premiumKey('extend_order_plus_or_premium_tooltip'))}>
        <button type="button" data-testid="extend-order-button" disabled aria-disabled className="opacity-40">
          <Icon name="hourglassClock" className="h-3 w-3" />
        </button>
        <button type="button" className="text-2xs text-link" onClick={(e) => (e.stopPropagation(), openTierSwitch('order_extend'))}>
          {t('switch_to_plus_or_premium_account')}
        </button>
      </span>
    );
  }
  const disabled = state.kind === 'disabled';
  return (
    <button
      type="button"
      data-testid="extend-order-button"
      disabled={disabled}
      title={disabled ? t(state.tooltip) : t('extend_order')}
      onClick={(e) => {
        e.stopPropagation();
        useTableActionDialogs.setState({ extend: row.order.order_id });
      }}
      className={`ml-1 inline-flex h-4 w-4 items-center justify-center disabled:cursor-not-allowed disabled:opacity-40 ${state.kind === 'enabled' && state.warn ? 'text-warn' : 'text-muted hover:text-ink'}`}
    >
      <Icon name="hourglassClock" className="h-3 w-3" />
    </button>
  );
}

async function runExtend(accountIndex: number, order: StoredOrder, market: { price_decimals: number; size_decimals: number }): Promise<void> {
  let outcome: RecreateOutcome;
  try {
    outcome = await recreateOrderWithExpiry({ accountIndex, market, order, orderExpiry: Date.now() + EXTEND_MS, store: useAppState });
  } catch (error) {
    void captureException(error, { tags: { source: 'order.extend' } });
    return;
  }
  let created: CreatedOrderState = null;
  if (outcome.create && !(outcome.create instanceof Error)) {
    created = await waitForCreatedOrder(accountIndex, order.market_index, orderIdFromEventInfo(outcome.create.event_info));
  }
  const report = extendReport(outcome, created);
  if (report.capture) void captureException(report.capture, { tags: { source: 'order.extend' } });
  else showActionMessage(report.message);
}

function Body({ accountIndex, orderId }: { accountIndex: number; orderId: string }) {
  const { t } = useTranslation();
  const now = useNow(1000);
  const [newExpiry] = useState(() => Date.now() + EXTEND_MS);
  const order = useAppState((s) => {
    const orders = s.accounts[accountIndex]?.activeOrders ?? {};
    for (const list of Object.values(orders)) for (const o of list) if (o.order_id === orderId) return o;
    return undefined;
  });
  const market = useAppState((s) => (order ? (s.perpsOrderBookMetas[order.market_index] ?? s.spotOrderBookMetas[order.market_index]) : undefined));
  const close = () => useTableActionDialogs.setState({ extend: null });
  const mutation = useMutation({
    mutationKey: ['extendOrderExpiry', orderId],
    mutationFn: (o: StoredOrder) => runExtend(accountIndex, o, market!),
  });
  if (!market || (!order && !mutation.isPending)) return null;
  const o = order!;
  const remaining = o ? o.initial_base_amount - o.filled_base_amount : 0;
  const isMarketTrigger = o && (o.type === 'stop-loss' || o.type === 'take-profit');
  const confirm = async () => {
    Analytics.track(Events.ORDER_MODIFIED, { marketId: o.market_index, side: o.is_ask ? 'short' : 'long', type: o.type, source: 'extend_expiry' });
    await mutation.mutateAsync(o);
    close();
  };
  return (
    <Modal
      open
      onOpenChange={(open) => !open && !mutation.isPending && close()}
      preventClose={mutation.isPending}
      title={t('extend_order')}
      dataTestId="extend-order-modal"
      buttons={[<Button key="confirm" dataTestId="extend-order-confirm" text={t('confirm')} isLoading={mutation.isPending} disabled={mutation.isPending} onClick={() => void confirm()} />]}
    >
      {o && (
        <div className="flex flex-col gap-1 text-sm">
          <p>
            {market.symbol} · {t(o.type.replace(/-/g, '_'))} · {t(o.is_ask ? 'sell' : 'buy')}
          </p>
          <p>
            {t('size')}: {o.initial_base_amount === 0 ? t('entire_position') : formatDisplaySize(remaining, market)}
          </p>
          {!isMarketTrigger && (
            <p>
              {t('price')}: {formatDisplayPrice(o.price, market)}
            </p>
          )}
          {o.trigger_price > 0 && (
            <p>
              {t('trigger_price')}: {formatDisplayPrice(o.trigger_price, market)}
            </p>
          )}
          <p>
            {t('expires_in')}: {countdownText(o.order_expiry, now, t) || t('expired')} → {t('count_days_short', { count: 28 })}
          </p>
          <p data-testid="extend-new-expiry">
            {t('new_expiry')}: {dateTimeText(newExpiry, false)}
          </p>
          <p className="text-muted">{t('extend_order_description')}</p>
          <p className="text-muted">{t('extend_order_new_order_id')}</p>
          <p className="text-muted">{t('extend_order_cancelled_first')}</p>
        </div>
      )}
    </Modal>
  );
}

export function ExtendOrderDialog({ accountIndex }: { accountIndex: number }) {
  const orderId = useTableActionDialogs((s) => s.extend);
  if (orderId === null) return null;
  return <Body accountIndex={accountIndex} orderId={orderId} />;
}
ExtendOrderDialog.displayName = 'ExtendOrderDialog';
