// The market header: the selector trigger with its badges, the statistics bar (reorderable in the
// layout edit mode), the funding tooltip and the next-funding countdown; on mobile the price line and
// the Buy/Sell footer.
import { closestCenter, DndContext, PointerSensor, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { arrayMove, horizontalListSortingStrategy, SortableContext, useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { useQueryClient } from '@tanstack/react-query';
import { lazy, Suspense, useEffect, useRef, useState, type ReactNode } from 'react';
import {
  formatCompactUsd,
  formatDisplayPrice,
  isSpotMarket,
  marketSymbols,
  NO_VALUE,
  OrderDirection,
  selectAssetMetas,
  selectCurrentMarket,
  selectCurrentPerpsMarketStats,
  selectCurrentSpotMarketStats,
  useAppState,
  type MarketMeta,
  type MarketStats,
  type PerpsMarketMeta,
} from '../../core/state';
import { HEALTH_QUERY_KEY, type HealthRecord } from '../../core/stream';
import { Badge, Button, Tooltip, useViewport } from '../../ui/components';
import { tr } from '../../ui/i18n';
import { changeText, changeTone, MarketIcon } from './cells';
import { useIsCurrentMarketTrading } from './InactiveMarket';
import { useTradeLayout } from './layout_keys';
import { selectMarketRows } from './market_rows';
import { openMarketSelector } from './selector_state';
import { usePriceOracle, type OracleFigures, type OracleSide } from './price_oracle';
import { fundingFigures, minutesSeconds, msToNextHour } from './texts';
import { priceCapNotice, TradingHoursIndicator } from './TradingHours';

const MarketSelector = lazy(() => import('./MarketSelector').then((m) => ({ default: m.MarketSelector })));

/** The market selector, fetched when it first opens: only the selector waits for its code. */
function LazyMarketSelector({ anchor }: { anchor: HTMLElement | null }) {
  const open = useAppState((s) => s.showMarketSelector);
  if (!open) return null;
  return (
    <Suspense fallback={null}>
      <MarketSelector anchor={anchor} />
    </Suspense>
  );
}

/** Milliseconds to the next funding, ticking once a second on the drift-corrected clock. */
function useNextFunding(): string {
  const client = useQueryClient();
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  // the health check's drift is local minus server time
  const drift = client.getQueryData<HealthRecord>(HEALTH_QUERY_KEY)?.clockDrift ?? 0;
  return minutesSeconds(msToNextHour(now, -drift));
}

const price = (value: number | null | undefined, market: MarketMeta) => (typeof value === 'number' ? formatDisplayPrice(value, market) : NO_VALUE);

function FundingTooltip({ stats, market }: { stats: MarketStats | null; market: PerpsMarketMeta }) {
  const rate = stats?.current_funding_rate;
  if (typeof rate !== 'number') return <>{NO_VALUE}</>;
  const figures = fundingFigures(rate, market.funding_clamp_big as unknown as number | undefined);
  return (
    <Tooltip
      title={
        <div className="flex flex-col gap-1 text-xs" data-testid="funding-tooltip">
          <span>
            {tr('funding_1h', '1h')}: {figures.hourly}
          </span>
          <span>
            {tr('funding_8h', '8h')}: {figures.eightHour}
          </span>
          <span>
            {tr('funding_annualized', 'Annualized')}: {figures.annual}
          </span>
          {figures.cap && (
            <span data-testid="funding-cap">
              {tr('funding_cap_1h', '1h cap')}: {figures.cap}
            </span>
          )}
          <button type="button" className="self-start text-accent underline" data-testid="funding-chart-link" onClick={() => useAppState.setState({ tradeChartSection: 'funding' })}>
            {tr('funding_rate_history', 'Funding Rate History')}
          </button>
        </div>
      }
      interactive
    >
      <span className={rate >= 0 ? 'text-up' : 'text-down'} data-testid="funding-rate">
        {figures.hourly}
      </span>
    </Tooltip>
  );
}

interface StatItem {
  id: string;
  label: string;
  value: ReactNode;
  explanation?: string;
}

function NextFunding() {
  return <span data-testid="next-funding">{useNextFunding()}</span>;
}

/** A price's explanation followed by the oracle's source, its median sources and the cap when it reports them. */
export function priceExplanation(base: string, side: OracleSide | undefined, capBps: number): string {
  const lines = [base];
  if (side?.source) lines.push(`${tr('market_price_source', 'Price source')}: ${side.source}`);
  if (side?.usingMedian && side.medianSources.length > 0) lines.push(`${tr('price_sources', 'Price sources')}: ${side.medianSources.join(', ')}`);
  if (capBps > 0) lines.push(priceCapNotice(capBps));
  return lines.join('\n');
}

function statItems(market: MarketMeta, stats: MarketStats | null, oracle: OracleFigures | undefined): Record<string, StatItem> {
  const change = typeof stats?.daily_price_change === 'number' ? stats.daily_price_change : null;
  const volume = typeof stats?.daily_quote_token_volume === 'number' ? formatCompactUsd(stats.daily_quote_token_volume) : NO_VALUE;
  const items: Record<string, StatItem> = {
    markPrice: { id: 'markPrice', label: tr('mark_price', 'Mark Price'), value: price(stats?.mark_price, market), explanation: priceExplanation(tr('mark_price_explanation', 'The price used for margin, PnL and liquidations.'), oracle?.mark, oracle?.capBps ?? 0) },
    indexPrice: { id: 'indexPrice', label: tr('index_price', 'Index price'), value: price(stats?.index_price, market), explanation: priceExplanation(tr('index_price_explanation', 'The price of the underlying asset on outside venues.'), oracle?.index, oracle?.capBps ?? 0) },
    price: { id: 'price', label: tr('price', 'Price'), value: price(stats?.index_price, market) },
    change: { id: 'change', label: tr('change_24h', '24h Change'), value: <span className={changeTone(change)}>{changeText(change)}</span> },
    volumeToken1: { id: 'volumeToken1', label: tr('volume_24h', '24h Volume'), value: volume },
  };
  if (!isSpotMarket(market)) {
    const oi = typeof stats?.open_interest === 'number' ? stats.open_interest : null;
    const oiText = oi === null ? NO_VALUE : `${oi.toLocaleString('en-US', { maximumFractionDigits: market.display_size_decimals ?? 0 })} ${marketSymbols(market).base}`;
    items.openInterest = {
      id: 'openInterest',
      label: tr('open_interest', 'Open Interest'),
      value: oiText,
      explanation: oi === null ? undefined : tr('open_interest_explanation', 'Total long: {{long}}. Total short: {{short}}.', { long: oiText, short: oiText }),
    };
    items.nextFunding = {
      id: 'nextFunding',
      label: tr('next_funding', 'Next Funding'),
      value: (
        <span className="flex gap-2">
          <FundingTooltip stats={stats} market={market as PerpsMarketMeta} />
          <NextFunding />
        </span>
      ),
    };
  }
  return items;
}

function SortableStat({ item, editing }: { item: StatItem; editing: boolean }) {
  const { attributes, listeners, setNodeRef, transform, transition } = useSortable({ id: item.id, disabled: !editing });
  return (
    <div
      ref={setNodeRef}
      data-testid={`stat-${item.id}`}
      style={{ transform: CSS.Transform.toString(transform), transition }}
      className={`flex shrink-0 flex-col whitespace-nowrap ${editing ? 'cursor-grab' : ''}`}
      {...(editing ? { ...attributes, ...listeners } : {})}
    >
      {item.explanation ? (
        <Tooltip title={<span className="whitespace-pre-line">{item.explanation}</span>}>
          <span className="text-xs text-muted underline decoration-dotted">{item.label}</span>
        </Tooltip>
      ) : (
        <span className="text-xs text-muted">{item.label}</span>
      )}
      <span className="text-sm">{item.value}</span>
    </div>
  );
}

function StatisticsBar({ market, stats }: { market: MarketMeta; stats: MarketStats | null }) {
  const spot = isSpotMarket(market);
  const [order, setOrder] = useTradeLayout(spot ? 'sortedSpotInfoItems' : 'sortedPerpsInfoItems');
  const editing = useAppState((s) => s.preferences.customizableEditMode);
  const oracle = usePriceOracle(!spot).data?.[market.symbol];
  const items = statItems(market, stats, oracle);
  const shown = order.filter((id) => items[id]);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 3 } }));
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    setOrder(arrayMove(shown, shown.indexOf(String(active.id)), shown.indexOf(String(over.id))));
  };
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
      <SortableContext items={shown} strategy={horizontalListSortingStrategy}>
        <div className="flex min-w-0 items-center gap-5 overflow-x-auto" data-testid="market-stats">
          {shown.map((id) => (
            <SortableStat key={id} item={items[id]} editing={editing} />
          ))}
        </div>
      </SortableContext>
    </DndContext>
  );
}

