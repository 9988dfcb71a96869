// The host of the advanced chart widget: loads the library from the build's host, builds the
// widget over our datafeed, keeps the page's market and resolution and the widget's active chart
// in step, saves the chart state, and falls back to the built-in chart on a load failure, when no
// history was asked for within 20 s, or on a rendering error.
import { Component, useEffect, useRef, useState, type ReactNode } from 'react';
import type { HistoryOwnerHooks } from '../../../core/stream/candles';
import { ChartSkeleton } from '../../../ui/components/chart_skeleton';
import { HistoryFailureLine } from '../kline/HistoryFailureLine';
import type { ChartDatafeed } from '../model/datafeed';
import { FillMarksTracker, FillWatcher, type FillOrder } from '../model/fill_marks';
import { historyFailure, withHistoryFailure, withoutHistoryFailure, type HistoryFailure } from '../model/history_failures';
import { CHART_SETTINGS_KEY, CHART_SETTINGS_THEME_KEY, LAST_CHART_INDEX_KEY, LAST_SYMBOL_FOR_FIRST_CHART_KEY, loadSavedState, savedStateNeedsRetheme } from '../model/saved_state';
import { browserTimeZone } from '../model/time_zone';
import { pageForegroundTargets, watchForeground } from '../model/foreground';
import { guarded, loadChartingLibrary, NO_HISTORY_TIMEOUT_MS, WIDGET_CONTAINER_ID, widgetOptions, widgetOverrides, type ChartWidget } from './chart_widget';
import { watchSearchHotkey, watchWidgetOverlays } from './frame_watch';
import {
  CancelledHistories,
  chartKeyFilter,
  decodeOwner,
  encodeOwner,
  historyOwnerKeys,
  ownerOf,
  ownerStillActive,
  refreshMarksOf,
  reloadEveryChart,
  removeStudiesWithoutSymbol,
  upkeepBarMarks,
  type HistoryOwner,
} from './history_owners';
import { ListingLine, type ListingTarget } from './listing_line';
import { marketSessionsStudy } from './market_sessions_study';
import type { HistoryStartCache } from '../model/history_start_cache';

/** how long a selection change may stay unconfirmed before the next one is applied */
export const SELECTION_SETTLE_MS = 10_000;

/** What the widget host hands the datafeed it creates: owners, marks and the candle-service hooks. */
export interface WidgetDatafeedHooks {
  onFirstHistoryRequest: () => void;
  /** owner keys of every source showing the market */
  historyOwnerKeys: (marketId: number) => string[];
  /** a check that answers false once a marks request for the symbol became stale */
  marksOwner: (symbol: string) => () => boolean;
  /** called right before each history fetch so the candle service knows who asks */
  setRequestOwner: (marketId: number, resolution: string, ownerKeys: string[]) => void;
  onHistoryCancelled: (marketId: number, resolution: string, ownerKeys: string[], firstDataRequest: boolean) => void;
  candleHooks: HistoryOwnerHooks;
  fillMarks: FillMarksTracker;
}

export interface WidgetMarksState {
  /** fill marks are on and the account exists */
  on: boolean;
  /** changes whenever the account, the marks switch or the account state changes */
  key: string;
}

