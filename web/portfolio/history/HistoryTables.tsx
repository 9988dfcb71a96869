// The portfolio's own history tables: deposits, withdrawals, liquidations and pool holdings.
import { useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Popover } from 'radix-ui';
import type Decimal from 'decimal.js';
import { useInfiniteQuery, useQuery } from '@tanstack/react-query';
import { createColumnHelper, useTable, type ColumnDef, type RowData } from '@tanstack/react-table';
import { apiGroup, selectAssetMetas, selectOrderBookMetas, successful, useAppState, formatUsd, type IdMap } from '../../core/state';
import { depositNetworks } from '../../core/state/constants/chains';
import { useAccountList } from '../../core/state/data_hooks';
import { kitTableFeatures } from '../../ui/table/column_meta';
import { VirtualizedTable } from '../../ui/table/VirtualizedTable';
import { useViewport } from '../../ui/components/hooks';
import { TableState, dateTimeText } from '../../trade';
import { useTableColumns } from '../../trade';
import { marketPath, navigateTo } from '../../trade';
import type { DepositRecord, WithdrawalRecord } from '../../core/rest';
import {
  HISTORY_REFRESH_MS,
  LIQUIDATION_PAGE_SIZE,
  PENDING_BALANCE_REFRESH_MS,
  CHECKOUT_TRANSFERS_PAGE,
  CHECKOUT_TRANSFERS_SPAN_MS,
  checkoutDestinationOf,
  checkoutDestinations,
  isCheckoutId,
  POOL_PAGE_SIZE,
  POOL_REFRESH_MS,
  STATUS_TEXT,
  STATUS_TONE,
  USDC_ASSET,
  WITHDRAW_TYPE_LABEL,
  displayStatuses,
  equityTone,
  liquidationRow,
  nextCursor,
  pendingUnlockTotal,
  poolHoldingRow,
  txLink,
  type DisplayStatus,
  type LinkBases,
  type LiquidatedAsset,
  type LiquidatedPosition,
  type LiquidationRecord,
  type LiquidationRow,
  type PoolHoldingRow,
  type TxLink,
} from './model';
import { usePendingBalances } from '../../wallet';
import { openWithdrawDialog } from '../../wallet';
import { checkoutKit } from '../../wallet';
import { buildSettings } from '../../services/build_settings';
import { isMainNetwork, isPexaEdition } from '../../core/editions/edition';

interface Props {
  accountIndex: number;
}

type AnyColumns<Row extends RowData> = ColumnDef<typeof kitTableFeatures, Row, any>[];

function StatusCell({ status, onClaim }: { status: DisplayStatus; onClaim?: () => void }) {
  const { t } = useTranslation();
  const tone = STATUS_TONE[status];
  const cls = tone === 'up' ? 'text-up' : tone === 'down' ? 'text-down' : 'text-warn';
  const text = t(status, STATUS_TEXT[status]);
  if (status === 'claimable' && onClaim) {
    return (
      <button type="button" data-testid="withdrawal-claimable" className={`${cls} underline`} onClick={onClaim}>
        {text}
      </button>
    );
  }
  return <span className={cls}>{text}</span>;
}

function LinkCell({ link }: { link: TxLink | null }) {
  if (!link) return <>-</>;
  return link.href ? (
    <a href={link.href} target="_blank" rel="noopener noreferrer" className="text-muted underline hover:text-ink">
      {link.text}
    </a>
  ) : (
    <span className="text-muted">{link.text}</span>
  );
}

function useLinkBases(): LinkBases {
  return useMemo(() => {
    const nets = depositNetworks();
    const of = (key: string) => nets.find((n) => n.chainKey === key)?.blockExplorer ?? null;
    return { byChain: Object.fromEntries(nets.map((n) => [n.chainId, n.blockExplorer])), ethereum: of('ethereum'), arbitrum: of('arbitrum') };
  }, []);
}

function amountText(amount: string, assetId: number, assets: IdMap<{ symbol: string; decimals?: number }>): string | null {
  const asset = assets[assetId];
  if (!asset) return null;
  const n = Number(amount);
  return assetId === USDC_ASSET ? `${formatUsd(n, { currency: false })} USDC` : `${n.toLocaleString('en-US', { maximumFractionDigits: asset.decimals ?? 6 })} ${asset.symbol}`;
}