function MarketTrigger({ market }: { market: MarketMeta }) {
  const open = useAppState((s) => s.showMarketSelector);
  const row = useAppState((s) => selectMarketRows(s).find((r) => r.marketId === market.market_id));
  const assets = useAppState(selectAssetMetas);
  const spot = isSpotMarket(market);
  const collateral = spot && assets[market.base_asset_id]?.margin_mode === 'enabled';
  const capBps = usePriceOracle(!spot).data?.[market.symbol]?.capBps ?? 0;
  const upcoming = row?.isUpcoming ?? market.market_id < 0;
  return (
    <button
      type="button"
      data-testid="market-selector-trigger"
      aria-expanded={open}
      className="flex items-center gap-2 rounded px-2 py-1 hover:bg-fill"
      onClick={() => (open ? useAppState.setState({ showMarketSelector: false }) : openMarketSelector('ui'))}
    >
      <MarketIcon logo={row?.logo ?? null} symbol={market.symbol} size={24} />
      <span className="text-lg" data-testid="market-symbol">
        {market.symbol}
      </span>
      {!spot && !upcoming && <TradingHoursIndicator tradingHours={(market as PerpsMarketMeta).market_config?.trading_hours} symbol={market.symbol} />}
      {collateral && (
        <Tooltip title={tr('collateral_ltv_tooltip', 'This asset counts as collateral at its loan-to-value ratio.')}>
          <span>
            <Badge text={tr('collateral', 'Collateral')} color="gray" />
          </span>
        </Tooltip>
      )}
      {!spot && row?.maxLeverage ? <Badge text={`${row.maxLeverage}x`} color="gray" /> : null}
      {!spot && capBps > 0 && (
        <Tooltip title={priceCapNotice(capBps)}>
          <span className="text-warn" role="img" aria-label={priceCapNotice(capBps)} data-testid="market-price-cap-warning">
            {'\u26a0'}
          </span>
        </Tooltip>
      )}
      <span aria-hidden>{'\u25be'}</span>
    </button>
  );
}

