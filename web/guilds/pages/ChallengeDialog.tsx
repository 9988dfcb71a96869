// The challenge and counteroffer dialog (terms, then the roster), the roster picker and the roster
// dialog used to edit a draft or to pick the roster when accepting.
import { useEffect, useState, type KeyboardEvent } from 'react';
import { useNavigate } from 'react-router';
import { Button } from '../../ui/components/Button';
import { Input } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { duelPath, type Guild } from '../model/guild_rules';
import {
  DEFAULT_DURATION_S,
  DEFAULT_MIN_MEMBERS,
  DURATIONS,
  METRICS,
  METRIC_NAMES,
  ROSTER_PAGE,
  amountText,
  checkTerms,
  defaultStart,
  effectiveTerms,
  moveCursor,
  payoutOf,
  readStakeDollars,
  startFromLocal,
  stakeUnits,
  wholeUtcHourMinutes,
  type DuelReply,
  type Metric,
} from '../duels/duel_rules';
import { useGuild, useGuildBoard, useGuildList } from '../hooks/guild_queries';
import { useDuelActions, useDuelMetrics, useDuelViewer } from '../hooks/duel_queries';
import { dateStamp, shortAddress } from './parts';

const pad = (n: number) => String(n).padStart(2, '0');
const localDate = (ms: number) => {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

export function RosterPicker({ guild, picked, setPicked, min }: { guild: Guild; picked: string[]; setPicked: (p: string[]) => void; min: number }) {
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(0);
  const board = useGuildBoard(guild.guild_id, '30d', 'pnl');
  const members = guild.members.filter((m) => m.l1_address.toLowerCase().includes(search.trim().toLowerCase()));
  const shown = members.slice(page * ROSTER_PAGE, (page + 1) * ROSTER_PAGE);
  const has = (a: string) => picked.some((p) => p.toLowerCase() === a.toLowerCase());
  const toggle = (a: string) => setPicked(has(a) ? picked.filter((p) => p.toLowerCase() !== a.toLowerCase()) : [...picked, a]);
  return (
    <div className="flex flex-col gap-2" data-testid="guild-duel-roster-picker">
      <div className="flex items-center justify-between text-sm">
        <span className="font-semibold">{guild.name}</span>
        <span data-testid="guild-duel-roster-count">{tr('guild_duel_roster_selected', '{{count}} selected · minimum {{min}}', { count: picked.length, min })}</span>
      </div>
      <div className="text-xs opacity-70">{tr('guild_duel_roster_lock_note', 'Rosters lock when the duel is accepted; short rosters are filled to {{min}}.', { min })}</div>
      <div className="flex gap-2">
        <Input
          value={search}
          onChange={(e) => {
            setSearch(e.target.value);
            setPage(0);
          }}
          placeholder={tr('guild_duel_search_members', 'Search members')}
        />
        <Button
          size="sm"
          variant="neutral"
          text={tr('select_all', 'Select all')}
          disabled={guild.members.every((m) => has(m.l1_address))}
          onClick={() => setPicked(guild.members.map((m) => m.l1_address))}
        />
      </div>
      {shown.length === 0 ? <div className="text-sm opacity-70">{tr('guild_duel_no_members_match', 'No members match')}</div> : null}
      {shown.map((m) => {
        const entry = board.entries.find((e) => e.l1_address.toLowerCase() === m.l1_address.toLowerCase());
        const label = m.duel_opt_in ? (m.role === 'leader' ? tr('leader', 'Leader') : tr('guild_duel_roster_available', 'Available')) : tr('guild_duel_roster_not_opted_in', 'Not opted in');
        return (
          <label key={m.l1_address} className="flex items-center gap-2 text-sm">
            <input type="checkbox" checked={has(m.l1_address)} onChange={() => toggle(m.l1_address)} data-testid={`guild-duel-roster-${m.l1_address.toLowerCase()}`} />
            <span className="font-mono">{shortAddress(m.l1_address)}</span>
            {entry ? <span className="text-xs opacity-70">{`${String(entry.roi ?? '')}% · ${String(entry.pnl ?? '')}`}</span> : null}
            <span className="ml-auto text-xs opacity-70">{label}</span>
          </label>
        );
      })}
      {members.length > ROSTER_PAGE ? (
        <div className="flex gap-2">
          {Array.from({ length: Math.ceil(members.length / ROSTER_PAGE) }, (_, p) => (
            <Button key={p} size="sm" variant={p === page ? 'primary' : 'neutral'} text={String(p + 1)} onClick={() => setPage(p)} />
          ))}
        </div>
      ) : null}
    </div>
  );
}
RosterPicker.displayName = 'RosterPicker';

/** The viewer's entries in the existing roster, else the members who opted in. */
export function preselection(guild: Guild, reply: DuelReply | undefined, acceptOnly = false): string[] {
  const existing = acceptOnly ? [] : (reply?.roster ?? []).filter((r) => r.guild_id === guild.guild_id).map((r) => r.l1_address);
  return existing.length ? existing : guild.members.filter((m) => m.duel_opt_in).map((m) => m.l1_address);
}

export function RosterDialog({ reply, accepting, onClose, onPicked }: { reply: DuelReply; accepting: boolean; onClose: () => void; onPicked?: (roster: string[]) => void }) {
  const v = useDuelViewer();
  const guild = useGuild(v.guildId);
  const actions = useDuelActions();
  const [picked, setPicked] = useState<string[] | null>(null);
  const terms = effectiveTerms(reply.duel);
  const min = terms?.min_members || 1;
  const g = guild.data;
  const list = picked ?? (g ? preselection(g, reply, accepting) : []);
  const save = () =>
    actions.roster.mutate(
      { duelId: reply.duel.duel_id, roster: list },
      {
        onSuccess: () => {
          toastSuccess({ title: tr('guild_duel_roster_saved_toast', 'Roster saved'), subtitle: tr('guild_duel_roster_saved_detail', 'Your draft stays private until the duel is accepted.') });
          onClose();
        },
      },
    );
  return (
    <Modal
      open
      onOpenChange={(o) => !o && onClose()}
      preventCloseByClickingOutside
      title={accepting ? tr('guild_duel_accept_challenge', 'Accept challenge') : tr('guild_duel_select_roster', 'Select roster')}
      dataTestId="guild-duel-roster-modal"
    >
      {g ? <RosterPicker guild={g} picked={list} setPicked={setPicked} min={min} /> : null}
      <div className="mt-3 flex justify-end">
        {accepting ? (
          <Button text={tr('continue', 'Continue')} disabled={list.length < min} onClick={() => onPicked?.(list)} dataTestId="guild-duel-roster-continue" />
        ) : (
          <Button text={tr('save', 'Save')} isLoading={actions.roster.isPending} onClick={save} dataTestId="guild-duel-roster-save" />
        )}
      </div>
    </Modal>
  );
}
RosterDialog.displayName = 'RosterDialog';

export function OpponentPicker({ value, onChange, ownGuildId, min }: { value: { id: number; name: string } | null; onChange: (v: { id: number; name: string } | null) => void; ownGuildId: number; min: number }) {
  const [text, setText] = useState('');
  const [search, setSearch] = useState('');
  const [cursor, setCursor] = useState(-1);
  const [open, setOpen] = useState(true);
  useEffect(() => {
    const t = setTimeout(() => setSearch(text.trim()), 300);
    return () => clearTimeout(t);
  }, [text]);
  const list = useGuildList(search);
  const options = [
    ...(text.trim() === '' ? [{ id: 0, name: tr('guild_duel_opponent_anyone', 'Anyone'), members: 0 }] : []),
    ...(list.data?.guilds ?? []).filter((g) => g.guild_id !== ownGuildId && !g.in_duel && g.member_count >= min).map((g) => ({ id: g.guild_id, name: g.name, members: g.member_count })),
  ];
  const listId = 'guild-duel-opponent-list';
  const pick = (o: { id: number; name: string }) => {
    onChange({ id: o.id, name: o.name });
    setCursor(-1);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      setOpen(true);
      setCursor((c) => moveCursor(c, options.length, e.key === 'ArrowDown' ? 1 : -1));
    } else if (e.key === 'Enter') {
      const o = options[cursor];
      if (o && !value) {
        e.preventDefault();
        pick(o);
      }
    }
  };
  const listOpen = !value && open;
  useEffect(() => {
    // Escape in the field closes the list, not the dialog: taken before the dialog's own listener
    if (!listOpen) return;
    const onEscape = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape' || !(e.target instanceof Element) || e.target.getAttribute('aria-controls') !== listId) return;
      e.stopPropagation();
      setOpen(false);
      setCursor(-1);
    };
    window.addEventListener('keydown', onEscape, { capture: true });
    return () => window.removeEventListener('keydown', onEscape, { capture: true });
  }, [listOpen]);
  return (
    <div className="flex flex-col gap-1">
      <div className="text-xs opacity-70">{tr('guild_duel_opponent', 'Opponent')}</div>
      <Input
        value={value ? value.name : text}
        onChange={(e) => {
          setText(e.target.value);
          setCursor(-1);
          setOpen(true);
          onChange(null);
        }}
        onKeyDown={onKeyDown}
        role="combobox"
        aria-expanded={!value && open}
        aria-controls={listId}
        aria-activedescendant={cursor >= 0 && options[cursor] ? `guild-duel-opponent-option-${options[cursor].id}` : undefined}
        data-testid="guild-duel-opponent"
      />
      {!value && open ? (
        <div className="flex flex-col" role="listbox" id={listId}>
          {options.length === 0 ? (
            <div className="text-xs opacity-70">{text ? tr('guild_ladder_no_matches', 'No guilds match “{{search}}”', { search: text }) : tr('guild_duel_no_guilds', 'No guilds to challenge')}</div>
          ) : null}
          {options.map((o, i) => (
            <button
              key={o.id}
              id={`guild-duel-opponent-option-${o.id}`}
              type="button"
              role="option"
              aria-selected={i === cursor}
              className={`text-left text-sm hover:bg-white/5 ${i === cursor ? 'bg-white/10' : ''}`}
              onClick={() => pick(o)}
              data-testid={`guild-duel-opponent-${o.id}`}
            >
              {o.name}
              {o.id ? ` · ${tr('guild_duel_member_count', '{{count}} members', { count: o.members })}` : ''}
            </button>
          ))}
        </div>
      ) : null}
      <div className="text-xs opacity-60">{tr('guild_duel_opponent_hint', 'Pick a guild or leave it open to anyone.')}</div>
    </div>
  );
}
OpponentPicker.displayName = 'OpponentPicker';

