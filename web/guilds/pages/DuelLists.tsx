// Duel lists: the viewer's pending challenges, the duel board of the duels tab and a guild's duel tab.
import { useState } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { Button } from '../../ui/components/Button';
import { tr } from '../../ui/i18n';
import { duelPath, type Guild } from '../model/guild_rules';
import { METRIC_NAMES, amountText, durationText, effectiveTerms, isActive, offerAwaitsViewer, ownSide, scorePair, statusChip, type Duel, type Metric } from '../duels/duel_rules';
import { useDuelList, useDuelViewer } from '../hooks/duel_queries';
import { ChallengeDialog } from './ChallengeDialog';
import { DuelTimeline } from './DuelTimeline';
import { Chip, DASH, GuildMark, RecentResults, dateStamp } from './parts';
import { SplitFlap } from './SplitFlap';

const metricName = (m: string) => tr(`guild_duel_metric_${m}`, METRIC_NAMES[m as Metric] ?? m);
const sideName = (d: Duel, side: 'challenger' | 'challenged') => (d[side].guild_id > 0 ? d[side].name : tr('guild_duel_waiting_opponent', 'Waiting for an opponent'));

export function DuelStatus({ duel }: { duel: Duel }) {
  const chip = statusChip(duel, Date.now());
  const fallback = chip.key.replace('guild_duel_status_', '');
  return (
    <Chip tone={chip.tone} testId="duel-status">
      {tr(chip.key, fallback.charAt(0).toUpperCase() + fallback.slice(1))}
    </Chip>
  );
}
DuelStatus.displayName = 'DuelStatus';

/** The viewer's active duels that wait for something (test id "guild-duels-pending"). */
export function PendingChallenges() {
  const v = useDuelViewer();
  const navigate = useNavigate();
  const list = useDuelList({ mine: true, status: 'active', limit: 20 });
  if (v.guildId === null) return null;
  const duels = (list.data?.pages.flatMap((p) => p.duels) ?? []).filter((d) => ['proposed', 'accepted', 'funded', 'live'].includes(d.status));
  if (!duels.length) return null;
  return (
    <div className="flex flex-col gap-2" data-testid="guild-duels-pending">
      {duels.map((d) => {
        const side = ownSide(d, v.guildId);
        const other = side === 'challenger' ? 'challenged' : 'challenger';
        const incoming = offerAwaitsViewer(d, v.guildId);
        const terms = effectiveTerms(d);
        return (
          <div key={d.duel_id} className="flex flex-wrap items-center gap-2 rounded-lg border border-white/10 p-3" data-testid={`guild-duels-pending-${d.duel_id}`}>
            <DuelStatus duel={d} />
            <span>
              {d.status === 'proposed'
                ? incoming
                  ? tr('guild_duel_incoming_challenge', 'Incoming challenge')
                  : tr('guild_duel_your_challenge', 'Your challenge')
                : d.status === 'accepted'
                  ? tr('guild_duel_funding_required', 'Stake required')
                  : ''}
            </span>
            <span className="font-semibold">{sideName(d, other)}</span>
            {terms ? <span className="text-xs opacity-70">{[metricName(terms.metric), amountText(terms.stake_amount), durationText(terms.duration_secs).text].join(' · ')}</span> : null}
            <Link className="ml-auto text-sm underline" to={duelPath(d.duel_id)}>
              {tr('guild_duel_view_challenge', 'View')}
            </Link>
            {v.isLeader && incoming ? (
              <Button size="sm" text={tr('guild_duel_accept_challenge', 'Accept challenge')} onClick={() => void navigate(`${duelPath(d.duel_id)}?action=accept`)} dataTestId={`guild-duels-accept-${d.duel_id}`} />
            ) : null}
          </div>
        );
      })}
    </div>
  );
}
PendingChallenges.displayName = 'PendingChallenges';