/** The mobile footer: Buy and Sell set the direction and open the order sheet (none for a market that does not trade). */
export function MobileTradeFooter({ onOpenOrderSheet }: { onOpenOrderSheet: () => void }) {
  const market = useAppState(selectCurrentMarket);
  const trading = useIsCurrentMarketTrading();
  if (!market || !trading) return null;
  const spot = isSpotMarket(market);
  const { base } = marketSymbols(market);
  const go = (direction: number) => {
    useAppState.getState().setPreference('orderDirection', direction as never);
    onOpenOrderSheet();
  };
  return (
    <div className="fixed inset-x-0 bottom-0 z-30 flex gap-2 bg-surface p-2" data-testid="mobile-trade-footer">
      <Button className="flex-1" onClick={() => go(OrderDirection.Long)} dataTestId="mobile-buy">
        {spot ? tr('buy_symbol', 'Buy {{symbol}}', { symbol: base }) : tr('buy_long', 'Buy / Long')}
      </Button>
      <Button className="flex-1" variant="danger" onClick={() => go(OrderDirection.Short)} dataTestId="mobile-sell">
        {spot ? tr('sell_symbol', 'Sell {{symbol}}', { symbol: base }) : tr('sell_short', 'Sell / Short')}
      </Button>
    </div>
  );
}

export function MarketHeader() {
  const market = useAppState(selectCurrentMarket);
  const perpsStats = useAppState(selectCurrentPerpsMarketStats);
  const spotStats = useAppState(selectCurrentSpotMarketStats);
  const { isMobile } = useViewport();
  const header = useRef<HTMLDivElement>(null);
  if (!market) return <div data-testid="market-header" />;
  const spot = isSpotMarket(market);
  const stats = spot ? spotStats : perpsStats;
  if (isMobile) {
    const headline = spot ? stats?.index_price : stats?.mark_price;
    const change = typeof stats?.daily_price_change === 'number' ? stats.daily_price_change : null;
    return (
      <div ref={header} className="relative flex items-center gap-3 p-2" data-testid="market-header">
        <MarketTrigger market={market} />
        <div className="flex flex-col">
          <span data-testid="mobile-price">{price(headline, market)}</span>
          <span className={`text-xs ${changeTone(change)}`}>{changeText(change)}</span>
        </div>
        <LazyMarketSelector anchor={header.current} />
      </div>
    );
  }
  return (
    <div ref={header} className="relative flex h-full items-center gap-4 px-2 py-1" data-testid="market-header">
      <MarketTrigger market={market} />
      <StatisticsBar market={market} stats={stats} />
      <LazyMarketSelector anchor={header.current} />
    </div>
  );
}
MarketHeader.displayName = 'MarketHeader';
