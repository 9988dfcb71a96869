// Account gates and empty states: what a table, chart, page or action shows while the account
// cannot act, or while there is nothing to show.
import { useEffect, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { EmptyIllustration } from '../display/EmptyIllustration';
import { tr } from '../i18n';
import { Button } from './Button';
import { ChartSkeleton, type ChartSkeletonKind } from './chart_skeleton';
import { useViewport } from './hooks';

export type GateReason = 'connect' | 'deposit' | 'pending' | 'creating' | 'authenticate';
export type EmptyReason = 'empty' | 'filtered' | 'error';
/** null: the account exists; "deciding": not known yet. */
export type AccountGate = GateReason | null | 'deciding';

export const GATE_REASONS: readonly GateReason[] = ['connect', 'deposit', 'pending', 'creating', 'authenticate'];
export const isGateReason = (r: unknown): r is GateReason => GATE_REASONS.includes(r as GateReason);

import type { AccountExistence } from '../../core/state/types';
import { Events } from '../../core/analytics/events';
export type { AccountExistence };

/** The gate reason of an account existence state. */
export function gateReasonOf(existence: AccountExistence): AccountGate {
  switch (existence) {
    case 'Deciding':
      return 'deciding';
    case 'NoWallet':
      return 'connect';
    case 'ShouldDeposit':
      return 'deposit';
    case 'DepositInProgress':
      return 'pending';
    case 'Creating':
      return 'creating';
    case 'KeysDontMatch':
      return 'authenticate';
    default:
      return null;
  }
}

const GATE_TITLE: Record<GateReason, [string, string]> = {
  connect: ['not_connected', 'Not connected'],
  deposit: ['zero_state_title_deposit', 'Deposit to get started'],
  pending: ['deposit_in_progress', 'Deposit in progress'],
  creating: ['creating_account', 'Creating account'],
  authenticate: ['authentication_required', 'Authentication required'],
};

const REASON_DESCRIPTION: Record<GateReason | EmptyReason, string> = {
  connect: 'Connect your wallet to see your {{subject}}.',
  deposit: 'Deposit funds to start trading and see your {{subject}}.',
  pending: 'Your deposit is on its way. Your {{subject}} will show here once it arrives.',
  creating: 'Your account is being created. Your {{subject}} will show here shortly.',
  authenticate: 'Authenticate to see your {{subject}}.',
  empty: '',
  filtered: 'No {{subject}} match the current filters.',
  error: 'Your {{subject}} could not be loaded.',
};

/** The title of a table or page empty state. */
export function emptyStateTitle(reason: GateReason | EmptyReason, subject: string): string {
  if (isGateReason(reason)) return tr(GATE_TITLE[reason][0], GATE_TITLE[reason][1]);
  if (reason === 'filtered') return tr('zero_state_title_filtered', 'No matches');
  if (reason === 'error') return tr('zero_state_title_error', 'Something went wrong');
  return tr('zero_state_title_empty', 'No {{subject}} yet', { subject });
}

/** The body: "zero_state_description_" + reason with the subject; none for "empty". */
export function emptyStateBody(reason: GateReason | EmptyReason, subject: string): string | null {
  if (reason === 'empty') return null;
  return tr(`zero_state_description_${reason}`, REASON_DESCRIPTION[reason], { subject });
}

// ------------------------------------------------------------------ StateGlyph (11 x 11 pixels)

export type GlyphReason = GateReason | 'empty' | 'error';

// Each glyph: rows of 11 characters; "#" lit, "+" lit and animated, "." off.
const GLYPHS: Record<GlyphReason, readonly string[]> = {
  connect: ['...........', '..###......', '.#...#.....', '.#...#.....', '..##+++....', '....+.+....', '....+++##..', '.....#...#.', '.....#...#.', '......###..', '...........'],
  deposit: ['.....#.....', '.....#.....', '.....#.....', '...#.#.#...', '....###....', '.....+.....', '...........', '.#.......#.', '.#.......#.', '.#########.', '...........'],
  pending: ['...........', '..#######..', '...#...#...', '....#+#....', '.....+.....', '.....+.....', '....#+#....', '...#.+.#...', '..#######..', '...........', '...........'],
  creating: ['...........', '.....+.....', '...#.+.#...', '....###....', '.++##.##++.', '....###....', '...#.+.#...', '.....+.....', '...........', '...........', '...........'],
  authenticate: ['...........', '....###....', '...#...#...', '...#...#...', '..#######..', '..#.....#..', '..#..+..#..', '..#..+..#..', '..#.....#..', '..#######..', '...........'],
  empty: ['...........', '..#######..', '..#.....#..', '..#.....#..', '..#.+++.#..', '..#.....#..', '..#.....#..', '..#######..', '...........', '...........', '...........'],
  error: ['...........', '.#.......#.', '..#.....#..', '...#...#...', '....#.#....', '.....+.....', '....#.#....', '...#...#...', '..#.....#..', '.#.......#.', '...........'],
};

export function StateGlyph({ reason, size = 56, still = false, className }: { reason: GlyphReason; size?: number; still?: boolean; className?: string }) {
  const rows = GLYPHS[reason];
  const tone = reason === 'error' ? 'text-down' : reason === 'pending' || reason === 'creating' ? 'text-warn' : 'text-dim';
  return (
    <svg aria-hidden width={size} height={size} viewBox="0 0 11 11" shapeRendering="crispEdges" data-glyph={reason} className={`${tone} ${className ?? ''}`}>
      {rows.flatMap((row, y) =>
        [...row].map((c, x) =>
          c === '.' ? null : (
            <rect
              key={`${x}-${y}`}
              x={x}
              y={y}
              width="1"
              height="1"
              fill="currentColor"
              className={c === '+' && !still && reason !== 'error' ? 'kit-dot-anim' : undefined}
              style={c === '+' ? { animationDelay: `${(x + y) * 0.1}s` } : undefined}
            />
          ),
        ),
      )}
    </svg>
  );
}
StateGlyph.displayName = 'StateGlyph';

export type EmptyIllustrationVariant = 'rows' | 'positions' | 'history' | 'transfers' | 'referrals' | 'search';

function Illustration({ variant, still }: { variant: EmptyIllustrationVariant; still?: boolean }) {
  return <EmptyIllustration variant={variant} still={still} />;
}

// ------------------------------------------------------------------ account-gate call to action

export interface GateActions {
  /** opens the wallet kit */
  onConnect?: () => void;
  /** opens onboarding or the checkout flow */
  onDeposit?: () => void;
  onAuthenticate?: () => void;
  /** records an analytics event with its properties */
  track?: (event: string, properties: Record<string, unknown>) => void;
  /** a deposit is under way: offer "view deposit" */
  hasDeposit?: boolean;
}

export function AccountGateCta({
  reason,
  weight = 'text',
  surface,
  actions = {},
}: {
  reason: GateReason;
  weight?: 'button' | 'text';
  surface: string;
  actions?: GateActions;
}) {
  let label: string;
  let onClick: (() => void) | undefined;
  switch (reason) {
    case 'creating':
      return null;
    case 'deposit':
    case 'pending':
      label = reason === 'pending' ? tr('view_deposit', 'View deposit') : tr('deposit', 'Deposit');
      onClick = actions.onDeposit;
      break;
    case 'connect':
      label = tr('connect_wallet', 'Connect wallet');
      onClick = () => {
        actions.track?.(Events.CONNECT_WALLET_BUTTON_CLICKED, { source: surface, surface });
        actions.onConnect?.();
      };
      break;
    case 'authenticate':
      label = tr('authenticate', 'Authenticate');
      onClick = () => {
        actions.track?.(Events.AUTHENTICATE_BUTTON_CLICKED, { source: surface, surface });
        actions.onAuthenticate?.();
      };
      break;
  }
  const testId = `gate-cta-${reason}`;
  return weight === 'button' ? (
    <Button text={label} size="md" onClick={onClick} dataTestId={testId} />
  ) : (
    <button type="button" onClick={onClick} data-testid={testId} className="text-base text-link hover:underline">
      {label}
    </button>
  );
}
AccountGateCta.displayName = 'AccountGateCta';

// ------------------------------------------------------------------ table empty states

export interface TableEmptyStateProps {
  reason: GateReason | EmptyReason;
  subjectKey: string;
  subjectFallback?: string;
  title?: ReactNode;
  body?: ReactNode;
  onClearFilters?: () => void;
  variant?: EmptyIllustrationVariant;
  still?: boolean;
  compact?: boolean;
  actions?: GateActions;
}

export function TableEmptyState({ reason, subjectKey, subjectFallback, title, body, onClearFilters, variant = 'rows', still, compact, actions }: TableEmptyStateProps) {
  const subject = tr(subjectKey, subjectFallback ?? subjectKey);
  const gate = isGateReason(reason);
  const shownBody = body ?? emptyStateBody(reason, subject);
  return (
    <div role="status" data-reason={reason} className="flex flex-col items-center justify-center gap-2 px-4 py-8 text-center">
      {!compact &&
        (gate || reason === 'error' ? (
          <StateGlyph reason={gate ? reason : 'error'} still={still} />
        ) : (
          <Illustration variant={reason === 'filtered' ? 'search' : variant} still={still} />
        ))}
      <div className="text-md font-medium text-ink">{title ?? emptyStateTitle(reason, subject)}</div>
      {shownBody && <div className="max-w-[420px] text-sm text-muted">{shownBody}</div>}
      {gate && <AccountGateCta reason={reason} surface="table_empty_state" actions={actions} />}
      {reason === 'filtered' && onClearFilters && <Button variant="neutral" size="sm" text={tr('clear_filters', 'Clear filters')} onClick={onClearFilters} />}
    </div>
  );
}
TableEmptyState.displayName = 'TableEmptyState';

/** The filtered state; on mobile the filter chips scroll sideways above it. */
export function NoItemsWithFilter({ subjectKey, chips, onClearFilters }: { subjectKey: string; chips?: ReactNode; onClearFilters?: () => void }) {
  const { isMobile } = useViewport();
  return (
    <div data-testid="no-items-with-filter">
      {isMobile && chips && <div className="flex gap-1.5 overflow-x-auto px-3 pt-3">{chips}</div>}
      <TableEmptyState reason="filtered" subjectKey={subjectKey} onClearFilters={onClearFilters} />
    </div>
  );
}
NoItemsWithFilter.displayName = 'NoItemsWithFilter';

/** Table ids with their subject keys (and English fallbacks). */
export const TABLE_SUBJECTS: Readonly<Record<string, [string, string]>> = {
  assets: ['zero_state_subject_assets', 'assets'],
  positions: ['zero_state_subject_positions', 'positions'],
  openOrders: ['zero_state_subject_orders', 'orders'],
  twap: ['zero_state_subject_orders', 'orders'],
  orderHistory: ['zero_state_subject_orders', 'orders'],
  tradeHistory: ['zero_state_subject_trades', 'trades'],
  fundingHistory: ['zero_state_subject_funding_payments', 'funding payments'],
  liquidations: ['zero_state_subject_liquidations', 'liquidations'],
  publicPools: ['zero_state_subject_public_pools', 'public pools'],
  deposits: ['zero_state_subject_deposits', 'deposits'],
  withdrawals: ['zero_state_subject_withdrawals', 'withdrawals'],
  transfers: ['zero_state_subject_transfers', 'transfers'],
  pendingUnstakes: ['zero_state_subject_pending_unstakes', 'pending unstakes'],
  myActivity: ['zero_state_subject_activity', 'activity'],
  leases: ['zero_state_subject_leases', 'leases'],
  strategies: ['zero_state_subject_strategies', 'strategies'],
};

/** A table behind the account gate: nothing while deciding, the gate's empty state, else the table. */
export function GatedTable({ gate, tableId, children, actions }: { gate: AccountGate; tableId: string; children: ReactNode; actions?: GateActions }) {
  if (gate === 'deciding') return null;
  if (gate !== null) {
    const [key, fallback] = TABLE_SUBJECTS[tableId] ?? [tableId, tableId];
    return <TableEmptyState reason={gate} subjectKey={key} subjectFallback={fallback} actions={actions} />;
  }
  return <>{children}</>;
}
GatedTable.displayName = 'GatedTable';

export type NoRowsKind =
  | 'openOrders'
  | 'twap'
  | 'positions'
  | 'assets'
  | 'orderHistory'
  | 'tradeHistory'
  | 'fundingHistory'
  | 'publicPools'
  | 'deposits'
  | 'withdrawals'
  | 'transfers'
  | 'liquidations'
  | 'leases'
  | 'referrals';

const NO_ROWS_PICTURE: Partial<Record<NoRowsKind, EmptyIllustrationVariant>> = {
  positions: 'positions',
  orderHistory: 'history',
  tradeHistory: 'history',
  fundingHistory: 'history',
  transfers: 'transfers',
  liquidations: 'history',
  leases: 'history',
  referrals: 'referrals',
};

/** The reason a table without rows shows: the error, the gate unless ignored, else "empty". */
export function noRowsReason(errorText: string | undefined, gate: AccountGate | undefined, ignoreGate = false): GateReason | EmptyReason {
  if (errorText) return 'error';
  if (!ignoreGate && gate !== undefined && gate !== null && gate !== 'deciding') return gate;
  return 'empty';
}

export function NoOrdersText({ kind, errorText, gate, ignoreGate, actions }: { kind: NoRowsKind; errorText?: string; gate?: AccountGate; ignoreGate?: boolean; actions?: GateActions }) {
  const reason = noRowsReason(errorText, gate, ignoreGate);
  const [key, fallback] = TABLE_SUBJECTS[kind] ?? [`zero_state_subject_${kind}`, kind];
  return (
    <TableEmptyState
      reason={reason}
      subjectKey={key}
      subjectFallback={fallback}
      body={reason === 'error' ? errorText : undefined}
      variant={NO_ROWS_PICTURE[kind] ?? 'rows'}
      actions={actions}
    />
  );
}
NoOrdersText.displayName = 'NoOrdersText';

// ------------------------------------------------------------------ chart empty state

const playedEntries = new Set<string>();

export function ChartEmptyState({
  reason,
  subjectKey,
  subjectFallback,
  kind = 'line',
  onAction,
  onRetry,
  lastSymbol,
}: {
  reason: 'empty' | 'error' | GateReason;
  subjectKey: string;
  subjectFallback?: string;
  kind?: ChartSkeletonKind;
  onAction?: (path: string) => void;
  onRetry?: () => void;
  lastSymbol?: string;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [rich, setRich] = useState(true);
  const entryKey = `${subjectKey}:${kind}`;
  const [animate] = useState(() => !playedEntries.has(entryKey));
  useEffect(() => {
    playedEntries.add(entryKey);
  }, [entryKey]);
  useEffect(() => {
    const node = box.current;
    if (!node || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setRich(node.clientWidth >= 260 && node.clientHeight >= 230));
    observer.observe(node);
    return () => observer.disconnect();
  }, []);
  const subject = tr(subjectKey, subjectFallback ?? subjectKey);
  const title = reason === 'empty' ? tr('zero_state_title_empty', 'No {{subject}} yet', { subject }) : emptyStateTitle(reason, subject);
  const body = reason === 'empty' ? tr('zero_state_description_chart_empty', 'Trades you make will show here.') : emptyStateBody(reason, subject);
  return (
    <div ref={box} role="status" data-reason={reason} className="relative h-full w-full">
      <div className="absolute inset-0">
        <ChartSkeleton kind={kind} still settled />
      </div>
      <div className={`relative flex h-full flex-col items-center justify-center gap-2 text-center ${animate ? 'kit-chart-empty-in' : ''}`}>
        {rich && reason !== 'empty' && <StateGlyph reason={isGateReason(reason) ? reason : 'error'} still={reason === 'error'} />}
        <div className="text-md font-medium">{title}</div>
        {rich && body && <div className="max-w-[320px] text-sm text-muted">{body}</div>}
        {reason === 'empty' && (
          <Button variant="neutral" size="sm" text={tr('start_trading', 'Start trading')} onClick={() => onAction?.(`/trade/${lastSymbol ?? 'BTC'}`)} />
        )}
        {reason === 'error' && onRetry && <Button variant="neutral" size="sm" text={tr('retry', 'Retry')} onClick={onRetry} />}
      </div>
    </div>
  );
}
ChartEmptyState.displayName = 'ChartEmptyState';

// ------------------------------------------------------------------ page gate

export function PageGate({
  gate,
  subjectKey,
  subjectFallback,
  hint,
  bypass = false,
  actions,
  children,
}: {
  gate: AccountGate;
  subjectKey: string;
  subjectFallback?: string;
  hint?: ReactNode;
  bypass?: boolean;
  actions?: GateActions;
  children: ReactNode;
}) {
  const { isMobile } = useViewport();
  if (bypass || gate === null) return <>{children}</>;
  if (gate === 'deciding') return null;
  const subject = tr(subjectKey, subjectFallback ?? subjectKey);
  return (
    <div
      role="status"
      data-testid="page-gate"
      data-reason={gate}
      className={`kit-gate-in flex flex-col items-center gap-3 rounded-panel border-[0.5px] border-line bg-overlay px-6 text-center ${isMobile ? 'py-14' : 'py-20'}`}
    >
      <StateGlyph reason={gate} size={isMobile ? 56 : 80} />
      <div className="text-2xl font-semibold">{emptyStateTitle(gate, subject)}</div>
      <div className="max-w-[420px] text-base text-dim">{emptyStateBody(gate, subject)}</div>
      {hint && <div className="max-w-[420px] text-sm text-muted">{hint}</div>}
      <AccountGateCta reason={gate} weight="button" surface="page_gate" actions={actions} />
    </div>
  );
}
PageGate.displayName = 'PageGate';

// ------------------------------------------------------------------ action button blocker

export function ActionButtonBlocker({
  existence,
  readOnly = false,
  checkoutEnabled = false,
  actions = {},
  children,
}: {
  existence: AccountExistence;
  readOnly?: boolean;
  checkoutEnabled?: boolean;
  actions?: GateActions;
  children: ReactElement;
}) {
  if (readOnly) return null;
  const full = 'w-full';
  switch (existence) {
    case 'NoWallet':
      return (
        <Button
          className={full}
          text={tr('connect_wallet_to_trade', 'Connect wallet to trade')}
          onClick={() => {
            actions.track?.(Events.CONNECT_WALLET_BUTTON_CLICKED, { source: 'action_button' });
            actions.onConnect?.();
          }}
        />
      );
    case 'ShouldDeposit':
      return checkoutEnabled ? null : (
        <Button className={full} text={tr('create_account', 'Create account')} dataTestId="place-order-create-account-button" onClick={actions.onDeposit} />
      );
    case 'DepositInProgress':
      return <div className="kit-pulsing py-2 text-center text-base text-warn">{tr('deposit_in_progress', 'Deposit in progress')}</div>;
    case 'Creating':
      return <Button className={`${full} kit-pulsing pointer-events-none`} isLoading loadingText={tr('creating_account', 'Creating account')} aria-disabled />;
    case 'KeysDontMatch':
      return (
        <Button
          className={full}
          text={tr('authenticate', 'Authenticate')}
          dataTestId="place-order-authenticate-button"
          onClick={() => {
            actions.track?.(Events.AUTHENTICATE_BUTTON_CLICKED, {});
            actions.onAuthenticate?.();
          }}
        />
      );
    case 'Deciding':
      return <Button className={full} isLoading />;
    default:
      return children;
  }
}
ActionButtonBlocker.displayName = 'ActionButtonBlocker';