// ---- deposits and withdrawals ----------------------------------------------------------------

interface FundsRow {
  id: string;
  timestamp: number;
  amount: string;
  assetId: number;
  status: DisplayStatus;
  typeKey?: string;
  link: TxLink | null;
}

const fundsHelper = createColumnHelper<typeof kitTableFeatures, FundsRow>();

function useFundsColumns(withType: boolean, onClaim?: () => void): AnyColumns<FundsRow> {
  const { t } = useTranslation();
  const assets = useAppState((s) => selectAssetMetas(s)) as IdMap<{ symbol: string; decimals?: number }>;
  return useMemo(
    () =>
      [
        fundsHelper.accessor('timestamp', { id: 'date', header: t('date'), meta: { label: 'date' }, cell: (c) => dateTimeText(c.getValue(), true) }),
        fundsHelper.display({ id: 'amount', header: t('amount'), meta: { label: 'amount' }, cell: (c) => amountText(c.row.original.amount, c.row.original.assetId, assets) ?? '-' }),
        ...(withType ? [fundsHelper.display({ id: 'type', header: t('type'), meta: { label: 'type' }, cell: (c) => (c.row.original.typeKey ? t(c.row.original.typeKey) : '-') })] : []),
        fundsHelper.display({ id: 'status', header: t('status'), meta: { label: 'status' }, cell: (c) => <StatusCell status={c.row.original.status} onClaim={onClaim} /> }),
        fundsHelper.display({ id: 'transaction', header: t('transaction'), meta: { label: 'transaction' }, cell: (c) => <LinkCell link={c.row.original.link} /> }),
      ] as AnyColumns<FundsRow>,
    [t, assets, withType, onClaim],
  );
}

/** One history table: its columns as the user chose them, the loading and empty states, endless paging. */
function HistoryTable<Row extends RowData>({
  tableId,
  rows,
  columns,
  rowId,
  query,
  loading = query.isLoading,
  zeroText,
  ignoreFilters = false,
}: {
  tableId: string;
  rows: Row[];
  columns: AnyColumns<Row>;
  rowId: (row: Row) => string;
  query: { isLoading: boolean };
  /** loading besides the query's first page (the table's market not known yet) */
  loading?: boolean;
  zeroText: string;
  /** the account tables' filters do not apply */
  ignoreFilters?: boolean;
}) {
  const { visibility } = useTableColumns(tableId, columns, {});
  const table = useTable({ features: kitTableFeatures, columns, data: rows, getRowId: rowId, state: { columnVisibility: visibility } });
  return (
    <TableState channel="ok" loading={loading} empty={rows.length === 0} zeroText={zeroText} illustration="history" ignoreFilters={ignoreFilters}>
      <VirtualizedTable table={table} isLoading={query.isLoading} infiniteScrollQueryResult={query as never} dataTestId={`${tableId}-table`} height="100%" containerClassName="flex-1" />
    </TableState>
  );
}

/** Deposit or withdrawal records as rows: known assets only, each with its display status and link. */
function useFundsRows<R extends DepositRecord | WithdrawalRecord>(
  records: R[],
  settled: 'refunded' | 'completed',
  typeKeyOf?: (record: R) => string | undefined,
  destinations: ReadonlyMap<string, { chainId: number; txHash: string }> = NO_DESTINATIONS,
): FundsRow[] {
  const assets = useAppState((s) => selectAssetMetas(s)) as IdMap<unknown>;
  const bases = useLinkBases();
  const anyClaimable = records.some((r) => r.status === 'claimable');
  // the wallet's pending L1 balances by asset (assets at 0 are not listed); unknown until read
  const { data: balances } = usePendingBalances(PENDING_BALANCE_REFRESH_MS, anyClaimable);
  const pending = useMemo(() => (balances ? Object.fromEntries(balances.map((b) => [b.assetId, b.amount])) : null), [balances]);
  return useMemo(() => {
    const withAsset = records.map((r) => ({ ...r, asset_id: r.asset_id || USDC_ASSET })).filter((r) => assets[r.asset_id] !== undefined);
    const statuses = displayStatuses(withAsset, pending, settled);
    return withAsset.map(
      (r, i): FundsRow => ({ id: `${r.id}-${i}`, timestamp: r.timestamp, amount: r.amount, assetId: r.asset_id, status: statuses[i], typeKey: typeKeyOf?.(r), link: txLink(r, checkoutDestinationOf(r, destinations), bases) }),
    );
  }, [records, pending, assets, bases, settled, typeKeyOf, destinations]);
}

