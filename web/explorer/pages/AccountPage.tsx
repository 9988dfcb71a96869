// An account, by L1 address or index: its type and address, positions, assets, logs (filtered by
// public-data type in the address) and, for a wallet's main account, the wallet's other accounts.
import { useMemo, useState, type ReactNode } from 'react';
import { Link, useParams, useSearchParams } from 'react-router';
import { AccountTradingMode, type Account } from '../../core/rest';
import { listedAccount } from '../../core/state/account_list';
import { QRV_ASSET_ID } from '../../core/state/calc/equity';
import { formatDisplayPrice, formatDisplaySize, formatUsd } from '../../core/state/calc/format';
import { useAppState } from '../../core/state/app_state';
import { selectAssetMetas } from '../../core/state/market_selectors';
import { useAccountsEquity } from '../../core/state/equity_hooks';
import { isProgramPayer, ReferralProgramDocsLink } from '../../services/referrals/ProgramDocsLink';
import { PillTabs } from '../../ui/components/PillTabs';
import { useViewport } from '../../ui/components/hooks';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { Icon } from '../../ui/icons/Icon';
import type { ExplorerAccountPosition, ExplorerLog, PubdataType } from '../../services/explorer';
import {
  accountPath,
  accountTypeKey,
  FILTER_TYPES,
  parseAccountKey,
  parseLogTypes,
  pickWalletAccount,
  shortHash,
  spotAssetRows,
  transferDirection,
  transferSender,
} from './explorer_rules';
import { ExplorerFrame, ExplorerLoading, ExplorerNotFound, MarketName, pubdataTypeText, RowsTable, useExplorerMarkets, useExplorerCrumb, useKnownLogs, useLogColumns, useOpenLog, type Column } from './parts';
import { ACCOUNT_LOGS_PAGE, useAccountLogs, useExplorerAccountByIndex, useExplorerWalletAccounts, useRecentPositions } from './queries';

const TYPE_TEXT: Record<string, string> = { main_account: 'Main account', sub_account: 'Sub-account', public_pool: 'Public pool', staking_pool: 'Staking pool' };
const money = (v: number | null | undefined) => (typeof v === 'number' && Number.isFinite(v) ? formatUsd(v) : '-');

function PositionsTable({ param }: { param: string }) {
  const query = useRecentPositions(param);
  const { byId, ids } = useExplorerMarkets();
  const rows = useMemo(
    () =>
      Object.values(query.data?.positions ?? {})
        .filter((p) => ids.has(p.market_index))
        .sort((a, b) => Number(b.pnl) - Number(a.pnl)),
    [query.data, ids],
  );
  const columns: Column<ExplorerAccountPosition>[] = [
    { id: 'market', label: tr('market', 'Market'), cell: (p) => <MarketName marketId={p.market_index} /> },
    {
      id: 'side',
      label: tr('side', 'Side'),
      cell: (p) => (p.side.toLowerCase() === 'short' ? <span className="uppercase text-down">{tr('short', 'Short')}</span> : <span className="uppercase text-up">{tr('long', 'Long')}</span>),
    },
    { id: 'size', label: tr('size', 'Size'), cell: (p) => formatDisplaySize(Math.abs(Number(p.size)), byId[p.market_index]) },
    { id: 'entry', label: tr('entry_price', 'Entry price'), cell: (p) => formatDisplayPrice(Number(p.entry_price), byId[p.market_index]) },
    { id: 'pnl', label: tr('pnl', 'PnL'), cell: (p) => <span className={Number(p.pnl) >= 0 ? 'text-up' : 'text-down'}>{money(Number(p.pnl))}</span> },
  ];
  return <RowsTable testId="account-positions-table" title={tr('positions', 'Positions')} rows={rows} columns={columns} rowKey={(p) => String(p.market_index)} />;
}
PositionsTable.displayName = 'PositionsTable';

interface AssetRow {
  id: string;
  label: ReactNode;
  balance: string;
  locked: string;
  available: string;
}

