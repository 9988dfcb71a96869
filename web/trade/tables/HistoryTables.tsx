// The order-history, trade-history and funding-history tables: live rows from the store merged
// with pages fetched over REST.
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useInfiniteQuery } from '@tanstack/react-query';
import { createColumnHelper, useTable, type ColumnDef } from '@tanstack/react-table';
import { Analytics, Events } from '../../services/analytics';
import type { Order } from '../../core/rest';
import {
  apiGroup,
  successful,
  selectActiveParentOrders,
  selectAllowedMarketIds,
  selectInactiveOrders,
  selectInactiveOrdersLoading,
  selectOrderBookMetas,
  selectPerpsOrderBookMetas,
  selectSpotAvgEntryPrices,
  selectTrades,
  selectTradesLoading,
  selectAssetMetas,
  USDC_ASSET_ID,
  useAppState,
  formatDisplayPrice,
  formatDisplaySize,
  formatPercent,
  formatUsd,
  formatValueOrSize,
  type IdMap,
  type StoredOrder,
} from '../../core/state';
import { useWebSocketState } from '../../core/stream';
import { Icon } from '../../ui/icons/Icon';
import { columnMeta, kitTableFeatures, type KitRowFields } from '../../ui/table/column_meta';
import { useAccountChannelState, useTableColumns } from './hooks';
import { FUNDING_PAGE_SIZE, MARKET_SEARCH_DEBOUNCE_MS, fundingMarketIds, fundingRows, fundingSideParam, type FundingRow } from './model/funding';
import { useDebouncedValue } from '../../ui/components/hooks';
import { canRepeat, orderHistoryRows, type OrderHistoryRow } from './model/order_history';
import { explorerPath, storedOrderOf, storedTradeOf } from './model/records';
import { TRADE_PAGE_SIZE, feeText, nextTradePage, tradeRows, type TradeRow } from './model/trade_history';
import type { AccountTableProps } from './OpenOrdersTable';
import { AccountTableView, DATE_COLUMN, DATE_TIME_COLUMN, ShareButton, TableState, Tone, dateTimeText, masked, useMobileColumns } from './TableChrome';
import { MOBILE_SUMMARY } from './model/mobile';
import { closedTradeCard } from './model/share_cards';
import { useClearSpotMarketFilter } from './TableFilters';
import { marketPath, navigateTo } from './ports';
import { TRANSFER_REFRESH_MS, poolTransferTone, transferRows, type AccountNaming, type NameText, type TransferRow } from './model/transfers';
import { buildSettings } from '../../services/build_settings';
import { toastSuccess } from '../../ui/components/toasts';
import { useAccountList } from '../../core/state/data_hooks';
import { isProgramPayer, ReferralProgramDocsLink } from '../../services/referrals/ProgramDocsLink';

const ORDER_PAGE_SIZE = 100;
const askFilter = (side: string) => (side === 'asks' ? 1 : side === 'bids' ? 0 : -1);
type MarketTypeParam = 'all' | 'spot' | 'perp';

export interface HistoryTableProps extends AccountTableProps {
  /** pool and history-account views query without the table filters */
  unfiltered?: boolean;
}

function useEffectiveFilters(unfiltered: boolean) {
  const filters = useAppState((s) => s.tableFilters);
  return useMemo(() => (unfiltered ? { side: 'all', orderType: 'all', tradeType: 'all', role: 'all', transferHistoryType: 'all', marketType: 'all' } : filters), [filters, unfiltered]);
}

const keepAllowed = <T,>(list: readonly T[], allowed: ReadonlySet<number> | readonly number[] | Record<number, unknown>, marketOf: (r: T) => number): T[] => {
  const has = (id: number) => (allowed instanceof Set ? allowed.has(id) : Array.isArray(allowed) ? allowed.includes(id) : id in (allowed as object));
  return list.filter((r) => has(marketOf(r)));
};

