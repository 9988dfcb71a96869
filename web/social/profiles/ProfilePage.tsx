// The profile page (/profile/:l1Address and /profile/:l1Address/accounts/:accountIndex): the name
// with its source, the owner's edit, the timeframe, statistics, positions and assets of the
// selected account, and the wallet's accounts.
import { useMemo, useState } from 'react';
import { Link, useNavigate, useParams, useSearchParams } from 'react-router';
import { useQuery } from '@tanstack/react-query';
import { isPartnerEdition } from '../../core/editions/edition';
import { apiGroup, successful } from '../../core/state/query_client';
import { useAppState } from '../../core/state/app_state';
import { deriveAccountList, type ListedAccount } from '../../core/state/account_list';
import { shortAddress } from '../../core/state/constants/enumerations';
import { formatCompactUsd, formatUsd } from '../../core/state/calc/format';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { buildSettings } from '../../services/build_settings';
import { useLinkAccess } from '../../wallet';
import { Button } from '../../ui/components/Button';
import { Breadcrumbs } from '../../ui/components/page';
import { PillTabs } from '../../ui/components/PillTabs';
import { LoadingIndicator } from '../../ui/components/loaders';
import { StatGrid } from '../../ui/display/stats';
import { GuildChip, profilePath } from '../../ui/display/people';
import { PixelMark } from '../../ui/identicon/PixelMark';
import { tr } from '../../ui/i18n';
import { EditProfileDialog } from './EditProfileDialog';
import { useAddressName, useEnsName } from './hooks';
import { isProfileAddress, xHandleLink } from './model';
import { NameSourceLink } from './NameCell';
import { PerformanceSection, RecentTrades, WalletCopy, signedWholeUsd, TradingActivitySection, useProfileTrades, useRankingEntry } from './ProfileSections';
import { roiText } from '../rankings/model';
import { shareStanding } from '../rankings/share_standing';

export const PROFILE_PERIODS = ['24h', '7d', '30d', 'all'] as const;
export type ProfilePeriod = (typeof PROFILE_PERIODS)[number];
const TABS = ['positions', 'assets', 'trades'] as const;
const CHARTS = ['pnl', 'equity'] as const;
type Tab = (typeof TABS)[number];
const PERIOD_LABEL: Record<ProfilePeriod, () => string> = { '24h': () => '24H', '7d': () => '7D', '30d': () => '30D', all: () => tr('all_time', 'All time') };
const DASH = '—';