const NO_DESTINATIONS: ReadonlyMap<string, { chainId: number; txHash: string }> = new Map();
const MAX_CHECKOUT_PAGES = 50;

/**
 * Where the checkout kit runs and a listed withdrawal went through it: the destination transactions
 * of the kit's withdrawals of the last 30 days, read 20 at a time.
 */
function useCheckoutDestinations(records: readonly WithdrawalRecord[]) {
  const kit = checkoutKit();
  const wanted =
    buildSettings.checkoutKitKey !== '' && kit?.recentTransfers !== undefined && isMainNetwork() && !isPexaEdition() && records.some((r) => isCheckoutId(String(r.id)));
  const query = useQuery({
    queryKey: ['checkoutTransfers'],
    queryFn: async () => {
      const sinceMs = Date.now() - CHECKOUT_TRANSFERS_SPAN_MS;
      const all = [];
      for (let page = 0; page < MAX_CHECKOUT_PAGES; page++) {
        const list = await kit!.recentTransfers!({ sinceMs, limit: CHECKOUT_TRANSFERS_PAGE, offset: page * CHECKOUT_TRANSFERS_PAGE });
        all.push(...list);
        if (list.length < CHECKOUT_TRANSFERS_PAGE) break;
      }
      return checkoutDestinations(all);
    },
    enabled: wanted,
    refetchInterval: HISTORY_REFRESH_MS,
  });
  return query.data ?? NO_DESTINATIONS;
}

const fundsRowId = (r: FundsRow) => r.id;
const withdrawalTypeKey = (r: WithdrawalRecord) => WITHDRAW_TYPE_LABEL[r.type];

export function DepositsTable({ accountIndex }: Props) {
  const address = useAppState((s) => s.l1Address);
  const query = useInfiniteQuery({
    queryKey: ['depositHistory', accountIndex, address],
    queryFn: async ({ pageParam }) =>
      successful(await apiGroup('transactionApi').depositHistory({ account_index: accountIndex, l1_address: address, filter: 'all', ...(pageParam ? { cursor: pageParam } : {}) } as never)),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last, _all, _p, params) => nextCursor(last.cursor, params),
    refetchInterval: HISTORY_REFRESH_MS,
    enabled: accountIndex > 0 && address !== '',
  });
  const records = useMemo(() => (query.data?.pages ?? []).flatMap((p) => p.deposits as DepositRecord[]), [query.data]);
  const rows = useFundsRows(records, 'refunded');
  const columns = useFundsColumns(false);
  return <HistoryTable tableId="deposits" rows={rows} columns={columns} rowId={fundsRowId} query={query} zeroText="no_deposits" ignoreFilters />;
}
DepositsTable.displayName = 'DepositsTable';

export function WithdrawalsTable({ accountIndex }: Props) {
  const query = useInfiniteQuery({
    queryKey: ['withdrawHistory', accountIndex],
    queryFn: async ({ pageParam }) => successful(await apiGroup('transactionApi').withdrawHistory({ account_index: accountIndex, ...(pageParam ? { cursor: pageParam } : {}) } as never)),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last, _all, _p, params) => nextCursor(last.cursor, params, true),
    refetchInterval: HISTORY_REFRESH_MS,
    enabled: accountIndex > 0,
  });
  const records = useMemo(() => (query.data?.pages ?? []).flatMap((p) => p.withdraws as WithdrawalRecord[]), [query.data]);
  const destinations = useCheckoutDestinations(records);
  const rows = useFundsRows(records, 'completed', withdrawalTypeKey, destinations);
  const columns = useFundsColumns(true, openSecureWithdrawal);
  return <HistoryTable tableId="withdrawals" rows={rows} columns={columns} rowId={fundsRowId} query={query} zeroText="no_withdrawals" ignoreFilters />;
}
WithdrawalsTable.displayName = 'WithdrawalsTable';

/** The claim is made in the withdrawal dialog on its secure path. */
function openSecureWithdrawal() {
  openWithdrawDialog('l2ToL1');
}

// ---- liquidations ---------------------------------------------------------------------------

