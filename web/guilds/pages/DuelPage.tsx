// The duel page (/guilds/duels/:duelId): title and status, the action panel (answer, counter, accept
// with a roster, stake, cancel), the scoreboard or the side cards, rosters, terms, offers and payouts.
import { useEffect, useState } from 'react';
import { Link, useParams, useSearchParams } from 'react-router';
import { buildSettings } from '../../services/build_settings';
import { showToastFromError } from '../../services/errors/error_toasts';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { formatCompactUsd } from '../../core/state/calc/format';
import { setSharableCard } from '../../services/share/stores';
import { toastError, toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { useTransferFee } from '../../wallet';
import { guildPath, readGuildId } from '../model/guild_rules';
import {
  METRIC_NAMES,
  amountText,
  checkStake,
  duelResultCard,
  durationText,
  effectiveTerms,
  isDone,
  isFailed,
  isOpenChallenge,
  isStarted,
  offerAwaitsViewer,
  ownSide,
  payoutOf,
  readTimeMs,
  rosterTab,
  rosterTotals,
  scorePair,
  type DuelReply,
  type Metric,
  type PinnedStake,
} from '../duels/duel_rules';
import { useDuel, useDuelActions, useDuelList, useDuelViewer, useStake, useStakeInFlight } from '../hooks/duel_queries';
import { ChallengeDialog, RosterDialog } from './ChallengeDialog';
import { DuelStatus } from './DuelLists';
import { DuelTimeline } from './DuelTimeline';
import { Chip, ConfirmDialog, DASH, GuildMark, countdownText, dateStamp, shortAddress, signedMoney, useClock } from './parts';

type Confirm = { kind: 'accept'; roster: string[] } | { kind: 'decline' } | { kind: 'cancel' } | { kind: 'stake'; pinned: PinnedStake };

const metricName = (m: string) => tr(`guild_duel_metric_${m}`, METRIC_NAMES[m as Metric] ?? m);

function ActionPanel({ reply }: { reply: DuelReply }) {
  const v = useDuelViewer();
  const d = reply.duel;
  const actions = useDuelActions();
  const stake = useStake(d.duel_id);
  const inFlight = useStakeInFlight(d.duel_id);
  const mine = useDuelList({ mine: true, status: 'active', limit: 20 });
  const [params, setParams] = useSearchParams();
  const [confirm, setConfirm] = useState<Confirm | null>(null);
  const [rosterFor, setRosterFor] = useState<'edit' | 'accept' | null>(null);
  const [countering, setCountering] = useState(false);
  const side = ownSide(d, v.guildId);
  const terms = effectiveTerms(d);
  const open = isOpenChallenge(d);
  const leadsSide = side !== null && v.isLeader;
  const fee = useTransferFee(leadsSide && d.status === 'accepted' ? reply.stake_info?.escrow_account_index || null : null);
  const activeLoaded = mine.isSuccess;
  const busy = (mine.data?.pages.flatMap((p) => p.duels) ?? []).some((x) => ['accepted', 'funded', 'live'].includes(x.status));
  const offerLive = d.offer_expires_at === 0 || readTimeMs(d.offer_expires_at) > Date.now();
  const canTakeOpen = open && v.isLeader && side === null && v.guildId !== null && activeLoaded && !busy && offerLive && v.memberCount >= (terms?.min_members ?? 1);
  const awaits = offerAwaitsViewer(d, v.guildId) && (leadsSide || canTakeOpen);
  const viewerKnown = v.membershipLoaded && (v.guildId === null || activeLoaded);
  useEffect(() => {
    // the address asks once: answered when the viewer's guild and duels are known
    if (params.get('action') !== 'accept' || !viewerKnown) return;
    if (awaits) setRosterFor('accept');
    setParams(
      (p) => {
        const next = new URLSearchParams(p);
        next.delete('action');
        return next;
      },
      { replace: true },
    );
  }, [params, awaits, setParams, viewerKnown]);
  if (!canTakeOpen && !(leadsSide && (d.status === 'proposed' || d.status === 'accepted'))) return null;
  const own = side ? d[side] : null;
  const other = side === 'challenger' ? d.challenged : d.challenger;
  const stakeUnitsText = terms?.stake_amount ?? '0';
  const amount = amountText(stakeUnitsText);
  const check = checkStake(reply, { guildId: v.guildId, address: v.l1Address }, buildSettings.duelEscrowAccount, Date.now());
  const stakeDue = d.status === 'accepted' && own?.stake_status !== 'confirmed';
  const offerIsMine = d.pending_offer?.offer_id > 0 && d.pending_offer.from_guild_id === v.guildId;
  const canCancel =
    leadsSide && ((d.status === 'proposed' && (!(d.pending_offer?.offer_id > 0) || offerIsMine)) || (d.status === 'accepted' && d.challenger.stake_status !== 'confirmed' && d.challenged.stake_status !== 'confirmed'));
  const headline =
    d.status === 'accepted'
      ? own?.stake_status === 'confirmed'
        ? tr('guild_duel_stake_waiting_opponent', 'Waiting for {{name}} to stake', { name: other.name })
        : tr('guild_duel_banner_fund', 'Stake to lock in the duel')
      : offerIsMine
        ? open
          ? tr('guild_duel_waiting_opponent', 'Waiting for an opponent')
          : tr('guild_duel_waiting', 'Waiting for {{name}}', { name: other.name })
        : open && side === null
          ? tr('guild_duel_open_your_turn', 'Open challenge: take it')
          : tr('guild_duel_your_turn', 'Your turn');
  const openStake = () => {
    if (!check.ok) {
      if (check.reason === 'deadline' || check.reason === 'no_stake_info') toastError({ title: tr('guild_duel_deadline_passed', 'The funding deadline has passed') });
      else toastError({ title: tr('api_errors.guild_duel_invalid_terms', 'The duel terms are not valid') });
      return;
    }
    setConfirm({ kind: 'stake', pinned: check.pinned });
  };
  const pot = payoutOf(stakeUnitsText);
  const rows = (
    <div className="text-sm">
      <div>{`${tr('guild_duel_stake', 'Stake per guild')}: ${amount}`}</div>
      {pot.pot > 0n ? <div>{`${tr('guild_duel_total_pot', 'Total pot')}: ${amountText(pot.pot)} · ${tr('guild_duel_winner_receives', 'Winner receives')}: ${amountText(pot.payout)}`}</div> : null}
    </div>
  );
  return (
    <div className="flex flex-col gap-2 rounded-lg border border-amber-500/30 p-3" data-testid="duel-action-panel">
      <div className="font-semibold" data-testid="duel-action-headline">
        {headline}
      </div>
      {d.status === 'accepted' ? (
        <div className="text-sm opacity-80">{tr('guild_duel_banner_fund_detail', 'Stake {{amount}} before {{deadline}}', { amount, deadline: dateStamp(readTimeMs(d.funding_deadline)) })}</div>
      ) : awaits ? (
        <div className="text-sm opacity-80">{tr('guild_duel_banner_review_detail', 'Review the terms: accept, counter or decline.')}</div>
      ) : null}
      {own ? (
        <div className="text-xs opacity-70">
          {own.roster_locked_at ? `${tr('guild_duel_roster_locked_at', 'Roster locked')} · ${own.roster_size}` : tr('guild_duel_roster_draft', 'Draft roster: {{count}}', { count: own.roster_size })}
        </div>
      ) : null}
      <div className="flex flex-wrap gap-2">
        {d.status === 'proposed' && side ? <Button size="sm" variant="neutral" text={tr('guild_duel_select_roster', 'Select roster')} onClick={() => setRosterFor('edit')} dataTestId="duel-action-roster" /> : null}
        {awaits ? (
          <>
            {leadsSide ? <Button size="sm" variant="danger" text={tr('guild_duel_decline', 'Decline')} onClick={() => setConfirm({ kind: 'decline' })} dataTestId="duel-action-decline" /> : null}
            {!open ? <Button size="sm" variant="neutral" text={tr('guild_duel_counter', 'Counter')} onClick={() => setCountering(true)} dataTestId="duel-action-counter" /> : null}
            <Button size="sm" text={tr('guild_duel_accept_challenge', 'Accept challenge')} onClick={() => setRosterFor('accept')} dataTestId="duel-action-accept" />
          </>
        ) : null}
        {stakeDue && buildSettings.duelEscrowAccount !== null && reply.stake_info?.amount && !inFlight && readTimeMs(reply.stake_info.funding_deadline || d.funding_deadline) > Date.now() ? (
          <Button size="sm" text={tr('guild_duel_stake_cta', 'Stake {{amount}}', { amount })} onClick={openStake} dataTestId="duel-action-stake" />
        ) : null}
        {stakeDue && buildSettings.duelEscrowAccount === null ? <div className="text-xs opacity-70">{tr('guild_duel_funding_note', 'Stakes are paid to the exchange’s escrow account.')}</div> : null}
        {canCancel ? <Button size="sm" variant="neutral" text={tr('guild_duel_cancel', 'Cancel duel')} onClick={() => setConfirm({ kind: 'cancel' })} dataTestId="duel-action-cancel" /> : null}
      </div>
      {rosterFor ? (
        <RosterDialog
          reply={reply}
          accepting={rosterFor === 'accept'}
          onClose={() => setRosterFor(null)}
          onPicked={(roster) => {
            setRosterFor(null);
            setConfirm({ kind: 'accept', roster });
          }}
        />
      ) : null}
      {countering ? <ChallengeDialog mode="counter" reply={reply} onClose={() => setCountering(false)} /> : null}
      {confirm?.kind === 'accept' ? (
        <ConfirmDialog
          open
          onClose={() => setConfirm(null)}
          testId="guild-duel-confirm-accept"
          title={tr('guild_duel_confirm_accept_title', 'Accept the duel?')}
          body={pot.pot > 0n ? tr('guild_duel_confirm_accept_body', 'Both leaders then stake; the duel starts when both stakes are in.') : tr('guild_duel_confirm_accept_body_free', 'The duel is free and starts at its start time.')}
          action={tr('guild_duel_accept', 'Accept')}
          onConfirm={async () => {
            await actions.accept.mutateAsync({ duelId: d.duel_id, offerId: d.pending_offer.offer_id, roster: confirm.roster });
            toastSuccess({ title: tr('guild_duel_accepted_toast', 'Duel accepted') });
          }}
        >
          {rows}
        </ConfirmDialog>
      ) : null}
      {confirm?.kind === 'decline' ? (
        <ConfirmDialog
          open
          danger
          onClose={() => setConfirm(null)}
          testId="guild-duel-confirm-decline"
          title={tr('guild_duel_confirm_decline_title', 'Decline the challenge?')}
          body={tr('guild_duel_confirm_decline_body', 'The duel ends and cannot be taken up again.')}
          action={tr('guild_duel_decline_cta', 'Decline')}
          onConfirm={async () => {
            await actions.decline.mutateAsync({ duelId: d.duel_id, offerId: d.pending_offer.offer_id });
            toastSuccess({ title: tr('guild_duel_declined_toast', 'Challenge declined') });
          }}
        />
      ) : null}
      {confirm?.kind === 'cancel' ? (
        <ConfirmDialog
          open
          onClose={() => setConfirm(null)}
          testId="guild-duel-confirm-cancel"
          title={tr('guild_duel_confirm_cancel_title', 'Cancel the duel?')}
          body={tr('guild_duel_confirm_cancel_body', 'The duel ends for both guilds.')}
          action={tr('guild_duel_cancel', 'Cancel duel')}
          onConfirm={async () => {
            await actions.cancel.mutateAsync(d.duel_id);
            toastSuccess({ title: tr('guild_duel_cancelled_toast', 'Duel cancelled') });
          }}
        />
      ) : null}
      {confirm?.kind === 'stake' ? (
        <ConfirmDialog
          open
          onClose={() => setConfirm(null)}
          testId="guild-duel-confirm-stake"
          title={tr('guild_duel_stake_cta', 'Stake {{amount}}', { amount: amountText(confirm.pinned.amount) })}
          body={tr('guild_duel_stake_note', 'Staking sends exactly {{amount}} from your account to the Quarvel escrow account (#{{escrow}}) with this duel’s memo.', {
            amount: amountText(confirm.pinned.amount),
            escrow: confirm.pinned.escrow,
          })}
          action={tr('guild_duel_confirm_stake', 'Confirm stake')}
          disabled={!fee.data}
          onConfirm={async () => {
            if (confirm.pinned.deadlineMs <= Date.now()) {
              toastError({ title: tr('guild_duel_deadline_passed', 'The funding deadline has passed') });
              return;
            }
            await stake.mutateAsync({ pinned: confirm.pinned, fee: fee.data ?? '0' });
            toastSuccess({ title: tr('guild_duel_stake_toast', 'Stake confirmed') });
          }}
        >
          {rows}
          <div className="text-sm" data-testid="guild-duel-stake-fee">{`${tr('transfer_fee', 'Transfer fee')}: ${fee.data ?? '…'}`}</div>
          {fee.isError ? <FeeError error={fee.error} /> : null}
        </ConfirmDialog>
      ) : null}
    </div>
  );
}
ActionPanel.displayName = 'ActionPanel';

function FeeError({ error }: { error: unknown }) {
  useEffect(() => void showToastFromError(error), [error]);
  return null;
}
FeeError.displayName = 'FeeError';

function Scoreboard({ reply }: { reply: DuelReply }) {
  const v = useDuelViewer();
  const d = reply.duel;
  const terms = effectiveTerms(d);
  const metric = terms?.metric ?? 'pnl';
  const [a, b] = scorePair(metric, d.score.challenger_score, d.score.challenged_score);
  const done = isDone(d.status);
  const end = terms ? terms.start_time + terms.duration_secs * 1000 : 0;
  const now = useClock(end);
  const standing = (mineScore: string, otherScore: string, guildId: number) => {
    if (done) return d.winner_guild_id === 0 ? tr('guild_duel_tie', 'Tie') : d.winner_guild_id === guildId ? tr('guild_duel_winner', 'Winner') : tr('guild_duel_loss', 'Loss');
    const x = Number(mineScore || 0);
    const y = Number(otherScore || 0);
    return x === y ? tr('guild_duel_tied', 'Tied') : x > y ? tr('guild_duel_leading', 'Leading') : tr('guild_duel_trailing', 'Trailing');
  };
  const volume = (guildId: number) => rosterTotals(reply.scores, guildId).volume;
  const [breakdown, setBreakdown] = useState(false);
  const wide = useWide();
  const stakeText = terms && BigInt(terms.stake_amount) > 0n ? amountText(terms.stake_amount) : tr('guild_duel_free', 'Free');
  return (
    <div className="flex flex-col gap-2 rounded-lg border border-white/10 p-3" data-testid="duel-scoreboard">
      <div className="text-sm opacity-70">{`${metricName(metric)} · ${terms && BigInt(terms.stake_amount) > 0n ? amountText(2n * BigInt(terms.stake_amount)) : tr('guild_duel_free', 'Free')}`}</div>
      <div className="grid grid-cols-2 gap-3">
        {(['challenger', 'challenged'] as const).map((s) => (
          <div key={s} className="flex items-center gap-2">
            <GuildMark id={d[s].guild_id} size={32} />
            <div>
              <div className="font-semibold">
                {d[s].name}
                {d[s].guild_id === v.guildId ? ` · ${tr('guild_duel_your_guild', 'Your guild')}` : ''}
              </div>
              <div className="text-xl" data-testid={`duel-score-${s}`}>
                {d.score[`${s}_score`] ? (s === 'challenger' ? a : b) : DASH}
              </div>
              <div className="text-xs opacity-70" data-testid={`duel-standing-${s}`}>
                {standing(d.score[`${s}_score`], d.score[s === 'challenger' ? 'challenged_score' : 'challenger_score'], d[s].guild_id)}
              </div>
            </div>
          </div>
        ))}
      </div>
      <div className="text-xs font-semibold opacity-70">{tr('guild_duel_comparison', 'Comparison')}</div>
      <table className="text-sm" data-testid="duel-comparison">
        <tbody>
          <tr className="cursor-pointer hover:bg-white/5" onClick={() => setBreakdown(true)} data-testid="duel-comparison-volume">
            <td>{tr('guild_duel_trading_volume', 'Trading volume')}</td>
            <td>{formatCompactUsd(Number(volume(d.challenger.guild_id)))}</td>
            <td>{formatCompactUsd(Number(volume(d.challenged.guild_id)))}</td>
          </tr>
          <tr className="cursor-pointer hover:bg-white/5" onClick={() => setBreakdown(true)}>
            <td>{tr('guild_duel_locked_members', 'Locked members')}</td>
            <td>{d.challenger.roster_size}</td>
            <td>{d.challenged.roster_size}</td>
          </tr>
          <tr>
            <td>{tr('guild_duel_stake', 'Stake per guild')}</td>
            <td colSpan={2}>{stakeText}</td>
          </tr>
        </tbody>
      </table>
      <div className="flex flex-wrap gap-3 text-xs opacity-70" data-testid="duel-clock">
        <span>
          {done
            ? tr('guild_duel_completed', 'Completed')
            : end <= now
              ? tr('guild_duel_awaiting_final', 'Awaiting final scores')
              : end - now <= 86_400_000 && wide
                ? `${tr('ends_in', 'Ends in')} ${countdownText(end - now)}`
                : `${tr('ends_in', 'Ends in')} ${dateStamp(end)}`}
        </span>
        {terms ? <span>{tr('guild_duel_duration_hours', '{{hours}} hours', { hours: Math.round(terms.duration_secs / 3600) })}</span> : null}
        {terms ? <span>{`${dateStamp(terms.start_time)} – ${dateStamp(end)}`}</span> : null}
      </div>
      {breakdown ? <BreakdownDialog reply={reply} onClose={() => setBreakdown(false)} /> : null}
    </div>
  );
}
Scoreboard.displayName = 'Scoreboard';

function useWide(): boolean {
  const [wide, setWide] = useState(() => typeof window === 'undefined' || window.innerWidth >= 768);
  useEffect(() => {
    const on = () => setWide(window.innerWidth >= 768);
    window.addEventListener('resize', on);
    return () => window.removeEventListener('resize', on);
  }, []);
  return wide;
}

/** Each side's roster with its members' volumes. */
function BreakdownDialog({ reply, onClose }: { reply: DuelReply; onClose: () => void }) {
  const d = reply.duel;
  return (
    <Modal open onOpenChange={(o) => !o && onClose()} title={tr('guild_duel_comparison', 'Comparison')} dataTestId="duel-breakdown-modal">
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        {(['challenger', 'challenged'] as const).map((side) => {
          const gid = d[side].guild_id;
          const members = reply.roster.filter((r) => r.guild_id === gid);
          return (
            <div key={side} className="flex flex-col gap-1 text-sm" data-testid={`duel-breakdown-${side}`}>
              <div className="flex items-center gap-2 font-semibold">
                <GuildMark id={gid} size={24} />
                {d[side].name}
              </div>
              {members.length === 0 ? <div className="opacity-60">{tr('guild_duel_roster_empty', 'No members on this roster')}</div> : null}
              {members.map((m) => {
                const sc = reply.scores.find((x) => x.l1_address.toLowerCase() === m.l1_address.toLowerCase());
                return (
                  <div key={m.l1_address} className="flex justify-between">
                    <span className="font-mono">{shortAddress(m.l1_address)}</span>
                    <span>{sc ? formatCompactUsd(Number(sc.volume)) : DASH}</span>
                  </div>
                );
              })}
            </div>
          );
        })}
      </div>
    </Modal>
  );
}
BreakdownDialog.displayName = 'BreakdownDialog';


const ROSTER_TABLE_PAGE = 20;

function Rosters({ reply }: { reply: DuelReply }) {
  const v = useDuelViewer();
  const d = reply.duel;
  const [params, setParams] = useSearchParams();
  const [page, setPage] = useState(0);
  const tab = rosterTab(params.get('roster'), ownSide(d, v.guildId));
  const started = isStarted(d.status);
  const gid = d[tab].guild_id;
  const hidden = d.status === 'proposed' && gid !== v.guildId;
  const members = hidden ? [] : reply.roster.filter((r) => r.guild_id === gid);
  const shown = members.slice(page * ROSTER_TABLE_PAGE, (page + 1) * ROSTER_TABLE_PAGE);
  const totals = rosterTotals(reply.scores, gid);
  const choose = (side: 'challenger' | 'challenged') => {
    setPage(0);
    setParams(
      (p) => {
        const next = new URLSearchParams(p);
        next.set('roster', side);
        return next;
      },
      { replace: true },
    );
  };
  return (
    <div className="flex flex-col gap-2 rounded-lg border border-white/10 p-3" data-testid="duel-rosters">
      <div className="flex items-center gap-2">
        <h2 className="mr-auto font-semibold">{started ? tr('guild_duel_member_scores', 'Member scores') : tr('guild_duel_rosters', 'Rosters')}</h2>
        {isFailed(d.status) ? null : <span className="text-xs opacity-70">{d.status === 'proposed' ? tr('guild_duel_drafts_lock', 'Drafts lock at accept') : tr('guild_duel_locked_at_accept', 'Locked at accept')}</span>}
      </div>
      <div className="flex gap-2">
        {(['challenger', 'challenged'] as const).map((side) => (
          <Button
            key={side}
            size="sm"
            variant={side === tab ? 'primary' : 'neutral'}
            text={d[side].guild_id > 0 ? d[side].name : tr('guild_duel_waiting_opponent', 'Waiting for an opponent')}
            disabled={!(d[side].guild_id > 0)}
            onClick={() => choose(side)}
            dataTestId={`duel-roster-tab-${side}`}
          />
        ))}
      </div>
      {hidden ? (
        <div className="text-sm opacity-70" data-testid="duel-roster-private">
          {tr('guild_duel_roster_private', 'The other side’s draft is private until the duel is accepted.')}
        </div>
      ) : members.length === 0 ? (
        <div className="text-sm opacity-70">{isFailed(d.status) ? tr(`guild_duel_status_${d.status}`, d.status) : tr('guild_duel_roster_empty', 'No members on this roster')}</div>
      ) : (
        <table className="w-full text-sm" data-testid={`duel-roster-table-${tab}`}>
          <thead>
            <tr className="text-left text-xs opacity-70">
              <th>{tr('member', 'Member')}</th>
              <th>{tr('pnl', 'PnL')}</th>
              <th>{tr('guild_duel_capital', 'Capital')}</th>
              <th>{tr('roi', 'ROI')}</th>
              <th>{tr('volume', 'Volume')}</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((r) => {
              const sc = started ? reply.scores.find((x) => x.l1_address.toLowerCase() === r.l1_address.toLowerCase()) : undefined;
              return (
                <tr key={r.l1_address}>
                  <td className="font-mono">{shortAddress(r.l1_address)}</td>
                  <td>{sc ? signedMoney(sc.pnl) : DASH}</td>
                  <td>{sc ? formatCompactUsd(Number(sc.capital)) : DASH}</td>
                  <td>{sc ? `${Number(sc.roi) > 0 ? '+' : ''}${Number(sc.roi).toFixed(2)}%` : DASH}</td>
                  <td>{sc ? formatCompactUsd(Number(sc.volume)) : DASH}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      {members.length > ROSTER_TABLE_PAGE ? (
        <div className="flex gap-2">
          {Array.from({ length: Math.ceil(members.length / ROSTER_TABLE_PAGE) }, (_, p) => (
            <Button key={p} size="sm" variant={p === page ? 'primary' : 'neutral'} text={String(p + 1)} onClick={() => setPage(p)} />
          ))}
        </div>
      ) : null}
      {started && members.length ? (
        <div className="flex flex-wrap gap-4 text-sm" data-testid="duel-roster-totals">
          <span>{`${tr('guild_duel_total_pnl', 'Total PnL')}: ${signedMoney(totals.pnl)}`}</span>
          <span>{`${tr('guild_duel_total_capital', 'Total capital')}: ${formatCompactUsd(Number(totals.capital))}`}</span>
          <span>{`${tr('guild_duel_total_volume', 'Total volume')}: ${formatCompactUsd(Number(totals.volume))}`}</span>
        </div>
      ) : null}
    </div>
  );
}
Rosters.displayName = 'Rosters';

function SideCard({ reply, side }: { reply: DuelReply; side: 'challenger' | 'challenged' }) {
  const v = useDuelViewer();
  const d = reply.duel;
  const s = d[side];
  const terms = effectiveTerms(d);
  const free = !terms || BigInt(terms.stake_amount) === 0n;
  const refund = reply.payouts.find((p) => p.kind === 'refund' && p.guild_id === s.guild_id);
  return (
    <div className="flex flex-col gap-1 rounded-lg border border-white/10 p-3" data-testid={`duel-side-${side}`}>
      <div className="text-xs opacity-70">
        {side === 'challenger' ? tr('guild_duel_challenger', 'Challenger') : tr('guild_duel_challenged', 'Challenged')}
        {s.guild_id && s.guild_id === v.guildId ? ` · ${tr('guild_duel_your_guild', 'Your guild')}` : ''}
      </div>
      {s.guild_id > 0 ? (
        <Link to={guildPath(s.guild_id)} className="flex items-center gap-2 font-semibold">
          <GuildMark id={s.guild_id} size={40} />
          {s.name}
        </Link>
      ) : (
        <div className="font-semibold">{tr('guild_duel_waiting_opponent', 'Waiting for an opponent')}</div>
      )}
      <div className="text-xs opacity-70">
        {d.status === 'proposed' && s.guild_id !== v.guildId ? tr('guild_duel_roster_private_short', 'Roster private') : tr('guild_duel_member_count', '{{count}} members', { count: s.roster_size })}
      </div>
      <div className="text-sm" data-testid={`duel-stake-${side}`}>
        {free
          ? tr('guild_duel_free', 'Free')
          : `${tr('guild_duel_stake_value', '{{amount}} stake', { amount: amountText(terms.stake_amount) })} · ${
              refund
                ? refund.status === 'confirmed'
                  ? tr('guild_duel_stake_refunded', 'Refunded')
                  : tr('guild_duel_refund_pending', 'Refund pending')
                : s.stake_status === 'confirmed'
                  ? tr('guild_duel_staked', 'Staked')
                  : tr('guild_duel_not_funded', 'Not funded')
            }`}
      </div>
    </div>
  );
}
SideCard.displayName = 'SideCard';

export default function DuelPage() {
  const { duelId } = useParams();
  const id = readGuildId(duelId);
  const duel = useDuel(id);
  const v = useDuelViewer();
  const reply = duel.data;
  if (id === null || (duel.isError && !reply)) {
    return (
      <div className="mx-auto flex max-w-4xl flex-col gap-3 p-4" data-testid="duel-not-found">
        <h1 className="text-2xl font-semibold">{tr('guild_duel_not_available', 'Duel not available')}</h1>
        <div>{tr('guild_duel_not_found', 'This duel does not exist or cannot be shown.')}</div>
        <Link to="/guilds?tab=duels" className="underline">
          {tr('guild_duel_explore', 'Explore duels')}
        </Link>
      </div>
    );
  }
  if (!reply) return <div className="p-4">{tr('guild_duel', 'Duel')}</div>;
  const d = reply.duel;
  const terms = effectiveTerms(d);
  const side = ownSide(d, v.guildId);
  const done = isDone(d.status);
  const winner = d.winner_guild_id ? (d.challenger.guild_id === d.winner_guild_id ? d.challenger : d.challenged) : null;
  const payout = reply.payouts.find((p) => p.kind === 'payout');
  const resultLine = winner ? tr('guild_duel_result_win', '{{name}} wins', { name: winner.name }) : tr('guild_duel_result_tie', 'The duel is a tie');
  return (
    <div className="mx-auto flex max-w-5xl flex-col gap-4 p-4" data-testid="duel-page">
      <div className="text-xs opacity-70">
        <Link to="/guilds">{tr('guilds', 'Guilds')}</Link> {'>'} <Link to="/guilds?tab=duels">{tr('guild_duels', 'Duels')}</Link> {'>'} {tr('guild_duel_matchup', 'Matchup')}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <h1 className="text-2xl font-semibold" data-testid="duel-title">
          {`${d.challenger.name} ${tr('guild_duel_vs', 'vs')} ${d.challenged.guild_id > 0 ? d.challenged.name : tr('guild_duel_waiting_opponent', 'Waiting for an opponent')}`}
        </h1>
        <DuelStatus duel={d} />
      </div>
      {terms ? (
        <div className="text-sm opacity-70">
          {[metricName(terms.metric), durationText(terms.duration_secs).text, BigInt(terms.stake_amount) > 0n ? amountText(2n * BigInt(terms.stake_amount)) : tr('guild_duel_free', 'Free')].join(' · ')}
          {d.status === 'proposed' && d.offer_expires_at ? ` · ${tr('expires_in', 'Expires in')} ${countdownText(readTimeMs(d.offer_expires_at) - Date.now())}` : ''}
        </div>
      ) : null}
      <ActionPanel reply={reply} />
      {side && !v.isLeader && !isStarted(d.status) ? <div className="text-sm opacity-70">{tr('guild_duel_leader_only', 'Only the guild leader can act on this duel.')}</div> : null}
      {done ? (
        <div className="rounded-lg border border-white/10 p-3" data-testid="duel-result">
          <div className="font-semibold">{resultLine}</div>
          {terms && BigInt(terms.stake_amount) > 0n ? (
            <div className="text-sm" data-testid="duel-result-payout">
              {winner ? tr('guild_duel_result_win_detail', 'Payout {{payout}}', { payout: amountText(payout?.amount ?? payoutOf(terms.stake_amount).payout) }) : tr('guild_duel_result_tie_detail', 'Both stakes are refunded')}
            </div>
          ) : null}
          <Button
            size="sm"
            variant="neutral"
            text={tr('guild_duel_share_result', 'Share result')}
            onClick={() =>
              setSharableCard(
                duelResultCard(d, { resultLine, free: tr('guild_duel_free', 'Free'), metricName: metricName(terms?.metric ?? 'pnl') }, payout?.amount),
              )
            }
            dataTestId="duel-share-result"
          />
        </div>
      ) : null}
      {isStarted(d.status) ? (
        <Scoreboard reply={reply} />
      ) : (
        <>
          {d.status === 'accepted' || d.status === 'funded' ? <DuelTimeline duel={d} /> : null}
        <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
          <SideCard reply={reply} side="challenger" />
          <SideCard reply={reply} side="challenged" />
        </div>
        </>
      )}
      <Rosters reply={reply} />
      {terms ? (
        <div className="rounded-lg border border-white/10 p-3 text-sm" data-testid="duel-terms">
          <div>{`${tr('guild_duel_scoring_metric', 'Scoring metric')}: ${metricName(terms.metric)}`}</div>
          <div>{`${tr('guild_duel_stake', 'Stake per guild')}: ${BigInt(terms.stake_amount) > 0n ? amountText(terms.stake_amount) : tr('guild_duel_free', 'Free')}`}</div>
          {BigInt(terms.stake_amount) > 0n ? (
            <>
              <div>{`${tr('guild_duel_total_pot', 'Total pot')}: ${amountText(payoutOf(terms.stake_amount).pot)}`}</div>
              <div>{`${tr('guild_duel_settlement_fee', 'Settlement fee')}: ${amountText(payoutOf(terms.stake_amount).fee)}`}</div>
              <div data-testid="duel-terms-payout">{`${tr('guild_duel_winner_receives', 'Winner receives')}: ${amountText(payoutOf(terms.stake_amount).payout)}`}</div>
            </>
          ) : null}
          <div>{tr('guild_duel_min_roster_value', 'Minimum roster: {{count}}', { count: terms.min_members })}</div>
          <div>{`${tr('start', 'Start')}: ${dateStamp(terms.start_time)} · ${tr('end', 'End')}: ${dateStamp(terms.start_time + terms.duration_secs * 1000)}`}</div>
        </div>
      ) : (
        <div className="text-sm">{tr('guild_duel_pending_terms', 'No terms agreed yet')}</div>
      )}
      <div className="rounded-lg border border-white/10 p-3 text-sm" data-testid="duel-offers">
        <h2 className="font-semibold">{tr('guild_duel_offers', 'Offers')}</h2>
        {reply.offers.map((o) => (
          <div key={o.offer_id} className="flex gap-2">
            <span>{o.from_guild_id === d.challenger.guild_id ? d.challenger.name : d.challenged.name}</span>
            <span>{`${dateStamp(o.start_time)} · ${durationText(o.duration_secs).text}`}</span>
            <span>{metricName(o.metric)}</span>
            <span>{amountText(o.stake_amount)}</span>
            <span>{`${tr('members', 'Members')} ${o.min_members}`}</span>
            <Chip>{tr(`guild_duel_offer_status_${o.status}`, o.status)}</Chip>
          </div>
        ))}
      </div>
      {reply.payouts.length ? (
        <div className="rounded-lg border border-white/10 p-3 text-sm" data-testid="duel-payouts">
          <h2 className="font-semibold">{tr('guild_duel_payouts', 'Payouts')}</h2>
          {reply.payouts.map((p, i) => (
            <div key={i} className="flex gap-2" data-testid={`duel-payout-${i}`}>
              <span>{p.guild_id === d.challenger.guild_id ? d.challenger.name : d.challenged.name}</span>
              <span>{tr(`guild_duel_payout_kind_${p.kind}`, p.kind)}</span>
              <span>{amountText(p.amount)}</span>
              <span>{`${tr('guild_duel_payout_to', 'To')} #${p.to_account_index}`}</span>
              <Chip tone={p.status === 'confirmed' ? 'up' : 'warn'}>{p.status === 'confirmed' ? tr('guild_duel_payout_confirmed', 'Confirmed') : tr('guild_duel_payout_pending', 'Pending')}</Chip>
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}