function DuelTable({ duels, testId }: { duels: Duel[]; testId: string }) {
  const navigate = useNavigate();
  return (
    <table className="w-full text-sm" data-testid={testId}>
      <thead>
        <tr className="text-left text-xs opacity-70">
          <th style={{ width: 300 }}>{tr('guild_duel_matchup', 'Matchup')}</th>
          <th style={{ width: 150 }}>{tr('guild_duel_scoring_metric', 'Metric')}</th>
          <th style={{ width: 130 }}>{tr('guild_duel_total_pot', 'Total pot')}</th>
          <th style={{ width: 180 }}>{tr('start', 'Start')}</th>
          <th style={{ width: 180 }}>{tr('end', 'End')}</th>
          <th style={{ width: 140 }}>{tr('status', 'Status')}</th>
        </tr>
      </thead>
      <tbody>
        {duels.map((d, i) => {
          const t = effectiveTerms(d);
          return (
            <tr key={d.duel_id} data-testid={`row-${i}`} className="cursor-pointer border-t border-white/5" onClick={() => void navigate(duelPath(d.duel_id))}>
              <td>{`${sideName(d, 'challenger')} ${tr('guild_duel_vs', 'vs')} ${sideName(d, 'challenged')}`}</td>
              <td>{t ? metricName(t.metric) : DASH}</td>
              <td>{t ? (BigInt(t.stake_amount) > 0n ? amountText(2n * BigInt(t.stake_amount)) : tr('guild_duel_free', 'Free')) : DASH}</td>
              <td>{t ? dateStamp(t.start_time) : DASH}</td>
              <td>{t ? dateStamp(t.start_time + t.duration_secs * 1000) : DASH}</td>
              <td>
                <DuelStatus duel={d} />
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
DuelTable.displayName = 'DuelTable';

/** A live or upcoming duel as a card: both guilds, the scores once live, and the timeline. */
function MatchupCard({ duel }: { duel: Duel }) {
  const t = effectiveTerms(duel);
  const [a, b] = scorePair(t?.metric ?? 'pnl', duel.score.challenger_score, duel.score.challenged_score);
  const live = duel.status === 'live';
  return (
    <Link to={duelPath(duel.duel_id)} className="flex flex-col gap-2 rounded-lg border border-white/10 p-3 hover:bg-white/5" data-testid={`guild-duel-matchup-${duel.duel_id}`}>
      <div className="flex items-center gap-2 text-sm">
        <GuildMark id={duel.challenger.guild_id} size={24} />
        <span className="font-semibold">{sideName(duel, 'challenger')}</span>
        {live ? <span className="ml-auto">{duel.score.challenger_score ? a : DASH}</span> : null}
      </div>
      <div className="flex items-center gap-2 text-sm">
        <GuildMark id={duel.challenged.guild_id} size={24} />
        <span className="font-semibold">{sideName(duel, 'challenged')}</span>
        {live ? <span className="ml-auto">{duel.score.challenged_score ? b : DASH}</span> : null}
      </div>
      {t ? <div className="text-xs opacity-70">{[metricName(t.metric), BigInt(t.stake_amount) > 0n ? amountText(2n * BigInt(t.stake_amount)) : tr('guild_duel_free', 'Free')].join(' · ')}</div> : null}
      <DuelTimeline duel={duel} />
    </Link>
  );
}
MatchupCard.displayName = 'MatchupCard';

/** The upcoming duels (funded) and the live matchups of a list. */
export function UpcomingAndLive({ duels, showUpcoming = true }: { duels: readonly Duel[]; showUpcoming?: boolean }) {
  const upcoming = showUpcoming ? duels.filter((d) => d.status === 'funded') : [];
  const live = duels.filter((d) => d.status === 'live');
  const sections = [
    { id: 'upcoming', title: tr('guild_duel_upcoming_duels', 'Upcoming duels'), duels: upcoming },
    { id: 'live', title: tr('guild_duel_live_matchups', 'Live matchups'), duels: live },
  ].filter((x) => x.duels.length > 0);
  return (
    <>
      {sections.map((x) => (
        <section key={x.id} className="flex flex-col gap-2" data-testid={`guild-duels-${x.id}`}>
          <h3 className="font-semibold">{x.title}</h3>
          <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
            {x.duels.map((d) => (
              <MatchupCard key={d.duel_id} duel={d} />
            ))}
          </div>
        </section>
      ))}
    </>
  );
}

const VIEWS = ['all', 'live', 'upcoming', 'recent', 'open'] as const;
const SERVER_STATUS: Record<(typeof VIEWS)[number], string> = { all: 'all', live: 'live', upcoming: 'upcoming', recent: 'finished', open: 'open' };

export function DuelBoard() {
  const [params, setParams] = useSearchParams();
  const view = (VIEWS as readonly string[]).includes(params.get('view') ?? '') ? (params.get('view') as (typeof VIEWS)[number]) : 'all';
  const list = useDuelList({ status: SERVER_STATUS[view], limit: 100 });
  const duels = list.data?.pages.flatMap((p) => p.duels) ?? [];
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-2">
        <h2 className="mr-auto text-lg font-semibold">{tr('guild_duel_explore', 'Explore duels')}</h2>
        <Link to="/guilds" className="text-sm underline">
          {tr('guild_duel_browse_guilds', 'Browse guilds')}
        </Link>
        {VIEWS.map((v) => (
          <Button
            key={v}
            size="sm"
            variant={v === view ? 'primary' : 'neutral'}
            text={v}
            onClick={() =>
              setParams((p) => {
                const next = new URLSearchParams(p);
                if (v === 'all') next.delete('view');
                else next.set('view', v);
                return next;
              })
            }
          />
        ))}
      </div>
      {list.isError && !list.data ? (
        <div>{tr('something_went_wrong', 'Something went wrong')}</div>
      ) : duels.length === 0 && !list.isLoading ? (
        <div>{view === 'open' ? tr('guild_duel_open_empty', 'No open challenges') : tr('guild_duels_empty', 'No duels yet')}</div>
      ) : (
        <DuelTable duels={duels} testId="guild-duels-board" />
      )}
      {list.hasNextPage ? <Button variant="neutral" text={tr('guild_duel_load_more', 'Load more')} onClick={() => void list.fetchNextPage()} /> : null}
    </div>
  );
}
DuelBoard.displayName = 'DuelBoard';

/** A guild's duel tab: its record, the challenge button for other leaders and its duels. */
export function GuildDuelTab({ guild }: { guild: Guild }) {
  const v = useDuelViewer();
  const own = v.guildId === guild.guild_id;
  const mine = useDuelList({ mine: true, status: 'active', limit: 20 });
  const history = useDuelList(own ? { mine: true, status: 'all', limit: 50 } : { guildId: guild.guild_id, status: 'all', limit: 50 });
  const busy = (mine.data?.pages.flatMap((p) => p.duels) ?? []).some((d) => isActive(d.status));
  const [open, setOpen] = useState(false);
  const duels = (history.data?.pages.flatMap((p) => p.duels) ?? []).filter((d) => d.status !== 'proposed' && d.status !== 'accepted');
  const r = guild.duel_record;
  return (
    <div className="flex flex-col gap-3" data-testid="guild-duel-tab-panel">
      <div className="flex items-center gap-4 rounded-lg border border-white/10 p-3">
        <span className="font-semibold">{tr('guild_duel_record', 'Duel record')}</span>
        <span className="flex gap-3" data-testid="guild-duel-record">
          <SplitFlap value={r.wins} label={tr('guild_duel_wins_short', 'W')} testId="guild-duel-record-wins" />
          <SplitFlap value={r.losses} label={tr('guild_duel_losses_short', 'L')} testId="guild-duel-record-losses" />
          <SplitFlap value={r.ties} label={tr('guild_duel_ties_short', 'T')} testId="guild-duel-record-ties" />
        </span>
        <span className="flex flex-col gap-1 text-xs" data-testid="guild-duel-recent">
          <span className="opacity-70">{tr('guild_duel_recent_results', 'Recent results')}</span>
          {r.last5.length ? <RecentResults last5={r.last5} /> : <span className="opacity-70">{tr('guild_duel_no_completed_duels', 'No completed duels')}</span>}
        </span>
        <Link className="ml-auto text-sm underline" to="/guilds?tab=duels">
          {tr('guild_duel_all_duels', 'All duels')}
        </Link>
      </div>
      {v.isLeader && !own ? (
        <div>
          <Button
            text={tr('guild_duel_challenge_guild', 'Challenge {{name}}', { name: guild.name })}
            disabled={busy || guild.in_duel}
            disabledTooltip={busy ? tr('guild_duel_busy_self', 'Your guild is already in a duel') : tr('guild_duel_err_target_busy', 'This guild is in a duel')}
            onClick={() => setOpen(true)}
            dataTestId="guild-duel-challenge-guild"
          />
          {open ? <ChallengeDialog mode="challenge" target={{ id: guild.guild_id, name: guild.name, memberCount: guild.member_count }} onClose={() => setOpen(false)} /> : null}
        </div>
      ) : null}
      <UpcomingAndLive duels={duels} />
      <h3 className="font-semibold">{tr('guild_duel_history', 'Duel history')}</h3>
      {duels.length ? <DuelTable duels={duels} testId="guild-duel-history" /> : <div className="text-sm opacity-70">{tr('guild_duel_guild_empty', '{{name}} has no duels yet', { name: guild.name })}</div>}
    </div>
  );
}
GuildDuelTab.displayName = 'GuildDuelTab';
