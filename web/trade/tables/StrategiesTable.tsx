// The strategies table: client-side strategies of the account, their progress and actions.
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { createColumnHelper, useTable, type ColumnDef } from '@tanstack/react-table';
import { Analytics, Events } from '../../services/analytics';
import { selectActiveOrders, selectOrderBookMetas, useAppState, formatDisplayPrice, formatDisplaySize, formatPercent, clockLength } from '../../core/state';
import { applyColumnWidths, columnMeta, kitTableFeatures, type KitRowFields } from '../../ui/table/column_meta';
import { VirtualizedTable } from '../../ui/table/VirtualizedTable';
import { useNow, useTableColumns } from './hooks';
import { EXECUTION_STYLE_LABELS, MAKER_TAKER_V2_CUTOFF_MS, STATUS_TONES, STRATEGY_KIND_LABELS, abortFigures, strategyRows, type StrategyRow } from './model/strategies';
import type { AccountTableProps } from './OpenOrdersTable';
import { DATE_TIME_COLUMN, TableState, Tone, dateTimeText } from './TableChrome';
import { marketPath, navigateTo, useStrategyPort } from './ports';

export const STOPPED_BY_USER = 'Stopped by user';

type RowView = StrategyRow & KitRowFields;
const helper = createColumnHelper<typeof kitTableFeatures, RowView>();

const share = (v: number | undefined) => (v === undefined ? '—' : formatPercent(v, 2, 2));

/** The time to a running strategy's next step; it ticks on its own so the table's columns stay put. */
function NextActionCell({ at }: { at: number }) {
  const now = useNow(1000);
  return <>{clockLength(Math.max(0, (at - now) / 1000))}</>;
}

