// The tabbed account tables below the trade page's chart: tab bar with live counts, the `tab`
// address parameter, the filter and column controls, and the table of the selected tab.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Analytics, Events } from '../../services/analytics';
import { selectActiveOrderCount, selectActiveTwapsCount, selectAssetBalanceCount, selectPositionCount, useAppState } from '../../core/state';
import { useViewport } from '../../ui/components/hooks';
import { isReadOnlySession } from '../../services/start/start_steps';
import { useThrottled } from './hooks';
import { COUNTS_THROTTLE_MS, TAB_LABELS, TAB_PARAM, initialTab, isKnownTab, visibleTabs, type TabCounts } from './model/tabs';
import { useTableSelectionState } from '../../services/tables/selection';
import { BalancesTable, PositionsTable, useAccountTablesTab } from './PositionsTable';
import { OpenOrdersTable, TwapTable } from './OpenOrdersTable';
import { StrategiesTable } from './StrategiesTable';
import { FundingHistoryTable, OrderHistoryTable, TradeHistoryTable } from './HistoryTables';
import { ColumnFilterDropdown } from './TableChrome';
import { TableFilters } from './TableFilters';
import { applyPendingForm, useStrategyPort } from './ports';
import { TableActionsHost } from './actions/TableActionsHost';
import { AccountTradingModeButton } from './actions/AccountSettings';
import { cancelStrategyOrders } from './actions/strategy_cancel';
import { isStandardSession } from './actions/session';
import { showActionMessage, showProgress } from './actions/notify';
import { sendOrderBatch } from '../../core/signing/pipeline';
import type { StrategyRow } from './model/strategies';

// ---- the address parameter ------------------------------------------------------------------

const LOCATION_EVENT = 'quarvel:locationchange';

function subscribeLocation(onChange: () => void): () => void {
  window.addEventListener('popstate', onChange);
  window.addEventListener(LOCATION_EVENT, onChange);
  return () => {
    window.removeEventListener('popstate', onChange);
    window.removeEventListener(LOCATION_EVENT, onChange);
  };
}

const currentSearch = () => window.location.search;

/** The `tab` parameter of the address, following history changes. */
function useTabParam(): string | null {
  const search = useSyncExternalStore(subscribeLocation, currentSearch, () => '');
  return useMemo(() => new URLSearchParams(search).get(TAB_PARAM), [search]);
}

/** Removes `tab` from the address, replacing the history entry. */
function stripTabParam(): void {
  const url = new URL(window.location.href);
  if (!url.searchParams.has(TAB_PARAM)) return;
  url.searchParams.delete(TAB_PARAM);
  window.history.replaceState(window.history.state, '', `${url.pathname}${url.search}${url.hash}`);
  window.dispatchEvent(new Event(LOCATION_EVENT));
}

// ---- counts ---------------------------------------------------------------------------------

function useTabCounts(accountIndex: number): TabCounts {
  const args = useMemo(() => ({ accountIndex }), [accountIndex]);
  const positions = useAppState((s) => selectPositionCount(s, args));
  const openOrders = useAppState((s) => selectActiveOrderCount(s, args));
  const twap = useAppState((s) => selectActiveTwapsCount(s, args));
  const assets = useAppState((s) => selectAssetBalanceCount(s, args));
  const strategies = useStrategyPort((s) => s.strategies.filter((r) => r.config.accountIndex === accountIndex && r.progress.status === 'running').length);
  const counts = useMemo(() => ({ positions, open_orders: openOrders, twap, assets, strategies }), [positions, openOrders, twap, assets, strategies]);
  return useThrottled(counts, COUNTS_THROTTLE_MS);
}

