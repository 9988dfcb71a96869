// The guild page (/guilds/:guildId): the header action by membership, statistics, and the members,
// positions, duels and manage tabs; the share dialog.
import { useState } from 'react';
import { Link, useNavigate, useParams } from 'react-router';
import { buildSettings } from '../../services/build_settings';
import { openExternal } from '../../services/desktop/external';
import { isPartnerEdition, isWendmarkEdition } from '../../core/editions/edition';
import { formatCompactUsd, timeAgoText } from '../../core/state/calc/format';
import { PixelMark } from '../../ui/identicon/PixelMark';
import { useAddressName } from '../../social';
import { normaliseProfile, xHandleLink } from '../../social';
import { useAppState } from '../../core/state/app_state';
import { Button } from '../../ui/components/Button';
import { Input, Textarea } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import {
  DESCRIPTION_MAX,
  NAME_MAX,
  WINDOW_LABELS,
  applicantRoiText,
  checkSettingsForm,
  clampTyped,
  guildPath,
  guildShareTargets,
  invitePath,
  memberRows,
  memberDuelStatus,
  membershipStatus,
  parseInviteAddresses,
  positionsTotals,
  readGuildId,
  readRole,
  standingOf,
  type Guild,
  type GuildWindow,
} from '../model/guild_rules';
import { useApplicantStats, useGuild, useGuildActions, useGuildBoard, useGuildRequests, useInviteCodes, useMembership, useGuildViewer } from '../hooks/guild_queries';
import { useDuel, useDuelList, useDuelViewer } from '../hooks/duel_queries';
import { isActive } from '../duels/duel_rules';
import { GuildDuelTab, PendingChallenges } from './DuelLists';
import { Chip, ConfirmDialog, SplitBar, DASH, GuildCard, GuildMark, Stat, countdownText, dayStamp, shortAddress, signedMoney } from './parts';

type Tab = 'members' | 'positions' | 'duels' | 'manage';

function ShareDialog({ guild, onClose }: { guild: Guild; onClose: () => void }) {
  const link = `${window.location.origin}${guildPath(guild.guild_id)}`;
  const [copied, setCopied] = useState(false);
  const text = tr('guild_share_text', 'Join {{name}} on Quarvel.', { name: guild.name });
  const targets = guildShareTargets({ xPostUrl: buildSettings.xPostUrl, telegramShareUrl: buildSettings.social.telegramShareUrl }, link, text);
  return (
    <Modal open onOpenChange={(o) => !o && onClose()} title={tr('guild_share_invite', 'Share invite')} dataTestId="guild-share-modal">
      <div className="flex flex-col gap-2">
        <GuildCard guild={guild} />
        <div className="text-xs opacity-70">{tr('guild_share_link_label', 'Guild link')}</div>
        <div className="flex gap-2">
          <Input readOnly value={link} data-testid="guild-share-link" />
          <Button
            size="sm"
            variant="neutral"
            text={copied ? tr('copied', 'Copied') : tr('copy', 'Copy')}
            onClick={() =>
              void navigator.clipboard
                .writeText(link)
                .then(() => setCopied(true))
                .catch(() => undefined)
            }
          />
        </div>
        <div className="text-sm">{tr('guild_share_blurb', 'Invite traders to your guild.')}</div>
        <div className="flex gap-2">
          {targets.x ? <Button size="sm" variant="neutral" text={tr('guild_share_post_on_x', 'Post on X')} onClick={() => void openExternal(targets.x!)} dataTestId="guild-share-x" /> : null}
          {targets.telegram ? <Button size="sm" variant="neutral" text={tr('telegram', 'Telegram')} onClick={() => void openExternal(targets.telegram!)} dataTestId="guild-share-telegram" /> : null}
        </div>
      </div>
    </Modal>
  );
}
ShareDialog.displayName = 'ShareDialog';