/** Back to the wire's text amounts (the repeat request keeps the exchange record). */
function wireOrderOf(order: StoredOrder): Order {
  return {
    ...order,
    filled_base_amount: String(order.filled_base_amount),
    filled_quote_amount: String(order.filled_quote_amount),
    initial_base_amount: String(order.initial_base_amount),
    remaining_base_amount: String(order.remaining_base_amount),
    price: String(order.price),
    trigger_price: String(order.trigger_price),
  };
}

function RepeatButton({ row }: { row: OrderHistoryRow }) {
  const { t } = useTranslation();
  const tier = useAppState((s) => s.userTier);
  const currentMarketId = useAppState((s) => s.currentMarketId);
  if (!canRepeat(row.order)) return null;
  if (tier !== 'plus' && tier !== 'premium') {
    return (
      <span className="flex items-center gap-1">
        <span className="opacity-40" title={t('repeat_order_plus_or_premium_tooltip')}>
          <Icon name="repeat" className="h-3.5 w-3.5" />
        </span>
        <button
          type="button"
          className="text-2xs text-accent"
          onClick={() => {
            Analytics.track(Events.TIER_SWITCH_BUTTON_CLICKED, { source: 'order_history_repeat' });
            useAppState.setState({ showAccountTierSwitch: true });
          }}
        >
          {t('switch_to_plus_or_premium_account')}
        </button>
      </span>
    );
  }
  const o = row.order;
  return (
    <button
      type="button"
      data-testid="repeat-order-button"
      aria-label={t('repeat')}
      title={t('repeat')}
      onClick={() => {
        Analytics.track(Events.REPEAT_ORDER_CLICKED, {
          orderId: o.order_id,
          marketId: o.market_index,
          marketName: row.market.symbol,
          orderType: o.type,
          direction: o.is_ask ? 'short' : 'long',
          size: row.size,
          price: row.price,
          averagePrice: row.averagePrice,
          orderValue: row.quote,
          reduceOnly: o.reduce_only,
          triggerPrice: o.trigger_price || null,
          triggerStatus: o.trigger_status,
          timeInForce: o.time_in_force,
          orderExpiry: o.order_expiry || null,
        });
        useAppState.setState({ pendingRepeatOrder: { order: wireOrderOf(o), size: row.size } });
        if (o.market_index !== currentMarketId) navigateTo(marketPath(row.market.symbol));
      }}
      className="text-muted hover:text-ink"
    >
      <Icon name="repeat" className="h-3.5 w-3.5" />
    </button>
  );
}

type OrderRowView = OrderHistoryRow & KitRowFields;
const orderHelper = createColumnHelper<typeof kitTableFeatures, OrderRowView>();

