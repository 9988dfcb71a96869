// The open-orders and TWAP tables.
import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { createColumnHelper, useTable, type ColumnDef } from '@tanstack/react-table';
import { Analytics, Events } from '../../services/analytics';
import {
  selectActiveOrders,
  selectActiveOrdersLoading,
  selectActiveOrdersMarkPrices,
  selectActiveOrdersSpotIndexPrices,
  selectOrderBookMetas,
  selectPositions,
  useAppState,
  formatDisplayPrice,
  formatDisplaySize,
  formatUsd,
  formatValueOrSize,
  countdownText,
  isSpotMarket,
} from '../../core/state';
import { useIsMutating } from '@tanstack/react-query';
import { CANCEL_ORDERS_MUTATION_KEY } from '../order/actions/cancel';
import { useViewport } from '../../ui/components/hooks';
import { Icon } from '../../ui/icons/Icon';
import { columnMeta, kitTableFeatures, type KitRowFields } from '../../ui/table/column_meta';
import { useAccountChannelState, useNow, useStoredSorting, useTableColumns } from './hooks';
import { OpenOrderRowCache, anyAttachedTpSl, twapRows, type OpenOrderInputs, type OpenOrderRow, type TwapRow } from './model/open_orders';
import { isSelecting, pruneSelection, selectionFilters, useTableSelectionState } from '../../services/tables/selection';
import { withMarket } from './model/filters';
import { applyFilters } from './TableFilters';
import { AccountTableView, DATE_COLUMN, TableState, dateTimeText, useMobileColumns } from './TableChrome';
import { MOBILE_SUMMARY } from './model/mobile';
import { managedOrderIds, marketPath, navigateTo, useOrderTableActions, useStrategyPort } from './ports';
import { hasActiveFilters } from './model/filters';
import { requestCancel } from './actions/CancelOrdersDialog';
import { ExtendOrderButton } from './actions/ExtendOrder';
import type { CancelRow } from './actions/dialogs_store';

export interface AccountTableProps {
  accountIndex: number;
  /** row actions (cancel, modify, close ...) are offered */
  allowActions: boolean;
}

type OrderRowView = OpenOrderRow & KitRowFields;
type TwapRowView = TwapRow & KitRowFields;

const ORDER_CHANNEL = 'account_all_orders';

function useOrderInputs(accountIndex: number): OpenOrderInputs & { loading: boolean } {
  const args = useMemo(() => ({ accountIndex }), [accountIndex]);
  const orders = useAppState((s) => selectActiveOrders(s, args));
  const markets = useAppState((s) => selectOrderBookMetas(s));
  const positions = useAppState((s) => selectPositions(s, args));
  const markPrices = useAppState((s) => selectActiveOrdersMarkPrices(s, args));
  const spotIndexPrices = useAppState((s) => selectActiveOrdersSpotIndexPrices(s, args));
  const filters = useAppState((s) => s.tableFilters);
  const currentMarketId = useAppState((s) => s.currentMarketId);
  const loading = useAppState((s) => selectActiveOrdersLoading(s, args));
  return { orders, markets, positions, markPrices, spotIndexPrices, filters, currentMarketId, loading };
}

function ExpiryCell({ expiry, children }: { expiry: number | null; children?: ReactNode }) {
  const { t } = useTranslation();
  const now = useNow(1000);
  if (expiry === null) return <>-</>;
  const text = countdownText(expiry, now, t);
  return (
    <span className="inline-flex items-center">
      <span title={dateTimeText(expiry, true)}>{text === '' ? t('expired') : text}</span>
      {children}
    </span>
  );
}

/** The time to a TWAP's next sub-order; it ticks on its own so the table's columns stay put. */
function NextSubOrderCell({ at }: { at: number | null }) {
  const { t } = useTranslation();
  const now = useNow(1000);
  return <>{at === null ? '-' : countdownText(at, now, t) || '-'}</>;
}

const asCancelRow = (r: OpenOrderRow | TwapRow): CancelRow => ({
  id: r.id,
  order: r.order,
  market: r.market,
  sideText: r.sideText,
  typeLabel: 'typeLabel' in r ? r.typeLabel : 'twap',
  baseAmount: r.baseAmount,
  price: r.price,
});