function HeaderAction({ guild }: { guild: Guild }) {
  const { existence, exists } = useGuildViewer();
  const membership = useMembership();
  const actions = useGuildActions();
  const navigate = useNavigate();
  const [dialog, setDialog] = useState<'share' | 'leave' | 'join' | 'code' | 'cancel' | null>(null);
  const [code, setCode] = useState('');
  if (existence === 'NoWallet') return <Button text={tr('guild_connect_to_join', 'Connect to join')} onClick={() => useAppState.setState({ showWalletOptions: true })} dataTestId="guild-connect" />;
  if (!exists) return <Button text={tr('guild_connect_to_join', 'Connect to join')} onClick={() => useAppState.setState({ showOnboarding: true })} dataTestId="guild-connect" />;
  const m = membership.data;
  if (!m) return null;
  const status = membershipStatus(m);
  if (status === 'member' && m.guild?.guild_id === guild.guild_id) {
    const role = readRole(m.role);
    return (
      <div className="flex items-center gap-2" data-testid="guild-member-menu">
        <OptInSwitch guild={guild} />
        <Chip tone="accent" testId="guild-my-role">
          {tr(role, role)}
        </Chip>
        <Button size="sm" variant="neutral" text={tr('guild_share_invite', 'Share invite')} onClick={() => setDialog('share')} dataTestId="guild-share" />
        <Button
          size="sm"
          variant="neutral"
          text={tr('guild_leave', 'Leave guild')}
          disabled={role === 'leader'}
          disabledTooltip={tr('guild_leave_transfer_first', 'Hand over leadership before leaving')}
          onClick={() => setDialog('leave')}
          dataTestId="guild-leave"
        />
        {dialog === 'share' ? <ShareDialog guild={guild} onClose={() => setDialog(null)} /> : null}
        <ConfirmDialog
          open={dialog === 'leave'}
          onClose={() => setDialog(null)}
          danger
          testId="guild-leave-confirm"
          title={tr('guild_leave', 'Leave guild')}
          body={tr('guild_leave_body', 'You leave {{name}}.', { name: guild.name })}
          action={tr('guild_leave', 'Leave guild')}
          onConfirm={() => actions.leave.mutateAsync()}
        />
      </div>
    );
  }
  if (status === 'member' && m.guild) return <Link to={guildPath(m.guild.guild_id)}>{tr('guild_in_other_guild', 'You are in {{name}}', { name: m.guild.name })}</Link>;
  const invite = m.pending_invites.find((i) => i.guild_id === guild.guild_id);
  if (invite) {
    return (
      <div className="flex items-center gap-2">
        <span className="text-sm">{`${tr('guild_invited_by', 'Invited by {{name}}', { name: shortAddress(invite.created_by_l1) })} · ${countdownText(invite.expires_at * 1000 - Date.now())}`}</span>
        <Button size="sm" variant="neutral" text={tr('guild_invite_decline', 'Decline')} onClick={() => actions.declineInvite.mutate(invite.code, { onSuccess: () => toastSuccess({ title: tr('guild_invite_declined', 'Invite declined') }) })} />
        <Button
          size="sm"
          text={tr('guild_invite_accept', 'Accept invite')}
          onClick={() => actions.redeem.mutate(invite.code, { onSuccess: (g) => toastSuccess({ title: tr('guild_join_success', 'You joined {{name}}', { name: g.name }) }) })}
          dataTestId="guild-invite-accept"
        />
      </div>
    );
  }
  const request = m.pending_requests.find((r) => r.guild_id === guild.guild_id);
  if (request) {
    return (
      <div className="flex items-center gap-2" data-testid="guild-requested">
        <span className="text-sm">{`${tr('guild_requested', 'Requested')} · ${countdownText(request.expires_at * 1000 - Date.now())}`}</span>
        <Button size="sm" variant="neutral" text={tr('guild_cancel_request', 'Cancel request')} onClick={() => setDialog('cancel')} dataTestId="guild-cancel-request" />
        <ConfirmDialog
          open={dialog === 'cancel'}
          onClose={() => setDialog(null)}
          testId="guild-cancel-request-confirm"
          title={tr('guild_cancel_request', 'Cancel request')}
          body={tr('guild_cancel_request_body', 'Your request to join {{name}} is withdrawn.', { name: guild.name })}
          action={tr('guild_cancel_request', 'Cancel request')}
          onConfirm={async () => {
            await actions.cancelRequest.mutateAsync(guild.guild_id);
            toastSuccess({ title: tr('guild_request_cancelled', 'Request cancelled') });
          }}
        />
      </div>
    );
  }
  if (guild.accepts_join_requests) {
    return (
      <>
        <Button text={tr('guild_request_to_join', 'Request to join')} onClick={() => setDialog('join')} dataTestId="guild-request-join" />
        <ConfirmDialog
          open={dialog === 'join'}
          onClose={() => setDialog(null)}
          testId="guild-join-confirm"
          guild={guild}
          title={tr('guild_request_to_join', 'Request to join')}
          body={`${tr('guild_join_disclosure', 'The leader or an admin reviews your request.')} ${tr('guild_join_one_guild_per_account', 'An account belongs to one guild at a time.')}`}
          action={tr('guild_request_to_join', 'Request to join')}
          onConfirm={async () => {
            await actions.joinRequest.mutateAsync({ guildId: guild.guild_id });
            toastSuccess({ title: tr('guild_request_sent', 'Request sent'), subtitle: tr('guild_request_sent_subtitle', '{{name}} will review it.', { name: guild.name }) });
          }}
        />
      </>
    );
  }
  return (
    <>
      <Button text={tr('guild_enter_invite_code', 'Enter invite code')} onClick={() => setDialog('code')} dataTestId="guild-enter-code" />
      <ConfirmDialog
        open={dialog === 'code'}
        onClose={() => setDialog(null)}
        testId="guild-code-confirm"
        guild={guild}
        title={tr('guild_enter_invite_code', 'Enter invite code')}
        body={tr('guild_invite_only', '{{name}} is invite only.', { name: guild.name })}
        action={tr('guild_redeem_code', 'Redeem')}
        disabled={code.trim() === ''}
        onConfirm={async () => {
          const g = await actions.redeem.mutateAsync(code.trim());
          toastSuccess({ title: tr('guild_join_success', 'You joined {{name}}', { name: g.name }) });
          void navigate(guildPath(g.guild_id));
        }}
      >
        <Input value={code} onChange={(e) => setCode(e.target.value)} data-testid="guild-code-input" />
      </ConfirmDialog>
    </>
  );
}
HeaderAction.displayName = 'HeaderAction';

/** A join applicant: the chosen name with the short address, and the profile's X handle as a link outside the partner editions. */
function ApplicantName({ address, profile }: { address: string; profile?: unknown }) {
  const n = useAddressName(address);
  const handle = (normaliseProfile(profile) ?? n.profile)?.x_handle;
  const href = !isPartnerEdition() && handle ? xHandleLink(handle, buildSettings.social.xProfileUrl) : null;
  return (
    <span className="flex min-w-0 items-center gap-2" style={{ width: 260 }} data-testid="guild-request-trader">
      <PixelMark address={address} size={20} />
      <span className="truncate">{n.label}</span>
      {n.label !== n.shortAddress ? <span className="font-mono text-xs opacity-60">{n.shortAddress}</span> : null}
      {href ? (
        <a href={href} target="_blank" rel="noopener noreferrer" className="text-xs underline" data-testid="guild-request-x">
          @{handle}
        </a>
      ) : null}
    </span>
  );
}
ApplicantName.displayName = 'ApplicantName';

