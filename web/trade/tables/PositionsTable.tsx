// The positions and balances tables.
import { useEffect, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { createColumnHelper, useTable, type ColumnDef } from '@tanstack/react-table';
import { create } from 'zustand';
import { Analytics, Events } from '../../services/analytics';
import {
  selectActiveOrders,
  selectAssetBalancesList,
  selectAssetBalancesLoading,
  selectCrossTotalAccountValue,
  selectLiqPrices,
  selectPerpsOrderBookMetas,
  selectPositions,
  selectPositionsLoading,
  selectPositionsMarkPrices,
  selectPositionsMidPrices,
  selectRwaCoins,
  useAppState,
  formatDisplayPrice,
  formatDisplaySize,
  formatPercent,
  formatUsd,
  USDC_ASSET_ID,
  TRADING_MODE_UNIFIED,
  SpotPerpsRoute,
  type AssetBalanceRow,
} from '../../core/state';
import { useViewport } from '../../ui/components/hooks';
import { Icon } from '../../ui/icons/Icon';
import { columnMeta, kitTableFeatures, type KitRowFields } from '../../ui/table/column_meta';
import { useAccountChannelState, usePositionPriceCaps, useStoredSorting, useTableColumns } from './hooks';
import { actionsColumnWidth, liqPriceWithinCap, positionRows, tpSlCellShowsPrices, tpSlColumnSize, type PositionRow } from './model/positions';
import { useTableSelectionState } from '../../services/tables/selection';
import { SelectAllHeader, SelectCell, SelectionIdsContext, SelectionToolbar, useRowSelection, type AccountTableProps } from './OpenOrdersTable';
import { AccountTableView, ShareButton, TableState, Tone, masked, signTone, useMobileColumns } from './TableChrome';
import { MOBILE_SUMMARY } from './model/mobile';
import { positionCard, spotBalanceCard } from './model/share_cards';
import { ltvText } from './model/percent_cells';
import { marketPath, navigateTo, positionTableActions as actions } from './ports';
import { showCloseAllPositionsModal } from './actions/CloseAllPositionsModal';
import { openModifyMargin } from './actions/ModifyMarginDialog';
import { BalanceActions } from './actions/AccountSettings';
import { selectAssetMetas } from '../../core/state';

type PositionRowView = PositionRow & KitRowFields;
type BalanceRowView = AssetBalanceRow & KitRowFields & { id: string };


const helper = createColumnHelper<typeof kitTableFeatures, PositionRowView>();

export interface PositionsTableProps extends AccountTableProps {
  isPool?: boolean;
}

export function PositionsTable({ accountIndex, allowActions, isPool = false }: PositionsTableProps) {
  const { t } = useTranslation();
  const { isMobile } = useViewport();
  const args = useMemo(() => ({ accountIndex }), [accountIndex]);
  const positions = useAppState((s) => selectPositions(s, args));
  const markets = useAppState((s) => selectPerpsOrderBookMetas(s));
  const marks = useAppState((s) => selectPositionsMarkPrices(s, args));
  const mids = useAppState((s) => selectPositionsMidPrices(s, args));
  const rwaCoins = useAppState((s) => selectRwaCoins(s));
  const liqPrices = useAppState((s) => selectLiqPrices(s, args));
  const crossAccountValue = useAppState((s) => selectCrossTotalAccountValue(s, args));
  const activeOrders = useAppState((s) => selectActiveOrders(s, args));
  const loading = useAppState((s) => selectPositionsLoading(s, args));
  const filterSide = useAppState((s) => s.tableFilters.side);
  const side = isPool ? 'all' : filterSide;
  const currentMarketId = useAppState((s) => s.currentMarketId);
  const hidePnl = useAppState((s) => s.preferences.hidePnl) && !isPool;
  const hideSize = useAppState((s) => s.preferences.hidePositionSize) && !isPool;
  const showBadge = useAppState((s) => s.preferences.showDirectionBadge) && !isPool;
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const caps = usePositionPriceCaps(positions !== undefined && Object.keys(positions).length > 0);
  const channel = useAccountChannelState('account_all_positions_fe', accountIndex);

  const rows = useMemo(
    () => positionRows({ positions, markets, marks, mids, rwaCoins, liqPrices, crossAccountValue, activeOrders, side, currentMarketId }) as PositionRowView[],
    [positions, markets, marks, mids, rwaCoins, liqPrices, crossAccountValue, activeOrders, side, currentMarketId],
  );
  const ids = useMemo(() => rows.map((r) => r.id), [rows]);
  const { selecting, rows: selected } = useRowSelection('positions', ids);
  useEffect(() => {
    setPreviewOrder(rows.map((r) => r.position.market_id));
  }, [rows]);
  const allCross = rows.every((r) => !r.showMarginMode);
  const tpSlWidth = tpSlColumnSize(rows);

  // The columns are rebuilt only when what they show changes, not on every price: a new column set
  // gives every cell a new renderer, which React mounts afresh (a click in flight would be lost).
  const columns = useMemo(
    () =>
      [
        helper.display({ id: 'select', header: () => <SelectAllHeader />, size: 32, meta: { ...columnMeta.fixed, locked: true }, cell: (c) => <SelectCell id={c.row.original.id} /> }),
        helper.accessor((r) => r.market.symbol, {
          id: 'marketSymbol',
          header: t('market'),
          size: isMobile ? 120 : showBadge ? 140 : 105,
          meta: { ...columnMeta.fixed, label: 'market' },
          cell: (c) => (
            <span className={`flex items-center gap-1 ${c.row.original.isLong ? 'text-up' : 'text-down'}`}>
              {c.getValue()}
              <span className="text-2xs text-muted">{Math.round(c.row.original.maxLeverage)}x</span>
              {showBadge && <span className="rounded-control bg-fill px-1 text-2xs">{t(c.row.original.isLong ? 'long' : 'short')}</span>}
            </span>
          ),
        }),
        helper.accessor('sizeCoin', { id: 'sizeCoin', header: t('size'), sortDescFirst: true, meta: { label: 'size' }, cell: (c) => masked(hideSize, formatDisplaySize(c.getValue(), c.row.original.market)) }),
        helper.accessor('sizeUsd', { id: 'sizeUsd', header: t('value'), sortDescFirst: true, meta: { label: 'value' }, cell: (c) => masked(hideSize, formatUsd(c.getValue())) }),
        helper.accessor((r) => r.position.avg_entry_price, { id: 'avgEntryPrice', header: t('entry_price'), meta: { label: 'entry_price' }, cell: (c) => formatDisplayPrice(c.getValue(), c.row.original.market) }),
        helper.accessor('markPrice', { id: 'markPrice', header: t('mark_price'), meta: { label: 'mark_price' }, cell: (c) => formatDisplayPrice(c.getValue(), c.row.original.market) }),
        helper.accessor((r) => r.liquidationPrice ?? undefined, {
          id: 'liquidationPrice',
          header: t('liq_price'),
          sortUndefined: 'last',
          meta: { label: 'liq_price' },
          cell: (c) => {
            const row = c.row.original;
            if (row.liquidationPrice === null) return t('n_a');
            const band = liqPriceWithinCap(row.liquidationPrice, caps[row.market.symbol]);
            const text = formatDisplayPrice(row.liquidationPrice, row.market);
            if (!band) return text;
            return (
              <span data-testid="liquidation-price-within-cap" className="flex items-center gap-1 text-warn" title={t('liq_price_reachable_while_closed', { lower: formatDisplayPrice(band.lower, row.market), upper: formatDisplayPrice(band.upper, row.market) })}>
                <Icon name="warning" className="h-3 w-3" />
                {text}
              </span>
            );
          },
        }),
        helper.accessor('unrealizedPnl', {
          id: 'unrealizedPnl',
          header: t('unrealized_pnl_title'),
          // "-$12,345.67 (-123.45%)" and the share button: shrunk below this, the figure ran under
          // the next cell, which then covered the button
          size: 190,
          minSize: 180,
          sortDescFirst: true,
          meta: { label: 'unrealized_pnl_title' },
          cell: (c) => {
            const row = c.row.original;
            const text = masked(hidePnl, `${formatUsd(row.unrealizedPnl)} (${formatPercent(row.unrealizedPnlPercentage)})`);
            return (
              <span className="flex items-center gap-1" title={t('unrealized_pnl_explanation_mid')}>
                <Tone tone={hidePnl ? 'neutral' : signTone(row.unrealizedPnl)}>{text}</Tone>
                {exists && !isPool && <ShareButton card={positionCard(row)} event={Events.PNL_POSITION_SHARE_CLICKED} properties={{ market: row.market.symbol }} />}
              </span>
            );
          },
        }),
        helper.accessor('margin', {
          id: 'margin',
          header: t('margin'),
          size: allCross ? 80 : 110,
          sortDescFirst: true,
          meta: { ...columnMeta.fixed, label: 'margin' },
          cell: (c) => (
            <span className="flex items-center gap-1">
              {masked(hidePnl, formatUsd(c.getValue()))}
              {c.row.original.showMarginMode && (
                <span className="rounded-control bg-fill px-1 text-2xs" title={t(c.row.original.position.margin_mode === 0 ? 'cross' : 'isolated')}>
                  {c.row.original.position.margin_mode === 0 ? 'C' : 'I'}
                </span>
              )}
              {allowActions && !isPool && c.row.original.position.margin_mode !== 0 && (
                <button
                  type="button"
                  data-testid="modify-margin-position-button"
                  title={t('modify_margin')}
                  aria-label={t('modify_margin')}
                  onClick={(e) => (e.stopPropagation(), openModifyMargin(c.row.original.market.market_id))}
                  className="text-muted hover:text-ink"
                >
                  <Icon name="edit" className="h-3 w-3" />
                </button>
              )}
            </span>
          ),
        }),
        helper.accessor('funding', { id: 'funding', header: t('funding'), sortDescFirst: true, meta: { label: 'funding' }, cell: (c) => <Tone tone={signTone(c.getValue())}>{formatUsd(c.getValue())}</Tone> }),
        helper.display({
          id: 'desktopTpsl',
          header: t('tp_sl'),
          size: tpSlWidth,
          meta: { ...columnMeta.fixed, label: 'tp_sl' },
          cell: (c) => {
            const row = c.row.original;
            const edit = !isPool && allowActions && (
              <button type="button" data-testid="modify-sltp-button" aria-label={t('tp_sl')} onClick={(e) => (e.stopPropagation(), actions.modifyPosition(row.market.market_id, row.market.symbol))} className="text-muted hover:text-ink">
                <Icon name="edit" className="h-3 w-3" />
              </button>
            );
            if (!tpSlCellShowsPrices(row, isPool)) {
              return (
                <span className="flex items-center gap-1">
                  <button type="button" className="text-accent" onClick={(e) => (e.stopPropagation(), useAccountTablesTab.setState({ tab: 'open_orders' }))}>
                    {t('view_orders')}
                  </button>
                  {edit}
                </span>
              );
            }
            const price = (o: typeof row.positionTiedTpOrder) => (o ? formatDisplayPrice(o.trigger_price, row.market) : '__');
            return (
              <span className="flex items-center gap-1">
                {price(row.positionTiedTpOrder)} / {price(row.positionTiedSlOrder)}
                {edit}
              </span>
            );
          },
        }),
        helper.display({
          id: 'desktopActions',
          header: '',
          size: actionsColumnWidth(selecting, side),
          meta: { ...columnMeta.pinnedEnd, locked: true },
          cell: (c) => {
            const row = c.row.original;
            if (!allowActions) return null;
            return (
              <span className="flex items-center gap-1">
                <button
                  type="button"
                  data-testid="reverse-position-button"
                  title={t('reverse_position')}
                  aria-label={t('reverse_position')}
                  onClick={(e) => {
                    e.stopPropagation();
                    Analytics.track(Events.REVERSE_POSITION_BUTTON_CLICKED, { marketId: row.market.market_id, positionSize: row.sizeCoin, positionSide: row.isLong ? 'long' : 'short', reverseSize: 2 * row.sizeCoin });
                    actions.reversePosition(row.market.market_id, row.market.symbol);
                  }}
                  className="flex h-6 w-6 items-center justify-center rounded-control text-muted hover:bg-fill hover:text-ink"
                >
                  <Icon name="reverse" className="h-3.5 w-3.5" />
                </button>
                <button
                  type="button"
                  data-testid="close-position-button"
                  title={t('close_position')}
                  onClick={(e) => {
                    e.stopPropagation();
                    actions.closePosition(row.market.market_id, row.market.symbol);
                  }}
                  className="h-6 rounded-control px-2 text-sm hover:bg-fill"
                >
                  {t('close')}
                </button>
              </span>
            );
          },
        }),
      ] as ColumnDef<typeof kitTableFeatures, PositionRowView, any>[],
    [t, isMobile, showBadge, hideSize, hidePnl, caps, exists, isPool, allCross, tpSlWidth, allowActions, selecting, side],
  );
  const { visibility } = useTableColumns('positions', columns, { select: selecting, desktopActions: allowActions }, isPool);
  const { sorting, onSortingChange } = useStoredSorting(isPool ? 'tableSortingPositionsPools' : 'tableSortingPositionsPortfolio', columns);
  const data = useMemo(
    () =>
      rows.map((r) => ({
        ...r,
        onRowClick: !isMobile && !r.isCurrentMarket ? () => navigateTo(marketPath(r.market.symbol)) : undefined,
        rowClassName: selected[r.id] || r.isCurrentMarket ? 'bg-fill' : undefined,
      })),
    [rows, isMobile, selected],
  );
  const shown = useMobileColumns(columns, MOBILE_SUMMARY.positions);
  const table = useTable({ features: kitTableFeatures, columns: shown, data, getRowId: (r) => r.id, state: { sorting, columnVisibility: visibility }, onSortingChange, enableSortingRemoval: false });
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      {allowActions && !isPool && (
        <div className="flex h-7 items-center justify-end gap-2 px-2">
          {!selecting && rows.length > 0 && (
            <button type="button" data-testid="close-all-positions-button" onClick={openCloseAll} className="h-6 rounded-control px-2 text-sm text-down hover:bg-fill">
              {t(side === 'bids' ? 'close_longs' : side === 'asks' ? 'close_shorts' : 'close_all')}
            </button>
          )}
          <SelectionToolbar table="positions" count={Object.keys(selected).length} actLabel={t('close')} onAct={openCloseAll} />
        </div>
      )}
      <TableState channel={channel} loading={loading} empty={rows.length === 0} zeroText="no_open_positions" illustration="positions" ignoreFilters={isPool}>
        <SelectionIdsContext.Provider value={ids}>
          <AccountTableView table={table} isLoading={loading || channel === 'loading'} dataTestId="positions-table" />
        </SelectionIdsContext.Provider>
      </TableState>
    </div>
  );
}
PositionsTable.displayName = 'PositionsTable';