/** The toolbar's cancel: every order when no filter is active, else the filtered rows. */
function CancelAllOrdersButton({ rows }: { rows: readonly OpenOrderRow[] }) {
  const { t } = useTranslation();
  const filtered = useAppState((s) => hasActiveFilters(s.tableFilters));
  const bulkRunning = useIsMutating({ mutationKey: CANCEL_ORDERS_MUTATION_KEY }) > 0;
  if (rows.length === 0) return null;
  return (
    <button
      type="button"
      data-testid="cancel-all-orders-button"
      disabled={bulkRunning}
      onClick={() => requestCancel(filtered ? 'filtered' : 'cancel_all', rows.map(asCancelRow))}
      className="h-6 rounded-control px-2 text-sm text-down hover:bg-fill disabled:opacity-50"
    >
      {filtered ? `${t('cancel')} (${rows.length})` : t('cancel_all')}
    </button>
  );
}

/** The TWAP header's cancel all: the TWAP orders of the current filters. */
function CancelAllTwapsButton({ rows }: { rows: readonly TwapRow[] }) {
  const { t } = useTranslation();
  const bulkRunning = useIsMutating({ mutationKey: CANCEL_ORDERS_MUTATION_KEY }) > 0;
  if (rows.length === 0) return null;
  return (
    <button
      type="button"
      data-testid="cancel-all-twaps-button"
      disabled={bulkRunning}
      onClick={() => requestCancel('twap', rows.map(asCancelRow))}
      className="h-6 rounded-control px-2 text-sm text-down hover:bg-fill disabled:opacity-50"
    >
      {t('cancel_all')}
    </button>
  );
}

/** Cancel of one order: disabled while it runs and for orders a running strategy manages. */
function CancelButton({ row, managed }: { row: OpenOrderRow; managed: boolean }) {
  const { t } = useTranslation();
  const cancelOrder = useOrderTableActions((s) => s.actions.cancelOrder);
  const bulkRunning = useIsMutating({ mutationKey: CANCEL_ORDERS_MUTATION_KEY }) > 0;
  const [running, setRunning] = useState(false);
  const mounted = useRef(true);
  useEffect(() => () => void (mounted.current = false), []);
  const disabled = running || bulkRunning || managed;
  return (
    <button
      type="button"
      data-testid="cancel-order-button"
      disabled={disabled}
      title={managed ? t('order_managed_by_strategy') : t('cancel_order')}
      onClick={(event) => {
        event.stopPropagation();
        setRunning(true);
        // the action shows its own toasts and plays the cancel sound; a failure leaves the button usable again
        cancelOrder(row.order)
          .catch(() => undefined)
          .finally(() => {
            if (mounted.current) setRunning(false);
          });
      }}
      className="h-6 rounded-control px-2 text-sm text-down hover:bg-fill disabled:cursor-not-allowed disabled:opacity-50"
    >
      {t('cancel_order')}
    </button>
  );
}

function ModifyButton({ row, managed }: { row: OpenOrderRow; managed: boolean }) {
  const { t } = useTranslation();
  const modifyOrder = useOrderTableActions((s) => s.actions.modifyOrder);
  return (
    <button
      type="button"
      data-testid="modify-order-button"
      disabled={managed}
      title={managed ? t('order_managed_by_strategy') : t('modify_order')}
      aria-label={t('modify_order')}
      onClick={(event) => {
        event.stopPropagation();
        modifyOrder(row.order, row.market.symbol);
      }}
      className="flex h-6 w-6 items-center justify-center rounded-control text-muted hover:bg-fill hover:text-ink disabled:cursor-not-allowed disabled:opacity-50"
    >
      <Icon name="edit" className="h-3.5 w-3.5" />
    </button>
  );
}

/** Toggles the market filter to the row's market. */
function MarketQuickFilterButton({ row }: { row: OpenOrderRow }) {
  const { t } = useTranslation();
  const active = useAppState((s) => s.tableFilters.marketId === row.market.market_id);
  const label = `${t(active ? 'clear_filters' : 'filter')}: ${row.market.symbol}`;
  return (
    <button
      type="button"
      data-testid="market-quick-filter"
      title={label}
      aria-label={label}
      onClick={(event) => {
        event.stopPropagation();
        useTableSelectionState.getState().clear();
        applyFilters(withMarket(useAppState.getState().tableFilters, active ? undefined : row.market.market_id));
        Analytics.track(Events.MARKET_FILTER_CHANGED, { tab: 'open_orders', market: active ? 'all' : row.market.symbol });
      }}
      className={`ml-1 h-4 w-4 ${active ? 'text-ink' : 'text-muted opacity-0 group-hover/row:opacity-100 max-md:opacity-100'}`}
    >
      <Icon name="funnel" className="h-3 w-3" />
    </button>
  );
}