export function OptInSwitch({ guild }: { guild: Guild }) {
  const { l1Address } = useGuildViewer();
  const { optIn } = useGuildActions();
  const me = guild.members.find((m) => m.l1_address.toLowerCase() === l1Address.toLowerCase());
  if (!me) return null;
  const on = me.duel_opt_in !== false;
  return (
    <label className="flex items-center gap-1 text-xs" data-testid="guild-duel-opt-in">
      <input type="checkbox" checked={on} disabled={optIn.isPending} onChange={() => optIn.mutate({ guildId: guild.guild_id, optIn: !on })} />
      {tr('guild_duel_opt_in', 'Available for Duels')}
    </label>
  );
}
OptInSwitch.displayName = 'OptInSwitch';

/** The roster of the viewer's guild's active duel (accepted, funded or live), for the duel-status column. */
function useActiveRoster(enabled: boolean): string[] {
  const v = useDuelViewer();
  const mine = useDuelList({ mine: true, status: 'active', limit: 20 });
  const active = enabled ? (mine.data?.pages.flatMap((p) => p.duels) ?? []).find((d) => isActive(d.status)) : undefined;
  const duel = useDuel(active?.duel_id ?? null);
  return (duel.data?.roster ?? []).filter((r) => r.guild_id === v.guildId).map((r) => r.l1_address);
}


const METRIC_TEXT = { pnl: () => tr('pnl', 'PnL'), roi: () => tr('roi', 'ROI'), volume: () => tr('volume', 'Volume') };

function metricValue(metric: 'pnl' | 'roi' | 'volume', v: number): string {
  if (metric === 'roi') return `${v > 0 ? '+' : ''}${v.toFixed(2)}%`;
  if (metric === 'volume') return formatCompactUsd(v);
  return signedMoney(v);
}

export function UpdatedLine({ updatedAt }: { updatedAt: number }) {
  if (!updatedAt) return null;
  const ago = timeAgoText(updatedAt, Date.now(), (k, o) => tr(k, k, o));
  return <div className="text-xs opacity-60" data-testid="guild-updated-line">{`${tr('last_updated_at', 'Last updated')} ${ago} · ${tr('leaderboard_updates_hourly', 'Updates hourly')}`}</div>;
}
UpdatedLine.displayName = 'UpdatedLine';

