// The live order book: two ladders of grouped price buckets with depth bars, the spread row, the
// optional bid/ask ratio bar, the account's order marks, a hover tooltip and clicks into the form.
import Decimal from 'decimal.js';
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { core } from '../../core/init/init_common_package';
import {
  formatDisplayPrice,
  formatDisplaySize,
  isSpotMarket,
  marketSymbols,
  selectBestPrices,
  selectCurrentMarket,
  selectCurrentMarketActiveOrders,
  selectCurrentMarketOrderBookMultiplier,
  selectCurrentMarketTrimmedPriceDecimals,
  selectDisplayOrderBook,
  selectIsUpcomingMarket,
  selectMidPrice,
  selectSpread,
  toDisplayPrice,
  toDisplaySize,
  useAppState,
  type DisplayLevel,
  type MarketMeta,
} from '../../core/state';
import { useViewport } from '../../ui/components';
import { Select } from '../../ui/menus/menus';
import { tr } from '../../ui/i18n';
import { useTradeLayout } from '../markets/layout_keys';
import { orderFormActions } from '../order';
import {
  bidAskRatio,
  GROUP_BY_CHOICES,
  groupByLabel,
  hoverFigures,
  MOBILE_ROWS_PER_SIDE,
  newLevelPrices,
  ordersPerBucket,
  quoteCellText,
  rowsPerSide,
  sameLadderRowProps,
  sideTotal,
  skeletonLines,
  spreadPercentText,
  type GroupBy,
} from './ladder';
import '../price_list.css';
import './orderbook.css';

export type BookSide = 'all' | 'asks' | 'bids';
export type SizeUnit = 'base' | 'quote';

const SPREAD_ROW_HEIGHT = 24;

/** The price text a click writes into the form: the display price with the display decimals, no grouping. */
export function clickPriceText(price: number, market: MarketMeta): string {
  return new Decimal(toDisplayPrice(price, market)).toFixed(market.display_price_decimals ?? 0);
}

/** The size text a total click writes: the cumulative display size, floored to the display decimals. */
export function clickSizeText(size: number, market: MarketMeta): string {
  return new Decimal(toDisplaySize(size, market)).toFixed(market.display_size_decimals ?? 0, Decimal.ROUND_DOWN);
}

const reportedCrossedMarkets = new Set<number>();

/** A crossed book is shown with spread 0 and reported once per market for the page's life. */
function reportCrossedBook(marketId: number, bestAsk: number, bestBid: number): void {
  if (reportedCrossedMarkets.has(marketId)) return;
  reportedCrossedMarkets.add(marketId);
  core.captureException(new Error(`Negative spread detected: ${bestAsk - bestBid} | ${marketId}`), { tags: { feature: 'order_book' } });
}

/** Measures the ladder area and the hidden probe row. */
function useLadderArea(): { areaRef: (el: HTMLDivElement | null) => void; probeRef: (el: HTMLDivElement | null) => void; height: number; rowHeight: number } {
  const [area, setArea] = useState<HTMLDivElement | null>(null);
  const [probe, setProbe] = useState<HTMLDivElement | null>(null);
  const [size, setSize] = useState({ height: 0, rowHeight: 0 });
  useLayoutEffect(() => {
    if (!area) return;
    const measure = () => setSize({ height: area.getBoundingClientRect().height, rowHeight: probe?.getBoundingClientRect().height ?? 0 });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(area);
    return () => observer.disconnect();
  }, [area, probe]);
  return { areaRef: setArea, probeRef: setProbe, ...size };
}

interface LadderRowProps {
  row: DisplayLevel;
  isAsk: boolean;
  market: MarketMeta;
  trimmed: number;
  unit: SizeUnit;
  totalClickable: boolean;
  flash: boolean;
  index: number;
  /** mobile: the size column shows the cumulative values */
  mobileTotal: boolean;
  mobile: boolean;
}