function AccountAssetsTable({ account }: { account: Account }) {
  const listed = useMemo(() => [listedAccount(account)], [account]);
  const equity = useAccountsEquity(listed)[account.index];
  const unified = account.account_trading_mode === AccountTradingMode.Unified;
  const assets = useAppState(selectAssetMetas);
  const usdc = (v: string | number) => (Number.isFinite(Number(v)) ? `${formatUsd(Number(v), { currency: false })} USDC` : '-');
  const inAsset = (assetId: number, v: string) => (assets[assetId] ? formatDisplaySize(Number(v), assets[assetId]) : v);
  const rows: AssetRow[] = [
    {
      id: 'perps',
      label: unified ? <span className="rounded-chip bg-fill px-1.5 text-xs">{tr('unified', 'Unified')}</span> : tr('perps', 'Perps'),
      balance: usdc(account.total_asset_value),
      locked: '-',
      available: '-',
    },
    ...spotAssetRows(account.assets ?? [], unified).map((r) => ({ id: `spot-${r.assetId}`, label: r.symbol, balance: inAsset(r.assetId, r.balance), locked: inAsset(r.assetId, r.locked), available: inAsset(r.assetId, r.available) })),
  ];
  if (equity?.poolEquity) rows.push({ id: 'pools', label: tr('public_pools', 'Public pools'), balance: money(equity.poolEquity), locked: '-', available: '-' });
  // staked and unstaking QRV in the staking asset's format, with its symbol
  const qrv = (v: number) => `${inAsset(QRV_ASSET_ID, String(v))} ${assets[QRV_ASSET_ID]?.symbol ?? 'QRV'}`;
  if (equity?.stakingAmount) rows.push({ id: 'staked', label: tr('staked', 'Staked'), balance: qrv(equity.stakingAmount), locked: '-', available: '-' });
  if (equity?.pendingUnstakedAmount) rows.push({ id: 'unstaking', label: tr('pending_unstaked', 'Pending unstaked'), balance: qrv(equity.pendingUnstakedAmount), locked: '-', available: '-' });
  const columns: Column<AssetRow>[] = [
    { id: 'asset', label: tr('asset', 'Asset'), cell: (r) => r.label },
    { id: 'balance', label: tr('balance', 'Balance'), cell: (r) => r.balance },
    { id: 'locked', label: tr('locked', 'Locked'), cell: (r) => r.locked },
    { id: 'available', label: tr('available', 'Available'), cell: (r) => r.available },
  ];
  return <RowsTable testId="account-assets-table" title={tr('assets', 'Assets')} rows={rows} columns={columns} rowKey={(r) => r.id} />;
}
AccountAssetsTable.displayName = 'AccountAssetsTable';

function LogTypeFilter({ selected, onChange }: { selected: readonly PubdataType[] | null; onChange: (next: PubdataType[] | null) => void }) {
  const all = selected === null;
  const isOn = (t: PubdataType) => all || selected.includes(t);
  const toggle = (t: PubdataType) => {
    const current = all ? [...FILTER_TYPES] : [...selected];
    const next = current.includes(t) ? current.filter((x) => x !== t) : [...current, t];
    onChange(next.length === FILTER_TYPES.length ? null : next);
  };
  return (
    <details className="relative" data-testid="log-type-filter">
      <summary className="cursor-pointer list-none rounded-control border border-line px-2 py-1 text-sm">{tr('filter', 'Filter')}</summary>
      <div className="absolute right-0 z-20 mt-1 flex max-h-80 w-64 flex-col overflow-auto rounded-card border border-line bg-overlay p-2 text-sm">
        <label className="flex items-center gap-2 py-1">
          <input type="checkbox" data-testid="log-type-select-all" checked={all} onChange={() => onChange(all ? [] : null)} />
          {tr('select_all', 'Select all')}
        </label>
        {FILTER_TYPES.map((t) => (
          <label key={t} className="flex items-center gap-2 py-1">
            <input type="checkbox" data-testid={`log-type-${t}`} checked={isOn(t)} onChange={() => toggle(t)} />
            {pubdataTypeText(t)}
          </label>
        ))}
      </div>
    </details>
  );
}
LogTypeFilter.displayName = 'LogTypeFilter';

