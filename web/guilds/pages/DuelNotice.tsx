// The challenge notice for leaders, shown on any page: the first duel with an offer to answer or a
// stake due that was not dismissed (dismissed keys: the last 50, in localStorage).
import { useEffect, useState } from 'react';
import { matchPath, useLocation, useNavigate } from 'react-router';
import { isPartnerEdition } from '../../core/editions/edition';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { duelPath, guildMarkColour } from '../model/guild_rules';
import { DISMISSED_NOTICES_KEY, METRIC_NAMES, amountText, dueNotice, durationText, effectiveTerms, payoutOf, readDismissed, readTimeMs, withDismissed, type Metric } from '../duels/duel_rules';
import { useDuelList, useDuelViewer } from '../hooks/duel_queries';
import { dateStamp } from './parts';
import { CLASH_CELL_PX, CLASH_COLUMNS, CLASH_FRAMES, CLASH_ROWS, clashFrame } from './pixel_clash';
import './guilds.css';

function readStored(): string[] {
  try {
    return readDismissed(window.localStorage.getItem(DISMISSED_NOTICES_KEY));
  } catch {
    return [];
  }
}

function store(list: string[]) {
  try {
    window.localStorage.setItem(DISMISSED_NOTICES_KEY, JSON.stringify(list));
  } catch {
    // storage refused: the notice may come back after a reload
  }
}

/** Two guild squares of 12 px cells, each in its guild's mark colour, sliding together until they clash. */
function Clash({ left, right }: { left: number; right: number }) {
  const [frame, setFrame] = useState(() => (window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ? CLASH_FRAMES - 1 : 0));
  useEffect(() => {
    if (frame >= CLASH_FRAMES - 1) return;
    const t = setTimeout(() => setFrame((f) => f + 1), 70);
    return () => clearTimeout(t);
  }, [frame]);
  return (
    <svg
      width={CLASH_COLUMNS * CLASH_CELL_PX}
      height={CLASH_ROWS * CLASH_CELL_PX}
      viewBox={`0 0 ${CLASH_COLUMNS * CLASH_CELL_PX} ${CLASH_ROWS * CLASH_CELL_PX}`}
      shapeRendering="crispEdges"
      aria-hidden
      className="self-center"
      data-testid="guild-duel-notice-clash"
    >
      {clashFrame(frame).map((c) => (
        <rect
          key={`${c.side}-${c.spark ? 's' : 'b'}-${c.column}-${c.row}`}
          x={c.column * CLASH_CELL_PX}
          y={c.row * CLASH_CELL_PX}
          width={CLASH_CELL_PX - 1}
          height={CLASH_CELL_PX - 1}
          className={`fill-mark-${c.side === 'left' ? left : right}${c.spark ? ' gd-clash-spark' : ''}`}
        />
      ))}
    </svg>
  );
}
Clash.displayName = 'Clash';

function Typed({ text }: { text: string }) {
  const [n, setN] = useState(0);
  useEffect(() => {
    setN(0);
    let timer: ReturnType<typeof setTimeout>;
    const step = (i: number) => {
      setN(i);
      if (i < text.length) timer = setTimeout(() => step(i + 1), 30);
    };
    timer = setTimeout(() => step(1), 200);
    return () => clearTimeout(timer);
  }, [text]);
  return (
    <div className="text-lg font-semibold" data-testid="guild-duel-notice-headline" aria-label={text}>
      {text.slice(0, n)}
    </div>
  );
}
Typed.displayName = 'Typed';

export function GuildDuelNotice() {
  const v = useDuelViewer();
  const list = useDuelList({ mine: true, status: 'active', limit: 20 });
  const location = useLocation();
  const navigate = useNavigate();
  const [dismissed, setDismissed] = useState(readStored);
  if (isPartnerEdition() || !v.isLeader || v.guildId === null) return null;
  const open = matchPath('/guilds/duels/:duelId', location.pathname);
  const openId = open ? Number(open.params.duelId) : null;
  const due = dueNotice(list.data?.pages.flatMap((p) => p.duels) ?? [], v.guildId, dismissed, openId, Date.now());
  if (!due) return null;
  const d = due.duel;
  const terms = effectiveTerms(d);
  const other = d.challenger.guild_id === v.guildId ? d.challenged : d.challenger;
  const paid = terms && BigInt(terms.stake_amount) > 0n;
  const dismiss = () => {
    const next = withDismissed(readStored(), due.key);
    store(next);
    setDismissed(next);
  };
  return (
    <Modal
      open
      onOpenChange={(o) => !o && dismiss()}
      title={due.kind === 'challenge' ? tr('guild_duel_notice_new', 'New challenge') : tr('guild_duel_notice_stake_due', 'Stake due')}
      dataTestId="guild-duel-notice"
      buttons={[
        <Button key="later" variant="neutral" text={tr('later', 'Later')} onClick={dismiss} dataTestId="guild-duel-notice-later" />,
        <Button
          key="review"
          text={due.kind === 'challenge' ? tr('guild_duel_notice_review', 'Review challenge') : tr('guild_duel_notice_review_funding', 'Review funding')}
          onClick={() => {
            dismiss();
            void navigate(duelPath(d.duel_id));
          }}
          dataTestId="guild-duel-notice-review"
        />,
      ]}
    >
      <div className="flex flex-col gap-2 text-sm">
        <Typed text={due.kind === 'challenge' ? tr('guild_duel_notice_challenged_title', '{{name}} challenged your guild', { name: other.name }) : tr('guild_duel_notice_stake_title', 'Stake for your duel with {{name}}', { name: other.name })} />
        <Clash left={guildMarkColour(d.challenger.guild_id)} right={guildMarkColour(d.challenged.guild_id || v.guildId)} />
        <div>{`${d.challenger.name} ${tr('guild_duel_vs', 'vs')} ${tr('guild_duel_your_guild', 'Your guild')}`}</div>
        {terms ? (
          <>
            <div>{paid ? `${tr('guild_duel_total_pot', 'Total pot')} ${amountText(payoutOf(terms.stake_amount).pot)} · ${tr('guild_duel_stake', 'Stake per guild')} ${amountText(terms.stake_amount)}` : tr('guild_duel_free', 'Free')}</div>
            <div>{`${tr(`guild_duel_metric_${terms.metric}`, METRIC_NAMES[terms.metric as Metric] ?? terms.metric)} · ${durationText(terms.duration_secs).text} · ${tr('guild_duel_min_roster_value', 'Minimum roster: {{count}}', { count: terms.min_members })}`}</div>
            <div>
              {due.kind === 'challenge'
                ? `${tr('guild_duel_starts', 'Starts')} ${dateStamp(terms.start_time)}`
                : `${tr('guild_duel_fund_by', 'Fund by')} ${dateStamp(readTimeMs(d.funding_deadline) || terms.start_time)}`}
            </div>
            {paid ? <div>{tr('guild_duel_notice_settlement', 'The winner receives {{payout}}.', { payout: amountText(payoutOf(terms.stake_amount).payout) })}</div> : null}
          </>
        ) : null}
        <div className="opacity-70">
          {due.kind === 'challenge' ? tr('guild_duel_notice_guidance_challenge', 'Accept, counter or decline on the duel page.') : tr('guild_duel_notice_guidance_stake', 'Both leaders stake before the deadline.')}
        </div>
      </div>
    </Modal>
  );
}
GuildDuelNotice.displayName = 'GuildDuelNotice';