export function StrategiesTable({ accountIndex, allowActions, onCancelOrders }: AccountTableProps & { onCancelOrders?: (row: StrategyRow) => void }) {
  const { t } = useTranslation();
  const strategies = useStrategyPort((s) => s.strategies);
  const resumed = useStrategyPort((s) => s.resumeStatus === 'done');
  const manager = useStrategyPort((s) => s.manager);
  const args = useMemo(() => ({ accountIndex }), [accountIndex]);
  const markets = useAppState((s) => selectOrderBookMetas(s));
  const activeOrders = useAppState((s) => selectActiveOrders(s, args));
  const currentMarketId = useAppState((s) => s.currentMarketId);
  const rows = useMemo(() => strategyRows(strategies, accountIndex, markets, activeOrders), [strategies, accountIndex, markets, activeOrders]);
  const running = rows.filter((r) => r.record.progress.status === 'running');
  const wideActions = rows.some((r) => r.record.progress.status !== 'running' && r.openOrders.length > 0);

  const columns = useMemo(
    () =>
      [
        helper.accessor((r) => r.record.kind, { id: 'type', header: t('type'), meta: { label: 'type' }, cell: (c) => t(STRATEGY_KIND_LABELS[c.row.original.record.kind]) }),
        helper.accessor((r) => r.record.createdAt, { id: 'date', header: t('date'), ...DATE_TIME_COLUMN, meta: { label: 'date' }, cell: (c) => dateTimeText(c.getValue(), true) }),
        helper.accessor((r) => r.market?.symbol ?? String(r.record.config.marketId), { id: 'market', header: t('market'), meta: { label: 'market' } }),
        helper.display({
          id: 'side',
          header: t('side'),
          meta: { label: 'side' },
          cell: (c) => {
            const r = c.row.original.record;
            const side = t(r.config.isAsk ? 'sell' : 'buy');
            const style = r.kind === 'advanced-twap' ? ` · ${t(EXECUTION_STYLE_LABELS[r.config.executionStyle ?? 'aggressive'] ?? 'twap_execution_aggressive')}` : '';
            return <span className={r.config.isAsk ? 'text-down' : 'text-up'}>{side + style}</span>;
          },
        }),
        helper.accessor((r) => r.record.config.reduceOnly, { id: 'reduce_only', header: t('reduce_only'), meta: { label: 'reduce_only' }, cell: (c) => t(c.getValue() ? 'yes' : 'no') }),
        helper.accessor('totalBase', { id: 'total', header: t('total'), meta: { label: 'total' }, cell: (c) => formatDisplaySize(c.getValue(), c.row.original.market) }),
        helper.accessor('filledBase', { id: 'filled', header: t('filled'), meta: { label: 'filled' }, cell: (c) => formatDisplaySize(c.getValue(), c.row.original.market) }),
        helper.accessor((r) => r.averageFill ?? 0, { id: 'average', header: t('average'), meta: { label: 'average' }, cell: (c) => (c.row.original.averageFill === null ? '—' : formatDisplayPrice(c.row.original.averageFill, c.row.original.market)) }),
        ...(['maker', 'taker'] as const).map((side) =>
          helper.display({
            id: side,
            header: t(side),
            meta: { label: side },
            cell: (c) => {
              const r = c.row.original;
              const p = r.record.progress;
              const amount = side === 'maker' ? p.makerBaseAmountV2 : p.takerBaseAmountV2;
              const title = r.record.createdAt >= MAKER_TAKER_V2_CUTOFF_MS && amount !== undefined ? formatDisplaySize(amount, r.market) : undefined;
              return <span title={title}>{share(r.shares?.[side])}</span>;
            },
          }),
        ),
        helper.accessor((r) => r.completion ?? 0, { id: 'completion', header: t('progress'), meta: { label: 'progress' }, cell: (c) => (c.row.original.completion === null ? '—' : formatPercent(c.row.original.completion, 0, 2)) }),
        helper.display({
          id: 'next',
          header: t('next'),
          meta: { label: 'next' },
          cell: (c) => {
            const p = c.row.original.record.progress;
            return p.status === 'running' && p.nextActionAt !== null ? <NextActionCell at={p.nextActionAt} /> : '—';
          },
        }),
        helper.accessor((r) => r.record.progress.status, {
          id: 'status',
          header: t('status'),
          meta: { label: 'status' },
          cell: (c) => (
            <span title={c.row.original.record.progress.reason}>
              <Tone tone={STATUS_TONES[c.row.original.record.progress.status]}>{t(c.row.original.record.progress.status)}</Tone>
            </span>
          ),
        }),
        helper.display({
          id: 'actions',
          header: () =>
            allowActions && running.length > 0 ? (
              <button
                type="button"
                data-testid="abort-all-strategies"
                disabled={!resumed}
                title={resumed ? undefined : t('strategies_still_loading')}
                onClick={() => {
                  Analytics.track(Events.STRATEGY_ABORT_ALL_CLICKED, { count: running.length });
                  for (const r of running) manager.stop(r.id, STOPPED_BY_USER);
                }}
                className="text-sm text-down disabled:opacity-50"
              >
                {t('abort_all')}
              </button>
            ) : null,
          size: wideActions ? 180 : 100,
          meta: { ...columnMeta.pinnedEnd, locked: true },
          cell: (c) => {
            if (!allowActions) return null;
            const r = c.row.original;
            if (r.record.progress.status === 'running') {
              return (
                <button
                  type="button"
                  data-testid="abort-strategy"
                  disabled={!resumed}
                  title={resumed ? undefined : t('strategies_still_loading')}
                  onClick={(e) => {
                    e.stopPropagation();
                    Analytics.track(Events.STRATEGY_ABORT_CLICKED, abortFigures(r.record));
                    manager.stop(r.id, STOPPED_BY_USER);
                  }}
                  className="text-sm text-down disabled:opacity-50"
                >
                  {t('abort')}
                </button>
              );
            }
            return (
              <span className="flex items-center gap-2">
                {r.openOrders.length > 0 && onCancelOrders && (
                  <button type="button" data-testid="cancel-strategy-orders" onClick={(e) => (e.stopPropagation(), onCancelOrders(r))} className="text-sm">
                    {t('cancel_orders')}
                  </button>
                )}
                <button
                  type="button"
                  data-testid="remove-strategy"
                  onClick={(e) => {
                    e.stopPropagation();
                    Analytics.track(Events.STRATEGY_REMOVED, { kind: r.record.kind, status: r.record.progress.status });
                    manager.remove(r.id);
                  }}
                  className="text-sm text-muted"
                >
                  {t('remove')}
                </button>
              </span>
            );
          },
        }),
      ] as ColumnDef<typeof kitTableFeatures, RowView, any>[],
    [t, allowActions, running, resumed, manager, wideActions, onCancelOrders],
  );
  const { visibility } = useTableColumns('strategies', columns, {});
  const data = useMemo(
    () =>
      rows.map((r) => ({
        ...r,
        onRowClick:
          r.market && r.market.market_id !== currentMarketId
            ? () => {
                Analytics.track(Events.MARKET_SELECTED, { market_id: r.market!.market_id, symbol: r.market!.symbol, source: 'strategies_table' });
                navigateTo(marketPath(r.market!.symbol));
              }
            : undefined,
      })),
    [rows, currentMarketId],
  );
  const sized = useMemo(() => applyColumnWidths(columns, {}), [columns]);
  const table = useTable({ features: kitTableFeatures, columns: sized, data, getRowId: (r) => r.id, state: { columnVisibility: visibility } });
  return (
    <TableState channel="ok" loading={false} empty={rows.length === 0} zeroText="empty_strategies_description" ignoreFilters>
      <VirtualizedTable table={table} dataTestId="strategies-table" height="100%" containerClassName="flex-1" />
    </TableState>
  );
}
StrategiesTable.displayName = 'StrategiesTable';