export function OrderHistoryTable({ accountIndex, allowActions, unfiltered = false }: HistoryTableProps) {
  const { t } = useTranslation();
  const args = useMemo(() => ({ accountIndex }), [accountIndex]);
  const live = useAppState((s) => selectInactiveOrders(s, args));
  const liveLoading = useAppState((s) => selectInactiveOrdersLoading(s, args));
  const markets = useAppState((s) => selectOrderBookMetas(s));
  const allowed = useAppState((s) => selectAllowedMarketIds(s));
  const parents = useAppState((s) => selectActiveParentOrders(s, args));
  const filters = useEffectiveFilters(unfiltered);
  const session = useWebSocketState((s) => s.wsSessionId);
  const channel = useAccountChannelState('account_all_orders', accountIndex);
  const params = useMemo(
    () => ({ limit: ORDER_PAGE_SIZE, account_index: accountIndex, market_id: filters.marketId, ask_filter: askFilter(filters.side), market_type: [filters.marketType as MarketTypeParam] }),
    [accountIndex, filters.marketId, filters.side, filters.marketType],
  );
  const query = useInfiniteQuery({
    queryKey: ['inactiveOrders', session, params],
    queryFn: async ({ pageParam }) => successful(await apiGroup('orderApi').accountInactiveOrders({ ...params, ...(pageParam ? { cursor: pageParam } : {}) })),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last) => last.next_cursor || undefined,
    retry: 1,
    enabled: accountIndex > 0,
  });
  const fetched = useMemo(
    () => keepAllowed((query.data?.pages ?? []).flatMap((p) => p.orders.map(storedOrderOf)), allowed as never, (o) => o.market_index),
    [query.data, allowed],
  );
  const rows = useMemo(() => orderHistoryRows(live as IdMap<readonly StoredOrder[]>, fetched, markets, filters, parents) as OrderRowView[], [live, fetched, markets, filters, parents]);
  const columns = useMemo(
    () =>
      [
        orderHelper.accessor((r) => r.market.symbol, { id: 'market.symbol', header: t('market'), meta: { label: 'market' } }),
        orderHelper.accessor('sideText', { id: 'sideDisplayText', header: t('side'), meta: { label: 'side' }, cell: (c) => <span className={c.row.original.isLong ? 'text-up' : 'text-down'}>{t(c.getValue())}</span> }),
        orderHelper.accessor((r) => r.order.updated_at, { id: 'order.updated_at', header: t('date'), ...DATE_COLUMN, meta: { label: 'date' }, cell: (c) => <span title={dateTimeText(c.getValue(), true)}>{dateTimeText(c.getValue())}</span> }),
        orderHelper.accessor('typeLabel', { id: 'type', header: t('type'), meta: { label: 'type' }, cell: (c) => t(c.getValue()) }),
        orderHelper.accessor('size', { id: 'amount', header: t('total_amount'), meta: { label: 'total_amount' }, cell: (c) => formatDisplaySize(c.getValue(), c.row.original.market) }),
        orderHelper.accessor('filledBase', { id: 'filled', header: t('filled_amount'), meta: { label: 'filled_amount' }, cell: (c) => <span title={formatValueOrSize(c.row.original.filledQuote, false, c.row.original.market)}>{formatDisplaySize(c.getValue(), c.row.original.market)}</span> }),
        orderHelper.accessor((r) => r.price ?? 0, {
          id: 'price',
          header: t('price'),
          meta: { label: 'price' },
          cell: (c) => {
            const r = c.row.original;
            if (r.price === null) return '-';
            const limitTrigger = r.order.type === 'stop-loss-limit' || r.order.type === 'take-profit-limit';
            const title = limitTrigger
              ? `${t('trigger_price')}: ${formatDisplayPrice(r.order.trigger_price, r.market)}\n${t('limit_price')}: ${formatDisplayPrice(r.order.price, r.market)}`
              : t('price_explanation');
            return <span title={title}>{formatDisplayPrice(r.price, r.market)}</span>;
          },
        }),
        orderHelper.accessor((r) => r.averagePrice ?? 0, { id: 'average', header: t('average'), meta: { label: 'average' }, cell: (c) => <span title={t('avg_price_explanation')}>{c.row.original.averagePrice === null ? '-' : formatDisplayPrice(c.row.original.averagePrice, c.row.original.market)}</span> }),
        orderHelper.accessor((r) => r.order.reduce_only, { id: 'reduce_only', header: t('reduce_only'), meta: { label: 'reduce_only' }, cell: (c) => t(c.getValue() ? 'yes' : 'no') }),
        orderHelper.accessor((r) => r.status.title, { id: 'status', header: t('status'), meta: { label: 'status' }, cell: (c) => <span title={c.row.original.status.explanation ? t(c.row.original.status.explanation) : undefined}>{t(c.getValue())}</span> }),
        orderHelper.display({ id: 'repeat', header: t('repeat'), size: 80, meta: { ...columnMeta.pinnedEnd, label: 'repeat' }, cell: (c) => (allowActions ? <RepeatButton row={c.row.original} /> : null) }),
      ] as ColumnDef<typeof kitTableFeatures, OrderRowView, any>[],
    [t, allowActions],
  );
  const { visibility } = useTableColumns('order_history', columns, { repeat: allowActions });
  const shown = useMobileColumns(columns, MOBILE_SUMMARY.order_history);
  const table = useTable({ features: kitTableFeatures, columns: shown, data: rows, getRowId: (r) => r.id, state: { columnVisibility: visibility } });
  const loading = liveLoading || query.isLoading;
  return (
    <TableState channel={channel} loading={loading} empty={rows.length === 0} zeroText="no_order_history" illustration="history" ignoreFilters={unfiltered}>
      <AccountTableView table={table} isLoading={loading || channel === 'loading'} infiniteScrollQueryResult={query} dataTestId="order-history-table" />
    </TableState>
  );
}
OrderHistoryTable.displayName = 'OrderHistoryTable';