function AccountLogsTable({ accountIndex }: { accountIndex: number }) {
  const [params, setParams] = useSearchParams();
  const selected = parseLogTypes(params.get('logTypes'));
  const [page, setPage] = useState(0);
  const query = useAccountLogs(String(accountIndex), selected, page);
  const logs = useKnownLogs(query.data);
  const openLog = useOpenLog();
  const columns = useLogColumns<ExplorerLog>({
    status: true,
    typeSuffix: (l) => {
      const direction = transferDirection(l, accountIndex);
      const payer = isProgramPayer(transferSender(l));
      return (
        <>
          {direction && <span className="text-muted">{`· ${direction === 'outgoing' ? tr('outgoing', 'Outgoing') : tr('incoming', 'Incoming')}`}</span>}
          {payer && <ReferralProgramDocsLink />}
        </>
      );
    },
  });
  const setSelected = (next: PubdataType[] | null) => {
    setParams(
      (p) => {
        const out = new URLSearchParams(p);
        if (next === null) out.delete('logTypes');
        else out.set('logTypes', next.join(','));
        return out;
      },
      { replace: true },
    );
    setPage(0);
  };
  const full = (query.data?.length ?? 0) >= ACCOUNT_LOGS_PAGE;
  return (
    <RowsTable
      testId="account-logs-table"
      title={tr('logs', 'Logs')}
      header={
        <span className="flex items-center gap-2">
          <LogTypeFilter selected={selected} onChange={setSelected} />
          <button type="button" data-testid="account-logs-prev" disabled={page === 0} className="rounded-control border border-line px-2 text-sm disabled:opacity-40" onClick={() => setPage((p) => p - 1)}>
            ‹
          </button>
          <button type="button" data-testid="account-logs-next" disabled={!full} className="rounded-control border border-line px-2 text-sm disabled:opacity-40" onClick={() => setPage((p) => p + 1)}>
            ›
          </button>
        </span>
      }
      rows={logs}
      columns={columns}
      rowKey={(l) => l.hash}
      onOpen={openLog}
    />
  );
}
AccountLogsTable.displayName = 'AccountLogsTable';

function AccountSubAccountsTable({ account, accounts }: { account: Account; accounts: readonly Account[] }) {
  const others = useMemo(() => accounts.filter((a) => a.index !== account.index).map(listedAccount), [accounts, account.index]);
  const equities = useAccountsEquity(others);
  if (others.length === 0) return null;
  type Row = (typeof others)[number];
  const columns: Column<Row>[] = [
    {
      id: 'index',
      label: tr('account_index_raw', 'Account index'),
      cell: (a) => (
        <Link to={accountPath(a.index) ?? '/explorer'} className="text-link hover:underline">
          {`#${a.index}`}
        </Link>
      ),
    },
    { id: 'perps', label: tr('perps', 'Perps'), cell: (a) => money(equities[a.index]?.perpsEquity) },
    { id: 'spot', label: tr('spot', 'Spot'), cell: (a) => money(equities[a.index]?.spotEquity) },
    { id: 'pools', label: tr('public_pools', 'Public pools'), cell: (a) => money(equities[a.index]?.poolEquity) },
    { id: 'staking', label: tr('staking', 'Staking'), cell: (a) => money(equities[a.index]?.stakingEquity) },
    { id: 'unstaking', label: tr('pending_unstaked', 'Pending unstaked'), cell: (a) => money(equities[a.index]?.pendingUnstakedEquity) },
    { id: 'total', label: tr('total_equity', 'Total equity'), cell: (a) => money(equities[a.index]?.totalEquity) },
  ];
  return <RowsTable testId="account-sub-accounts-table" title={tr('sub_accounts', 'Sub-accounts')} rows={others} columns={columns} rowKey={(a) => String(a.index)} />;
}
AccountSubAccountsTable.displayName = 'AccountSubAccountsTable';