const orderHelper = createColumnHelper<typeof kitTableFeatures, OrderRowView>();

export function SelectionToolbar({ table, count, onAct, actLabel }: { table: 'orders' | 'positions'; count: number; onAct?: () => void; actLabel?: string }) {
  const { t } = useTranslation();
  const { isMobile } = useViewport();
  const filters = useAppState((s) => s.tableFilters);
  const selection = useTableSelectionState((s) => s.selection);
  const selecting = isSelecting(selection, table, filters);
  if (!selecting) {
    return (
      <button
        type="button"
        data-testid={`${table}-select-button`}
        title={t('select')}
        aria-label={t('select')}
        onClick={() => useTableSelectionState.getState().setSelection({ table, filters: selectionFilters(table, useAppState.getState().tableFilters), rowSelection: {} })}
        className="flex h-6 w-6 items-center justify-center text-muted hover:text-ink"
      >
        <Icon name="listchecks" className="h-4 w-4" />
      </button>
    );
  }
  return (
    <span className="flex items-center gap-2 text-sm">
      <span data-testid={`${table}-selected-count`}>{count}</span>
      {onAct && count > 0 && (
        <button type="button" data-testid={`${table}-selection-act`} onClick={onAct} className="text-down hover:underline">
          {actLabel} ({count})
        </button>
      )}
      <button type="button" data-testid={`${table}-selection-clear`} onClick={() => useTableSelectionState.getState().clear()} className="text-muted hover:text-ink">
        {t(isMobile ? 'done' : 'clear')}
      </button>
    </span>
  );
}

/** Selection mode of a table: the checkbox column's state and the pruning of gone rows. */
export function useRowSelection(table: 'orders' | 'positions', rowIds: readonly string[]) {
  const filters = useAppState((s) => s.tableFilters);
  const selection = useTableSelectionState((s) => s.selection);
  const selecting = isSelecting(selection, table, filters);
  // a selection made under other filters is cleared
  useEffect(() => {
    if (selection.table === table && !selecting) useTableSelectionState.getState().clear();
  }, [selection.table, table, selecting]);
  const idsKey = rowIds.join(',');
  useEffect(() => {
    if (!selecting) return;
    const existing = new Set(rowIds);
    useTableSelectionState.getState().updateRows((rows) => pruneSelection(rows, existing));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selecting, idsKey]);
  return { selecting, rows: selection.rowSelection };
}

/** The row ids of the table in selection mode (the header checkbox reads them). */
export const SelectionIdsContext = createContext<readonly string[]>([]);

export function SelectCell({ id }: { id: string }) {
  const checked = useTableSelectionState((s) => !!s.selection.rowSelection[id]);
  return (
    <input
      type="checkbox"
      data-testid={`select-row-${id}`}
      checked={checked}
      onClick={(e) => e.stopPropagation()}
      onChange={() =>
        useTableSelectionState.getState().updateRows((rows) => {
          const next = { ...rows } as Record<string, true>;
          if (next[id]) delete next[id];
          else next[id] = true;
          return next;
        })
      }
    />
  );
}

export function SelectAllHeader() {
  const { t } = useTranslation();
  const ids = useContext(SelectionIdsContext);
  const rows = useTableSelectionState((s) => s.selection.rowSelection);
  const count = ids.filter((id) => rows[id]).length;
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = count > 0 && count < ids.length;
  }, [count, ids.length]);
  return (
    <input
      ref={ref}
      type="checkbox"
      aria-label={t('select_all')}
      checked={ids.length > 0 && count === ids.length}
      onChange={() => useTableSelectionState.getState().updateRows(count === ids.length ? {} : Object.fromEntries(ids.map((id) => [id, true as const])))}
    />
  );
}

