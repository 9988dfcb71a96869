// Closing many positions at once: candidates from the selection or the side filter, a radio filter
// by PnL, the orders and strategies of their markets, the warnings, and the outcome per position.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Analytics, Events } from '../../../services/analytics';
import { captureException } from '../../../core/errors/capture_exception';
import { sendOrderBatch } from '../../../core/signing/pipeline';
import {
  formatDisplaySize,
  formatUsd,
  selectInactiveOrders,
  selectPerpsOrderBookMetas,
  selectPositions,
  selectPositionsClosePrices,
  selectPositionsMarkPrices,
  useAppState,
  type StoredOrder,
} from '../../../core/state';
import { Button } from '../../../ui/components/Button';
import { Modal } from '../../../ui/components/Modal';
import { useCancelOrders } from '../../order/actions';
import { cancelOrders } from '../../order/actions/cancel';
import { cancelOrdersDeps } from '../../order/actions/hooks';
import { isSelecting, useTableSelectionState } from '../../../services/tables/selection';
import { managedOrderIds, useStrategyPort } from '../ports';
import { cleanUpAfterClosing, type CleanupDeps } from './cleanup';
import {
  closeCandidates,
  closeOutcome,
  closePnl,
  closeWarnings,
  filterCandidates,
  relatedCategoriesText,
  relatedWork,
  runCloseMany,
  type CloseCandidate,
  type CloseFilter,
  type CloseRun,
} from './close_many';
import { STANDARD_LIMIT } from './limits';
import { showActionMessage } from './notify';
import { isStandardSession, openTierSwitch, premiumKey, useIsStandardSession } from './session';

const FILTER_LABELS: Record<CloseFilter, string> = { all: 'all', profitable: 'profitable_positions_filter', lossMaking: 'losing_positions_filter' };
const FILTER_EVENT: Record<CloseFilter, string> = { all: 'all', profitable: 'profitable', lossMaking: 'loss_making' };

/** Opens the dialog (the positions table's close-all button). */
export function showCloseAllPositionsModal(): void {
  useAppState.setState({ showCloseAllPositionsModal: true, closeAllPositionsFilter: 'all' });
}

/** The store-backed clean-up of the page's account. */
export function pageCleanupDeps(accountIndex: number): CleanupDeps<StoredOrder> {
  return {
    positionSize: (marketId) => Math.abs(useAppState.getState().accounts[accountIndex]?.positions?.[marketId]?.position ?? 0),
    accountIndex: () => useAppState.getState().accountIndex,
    subscribe: (fn) => useAppState.subscribe(fn),
    stopStrategy: (id, reason) => useStrategyPort.getState().manager.stop(id, reason),
    cancelOrders: async (orders) => {
      const r = await cancelOrders({ accountIndex, items: orders, getOrder: (o) => o }, cancelOrdersDeps());
      return { failed: r.failedItems.length, deferred: r.deferredItems.length, allInvalid: r.allInvalidOrderIndex };
    },
    notify: (m) => showActionMessage(m),
    report: (error) => void captureException(error, { tags: { source: 'positions.closeAll' } }),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  };
}

const NO_ORDERS: Readonly<Record<number, readonly StoredOrder[]>> = Object.freeze({});

