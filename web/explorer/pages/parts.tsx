// Pieces every explorer page shares: the frame with its search box, hashes, times, batch statuses
// and their progress, L1 links, the logs table and the not-found state.
import { format } from 'date-fns';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { buildSettings } from '../../services/build_settings';
import { openExternal } from '../../services/desktop/external';
import { PageContainer } from '../../services/frame/PageContainer';
import { usePreference } from '../../core/state/preference_hooks';
import { formatDisplaySize, marketSymbols } from '../../core/state/calc/format';
import { useAppState } from '../../core/state/app_state';
import { datePattern } from '../../core/state/constants/date_patterns';
import { selectAllowedMarketIds, selectOrderBookMetas, backendSymbolOf, type MarketMeta } from '../../core/state/market_selectors';
import { ErrorState, type BreadcrumbItem } from '../../ui/components/page';
import { Tooltip } from '../../ui/components/Tooltip';
import { Skeleton } from '../../ui/components/loaders';
import { tr } from '../../ui/i18n';
import { Icon } from '../../ui/icons/Icon';
import type { ExplorerLog, ExplorerMarketLog } from '../../services/explorer';
import { batchStatusKey, knownLogs, l1TxLink, logPath, openInterestAmount, progressSteps, shortHash, statusHash, stepDelayMs, type L1Hashes, type StepState } from './explorer_rules';
import { SearchBox } from './SearchBox';
import { MarketIcon } from '../../trade';
import { selectMarketRows } from '../../trade';

// ---- texts ---------------------------------------------------------------------------------

const STATUS_TEXT: Record<string, string> = { committed: 'Committed', verified: 'Verified', executed: 'Executed', nothing_to_execute: 'Nothing to execute', pending: 'Pending' };

/** The translated label of a batch status ("pending" without one). */
export function statusLabel(status: string | null | undefined): string {
  const key = batchStatusKey(status);
  return tr(key, STATUS_TEXT[key] ?? key);
}

const words = (type: string) => type.replace(/V2$/, '').replace(/([a-z])([A-Z])/g, '$1 $2');

/** The short name of a public-data type ("-" when empty). */
export function pubdataTypeText(type: string | undefined): string {
  if (!type || type === 'Empty') return '-';
  return tr(`pubdata_type_${type}`, words(type.replace(/^L[12]/, '')));
}

/** The long name of a public-data type, for the log page's header. */
export function pubdataTypeLongText(type: string | undefined): string {
  if (!type || type === 'Empty') return '-';
  return tr(`pubdata_type_long_${type}`, words(type).replace(/^L([12]) ?/, 'L$1 '));
}

/** Times in the user's date format. */
export function useTimeText(): (value: string | number | undefined) => string {
  const [dateFormatting] = usePreference('dateFormatting');
  return (value) => {
    if (value === undefined || value === '') return '-';
    const ms = typeof value === 'number' ? (value > 1e12 ? value : value * 1_000) : Date.parse(value);
    return Number.isFinite(ms) ? format(ms, datePattern('MONTH_DAY_YEAR_HOUR_MINUTE', dateFormatting)) : '-';
  };
}

// ---- markets ---------------------------------------------------------------------------------

/** The application's markets by index and by backend symbol, their icons, and the set of listed indexes. */
export function useExplorerMarkets(): { byId: Readonly<Record<number, MarketMeta>>; bySymbol: ReadonlyMap<string, MarketMeta>; ids: ReadonlySet<number>; logoOf: (id: number) => string | null } {
  const byId = useAppState(selectOrderBookMetas);
  const ids = useAppState(selectAllowedMarketIds);
  const rows = useAppState(selectMarketRows);
  return useMemo(() => {
    const logos = new Map(rows.map((r) => [r.marketId, r.logo]));
    return { byId, ids, bySymbol: new Map(Object.values(byId).map((m) => [backendSymbolOf(m), m])), logoOf: (id: number) => logos.get(id) ?? null };
  }, [byId, ids, rows]);
}

/** A market's icon and symbol. */
export function MarketName({ marketId }: { marketId: number }) {
  const { byId, logoOf } = useExplorerMarkets();
  const m = byId[marketId];
  const symbol = m?.symbol ?? String(marketId);
  return (
    <span className="flex items-center gap-2">
      <MarketIcon logo={logoOf(marketId)} symbol={symbol} size={16} />
      {symbol}
    </span>
  );
}
MarketName.displayName = 'MarketName';

/** Only logs of listed markets (and logs naming no market). */
export function useKnownLogs<T extends ExplorerLog | ExplorerMarketLog>(logs: readonly T[] | undefined): T[] {
  const { ids } = useExplorerMarkets();
  return useMemo(() => knownLogs(logs ?? [], ids), [logs, ids]);
}

// ---- hashes and links ----------------------------------------------------------------------

export function HashText({ hash, className }: { hash: string; className?: string }) {
  return (
    <Tooltip title={<span className="break-all font-mono">{hash}</span>}>
      <span className={`font-mono ${className ?? ''}`}>{shortHash(hash)}</span>
    </Tooltip>
  );
}
HashText.displayName = 'HashText';