/** The close-all button: the table's order is already kept in the preview order. */
function openCloseAll(): void {
  showCloseAllPositionsModal();
}

/** Keeps the store's preview order equal to the order the table shows (no write when unchanged). */
function setPreviewOrder(order: number[]): void {
  const current = useTableSelectionState.getState().positionPreviewOrder;
  if (current.length === order.length && current.every((id, i) => id === order[i])) return;
  useTableSelectionState.getState().setPositionPreviewOrder(order);
}

/** The selected tab of the trade page's tables (a TP/SL cell may switch it). */
export const useAccountTablesTab = create<{ tab: string | null }>()(() => ({ tab: null }));

const balanceHelper = createColumnHelper<typeof kitTableFeatures, BalanceRowView>();

export function BalancesTable({ accountIndex, allowActions, isPool = false }: PositionsTableProps) {
  const { t } = useTranslation();
  const { isMobile } = useViewport();
  const args = useMemo(() => ({ accountIndex }), [accountIndex]);
  const list = useAppState((s) => selectAssetBalancesList(s, args));
  const loading = useAppState((s) => selectAssetBalancesLoading(s, args));
  const mode = useAppState((s) => s.accountTradingMode);
  const currentMarketId = useAppState((s) => s.currentMarketId);
  const hidePnl = useAppState((s) => s.preferences.hidePnl) && !isPool;
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const channel = useAccountChannelState('account_all_assets', accountIndex);
  const unified = mode === TRADING_MODE_UNIFIED;
  const assetMetas = useAppState((s) => selectAssetMetas(s));
  const showActions = allowActions && !isPool && unified && Object.values(assetMetas).some((a) => a.asset_id !== USDC_ASSET_ID && a.margin_mode === 'enabled');
  const rows = useMemo(() => list.map((r) => ({ ...r, id: String(r.asset.asset_id) })) as BalanceRowView[], [list]);
  const columns = useMemo(
    () =>
      [
        balanceHelper.accessor((r) => r.asset.symbol, { id: 'asset.symbol', header: t('asset'), meta: { label: 'asset' } }),
        balanceHelper.accessor('totalBalance', { id: 'totalBalance', header: t('total_balance'), sortDescFirst: true, meta: { label: 'total_balance' }, cell: (c) => `${formatDisplaySize(c.getValue(), c.row.original.asset)} ${c.row.original.asset.symbol}` }),
        balanceHelper.accessor((r) => r.indexPrice ?? 0, { id: 'indexPrice', header: t('index_price'), meta: { label: 'index_price' }, cell: (c) => (c.row.original.indexPrice === null ? '-' : formatUsd(c.row.original.indexPrice)) }),
        balanceHelper.accessor((r) => Number(r.asset.loan_to_value ?? 0), { id: 'ltv', header: t('ltv'), meta: { label: 'ltv' }, cell: (c) => ltvText(c.row.original.asset.loan_to_value, c.row.original.accountAssetMarginMode === 'enabled') }),
        balanceHelper.accessor('balance', { id: 'balance', header: t('balance'), sortDescFirst: true, meta: { label: 'balance' }, cell: (c) => formatDisplaySize(c.getValue(), c.row.original.asset) }),
        balanceHelper.accessor('marginBalance', {
          id: 'margin_balance',
          header: t('margin_balance'),
          sortDescFirst: true,
          meta: { label: 'margin_balance' },
          cell: (c) => {
            const r = c.row.original;
            if (r.asset.asset_id === USDC_ASSET_ID) return `${formatUsd(r.marginBalance)} ${r.asset.symbol}`;
            if (r.accountAssetMarginMode === 'disabled') return '-';
            return `${formatDisplaySize(r.marginBalance, r.asset)} ${r.asset.symbol}`;
          },
        }),
        balanceHelper.accessor('availableBalance', { id: 'availableBalance', header: t('available_balance_title'), sortDescFirst: true, meta: { label: 'available_balance_title' }, cell: (c) => formatDisplaySize(c.getValue(), c.row.original.asset) }),
        balanceHelper.accessor((r) => r.pnl ?? 0, {
          id: 'pnl',
          header: t('pnl'),
          sortDescFirst: true,
          meta: { label: 'pnl' },
          cell: (c) => {
            const r = c.row.original;
            if (r.asset.asset_id === USDC_ASSET_ID || r.pnl === null) return '-';
            const card = exists && !isPool ? spotBalanceCard(r) : null;
            return (
              <span className="flex items-center gap-1">
                <Tone tone={hidePnl ? 'neutral' : signTone(r.pnl)}>{masked(hidePnl, `${formatUsd(r.pnl)} (${formatPercent(r.gainLossRatio ?? 0)})`)}</Tone>
                {card && <ShareButton card={card} event={Events.PNL_ASSET_ROW_SHARE_CLICKED} properties={{ asset: r.asset.symbol }} />}
              </span>
            );
          },
        }),
        balanceHelper.accessor((r) => r.sizeUsd ?? 0, { id: 'sizeUsd', header: t('usdc_value'), sortDescFirst: true, meta: { label: 'usdc_value' }, cell: (c) => (c.row.original.sizeUsd === null ? '-' : formatUsd(c.row.original.sizeUsd)) }),
        balanceHelper.display({
          id: 'desktopActions',
          header: '',
          size: 150,
          meta: { ...columnMeta.pinnedEnd, locked: true },
          cell: (c) => (
            <BalanceActions accountIndex={accountIndex} assetId={c.row.original.asset.asset_id} total={c.row.original.totalBalance} marginMode={c.row.original.accountAssetMarginMode} />
          ),
        }),
      ] as ColumnDef<typeof kitTableFeatures, BalanceRowView, any>[],
    [t, hidePnl, accountIndex, exists, isPool],
  );
  const { visibility } = useTableColumns('assets', columns, { ltv: unified, balance: !unified, desktopActions: showActions }, isPool);
  const { sorting, onSortingChange } = useStoredSorting(isPool ? 'tableSortingAssetsPools' : 'tableSortingAssetsPortfolio', columns);
  const data = useMemo(
    () =>
      rows.map((r) => {
        let onRowClick: (() => void) | undefined;
        if (!isMobile && allowActions) {
          if (r.asset.asset_id === USDC_ASSET_ID && !unified) onRowClick = () => useAppState.setState({ showSpotPerpsTransferModal: true, spotPerpsTransferModalFrom: SpotPerpsRoute.Spot });
          else if (r.market && r.market.market_id !== currentMarketId) onRowClick = () => navigateTo(marketPath(r.market!.symbol));
        }
        return { ...r, onRowClick };
      }),
    [rows, isMobile, allowActions, unified, currentMarketId],
  );
  const shown = useMobileColumns(columns, MOBILE_SUMMARY.assets);
  const table = useTable({ features: kitTableFeatures, columns: shown, data, getRowId: (r) => r.id, state: { sorting, columnVisibility: visibility }, onSortingChange, enableSortingRemoval: false });
  return (
    <TableState channel={channel} loading={loading} empty={rows.length === 0} zeroText="no_balances" ignoreFilters>
      <AccountTableView table={table} isLoading={loading || channel === 'loading'} dataTestId="assets-table" />
    </TableState>
  );
}
BalancesTable.displayName = 'BalancesTable';