type TradeRowView = TradeRow & KitRowFields;
const tradeHelper = createColumnHelper<typeof kitTableFeatures, TradeRowView>();

function PnlCell({ row, hidden, shareable }: { row: TradeRow; hidden: boolean; shareable: boolean }) {
  const { t } = useTranslation();
  const p = row.closedPnl;
  if (p === 'spot_cutoff') return <span title={t('spot_pnl_cutoff')}>-</span>;
  if (p === null) return <>-</>;
  const ratio =
    p.ratio === null ? '' : Number.isFinite(p.ratio) ? ` (${formatPercent(p.ratio)})` : ` (${p.ratio < 0 ? '-' : ''}\u221e%)`;
  const card = shareable ? closedTradeCard(row) : null;
  return (
    <span className="flex items-center gap-1">
      <Tone tone={hidden ? 'neutral' : p.pnl > 0 ? 'up' : p.pnl < 0 ? 'down' : 'neutral'}>{masked(hidden, `${formatUsd(p.pnl)}${ratio}`)}</Tone>
      {card && <ShareButton card={card} event={Events.PNL_TRADE_HISTORY_SHARE_CLICKED} properties={{ market_id: row.market.market_id }} />}
    </span>
  );
}

export function TradeHistoryTable({ accountIndex, allowActions, unfiltered = false }: HistoryTableProps) {
  const { t } = useTranslation();
  const args = useMemo(() => ({ accountIndex }), [accountIndex]);
  const live = useAppState((s) => selectTrades(s, args));
  const liveLoading = useAppState((s) => selectTradesLoading(s, args));
  const markets = useAppState((s) => selectOrderBookMetas(s));
  const allowed = useAppState((s) => selectAllowedMarketIds(s));
  const spotEntries = useAppState((s) => selectSpotAvgEntryPrices(s, args));
  const filters = useEffectiveFilters(unfiltered);
  const aggregate = useAppState((s) => s.preferences.aggregateByOrder) && !unfiltered;
  const hidePnl = useAppState((s) => s.preferences.hidePnl) && !unfiltered;
  const channel = useAccountChannelState('account_all_trades', accountIndex);
  const params = useMemo(
    () => ({
      market_id: filters.marketId,
      account_index: accountIndex,
      sort_by: 'timestamp' as const,
      sort_dir: 'desc' as const,
      limit: TRADE_PAGE_SIZE,
      ask_filter: askFilter(filters.side),
      role: filters.role as 'all' | 'maker' | 'taker',
      type: filters.tradeType as 'all',
      aggregate,
      market_type: [filters.marketType as MarketTypeParam],
    }),
    [accountIndex, filters.marketId, filters.side, filters.role, filters.tradeType, filters.marketType, aggregate],
  );
  const query = useInfiniteQuery({
    queryKey: ['tradeHistory', params],
    queryFn: async ({ pageParam }) => successful(await apiGroup('orderApi').trades({ ...params, ...(pageParam ?? {}) })),
    initialPageParam: undefined as ReturnType<typeof nextTradePage>,
    getNextPageParam: (last) => nextTradePage({ next_cursor: last.next_cursor, trades: last.trades.map((x) => ({ ...x, ask_id_str: x.ask_id_str, bid_id_str: x.bid_id_str })) }, accountIndex, aggregate),
    retry: 1,
    enabled: accountIndex > 0,
  });
  const entries = useMemo(() => {
    const map: IdMap<number> = {};
    for (const [id, e] of Object.entries(spotEntries as IdMap<{ avg_entry_price?: number }>)) if (typeof e?.avg_entry_price === 'number') map[Number(id)] = e.avg_entry_price;
    return map;
  }, [spotEntries]);
  const fetched = useMemo(() => keepAllowed((query.data?.pages ?? []).flatMap((p) => p.trades.map(storedTradeOf)), allowed as never, (x) => x.market_id), [query.data, allowed]);
  const rows = useMemo(
    () => tradeRows({ account: accountIndex, live, fetched, markets, spotAvgEntries: entries, filters, aggregate }) as TradeRowView[],
    [accountIndex, live, fetched, markets, entries, filters, aggregate],
  );
  const columns = useMemo(
    () =>
      [
        tradeHelper.accessor((r) => r.market.symbol, { id: 'market.symbol', header: t('market'), meta: { label: 'market' } }),
        tradeHelper.accessor('sideText', { id: 'sideDisplayText', header: t('side'), meta: { label: 'side' }, cell: (c) => <span className={c.row.original.isAsk ? 'text-down' : 'text-up'}>{t(c.getValue())}</span> }),
        tradeHelper.accessor((r) => r.trade.timestamp, { id: 'trade.timestamp', header: t('date'), ...DATE_TIME_COLUMN, meta: { label: 'date' }, cell: (c) => dateTimeText(c.getValue(), true) }),
        tradeHelper.accessor('quoteAmount', { id: 'quoteAmount', header: t('trade_value'), meta: { label: 'trade_value' }, cell: (c) => masked(hidePnl, formatValueOrSize(c.getValue(), false, c.row.original.market)) }),
        tradeHelper.accessor('baseAmount', { id: 'baseAmount', header: t('size'), meta: { label: 'size' }, cell: (c) => masked(hidePnl, formatDisplaySize(c.getValue(), c.row.original.market)) }),
        tradeHelper.accessor('price', { id: 'price', header: t('price'), meta: { label: 'price' }, cell: (c) => formatDisplayPrice(c.getValue(), c.row.original.market) }),
        tradeHelper.display({ id: 'closedPnl', header: t('closed_pnl'), meta: { label: 'closed_pnl' }, cell: (c) => <PnlCell row={c.row.original} hidden={hidePnl} shareable={allowActions} /> }),
        tradeHelper.display({
          id: 'fee',
          header: t('fee'),
          meta: { label: 'fee' },
          cell: (c) => {
            const f = c.row.original.fee;
            const title = f.integrator > 0 ? `Protocol Fee: ${f.protocol}\nIntegrator Fee: ${f.integrator}` : undefined;
            return <span title={title}>{feeText(f, c.row.original.market)}</span>;
          },
        }),
        tradeHelper.accessor('role', { id: 'role', header: t('role'), meta: { label: 'role' }, cell: (c) => t(c.getValue()) }),
        tradeHelper.accessor('typeText', {
          id: 'type',
          header: t('type'),
          meta: { label: 'type' },
          cell: (c) => <span title={c.row.original.typeExplanation ? t(c.row.original.typeExplanation, { tradeType: c.row.original.trade.type }) : undefined}>{t(c.getValue())}</span>,
        }),
        tradeHelper.display({
          id: 'explorer',
          header: t('explorer'),
          meta: { label: 'explorer' },
          cell: (c) => {
            const path = explorerPath(c.row.original.trade.tx_hash);
            return path ? (
              <a href={path} target="_blank" rel="noopener noreferrer" aria-label={t('explorer')} className="text-muted hover:text-ink">
                <Icon name="externalLink" className="h-3.5 w-3.5" />
              </a>
            ) : (
              '-'
            );
          },
        }),
      ] as ColumnDef<typeof kitTableFeatures, TradeRowView, any>[],
    [t, hidePnl, allowActions],
  );
  const { visibility } = useTableColumns('trade_history', columns, {});
  const shown = useMobileColumns(columns, MOBILE_SUMMARY.trade_history);
  const table = useTable({ features: kitTableFeatures, columns: shown, data: rows, getRowId: (r) => r.id, state: { columnVisibility: visibility } });
  const loading = liveLoading || query.isLoading;
  return (
    <TableState channel={channel} loading={loading} empty={rows.length === 0} zeroText="no_trade_history" illustration="history" ignoreFilters={unfiltered}>
      <AccountTableView table={table} isLoading={loading || channel === 'loading'} infiniteScrollQueryResult={query} dataTestId="trade-history-table" />
    </TableState>
  );
}
TradeHistoryTable.displayName = 'TradeHistoryTable';