function CloseAllBody({ accountIndex, allowActions }: { accountIndex: number; allowActions: boolean }) {
  const { t } = useTranslation();
  const args = useMemo(() => ({ accountIndex }), [accountIndex]);
  const standard = useIsStandardSession();
  const positions = useAppState((s) => selectPositions(s, args));
  const inactive = useAppState((s) => selectInactiveOrders(s, args));
  const activeOrders = useAppState((s) => s.accounts[accountIndex]?.activeOrders ?? NO_ORDERS);
  const ordersLoaded = useAppState((s) => s.accounts[accountIndex]?.activeOrders !== undefined);
  const slippage = useAppState((s) => s.preferences.maxSlippage);
  const hidePnl = useAppState((s) => s.preferences.hidePnl);
  const side = useAppState((s) => s.tableFilters.side);
  const filter = useAppState((s) => (s.closeAllPositionsFilter as CloseFilter) ?? 'all');
  const strategies = useStrategyPort((s) => s.strategies);

  // the candidates are fixed when the dialog opens
  const [opened] = useState(() => {
    const s = useAppState.getState();
    const sel = useTableSelectionState.getState();
    const selecting = isSelecting(sel.selection, 'positions', s.tableFilters);
    const selected = selecting ? new Set(Object.keys(sel.selection.rowSelection).map(Number)) : null;
    const candidates = closeCandidates({
      positions: selectPositions(s, args),
      order: sel.positionPreviewOrder,
      selected,
      side: s.tableFilters.side,
      markets: selectPerpsOrderBookMetas(s),
      closePrices: selectPositionsClosePrices(s, args),
      markPrices: selectPositionsMarkPrices(s, args),
    });
    return { selecting, candidates };
  });
  const { selecting, candidates } = opened;
  const [checked, setChecked] = useState<ReadonlySet<number>>(() => new Set(candidates.map((c) => c.position.market_id)));
  const [alsoCancel, setAlsoCancel] = useState(true);
  const [pending, setPending] = useState(false);
  const [run, setRun] = useState<CloseRun | null>(null);
  const cancelRunning = useCancelOrders().isPending;

  const checkedList = candidates.filter((c) => checked.has(c.position.market_id));
  const managed = useMemo(() => managedOrderIds(strategies), [strategies]);
  const related = relatedWork({ checked: checkedList, isStandardTier: standard, activeOrders, managedOrderIds: managed, strategies, accountIndex });
  const relatedAll = standard ? relatedWork({ checked: checkedList, isStandardTier: false, activeOrders, managedOrderIds: managed, strategies, accountIndex }) : related;
  const hasRelated = ordersLoaded && (related.orders.length > 0 || related.strategies.length > 0);
  const cancelling = hasRelated && alsoCancel;
  const warnings = closeWarnings({
    checked: checkedList,
    slippagePercent: slippage,
    isStandardTier: standard,
    cancelling,
    relatedBeyondLimit: relatedAll.orders.length > related.orders.length || relatedAll.strategies.length > related.strategies.length,
  });
  const pnl = checkedList.reduce((sum, c) => sum + closePnl(c), 0);
  const symbolOf = (c: CloseCandidate) => c.market?.symbol ?? String(c.position.market_id);
  const close = () => useAppState.setState({ showCloseAllPositionsModal: false });

  const outcome = run ? closeOutcome(run, positions, inactive) : null;
  const failed = outcome?.state === 'failed';

  // a finished run that closed everything ends the dialog
  const handled = useRef<CloseRun | null>(null);
  useEffect(() => {
    if (!run || outcome?.state !== 'success' || handled.current === run) return;
    handled.current = run;
    const closedForty = standard && run.attempted === STANDARD_LIMIT;
    showActionMessage(closedForty ? { tone: 'success', key: 'successfully_closed_count_positions', values: { count: run.attempted } } : { tone: 'success', key: 'close_all_positions_toasts_success' });
    close();
    if (selecting) useTableSelectionState.getState().clear();
    useAppState.getState().resetTableFilters();
  }, [run, outcome?.state, standard, selecting]);

  const choose = (next: CloseFilter) => {
    useAppState.setState({ closeAllPositionsFilter: next });
    setChecked(new Set(filterCandidates(candidates, next).map((c) => c.position.market_id)));
  };

  const confirm = async () => {
    if (pending) return;
    setPending(true);
    const toClose = checkedList;
    const orderIds = cancelling ? related.orders : [];
    const strategyIds = cancelling ? related.strategies.map((s) => ({ id: s.id, marketId: s.config.marketId })) : [];
    Analytics.track(Events.CLOSE_ALL_POSITIONS_CLICKED, { count: toClose.length, filter: FILTER_EVENT[filter], cancelOrders: cancelling });
    try {
      const result = await runCloseMany(accountIndex, toClose, slippage, { isStandardTier: isStandardSession(useAppState.getState()), sendOrderBatch });
      setRun(result);
      if (cancelling) {
        const succeeded = result.results.filter((r) => !r.failure).map((r) => ({ marketId: r.resultMarketId ?? r.marketId, remainingSize: 0, closeOrderId: r.orderId }));
        void cleanUpAfterClosing({ markets: succeeded, orders: orderIds, strategies: strategyIds }, pageCleanupDeps(accountIndex));
      }
    } catch (error) {
      void captureException(error, { tags: { source: 'positions.closeAll' } });
      showActionMessage({ tone: 'error', key: 'close_all_positions_toasts_error' });
    } finally {
      setPending(false);
    }
  };

  const title = selecting
    ? t('close_selected_positions_title', { count: checkedList.length, market: checkedList.length === 1 ? ` ${symbolOf(checkedList[0])}` : '' })
    : t(side === 'asks' ? 'close_short_positions' : side === 'bids' ? 'close_long_positions' : 'close_all_positions');
  const confirmText = failed ? t('try_again') : cancelling ? t('close_positions_and_cancel_orders') : t('close_selected_positions', { count: checkedList.length });
  const pnlText = hidePnl ? '***' : formatUsd(pnl);
  const ordersText = relatedCategoriesText({ twaps: related.twaps, openOrders: related.openOrders, strategyCount: related.strategies.length }, t);
  const marketsText = [...new Set(related.marketIds)].map((id) => candidates.find((c) => c.position.market_id === id)).filter(Boolean).map((c) => symbolOf(c!)).join(', ');

  return (
    <Modal
      open
      onOpenChange={(open) => !open && !pending && close()}
      preventClose={pending}
      title={title}
      dataTestId="close-all-positions-modal"
      buttons={[
        <Button key="keep" variant="neutral" text={t('keep_positions')} disabled={pending} onClick={close} />,
        <Button
          key="confirm"
          variant={failed ? 'neutral' : 'danger'}
          dataTestId="confirm-close-all-positions-button"
          text={confirmText}
          isLoading={pending}
          disabled={pending || cancelRunning || checkedList.length === 0}
          onClick={() => void confirm()}
        />,
      ]}
    >
      {selecting ? (
        <div className="text-sm text-muted">
          <p>{t('close_selected_positions_description')}</p>
          <p>{t('close_selected_positions_pnl', { pnl: pnlText })}</p>
          <p>{t('estimated_closed_pnl_description')}</p>
        </div>
      ) : (
        <div className="text-sm text-muted">
          <p>{t('close_positions_description', { context: `${filter}_${side === 'asks' ? 'short' : side === 'bids' ? 'long' : 'all'}` })}</p>
          <p>{t('close_all_positions_unrealized_pnl', { context: filter, pnl: pnlText })}</p>
          <div role="radiogroup" className="mt-2 flex gap-3">
            {(['all', 'profitable', 'lossMaking'] as const).map((f) => (
              <label key={f} className="flex items-center gap-1">
                <input type="radio" name="close-all-filter" data-testid={`close-all-filter-${f}`} checked={filter === f} disabled={pending} onChange={() => choose(f)} />
                {t(FILTER_LABELS[f])}
              </label>
            ))}
          </div>
        </div>
      )}
      {checkedList.length === 0 && <p className="mt-2 text-sm">{t('table_no_items_with_filters_description_positions')}</p>}
      <ul data-testid="close-all-positions-list" className="mt-2 max-h-56 overflow-y-auto text-sm">
        {candidates.map((c) => {
          const id = c.position.market_id;
          return (
            <li key={id} className="flex items-center justify-between gap-2 py-1">
              <label className="flex items-center gap-2">
                <input
                  type="checkbox"
                  data-testid={`close-position-check-${id}`}
                  checked={checked.has(id)}
                  disabled={pending}
                  onChange={() =>
                    setChecked((now) => {
                      const next = new Set(now);
                      if (next.has(id)) next.delete(id);
                      else next.add(id);
                      return next;
                    })
                  }
                />
                {symbolOf(c)} · {t(c.position.sign >= 0 ? 'long' : 'short')}
              </label>
              <span className="text-muted">
                {c.market ? formatDisplaySize(c.position.position, c.market) : c.position.position} · {hidePnl ? '***' : formatUsd(closePnl(c))}
              </span>
            </li>
          );
        })}
      </ul>
      {hasRelated && (
        <div className="mt-2 text-sm">
          <label className="flex items-center gap-2">
            <input type="checkbox" data-testid="close-positions-also-cancel" checked={alsoCancel} disabled={pending} onChange={() => setAlsoCancel((v) => !v)} />
            {t('close_positions_also_cancel', { orders: ordersText })}
          </label>
          <p className="text-muted">{t('close_positions_cancel_scope', { markets: marketsText })}</p>
          {!alsoCancel && <p className="text-warn">{t('close_positions_orders_remain_warning', { orders: ordersText })}</p>}
        </div>
      )}
      <div className="mt-2 flex flex-col gap-1 text-sm text-warn">
        {warnings.farFromMark.map((s) => (
          <p key={`far-${s}`}>{`${s}: ${t('order_far_from_mark_price_warning')}`}</p>
        ))}
        {warnings.noMark.map((s) => (
          <p key={`nomark-${s}`}>{`${s}: ${t('market_order_fair_price_unavailable_warning')}`}</p>
        ))}
        <p className="text-muted">{t('close_all_positions_slippage_warning', { slippage })}</p>
        {warnings.freeTierPositions && (
          <div data-testid="close-all-free-tier-warning">
            {t('close_all_positions_free_tier_limit_warning', { limit: STANDARD_LIMIT })}
            {allowActions && <Button size="sm" variant="warning" className="ml-2" text={t(premiumKey('upgrade_to_premium'))} onClick={() => openTierSwitch('close_all_positions_modal')} />}
          </div>
        )}
        {warnings.freeTierOrders && <p>{t('close_all_positions_free_tier_orders_warning', { limit: STANDARD_LIMIT })}</p>}
      </div>
      {outcome?.state === 'failed' && (
        <div data-testid="close-all-failures" className="mt-2 text-sm text-down">
          <p>{t('positions_couldnt_be_closed', { positionsFailedToCloseCount: outcome.failures.length, positionsAttemptedToCloseCount: outcome.attempted })}</p>
          <ul>
            {outcome.failures.map((f) => {
              const c = candidates.find((x) => x.position.market_id === f.marketId);
              const leverage = c?.position.initial_margin_fraction ? Math.round(10000 / c.position.initial_margin_fraction) : null;
              return (
                <li key={f.marketId} data-testid="close-all-failure">
                  {c ? symbolOf(c) : f.marketId}
                  {leverage !== null ? ` ${leverage}x` : ''}: {'text' in f.reason ? f.reason.text : t(f.reason.key, f.reason.values)}
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </Modal>
  );
}

export function CloseAllPositionsModal({ accountIndex, allowActions }: { accountIndex: number; allowActions: boolean }) {
  const open = useAppState((s) => s.showCloseAllPositionsModal);
  if (!open) return null;
  return <CloseAllBody accountIndex={accountIndex} allowActions={allowActions} />;
}
CloseAllPositionsModal.displayName = 'CloseAllPositionsModal';
