// The pieces around a table: the column menu, the states shown instead of rows and small cells.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { flexRender, type CellContext, type RowData, type TableFeatures } from '@tanstack/react-table';
import { useTranslation } from 'react-i18next';
import { Analytics, Events } from '../../services/analytics';
import { useAppState, defaultTableFilters } from '../../core/state';
import { Icon } from '../../ui/icons/Icon';
import { EmptyIllustration, type IllustrationVariant } from '../../ui/display/EmptyIllustration';
import { layoutPreferencesStore, useLayoutPreferencesState } from '../../services/layout/layout_preferences';
import { hasActiveFilters } from './model/filters';
import { mobileColumns } from './model/mobile';
import { useViewport } from '../../ui/components/hooks';
import { MobileExpandableList, isInteractiveTarget } from '../../ui/table/MobileLists';
import { marketPath, navigateTo } from './ports';
import { VirtualizedTable, type TableInput } from '../../ui/table/VirtualizedTable';
import { applyColumnWidths, type KitColumnMeta } from '../../ui/table/column_meta';
import type { InfiniteScrollQueryResult } from '../../ui/table/table_hooks';
import { withColumnVisible } from './model/columns';
import { useTableSelectionState } from '../../services/tables/selection';
import type { ChannelState } from './hooks';
import type { SharableCard } from '../../services/share/cards';
import { setSharableCard } from '../../services/share/stores';

/** The column menu of a table: its listed columns with a check mark; nothing without entries. */
export function ColumnFilterDropdown({ tab }: { tab: string }) {
  const { t } = useTranslation();
  const entry = useLayoutPreferencesState((s) => s.layoutPreferences.visibleTableColumns[tab]);
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const close = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [open]);
  const entries = Object.entries(entry ?? {});
  if (entries.length === 0) return null;
  const toggle = (column: string, label: string, visible: boolean) => {
    const state = layoutPreferencesStore.getState();
    const all = state.layoutPreferences.visibleTableColumns;
    const next = withColumnVisible(all, tab, column, visible);
    if (next !== all) state.setLayoutPreference('visibleTableColumns', next as typeof all);
    Analytics.track(Events.COLUMN_VISIBILITY_CHANGED, { tab, column, columnLabel: label, visible });
  };
  return (
    <div ref={box} className="relative">
      <button type="button" data-testid={`${tab}-columns`} aria-label={t('columns')} title={t('columns')} onClick={() => setOpen((o) => !o)} className="flex h-6 w-6 items-center justify-center text-muted hover:text-ink">
        <Icon name="tableColumns" className="h-4 w-4" />
      </button>
      {open && (
        <div role="menu" className="absolute right-0 top-full z-20 mt-1 flex min-w-[12rem] flex-col rounded-card border border-line bg-surface p-2 shadow-lg">
          <span className="px-1 pb-1 text-2xs text-muted">{t('columns')}</span>
          {entries.map(([id, choice]) => (
            <label key={id} role="menuitemcheckbox" aria-checked={choice.visible} className="flex cursor-pointer items-center gap-2 rounded-control px-1 py-1 text-sm hover:bg-fill">
              <input type="checkbox" data-testid={`${tab}-column-${id}`} checked={choice.visible} onChange={() => toggle(id, choice.label, !choice.visible)} />
              {t(choice.label)}
            </label>
          ))}
        </div>
      )}
    </div>
  );
}

export interface TableStateProps {
  channel: ChannelState;
  loading: boolean;
  empty: boolean;
  /** the table's zero-state text key */
  zeroText: string;
  illustration?: IllustrationVariant;
  /** pool tables ignore the filters */
  ignoreFilters?: boolean;
  children: ReactNode;
}

/** The channel error, the empty states, or the table (which draws its own loading rows). */
export function TableState({ channel, loading, empty, zeroText, illustration = 'rows', ignoreFilters, children }: TableStateProps) {
  const { t } = useTranslation();
  const filters = useAppState((s) => s.tableFilters);
  if (channel === 'failed') {
    return (
      <div data-testid="table-channel-error" className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-sm text-muted">
        <span>{t('channel_subscribe_something_went_wrong')}</span>
        <button type="button" className="text-accent underline" onClick={() => window.location.reload()}>
          {t('reload')}
        </button>
      </div>
    );
  }
  if (!loading && empty) {
    const filtered = !ignoreFilters && hasActiveFilters(filters);
    return (
      // the text sits where the first row would (below a header row's height), so a short panel shows it
      <div data-testid={filtered ? 'table-empty-filtered' : 'table-empty'} className="flex min-h-0 flex-1 flex-col items-center justify-start gap-2 overflow-hidden px-6 pt-10 text-sm text-muted">
        <span data-testid="table-empty-text">{filtered ? t('no_results_for_filters') : t(zeroText)}</span>
        {filtered && (
          <button
            type="button"
            data-testid="table-reset-filters"
            className="text-accent underline"
            onClick={() => {
              useTableSelectionState.getState().clear();
              useAppState.setState({ tableFilters: defaultTableFilters() });
            }}
          >
            {t('reset_filters')}
          </button>
        )}
        <EmptyIllustration variant={filtered ? 'search' : illustration} />
      </div>
    );
  }
  return <>{children}</>;
}

/** A figure masked as "***" when its preference hides it. */
export const masked = (hidden: boolean, text: string) => (hidden ? '***' : text);