type AccountTab = 'positions' | 'assets' | 'logs';

export function AccountPage() {
  const { account_key } = useParams();
  const key = parseAccountKey(account_key);
  const byAddress = useExplorerWalletAccounts(key?.kind === 'address' ? key.value : null);
  const byIndex = useExplorerAccountByIndex(key?.kind === 'index' ? key.value : null);
  const account = key?.kind === 'address' ? pickWalletAccount(byAddress.data ?? []) : (byIndex.data ?? undefined);
  const isMaster = account?.account_type === 0 && !!account.l1_address;
  const wallet = useExplorerWalletAccounts(key?.kind === 'index' && isMaster && account ? account.l1_address : null);
  const walletAccounts = key?.kind === 'address' ? (byAddress.data ?? []) : (wallet.data ?? []);
  const { isMobile } = useViewport();
  const [params, setParams] = useSearchParams();
  const tab = (['positions', 'assets', 'logs'] as const).find((t) => t === params.get('tab')) ?? 'positions';
  const root = useExplorerCrumb();
  const query = key?.kind === 'address' ? byAddress : byIndex;
  const notFoundTitle = `${tr('account', 'Account')} ${key?.kind === 'address' ? key.value : `#${account_key ?? ''}`}`;
  if (!key || query.isError || (query.isSuccess && !account)) return <ExplorerNotFound title={notFoundTitle} />;
  if (!account) return <ExplorerLoading testId="account-page" />;
  const typeKey = accountTypeKey(account.account_type);
  const heading = `${tr('account', 'Account')} #${account.index}`;
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(account.l1_address);
      toastSuccess({ title: tr('address_copied', 'Address copied') });
    } catch {
      // the clipboard refused; nothing to undo
    }
  };
  const tables: Record<AccountTab, ReactNode> = {
    positions: <PositionsTable param={String(account.index)} />,
    assets: <AccountAssetsTable account={account} />,
    logs: <AccountLogsTable accountIndex={account.index} />,
  };
  return (
    <ExplorerFrame testId="account-page" title={key.kind === 'address' ? (isMobile ? shortHash(key.value) : key.value) : undefined} breadcrumbs={[root, { label: heading }]}>
      <header className="flex flex-wrap items-center gap-3" data-testid="account-header">
        <h2 className="text-2xl font-semibold" data-testid="account-heading">
          {heading}
        </h2>
        <span className="rounded-chip bg-fill px-2 py-0.5 text-xs" data-testid="account-type">
          {tr(typeKey, TYPE_TEXT[typeKey])}
        </span>
        {account.l1_address && (
          <span className="flex items-center gap-1 font-mono text-sm text-muted">
            <span data-testid="account-l1-address">{account.l1_address}</span>
            <button type="button" aria-label={tr('copy', 'Copy')} onClick={() => void copy()}>
              <Icon name="copy" className="size-4" />
            </button>
          </span>
        )}
      </header>
      {isMobile ? (
        <>
          <PillTabs<AccountTab>
            items={[
              { id: 'positions', label: tr('positions', 'Positions') },
              { id: 'assets', label: tr('assets', 'Assets') },
              { id: 'logs', label: tr('logs', 'Logs') },
            ]}
            value={tab}
            onChange={(t) =>
              setParams(
                (p) => {
                  const out = new URLSearchParams(p);
                  out.set('tab', t);
                  return out;
                },
                { replace: true },
              )
            }
          />
          {tables[tab]}
        </>
      ) : (
        <>
          <div className="grid gap-4 md:grid-cols-2">
            {tables.positions}
            {tables.assets}
          </div>
          {tables.logs}
        </>
      )}
      {isMaster && <AccountSubAccountsTable account={account} accounts={walletAccounts} />}
    </ExplorerFrame>
  );
}
AccountPage.displayName = 'AccountPage';