/** A link that opens outside the page (in a new tab, or the system browser in the desktop shell). */
export function OutsideLink({ href, children, testId }: { href: string; children: ReactNode; testId?: string }) {
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      data-testid={testId}
      className="text-link hover:underline"
      onClick={(e) => {
        e.preventDefault();
        e.stopPropagation();
        openExternal(href);
      }}
    >
      {children}
    </a>
  );
}
OutsideLink.displayName = 'OutsideLink';

/** The L1 transaction of a status: a link with an L1 explorer configured, else the hash as text. */
export function L1HashLink({ details, status, testId }: { details: L1Hashes | undefined; status: string; testId?: string }) {
  const hash = statusHash(details, status);
  if (!hash) return null;
  const href = l1TxLink(buildSettings.l1ExplorerBase, hash);
  return (
    <span data-testid={testId} className="flex items-center gap-2 text-sm">
      <span className="text-muted">{statusLabel(status)}</span>
      {href ? (
        <OutsideLink href={href}>
          <span className="font-mono">{shortHash(hash)}</span>
        </OutsideLink>
      ) : (
        <HashText hash={hash} />
      )}
    </span>
  );
}
L1HashLink.displayName = 'L1HashLink';

// ---- status --------------------------------------------------------------------------------

const prefersReducedMotion = () => typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;

function StepCircle({ state, filled }: { state: StepState; filled: boolean }) {
  if (state === 'reached' && filled) return <span className="inline-block size-3 rounded-full bg-up" data-step="reached" />;
  if (state === 'spinning') return <span className="inline-block size-3 animate-spin rounded-full border border-dashed border-warn motion-reduce:animate-none" data-step="spinning" />;
  if (state === 'still') return <span className="inline-block size-3 rounded-full border border-dashed border-muted" data-step="still" />;
  return <span className="inline-block size-3 rounded-full border border-line" data-step={state === 'reached' ? 'filling' : 'open'} />;
}

/** The three steps Committed, Verified, Executed (or nothing to execute); `animate` fills them one after another. */
export function StatusProgress({ status, animate = false, labels = false }: { status: string | undefined; animate?: boolean; labels?: boolean }) {
  const steps = progressSteps(status);
  const [filled, setFilled] = useState(animate ? 0 : 3);
  useEffect(() => {
    if (!animate) return;
    const reduced = prefersReducedMotion();
    const timers = [0, 1, 2].map((i) => window.setTimeout(() => setFilled((n) => Math.max(n, i + 1)), stepDelayMs(i, reduced)));
    return () => timers.forEach((t) => window.clearTimeout(t));
  }, [animate, status]);
  const names = [statusLabel('committed'), statusLabel('verified'), status === 'nothing_to_execute' ? statusLabel('nothing_to_execute') : statusLabel('executed')];
  return (
    <span className="flex items-center gap-1.5" data-testid="status-progress" data-status={batchStatusKey(status)} title={statusLabel(status)}>
      {steps.map((s, i) => (
        <span key={i} className="flex items-center gap-1.5">
          {i > 0 && <span className={`h-px w-3 ${steps[i] === 'reached' ? 'bg-up' : 'bg-line'}`} />}
          <StepCircle state={s} filled={i < filled} />
          {labels && <span className="text-sm">{names[i]}</span>}
        </span>
      ))}
    </span>
  );
}
StatusProgress.displayName = 'StatusProgress';

// ---- frame ---------------------------------------------------------------------------------

/** Every explorer page: the search box above, breadcrumbs (with previous and next) and the content. */
export function ExplorerFrame({ breadcrumbs, title, nav, children, testId }: { breadcrumbs?: BreadcrumbItem[]; title?: ReactNode; nav?: ReactNode; children: ReactNode; testId: string }) {
  return (
    <PageContainer breadcrumbs={breadcrumbs} customHeader={<></>}>
      <div data-testid={testId} className="flex flex-col gap-6">
        <div className="flex flex-wrap items-center justify-between gap-4">
          {title ? <h1 className="min-w-0 truncate font-display text-3xl">{title}</h1> : <span />}
          <div className="flex items-center gap-2">
            {nav}
            <SearchBox />
          </div>
        </div>
        {children}
      </div>
    </PageContainer>
  );
}
ExplorerFrame.displayName = 'ExplorerFrame';

/** The breadcrumbs' root: the explorer's main page. */
export function useExplorerCrumb(): BreadcrumbItem {
  const navigate = useNavigate();
  return { label: tr('explorer', 'Explorer'), onClick: () => void navigate('/explorer') };
}