/** A count that opens its details on click; the click stays out of the row. */
function CountPopover({ count, testId, children }: { count: number; testId: string; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  if (count === 0) return <>-</>;
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button type="button" data-testid={testId} className="underline decoration-dotted hover:text-ink" onClick={(e) => e.stopPropagation()}>
          {count}
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          side="bottom"
          align="start"
          sideOffset={4}
          data-testid={`${testId}-details`}
          className="z-50 max-h-[320px] max-w-[min(640px,calc(100vw-16px))] overflow-auto rounded-card border-[0.5px] border-line bg-overlay p-3 text-xs shadow-sm"
          onClick={(e) => e.stopPropagation()}
        >
          {children}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

const usd = (v: Decimal | null, digits = 2) => (v === null ? '-' : formatUsd(v.toNumber(), { digits }));

function DetailTable({ head, rows, foot }: { head: string[]; rows: ReactNode[][]; foot?: ReactNode }) {
  return (
    <>
      <table className="w-full border-collapse whitespace-nowrap">
        <thead>
          <tr className="text-muted">
            {head.map((h, i) => (
              <th key={i} className={`px-1.5 pb-1 font-normal ${i === 0 ? 'text-left' : 'text-right'}`}>
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((cells, r) => (
            <tr key={r}>
              {cells.map((c, i) => (
                <td key={i} className={`px-1.5 py-0.5 ${i === 0 ? 'text-left' : 'text-right'}`}>
                  {c}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      {foot}
    </>
  );
}

/** The positions at the liquidation, at its mark prices, with the account value and requirement before it. */
function PositionsDetails({ positions, before, decimalsOf }: { positions: LiquidatedPosition[]; before: LiquidationRow['before']; decimalsOf: (marketId: number) => number }) {
  const { t } = useTranslation();
  const price = (p: LiquidatedPosition, v: Decimal | null) => (v === null ? '-' : v.toFixed(decimalsOf(p.marketId)));
  return (
    <DetailTable
      head={[t('market'), t('size'), t('entry_price'), t('mark_price'), t('position_value'), t('unrealized_pnl'), t('margin')]}
      rows={positions.map((p) => [
        <span key="m" className={p.isLong ? 'text-up' : 'text-down'}>
          {p.symbol || `#${p.marketId}`}
        </span>,
        `${p.isLong ? '' : '-'}${p.size.toString()}`,
        price(p, p.entryPrice),
        price(p, p.markPrice),
        usd(p.value),
        <span key="u" className={p.unrealizedPnl?.isPositive() && !p.unrealizedPnl.isZero() ? 'text-up' : p.unrealizedPnl?.isNegative() ? 'text-down' : undefined}>
          {usd(p.unrealizedPnl)}
        </span>,
        p.allocatedMargin === null ? t('cross') : `${t('isolated')} ${usd(p.allocatedMargin)}`,
      ])}
      foot={
        <div className="mt-2 flex gap-4 border-t border-line pt-2 text-muted">
          <span>
            TAV {t('before_liquidation')}: <span className="text-ink">{formatUsd(Number(before.total_account_value))}</span>
          </span>
          <span>
            MMR {t('before_liquidation')}: <span className="text-ink">{formatUsd(Number(before.maintenance_margin_req))}</span>
          </span>
        </div>
      }
    />
  );
}

/** The margin assets at the liquidation, at its index prices. */
function AssetsDetails({ assets }: { assets: LiquidatedAsset[] }) {
  const { t } = useTranslation();
  return (
    <DetailTable
      head={[t('asset'), t('balance'), t('index_price'), t('value')]}
      rows={assets.map((a) => [a.symbol || `#${a.assetId}`, a.balance.toString(), a.indexPrice === null ? '-' : a.indexPrice.toString(), usd(a.value)])}
    />
  );
}

const liqHelper = createColumnHelper<typeof kitTableFeatures, LiquidationRow>();

export function LiquidationsTable({ accountIndex }: Props) {
  const { t } = useTranslation();
  const { isMobile } = useViewport();
  const marketId = useAppState((s) => s.tableFilters.marketId);
  const markets = useAppState((s) => selectOrderBookMetas(s)) as IdMap<{ symbol: string; market_type?: string; price_decimals?: number }>;
  const marketKnown = marketId === undefined || markets[marketId] !== undefined;
  const query = useInfiniteQuery({
    queryKey: ['liquidations', accountIndex, marketId ?? null],
    queryFn: async ({ pageParam }) =>
      successful(
        await apiGroup('accountApi').liquidations({ account_index: accountIndex, limit: LIQUIDATION_PAGE_SIZE, ...(marketId !== undefined ? { market_id: marketId } : {}), ...(pageParam ? { cursor: pageParam } : {}) } as never),
      ),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last, _all, _p, params) => nextCursor(last.next_cursor, params),
    enabled: accountIndex > 0 && marketKnown,
  });
  const rows = useMemo(
    () =>
      (query.data?.pages ?? [])
        .flatMap((p) => p.liquidations as unknown as LiquidationRecord[])
        .filter((l) => markets[l.market_id] !== undefined)
        .map((l) => liquidationRow(l, markets[l.market_id].market_type === 'spot'))
        .filter((r): r is LiquidationRow => r !== null)
        .map((r) =>
          isMobile
            ? r
            : {
                ...r,
                // on a desktop a row of another market than the trade page's opens that market
                onRowClick: () => {
                  const m = markets[r.marketId];
                  if (m && r.marketId !== useAppState.getState().currentMarketId) navigateTo(marketPath(m.symbol));
                },
              },
        ),
    [query.data, markets, isMobile],
  );
  const columns = useMemo(() => {
    const riskCell = (key: 'total_account_value' | 'collateral' | 'initial_margin_req' | 'maintenance_margin_req', label: string) =>
      liqHelper.display({
        id: key,
        header: label,
        meta: { label },
        cell: (c) => {
          const r = c.row.original;
          return (
            <span title={`${label} ${t('before_liquidation')}: ${r.before[key]} / ${t('after_liquidation')}: ${r.after[key]}`}>{formatUsd(Number(r.before[key]))}</span>
          );
        },
      });
    // a count whose details open over the table
    const countColumn = (id: 'positions' | 'assets', count: (r: LiquidationRow) => number, details: (r: LiquidationRow) => ReactNode) =>
      liqHelper.display({
        id,
        header: t(id),
        meta: { label: id },
        cell: (c) => (
          <CountPopover count={count(c.row.original)} testId={`liquidation-${id}`}>
            {details(c.row.original)}
          </CountPopover>
        ),
      });
    return [
      liqHelper.display({ id: 'market', header: t('market'), meta: { label: 'market' }, cell: (c) => markets[c.row.original.marketId]?.symbol ?? '-' }),
      liqHelper.display({
        id: 'side',
        header: t('side'),
        meta: { label: 'side' },
        cell: (c) => (
          <span data-testid="liquidation-side" className={c.row.original.isLong ? 'text-up' : 'text-down'}>
            {t(c.row.original.sideKey)}
          </span>
        ),
      }),
      liqHelper.accessor('executedAt', { id: 'date', header: t('date'), meta: { label: 'date' }, cell: (c) => dateTimeText(c.getValue(), true) }),
      riskCell('total_account_value', 'TAV'),
      riskCell('collateral', 'Collateral'),
      riskCell('initial_margin_req', 'IMR'),
      riskCell('maintenance_margin_req', 'MMR'),
      countColumn('positions', (r) => r.positionCount, (r) => (
        <PositionsDetails positions={r.positions} before={r.before} decimalsOf={(id) => markets[id]?.price_decimals ?? 2} />
      )),
      countColumn('assets', (r) => r.assetCount, (r) => <AssetsDetails assets={r.assets} />),
      liqHelper.display({ id: 'trade_value', header: t('trade_value'), meta: { label: 'trade_value' }, cell: (c) => formatUsd(c.row.original.value.toNumber()) }),
      liqHelper.accessor('size', { id: 'trade_size', header: t('trade_size'), meta: { label: 'trade_size' } }),
      liqHelper.display({
        id: 'trade_price',
        header: t('trade_price'),
        meta: { label: 'trade_price' },
        cell: (c) => Number(c.row.original.price).toFixed(markets[c.row.original.marketId]?.price_decimals ?? 2),
      }),
      liqHelper.display({ id: 'fee', header: t('fee'), meta: { label: 'fee' }, cell: (c) => formatUsd(c.row.original.fee.toNumber(), { digits: 4 }) }),
      liqHelper.display({ id: 'type', header: t('type'), meta: { label: 'type' }, cell: (c) => t(c.row.original.typeKey) }),
    ] as AnyColumns<LiquidationRow>;
  }, [t, markets]);
  return <HistoryTable tableId="liquidations" rows={rows} columns={columns} rowId={(r) => String(r.id)} query={query} loading={query.isLoading || !marketKnown} zeroText="no_liquidations" />;
}
LiquidationsTable.displayName = 'LiquidationsTable';

// ---- pool holdings --------------------------------------------------------------------------

const poolHelper = createColumnHelper<typeof kitTableFeatures, PoolHoldingRow>();

export function PoolHoldingsTable({ accountIndex }: Props) {
  const { t } = useTranslation();
  const { isMobile } = useViewport();
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const system = useAppState((s) => s.systemConfig);
  const { accountsByIndex } = useAccountList();
  const query = useInfiniteQuery({
    queryKey: ['publicPoolsMetadata', 'account_index', accountIndex],
    queryFn: async ({ pageParam }) =>
      successful(await apiGroup('accountApi').publicPoolsMetadata({ limit: POOL_PAGE_SIZE, filter: 'account_index', account_index: accountIndex, index: pageParam } as never)),
    initialPageParam: 281474976710655,
    getNextPageParam: (last) => (last.public_pools.length === POOL_PAGE_SIZE ? last.public_pools[last.public_pools.length - 1].account_index : undefined),
    refetchInterval: POOL_REFRESH_MS,
    retry: 1,
    enabled: exists && accountIndex > 0,
  });
  const rows = useMemo(
    () =>
      (query.data?.pages ?? [])
        .flatMap((p) => p.public_pools)
        .map((p) => poolHoldingRow(p as never, system?.staking_pool_index ?? null, (system as { liquidity_pool_index?: number } | null)?.liquidity_pool_index ?? null))
        .map((row) => ({ ...row, onRowClick: () => navigateTo(row.isStaking ? '/staking' : `/public-pools/${row.accountIndex}`) })),
    [query.data, system],
  );
  const unlocks = (accountsByIndex as Record<number, { pending_unlocks?: { amount: number | string }[] } | undefined>)[accountIndex]?.pending_unlocks ?? [];
  const unlockTotal = pendingUnlockTotal(unlocks.map((u) => ({ amount: String(u.amount) })));
  const columns = useMemo(() => {
    const money = (row: PoolHoldingRow, v: PoolHoldingRow['deposit']) => (v === null ? '-' : row.isStaking ? `${v.toFixed(2)} QRV` : formatUsd(v.toNumber()));
    return [
      poolHelper.display({ id: 'public_pool', header: isMobile ? '' : t('public_pool'), meta: { label: 'public_pool' }, cell: (c) => (c.row.original.nameKey ? t(c.row.original.nameKey) : c.row.original.name) }),
      poolHelper.display({ id: 'your_deposit', header: t('your_deposit'), meta: { label: 'your_deposit' }, cell: (c) => money(c.row.original, c.row.original.deposit) }),
      poolHelper.display({
        id: 'your_equity',
        header: t('your_equity'),
        meta: { label: 'your_equity' },
        cell: (c) => {
          const tone = equityTone(c.row.original);
          return <span className={tone === 'up' ? 'text-up' : tone === 'down' ? 'text-down' : undefined}>{money(c.row.original, c.row.original.equity)}</span>;
        },
      }),
      ...(unlockTotal.greaterThan(0)
        ? [poolHelper.display({ id: 'pending_unstakes', header: t('pending_unstakes'), meta: { label: 'pending_unstakes' }, cell: (c) => (c.row.original.isStaking ? `${unlockTotal.toFixed(2)} QRV` : '-') })]
        : []),
    ] as AnyColumns<PoolHoldingRow>;
  }, [t, isMobile, unlockTotal.toString()]); // eslint-disable-line react-hooks/exhaustive-deps
  if (query.isError) {
    return (
      <div data-testid="public-pools-error" className="flex flex-1 items-center justify-center p-6 text-sm text-down">
        {t('table_generic_error', 'There was an error loading the list')}
      </div>
    );
  }
  return <HistoryTable tableId="public_pools" rows={rows} columns={columns} rowId={(r) => String(r.accountIndex)} query={query} zeroText="no_public_pools" ignoreFilters />;
}
PoolHoldingsTable.displayName = 'PoolHoldingsTable';
