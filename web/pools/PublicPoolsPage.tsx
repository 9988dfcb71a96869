// The pool lists (/public-pools): the protocol's pools and the user pools, searchable, sorted by
// the viewer's priority and then the chosen column.
import { useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import { useTranslation } from 'react-i18next';
import { useAppState } from '../core/state/app_state';
import { useAccountList } from '../core/state/data_hooks';
import { usePreference } from '../core/state/preference_hooks';
import { formatPercent, formatUsd } from '../core/state/calc/format';
import { shortAddress } from '../core/state/constants/enumerations';
import { publicPoolMaintenanceBody, settingsReader } from '../content';
import { SearchField } from '../ui/fields/fields';
import { Skeleton } from '../ui/components/loaders';
import { tr } from '../ui/i18n';
import { ageDays, aprShown, DEFAULT_POOL_SORTING, poolTvl, principalOf, shownUserPools, sortPoolRows, matchesSearch, viewerEquity, type ListedPool, type PoolRow, type PoolSortColumn, type PoolSorting, type Viewer } from './model/lists';
import { toListedPool, useProtocolPools, useUserPools } from './queries';
import { PROTOCOL_OPERATOR_ADDRESS } from './config';
import { CreatePoolButton } from './CreatePoolDialog';

const ROW_HEIGHT = 52;
const SKELETON_ROWS = 10;
const NO_VALUE = '-';

const COLUMNS: { id: PoolSortColumn; key: string; fallback: string; numeric?: boolean }[] = [
  { id: 'name', key: 'name', fallback: 'Name' },
  { id: 'operator', key: 'operator', fallback: 'Operator' },
  { id: 'operator_fee', key: 'operator_fee', fallback: 'Operator Fee', numeric: true },
  { id: 'apr', key: 'apr', fallback: 'APR', numeric: true },
  { id: 'sharpe_ratio', key: 'sharpe_ratio', fallback: 'Sharpe Ratio', numeric: true },
  { id: 'tvl', key: 'tvl', fallback: 'TVL', numeric: true },
  { id: 'age', key: 'age_days', fallback: 'Age (days)', numeric: true },
  { id: 'deposits', key: 'your_deposits', fallback: 'Your Deposits', numeric: true },
  { id: 'equity', key: 'your_equity', fallback: 'Your Equity', numeric: true },
];

export function poolName(p: Pick<ListedPool, 'name' | 'account_type'>, qlpIndex: boolean): string {
  if (p.name.trim() !== '') return p.name;
  return qlpIndex || p.account_type === 3 ? tr('qlp', 'QLP') : tr('unnamed_pool', 'Unnamed pool');
}

function useViewer(): Viewer & { mainIndex: number | null; address: string } {
  const { mainAccount, publicPoolAccounts } = useAccountList();
  const accountIndex = useAppState((s) => s.accountIndex);
  const address = useAppState((s) => s.l1Address);
  return useMemo(() => {
    const isMain = !!mainAccount && mainAccount.index === accountIndex;
    const own = new Set(isMain ? publicPoolAccounts.map((a) => a.index) : []);
    const operatorShares = new Map<number, number>(isMain ? publicPoolAccounts.map((a) => [a.index, Number(a.pool_info?.operator_shares ?? 0)]) : []);
    return { ownPools: own, operatorShares, mainIndex: mainAccount?.index ?? null, address };
  }, [mainAccount, publicPoolAccounts, accountIndex, address]);
}

function useRows(pools: ListedPool[] | undefined, viewer: ReturnType<typeof useViewer>, maintenance: string): PoolRow[] | undefined {
  const qlp = useAppState((s) => s.systemConfig.liquidity_pool_index);
  return useMemo(() => {
    if (!pools) return undefined;
    const now = Date.now();
    return pools.map((p) => {
      const tvl = poolTvl(p);
      const protocol = p.account_index === qlp || p.account_type === 3 || p.l1_address.toLowerCase() === PROTOCOL_OPERATOR_ADDRESS.toLowerCase();
      const you = viewer.address !== '' && p.l1_address.toLowerCase() === viewer.address.toLowerCase();
      const kind = protocol ? tr('pool_type_quarvel', 'Quarvel') : tr('pool_type_community', 'Community');
      return {
        pool: p,
        name: poolName(p, p.account_index === qlp),
        operator: protocol ? kind : `${kind} · ${you ? tr('you', 'you') : shortAddress(p.l1_address)}`,
        tvl,
        apr: aprShown(tvl, maintenance) ? p.annual_percentage_yield : null,
        age: ageDays(p.created_at, now),
        deposits: principalOf(p),
        equity: viewerEquity(p, viewer),
        own: viewer.ownPools.has(p.account_index),
      };
    });
  }, [pools, viewer, maintenance, qlp]);
}

function cellText(r: PoolRow, id: PoolSortColumn): string {
  switch (id) {
    case 'name':
      return r.name;
    case 'operator':
      return r.operator;
    case 'operator_fee':
      return formatPercent(r.pool.operator_fee / 100, 0, 2);
    case 'apr':
      return r.apr === null ? NO_VALUE : formatPercent(r.apr / 100, 2, 2);
    case 'sharpe_ratio':
      return r.pool.sharpe_ratio.toFixed(2);
    case 'tvl':
      return formatUsd(r.tvl);
    case 'age':
      return String(r.age);
    case 'deposits':
      return r.deposits > 0 ? formatUsd(r.deposits) : NO_VALUE;
    case 'equity':
      return r.equity ? formatUsd(r.equity) : NO_VALUE;
  }
}

function PoolTable({ title, rows, sorting, onSort, testId }: { title: string; rows: PoolRow[] | undefined; sorting: PoolSorting; onSort: (id: PoolSortColumn) => void; testId: string }) {
  const navigate = useNavigate();
  return (
    <section data-testid={testId} className="flex flex-col gap-2 rounded-panel border-[0.5px] border-line bg-overlay p-3">
      <h2 className="font-display text-lg">{title}</h2>
      <div className="overflow-x-auto">
        <table className="w-full min-w-[900px] text-sm">
          <thead>
            <tr className="text-left text-dim">
              {COLUMNS.map((c) => (
                <th key={c.id} className={`px-2 py-1 font-normal ${c.numeric ? 'text-right' : ''}`} aria-sort={sorting.id === c.id ? (sorting.desc ? 'descending' : 'ascending') : 'none'}>
                  <button type="button" data-testid={`${testId}-sort-${c.id}`} className="hover:text-fg" onClick={() => onSort(c.id)}>
                    {tr(c.key, c.fallback)}
                    {sorting.id === c.id ? (sorting.desc ? ' ↓' : ' ↑') : ''}
                  </button>
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows === undefined
              ? Array.from({ length: SKELETON_ROWS }, (_, i) => (
                  <tr key={i} style={{ height: ROW_HEIGHT }} data-testid={`${testId}-skeleton`}>
                    <td colSpan={COLUMNS.length} className="px-2">
                      <Skeleton className="h-4 w-full" />
                    </td>
                  </tr>
                ))
              : rows.map((r, i) => (
                  <tr
                    key={r.pool.account_index}
                    style={{ height: ROW_HEIGHT }}
                    data-testid={`row-${i}`}
                    data-pool={r.pool.account_index}
                    className="cursor-pointer border-t border-line hover:bg-fill"
                    onClick={() => void navigate(`/public-pools/${r.pool.account_index}`)}
                  >
                    {COLUMNS.map((c) => (
                      <td key={c.id} className={`px-2 ${c.numeric ? 'text-right tabular-nums' : ''}`} data-testid={`cell-${c.id}`}>
                        {cellText(r, c.id)}
                      </td>
                    ))}
                  </tr>
                ))}
          </tbody>
        </table>
        {rows !== undefined && rows.length === 0 && <p className="p-4 text-center text-sm text-muted">{tr('no_public_pools', 'No pools found')}</p>}
      </div>
    </section>
  );
}

export default function PublicPoolsPage() {
  const { t } = useTranslation('settings');
  const maintenance = publicPoolMaintenanceBody(settingsReader(t as never));
  const [search, setSearch] = useState('');
  const [stored, setStored] = usePreference('tableSortingPublicPools');
  const sorting: PoolSorting = (stored[0] as PoolSorting | undefined) && COLUMNS.some((c) => c.id === stored[0].id) ? (stored[0] as PoolSorting) : DEFAULT_POOL_SORTING;
  const onSort = (id: PoolSortColumn) => setStored([{ id, desc: sorting.id === id ? !sorting.desc : true }]);
  const viewer = useViewer();
  const protocol = useProtocolPools();
  const users = useUserPools();
  const protocolPools = useMemo(() => protocol.data?.map(toListedPool), [protocol.data]);
  const userPools = useMemo(() => (users.data ? shownUserPools(users.data.map(toListedPool), viewer) : undefined), [users.data, viewer]);
  const protocolRows = useRows(protocolPools, viewer, maintenance);
  const userRows = useRows(userPools, viewer, maintenance);
  const view = (rows: PoolRow[] | undefined) => (rows ? sortPoolRows(rows.filter((r) => matchesSearch(r, search)), sorting) : undefined);

  return (
    <div data-testid="public-pools-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-6 px-6 py-10">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <h1 className="font-display text-3xl">{tr('public_pools', 'Public Pools')}</h1>
        <div className="flex items-center gap-2">
          <SearchField value={search} onChange={setSearch} placeholder={tr('search_pools', 'Search by name or operator address')} />
          <CreatePoolButton />
        </div>
      </header>
      <PoolTable title={tr('protocol_public_pools', 'Protocol Public Pools')} rows={view(protocolRows)} sorting={sorting} onSort={onSort} testId="protocol-pools" />
      <PoolTable title={tr('user_public_pools', 'User Public Pools')} rows={view(userRows)} sorting={sorting} onSort={onSort} testId="user-pools" />
    </div>
  );
}
PublicPoolsPage.displayName = 'PublicPoolsPage';
