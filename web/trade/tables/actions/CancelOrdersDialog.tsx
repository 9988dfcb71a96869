// Cancelling many orders: the toolbar's cancel-all or filtered cancel, the selection's cancel and
// the TWAP header's cancel all open one dialog listing exactly the orders that go.
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { Analytics, Events } from '../../../services/analytics';
import { ALL_MARKETS } from '../../../core/signing/signer_facade';
import { formatDisplayPrice, formatDisplaySize, useAppState } from '../../../core/state';
import { Button } from '../../../ui/components/Button';
import { Modal } from '../../../ui/components/Modal';
import { cancelAllScope, useCancelOrders } from '../../order/actions';
import { useTableSelectionState } from '../../../services/tables/selection';
import { managedOrderIds, useStrategyPort } from '../ports';
import { openCancelDialog, useTableActionDialogs, type CancelDialogRequest, type CancelRow, type CancelTrigger } from './dialogs_store';
import { STANDARD_LIMIT } from './limits';
import { bulkCancelMessage } from './messages';
import { showActionMessage } from './notify';
import { openTierSwitch, premiumKey, useIsStandardSession } from './session';

/** The market of the dialog title: a space and the symbol when every row shares one market. */
export function sharedMarketText(rows: readonly Pick<CancelRow, 'market'>[]): string {
  const symbols = new Set(rows.map((r) => r.market.symbol));
  return symbols.size === 1 ? ` ${[...symbols][0]}` : '';
}

/** Opens the dialog for rows, leaving out orders a running strategy holds. */
export function requestCancel(trigger: CancelTrigger, rows: readonly CancelRow[]): void {
  const managed = managedOrderIds(useStrategyPort.getState().strategies);
  const kept = rows.filter((r) => !managed.has(r.order.order_id));
  if (kept.length === 0) return;
  openCancelDialog({ trigger, rows: kept });
}

const NONE: Readonly<Record<number, readonly never[]>> = Object.freeze({});

function useLiveIds(accountIndex: number): ReadonlySet<string> {
  const orders = useAppState((s) => s.accounts[accountIndex]?.activeOrders);
  return useMemo(() => new Set(Object.values(orders ?? {}).flatMap((list) => list.map((o) => o.order_id))), [orders]);
}