export interface TvChartProps {
  host: string;
  integrity: string;
  symbol: string;
  resolution: string;
  theme: string;
  palette: { paneBg: string; up: string; down: string; inkText: string };
  layout: string;
  createDatafeed: (hooks: WidgetDatafeedHooks) => ChartDatafeed;
  marketIdOf: (symbol: string) => number | undefined;
  symbolOfMarket: (marketId: number) => string | undefined;
  /** the price mode ("normal", "raw" or "mark"): a change reloads every chart */
  priceMode: string;
  marks: WidgetMarksState;
  /** store inactive orders per market, each time they change; answers the unsubscribe */
  watchFills?: (listener: (byMarket: Readonly<Record<number, readonly FillOrder[]>>) => void) => () => void;
  chartType: number;
  /** the widget's user chose another chart type on the active chart */
  onChartType?: (type: number) => void;
  /** Ctrl+K / Cmd+K inside the widget */
  onSearchHotkey?: () => void;
  /** the widget's "+" at the crosshair: the price and the pointer within the chart area */
  onPlusClick?: (price: number, at: { x: number; y: number; width: number; height: number }) => void;
  /** where loaded histories start, and the current market's launch for the listing line */
  historyStarts?: HistoryStartCache;
  listing?: ListingTarget | null;
  /** the widget shows one of its own dialogs or menus, or no longer does */
  onWidgetOverlay?: (open: boolean) => void;
  /** the widget's user changed the active chart's interval */
  onResolution: (resolution: string) => void;
  /** the widget's active chart shows another symbol: route the page to it */
  onSymbol: (symbol: string) => void;
  onLayoutSaved?: (layout: string) => void;
  showQuickLimitOrder: () => boolean;
  /** the built-in chart shown when the widget cannot run */
  fallback: ReactNode;
  onWidget?: (widget: ChartWidget | null) => void;
  /** what lives on the widget (lines, handles), mounted once its first data is ready */
  overlay?: (widget: ChartWidget, container: HTMLElement | null) => ReactNode;
  storage?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  capture?: (error: unknown) => void;
}

/** Catches a rendering error of the widget; a new market (its reset key) lets it try again. */
class RenderGuard extends Component<{ resetKey: string; onError: (e: unknown) => void; children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override componentDidUpdate(previous: { resetKey: string }) {
    if (previous.resetKey !== this.props.resetKey && this.state.failed) this.setState({ failed: false });
  }
  override componentDidCatch(error: unknown) {
    this.props.onError(error);
  }
  override render() {
    return this.state.failed ? null : this.props.children;
  }
}

