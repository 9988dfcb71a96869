// Pieces shared by the guild and duel pages: the guild mark, the guild card, the confirmation dialog,
// chips, statistics and the money and time texts they show.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { ModalBanner } from '../../ui/components/controls';
import { tr } from '../../ui/i18n';
import { ToneTag, type Tone } from '../../ui/display/tags';
import { GuildMark } from '../../ui/display/people';
import { splitOf } from '../model/guild_rules';

export const DASH = '—';

export { GuildMark } from '../../ui/display/people';

export function GuildCard({ guild }: { guild: { guild_id: number; name: string; member_count: number; rank?: number } }) {
  return (
    <div className="flex items-center gap-3 rounded-lg border border-white/10 p-3" data-testid="guild-card">
      <GuildMark id={guild.guild_id} size={36} />
      <div>
        <div className="font-semibold">{guild.name}</div>
        <div className="text-xs opacity-70">
          {tr('guild_card_member_count', '{{count}} members', { count: guild.member_count })}
          {guild.rank ? ` · ${tr('guild_card_rank', 'Rank #{{rank}}', { rank: guild.rank })}` : ''}
        </div>
      </div>
    </div>
  );
}
GuildCard.displayName = 'GuildCard';

export type ChipTone = Tone;

/** The kit's tone tag, with a test id. */
export function Chip({ tone = 'neutral', children, testId }: { tone?: ChipTone; children: ReactNode; testId?: string }) {
  return (
    <span data-testid={testId}>
      <ToneTag tone={tone}>{children}</ToneTag>
    </span>
  );
}
Chip.displayName = 'Chip';

export function Stat({ label, value, sub, testId }: { label: string; value: ReactNode; sub?: ReactNode; testId?: string }) {
  return (
    <div className="rounded-lg border border-white/10 p-3" data-testid={testId}>
      <div className="text-xs opacity-70">{label}</div>
      <div className="text-lg font-semibold">{value}</div>
      {sub ? <div className="text-xs opacity-70">{sub}</div> : null}
    </div>
  );
}
Stat.displayName = 'Stat';

export interface ConfirmProps {
  open: boolean;
  onClose: () => void;
  title: string;
  body: ReactNode;
  banner?: ReactNode;
  guild?: { guild_id: number; name: string; member_count: number; rank?: number };
  action: string;
  danger?: boolean;
  onConfirm: () => Promise<unknown>;
  testId: string;
  children?: ReactNode;
  disabled?: boolean;
}

/** A confirmation: the action runs once per press; the dialog closes when it succeeds. */
export function ConfirmDialog({ open, onClose, title, body, banner, guild, action, danger, onConfirm, testId, children, disabled }: ConfirmProps) {
  const [running, setRunning] = useState(false);
  const guard = useRef(false);
  const press = async () => {
    if (guard.current) return;
    guard.current = true;
    setRunning(true);
    try {
      await onConfirm();
      onClose();
    } catch {
      // the action shows its own error; the dialog stays open
    } finally {
      guard.current = false;
      setRunning(false);
    }
  };
  return (
    <Modal
      open={open}
      onOpenChange={(o) => !o && onClose()}
      title={title}
      dataTestId={testId}
      buttons={[
        <Button key="cancel" variant="neutral" text={tr('cancel', 'Cancel')} onClick={onClose} dataTestId={`${testId}-cancel`} />,
        <Button key="ok" variant={danger ? 'danger' : 'primary'} text={action} isLoading={running} disabled={running || disabled} onClick={() => void press()} dataTestId={`${testId}-button`} />,
      ]}
    >
      <div className="flex flex-col gap-3">
        {banner ? <ModalBanner variant={danger ? 'warning' : 'neutral'}>{banner}</ModalBanner> : null}
        {guild ? <GuildCard guild={guild} /> : null}
        <div className="text-sm">{body}</div>
        {children}
      </div>
    </Modal>
  );
}
ConfirmDialog.displayName = 'ConfirmDialog';

/** Re-renders every second within the last hour before `targetMs`, else every minute. */
export function useClock(targetMs: number | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const left = targetMs === null ? Infinity : targetMs - now;
    const step = left > 0 && left <= 3_600_000 ? 1_000 : 60_000;
    const t = setTimeout(() => setNow(Date.now()), step);
    return () => clearTimeout(t);
  }, [now, targetMs]);
  return now;
}

/** A countdown text: days and hours, hours left out when 0; under a day hours and minutes. */
export function countdownText(ms: number): string {
  if (ms <= 0) return '0m';
  const days = Math.floor(ms / 86_400_000);
  const hours = Math.floor((ms % 86_400_000) / 3_600_000);
  const minutes = Math.floor((ms % 3_600_000) / 60_000);
  if (days > 0) return hours > 0 ? `${tr('count_days_short', '{{count}}d', { count: days })} ${tr('count_hours_short', '{{count}}h', { count: hours })}` : tr('count_days_short', '{{count}}d', { count: days });
  if (hours > 0) return `${hours}h ${minutes}m`;
  const seconds = Math.floor((ms % 60_000) / 1000);
  return `${minutes}m ${seconds}s`;
}

export const dateStamp = (ms: number): string =>
  ms > 0 ? new Date(ms).toLocaleString('en-US', { month: 'short', day: 'numeric', year: 'numeric', hour: '2-digit', minute: '2-digit' }) : DASH;

export const dayStamp = (ms: number): string => (ms > 0 ? new Date(ms).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' }) : DASH);

export const shortAddress = (a: string): string => (a.length > 10 ? `${a.slice(0, 6)}...${a.slice(-4)}` : a);

/** Signed money with cents. */
export function signedMoney(v: number | string): string {
  const n = Number(v);
  if (!Number.isFinite(n)) return DASH;
  const abs = Math.abs(n).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return `${n > 0 ? '+' : n < 0 ? '-' : ''}$${abs}`;
}

/** A long/short bar: long in green, the rest short in red; "—" without data. */
export function SplitBar({ long }: { long: number | string | undefined | null }) {
  const split = splitOf(long);
  if (!split) return <>{DASH}</>;
  return (
    <span className="flex h-1.5 w-20 overflow-hidden rounded" title={`${split.long.toFixed(0)}% / ${split.short.toFixed(0)}%`} data-testid="split-bar">
      <span className="bg-green-500" style={{ width: `${split.long}%` }} />
      <span className="bg-red-500" style={{ width: `${split.short}%` }} />
    </span>
  );
}
SplitBar.displayName = 'SplitBar';

/** The last duel results as chips: wins up, losses down, ties muted. */
export function RecentResults({ last5 }: { last5: readonly string[] }) {
  return (
    <span className="inline-flex gap-1">
      {last5.map((r, k) => (
        <Chip key={k} tone={r === 'W' ? 'up' : r === 'L' ? 'down' : 'neutral'}>
          {r === 'W' ? tr('guild_duel_wins_short', 'W') : r === 'L' ? tr('guild_duel_losses_short', 'L') : tr('guild_duel_ties_short', 'T')}
        </Chip>
      ))}
    </span>
  );
}
RecentResults.displayName = 'RecentResults';