/** Previous and next buttons; each is disabled without a target. */
export function PrevNext({ prev, next }: { prev: string | null; next: string | null }) {
  const navigate = useNavigate();
  const button = (to: string | null, label: string, icon: string, testId: string, flip = false) => (
    <button
      type="button"
      data-testid={testId}
      aria-label={label}
      disabled={to === null}
      onClick={() => to && void navigate(to)}
      className="flex size-8 items-center justify-center rounded-control border border-line text-ink disabled:cursor-not-allowed disabled:opacity-40"
    >
      <Icon name={icon} className={`size-4 ${flip ? 'rotate-180' : ''}`} />
    </button>
  );
  return (
    <span className="flex gap-1">
      {button(prev, tr('previous', 'Previous'), 'chevron', 'explorer-prev', true)}
      {button(next, tr('next', 'Next'), 'chevron', 'explorer-next')}
    </span>
  );
}
PrevNext.displayName = 'PrevNext';

export function ExplorerNotFound({ title }: { title: string }) {
  return (
    <ExplorerFrame testId="explorer-not-found">
      <ErrorState statusCode="404" title={title} body={tr('page_not_available', 'This page is not available.')} />
    </ExplorerFrame>
  );
}
ExplorerNotFound.displayName = 'ExplorerNotFound';

export function ExplorerLoading({ testId }: { testId: string }) {
  return (
    <ExplorerFrame testId={testId}>
      <div data-testid="explorer-loading" className="flex flex-col gap-3">
        <Skeleton className="h-8 w-64" />
        <Skeleton className="h-40 w-full" />
      </div>
    </ExplorerFrame>
  );
}
ExplorerLoading.displayName = 'ExplorerLoading';

// ---- tables --------------------------------------------------------------------------------

export interface Column<T> {
  id: string;
  label: ReactNode;
  cell: (row: T) => ReactNode;
  className?: string;
}

/** A plain table whose rows open a page; empty shows `empty`. */
export function RowsTable<T>({ rows, columns, rowKey, onOpen, testId, empty, maxHeight, title, header }: { rows: readonly T[]; columns: readonly Column<T>[]; rowKey: (row: T) => string; onOpen?: (row: T) => void; testId: string; empty?: ReactNode; maxHeight?: number; title?: ReactNode; header?: ReactNode }) {
  return (
    <section data-testid={testId} className="flex min-w-0 flex-col rounded-panel border-[0.5px] border-line bg-overlay">
      {(title || header) && (
        <div className="flex items-center justify-between gap-3 border-b border-line px-4 py-3">
          {title ? <h2 className="text-base font-medium">{title}</h2> : <span />}
          {header}
        </div>
      )}
      <div className="overflow-auto" style={maxHeight ? { maxHeight } : undefined}>
        <table className="w-full text-sm tabular-nums">
          <thead className="sticky top-0 bg-overlay text-left text-muted">
            <tr className="h-9">
              {columns.map((c) => (
                <th key={c.id} className={`px-4 font-normal ${c.className ?? ''}`}>
                  {c.label}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((row, i) => (
              <tr
                key={rowKey(row)}
                data-testid={`row-${i}`}
                className={`h-11 border-t border-line ${onOpen ? 'cursor-pointer hover:bg-fill' : ''}`}
                onClick={onOpen ? () => onOpen(row) : undefined}
              >
                {columns.map((c) => (
                  <td key={c.id} className={`px-4 ${c.className ?? ''}`}>
                    {c.cell(row)}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
        {rows.length === 0 && <div className="py-8 text-center text-muted">{empty ?? tr('no_data', 'No data')}</div>}
      </div>
    </section>
  );
}
RowsTable.displayName = 'RowsTable';

/** The columns of a logs table: type, timestamp, short hash (and the batch status when given). */
export function useLogColumns<T extends ExplorerLog | ExplorerMarketLog>(options: { status?: boolean; typeSuffix?: (log: T) => ReactNode } = {}): Column<T>[] {
  const time = useTimeText();
  const cols: Column<T>[] = [
    {
      id: 'type',
      label: tr('type', 'Type'),
      cell: (l) => (
        <span className="flex items-center gap-1" data-testid="log-type">
          {pubdataTypeText(l.pubdata_type)}
          {options.typeSuffix?.(l)}
        </span>
      ),
    },
    { id: 'time', label: tr('timestamp', 'Timestamp'), cell: (l) => time(l.time) },
    { id: 'hash', label: tr('hash', 'Hash'), cell: (l) => <HashText hash={l.hash} /> },
  ];
  if (options.status) cols.push({ id: 'status', label: tr('status', 'Status'), cell: (l) => statusLabel((l as ExplorerLog).status) });
  return cols;
}

/** Opens a log's page (only for a well-formed hash). */
export function useOpenLog(): (log: { hash: string }) => void {
  const navigate = useNavigate();
  return (log) => {
    const path = logPath(log.hash);
    if (path) void navigate(path);
  };
}

/** A block's open interest in the market's size format with its base symbol ("-" when it is no number). */
export function openInterestText(value: unknown, market: MarketMeta | undefined): string {
  const amount = openInterestAmount(value);
  if (amount === null || !market) return '-';
  return `${formatDisplaySize(amount, market)} ${marketSymbols(market).base}`;
}
