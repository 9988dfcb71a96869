import type { ReactNode } from 'react';
import { PageSection } from '../components/page';
import { Skeleton } from '../components/loaders';
import { Tooltip } from '../components/Tooltip';
import { FieldLabel, InfoHint } from '../fields/fields';
import { ticketClipPath } from './display_rules';
import { Meter } from './tags';

export type StatTone = 'ink' | 'up' | 'down' | 'warn' | 'accent';
const TONE: Record<StatTone, string> = { ink: 'text-ink', up: 'text-up-strong', down: 'text-down', warn: 'text-warn', accent: 'text-link' };

export interface Stat {
  label: ReactNode;
  value: ReactNode;
  tone?: StatTone;
  info?: string;
  action?: ReactNode;
  sub?: ReactNode;
  isLoading?: boolean;
}

const GRID_COLS = { 4: 'md:grid-cols-4', 3: 'md:grid-cols-3', 2: 'md:grid-cols-2' } as const;

/** Stats in 4, 3 or 2 columns (two below the tablet width); sub lines line up when any stat has one. */
export function StatGrid({ stats, isLoading = false, d = 1, cols = 4 }: { stats: readonly Stat[]; isLoading?: boolean; d?: number; cols?: 4 | 3 | 2 }) {
  const anySub = stats.some((s) => s.sub !== undefined && s.sub !== null);
  return (
    <PageSection d={d} className={`grid grid-cols-2 gap-4 ${GRID_COLS[cols]}`}>
      {stats.map((stat, i) => (
        <div key={i} className="flex min-w-0 flex-col gap-1">
          <span className="flex items-center gap-1 font-mono text-2xs uppercase tracking-[0.04em] text-muted">
            {stat.label}
            {stat.info && <InfoHint hint={stat.info} />}
            {stat.action}
          </span>
          {isLoading || stat.isLoading ? (
            <Skeleton className="h-6 w-24" />
          ) : (
            <span className={`truncate text-3xl font-semibold tabular-nums max-[1169px]:text-2xl max-md:text-xl ${TONE[stat.tone ?? 'ink']}`}>{stat.value}</span>
          )}
          {anySub && <span className="min-h-4 text-sm text-muted">{stat.sub ?? '\u00a0'}</span>}
        </div>
      ))}
    </PageSection>
  );
}
StatGrid.displayName = 'StatGrid';

export interface StatLineProps {
  label: ReactNode;
  value: ReactNode;
  tone?: Exclude<StatTone, 'ink'>;
  info?: string;
  meter?: number;
  size?: 'sm' | 'md';
  mono?: boolean;
  share?: { label: string; icon: ReactNode; onClick: () => void; disabled?: boolean };
  labelAction?: { label: string; icon: ReactNode; onClick: () => void; disabled?: boolean };
  onValueClick?: () => void;
  valueTestId?: string;
  dataTestId?: string;
  leader?: boolean;
}

/** A 16 px icon action whose click never reaches the row; its tooltip shows only while enabled. */
function SmallAction({ action }: { action: NonNullable<StatLineProps['share']> }) {
  const button = (
    <button
      type="button"
      aria-label={action.label}
      disabled={action.disabled}
      onClick={(e) => {
        e.stopPropagation();
        action.onClick();
      }}
      className="inline-flex h-4 w-4 items-center justify-center text-muted hover:text-ink disabled:opacity-50"
    >
      {action.icon}
    </button>
  );
  return action.disabled ? button : <Tooltip title={action.label}>{button}</Tooltip>;
}

export function StatLine({ label, value, tone, info, meter, size = 'md', mono, share, labelAction, onValueClick, valueTestId, dataTestId, leader = false }: StatLineProps) {
  const labelNode = info ? (
    <Tooltip title={info}>
      <span className="cursor-help underline decoration-dotted underline-offset-2">{label}</span>
    </Tooltip>
  ) : (
    <span>{label}</span>
  );
  const valueClass = `${tone ? TONE[tone] : 'text-ink'} ${mono ? 'font-mono' : ''} tabular-nums`;
  return (
    <div data-testid={dataTestId} className="flex flex-col gap-1">
      {meter !== undefined && <Meter value={meter} />}
      <div className={`flex items-center gap-2 ${size === 'sm' ? 'text-sm' : 'text-base'}`}>
        <span className="flex min-w-0 items-center gap-1 text-muted">
          {labelNode}
          {labelAction && <SmallAction action={labelAction} />}
        </span>
        {leader ? <span aria-hidden className="h-0 flex-1 border-b border-dotted border-line" /> : <span className="flex-1" />}
        <span className="flex items-center gap-1">
          {onValueClick ? (
            <button type="button" data-testid={valueTestId} onClick={onValueClick} className={`${valueClass} hover:underline`}>
              {value}
            </button>
          ) : (
            <span data-testid={valueTestId} className={valueClass}>
              {value}
            </span>
          )}
          {share && <SmallAction action={share} />}
        </span>
      </div>
    </div>
  );
}
StatLine.displayName = 'StatLine';