function CancelDialogBody({ request, accountIndex, allowActions }: { request: CancelDialogRequest; accountIndex: number; allowActions: boolean }) {
  const { t } = useTranslation();
  const standard = useIsStandardSession();
  const live = useLiveIds(accountIndex);
  const filters = useAppState((s) => s.tableFilters);
  const activeOrders = useAppState((s) => s.accounts[accountIndex]?.activeOrders ?? NONE);
  const boOrders = useAppState((s) => s.accounts[accountIndex]?.boActiveOrders ?? NONE);
  const mutation = useCancelOrders<CancelRow>();
  const running = mutation.isPending;
  // rows that are gone meanwhile drop out (not while the cancel runs: its result lists them)
  const rows = useMemo(() => (running ? request.rows : request.rows.filter((r) => live.has(r.order.order_id))), [request.rows, live, running]);
  const cancelAllMarket = request.trigger === 'cancel_all' ? (filters.marketId ?? ALL_MARKETS) : null;
  const oneTransaction =
    cancelAllMarket !== null &&
    cancelAllScope({
      items: rows.map((r) => r.order),
      activeOrders,
      managedOrderIds: managedOrderIds(useStrategyPort.getState().strategies),
      hasBinaryOptionOrders: Object.values(boOrders).some((l) => l.length > 0),
    }) !== null;
  const overLimit = standard && rows.length > STANDARD_LIMIT && !oneTransaction;
  const anyReduceOnly = rows.some((r) => r.order.reduce_only);
  const close = () => useTableActionDialogs.setState({ cancel: null });

  const confirm = async () => {
    const total = rows.length;
    const result = await mutation
      .mutateAsync({
        accountIndex,
        items: rows,
        cancelAllParams: cancelAllMarket !== null ? { marketId: cancelAllMarket } : null,
        getOrder: (r) => r.order,
        onCancel: (kept) => {
          if (request.trigger === 'twap') {
            Analytics.track(Events.ORDER_CANCELLED, { orderCount: kept.length, sideFilter: filters.side, orderTypeFilter: filters.orderType, marketFilter: filters.marketId ?? 'all' });
          } else {
            Analytics.track(Events.ORDER_CANCELLED, { orderCount: kept.length, source: request.trigger, marketId: filters.marketId ?? null });
          }
        },
      })
      .catch((error: unknown) => ({ failedItems: rows, deferredItems: [] as CancelRow[], allInvalidOrderIndex: false, error }));
    const message = bulkCancelMessage({ total, failed: result.failedItems.length, deferred: result.deferredItems.length, allInvalid: result.allInvalidOrderIndex });
    showActionMessage(message);
    const left = [...result.failedItems, ...result.deferredItems];
    if (left.length > 0) {
      openCancelDialog({ trigger: request.trigger, rows: left });
      const selection = useTableSelectionState.getState();
      if (selection.selection.table === 'orders') selection.updateRows(Object.fromEntries(left.map((r) => [r.id, true as const])));
      return;
    }
    close();
    useTableSelectionState.getState().clear();
    const state = useAppState.getState();
    if (request.trigger === 'cancel_all') state.resetTableFilters();
    if (request.trigger === 'twap') {
      state.setTableFilterSide('all');
      state.setTableFilterMarketId(undefined);
      state.setTableFilterOrderType('all');
      state.setTableFilterTradeType('all');
    }
  };

  return (
    <Modal
      open
      onOpenChange={(open) => !open && !running && close()}
      preventClose={running}
      title={t('cancel_selected_orders_title', { count: rows.length, market: sharedMarketText(rows) })}
      dataTestId="cancel-orders-modal"
      buttons={[
        <Button key="keep" variant="neutral" text={t('keep_orders')} disabled={running} onClick={close} />,
        <Button
          key="confirm"
          variant="danger"
          dataTestId="confirm-cancel-all-orders-button"
          text={t('cancel_selected_orders', { count: rows.length })}
          isLoading={running}
          disabled={running || rows.length === 0}
          onClick={() => void confirm()}
        />,
      ]}
    >
      <p className="text-sm text-muted">{t('cancel_selected_orders_description')}</p>
      {overLimit && (
        <div data-testid="cancel-free-tier-warning" className="mt-2 rounded-control bg-warn-fill p-2 text-sm text-warn">
          {t('cancel_all_orders_free_tier_limit_warning', { limit: STANDARD_LIMIT })}
          {allowActions && (
            <Button size="sm" variant="warning" className="ml-2" text={t(premiumKey('upgrade_to_premium'))} onClick={() => openTierSwitch('cancel_all_modal')} />
          )}
        </div>
      )}
      <ul data-testid="cancel-orders-list" className="mt-2 max-h-64 overflow-y-auto text-sm">
        {rows.map((r) => (
          <li key={r.id} data-testid="cancel-orders-row" className="flex justify-between gap-2 py-1">
            <span>
              {[r.market.symbol, t(r.sideText), t(r.typeLabel)].join(' · ')}
              {r.order.reduce_only ? ` · ${t('reduce_only')}` : ''}
            </span>
            <span className="text-muted">
              {formatDisplaySize(r.baseAmount, r.market)}
              {r.price !== null ? ` @ ${formatDisplayPrice(r.price, r.market)}` : ''}
            </span>
          </li>
        ))}
      </ul>
      {anyReduceOnly && <p className="mt-2 text-sm text-warn">{t('cancel_reduce_only_orders_warning')}</p>}
    </Modal>
  );
}

/** The dialog while a request is open. */
export function CancelOrdersDialog({ accountIndex, allowActions }: { accountIndex: number; allowActions: boolean }) {
  const request = useTableActionDialogs((s) => s.cancel);
  if (!request) return null;
  return <CancelDialogBody request={request} accountIndex={accountIndex} allowActions={allowActions} />;
}
CancelOrdersDialog.displayName = 'CancelOrdersDialog';