// skipped when neither its figures nor its other properties changed (sameLadderRowProps)
const LadderRow = memo(function LadderRow({ row, isAsk, market, trimmed, unit, totalClickable, flash, index, mobileTotal, mobile }: LadderRowProps) {
  const depth = unit === 'base' ? row.totalPercentageBase : row.totalPercentageQuote;
  const own = unit === 'base' ? row.progressBase : row.progressQuote;
  const size = unit === 'base' ? formatDisplaySize(row.size, market) : quoteCellText(row.quote);
  const total = unit === 'base' ? formatDisplaySize(row.totalBase, market) : quoteCellText(row.totalQuote);
  const side = isAsk ? 'ask' : 'bid';
  return (
    <div className={`pl-row ob-row ob-${side}${flash ? ' ob-flash' : ''}`} data-testid={`ob-${side}-row-${index}`} data-price={row.price} data-index={index} data-side={side}>
      <div className="ob-depth" style={{ width: `${depth}%` }}>
        <div className="ob-own" style={{ width: `${own}%` }} />
      </div>
      <button type="button" className="ob-price" data-testid={`ob-${side}-price-${index}`} onClick={() => orderFormActions.applyPriceClick(clickPriceText(row.price, market), { marketId: market.market_id, marketName: market.symbol })}>
        {row.userOrderSize > 0 && <span className="ob-own-dot" data-testid={`ob-${side}-own-${index}`} aria-label={tr('your_orders', 'Your Orders')} />}
        {formatDisplayPrice(row.price, market, trimmed)}
      </button>
      <span className="ob-size">{mobile && mobileTotal ? total : size}</span>
      {!mobile &&
        (totalClickable ? (
          <button type="button" className="ob-total ob-clickable" data-testid={`ob-${side}-total-${index}`} onClick={() => orderFormActions.applySizeClick(clickSizeText(row.totalBase, market))}>
            {total}
          </button>
        ) : (
          <span className="ob-total" data-testid={`ob-${side}-total-${index}`}>
            {total}
          </span>
        ))}
    </div>
  );
}, sameLadderRowProps);

/**
 * Remembers each ladder's prices between renderings and answers the ones that are new. A ladder's
 * first rendering with rows (per market and group-by) flashes nothing.
 */
function useNewLevels(rows: readonly DisplayLevel[], enabled: boolean, view: string): Set<number> {
  const previous = useRef<{ view: string; prices: Set<number> } | null>(null);
  const fresh = useMemo(() => {
    if (!enabled) return new Set<number>();
    const last = previous.current && previous.current.view === view ? previous.current.prices : null;
    return newLevelPrices(last, rows);
  }, [rows, enabled, view]);
  useEffect(() => {
    previous.current = rows.length > 0 ? { view, prices: new Set(rows.map((r) => r.price)) } : null;
  }, [rows, view]);
  return fresh;
}

interface Hovered {
  row: DisplayLevel;
  isAsk: boolean;
  orders: number;
}

interface HoverAt {
  isAsk: boolean;
  index: number;
}

function HoverTooltip({ hovered, market, mid, bestOfSide, tooltipRef }: { hovered: Hovered | null; market: MarketMeta; mid: number; bestOfSide: number; tooltipRef: (el: HTMLDivElement | null) => void }) {
  const figures = hovered ? hoverFigures(hovered.row, mid, bestOfSide, hovered.orders) : null;
  return (
    <div ref={tooltipRef} className="ob-tooltip" data-testid="ob-tooltip" role="tooltip" hidden={!hovered}>
      {figures && (
        <>
          <div className="ob-tooltip-line">
            <span>{tr('distance_from_mid', 'Distance from mid')}</span>
            <span data-testid="ob-tooltip-distance">{figures.distanceFromMid}</span>
          </div>
          <div className="ob-tooltip-line">
            <span>{tr('avg_price', 'Avg. Price')}</span>
            <span>{formatDisplayPrice(figures.avgPrice, market)}</span>
          </div>
          {figures.ordersCount > 0 && (
            <>
              <div className="ob-tooltip-line">
                <span>{tr('your_orders', 'Your Orders')}</span>
                <span>{figures.ordersCount}</span>
              </div>
              <div className="ob-tooltip-line">
                <span>{tr('your_size', 'Your Size')}</span>
                <span>
                  {formatDisplaySize(figures.ownSize, market)} {marketSymbols(market).base}
                </span>
              </div>
            </>
          )}
        </>
      )}
    </div>
  );
}