/** A query value from its allowed list, else the default. */
export function pick<T extends string>(value: string | null, allowed: readonly T[], fallback: T): T {
  return value !== null && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

/** The wallet's main and sub-accounts, main first, then by index. */
export function profileAccounts(accounts: readonly ListedAccount[]): ListedAccount[] {
  return accounts.filter((a) => a.account_type === 0 || a.account_type === 1).sort((a, b) => a.account_type - b.account_type || a.index - b.index);
}

function useProfileAccounts(address: string, enabled: boolean) {
  return useQuery({
    queryKey: ['profileAccounts', address.toLowerCase()],
    queryFn: async () => profileAccounts(deriveAccountList(successful(await apiGroup('accountApi').account({ by: 'l1_address', value: address })).accounts).accounts),
    enabled,
    retry: false,
  });
}

function Unavailable({ label, perAccount, address }: { label: string; perAccount: boolean; address: string }) {
  const navigate = useNavigate();
  return (
    <div data-testid="profile-unavailable" className="flex flex-col items-center gap-3 py-16 text-center">
      <div className="text-2xl font-semibold">{perAccount ? tr('profile_account_unavailable_title', 'Account unavailable') : tr('profile_unavailable_title', 'Profile unavailable')}</div>
      <div className="text-dim">{perAccount ? tr('profile_account_unavailable_body', 'This account is not one of this wallet’s accounts.') : tr('profile_unavailable_body', 'There is no trader at this address.')}</div>
      {perAccount ? (
        <Button text={tr('profile_view_profile', 'View profile')} onClick={() => void navigate(profilePath(address))} />
      ) : (
        <Button text={tr('profile_back_to_leaderboard', 'Back to leaderboard')} onClick={() => void navigate('/leaderboard')} />
      )}
      <span hidden>{label}</span>
    </div>
  );
}

function accountLabel(a: ListedAccount): string {
  if (a.account_type === 0) return tr('main_account', 'Main account');
  return a.name || `#${a.index}`;
}

export default function ProfilePage() {
  const params = useParams();
  const [search, setSearch] = useSearchParams();
  const address = params.l1Address ?? '';
  const valid = isProfileAddress(address);
  const perAccountIndex = params.accountIndex !== undefined && /^\d+$/.test(params.accountIndex) ? Number(params.accountIndex) : null;
  const viewer = useAppState((s) => s.l1Address);
  const existence = useAppState((s) => s.accountExistence);
  const link = useLinkAccess(buildSettings.readOnlyTokenMarker, existence === 'Exists');
  const accounts = useProfileAccounts(address, valid);
  const name = useAddressName(valid ? address : '0x0000000000000000000000000000000000000000');
  const ens = useEnsName(valid ? address : null);
  const [editOpen, setEditOpen] = useState(false);
  const period = pick(search.get('period'), PROFILE_PERIODS, '30d');
  const tab = pick(search.get('tab'), TABS, 'positions');
  const chart = pick(search.get('chart'), CHARTS, 'pnl');
  const walletView = perAccountIndex === null;
  const ranking = useRankingEntry(address, period, valid && walletView);
  const entry = ranking.data ?? null;
  const setParam = (key: string, value: string) => {
    const next = new URLSearchParams(search);
    next.set(key, value);
    setSearch(next, { replace: true });
  };
  const isOwner = valid && viewer !== '' && viewer.toLowerCase() === address.toLowerCase();
  const list = useMemo(() => accounts.data ?? [], [accounts.data]);
  const selected = perAccountIndex !== null ? list.find((a) => a.index === perAccountIndex) : (list.find((a) => a.account_type === 0) ?? list[0]);
  const trades = useProfileTrades(selected ? selected.index : null);
  const allPositions = useMemo(() => (accounts.data ? accounts.data.flatMap((a) => a.positions.map((p) => ({ symbol: p.symbol, position_value: p.position_value, sign: p.sign }))) : null), [accounts.data]);
  const periodLabel = PERIOD_LABEL[period]();

  const crumbs = [
    { label: tr('leaderboard', 'Leaderboard'), to: '/leaderboard' },
    { label: valid ? name.label : isOwner ? tr('profile_your_profile', 'Your profile') : shortAddress(address) },
  ];
  let body;
  if (!valid || (accounts.isError && !accounts.data) || (accounts.isSuccess && list.length === 0)) body = <Unavailable label={address} perAccount={false} address={address} />;
  else if (accounts.isLoading) body = <LoadingIndicator />;
  else if (perAccountIndex !== null && !selected) body = <Unavailable label={address} perAccount address={address} />;
  else
    body = (
      <>
        <header className="flex flex-wrap items-start justify-between gap-4">
          <div className="flex items-center gap-3">
            <PixelMark address={address} size={48} />
            <div className="flex flex-col gap-1">
              <span className="flex items-center gap-2 text-2xl font-semibold">
                <span data-testid="profile-display-name">{name.label}</span>
                <NameSourceLink kind={name.kind} name={name.name} profile={name.profile} />
              </span>
              <span className="text-sm text-muted">
                {tr('account', 'Account')}: {selected ? accountLabel(selected) : DASH}
              </span>
              <WalletCopy address={address} name={name.name} kind={name.kind} />
              {(!isPartnerEdition() || name.profile?.x_handle) && (
                <span className="flex items-center gap-2 text-sm" data-testid="profile-guild-social">
                  {name.profile && name.profile.guild_id > 0 ? <GuildChip id={name.profile.guild_id} name={name.profile.guild_name} /> : null}
                  {name.profile?.x_handle ? (
                    xHandleLink(name.profile.x_handle, buildSettings.social.xProfileUrl) ? (
                      <a href={xHandleLink(name.profile.x_handle, buildSettings.social.xProfileUrl)!} target="_blank" rel="noopener noreferrer" className="text-link">
                        @{name.profile.x_handle}
                      </a>
                    ) : (
                      <span>@{name.profile.x_handle}</span>
                    )
                  ) : (
                    !(name.profile && name.profile.guild_id > 0) && DASH
                  )}
                </span>
              )}
            </div>
          </div>
          <div data-testid="profile-header-actions" className="flex gap-2">
            {isOwner && walletView && (
              <Button
                variant="neutral"
                text={tr('share_pnl', 'Share PnL')}
                dataTestId="profile-share-pnl"
                disabled={!entry}
                onClick={() => entry && shareStanding(entry, name.label, period, periodLabel, 'profile')}
              />
            )}
            {isOwner && existence === 'Exists' && name.serviceAvailable && !link.hasAccess && (
              <Button
                variant="neutral"
                text={tr('profile_edit_profile', 'Edit profile')}
                dataTestId="profile-edit-button"
                onClick={() => {
                  Analytics.track(Events.PROFILE_EDIT_OPENED, {});
                  setEditOpen(true);
                }}
              />
            )}
          </div>
        </header>
        <div className="max-w-full overflow-x-auto">
          <PillTabs<ProfilePeriod> items={PROFILE_PERIODS.map((p) => ({ id: p, label: PERIOD_LABEL[p](), dataTestId: `profile-period-${p}` }))} value={period} onChange={(p) => setParam('period', p)} />
        </div>
        <StatGrid
          cols={walletView ? 4 : 2}
          stats={[
            {
              label: tr('profile_account_value_current', 'Account value'),
              info: tr('profile_account_value_info', 'The selected account’s total equity now.'),
              value: <span data-testid="profile-account-value">{selected ? formatUsd(Number(selected.total_asset_value) || 0) : DASH}</span>,
              sub: walletView ? undefined : tr('profile_ranking_per_wallet', 'Rankings are per wallet'),
            },
            ...(walletView
              ? [
                  {
                    label: `${periodLabel} ${tr('pnl', 'PnL')}`,
                    value: <span data-testid="profile-period-pnl">{entry ? signedWholeUsd(Number(entry.pnl)) : DASH}</span>,
                    tone: entry ? (Number(entry.pnl) > 0 ? ('up' as const) : Number(entry.pnl) < 0 ? ('down' as const) : undefined) : undefined,
                    sub: entry ? tr('profile_pnl_rank', '{{tag}} rank #{{rank}}', { tag: periodLabel, rank: entry.rank }) : tr('profile_unranked', 'Unranked'),
                    isLoading: ranking.isLoading,
                  },
                  { label: `${periodLabel} ${tr('roi', 'ROI')}`, value: <span data-testid="profile-period-roi">{entry ? roiText(Number(entry.roi)) : DASH}</span>, isLoading: ranking.isLoading },
                  { label: `${periodLabel} ${tr('volume', 'Volume')}`, value: entry ? formatCompactUsd(Number(entry.volume)) : DASH, isLoading: ranking.isLoading },
                ]
              : []),
          ]}
        />
        {walletView && <TradingActivitySection positions={allPositions} entry={entry} />}
        <PerformanceSection
          accountIndex={selected ? selected.index : null}
          period={period}
          chart={chart}
          onChart={(c) => setParam('chart', c)}
          rankText={walletView && entry ? tr('profile_pnl_rank', '{{tag}} rank #{{rank}}', { tag: periodLabel, rank: entry.rank }) : undefined}
        />
        <section data-testid="profile-activity" className="flex flex-col gap-3">
          <PillTabs<Tab>
            items={[
              { id: 'positions', label: `${tr('positions', 'Positions')} (${selected?.positions.filter((p) => Number(p.position) !== 0).length ?? 0})`, dataTestId: 'profile-tab-positions' },
              { id: 'assets', label: tr('assets', 'Assets'), dataTestId: 'profile-tab-assets' },
              { id: 'trades', label: `${tr('recent_trades', 'Recent trades')}${trades.data ? ` (${trades.data.length})` : ''}`, dataTestId: 'profile-tab-trades' },
            ]}
            value={tab}
            onChange={(t) => setParam('tab', t)}
          />
          {tab === 'positions' && <PositionsList account={selected} />}
          {tab === 'assets' && <AssetsList account={selected} />}
          {tab === 'trades' && <RecentTrades query={trades} />}
        </section>
        <AccountsTable accounts={list} address={address} selected={selected?.index ?? null} search={search.toString()} isOwner={isOwner} />
        {isOwner && (
          <section className="flex flex-col gap-2">
            <h2 className="text-md font-semibold">{tr('profile_manage_your_account', 'Manage your account')}</h2>
            <div className="flex flex-wrap gap-3 text-sm">
              <Link to="/referrals" className="text-link">
                {tr('referrals', 'Referrals')}
              </Link>
              <Link to="/apikeys" className="text-link">
                {tr('apikeys', 'API keys')}
              </Link>
              <Link to="/read-only-tokens" className="text-link">
                {tr('read_only_tokens', 'Read-only tokens')}
              </Link>
            </div>
          </section>
        )}
        {isOwner && <EditProfileDialog open={editOpen} onClose={() => setEditOpen(false)} address={address} profile={name.profile} ensName={ens.data ?? null} shownKind={name.kind} />}
      </>
    );

  return (
    <div data-testid="profile-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-6 px-4 py-6 md:px-8 md:py-10">
      <Breadcrumbs items={crumbs} />
      {body}
    </div>
  );
}

function PositionsList({ account }: { account: ListedAccount | undefined }) {
  const open = (account?.positions ?? []).filter((p) => Number(p.position) !== 0);
  if (open.length === 0) return <div className="text-sm text-dim">{tr('profile_no_positions', 'No open positions')}</div>;
  return (
    <div className="flex flex-col">
      {open.map((p) => (
        <div key={p.market_id} data-testid="profile-position-row" className="grid h-[52px] grid-cols-6 items-center gap-2 border-b border-line text-sm tabular-nums">
          <span>{p.symbol}</span>
          <span className={p.sign > 0 ? 'text-up' : 'text-down'}>{p.sign > 0 ? tr('long', 'Long') : tr('short', 'Short')}</span>
          <span>{p.position}</span>
          <span>{formatUsd(Number(p.position_value) || 0)}</span>
          <span>{p.avg_entry_price}</span>
          <span>{Number(p.liquidation_price) > 0 ? p.liquidation_price : DASH}</span>
        </div>
      ))}
    </div>
  );
}

function AssetsList({ account }: { account: ListedAccount | undefined }) {
  if (!account) return <div className="text-sm text-dim">{tr('profile_no_assets', 'No assets')}</div>;
  const rows = [
    { id: 'perps', label: `USDC / ${tr('perps', 'Perps')}`, value: Number(account.total_asset_value) || 0 },
    ...account.assets.filter((a) => a.balance + a.margin_balance > 0 && a.symbol !== 'USDC').map((a) => ({ id: a.symbol, label: `${a.symbol} / ${tr('spot', 'Spot')}`, value: a.balance })),
  ].filter((r) => r.value > 0);
  if (rows.length === 0) return <div className="text-sm text-dim">{tr('profile_no_assets', 'No assets')}</div>;
  return (
    <div className="flex flex-col">
      {rows.map((r) => (
        <div key={r.id} className="flex h-[52px] items-center justify-between border-b border-line text-sm tabular-nums">
          <span>{r.label}</span>
          <span>{r.id === 'perps' ? formatUsd(r.value) : r.value}</span>
        </div>
      ))}
    </div>
  );
}

function AccountsTable({ accounts, address, selected, search, isOwner }: { accounts: ListedAccount[]; address: string; selected: number | null; search: string; isOwner: boolean }) {
  const navigate = useNavigate();
  return (
    <section className="flex flex-col gap-2">
      <h2 className="text-md font-semibold">{tr('accounts', 'Accounts')}</h2>
      <div data-testid="profile-accounts-table" className="flex flex-col">
        {accounts.map((a) => (
          <button
            key={a.index}
            type="button"
            data-testid={`profile-account-row-${a.index}`}
            className={`grid h-[52px] grid-cols-3 items-center border-b border-line px-2 text-left text-sm ${a.index === selected ? 'bg-fill' : 'hover:bg-surface'}`}
            onClick={() => {
              if (a.index === selected) return;
              const path = a.account_type === 0 ? profilePath(address) : profilePath(address, a.index);
              void navigate(search ? `${path}?${search}` : path);
            }}
          >
            <span>{accountLabel(a)}</span>
            <span>{a.account_type === 0 ? tr('main_account', 'Main account') : tr('sub_account', 'Sub-account')}</span>
            <span className="tabular-nums">{formatUsd(Number(a.total_asset_value) || 0)}</span>
          </button>
        ))}
      </div>
      {isOwner && (
        <Link to="/sub-accounts" className="text-sm text-link">
          {tr('profile_manage_accounts', 'Manage accounts')}
        </Link>
      )}
    </section>
  );
}
