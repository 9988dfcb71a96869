// The trade page's chart area: the header and the view the chart section asks for. The advanced
// widget is off in this build (no library host), so "price" shows the built-in chart; depth and
// funding read the store's book and the exchange's funding history.
import { useQuery } from '@tanstack/react-query';
import { queryClient } from '../../core/state/query_client';
import type { Chart } from 'klinecharts';
import { lazy, Suspense, useCallback, useMemo, useRef, useState, type ComponentProps } from 'react';
import { useTranslation } from 'react-i18next';
import { core } from '../../core/init/init_common_package';
import { selectCurrentMarketActiveOrders, selectCurrentMarketPosition, selectLiqPrice, selectPositionPnlPrice } from '../../core/state/account_selectors';
import { useAppState } from '../../core/state/app_state';
import { selectCurrentMarket, selectCurrentMarketMarkPrice, selectIsCurrentMarketReduceOnly, selectIsCurrentMarketSpot, selectMidPrice } from '../../core/state/market_selectors';
import { usePreference } from '../../core/state/preference_hooks';
import { useViewport } from '../../ui/components/hooks';
import { chartPalette, currentTheme } from '../../ui/tokens/palettes';
import { useChartPreferences } from './chart_preferences';
import { ChartHeader } from './header/ChartHeader';
import { effectiveSection, type ChartSection } from './header/header_model';
import { chartPills } from './kline/chart_lines';
import { KlineChart } from './kline/KlineChart';
import type { HistoryFailureHooks } from './kline/HistoryFailureLine';
import { chartPicture } from './kline/picture';
import { DepthChart } from './market/DepthChart';
import { FUNDING_RANGE_SECONDS, type FundingRange } from './market/funding_options';
import { FundingView, serverClock } from './market/FundingView';
import { HEALTH_QUERY_KEY, type HealthRecord } from '../../core/stream';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { effectivePreset } from '../../services/layout/trade_layouts';
import { StockSections, useRollingInfo } from './market/stock_sections';
import { HistoryStartCache } from './model/history_start_cache';
import { createPageCandleService } from './page_candles';
import { buildSettings } from '../../services/build_settings';
import { useNavigate } from 'react-router';
import { selectOrderBookMetas, selectTokensBySymbol } from '../../core/state/market_selectors';
import { ChartDatafeed } from './model/datafeed';
import { earningsOf } from './model/earnings_marks';
import { fetchFillOrders, groupFills, mergeFilledOrders, type FillOrder, type InactiveOrdersPage } from './model/fill_marks';
import { priceMode } from './model/chart_ticker';
import { stockFinancialsQuery } from './stock_financials_query';
import { openMarketSelector } from '../markets/selector_state';
import type { ChartWidget } from './widget/chart_widget';
import { rwaKind } from './model/stock_data';
import { fillMarkers, type FillMarker } from './kline/fill_markers';
import { tradeRoute } from './widget/chart_widget';
import { TvChart, type WidgetDatafeedHooks } from './widget/TvChart';
import { useWidgetTrading } from './widget/use_widget_trading';
import { triggerPnl } from '../order/sizing';
import { useChartGestures } from './use_chart_gestures';
import { toLineOrder } from './drag_checks';
import { QuickOrderPill } from '../order/actions/QuickOrderPill';
import { quickEntryAllowed } from './quick_entry';
import { useFullscreen } from './use_fullscreen';
import { appPart } from '../../services/app_parts';

export const CHART_AREA_HISTORY_STARTS = new HistoryStartCache();

// the details section: the market details view, loaded when first shown
const MarketDetails = lazy(() => import('../markets/MarketDetails').then((m) => ({ default: m.MarketDetails })));

/** The depth chart on the live book: the book changes many times a second, so only this part follows it. */
function LiveDepthChart(props: Omit<Parameters<typeof DepthChart>[0], 'bids' | 'asks' | 'mid'>) {
  const orderBook = useAppState((s) => s.orderBook);
  const mid = useAppState((s) => selectMidPrice(s));
  return <DepthChart bids={orderBook?.bids ?? null} asks={orderBook?.asks ?? null} mid={mid} {...props} />;
}