function TabBar({ tabs, tab, counts, labels, onSelect }: { tabs: readonly string[]; tab: string; counts: TabCounts; labels: Readonly<Record<string, string>>; onSelect: (tab: string) => void }) {
  const { t } = useTranslation();
  return (
    <div role="tablist" className="flex min-w-0 items-center gap-3 overflow-x-auto">
      {tabs.map((id) => {
        const count = (counts as unknown as Record<string, number>)[id] ?? 0;
        return (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            data-testid={`tab-${id}`}
            onClick={() => onSelect(id)}
            className={`flex h-9 shrink-0 items-center gap-1 border-b-2 text-sm ${tab === id ? 'border-ink text-ink' : 'border-transparent text-muted hover:text-ink'}`}
          >
            {t(labels[id] ?? id)}
            {count > 0 && (
              <span data-testid={`tab-count-${id}`} className="text-2xs text-muted">
                ({count})
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}

/** A tab a page adds after the shared ones, with its own table. */
export interface ExtraTab {
  id: string;
  label: string;
  render(accountIndex: number): ReactNode;
}

const NO_EXTRA_TABS: readonly ExtraTab[] = [];

export interface AccountTablesProps {
  /** default: the selected account */
  accountIndex?: number;
  /** tabs after the shared ones (the portfolio's histories) */
  extraTabs?: readonly ExtraTab[];
  /** the page reported with tab changes */
  source?: 'trade' | 'portfolio';
}

/** The account tables of the trade page, and with the portfolio's histories of the portfolio page. */
export function AccountTables({ accountIndex: given, extraTabs = NO_EXTRA_TABS, source = 'trade' }: AccountTablesProps) {
  const { isMobile } = useViewport();
  const selected = useAppState((s) => s.accountIndex);
  const accountIndex = given ?? selected;
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const allowActions = exists && !isReadOnlySession();
  const tabs = useMemo<readonly string[]>(() => [...visibleTabs(isMobile), ...extraTabs.map((x) => x.id)], [isMobile, extraTabs]);
  const labels = useMemo(() => ({ ...TAB_LABELS, ...Object.fromEntries(extraTabs.map((x) => [x.id, x.label])) }) as Record<string, string>, [extraTabs]);
  const known = (value: string | null | undefined): value is string => isKnownTab(value, isMobile) || extraTabs.some((x) => x.id === value);
  const param = useTabParam();
  const [tab, setTab] = useState<string>(() =>
    extraTabs.some((x) => x.id === param) && !useTableSelectionState.getState().selection.table ? param! : initialTab(useTableSelectionState.getState().selection.table, param, isMobile),
  );
  const counts = useTabCounts(accountIndex);
  const panel = useRef<HTMLElement>(null);
  const requested = useAccountTablesTab((s) => s.tab);
  const currentMarketId = useAppState((s) => s.currentMarketId);

  // a known `tab` in the address selects that tab, then leaves the address
  useEffect(() => {
    if (!known(param)) return;
    useTableSelectionState.getState().clear();
    setTab(param);
    panel.current?.scrollIntoView?.({ behavior: 'smooth', block: 'start' });
    stripTabParam();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [param, isMobile]);

  // another table may ask for a tab (the positions' "view orders")
  useEffect(() => {
    if (requested && known(requested)) {
      setTab(requested);
      useAccountTablesTab.setState({ tab: null });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [requested, isMobile]);

  // a form asked for on another market opens once that market is current
  useEffect(() => applyPendingForm(currentMarketId), [currentMarketId]);

  // the strategies tab does not exist on mobile
  useEffect(() => {
    if (!tabs.includes(tab)) setTab('positions');
  }, [tabs, tab]);

  const select = (next: string) => {
    if (next === tab) return;
    Analytics.track(Events.TABLES_TAB_CHANGED, { tab: next, source });
    useTableSelectionState.getState().clear();
    setTab(next);
  };

  const controls: ReactNode =
    exists && !isMobile ? (
      <div className="flex items-center gap-2">
        <AccountTradingModeButton allowActions={allowActions} />
        <TableFilters tab={tab} />
        <ColumnFilterDropdown tab={tab} />
      </div>
    ) : null;

  const props = { accountIndex, allowActions };
  return (
    <section ref={panel} data-testid="user-orders-table" className="flex h-full min-h-0 flex-col">
      <div className="flex items-center justify-between gap-2 border-b border-line px-2">
        <TabBar tabs={tabs} tab={tab} counts={counts} labels={labels} onSelect={select} />
        {controls}
      </div>
      {isMobile && exists && (
        <div className="flex items-center justify-end gap-2 px-2">
          <TableFilters tab={tab} />
        </div>
      )}
      <div role="tabpanel" className="flex min-h-0 flex-1 flex-col">
        {tab === 'positions' && <PositionsTable {...props} />}
        {tab === 'assets' && <BalancesTable {...props} />}
        {tab === 'open_orders' && <OpenOrdersTable {...props} />}
        {tab === 'twap' && <TwapTable {...props} />}
        {tab === 'strategies' && <StrategiesTable {...props} onCancelOrders={(row) => void cancelLeftOverOrders(accountIndex, row)} />}
        {tab === 'order_history' && <OrderHistoryTable {...props} />}
        {tab === 'trade_history' && <TradeHistoryTable {...props} />}
        {tab === 'funding_history' && <FundingHistoryTable {...props} />}
        {extraTabs.find((x) => x.id === tab)?.render(accountIndex)}
      </div>
      <TableActionsHost accountIndex={accountIndex} allowActions={allowActions} />
    </section>
  );
}
AccountTables.displayName = 'AccountTables';

/** A finished strategy's orders still open, cancelled under one toast. */
function cancelLeftOverOrders(accountIndex: number, row: StrategyRow) {
  const id = `cancel-strategy-orders-${row.record.id}`;
  return cancelStrategyOrders(
    { accountIndex, marketId: row.record.config.marketId, isAsk: !!row.record.config.isAsk, orders: row.openOrders },
    {
      isStandardTier: isStandardSession(useAppState.getState()),
      sendOrderBatch,
      track: (event, properties) => Analytics.track(event, properties),
      progress: () => showProgress(id, 'cancelling_order'),
      done: (message) => showActionMessage(message, id),
    },
  );
}

/** The trade grid's panel. */
export default function AccountTablesPanel() {
  return <AccountTables />;
}