export function StatGroups({ groups }: { groups: readonly { label: ReactNode; rows: readonly (StatLineProps & { id: string })[] }[] }) {
  return (
    <div className="flex flex-col gap-4">
      {groups.map((group, i) => (
        <div key={i} className="flex flex-col gap-2">
          <FieldLabel>{group.label}</FieldLabel>
          <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
            {group.rows.map(({ id, ...row }) => (
              <StatLine key={id} {...row} />
            ))}
          </div>
        </div>
      ))}
    </div>
  );
}
StatGroups.displayName = 'StatGroups';

export function ValueBlock({
  label,
  value,
  sub,
  tone,
  size = 'md',
  align = 'end',
}: { label: ReactNode; value: ReactNode; sub?: ReactNode; tone?: StatTone; size?: 'md' | 'lg'; align?: 'end' | 'start' }) {
  return (
    <div className={`flex flex-col gap-0.5 ${align === 'end' ? 'items-end text-right' : 'items-start'}`}>
      <FieldLabel>{label}</FieldLabel>
      <span className={`tabular-nums ${TONE[tone ?? 'ink']} ${size === 'lg' ? 'text-2xl font-semibold' : 'text-base'}`}>{value}</span>
      {sub !== undefined && <span className="text-sm text-muted">{sub}</span>}
    </div>
  );
}
ValueBlock.displayName = 'ValueBlock';

export function Card({ title, trailing, header, children, dataTestId, className }: { title?: ReactNode; trailing?: ReactNode; header?: ReactNode; children?: ReactNode; dataTestId?: string; className?: string }) {
  const hasHeader = title !== undefined || trailing !== undefined || header !== undefined;
  return (
    <div data-testid={dataTestId} className={`rounded-panel border border-line bg-surface p-4 ${className ?? ''}`}>
      {hasHeader &&
        (header ?? (
          <div className="mb-3 flex items-center justify-between gap-3 max-md:flex-col max-md:items-start">
            {title !== undefined && <h2 className="text-lg font-semibold">{title}</h2>}
            {trailing}
          </div>
        ))}
      {children}
    </div>
  );
}
Card.displayName = 'Card';

/** A card whose bottom edge is a zig-zag, with an optional footer under a notched dashed line. */
export function TicketCard({ children, footer, dataTestId }: { children: ReactNode; footer?: ReactNode; dataTestId?: string }) {
  return (
    <div data-testid={dataTestId} className="drop-shadow-[0_4px_12px_rgb(6_6_12_/_0.35)]">
      <div className="bg-surface pb-4" style={{ clipPath: ticketClipPath() }}>
        <div className="p-4">{children}</div>
        {footer !== undefined && (
          <div className="relative mx-0 border-t border-dashed border-line px-4 pb-2 pt-3">
            <span aria-hidden className="absolute -left-2 -top-2 h-4 w-4 rounded-full bg-bg" />
            <span aria-hidden className="absolute -right-2 -top-2 h-4 w-4 rounded-full bg-bg" />
            {footer}
          </div>
        )}
      </div>
    </div>
  );
}
TicketCard.displayName = 'TicketCard';

/** Buttons in a wrapping row; on mobile each is 32 px high with a 44 px hit area. */
export function ToolbarRow({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center gap-2 max-md:[&>button]:relative max-md:[&>button]:h-8 max-md:[&>button]:after:absolute max-md:[&>button]:after:inset-x-0 max-md:[&>button]:after:-inset-y-[6px] max-md:[&>button]:after:content-['']">
      {children}
    </div>
  );
}
ToolbarRow.displayName = 'ToolbarRow';