export function OpenOrdersTable({ accountIndex, allowActions }: AccountTableProps) {
  const { t } = useTranslation();
  const { isMobile } = useViewport();
  const input = useOrderInputs(accountIndex);
  const channel = useAccountChannelState(ORDER_CHANNEL, accountIndex);
  const cache = useRef(new OpenOrderRowCache());
  const strategies = useStrategyPort((s) => s.strategies);
  const managed = useMemo(() => managedOrderIds(strategies), [strategies]);
  const { orders, markets, positions, markPrices, spotIndexPrices, filters, currentMarketId } = input;
  const rows = useMemo(
    () => cache.current.rows({ orders, markets, positions, markPrices, spotIndexPrices, filters, currentMarketId }) as OrderRowView[],
    [orders, markets, positions, markPrices, spotIndexPrices, filters, currentMarketId],
  );
  const ids = useMemo(() => rows.map((r) => r.id), [rows]);
  const { selecting, rows: selected } = useRowSelection('orders', ids);
  const showTpSl = anyAttachedTpSl(rows);
  // strategy-held orders never go in a bulk cancel
  const cancellable = useMemo(() => rows.filter((r) => !managed.has(r.id)), [rows, managed]);

  const columns = useMemo(
    () =>
      [
        orderHelper.display({ id: 'select', header: () => <SelectAllHeader />, size: 32, meta: { ...columnMeta.fixed, locked: true }, cell: (c) => <SelectCell id={c.row.original.id} /> }),
        orderHelper.accessor((r) => r.market.symbol, {
          id: 'market.symbol',
          header: t('market'),
          meta: { label: 'market' },
          cell: (c) => (
            <span className="group/row flex items-center">
              {c.row.original.market.symbol}
              <MarketQuickFilterButton row={c.row.original} />
            </span>
          ),
        }),
        orderHelper.accessor('sideText', { id: 'sideDisplayText', header: t('side'), meta: { label: 'side' }, cell: (c) => <span className={c.row.original.isLong ? 'text-up' : 'text-down'}>{t(c.getValue())}</span> }),
        orderHelper.accessor((r) => r.order.updated_at, { id: 'order.updated_at', header: t('date'), ...DATE_COLUMN, meta: { label: 'date' }, cell: (c) => <span title={`${t('created_at')}: ${dateTimeText(c.row.original.order.created_at, true)}\n${t('updated_at')}: ${dateTimeText(c.row.original.order.updated_at, true)}`}>{dateTimeText(c.getValue())}</span> }),
        orderHelper.accessor('typeLabel', { id: 'type', header: t('type'), meta: { label: 'type' }, cell: (c) => t(c.getValue()) }),
        orderHelper.accessor('quoteAmount', { id: 'amount', header: t('total_amount'), sortDescFirst: true, meta: { label: 'total_amount' }, cell: (c) => formatValueOrSize(c.row.original.baseAmount ? c.getValue() : null, false, c.row.original.market) }),
        orderHelper.accessor((r) => r.order.filled_quote_amount, { id: 'filled', header: t('filled_amount'), sortDescFirst: true, meta: { label: 'filled_amount' }, cell: (c) => formatDisplaySize(c.row.original.filled, c.row.original.market) }),
        orderHelper.accessor((r) => r.price ?? 0, { id: 'price', header: t('price'), meta: { label: 'price' }, cell: (c) => (c.row.original.price === null ? '-' : formatDisplayPrice(c.row.original.price, c.row.original.market)) }),
        orderHelper.accessor((r) => r.markPrice ?? 0, { id: 'mark_price', header: t('mark_price'), meta: { label: 'mark_price' }, cell: (c) => (c.row.original.markPrice === null ? '-' : formatDisplayPrice(c.row.original.markPrice, c.row.original.market)) }),
        orderHelper.accessor((r) => r.order.reduce_only, { id: 'reduce_only', header: t('reduce_only'), meta: { label: 'reduce_only' }, cell: (c) => (isSpotMarket(c.row.original.market) ? '-' : t(c.getValue() ? 'yes' : 'no')) }),
        orderHelper.accessor((r) => r.margin ?? 0, { id: 'margin', header: t('margin'), meta: { label: 'margin' }, cell: (c) => (c.row.original.margin === null ? '-' : formatUsd(c.row.original.margin)) }),
        orderHelper.accessor((r) => r.triggerConditions.key, { id: 'trigger_conditions', header: t('trigger_conditions'), meta: { label: 'trigger_conditions' }, cell: (c) => (c.getValue() === '-' ? '-' : t(c.getValue(), c.row.original.triggerConditions.values)) }),
        orderHelper.accessor((r) => r.expiry ?? Number.MAX_SAFE_INTEGER, {
          id: 'expiry',
          header: t('expires_in'),
          meta: { label: 'expires_in' },
          cell: (c) => (
            <ExpiryCell expiry={c.row.original.expiry}>
              <ExtendOrderButton row={c.row.original} managed={managed.has(c.row.original.id)} allowActions={allowActions} />
            </ExpiryCell>
          ),
        }),
        orderHelper.display({
          id: 'tpsl',
          header: t('tp_sl'),
          meta: { label: 'tp_sl' },
          cell: (c) => {
            const { tp, sl, market, order } = c.row.original;
            if (!tp && !sl) return '- / -';
            const open = (child: typeof tp) => () => child && allowActions && useOrderTableActions.getState().actions.modifyOrder(child, market.symbol);
            const price = (child: typeof tp) => (child ? formatDisplayPrice(child.trigger_price, market) : '-');
            return (
              <span data-testid={`tpsl-${order.order_id}`}>
                <button type="button" title={t('modify_order')} disabled={!tp || !allowActions} onClick={open(tp)}>{price(tp)}</button>
                {' / '}
                <button type="button" title={t('modify_order')} disabled={!sl || !allowActions} onClick={open(sl)}>{price(sl)}</button>
              </span>
            );
          },
        }),
        orderHelper.display({
          id: 'showCancel',
          header: '',
          size: 130,
          meta: { ...columnMeta.pinnedEnd, locked: true },
          cell: (c) =>
            allowActions ? (
              <span className="flex items-center gap-1">
                {c.row.original.order.type !== 'twap' && <ModifyButton row={c.row.original} managed={managed.has(c.row.original.id)} />}
                <CancelButton row={c.row.original} managed={managed.has(c.row.original.id)} />
              </span>
            ) : null,
        }),
      ] as ColumnDef<typeof kitTableFeatures, OrderRowView, any>[],
    [t, allowActions, managed],
  );

  const { visibility } = useTableColumns('open_orders', columns, { select: selecting, tpsl: showTpSl, showCancel: allowActions });
  const { sorting, onSortingChange } = useStoredSorting('tableSortingActiveOrdersPortfolio', columns);
  const views = useRef(new WeakMap<OpenOrderRow, { key: string; view: OrderRowView }>());
  const data = useMemo(
    () =>
      rows.map((r) => {
        // one view object per row object and state, so unchanged rows keep their identity here too
        const clickable = !isMobile && !r.isCurrentMarket;
        const key = `${clickable}:${!!selected[r.id]}`;
        const known = views.current.get(r);
        if (known?.key === key) return known.view;
        const view: OrderRowView = Object.assign(Object.create(r) as OrderRowView, {
          onRowClick: clickable ? () => navigateTo(marketPath(r.market.symbol)) : undefined,
          rowClassName: selected[r.id] ? 'bg-fill' : undefined,
        });
        views.current.set(r, { key, view });
        return view;
      }),
    [rows, isMobile, selected],
  );
  const shown = useMobileColumns(columns, MOBILE_SUMMARY.open_orders);
  const table = useTable({
    features: kitTableFeatures,
    columns: shown,
    data,
    getRowId: (r) => r.id,
    state: { sorting, columnVisibility: visibility },
    onSortingChange,
    enableSortingRemoval: false,
  });
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      {allowActions && (
        <div className="flex h-7 items-center justify-end gap-2 px-2">
          {!selecting && <CancelAllOrdersButton rows={cancellable} />}
          <SelectionToolbar
            table="orders"
            count={Object.keys(selected).length}
            actLabel={t('cancel')}
            onAct={() => requestCancel('multi_select', cancellable.filter((r) => selected[r.id]).map(asCancelRow))}
          />
        </div>
      )}
      <TableState channel={channel} loading={input.loading} empty={rows.length === 0} zeroText="no_open_orders">
        <SelectionIdsContext.Provider value={ids}>
          <AccountTableView table={table} isLoading={input.loading || channel === 'loading'} dataTestId="open-orders-table" />
        </SelectionIdsContext.Provider>
      </TableState>
    </div>
  );
}
OpenOrdersTable.displayName = 'OpenOrdersTable';