export function TradeChartArea() {
  const { t } = useTranslation();
  // the binary options' Up or Down footer
  const Footer = appPart('TradeChartFooter');
  const { isMobile } = useViewport();
  const market = useAppState((s) => selectCurrentMarket(s));
  const isSpot = useAppState((s) => selectIsCurrentMarketSpot(s));
  const storedSection = useAppState((s) => s.tradeChartSection);
  const mid = useAppState((s) => selectMidPrice(s));
  const mark = useAppState((s) => selectCurrentMarketMarkPrice(s));
  const orders = useAppState((s) => selectCurrentMarketActiveOrders(s));
  const position = useAppState((s) => selectCurrentMarketPosition(s));
  const liq = useAppState((s) => selectLiqPrice(s));
  const stats = useAppState((s) => (market ? s.perpsMarketsStats?.[market.market_id] : undefined)) as { current_funding_rate?: number } | undefined;
  const { chart: prefs, setChartPreference } = useChartPreferences();
  const [resolution, setResolution] = usePreference('candlestickResolution');
  const navigate = useNavigate();
  const [showRawPrices] = usePreference('showRawPrices');
  const [showMarkPriceCandles] = usePreference('showMarkPriceCandles');
  const [showOrderLines] = usePreference('showOrderLines');
  const [showPositionLine] = usePreference('showPositionLine');
  const [showLiquidationLine] = usePreference('showLiquidationLine');
  const [showMarkPriceChartLine] = usePreference('showMarkPriceChartLine');
  const [hidePnl] = usePreference('hidePnl');
  const [hidePositionSize] = usePreference('hidePositionSize');
  const [dateFormatting] = usePreference('dateFormatting');
  const [fundingRange, setFundingRange] = useState<FundingRange>('1w');
  const chartRef = useRef<Chart | null>(null);
  const areaRef = useRef<HTMLDivElement>(null);
  const { fullscreen, toggle: toggleFullscreen } = useFullscreen(areaRef);
  // the funding countdown runs on the exchange's clock: local time less the measured drift
  const serverNow = useCallback(() => serverClock(Date.now(), queryClient.getQueryData<HealthRecord>(HEALTH_QUERY_KEY)?.clockDrift), []);
  const theme = currentTheme();
  const palette = useMemo(() => chartPalette(theme), [theme]);

  const token = useAppState((s) => (market ? selectTokensBySymbol(s)[market.symbol.split('/')[0]!] : undefined));
  const [layoutPreset] = useLayoutPreference('tradeLayoutPreset');
  const context = { isSpot, ...rwaKind(token), swapLayout: effectivePreset(layoutPreset, isSpot) === 'swap' };
  const section = effectiveSection(storedSection, context);
  const setSection = (next: ChartSection) => useAppState.setState({ tradeChartSection: next });

  const prices = useMemo(() => ({ showRawPrices, showMarkPriceCandles }), [showRawPrices, showMarkPriceCandles]);
  const pricesRef = useRef(prices);
  pricesRef.current = prices;
  const createCandles = useCallback((hooks: HistoryFailureHooks) => createPageCandleService(() => pricesRef.current, { getHistoryOwner: () => 'kline', ...hooks }), []);

  const canAct = useAppState((s) => s.accountIndex > 0 && s.accountExistence === 'Exists');
  // the position line's PnL: the mid on real-world-asset markets that have one, else the mark
  const pnlPrice = useAppState((s) => (market ? selectPositionPnlPrice(s, { marketId: market.market_id }) : 0));
  const linePosition = useMemo(() => {
    const size = position ? position.sign * position.position : 0;
    return size !== 0 && position ? { size, avgEntry: position.avg_entry_price, initialMarginFraction: position.initial_margin_fraction / 10_000 } : null;
  }, [position]);
  // what both charts draw their lines from, apart from the orders and the position
  const lineBase = useMemo(() => {
    if (!market) return null;
    const decimals = market.display_price_decimals ?? 2;
    return {
      pnlPrice: pnlPrice || mark,
      liquidationPrice: liq === null ? null : Number(liq),
      markPrice: mark,
      show: { orders: showOrderLines, position: showPositionLine, liquidation: showLiquidationLine, markPrice: showMarkPriceChartLine },
      hidePnl,
      hidePositionSize,
      ctx: {
        isMobile,
        formatPrice: (p: number) => p.toFixed(decimals),
        formatSize: (sz: number) => sz.toFixed(market.display_size_decimals ?? 2),
        formatPnl: (p: number) => p.toFixed(2),
        t: (k: string) => t(k),
        estimatePnl: ({ size: sz, trigger, reference, isLong, leverage }: { size: number; trigger: number; reference: number; isLong: boolean; leverage: number }) =>
          triggerPnl({ isLong, entry: reference, exit: trigger, size: sz, leverage }).pnl,
      },
    };
  }, [market, mark, pnlPrice, liq, showOrderLines, showPositionLine, showLiquidationLine, showMarkPriceChartLine, hidePnl, hidePositionSize, isMobile, t]);
  const pills = useMemo(() => {
    if (!market || !lineBase) return [];
    const list = orders.map(toLineOrder);
    return chartPills({ ...lineBase, marketId: market.market_id, market, orders: list, parents: new Map(list.map((o) => [o.order_id, o])), position: linePosition, canAct });
  }, [market, lineBase, orders, linePosition, canAct]);
  const gestures = useChartGestures(market ?? null, pills, mid);
  const widgetLineInput = useMemo(() => (lineBase ? { ...lineBase, palette: { up: palette.up, down: palette.down, warn: palette.warn } } : null), [lineBase, palette]);
  const widgetOverlay = useWidgetTrading({
    market: market ? { ...market, price_decimals: market.price_decimals ?? 0, size_decimals: market.size_decimals ?? 0 } : null,
    orders,
    position: linePosition,
    lineInput: widgetLineInput,
    style: prefs.chartLineStyle,
    theme: theme === 'light' ? 'light' : 'dark',
    singleLayout: prefs.chartLayout === 's',
    isMobile,
    gestures,
    liquidationPrice: liq === null ? null : Number(liq),
  });
  const [limitPill, setLimitPill] = useState<{ price: string; x: number; y: number } | null>(null);
  const onPriceClick = (price: number, at: { x: number; y: number; width: number; height: number }) => {
    gestures.onPriceClick(price);
    if (!prefs.showQuickLimitOrder || !market) return;
    // right-aligned 275 px wide left of the price axis, 20 px above the pointer, 40 px clear of the bottom
    const x = Math.max(0, at.width - 64 - 8 - 275);
    const y = Math.max(0, Math.min(at.y - 20, at.height - 40 - 60));
    setLimitPill({ price: price.toFixed(market.display_price_decimals ?? 2), x, y });
  };
  const reduceOnlyMarket = useAppState(selectIsCurrentMarketReduceOnly);
  const [klineLoading, setKlineLoading] = useState(true);
  const builtInShown = section === 'price' && !(prefs.chartProvider === 'tradingview' && buildSettings.chartingLibraryHost);
  const [widgetOverlayOpen, setWidgetOverlayOpen] = useState(false);
  // the floating pills give way while the widget shows one of its own dialogs or menus
  const quickAllowed = quickEntryAllowed({ canAct, isMobile, reduceOnlyMarket, chartLoading: builtInShown && klineLoading, widgetOverlayOpen: !builtInShown && widgetOverlayOpen });
  const [showBuySellMarks] = usePreference('showBuySellMarks');
  const [markers, setMarkers] = useState<FillMarker[]>([]);
  const markerRun = useRef(0);
  const onVisibleRange = (range: { from: number; to: number }, bars: readonly { timestamp: number; high: number }[]) => {
    const run = ++markerRun.current;
    const s = useAppState.getState();
    const api = core.apiClients.orderApi;
    if (!market || !showBuySellMarks || !canAct || !api) return setMarkers([]);
    const to = Math.max(range.to, Math.floor(Date.now() / 1000));
    void fetchFillOrders((q) => api.accountInactiveOrders(q) as unknown as Promise<InactiveOrdersPage>, s.accountIndex, market.market_id, range.from, to).then(
      ({ orders: fetched }) => {
        if (run !== markerRun.current) return;
        const groups = groupFills(mergeFilledOrders([fetched], range.from, to), resolution);
        setMarkers(
          fillMarkers(market.market_id, groups, bars, {
            isSpot,
            baseSymbol: market.symbol,
            formatSize: (n) => n.toFixed(market.display_size_decimals ?? 2),
            formatPrice: (n) => n.toFixed(market.display_price_decimals ?? 2),
          }),
        );
      },
      (error: unknown) => {
        console.error('Failed to load fill markers:', error);
        if (run === markerRun.current) setMarkers([]);
      },
    );
  };

  const funding = useQuery({
    queryKey: ['fundingRate', { market_id: market?.market_id, range: fundingRange }],
    enabled: section === 'funding' && !!market,
    refetchInterval: 3_600_000,
    queryFn: async () => {
      const api = core.apiClients.candlesticksApi;
      if (!api || !market) return [];
      const end = Math.floor(Date.now() / 1000);
      const answer = await api.fundings({ market_id: market.market_id, resolution: '1h', start_timestamp: end - FUNDING_RANGE_SECONDS[fundingRange], end_timestamp: end, count_back: 0 });
      return answer.fundings;
    },
  });

  const roll = useRollingInfo(section === 'funding' && !isSpot ? (market ?? null) : null, funding.data ?? null);

  const createDatafeed = useCallback(
    (hooks: WidgetDatafeedHooks) =>
      new ChartDatafeed({
        markets: () => Object.values(selectOrderBookMetas(useAppState.getState())),
        token: (symbol) => selectTokensBySymbol(useAppState.getState())[symbol] as never,
        candles: createPageCandleService(() => pricesRef.current, hooks.candleHooks),
        preferences: () => ({ ...pricesRef.current, showBuySellMarks: useAppState.getState().preferences.showBuySellMarks }),
        historyStarts: CHART_AREA_HISTORY_STARTS,
        fillMarks: hooks.fillMarks,
        account: () => {
          const s = useAppState.getState();
          return s.accountIndex > 0 && s.accountExistence === 'Exists' ? s.accountIndex : null;
        },
        fetchInactiveOrders: async (q) => {
          const api = core.apiClients.orderApi;
          if (!api) throw new Error('Order history unavailable');
          return (await api.accountInactiveOrders(q)) as unknown as InactiveOrdersPage;
        },
        storeInactiveOrders: (accountIndex, marketId) => (useAppState.getState().accounts[accountIndex]?.inactiveOrders?.[marketId] ?? []) as unknown as FillOrder[],
        fillFormat: (m) => ({ isSpot: m.market_type === 'spot', baseSymbol: m.symbol, formatSize: (n) => n.toFixed(m.display_size_decimals ?? 2), formatPrice: (n) => n.toFixed(m.display_price_decimals ?? 2) }),
        historyOwnerKeys: hooks.historyOwnerKeys,
        marksOwner: hooks.marksOwner,
        setRequestOwner: hooks.setRequestOwner,
        onHistoryCancelled: hooks.onHistoryCancelled,
        onFirstHistoryRequest: hooks.onFirstHistoryRequest,
        stockFinancials: async (marketId) => earningsOf(await queryClient.fetchQuery(stockFinancialsQuery(marketId))),
        earningsFormat: { t: (key, options) => t(key, options), get dayFirst() { return useAppState.getState().preferences.dateFormatting === 'd/M/yyyy'; } },
        capture: (error, tags) => core.captureException(error, { tags: { feature: 'chart', ...tags } }),
        now: Date.now,
      }),
    [t],
  );
  const marketIdOf = useCallback((symbol: string) => Object.values(selectOrderBookMetas(useAppState.getState())).find((m) => m.symbol === symbol)?.market_id, []);
  const symbolOfMarket = useCallback((marketId: number) => Object.values(selectOrderBookMetas(useAppState.getState())).find((m) => m.market_id === marketId)?.symbol, []);
  const accountIndex = useAppState((s) => s.accountIndex);
  const accountExistence = useAppState((s) => s.accountExistence);
  const widgetMarks = useMemo(() => ({ on: showBuySellMarks && canAct, key: `${accountIndex}:${accountExistence}:${showBuySellMarks}` }), [showBuySellMarks, canAct, accountIndex, accountExistence]);
  const watchFills = useCallback(
    (listener: (byMarket: Readonly<Record<number, readonly FillOrder[]>>) => void) => {
      const read = (s: ReturnType<typeof useAppState.getState>) => s.accounts[s.accountIndex]?.inactiveOrders;
      let last = read(useAppState.getState());
      if (last) listener(last as unknown as Record<number, FillOrder[]>);
      return useAppState.subscribe((s) => {
        const next = read(s);
        if (next === last) return;
        last = next;
        if (next) listener(next as unknown as Record<number, FillOrder[]>);
      });
    },
    [],
  );
  const [widget, setWidget] = useState<ChartWidget | null>(null);

  const screenshot = async () => {
    const el = document.getElementById('kline-chart');
    return chartRef.current && el ? chartPicture(el, palette.paneBg) : null;
  };

  if (!market) return null;
  // the built-in chart, as the price section and as the widget's fallback
  const klineProps = {
    market,
    resolution,
    prices,
    palette,
    chartType: prefs.chartType,
    createCandles,
    historyStarts: CHART_AREA_HISTORY_STARTS,
    pills,
    gestures: gestures.gestures,
    optimistic: gestures.optimistic,
    midPrice: mid,
    showQuickLimitOrder: prefs.showQuickLimitOrder && quickAllowed,
    onPriceClick,
    onLoadingChange: setKlineLoading,
    dateFormatting,
    onChart: (c: Chart | null) => (chartRef.current = c),
  } satisfies Partial<ComponentProps<typeof KlineChart>>;
  return (
    <div ref={areaRef} className="flex h-full w-full flex-col bg-surface" data-testid="trade-chart-area">
      <ChartHeader
        section={section}
        onSection={setSection}
        market={context}
        canTrade={canAct}
        widget={section === 'price' && prefs.chartProvider === 'tradingview' ? widget : null}
        advancedAvailable={!!buildSettings.chartingLibraryHost}
        isMobile={isMobile}
        fullscreen={fullscreen}
        onFullscreen={section === 'depth' ? undefined : toggleFullscreen}
        screenshot={screenshot}
      />
      <div className="relative min-h-0 flex-1">
        {section === 'price' && quickAllowed && prefs.showQuickMarketOrder && (
          <QuickOrderPill orderType="market" position={{ x: 100, y: 100 }} onClose={() => setChartPreference('showQuickMarketOrder', false)} />
        )}
        {section === 'price' && quickAllowed && limitPill && (
          <QuickOrderPill orderType="limit" displayLimitPrice={limitPill.price} position={{ x: limitPill.x, y: limitPill.y }} onClose={() => setLimitPill(null)} />
        )}
        {section === 'depth' ? (
          <LiveDepthChart palette={palette} priceDecimals={market.display_price_decimals ?? 2} sizeDecimals={market.display_size_decimals ?? 2} baseSymbol={market.symbol} />
        ) : section === 'funding' ? (
          <div className="flex h-full flex-col">
            {roll.section}
            <div className="min-h-0 flex-1">
              <FundingView currentRate={stats?.current_funding_rate ?? null} history={funding.data ?? null} range={fundingRange} onRange={setFundingRange} estimated={roll.estimated} palette={palette} now={serverNow} />
            </div>
          </div>
        ) : section === 'financials' || section === 'dividends' ? (
          <StockSections section={section} marketId={market.market_id} palette={palette} />
        ) : section === 'price' && prefs.chartProvider === 'tradingview' && buildSettings.chartingLibraryHost ? (
          <TvChart
            host={buildSettings.chartingLibraryHost}
            integrity={buildSettings.chartingLibrarySri}
            symbol={market.symbol}
            resolution={resolution}
            theme={theme}
            palette={palette}
            layout={prefs.chartLayout}
            showQuickLimitOrder={() => prefs.showQuickLimitOrder}
            onResolution={setResolution}
            onSymbol={(symbol) => {
              if (symbol !== market.symbol) void navigate(tradeRoute(symbol));
            }}
            createDatafeed={createDatafeed}
            marketIdOf={marketIdOf}
            symbolOfMarket={symbolOfMarket}
            priceMode={priceMode(prices)}
            marks={widgetMarks}
            watchFills={watchFills}
            chartType={prefs.chartType}
            onChartType={(type) => setChartPreference('chartType', type)}
            onSearchHotkey={() => openMarketSelector('hotkeys')}
            onWidgetOverlay={setWidgetOverlayOpen}
            onPlusClick={(price, at) => {
              gestures.onPriceClick(price);
              // the limit pill opens at the click, 8 px left of the pointer
              if (prefs.showQuickLimitOrder && quickAllowed) setLimitPill({ price: price.toFixed(market.display_price_decimals ?? 2), x: Math.max(0, at.x - 8), y: Math.max(0, at.y) });
            }}
            onWidget={setWidget}
            historyStarts={CHART_AREA_HISTORY_STARTS}
            listing={{
              marketId: market.market_id,
              symbol: market.symbol,
              createdAt: Number(market.created_at ?? 0),
              resolution,
              priceMode: priceMode(prices),
              text: t('quarvel_listing'),
              color: palette.inkText,
            }}
            onLayoutSaved={(saved) => {
              if (saved !== prefs.chartLayout) setChartPreference('chartLayout', saved);
            }}
            overlay={widgetOverlay}
            fallback={
              <KlineChart {...klineProps} />
            }
          />
        ) : section === 'price' ? (
          <KlineChart {...klineProps} markers={showBuySellMarks && canAct ? markers : undefined} onVisibleRange={onVisibleRange} />
        ) : section === 'details' ? (
          <Suspense fallback={<div data-testid="chart-section-details" />}>
            <MarketDetails />
          </Suspense>
        ) : (
          <div data-testid={`chart-section-${section}`} />
        )}
      </div>
      {Footer && (
        <Suspense fallback={null}>
          <Footer />
        </Suspense>
      )}
    </div>
  );
}
TradeChartArea.displayName = 'TradeChartArea';

export default TradeChartArea;