export function Tone({ tone, children }: { tone: 'up' | 'down' | 'neutral' | 'warn' | 'accent'; children: ReactNode }) {
  const cls = tone === 'up' ? 'text-up' : tone === 'down' ? 'text-down' : tone === 'warn' ? 'text-warn' : tone === 'accent' ? 'text-accent' : '';
  return <span className={cls}>{children}</span>;
}

export const signTone = (n: number): 'up' | 'down' | 'neutral' => (n > 0 ? 'up' : n < 0 ? 'down' : 'neutral');

/** Size of a date column ("2026-12-16 03:17"); it shrinks no further than its text. */
export const DATE_COLUMN = { size: 136, minSize: 128 } as const;
/** Size of a date column with seconds ("2026-12-16 03:17:42"). */
export const DATE_TIME_COLUMN = { size: 160, minSize: 152 } as const;

/** Date and time as the exchange timestamp gives it (seconds below 10^12), local time. */
export function dateTimeText(timestamp: number, withSeconds = false): string {
  const ms = timestamp < 1e12 ? timestamp * 1000 : timestamp;
  const d = new Date(ms);
  const two = (n: number) => String(n).padStart(2, '0');
  const time = `${two(d.getHours())}:${two(d.getMinutes())}${withSeconds ? `:${two(d.getSeconds())}` : ''}`;
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${time}`;
}

/** A row's share button: records the row's analytics event and opens the share dialog with its card. */
export function ShareButton({ card, event, properties }: { card: SharableCard; event: string; properties: Record<string, unknown> }) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      aria-label={t('share')}
      onClick={(e) => {
        e.stopPropagation();
        Analytics.track(event, properties);
        setSharableCard(card);
      }}
      className="text-muted hover:text-ink"
    >
      <Icon name="share" className="h-3 w-3" />
    </button>
  );
}
ShareButton.displayName = 'ShareButton';

const NO_WIDTHS: Readonly<Record<string, number>> = Object.freeze({});

/** Columns whose cell names the row's market. */
const MARKET_COLUMNS: ReadonlySet<string> = new Set(['marketSymbol', 'market.symbol']);

interface MarketRow {
  market?: { market_id: number; symbol: string } | null;
}

/** On mobile the market cell of another market's row opens that market; the tap does not fold the row. */
function MobileMarketLink({ market, children }: { market: MarketRow['market']; children: ReactNode }) {
  const current = useAppState((s) => s.currentMarketId);
  if (!market || market.market_id === current) return <>{children}</>;
  const open = () => navigateTo(marketPath(market.symbol));
  return (
    <span
      role="link"
      tabIndex={0}
      data-testid="mobile-market-link"
      className="cursor-pointer"
      onClick={(event) => {
        event.stopPropagation();
        // buttons inside the cell (the quick market filter) act on their own
        if (!isInteractiveTarget(event.target, event.currentTarget)) open();
      }}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
        event.preventDefault();
        event.stopPropagation();
        open();
      }}
    >
      {children}
    </span>
  );
}
MobileMarketLink.displayName = 'MobileMarketLink';

function withMarketLink<C extends { id?: string }>(column: C): C {
  const inner = (column as { cell?: unknown }).cell;
  const cell = (ctx: CellContext<TableFeatures, MarketRow, unknown>) => (
    <MobileMarketLink market={ctx.row.original.market}>{inner === undefined ? String(ctx.getValue() ?? '') : flexRender(inner as never, ctx)}</MobileMarketLink>
  );
  return { ...column, cell };
}

/**
 * The table's columns, laid out for the mobile list on mobile (summary and expanded part), the
 * market cell a link; on desktop every column without a width style of its own takes the flexible
 * preset, so the columns shrink into the panel before it scrolls sideways.
 */
export function useMobileColumns<C extends { id?: string; size?: number }>(columns: C[], summary: readonly string[]): C[] {
  const { isMobile } = useViewport();
  return useMemo(
    () =>
      isMobile
        ? mobileColumns(columns as never[], summary).map((c: C) => (MARKET_COLUMNS.has(c.id ?? '') ? withMarketLink(c) : c))
        : applyColumnWidths(columns as (C & { meta?: KitColumnMeta })[], NO_WIDTHS),
    [isMobile, columns, summary],
  ) as C[];
}

/** A table's rows: the virtualised table on desktop, the collapsible mobile list on mobile. */
export function AccountTableView<TFeatures extends TableFeatures, TData extends RowData>({
  table,
  isLoading,
  infiniteScrollQueryResult,
  dataTestId,
}: {
  table: TableInput<TFeatures, TData>;
  isLoading?: boolean;
  infiniteScrollQueryResult?: InfiniteScrollQueryResult;
  dataTestId: string;
}) {
  const { isMobile } = useViewport();
  if (isMobile) {
    return (
      <div data-testid={dataTestId} className="flex min-h-0 flex-1 flex-col">
        <MobileExpandableList table={table} isLoading={isLoading} infiniteScrollQueryResult={infiniteScrollQueryResult} height="100%" className="flex-1" />
      </div>
    );
  }
  return <VirtualizedTable table={table} isLoading={isLoading} infiniteScrollQueryResult={infiniteScrollQueryResult} dataTestId={dataTestId} height="100%" containerClassName="flex-1" />;
}
