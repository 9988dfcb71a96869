// The guilds page (/guilds): the ladder tab with the create control, the viewer's guild, pending
// invitations and the guild ladder; the duels tab (tab=duels) with the duel board.
import { useEffect, useMemo, useState } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { isWendmarkEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { useAccountList } from '../../core/state/data_hooks';
import { Button } from '../../ui/components/Button';
import { Input, Textarea } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { useSwitchAccount } from '../../wallet';
import { accountServices } from '../../wallet';
import { Analytics } from '../../services/analytics';
import { buildSettings } from '../../services/build_settings';
import { openPageSupportChat } from '../../wallet';
import { ChannelLinks } from '../../social';
import { useL1Metadata } from '../../social';
import { Events } from '../../core/analytics/events';
import { ladderSource, ladderPageCount, ladderPnlShown, NAME_MAX, DESCRIPTION_MAX, checkGuildForm, clampTyped, guildPath, WINDOW_LABELS, type GuildWindow, type LadderEntry } from '../model/guild_rules';
import { amountText, isActive } from '../duels/duel_rules';
import { useGuild, useGuildLadderRow, useGuildActions, useLadderPage, useLadderTop, useMemberStanding, useMembership, useGuildViewer } from '../hooks/guild_queries';
import { useDuelList, useDuelViewer } from '../hooks/duel_queries';
import { ChallengeDialog } from './ChallengeDialog';
import { SplitBar } from './parts';
import { formatCompactUsd } from '../../core/state/calc/format';
import { DuelBoard, PendingChallenges, UpcomingAndLive } from './DuelLists';
import { OptInSwitch } from './GuildPage';
import { Chip, DASH, GuildMark, RecentResults, Stat, countdownText, signedMoney } from './parts';

const WINDOWS: GuildWindow[] = ['7d', '30d', 'all'];

function CreateGuildDialog({ open, onClose, canCreate }: { open: boolean; onClose: () => void; canCreate: boolean }) {
  const navigate = useNavigate();
  const [chatting, setChatting] = useState(false);
  const { create } = useGuildActions();
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [accepts, setAccepts] = useState(true);
  const check = checkGuildForm(name, description);
  const submit = () => {
    if (!check.valid || create.isPending) return;
    create.mutate(
      { name: check.name, description: check.description, acceptsJoinRequests: accepts },
      {
        onSuccess: (g) => {
          toastSuccess({ title: tr('guilds_create_success', '{{name}} is created', { name: g.name }) });
          onClose();
          void navigate(guildPath(g.guild_id));
        },
      },
    );
  };
  if (!canCreate) {
    return (
      <Modal
        open={open}
        onOpenChange={(o) => !o && onClose()}
        title={tr('guilds_create_guild', 'Create guild')}
        dataTestId="guilds-create-modal"
        buttons={buildSettings.supportBotUrl === '' ? [] : [
          <Button
            key="chat"
            text={tr('vip_team_access_modal_cta', 'Reach us on Telegram')}
            isLoading={chatting}
            disabled={chatting}
            onClick={() => {
              setChatting(true);
              void openPageSupportChat('guild').then((opened) => {
                setChatting(false);
                if (opened) onClose();
              });
            }}
            dataTestId="guilds-create-access-telegram"
          />,
        ]}
      >
        <div className="flex flex-col gap-3" data-testid="guilds-create-access">
          <p className="text-sm">{tr('guilds_create_access_description', 'Creating a guild is open to invited traders for now. Reach the team to ask for access.')}</p>
          <ChannelLinks />
        </div>
      </Modal>
    );
  }
  return (
    <Modal open={open} onOpenChange={(o) => !o && onClose()} title={tr('guilds_create_guild', 'Create guild')} dataTestId="guilds-create-modal">
      <div className="flex flex-col gap-3">
        <Input
          data-testid="guilds-create-name"
          value={name}
          maxLength={NAME_MAX}
          placeholder={tr('guild_form_name_placeholder', '{{min}} to {{max}} characters', { min: 3, max: 32 })}
          onChange={(e) => setName(clampTyped(e.target.value, NAME_MAX))}
        />
        <div className="text-xs opacity-70">{tr('guilds_create_name_hint', 'The name shows on the ladder and on members’ profiles.')}</div>
        {check.nameTooShort ? (
          <div className="text-xs text-red-400" data-testid="guilds-create-name-short">
            {tr('guild_form_name_too_short', 'At least {{min}} characters', { min: 3 })}
          </div>
        ) : null}
        <Textarea
          data-testid="guilds-create-description"
          value={description}
          maxLength={DESCRIPTION_MAX}
          placeholder={tr('guild_form_description_placeholder', 'What is your guild about?')}
          onChange={(e) => setDescription(clampTyped(e.target.value, DESCRIPTION_MAX))}
        />
        <div className="text-right text-xs opacity-70">{[...description].length} / 500</div>
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={accepts} onChange={(e) => setAccepts(e.target.checked)} data-testid="guilds-create-accepts" />
          {tr('guild_form_accept_join_requests', 'Accept join requests')} ·{' '}
          {accepts ? tr('guild_form_accept_join_requests_on', 'Anyone can ask to join') : tr('guild_form_accept_join_requests_off', 'Invite only')}
        </label>
        <div className="text-xs opacity-70">{tr('guilds_create_disclosure', 'An account belongs to one guild at a time.')}</div>
        <Button text={tr('guilds_create_guild', 'Create guild')} disabled={!check.valid} isLoading={create.isPending} onClick={submit} dataTestId="guilds-create-submit" />
      </div>
    </Modal>
  );
}

/** The create control: hidden until the account question is answered; a member never sees it. */
function CreateControl() {
  const { existence, exists, accountIndex } = useGuildViewer();
  const membership = useMembership();
  const { accountsByIndex, mainAccount } = useAccountList();
  const switchAccount = useSwitchAccount(accountServices);
  const [open, setOpen] = useState(false);
  const l1Address = useAppState((s) => s.l1Address);
  const metadata = useL1Metadata(l1Address, exists);
  if (existence === 'Deciding' || existence === 'GeoBlocked' || existence === 'NoWallet') return null;
  if (!exists) return <Button text={tr('authenticate', 'Authenticate')} onClick={() => useAppState.setState({ showOnboarding: true })} dataTestId="guilds-authenticate" />;
  const account = accountsByIndex[accountIndex];
  if (account && !account.isMainAccount && mainAccount)
    return <Button variant="neutral" text={tr('switch', 'Switch')} onClick={() => {
          Analytics.track(Events.SUB_ACCOUNT_SWITCHED, {});
          switchAccount.mutate(mainAccount);
        }} dataTestId="guilds-switch" />;
  if (!membership.isSuccess || membership.data.status === 'member' || metadata.isPending) return null;
  return (
    <>
      <Button text={tr('guilds_create_guild', 'Create guild')} onClick={() => setOpen(true)} dataTestId="guilds-create-button" />
      <CreateGuildDialog open={open} onClose={() => setOpen(false)} canCreate={metadata.data?.can_create_guild !== false} />
    </>
  );
}
CreateControl.displayName = 'CreateControl';

export function LadderTable({ entries, loading, directory, testId, ownGuildId, window }: { entries: LadderEntry[]; loading: boolean; directory: boolean; testId: string; ownGuildId: number | null; window: GuildWindow }) {
  const navigate = useNavigate();
  return (
    <table className="w-full text-sm" data-testid={testId}>
      <thead>
        <tr className="text-left text-xs opacity-70">
          {!directory ? <th style={{ width: 48 }}>#</th> : null}
          <th style={{ width: 220 }}>{tr('guild', 'Guild')}</th>
          <th style={{ width: 72 }}>{tr('members', 'Members')}</th>
          {!directory ? <th style={{ width: 110 }}>{`${WINDOW_LABELS[window]} ${tr('pnl', 'PnL')}`}</th> : null}
          {!directory ? <th style={{ width: 90 }}>{tr('trader_open_exposure', 'Open exposure')}</th> : null}
          {!directory ? <th style={{ width: 96 }}>{tr('trader_split_column', 'Long / short')}</th> : null}
          {!directory && !isWendmarkEdition() ? <th style={{ width: 120 }}>{tr('guild_ladder_recent_duels', 'Recent duels')}</th> : null}
          <th style={{ width: 120 }}>{tr('guild_ladder_join', 'Join')}</th>
        </tr>
      </thead>
      <tbody>
        {loading && entries.length === 0 ? (
          <tr>
            <td colSpan={6} className="py-4 opacity-60">
              …
            </td>
          </tr>
        ) : null}
        {entries.map((e, i) => (
          <tr
            key={e.guild_id}
            data-testid={`row-${i}`}
            style={{ height: 52 }}
            className={`cursor-pointer border-t border-white/5 ${e.guild_id === ownGuildId ? 'bg-indigo-500/10' : ''}`}
            onClick={() => void navigate(guildPath(e.guild_id))}
          >
            {!directory ? <td>{e.rank > 0 ? `#${e.rank}` : ''}</td> : null}
            <td>
              <span className="flex items-center gap-2">
                <GuildMark id={e.guild_id} size={28} />
                {e.name}
              </span>
            </td>
            <td>{e.member_count}</td>
            {!directory ? <td>{ladderPnlShown(e) ? signedMoney(e.pnl) : DASH}</td> : null}
            {!directory ? <td>{e.open_exposure !== undefined && e.open_exposure !== null && e.open_exposure !== '' ? formatCompactUsd(Number(e.open_exposure)) : DASH}</td> : null}
            {!directory ? (
              <td>
                <SplitBar long={e.long_percentage as number | string | undefined} />
              </td>
            ) : null}
            {!directory && !isWendmarkEdition() ? (
              <td>
                {e.duel_record.last5.length
                  ? <RecentResults last5={e.duel_record.last5} />
                  : DASH}
              </td>
            ) : null}
            <td>
              {e.accepts_join_requests ? (
                <Chip tone="accent">{tr('guild_ladder_join_request', 'Request to join')}</Chip>
              ) : (
                <Chip>{tr('guild_ladder_join_invite_only', 'Invite only')}</Chip>
              )}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
LadderTable.displayName = 'LadderTable';

/** The viewer's guild: its mark and name, the duel availability switch, the guild's rank, the viewer's rank inside it and the guild's PnL. */
function YourGuild({ guildId, name, memberCount, window }: { guildId: number; name: string; memberCount: number; window: GuildWindow }) {
  const { l1Address } = useGuildViewer();
  const guild = useGuild(guildId);
  const ladder = useGuildLadderRow(window, guildId).data;
  const row = ladder?.entries[0];
  const standing = useMemberStanding(window, guildId, l1Address).data;
  const pnl = row && !ladder.directory ? Number(row.pnl) : null;
  return (
    <div className="flex flex-wrap items-center gap-4 rounded-lg border border-white/10 p-3" data-testid="guilds-your-guild">
      <Link to={guildPath(guildId)} className="flex items-center gap-3">
        <GuildMark id={guildId} size={32} />
        <div>
          <div className="text-xs opacity-70">{tr('guilds_your_guild', 'Your guild')}</div>
          <div className="font-semibold">{name}</div>
        </div>
      </Link>
      {guild.data ? <OptInSwitch guild={guild.data} /> : null}
      <div className="ml-auto flex flex-wrap gap-4 text-sm">
        <span data-testid="guilds-your-guild-rank">
          <span className="opacity-70">{tr('guilds_guild_rank', 'Guild rank')}</span> {row?.rank ? `#${row.rank}` : DASH}
        </span>
        <span data-testid="guilds-your-rank-inside">
          <span className="opacity-70">{tr('guilds_your_rank_inside', 'Your rank in the guild')}</span> {standing?.rank ? `#${standing.rank}` : DASH}{' '}
          <span className="opacity-50">{`/ ${guild.data?.member_count ?? memberCount}`}</span>
        </span>
        <span data-testid="guilds-your-guild-pnl">
          <span className="opacity-70">{`${tr('guilds_guild_pnl', 'Guild PnL')} · ${WINDOW_LABELS[window]}`}</span>{' '}
          <span className={pnl === null || pnl === 0 ? '' : pnl > 0 ? 'text-up' : 'text-down'}>{pnl === null ? DASH : signedMoney(pnl)}</span>
        </span>
      </div>
    </div>
  );
}
YourGuild.displayName = 'YourGuild';

function LadderTab() {
  const membership = useMembership();
  const own = membership.data?.status === 'member' ? (membership.data.guild ?? null) : null;
  const [window, setWindow] = useState<GuildWindow>('30d');
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(0);
  useEffect(() => {
    const t = setTimeout(() => {
      setSearch(typed.trim());
      setPage(0);
    }, 300);
    return () => clearTimeout(t);
  }, [typed]);
  const source = ladderSource(page, search);
  const top = useLadderTop(window);
  const paged = useLadderPage(window, page, search, source.kind === 'page');
  const data = source.kind === 'top' ? top.data : paged.data;
  const entries = source.kind === 'top' ? (top.data?.entries.slice(...source.slice) ?? []) : (paged.data?.entries ?? []);
  const duels = useDuelList({ status: 'live', limit: 100 });
  const invites = membership.data?.pending_invites ?? [];
  const failed = (source.kind === 'top' ? top : paged).isError && !data;
  const pages = ladderPageCount(data?.total_guild_count ?? 0);
  const directory = data?.directory ?? false;
  const first = top.data?.entries[0];
  return (
    <div className="flex flex-col gap-4">
      <PendingChallenges />
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Stat label={tr('guilds', 'Guilds')} value={top.isError ? DASH : (top.data?.total_guild_count ?? DASH)} testId="guilds-stat-count" />
        <Stat label={tr('guilds_traders_in_guilds', 'Traders in guilds')} value={top.isError ? DASH : (top.data?.entries.reduce((n, e) => n + e.member_count, 0) ?? DASH)} />
        <Stat
          label={`${tr('guilds_top_guild_pnl', 'Top guild PnL')} · ${WINDOW_LABELS[window]}`}
          value={!first || directory || top.isError ? DASH : signedMoney(first.pnl)}
          sub={first && !directory ? first.name : undefined}
        />
        {!isWendmarkEdition() ? <Stat label={tr('guild_duel_stat_live', 'Live duels')} value={duels.data?.pages.flatMap((p) => p.duels).length ?? DASH} /> : null}
      </div>
      {own ? <YourGuild guildId={own.guild_id} name={own.name} memberCount={own.member_count} window={window} /> : null}
      {invites.map((i) => (
        <Link key={i.code} to={guildPath(i.guild_id)} className="flex items-center gap-3 rounded-lg border border-white/10 p-3" data-testid="guilds-pending-invite">
          <GuildMark id={i.guild_id} size={28} />
          <span>{tr('guild_invited_by', 'Invited by {{name}}', { name: i.created_by_l1 })}</span>
          <span className="font-semibold">{i.guild_name}</span>
          <Chip tone="warn">{tr('pending', 'Pending')}</Chip>
          <span className="text-xs opacity-70">
            {tr('expires_in', 'Expires in')} {countdownText(i.expires_at * 1000 - Date.now())}
          </span>
        </Link>
      ))}
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="mr-auto text-lg font-semibold">{tr('guilds_ladder', 'Guild ladder')}</h2>
        {WINDOWS.map((w) => (
          <Button
            key={w}
            size="sm"
            variant={w === window ? 'primary' : 'neutral'}
            text={w === 'all' ? tr('all_time', 'All time') : WINDOW_LABELS[w]}
            onClick={() => {
              setWindow(w);
              setPage(0);
            }}
            dataTestId={`guilds-window-${w}`}
          />
        ))}
        <Input value={typed} onChange={(e) => setTyped(e.target.value)} placeholder={tr('guild_ladder_search', 'Search guilds')} data-testid="guilds-ladder-search" />
      </div>
      {failed ? (
        <div data-testid="guilds-ladder-unavailable">{tr('leaderboard_unavailable', 'The leaderboard is unavailable right now')}</div>
      ) : entries.length === 0 && !(top.isLoading || paged.isLoading) ? (
        <div data-testid="guilds-ladder-empty">{search ? tr('guild_ladder_no_matches', 'No guilds match “{{search}}”', { search }) : tr('guild_ladder_no_guilds', 'No guilds yet')}</div>
      ) : (
        <LadderTable entries={entries} loading={top.isLoading} directory={directory} testId="guilds-ladder-table" ownGuildId={own?.guild_id ?? null} window={window} />
      )}
      {pages > 1 ? (
        <div className="flex gap-2">
          {Array.from({ length: pages }, (_, p) => (
            <Button key={p} size="sm" variant={p === page ? 'primary' : 'neutral'} text={String(p + 1)} onClick={() => setPage(p)} dataTestId={`guilds-page-${p}`} />
          ))}
        </div>
      ) : null}
      {!directory && data ? <div className="text-xs opacity-60">{`${tr('leaderboard_updates_hourly', 'Updates hourly')}`}</div> : null}
    </div>
  );
}
LadderTab.displayName = 'LadderTab';

function DuelsTab() {
  const v = useDuelViewer();
  const [params] = useSearchParams();
  const view = params.get('view') ?? 'all';
  const mine = useDuelList({ mine: true, status: 'active', limit: 20 });
  const busy = (mine.data?.pages.flatMap((p) => p.duels) ?? []).some((d) => isActive(d.status));
  const [open, setOpen] = useState(false);
  const all = useDuelList({ status: 'all', limit: 100 });
  const list = useMemo(() => all.data?.pages.flatMap((p) => p.duels) ?? [], [all.data]);
  const staked = list.filter((d) => d.status === 'funded' || d.status === 'live').reduce((n, d) => n + 2n * BigInt(d.terms.stake_amount || '0'), 0n);
  return (
    <div className="flex flex-col gap-4">
      {v.isLeader ? (
        <div>
          <Button
            text={tr('guild_duel_challenge', 'Challenge')}
            disabled={busy}
            disabledTooltip={tr('guild_duel_busy_self', 'Your guild is already in a duel')}
            onClick={() => setOpen(true)}
            dataTestId="guild-duels-challenge"
          />
          {open ? <ChallengeDialog mode="challenge" onClose={() => setOpen(false)} /> : null}
        </div>
      ) : null}
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Stat label={tr('guild_duel_stat_live', 'Live duels')} value={list.filter((d) => d.status === 'live').length} />
        <Stat label={tr('guild_duel_stat_upcoming', 'Upcoming')} value={list.filter((d) => d.status === 'funded').length} />
        <Stat label={tr('guild_duel_stat_staked', 'Staked')} value={amountText(staked)} />
        <Stat
          label={tr('guild_duel_stat_your_pending', 'Your pending duels')}
          value={v.guildId === null ? DASH : (mine.data?.pages.flatMap((p) => p.duels).filter((d) => d.status === 'proposed' || d.status === 'accepted').length ?? DASH)}
          sub={v.guildId === null ? tr('guild_duel_stat_join_guild', 'Join a guild to duel') : v.guildName}
        />
      </div>
      <PendingChallenges />
      <UpcomingAndLive duels={list} showUpcoming={view === 'all' || view === 'upcoming'} />
      <DuelBoard />
      <div className="text-xs opacity-60">{tr('guild_duels_footnote', 'Duels are scored by the exchange after they end.')}</div>
    </div>
  );
}
DuelsTab.displayName = 'DuelsTab';

export default function GuildsPage() {
  const [params, setParams] = useSearchParams();
  const tab = params.get('tab') === 'duels' && !isWendmarkEdition() ? 'duels' : 'ladder';
  const setTab = (t: 'ladder' | 'duels') =>
    setParams((p) => {
      const next = new URLSearchParams(p);
      if (t === 'duels') next.set('tab', 'duels');
      else next.delete('tab');
      next.delete('view');
      return next;
    });
  return (
    <div className="mx-auto flex max-w-6xl flex-col gap-4 p-4" data-testid="guilds-page">
      <div className="flex flex-wrap items-center gap-2">
        <div className="mr-auto">
          <h1 className="text-2xl font-semibold">{tr('guilds', 'Guilds')}</h1>
          <div className="text-sm opacity-70">{tr('guilds_page_subtitle', 'Trade together, climb the ladder and duel other guilds.')}</div>
        </div>
        <Button variant={tab === 'ladder' ? 'primary' : 'neutral'} text={tr('leaderboard_guild_ladder', 'Guild ladder')} onClick={() => setTab('ladder')} dataTestId="guilds-tab-ladder" />
        {!isWendmarkEdition() ? <Button variant={tab === 'duels' ? 'primary' : 'neutral'} text={tr('guild_duels', 'Duels')} onClick={() => setTab('duels')} dataTestId="guilds-tab-duels" /> : null}
        <CreateControl />
      </div>
      {tab === 'ladder' ? <LadderTab /> : <DuelsTab />}
    </div>
  );
}