function TvWidgetHost(props: TvChartProps & { onFail: (e: unknown) => void }) {
  const [ready, setReady] = useState(false);
  const [failures, setFailures] = useState<readonly HistoryFailure[]>([]);
  const widgetRef = useRef<ChartWidget | null>(null);
  const datafeedRef = useRef<ChartDatafeed | null>(null);
  const trackerRef = useRef<FillMarksTracker | null>(null);
  const recoveryRef = useRef<(() => void) | null>(null);
  const containerRef = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const applying = useRef(false);

  useEffect(() => {
    let disposed = false;
    let requested = false;
    let chartReady = false;
    const storage = props.storage === undefined ? globalThis.localStorage : props.storage;
    const capture = props.capture ?? ((e: unknown) => console.error(e));
    const cancelled = new CancelledHistories();
    const liveWidget = () => (chartReady && !disposed ? widgetRef.current : null);
    const keysOf = (marketId: number): string[] => {
      const w = liveWidget();
      const symbol = latest.current.symbolOfMarket(marketId);
      return w && symbol ? historyOwnerKeys(w, symbol) : [];
    };
    let requestOwner: HistoryOwner | null = null;
    const tracker = new FillMarksTracker({
      now: Date.now,
      refreshMarket: (marketId) => {
        const w = liveWidget();
        const symbol = latest.current.symbolOfMarket(marketId);
        return w && symbol ? refreshMarksOf(w, symbol) : 0;
      },
    });
    trackerRef.current = tracker;
    const failureOf = (owner: string) => {
      const o = decodeOwner(owner);
      const symbol = o && latest.current.symbolOfMarket(o.marketId);
      return o && symbol ? historyFailure(o.marketId, symbol, o.resolution) : null;
    };
    const hooks: WidgetDatafeedHooks = {
      onFirstHistoryRequest: () => (requested = true),
      historyOwnerKeys: keysOf,
      marksOwner: (symbol) => {
        const marketId = latest.current.marketIdOf(symbol);
        const snapshot = marketId === undefined ? [] : keysOf(marketId);
        return () => snapshot.length === 0 || (marketId !== undefined && keysOf(marketId).some((k) => snapshot.includes(k)));
      },
      setRequestOwner: (marketId, resolution, ownerKeys) => {
        requestOwner = ownerOf(marketId, resolution, ownerKeys);
      },
      onHistoryCancelled: (marketId, resolution, ownerKeys) => cancelled.record(marketId, resolution, ownerKeys),
      candleHooks: {
        getHistoryOwner: () => (requestOwner ? encodeOwner(requestOwner) : ''),
        isHistoryActive: (owner) => ownerStillActive(decodeOwner(owner), liveWidget() ? keysOf : null),
        onInitialHistoryError: (owner, error) => {
          const f = failureOf(owner);
          if (f) setFailures((list) => withHistoryFailure(list, f, error));
        },
        onInitialHistorySuccess: (owner) => {
          const f = failureOf(owner);
          if (f) setFailures((list) => withoutHistoryFailure(list, f.key));
        },
        onHistoryInvalidated: () => setFailures((list) => (list.length === 0 ? list : [])),
      },
      fillMarks: tracker,
    };
    const datafeed = latest.current.createDatafeed(hooks);
    datafeedRef.current = datafeed;
    // a cancelled history whose market shows again at its resolution: everything reloads
    const checkRecovery = () =>
      setTimeout(() => {
        const w = liveWidget();
        if (!w || cancelled.size === 0 || !cancelled.needsReload(keysOf)) return;
        datafeed.cancelPendingHistory();
        tracker.invalidate();
        reloadEveryChart(w);
      }, 0);
    recoveryRef.current = checkRecovery;
    const targets = pageForegroundTargets();
    const stopForeground = targets ? watchForeground(targets, () => datafeed.refresh()) : () => {};
    const timer = setTimeout(() => {
      if (!requested && !disposed) latest.current.onFail(new Error('No chart history requested'));
    }, NO_HISTORY_TIMEOUT_MS);
    const stops: (() => void)[] = [];
    let widget: ChartWidget | null = null;
    loadChartingLibrary(props.host, props.integrity)
      .then((Widget) => {
        if (disposed) return;
        const saved = loadSavedState(storage ?? null, capture);
        const lastSymbol = storage?.getItem(LAST_SYMBOL_FOR_FIRST_CHART_KEY) ?? null;
        const p = latest.current;
        widget = new Widget(
          widgetOptions({
            host: p.host,
            pageOrigin: location.origin,
            pageHostName: location.hostname,
            theme: p.theme,
            palette: p.palette,
            datafeed,
            interval: p.resolution,
            symbol: lastSymbol ?? p.symbol,
            savedData: saved,
            viewportWidth: globalThis.innerWidth ?? 1440,
            timeZone: browserTimeZone(),
            showQuickLimitOrder: p.showQuickLimitOrder,
            customIndicators: async (runtime) => [marketSessionsStudy(runtime)],
          }),
        );
        widgetRef.current = widget;
        latest.current.onWidget?.(widget);
        const w = widget;
        const on = (event: string, callback: (...args: unknown[]) => void) => {
          w.subscribe(event, callback);
          stops.push(() => guarded('Failed to unsubscribe chart event:', () => w.unsubscribe(event, callback)));
        };
        w.onChartReady(() => {
          if (disposed) return;
          chartReady = true;
          // no stored index leaves the widget's own active chart
          const storedIndex = storage?.getItem(LAST_CHART_INDEX_KEY) ?? null;
          const lastIndex = storedIndex === null || storedIndex === '' ? NaN : Number(storedIndex);
          guarded('Failed to apply saved layout:', () => {
            if (w.layout() !== latest.current.layout) w.setLayout(latest.current.layout);
          });
          if (Number.isInteger(lastIndex) && lastIndex !== w.activeChartIndex() && lastIndex < w.chartsCount()) guarded('Failed to sync TV selection:', () => w.setActiveChart(lastIndex));
          removeStudiesWithoutSymbol(w);
          if (savedStateNeedsRetheme(storage?.getItem(CHART_SETTINGS_THEME_KEY) ?? null, saved, latest.current.theme, latest.current.palette.paneBg)) {
            guarded('Failed to apply chart theme:', () => {
              void w.changeTheme(latest.current.theme);
              w.applyOverrides(widgetOverrides(latest.current.palette));
            });
          }
          // the active chart's listeners move with the active chart
          let unlisten: () => void = () => {};
          const listenActive = () => {
            unlisten();
            const chart = guarded('Failed to sync TV selection:', () => w.activeChart());
            if (!chart) return;
            const interval = (value: string) => {
              tracker.invalidate();
              if (!applying.current) latest.current.onResolution(value);
              checkRecovery();
            };
            const symbolChanged = (info: { name: string }) => {
              tracker.invalidate();
              guarded('Failed to sync TV selection:', () => chart.getPanes()[0]?.getMainSourcePriceScale()?.setAutoScale(true));
              if (!applying.current) latest.current.onSymbol(info.name);
              checkRecovery();
            };
            const chartType = (type: number) => latest.current.onChartType?.(type);
            guarded('Failed to sync TV selection:', () => {
              chart.onIntervalChanged().subscribe(null, interval);
              chart.onSymbolChanged().subscribe(null, symbolChanged);
              chart.onChartTypeChanged().subscribe(null, chartType);
            });
            unlisten = () =>
              guarded('Failed to sync TV selection:', () => {
                chart.onIntervalChanged().unsubscribe(null, interval);
                chart.onSymbolChanged().unsubscribe(null, symbolChanged);
                chart.onChartTypeChanged().unsubscribe(null, chartType);
              });
          };
          listenActive();
          stops.push(() => unlisten());
          on('onAutoSaveNeeded', () =>
            w.save((state) => {
              try {
                storage?.setItem(CHART_SETTINGS_KEY, JSON.stringify(state));
                storage?.setItem(CHART_SETTINGS_THEME_KEY, latest.current.theme);
              } catch (e) {
                capture(e);
              }
              latest.current.onLayoutSaved?.(w.layout());
            }),
          );
          on('activeChartChanged', (index) => {
            try {
              storage?.setItem(LAST_CHART_INDEX_KEY, String(index));
              storage?.setItem(LAST_SYMBOL_FOR_FIRST_CHART_KEY, w.chart(0).symbol());
            } catch (e) {
              capture(e);
            }
            listenActive();
            latest.current.onSymbol(w.activeChart().symbol());
          });
          const studiesChanged = () => {
            tracker.invalidate();
            checkRecovery();
          };
          on('onPlusClick', (params) => {
            const p = params as { price?: number; clientX?: number; clientY?: number } | undefined;
            const rect = containerRef.current?.getBoundingClientRect();
            if (typeof p?.price !== 'number' || !Number.isFinite(p.price) || !rect) return;
            latest.current.onPlusClick?.(p.price, { x: (p.clientX ?? 0) - rect.left, y: (p.clientY ?? 0) - rect.top, width: rect.width, height: rect.height });
          });
          on('study', studiesChanged);
          on('study_event', studiesChanged);
          // every chart shows the browser's time zone: again after the first data and on each layout change
          const setZones = () => {
            const zone = browserTimeZone().timezone;
            const count = guarded('Failed to read chart layout:', () => w.chartsCount()) ?? 0;
            for (let i = 0; i < count; i++) {
              try {
                w.chart(i).getTimezoneApi().setTimezone(zone);
              } catch (error) {
                capture(Object.assign(error instanceof Error ? error : new Error(String(error)), { extra: { timezone: zone } }));
              }
            }
          };
          on('layout_changed', setZones);
          const chart = w.activeChart();
          chart.dataReady(() => {
            if (disposed) return;
            setZones();
            setReady(true);
          });
          setReady(chart.dataReady());
        });
      })
      .catch((error: unknown) => {
        if (!disposed) latest.current.onFail(error);
      });
    return () => {
      disposed = true;
      stopForeground();
      clearTimeout(timer);
      for (const stop of stops) stop();
      tracker.reset();
      cancelled.clear();
      datafeed.dispose();
      guarded('Failed to remove chart:', () => widget?.remove());
      widgetRef.current = null;
      datafeedRef.current = null;
      trackerRef.current = null;
      recoveryRef.current = null;
      latest.current.onWidget?.(null);
    };
    // the widget is created once per mount
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // page to widget: one change in flight; the newest wanted state is applied when it completes
  const { symbol, resolution } = props;
  const inFlight = useRef(false);
  const wanted = useRef({ symbol, resolution });
  wanted.current = { symbol, resolution };
  useEffect(() => {
    const w = widgetRef.current;
    if (!w || !ready) return;
    const apply = () => {
      if (inFlight.current) return;
      guarded('Failed to sync TV selection:', () => {
        const chart = w.activeChart();
        const target = wanted.current;
        const sameSymbol = chart.symbol() === target.symbol || chart.symbol().endsWith(`-${target.symbol}`);
        if (sameSymbol && chart.resolution() === target.resolution) return;
        // the chart still loading what it showed gives that history up first
        if (!chart.dataReady()) datafeedRef.current?.cancelInitialHistory(chartKeyFilter(w.activeChartIndex()));
        inFlight.current = true;
        applying.current = true;
        let settled = false;
        // a change the widget never confirms does not hold the next one back for ever
        const giveUp = setTimeout(() => done(), SELECTION_SETTLE_MS);
        const done = () => {
          if (settled) return;
          settled = true;
          clearTimeout(giveUp);
          inFlight.current = false;
          applying.current = false;
          recoveryRef.current?.();
          const next = wanted.current;
          if (next.symbol !== target.symbol || next.resolution !== target.resolution) apply();
        };
        if (!sameSymbol) chart.setSymbol(target.symbol, target.resolution, done);
        else chart.setResolution(target.resolution, done);
      });
    };
    apply();
  }, [symbol, resolution, ready]);

  // a layout chosen in the header; the single layout forgets the first chart's symbol
  const { layout } = props;
  const shownLayout = useRef(layout);
  useEffect(() => {
    const w = widgetRef.current;
    if (!w || !ready || shownLayout.current === layout) return;
    shownLayout.current = layout;
    guarded('Failed to set layout:', () => {
      if (w.layout() !== layout) w.setLayout(layout);
    });
    if (layout === 's') {
      const storage = latest.current.storage === undefined ? globalThis.localStorage : latest.current.storage;
      guarded('Failed to set layout:', () => storage?.removeItem(LAST_SYMBOL_FOR_FIRST_CHART_KEY));
    }
  }, [layout, ready]);

  // a later page theme change re-themes the widget
  const { theme } = props;
  const shownTheme = useRef(theme);
  useEffect(() => {
    const w = widgetRef.current;
    if (!w || !ready || shownTheme.current === theme) return;
    shownTheme.current = theme;
    guarded('Failed to re-theme chart:', () => {
      void w.changeTheme(theme);
      w.applyOverrides(widgetOverrides(latest.current.palette));
    });
  }, [theme, ready]);

  // the stored chart type is applied to the active chart whenever it differs
  const { chartType } = props;
  useEffect(() => {
    const w = widgetRef.current;
    if (!w || !ready) return;
    guarded('Failed to set chart type:', () => {
      const chart = w.activeChart();
      if (chart.chartType() !== chartType) chart.setChartType(chartType);
    });
  }, [chartType, ready]);

  // the price mode: pending history is dropped and every chart loads again
  const { priceMode } = props;
  const shownMode = useRef(priceMode);
  useEffect(() => {
    if (shownMode.current === priceMode) return;
    shownMode.current = priceMode;
    const w = widgetRef.current;
    if (!w || !ready) return;
    datafeedRef.current?.cancelPendingHistory();
    trackerRef.current?.invalidate();
    reloadEveryChart(w);
  }, [priceMode, ready]);

  // bar marks follow the account, the marks switch and the account state; new fills refresh them
  const { key: marksKey, on: marksOn } = props.marks;
  useEffect(() => {
    const w = widgetRef.current;
    const tracker = trackerRef.current;
    if (!w || !ready || !tracker) return;
    tracker.reset();
    upkeepBarMarks(w, marksOn);
    if (!marksOn || !latest.current.watchFills) return;
    const watcher = new FillWatcher(Date.now);
    return latest.current.watchFills((byMarket) => tracker.noteFills(watcher.newFills(byMarket)));
  }, [marksKey, marksOn, ready]);

  // the listing line follows the active chart's data, visible range and the loaded history starts
  const { historyStarts } = props;
  const listingRef = useRef<ListingLine | null>(null);
  useEffect(() => {
    const w = widgetRef.current;
    if (!w || !ready || !historyStarts) return;
    const capture = latest.current.capture ?? ((e: unknown) => console.error(e));
    const line = new ListingLine(() => guarded('Failed to read chart layout:', () => w.activeChart()) ?? null, () => latest.current.listing ?? null, historyStarts, capture);
    listingRef.current = line;
    const redraw = () => void line.redraw();
    let unbind: () => void = () => {};
    const bind = () => {
      unbind();
      const chart = guarded('Failed to read chart layout:', () => w.activeChart());
      if (!chart) return;
      guarded('Failed to draw listing mark:', () => {
        chart.onDataLoaded().subscribe(null, redraw);
        chart.onVisibleRangeChanged().subscribe(null, redraw);
        chart.dataReady(redraw);
      });
      unbind = () =>
        guarded('Failed to draw listing mark:', () => {
          chart.onDataLoaded().unsubscribe(null, redraw);
          chart.onVisibleRangeChanged().unsubscribe(null, redraw);
        });
    };
    const rebind = () => {
      line.remove();
      bind();
      redraw();
    };
    bind();
    w.subscribe('activeChartChanged', rebind);
    const stopStarts = historyStarts.subscribe(redraw);
    redraw();
    return () => {
      unbind();
      stopStarts();
      guarded('Failed to unsubscribe chart event:', () => w.unsubscribe('activeChartChanged', rebind));
      line.remove();
      listingRef.current = null;
    };
  }, [ready, historyStarts]);
  const listingKey = props.listing ? JSON.stringify(props.listing) : '';
  useEffect(() => {
    void listingRef.current?.redraw();
  }, [listingKey]);

  // Ctrl+K / Cmd+K and the widget's own overlays, inside its frame
  useEffect(() => {
    const container = containerRef.current;
    if (!container || !ready) return;
    const stopKeys = watchSearchHotkey(container, () => latest.current.onSearchHotkey?.());
    const stopOverlays = watchWidgetOverlays(container, (open) => latest.current.onWidgetOverlay?.(open));
    return () => {
      stopKeys();
      stopOverlays();
      latest.current.onWidgetOverlay?.(false);
    };
  }, [ready]);

  return (
    <div className="relative flex h-full w-full flex-col">
      <HistoryFailureLine failures={failures} onRetry={() => datafeedRef.current?.refresh()} />
      <div className="relative min-h-0 w-full flex-1">
        <div ref={containerRef} id={WIDGET_CONTAINER_ID} data-testid={WIDGET_CONTAINER_ID} className="h-full w-full" style={ready ? undefined : { visibility: 'hidden' }} />
        {ready && widgetRef.current && props.overlay?.(widgetRef.current, containerRef.current)}
        {!ready && (
          <div className="absolute inset-0" data-testid="tv-chart-skeleton">
            <ChartSkeleton kind="candles" />
          </div>
        )}
      </div>
    </div>
  );
}

/** The widget, or the built-in chart once it failed (until the symbol changes). */
export function TvChart(props: TvChartProps) {
  const [failedFor, setFailedFor] = useState<string | null>(null);
  const fail = (error: unknown) => {
    console.error('Advanced chart unavailable:', error);
    setFailedFor(props.symbol);
  };
  if (!props.host || failedFor === props.symbol) return <div className="h-full w-full" data-testid="chart-fallback">{props.fallback}</div>;
  return (
    <RenderGuard resetKey={props.symbol} onError={fail}>
      <TvWidgetHost {...props} onFail={fail} />
    </RenderGuard>
  );
}
TvChart.displayName = 'TvChart';