type FundingRowView = FundingRow & KitRowFields;
const fundingHelper = createColumnHelper<typeof kitTableFeatures, FundingRowView>();

export interface FundingHistoryTableProps extends HistoryTableProps {
  /** pool pages: perps market ids to ask for (an empty list asks nothing) */
  marketIds?: readonly number[];
  /** pool pages: the pool's strategy index, whose markets are asked for */
  strategyIndex?: number | null;
  /** pool pages: a market search, applied 300 ms after typing */
  marketSearch?: string;
}

export function FundingHistoryTable({ accountIndex, unfiltered = false, marketIds: givenIds, strategyIndex, marketSearch = '' }: FundingHistoryTableProps) {
  const { t } = useTranslation();
  const markets = useAppState((s) => selectPerpsOrderBookMetas(s));
  const search = useDebouncedValue(marketSearch, MARKET_SEARCH_DEBOUNCE_MS);
  const searchedIds = useMemo(() => fundingMarketIds(Object.values(markets), strategyIndex ?? undefined, search), [markets, strategyIndex, search]);
  const marketIds = givenIds ?? searchedIds;
  const allowed = useAppState((s) => selectAllowedMarketIds(s));
  const filters = useEffectiveFilters(unfiltered);
  const channel = useAccountChannelState('account_all_positions_fe', accountIndex);
  useClearSpotMarketFilter();
  const params = useMemo(
    () => ({ account_index: accountIndex, limit: FUNDING_PAGE_SIZE, side: fundingSideParam(filters.side) as 'all' | 'long' | 'short', market_id: filters.marketId, ...(marketIds ? { market_ids: [...marketIds] } : {}) }),
    [accountIndex, filters.side, filters.marketId, marketIds],
  );
  const query = useInfiniteQuery({
    queryKey: ['fundingHistory', params],
    queryFn: async ({ pageParam }) => successful(await apiGroup('accountApi').positionFunding({ ...params, ...(pageParam ? { cursor: pageParam } : {}) })),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last) => last.next_cursor || undefined,
    retry: 1,
    enabled: accountIndex > 0 && (marketIds === undefined || marketIds.length > 0),
  });
  const rows = useMemo(
    () => fundingRows(keepAllowed((query.data?.pages ?? []).flatMap((p) => p.position_fundings), allowed as never, (f) => f.market_id), markets) as FundingRowView[],
    [query.data, allowed, markets],
  );
  const columns = useMemo(
    () =>
      [
        fundingHelper.accessor((r) => r.market.symbol, { id: 'market.symbol', header: t('market'), meta: { label: 'market' } }),
        fundingHelper.accessor('sideText', { id: 'sideDisplayText', header: t('side'), meta: { label: 'side' }, cell: (c) => <span className={c.getValue() === 'long' ? 'text-up' : 'text-down'}>{t(c.getValue())}</span> }),
        fundingHelper.accessor((r) => r.funding.timestamp, { id: 'funding.timestamp', header: t('date'), ...DATE_TIME_COLUMN, meta: { label: 'date' }, cell: (c) => dateTimeText(c.getValue(), true) }),
        fundingHelper.accessor('sizeCoin', { id: 'sizeCoin', header: t('position_size'), meta: { label: 'position_size' }, cell: (c) => formatDisplaySize(c.getValue(), c.row.original.market) }),
        fundingHelper.accessor('payment', { id: 'funding.change', header: t('payment'), meta: { label: 'payment' }, cell: (c) => <Tone tone={c.row.original.tone}>{c.getValue()}</Tone> }),
        fundingHelper.accessor('rate', { id: 'rate', header: t('rate'), meta: { label: 'rate' } }),
      ] as ColumnDef<typeof kitTableFeatures, FundingRowView, any>[],
    [t],
  );
  const { visibility } = useTableColumns('funding_history', columns, {});
  const shown = useMobileColumns(columns, MOBILE_SUMMARY.funding_history);
  const table = useTable({ features: kitTableFeatures, columns: shown, data: rows, getRowId: (r) => r.id, state: { columnVisibility: visibility } });
  const loading = query.isLoading;
  return (
    <TableState channel={channel} loading={loading} empty={rows.length === 0} zeroText="no_funding_history" illustration="history" ignoreFilters={unfiltered}>
      <AccountTableView table={table} isLoading={loading || channel === 'loading'} infiniteScrollQueryResult={query} dataTestId="funding-history-table" />
    </TableState>
  );
}
FundingHistoryTable.displayName = 'FundingHistoryTable';