/** Challenge (optionally of a given guild) or counter the pending offer of `reply`. */
export function ChallengeDialog({ mode, target, reply, onClose }: { mode: 'challenge' | 'counter'; target?: { id: number; name: string; memberCount: number }; reply?: DuelReply; onClose: () => void }) {
  const navigate = useNavigate();
  const v = useDuelViewer();
  const guild = useGuild(v.guildId);
  const metrics = useDuelMetrics();
  const actions = useDuelActions();
  const offer = reply ? effectiveTerms(reply.duel) : null;
  const now = Date.now();
  const offset = new Date().getTimezoneOffset();
  const start0 = offer?.start_time ?? defaultStart(now);
  const [step, setStep] = useState<'terms' | 'roster'>('terms');
  const [tried, setTried] = useState(false);
  const [opponent, setOpponent] = useState<{ id: number; name: string } | null>(target ? { id: target.id, name: target.name } : null);
  const [metric, setMetric] = useState<string>(offer?.metric ?? 'pnl');
  const [stake, setStake] = useState(offer ? String(BigInt(offer.stake_amount) / 1_000_000n) : '0');
  const [minMembers, setMinMembers] = useState(String(offer?.min_members ?? Math.min(DEFAULT_MIN_MEMBERS, v.memberCount || 1)));
  const [date, setDate] = useState(localDate(start0));
  const [hour, setHour] = useState(new Date(start0).getHours());
  const [duration, setDuration] = useState(offer?.duration_secs ?? DEFAULT_DURATION_S);
  const [message, setMessage] = useState('');
  const [picked, setPicked] = useState<string[] | null>(null);
  const otherCount = target?.memberCount ?? Infinity;
  const maxMembers = Math.min(v.memberCount || 1, otherCount);
  const startMs = startFromLocal(date, hour, new Date(`${date}T00:00:00`).getTimezoneOffset() || offset);
  const check = checkTerms(
    { stake, minMembers, startMs, durationSecs: duration, metric, opponent: mode === 'challenge' ? (opponent?.id ?? null) : undefined, message },
    { nowMs: Date.now(), maxMembers, mode, ownGuildId: v.guildId ?? 0, offer },
  );
  const errors = tried ? check.errors : {};
  const offered = (metrics.data ?? [...METRICS]).filter((m): m is Metric => (METRICS as readonly string[]).includes(m));
  const dollars = readStakeDollars(stake);
  const pot = dollars !== null ? payoutOf(stakeUnits(dollars)).pot : null;
  const g = guild.data;
  const roster = picked ?? (g ? preselection(g, reply) : []);
  const minimum = check.terms?.min_members ?? 1;
  const sending = actions.challenge.isPending || actions.counter.isPending;
  const submit = () => {
    if (!check.terms || sending) return;
    if (mode === 'counter' && reply) {
      actions.counter.mutate(
        { duelId: reply.duel.duel_id, offerId: reply.duel.pending_offer.offer_id, terms: check.terms, roster },
        {
          onSuccess: () => {
            toastSuccess({ title: tr('guild_duel_countered', 'Counteroffer sent') });
            onClose();
          },
        },
      );
      return;
    }
    actions.challenge.mutate(
      { terms: check.terms, target: opponent?.id ?? 0, roster },
      {
        onSuccess: (r) => {
          toastSuccess({ title: tr('guild_duel_sent', 'Challenge sent to {{name}}', { name: opponent && opponent.id > 0 ? opponent.name : tr('guild_duel_opponent_anyone', 'Anyone') }) });
          onClose();
          void navigate(duelPath(r.duel.duel_id));
        },
      },
    );
  };
  const title =
    step === 'roster'
      ? tr('guild_duel_select_roster', 'Select roster')
      : mode === 'counter'
        ? tr('guild_duel_counter', 'Counter')
        : target
          ? tr('guild_duel_challenge_guild', 'Challenge {{name}}', { name: target.name })
          : tr('guild_duel_challenge', 'Challenge');
  const hint = (k?: string) =>
    k ? (
      <div className="text-xs text-red-400" data-testid={`guild-duel-error-${k}`}>
        {k === 'guild_duel_min_members_max_hint' ? tr(k, 'At most {{count}} members', { count: maxMembers }) : tr(k, k)}
      </div>
    ) : null;
  return (
    <Modal open onOpenChange={(o) => !o && onClose()} title={title} dataTestId={`guild-duel-${mode}-modal`}>
      {step === 'terms' ? (
        <div className="flex flex-col gap-3">
          <div className="text-sm opacity-70">{tr('guild_duel_modal_intro', 'Set the terms; the other leader may accept, counter or decline.')}</div>
          {mode === 'challenge' && !target ? <OpponentPicker value={opponent} onChange={setOpponent} ownGuildId={v.guildId ?? 0} min={Number(minMembers) || 1} /> : null}
          {hint(errors.opponent)}
          <label className="flex flex-col gap-1 text-sm">
            {tr('guild_duel_scoring_metric', 'Scoring metric')}
            <select value={metric} onChange={(e) => setMetric(e.target.value)} className="rounded bg-transparent p-2" data-testid="guild-duel-metric">
              {offered.map((m) => (
                <option key={m} value={m}>
                  {tr(`guild_duel_metric_${m}`, METRIC_NAMES[m])}
                </option>
              ))}
            </select>
          </label>
          <label className="flex flex-col gap-1 text-sm">
            {tr('guild_duel_stake', 'Stake per guild')}
            <Input leftSlot="$" value={stake} onChange={(e) => setStake(e.target.value)} data-testid="guild-duel-stake" inputMode="numeric" />
          </label>
          {hint(errors.stake)}
          <label className="flex flex-col gap-1 text-sm">
            {tr('guild_duel_min_members', 'Minimum members per side')}
            <Input value={minMembers} onChange={(e) => setMinMembers(e.target.value)} data-testid="guild-duel-min-members" inputMode="numeric" />
          </label>
          {hint(errors.minMembers)}
          <div className="flex gap-2 text-sm">
            <Input type="date" value={date} onChange={(e) => setDate(e.target.value)} data-testid="guild-duel-start-date" />
            <select value={hour} onChange={(e) => setHour(Number(e.target.value))} className="rounded bg-transparent p-2" data-testid="guild-duel-start-hour">
              {Array.from({ length: 24 }, (_, h) => (
                <option key={h} value={h}>{`${pad(h)}:${pad(wholeUtcHourMinutes(offset))}`}</option>
              ))}
            </select>
          </div>
          {hint(errors.start)}
          <select value={duration} onChange={(e) => setDuration(Number(e.target.value))} className="rounded bg-transparent p-2 text-sm" data-testid="guild-duel-duration">
            {DURATIONS.map((d) => (
              <option key={d.secs} value={d.secs}>
                {tr(d.key, d.text)}
              </option>
            ))}
          </select>
          <Input value={message} maxLength={280} onChange={(e) => setMessage(e.target.value)} placeholder={tr('guild_duel_message_placeholder', 'A message for the other leader (optional)')} />
          <div className="text-xs opacity-70">
            {startMs ? `${tr('end', 'End')}: ${dateStamp(startMs + duration * 1000)}` : null} · {tr('guild_duel_total_pot', 'Total pot')}: {pot !== null ? amountText(pot) : '—'}
          </div>
          {hint(errors.unchanged)}
          <Button
            text={tr('guild_duel_select_roster', 'Select roster')}
            onClick={() => {
              setTried(true);
              if (check.terms) setStep('roster');
            }}
            dataTestId="guild-duel-next"
          />
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          {g ? <RosterPicker guild={g} picked={roster} setPicked={setPicked} min={minimum} /> : null}
          <div className="flex justify-between">
            <Button variant="neutral" text={tr('back', 'Back')} onClick={() => setStep('terms')} />
            <Button
              text={mode === 'counter' ? tr('guild_duel_counter_cta', 'Send counteroffer') : tr('guild_duel_challenge_cta', 'Send challenge')}
              disabled={roster.length < minimum || sending}
              isLoading={sending}
              onClick={submit}
              dataTestId="guild-duel-submit"
            />
          </div>
        </div>
      )}
    </Modal>
  );
}
ChallengeDialog.displayName = 'ChallengeDialog';