export interface OrderBookControlsProps {
  market: MarketMeta;
  side: BookSide;
  onSide: (side: BookSide) => void;
  unit: SizeUnit;
  onUnit: (unit: SizeUnit) => void;
  groupBy: number;
  onGroupBy: (groupBy: GroupBy) => void;
}

export const OrderBookControls = memo(function OrderBookControls({ market, side, onSide, unit, onUnit, groupBy, onGroupBy }: OrderBookControlsProps) {
  const spot = isSpotMarket(market);
  const { base, quote } = marketSymbols(market);
  const sides: { id: BookSide; label: string }[] = [
    { id: 'all', label: tr('all', 'All') },
    { id: 'asks', label: spot ? tr('sell', 'Sell') : tr('short', 'Short') },
    { id: 'bids', label: spot ? tr('buy', 'Buy') : tr('long', 'Long') },
  ];
  const dpd = market.display_price_decimals ?? 0;
  return (
    <div className="ob-controls" data-testid="ob-controls">
      <div className="ob-sides" role="radiogroup">
        {sides.map((s) => (
          <button key={s.id} type="button" role="radio" aria-checked={side === s.id} title={s.label} data-testid={`ob-side-${s.id}`} className={side === s.id ? 'ob-side-on' : ''} onClick={() => onSide(s.id)}>
            <span className={`ob-side-icon ob-side-icon-${s.id}`} aria-hidden />
            <span className="sr-only">{s.label}</span>
          </button>
        ))}
      </div>
      <Select<SizeUnit>
        size="sm"
        shape="text"
        dataTestId="ob-unit"
        selectedOption={unit}
        onChange={onUnit}
        options={[
          { key: 'base', text: base },
          { key: 'quote', text: quote || 'USD' },
        ]}
      />
      <Select<string>
        size="sm"
        shape="text"
        dataTestId="ob-group"
        selectedOption={String(groupBy)}
        onChange={(key) => onGroupBy(Number(key) as GroupBy)}
        options={GROUP_BY_CHOICES.map((m) => ({ key: String(m), text: groupByLabel(m, dpd) }))}
      />
    </div>
  );
});

type BookLayout = 'tab' | 'stacked' | 'large';

/** The layout selector of the book and trades. */
const LayoutChoice = memo(function LayoutChoice() {
  const [layout, setLayout] = useTradeLayout('orderBookTradesLayout');
  return (
    <Select<BookLayout>
      size="sm"
      shape="text"
      dataTestId="ob-layout"
      selectedOption={layout}
      onChange={setLayout}
      options={[
        { key: 'tab', text: tr('layout_tab', 'Tab') },
        { key: 'stacked', text: tr('layout_stacked', 'Stacked') },
        { key: 'large', text: tr('layout_large', 'Large') },
      ]}
    />
  );
});

export interface OrderBookPanelProps {
  /** the layout selector is hidden in the large layout */
  layoutSelector?: boolean;
}