// ---- transfers ------------------------------------------------------------------------------------

type TransferRowView = TransferRow & KitRowFields;
const transferHelper = createColumnHelper<typeof kitTableFeatures, TransferRowView>();

function NameCell({ name, address }: { name: NameText; address: string }) {
  const { t } = useTranslation();
  const text = 'key' in name ? t(name.key, name.values) : name.suffixKey ? `${name.text} (${t(name.suffixKey)})` : name.text;
  return (
    <button
      type="button"
      title={address}
      onClick={(e) => {
        e.stopPropagation();
        if (!address) return;
        void navigator.clipboard?.writeText(address).then(() => toastSuccess({ title: t('address_copied') }), () => undefined);
      }}
      className="max-w-[160px] truncate text-left hover:underline"
    >
      {text}
    </button>
  );
}

export interface TransferHistoryTableProps extends HistoryTableProps {
  /** a pool's panel: only transfers from or to the pool, staking and minting coloured */
  poolView?: boolean;
}

/** The account's transfers, newest first, fetched page by page and refreshed every 10 s while shown. */
export function TransferHistoryTable({ accountIndex, unfiltered = false, poolView = false }: TransferHistoryTableProps) {
  const { t } = useTranslation();
  const filters = useEffectiveFilters(unfiltered);
  const assets = useAppState((s) => selectAssetMetas(s));
  const system = useAppState((s) => s.systemConfig);
  const { mainAccount, subAccounts, publicPoolAccounts } = useAccountList();
  const types = filters.transferHistoryType && filters.transferHistoryType !== 'all' ? [filters.transferHistoryType] : undefined;
  const params = useMemo(() => ({ account_index: accountIndex, ...(types ? { type: types } : {}) }), [accountIndex, types?.[0]]); // eslint-disable-line react-hooks/exhaustive-deps
  const query = useInfiniteQuery({
    queryKey: ['transferHistory', params],
    queryFn: async ({ pageParam }) => successful(await apiGroup('transactionApi').transferHistory({ ...params, ...(pageParam ? { cursor: pageParam } : {}) } as never)),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last) => last.cursor || undefined,
    retry: 1,
    refetchInterval: TRANSFER_REFRESH_MS,
    enabled: accountIndex > 0,
  });
  const naming = useMemo<AccountNaming>(
    () => ({
      mainAccountIndex: mainAccount ? Number(mainAccount.index) : null,
      subAccountNames: Object.fromEntries(subAccounts.filter((a) => a.name).map((a) => [Number(a.index), a.name])),
      pools: Object.fromEntries(publicPoolAccounts.map((a) => [Number(a.index), { name: a.name || null, staking: Number(a.index) === system?.staking_pool_index }])),
      fundingFeeRebateAccountIndex: system?.funding_fee_rebate_account_index ?? null,
      marketMakerIncentiveAccountIndex: system?.market_maker_incentive_account_index ?? null,
      senders: buildSettings.transferSenders,
    }),
    [mainAccount, subAccounts, publicPoolAccounts, system],
  );
  const rows = useMemo(
    () => transferRows((query.data?.pages ?? []).map((p) => p.transfers), accountIndex, poolView, assets, USDC_ASSET_ID, naming) as TransferRowView[],
    [query.data, accountIndex, poolView, assets, naming],
  );
  const columns = useMemo(
    () =>
      [
        transferHelper.accessor((r) => r.transfer.timestamp, { id: 'timestamp', header: t('date'), ...DATE_TIME_COLUMN, meta: { label: 'date' }, cell: (c) => dateTimeText(c.getValue(), true) }),
        transferHelper.accessor('amount', {
          id: 'amount',
          header: t('amount'),
          meta: { label: 'amount' },
          cell: (c) => {
            const r = c.row.original;
            return r.asset.asset_id === USDC_ASSET_ID ? formatUsd(r.amount) : `${formatDisplaySize(r.amount, r.asset)} ${r.asset.symbol}`;
          },
        }),
        transferHelper.accessor('fee', { id: 'fee', header: t('fee'), meta: { label: 'fee' }, cell: (c) => (c.getValue() > 0 ? `${Math.round(c.getValue())} USDC` : '-') }),
        transferHelper.display({
          id: 'type',
          header: t('type'),
          meta: { label: 'type' },
          cell: (c) => {
            const r = c.row.original;
            const tone = poolView ? poolTransferTone(r.cls) : null;
            const label = r.typeOverride ? t(r.typeOverride) : typeof r.typeLabel === 'string' ? t(r.typeLabel) : `${t(r.typeLabel.from)} → ${t(r.typeLabel.to)}`;
            return <span className={tone === 'up' ? 'text-up' : tone === 'down' ? 'text-down' : undefined}>{label}</span>;
          },
        }),
        transferHelper.display({
          id: 'fromAccountL1',
          header: t('from_account'),
          meta: { label: 'from_account' },
          cell: (c) => {
            const r = c.row.original;
            return (
              <span className="flex items-center gap-1.5">
                <NameCell name={r.fromName} address={r.fromAddress} />
                {r.cls === 'transfer' && isProgramPayer(r.transfer.from_account_index, r.transfer.from_l1_address) && <ReferralProgramDocsLink />}
              </span>
            );
          },
        }),
        transferHelper.display({ id: 'toAccountL1', header: t('to_account'), meta: { label: 'to_account' }, cell: (c) => <NameCell name={c.row.original.toName} address={c.row.original.toAddress} /> }),
        transferHelper.display({
          id: 'explorer',
          header: t('explorer'),
          meta: { label: 'explorer' },
          cell: (c) => {
            const path = explorerPath(c.row.original.transfer.tx_hash);
            return path ? (
              <a href={path} target="_blank" rel="noopener noreferrer" className="text-muted hover:text-ink">
                <Icon name="explorer" className="h-3 w-3" />
              </a>
            ) : (
              '-'
            );
          },
        }),
      ] as ColumnDef<typeof kitTableFeatures, TransferRowView, any>[],
    [t, poolView],
  );
  const { visibility } = useTableColumns('transfer_history', columns, {});
  const shown = useMobileColumns(columns, MOBILE_SUMMARY.transfers);
  const table = useTable({ features: kitTableFeatures, columns: shown, data: rows, getRowId: (r) => r.id, state: { columnVisibility: visibility } });
  return (
    <TableState channel="ok" loading={query.isLoading} empty={rows.length === 0} zeroText="no_transfer_history" illustration="history" ignoreFilters={unfiltered}>
      <AccountTableView table={table} isLoading={query.isLoading} infiniteScrollQueryResult={query} dataTestId="transfer-history-table" />
    </TableState>
  );
}
TransferHistoryTable.displayName = 'TransferHistoryTable';