function MembersTab({ guild, onShare }: { guild: Guild; onShare: () => void }) {
  const { l1Address } = useGuildViewer();
  const v = useDuelViewer();
  const membership = useMembership();
  const [metric, setMetric] = useState<'pnl' | 'roi' | 'volume'>('pnl');
  const [window, setWindow] = useState<GuildWindow>('30d');
  const [page, setPage] = useState(0);
  const board = useGuildBoard(guild.guild_id, window, metric);
  const viewerIsMember = v.guildId === guild.guild_id;
  const showDuelStatus = viewerIsMember && !isPartnerEdition();
  const roster = useActiveRoster(showDuelStatus);
  const rows = memberRows(guild.members, board.entries);
  const shown = rows.slice(page * 25, page * 25 + 25);
  const standing = standingOf(rows, l1Address, metric);
  const ownRole = viewerIsMember ? readRole(membership.data?.role) : null;
  const value = (e: (typeof rows)[number]['entry']) => {
    if (!e) return DASH;
    const n = Number(e[metric] ?? 0);
    return <span className={metric === 'volume' ? 'opacity-70' : ''}>{metricValue(metric, n)}</span>;
  };
  const tint = (rank: number) => (rank === 1 ? 'bg-yellow-500/10' : rank === 2 ? 'bg-slate-300/10' : rank === 3 ? 'bg-orange-700/10' : '');
  const duelStatus = (m: (typeof rows)[number]['member']) => {
    const s = memberDuelStatus(m, roster);
    if (s === 'on_roster') return <Chip tone="warn">{tr('guild_duel_on_roster', 'On roster')}</Chip>;
    return s === 'opted_in' ? <Chip tone="up">{tr('guild_duel_opted_in', 'Opted in')}</Chip> : <Chip>{tr('guild_duel_roster_not_opted_in', 'Not opted in')}</Chip>;
  };
  return (
    <div className="flex flex-col gap-2">
      <div className="flex gap-2">
        {(['pnl', 'roi', 'volume'] as const).map((m) => (
          <Button key={m} size="sm" variant={m === metric ? 'primary' : 'neutral'} text={METRIC_TEXT[m]()} onClick={() => (setMetric(m), setPage(0))} dataTestId={`guild-board-metric-${m}`} />
        ))}
        {(['7d', '30d', 'all'] as const).map((w) => (
          <Button key={w} size="sm" variant={w === window ? 'primary' : 'neutral'} text={w === 'all' ? tr('all_time', 'All time') : WINDOW_LABELS[w]} onClick={() => (setWindow(w), setPage(0))} />
        ))}
      </div>
      {standing ? (
        <div className="flex flex-wrap items-baseline gap-3 rounded-lg border border-white/10 p-3 text-sm" data-testid="guild-standing">
          <span className="opacity-70">{tr('your_standing', 'Your standing')}</span>
          <span>
            {tr('guild_your_rank', 'Rank')} <span className="font-semibold">{`#${standing.rank}`}</span> <span className="opacity-50">{`/ ${guild.member_count}`}</span>
          </span>
          <span>{metricValue(metric, standing.value)}</span>
          <span className="opacity-70" data-testid="guild-standing-next">
            {standing.toNext === null
              ? tr('guild_top_of_guild', 'Top of the guild')
              : tr('guild_to_next_rank', '{{value}} to the next rank', { value: metricValue(metric, standing.toNext).replace(/^[+-]/, '') })}
          </span>
        </div>
      ) : null}
      <div className="overflow-x-auto">
        <table className="w-full text-sm" data-testid="guild-members-table">
          <thead>
            <tr className="text-left text-xs opacity-70">
              <th style={{ width: 48 }}>#</th>
              <th style={{ width: 190 }}>{tr('trader', 'Trader')}</th>
              {showDuelStatus ? <th style={{ width: 110 }}>{tr('guild_duel_tab', 'Duels')}</th> : null}
              <th style={{ width: 96 }}>{`${WINDOW_LABELS[window]} ${METRIC_TEXT[metric]()}`}</th>
              <th style={{ width: 72 }}>{tr('guild_global_rank', 'Global rank')}</th>
              <th style={{ width: 80 }}>{tr('trader_exposure_column', 'Exposure')}</th>
              <th style={{ width: 104 }}>{tr('trader_largest_column', 'Largest')}</th>
              <th style={{ width: 96 }}>{tr('trader_split_column', 'Long / short')}</th>
              <th style={{ width: 64 }} title={tr('trader_streak_info', 'Days in a row with a profit, and the longest run')}>
                {tr('trader_streak_column', 'Streak')}
              </th>
              <th style={{ width: 80 }}>{tr('guild_joined', 'Joined')}</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((r, i) => {
              const role = readRole(r.member.role);
              const me = r.member.l1_address.toLowerCase() === l1Address.toLowerCase();
              const rank = r.entry ? page * 25 + i + 1 : 0;
              const e = r.entry;
              return (
                <tr key={r.member.l1_address} style={{ height: 52 }} className={me ? 'bg-indigo-500/10' : tint(rank)} data-testid={`row-${page * 25 + i}`}>
                  <td>{rank ? `#${rank}` : DASH}</td>
                  <td>
                    <span className="flex items-center gap-1">
                      <PixelMark address={r.member.l1_address} size={20} />
                      <span className="font-mono">{shortAddress(r.member.l1_address)}</span> {role !== 'member' ? <Chip tone="accent">{tr(role, role)}</Chip> : null} {me ? <Chip>{tr('you', 'you')}</Chip> : null}
                    </span>
                  </td>
                  {showDuelStatus ? <td data-testid="guild-member-duel-status">{duelStatus(r.member)}</td> : null}
                  <td>{value(e)}</td>
                  <td>{e?.global_rank ? `#${e.global_rank}` : DASH}</td>
                  <td>{e && e.net_position !== undefined && e.net_position !== null && e.net_position !== '' ? formatCompactUsd(Number(e.net_position)) : DASH}</td>
                  <td>{e?.biggest_position_asset ? `${String(e.biggest_position_asset)} · ${formatCompactUsd(Number(e.biggest_position_value ?? 0))}` : DASH}</td>
                  <td>{e ? <SplitBar long={e.long_percentage as number | undefined} /> : DASH}</td>
                  <td>{e && e.streak !== undefined ? `${Number(e.streak)} / ${Number(e.longest_streak ?? 0)}` : DASH}</td>
                  <td>{dayStamp(r.member.joined_at * 1000)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      {rows.length > 25 ? (
        <div className="flex gap-2">
          {Array.from({ length: Math.ceil(rows.length / 25) }, (_, p) => (
            <Button key={p} size="sm" variant={p === page ? 'primary' : 'neutral'} text={String(p + 1)} onClick={() => setPage(p)} />
          ))}
        </div>
      ) : null}
      <UpdatedLine updatedAt={board.updatedAt} />
      {(ownRole === 'leader' || ownRole === 'admin') && guild.member_count === 1 ? (
        <div className="flex items-center gap-2 text-sm opacity-80" data-testid="guild-invite-prompt">
          {tr('guild_invite_first_members_prompt', 'Invite your first members.')}
          <Button size="sm" variant="neutral" text={tr('guild_share_invite', 'Share invite')} onClick={onShare} />
        </div>
      ) : null}
    </div>
  );
}
MembersTab.displayName = 'MembersTab';

function PositionsTab({ id }: { id: number }) {
  const q = useGuild(id, true);
  const metas = useAppState((s) => s.perpsOrderBookMetas);
  const positions = q.data?.positions ?? [];
  if (!positions.length) return <div data-testid="guild-positions-empty">{tr('guild_positions_empty', 'No open positions')}</div>;
  const totals = positionsTotals(positions);
  const size = (marketId: number, v: number | string) => {
    const n = Math.abs(Number(v));
    if (!n) return DASH;
    const d = metas[marketId]?.size_decimals;
    return d !== undefined ? n.toFixed(d) : String(Number(n.toFixed(4)));
  };
  const price = (marketId: number, v: number | string) => {
    const d = metas[marketId]?.price_decimals;
    const n = Number(v);
    return d !== undefined ? `$${n.toFixed(d)}` : `$${Number(n.toFixed(6))}`;
  };
  const updated = q.data?.positions_updated_at ? ` · ${tr('guild_positions_updated', 'Updated')} ${timeAgoText(q.data.positions_updated_at, Date.now(), (k, o) => tr(k, k, o))}` : '';
  return (
    <div className="flex flex-col gap-2">
      <h3 className="font-semibold">{tr('guild_positions_title', 'Guild positions')}</h3>
      <table className="w-full text-sm" data-testid="guild-positions-table">
        <thead>
          <tr className="text-left text-xs opacity-70">
            <th>{tr('market', 'Market')}</th>
            <th>{tr('guild_positions_net', 'Net')}</th>
            <th>{tr('long', 'Long')}</th>
            <th>{tr('short', 'Short')}</th>
            <th>{tr('position_value', 'Position value')}</th>
            <th>{tr('unrealized_pnl_title', 'Unrealized PnL')}</th>
            <th>{tr('avg_entry', 'Avg. entry')}</th>
            <th>{tr('roi', 'ROI')}</th>
            <th>{tr('guild_positions_holders', 'Holders')}</th>
          </tr>
        </thead>
        <tbody>
          {positions.map((p) => (
            <tr key={p.market_id}>
              <td>{p.symbol}</td>
              <td>{Number(p.position) === 0 ? DASH : `${p.sign < 0 ? '-' : ''}${size(p.market_id, p.position)}`}</td>
              <td>{size(p.market_id, p.long_size)}</td>
              <td>{size(p.market_id, p.short_size)}</td>
              <td>{formatCompactUsd(Number(p.position_value))}</td>
              <td>{signedMoney(p.unrealized_pnl)}</td>
              <td>{price(p.market_id, p.avg_entry_price)}</td>
              <td>{`${Number(p.roi) > 0 ? '+' : ''}${Number(p.roi).toFixed(2)}%`}</td>
              <td>{p.member_count}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <div className="text-xs opacity-70" data-testid="guild-positions-trailer">
        {`${formatCompactUsd(totals.gross)} ${tr('guild_positions_gross_exposure', 'gross exposure')} · ${tr('guild_positions_market_count', '{{count}} markets', { count: totals.markets })}${updated}`}
      </div>
    </div>
  );
}
PositionsTab.displayName = 'PositionsTab';

function SettingsForm({ guild }: { guild: Guild }) {
  const { update } = useGuildActions();
  const [name, setName] = useState(guild.name);
  const [description, setDescription] = useState(guild.description ?? '');
  const [accepts, setAccepts] = useState(guild.accepts_join_requests);
  const check = checkSettingsForm(guild, name, description, accepts);
  const save = () => {
    if (!check.canSave || update.isPending) return;
    update.mutate({ name: check.name, description: check.description, acceptsJoinRequests: accepts }, { onSuccess: () => toastSuccess({ title: tr('guild_settings_saved', 'Settings saved') }) });
  };
  return (
    <section className="flex flex-col gap-2" data-testid="guild-settings">
      <h3 className="font-semibold">{tr('guild_settings', 'Settings')}</h3>
      <Input value={name} maxLength={NAME_MAX} onChange={(e) => setName(clampTyped(e.target.value, NAME_MAX))} data-testid="guild-settings-name" />
      <div className="text-xs opacity-70">{tr('guild_settings_name_hint', 'The name can be changed now and then.')}</div>
      <Textarea value={description} maxLength={DESCRIPTION_MAX} onChange={(e) => setDescription(clampTyped(e.target.value, DESCRIPTION_MAX))} data-testid="guild-settings-description" />
      <div className="text-right text-xs opacity-70">{`${[...description].length} / ${DESCRIPTION_MAX}`}</div>
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={accepts} onChange={(e) => setAccepts(e.target.checked)} data-testid="guild-settings-accepts" />
        {tr('guild_form_accept_join_requests', 'Accept join requests')}
      </label>
      <div>
        <Button size="sm" text={tr('guild_settings_save_changes', 'Save changes')} disabled={!check.canSave} isLoading={update.isPending} onClick={save} dataTestId="guild-settings-save" />
      </div>
    </section>
  );
}
SettingsForm.displayName = 'SettingsForm';

function ManageTab({ guild, role }: { guild: Guild; role: 'leader' | 'admin' }) {
  const { l1Address } = useGuildViewer();
  const actions = useGuildActions();
  const requests = useGuildRequests(true);
  const applicants = useApplicantStats((requests.data ?? []).map((r) => r.l1_address));
  const codes = useInviteCodes(true);
  const navigate = useNavigate();
  const [addresses, setAddresses] = useState('');
  const [invalid, setInvalid] = useState(false);
  const [confirm, setConfirm] = useState<{ kind: 'revoke'; code: string } | { kind: 'remove'; address: string } | { kind: 'transfer' } | { kind: 'archive' } | null>(null);
  const [heir, setHeir] = useState('');
  const sendAddresses = () => {
    const r = parseInviteAddresses(addresses);
    if (!r.ok) {
      setInvalid(true);
      return;
    }
    actions.createCodes.mutate(
      { addresses: r.addresses },
      {
        onSuccess: (c) => {
          toastSuccess({ title: tr('guild_invites_sent', '{{count}} invites sent', { count: c.length }) });
          setAddresses('');
        },
      },
    );
  };
  const generate = (count: number) =>
    actions.createCodes.mutate(
      { count },
      { onSuccess: (c) => toastSuccess({ title: tr('guild_invite_codes_generated', '{{count}} codes generated', { count: c.length }), subtitle: tr('guild_invite_codes_generated_subtitle', 'Share them with the traders you invite.') }) },
    );
  const others = guild.members.filter((m) => m.l1_address.toLowerCase() !== l1Address.toLowerCase());
  return (
    <div className="flex flex-col gap-4">
      <section>
        <h3 className="font-semibold">{tr('guild_pending_requests', 'Pending requests')}</h3>
        <div className="text-xs opacity-70">{tr('guild_requests_expire_after_seven_days', 'Requests expire after seven days.')}</div>
        {(requests.data ?? []).length === 0 ? <div className="text-sm">{tr('guild_no_pending_requests', 'No pending requests')}</div> : null}
        {(requests.data ?? []).map((r) => {
          const st = applicants.get(r.l1_address.toLowerCase());
          return (
          <div key={r.request_id} className="flex items-center gap-2 text-sm" data-testid={`guild-request-${r.l1_address.toLowerCase()}`}>
            <ApplicantName address={r.l1_address} profile={r.profile} />
            <span>{r.source === 'referral_prompt' ? tr('referral', 'referral') : DASH}</span>
            <span title={tr('guild_pnl_30d', '30D PnL')} data-testid="guild-request-pnl">{st ? signedMoney(Number(st.pnl ?? 0)) : DASH}</span>
            <span title={tr('roi', 'ROI')}>{st ? applicantRoiText(st.roi) : DASH}</span>
            <span title={tr('guild_volume_30d', '30D volume')}>{st ? formatCompactUsd(Number(st.volume ?? 0)) : DASH}</span>
            <span>{countdownText(r.expires_at * 1000 - Date.now())}</span>
            <Button size="sm" variant="neutral" text={tr('guild_request_reject', 'Reject')} onClick={() => actions.resolveRequest.mutate({ requestId: r.request_id, action: 'reject' }, { onSuccess: () => toastSuccess({ title: tr('guild_request_rejected', 'Request rejected') }) })} />
            <Button size="sm" text={tr('guild_request_approve', 'Approve')} onClick={() => actions.resolveRequest.mutate({ requestId: r.request_id, action: 'approve' }, { onSuccess: () => toastSuccess({ title: tr('guild_request_approved', 'Request approved') }) })} dataTestId="guild-request-approve" />
          </div>
          );
        })}
      </section>
      <section className="flex flex-col gap-2">
        <h3 className="font-semibold">{tr('guild_invite_codes', 'Invite codes')}</h3>
        <div className="flex gap-2">
          <Button size="sm" variant="neutral" text={tr('guild_generate_ten_codes', 'Generate 10 codes')} onClick={() => generate(10)} />
          <Button size="sm" text={tr('guild_generate_code', 'Generate code')} onClick={() => generate(1)} dataTestId="guild-generate-code" />
        </div>
        <div className="flex gap-2">
          <Input
            value={addresses}
            onChange={(e) => {
              setAddresses(e.target.value);
              setInvalid(false);
            }}
            placeholder={tr('guild_invite_addresses_placeholder', '0x…, 0x… (up to 10)')}
            data-testid="guild-invite-addresses"
          />
          <Button size="sm" text={tr('guild_invite_by_address', 'Invite by address')} onClick={sendAddresses} dataTestId="guild-invite-addresses-send" />
        </div>
        {invalid ? <div className="text-xs text-red-400" data-testid="guild-invite-invalid">{tr('guild_invite_invalid_addresses', 'Enter 1 to 10 valid addresses separated by commas')}</div> : null}
        {(codes.data ?? []).length === 0 ? <div className="text-sm">{tr('guild_no_invite_codes', 'No invite codes yet')}</div> : null}
        <table className="w-full text-sm" data-testid="guild-invite-codes">
          <tbody>
            {(codes.data ?? []).map((c) => (
              <tr key={c.code} data-testid={`guild-code-${c.status}`}>
                <td className="font-mono">
                  <span data-testid="guild-code-value">{c.code}</span>{' '}
                  <button type="button" className="font-sans text-xs underline" onClick={() => void navigator.clipboard.writeText(c.code).then(() => toastSuccess({ title: tr('copied', 'Copied') }), () => undefined)}>
                    {tr('copy', 'Copy')}
                  </button>
                </td>
                <td className="text-xs opacity-70">
                  {invitePath(c.code)}{' '}
                  <button type="button" className="underline" onClick={() => void navigator.clipboard.writeText(`${window.location.origin}${invitePath(c.code)}`).then(() => toastSuccess({ title: tr('copied', 'Copied') }), () => undefined)}>
                    {tr('copy', 'Copy')}
                  </button>
                </td>
                <td>{c.bound_l1 ? shortAddress(c.bound_l1) : tr('guild_bound_to_anyone', 'Anyone')}</td>
                <td>{c.created_by_l1.toLowerCase() === l1Address.toLowerCase() ? tr('you', 'you') : shortAddress(c.created_by_l1)}</td>
                <td>{c.status === 'pending' ? countdownText(c.expires_at * 1000 - Date.now()) : c.resolved_at ? dayStamp(c.resolved_at * 1000) : DASH}</td>
                <td>
                  <Chip tone={c.status === 'pending' ? 'up' : c.status === 'redeemed' ? 'accent' : c.status === 'revoked' ? 'down' : 'neutral'}>{tr(c.status, c.status)}</Chip>
                </td>
                <td>{c.status === 'pending' ? <Button size="sm" variant="neutral" text={tr('revoke', 'Revoke')} onClick={() => setConfirm({ kind: 'revoke', code: c.code })} /> : null}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
      <section>
        <h3 className="font-semibold">{tr('members', 'Members')}</h3>
        {guild.members.map((m) => {
          const r = readRole(m.role);
          const self = m.l1_address.toLowerCase() === l1Address.toLowerCase();
          const canAct = !self && r !== 'leader' && !(role === 'admin' && r === 'admin');
          return (
            <div key={m.l1_address} className="flex items-center gap-2 text-sm" data-testid={`guild-manage-member-${m.l1_address.toLowerCase()}`}>
              <span className="font-mono">{shortAddress(m.l1_address)}</span>
              <Chip>{tr(r, r)}</Chip>
              <span className="text-xs opacity-70">{dayStamp(m.joined_at * 1000)}</span>
              {canAct && role === 'leader' ? (
                <Button
                  size="sm"
                  variant="neutral"
                  text={r === 'admin' ? tr('guild_member_demote', 'Make member') : tr('guild_member_promote', 'Make admin')}
                  onClick={() =>
                    actions.changeRole.mutate(
                      { guildId: guild.guild_id, address: m.l1_address, role: r === 'admin' ? 'member' : 'admin' },
                      { onSuccess: () => toastSuccess({ title: r === 'admin' ? tr('guild_member_demoted', 'Member demoted') : tr('guild_member_promoted', 'Member promoted') }) },
                    )
                  }
                />
              ) : null}
              {canAct ? <Button size="sm" variant="danger" text={tr('remove', 'Remove')} onClick={() => setConfirm({ kind: 'remove', address: m.l1_address })} /> : null}
            </div>
          );
        })}
        <div className="text-xs opacity-70">{role === 'leader' ? tr('guild_manage_members_leader_hint', 'You can promote, demote and remove members.') : tr('guild_manage_members_admin_hint', 'Admins can remove members.')}</div>
      </section>
      {role === 'leader' ? <SettingsForm guild={guild} /> : null}
      {role === 'leader' ? (
        <section className="flex flex-col gap-2" data-testid="guild-ownership">
          <h3 className="font-semibold">{tr('guild_transfer_leadership', 'Transfer leadership')}</h3>
          <div className="flex gap-4 text-sm">
            <span>{`${tr('leader', 'Leader')}: ${tr('you', 'you')}`}</span>
            <span>{`${tr('guild_admins', 'Admins')}: ${guild.members.filter((m) => readRole(m.role) === 'admin').length}`}</span>
            <span>{`${tr('members', 'Members')}: ${guild.member_count} / ${guild.max_members}`}</span>
          </div>
          <div className="text-xs opacity-70">{tr('guild_transfer_leadership_hint', 'You become an admin.')}</div>
          <Button size="sm" variant="neutral" text={tr('guild_transfer_leadership', 'Transfer leadership')} onClick={() => setConfirm({ kind: 'transfer' })} dataTestId="guild-transfer" />
          <Button
            size="sm"
            variant="danger"
            text={tr('guild_archive', 'Archive guild')}
            disabled={guild.member_count !== 1}
            onClick={() => setConfirm({ kind: 'archive' })}
            dataTestId="guild-archive"
          />
          <div className="text-xs opacity-70" data-testid="guild-archive-hint">
            {guild.member_count === 1 ? tr('guild_archive_hint_alone', 'You are the last member.') : tr('guild_archive_hint_others', '{{count}} members must leave first.', { count: guild.member_count - 1 })}
          </div>
        </section>
      ) : null}
      {confirm?.kind === 'revoke' ? (
        <ConfirmDialog
          open
          danger
          onClose={() => setConfirm(null)}
          testId="guild-revoke-confirm"
          title={tr('guild_revoke_invite_code', 'Revoke invite code')}
          body={tr('guild_revoke_invite_code_body', 'Code {{code}} can no longer be used.', { code: confirm.code })}
          action={tr('revoke', 'Revoke')}
          onConfirm={async () => {
            await actions.revokeCode.mutateAsync(confirm.code);
            toastSuccess({ title: tr('guild_invite_code_revoked', 'Invite code revoked') });
          }}
        />
      ) : null}
      {confirm?.kind === 'remove' ? (
        <ConfirmDialog
          open
          danger
          onClose={() => setConfirm(null)}
          testId="guild-remove-confirm"
          title={tr('guild_remove_member', 'Remove member')}
          body={tr('guild_remove_member_body', '{{address}} leaves the guild.', { address: shortAddress(confirm.address) })}
          action={tr('remove', 'Remove')}
          onConfirm={async () => {
            await actions.removeMember.mutateAsync({ guildId: guild.guild_id, address: confirm.address });
            toastSuccess({ title: tr('guild_member_removed', 'Member removed') });
          }}
        />
      ) : null}
      {confirm?.kind === 'transfer' ? (
        <ConfirmDialog
          open
          onClose={() => setConfirm(null)}
          testId="guild-transfer-confirm"
          title={tr('guild_transfer_leadership', 'Transfer leadership')}
          body={others.length ? tr('guild_transfer_body', 'Choose the new leader.') : tr('guild_transfer_no_candidates', 'No other member can lead yet.')}
          action={tr('guild_transfer_leadership', 'Transfer leadership')}
          disabled={!heir}
          onConfirm={async () => {
            await actions.changeRole.mutateAsync({ guildId: guild.guild_id, address: heir, role: 'leader' });
            toastSuccess({ title: tr('guild_transfer_success', 'Leadership transferred'), subtitle: tr('guild_transfer_success_subtitle', '{{name}} leads the guild now.', { name: shortAddress(heir) }) });
          }}
        >
          {others.map((m) => (
            <label key={m.l1_address} className="flex items-center gap-2 text-sm">
              <input type="radio" name="heir" checked={heir === m.l1_address} onChange={() => setHeir(m.l1_address)} />
              <span className="font-mono">{shortAddress(m.l1_address)}</span>
              <span>{tr(readRole(m.role), readRole(m.role))}</span>
            </label>
          ))}
        </ConfirmDialog>
      ) : null}
      {confirm?.kind === 'archive' ? (
        <ConfirmDialog
          open
          danger
          onClose={() => setConfirm(null)}
          testId="guild-archive-confirm"
          title={tr('guild_archive', 'Archive guild')}
          body={tr('guild_archive_body', '{{name}} is archived for good.', { name: guild.name })}
          action={tr('guild_archive', 'Archive guild')}
          onConfirm={async () => {
            await actions.archive.mutateAsync();
            void navigate('/guilds', { replace: true });
          }}
        />
      ) : null}
    </div>
  );
}
ManageTab.displayName = 'ManageTab';

export default function GuildPage() {
  const { guildId } = useParams();
  const id = readGuildId(guildId);
  const q = useGuild(id);
  const membership = useMembership();
  const v = useDuelViewer();
  const [tab, setTab] = useState<Tab>('members');
  const [sharing, setSharing] = useState(false);
  const requests = useGuildRequests(v.guildId === id && readRole(membership.data?.role) !== 'member');
  if (id === null || q.data === null) {
    return (
      <div className="mx-auto flex max-w-4xl flex-col gap-2 p-4" data-testid="guild-not-found">
        <h1 className="text-2xl font-semibold">{tr('guild_not_found', 'Guild not found')}</h1>
        <div>{tr('guild_not_found_body', 'This guild does not exist or was archived.')}</div>
        <Link to="/guilds" className="underline">
          {tr('guilds_all_guilds', 'All guilds')}
        </Link>
      </div>
    );
  }
  if (q.isError && !q.data) return <div className="p-4">{tr('guild_unavailable', 'The guild cannot be shown right now')}</div>;
  const guild = q.data;
  if (!guild) return <div className="p-4" data-testid="guild-loading" />;
  const ownRole = v.guildId === guild.guild_id ? readRole(membership.data?.role) : null;
  const manages = ownRole === 'leader' || ownRole === 'admin';
  const tabs: Tab[] = ['members', 'positions', ...(!isWendmarkEdition() ? (['duels'] as Tab[]) : []), ...(manages ? (['manage'] as Tab[]) : [])];
  const tabText: Record<Tab, string> = { members: tr('members', 'Members'), positions: tr('positions', 'Positions'), duels: tr('guild_duel_tab', 'Duels'), manage: tr('guild_manage', 'Manage') };
  return (
    <div className="mx-auto flex max-w-6xl flex-col gap-4 p-4" data-testid="guild-page">
      <div className="text-xs opacity-70">
        <Link to="/guilds">{tr('guilds', 'Guilds')}</Link> {'>'} {guild.name}
      </div>
      <div className="flex flex-wrap items-center gap-3">
        <GuildMark id={guild.guild_id} size={40} />
        <div className="mr-auto">
          <h1 className="text-2xl font-semibold" data-testid="guild-name">
            {guild.name}
          </h1>
          <div className="text-sm opacity-70">{guild.description}</div>
        </div>
        <HeaderAction guild={guild} />
      </div>
      <div className="text-sm opacity-70">
        {`${tr('leader', 'Leader')} ${shortAddress(guild.leader_l1)} · ${tr('members', 'Members')} ${guild.member_count} / ${guild.max_members} · ${tr('guild_since', 'Since')} ${dayStamp(guild.created_at * 1000)}`}
      </div>
      {v.guildId === guild.guild_id ? <PendingChallenges /> : null}
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Stat label={tr('guild_pnl_30d', '30D PnL')} value={guild.stats ? signedMoney(guild.stats.pnl) : DASH} sub={guild.stats ? undefined : tr('guild_ranking_updates_hourly', 'Rankings update hourly')} />
        <Stat label={tr('guilds_guild_rank', 'Guild rank')} value={guild.stats?.rank ? `#${guild.stats.rank}` : DASH} />
        <Stat label={tr('members', 'Members')} value={guild.member_count} testId="guild-member-count" />
        <Stat label={tr('guild_volume_30d', '30D volume')} value={guild.stats ? signedMoney(guild.stats.volume).replace('+', '') : DASH} />
      </div>
      <div className="flex gap-2">
        {tabs.map((t) => (
          <Button key={t} size="sm" variant={t === tab ? 'primary' : 'neutral'} text={t === 'manage' && (requests.data?.length ?? 0) > 0 ? `${tabText[t]} (${requests.data!.length})` : tabText[t]} onClick={() => setTab(t)} dataTestId={`guild-tab-${t}`} />
        ))}
      </div>
      {tab === 'members' ? <MembersTab guild={guild} onShare={() => setSharing(true)} /> : null}
      {tab === 'positions' ? <PositionsTab id={guild.guild_id} /> : null}
      {tab === 'duels' ? <GuildDuelTab guild={guild} /> : null}
      {tab === 'manage' && manages ? <ManageTab guild={guild} role={ownRole} /> : null}
      {sharing ? <ShareDialog guild={guild} onClose={() => setSharing(false)} /> : null}
    </div>
  );
}