export function OrderBookPanel({ layoutSelector = true }: OrderBookPanelProps) {
  const market = useAppState(selectCurrentMarket);
  const { isMobile } = useViewport();
  const [side, setSide] = useState<BookSide>('all');
  const [unit, setUnit] = useState<SizeUnit>('base');
  const [mobileTotal, setMobileTotal] = useState(true);
  const { areaRef, probeRef, height, rowHeight } = useLadderArea();
  const both = side === 'all';
  const count = isMobile ? MOBILE_ROWS_PER_SIDE : rowsPerSide(height, rowHeight, SPREAD_ROW_HEIGHT, both);
  const book = useAppState((s) => selectDisplayOrderBook(s, { count }));
  const missing = useAppState((s) => s.orderBook === null);
  const upcoming = useAppState((s) => selectIsUpcomingMarket(s));
  const trimmed = useAppState(selectCurrentMarketTrimmedPriceDecimals);
  const groupBy = useAppState(selectCurrentMarketOrderBookMultiplier);
  const prices = useAppState(selectBestPrices);
  const spread = useAppState(selectSpread);
  const mid = useAppState(selectMidPrice);
  const ownOrders = useAppState(selectCurrentMarketActiveOrders);
  const obSetSize = useAppState((s) => s.preferences.obSetSize);
  const flashOn = useAppState((s) => s.preferences.orderbookFlashAnimation);
  const [ratioOn] = useTradeLayout('orderBookAskBidRatio');
  const marketId = market?.market_id ?? -1;

  const crossed = prices.bestAskPrice > 0 && prices.bestBidPrice > 0 && prices.bestBidPrice > prices.bestAskPrice;
  useEffect(() => {
    if (crossed) reportCrossedBook(marketId, prices.bestAskPrice, prices.bestBidPrice);
  }, [crossed, marketId, prices.bestAskPrice, prices.bestBidPrice]);

  const view = `${marketId}/${groupBy}`;
  const asksFresh = useNewLevels(book.asks, flashOn, view);
  const bidsFresh = useNewLevels(book.bids, flashOn, view);
  const counts = useMemo(() => {
    const resting = ownOrders.filter((o) => o.trigger_status === 'na' || o.trigger_status === undefined);
    return {
      asks: ordersPerBucket(resting.filter((o) => o.is_ask).map((o) => o.price), book.asks, true),
      bids: ordersPerBucket(resting.filter((o) => !o.is_ask).map((o) => o.price), book.bids, false),
    };
  }, [ownOrders, book]);

  // hover: the content changes with the hovered row, the position by direct style writes
  const [hoverAt, setHoverAt] = useState<HoverAt | null>(null);
  const tooltip = useRef<HTMLDivElement | null>(null);
  const hoveredKey = useRef<string | null>(null);
  const onPointerMove = useCallback(
    (event: ReactPointerEvent<HTMLDivElement>) => {
      if (isMobile) return;
      const rowEl = (event.target as HTMLElement).closest<HTMLElement>('.ob-row');
      if (!rowEl) return;
      const isAsk = rowEl.dataset.side === 'ask';
      const index = Number(rowEl.dataset.index);
      const key = `${rowEl.dataset.side}/${index}`;
      if (hoveredKey.current !== key) {
        hoveredKey.current = key;
        setHoverAt({ isAsk, index });
      }
      const el = tooltip.current;
      if (el) {
        const panel = event.currentTarget.getBoundingClientRect();
        el.style.transform = `translate(${Math.round(panel.right + 8)}px, ${Math.round(event.clientY - 12)}px)`;
      }
    },
    [isMobile],
  );
  const onPointerLeave = useCallback(() => {
    hoveredKey.current = null;
    setHoverAt(null);
  }, []);
  const hoveredRow = hoverAt ? (hoverAt.isAsk ? book.asks : book.bids)[hoverAt.index] : undefined;
  const hovered: Hovered | null =
    hoverAt && hoveredRow ? { row: hoveredRow, isAsk: hoverAt.isAsk, orders: (hoverAt.isAsk ? counts.asks : counts.bids).get(hoveredRow.price) ?? 0 } : null;

  const setGroupBy = useCallback(
    (value: GroupBy) => {
      const state = useAppState.getState();
      state.setPreference('orderBookGroupBy', { ...state.preferences.orderBookGroupBy, [String(marketId)]: value });
    },
    [marketId],
  );

  if (!market) return <div className="pl-panel ob-panel" data-testid="order-book" />;
  const showAsks = side !== 'bids';
  const showBids = side !== 'asks';
  const asks = book.asks;
  const bids = book.bids;
  const askRows = [...asks].reverse();
  const skeleton = missing && !upcoming;
  const ratio = bidAskRatio(sideTotal(bids), sideTotal(asks));
  const rowProps = { market, trimmed, unit, totalClickable: obSetSize, mobileTotal, mobile: isMobile };
  const { base, quote } = marketSymbols(market);
  const unitSymbol = unit === 'base' ? base : quote || 'USD';

  return (
    <div className="pl-panel ob-panel" data-testid="order-book" data-market={market.market_id}>
      <div className="ob-header">
        <OrderBookControls market={market} side={side} onSide={setSide} unit={unit} onUnit={setUnit} groupBy={groupBy} onGroupBy={setGroupBy} />
        {layoutSelector && !isMobile && <LayoutChoice />}
      </div>
      <div className="pl-columns">
        <span>{tr('price', 'Price')}</span>
        {isMobile ? (
          <button type="button" data-testid="ob-mobile-size-choice" onClick={() => setMobileTotal((v) => !v)}>
            {mobileTotal ? tr('total', 'Total') : tr('size', 'Size')} ({unitSymbol})
          </button>
        ) : (
          <>
            <span>
              {tr('size', 'Size')} ({unitSymbol})
            </span>
            <span>
              {tr('total', 'Total')} ({unitSymbol})
            </span>
          </>
        )}
      </div>
      <div className="ob-area" ref={areaRef} onPointerMove={onPointerMove} onPointerLeave={onPointerLeave}>
        <div className="pl-row ob-row ob-probe" ref={probeRef} aria-hidden>
          <span className="ob-price">0</span>
        </div>
        {skeleton ? (
          <div className="ob-skeleton" data-testid="ob-skeleton">
            {Array.from({ length: skeletonLines(height, isMobile) }, (_, i) => (
              <div key={i} className="ob-skeleton-line" />
            ))}
          </div>
        ) : (
          <>
            {showAsks && (
              <div className="ob-ladder ob-asks" data-testid="ob-asks">
                {askRows.map((row, i) => {
                  const index = askRows.length - 1 - i;
                  return <LadderRow key={index} row={row} isAsk index={index} flash={asksFresh.has(row.price)} {...rowProps} />;
                })}
              </div>
            )}
            {both && asks.length > 0 && bids.length > 0 && (
              <div className="ob-spread" data-testid="ob-spread">
                <span>{tr('spread', 'Spread')}</span>
                <span data-testid="ob-spread-value">{formatDisplayPrice(crossed ? 0 : spread, market)}</span>
                <span data-testid="ob-spread-percent">{crossed ? '0.000%' : spreadPercentText(prices.bestAskPrice, prices.bestBidPrice)}</span>
              </div>
            )}
            {showBids && (
              <div className="ob-ladder ob-bids" data-testid="ob-bids">
                {bids.map((row, index) => (
                  <LadderRow key={index} row={row} isAsk={false} index={index} flash={bidsFresh.has(row.price)} {...rowProps} />
                ))}
              </div>
            )}
          </>
        )}
      </div>
      {ratioOn && both && asks.length > 0 && bids.length > 0 && (
        <div className="ob-ratio" data-testid="ob-ratio">
          <div className="ob-ratio-bids" style={{ width: `${ratio.bids}%` }}>
            <span data-testid="ob-ratio-bids">{ratio.bids}%</span>
          </div>
          <div className="ob-ratio-asks" style={{ width: `${ratio.asks}%` }}>
            <span data-testid="ob-ratio-asks">{ratio.asks}%</span>
          </div>
        </div>
      )}
      {!isMobile && (
        <HoverTooltip
          hovered={hovered}
          market={market}
          mid={mid}
          bestOfSide={hovered?.isAsk ? prices.bestAskPrice : prices.bestBidPrice}
          tooltipRef={(el) => {
            tooltip.current = el;
          }}
        />
      )}
    </div>
  );
}
OrderBookPanel.displayName = 'OrderBookPanel';