const twapHelper = createColumnHelper<typeof kitTableFeatures, TwapRowView>();

export function TwapTable({ accountIndex, allowActions }: AccountTableProps) {
  const { t } = useTranslation();
  const input = useOrderInputs(accountIndex);
  const channel = useAccountChannelState(ORDER_CHANNEL, accountIndex);
  const { orders, markets, positions, markPrices, spotIndexPrices, filters, currentMarketId } = input;
  const rows = useMemo(
    () => twapRows({ orders, markets, positions, markPrices, spotIndexPrices, filters, currentMarketId }) as TwapRowView[],
    [orders, markets, positions, markPrices, spotIndexPrices, filters, currentMarketId],
  );
  const columns = useMemo(
    () =>
      [
        twapHelper.accessor((r) => r.market.symbol, { id: 'market.symbol', header: t('market'), meta: { label: 'market' } }),
        twapHelper.accessor('sideText', { id: 'sideDisplayText', header: t('side'), meta: { label: 'side' }, cell: (c) => <span className={c.row.original.isLong ? 'text-up' : 'text-down'}>{t(c.getValue())}</span> }),
        twapHelper.accessor((r) => r.order.updated_at, { id: 'order.updated_at', header: t('date'), ...DATE_COLUMN, meta: { label: 'date' }, cell: (c) => dateTimeText(c.getValue()) }),
        twapHelper.accessor('quoteAmount', { id: 'amount', header: t('total_amount'), sortDescFirst: true, meta: { label: 'total_amount' }, cell: (c) => formatDisplaySize(c.row.original.baseAmount, c.row.original.market) }),
        twapHelper.accessor('filled', { id: 'filled', header: t('filled_amount'), sortDescFirst: true, meta: { label: 'filled_amount' }, cell: (c) => formatDisplaySize(c.getValue(), c.row.original.market) }),
        twapHelper.accessor((r) => r.price ?? 0, { id: 'price', header: t('price'), meta: { label: 'price' }, cell: (c) => (c.row.original.price === null ? '-' : formatDisplayPrice(c.row.original.price, c.row.original.market)) }),
        twapHelper.accessor((r) => r.order.reduce_only, { id: 'reduce_only', header: t('reduce_only'), meta: { label: 'reduce_only' }, cell: (c) => t(c.getValue() ? 'yes' : 'no') }),
        twapHelper.accessor((r) => r.orderCount.filled, { id: 'orderCount', header: t('order_count'), meta: { label: 'order_count' }, cell: (c) => `${c.row.original.orderCount.filled} / ${c.row.original.orderCount.total}` }),
        twapHelper.accessor((r) => r.nextSubOrder ?? 0, { id: 'nextSubOrder', header: t('next_sub_order'), meta: { label: 'next_sub_order' }, cell: (c) => <NextSubOrderCell at={c.row.original.nextSubOrder} /> }),
        twapHelper.accessor((r) => r.expiry ?? 0, { id: 'expiry', header: t('expires_in'), meta: { label: 'expires_in' }, cell: (c) => <ExpiryCell expiry={c.row.original.expiry} /> }),
        twapHelper.display({
          id: 'showCancel',
          header: '',
          size: 90,
          meta: { ...columnMeta.pinnedEnd, locked: true },
          cell: (c) => (allowActions ? <CancelButton row={c.row.original as unknown as OpenOrderRow} managed={false} /> : null),
        }),
      ] as ColumnDef<typeof kitTableFeatures, TwapRowView, any>[],
    [t, allowActions],
  );
  const { visibility } = useTableColumns('twap', columns, { showCancel: allowActions });
  const { sorting, onSortingChange } = useStoredSorting('tableSortingTwapOrdersPortfolio', columns);
  const shown = useMobileColumns(columns, MOBILE_SUMMARY.twap);
  const table = useTable({ features: kitTableFeatures, columns: shown, data: rows, getRowId: (r) => r.id, state: { sorting, columnVisibility: visibility }, onSortingChange, enableSortingRemoval: false });
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      {allowActions && (
        <div className="flex h-7 items-center justify-end px-2">
          <CancelAllTwapsButton rows={rows} />
        </div>
      )}
      <TableState channel={channel} loading={input.loading} empty={rows.length === 0} zeroText="no_twap_orders">
        <AccountTableView table={table} isLoading={input.loading || channel === 'loading'} dataTestId="twap-orders-table" />
      </TableState>
    </div>
  );
}
TwapTable.displayName = 'TwapTable';
