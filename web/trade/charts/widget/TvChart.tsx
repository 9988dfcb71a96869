// The host of the advanced chart widget: loads the library from the build's host, builds the
// widget over our datafeed, keeps the page's market and resolution and the widget's active chart
// in step, saves the chart state, and falls back to the built-in chart on a load failure, when no
// history was asked for within 20 s, or on a rendering error.
import { Component, useEffect, useRef, useState, type ReactNode } from 'react';
import { ChartSkeleton } from '../../../ui/components/chart_skeleton';
import type { ChartDatafeed } from '../model/datafeed';
import { CHART_SETTINGS_KEY, CHART_SETTINGS_THEME_KEY, LAST_CHART_INDEX_KEY, LAST_SYMBOL_FOR_FIRST_CHART_KEY, loadSavedState, savedStateNeedsRetheme } from '../model/saved_state';
import { browserTimeZone } from '../model/time_zone';
import { pageForegroundTargets, watchForeground } from '../model/foreground';
import { guarded, loadChartingLibrary, NO_HISTORY_TIMEOUT_MS, WIDGET_CONTAINER_ID, widgetOptions, widgetOverrides, type ChartWidget } from './chart_widget';

export interface TvChartProps {
  host: string;
  integrity: string;
  symbol: string;
  resolution: string;
  theme: string;
  palette: { paneBg: string; up: string; down: string; inkText: string };
  layout: string;
  createDatafeed: (onFirstHistoryRequest: () => void) => ChartDatafeed;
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

class RenderGuard extends Component<{ onError: (e: unknown) => void; children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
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
  const widgetRef = useRef<ChartWidget | null>(null);
  const containerRef = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const applying = useRef(false);

  useEffect(() => {
    let disposed = false;
    let requested = false;
    const storage = props.storage === undefined ? globalThis.localStorage : props.storage;
    const capture = props.capture ?? ((e: unknown) => console.error(e));
    const datafeed = latest.current.createDatafeed(() => (requested = true));
    const targets = pageForegroundTargets();
    const stopForeground = targets ? watchForeground(targets, () => datafeed.refresh()) : () => {};
    const timer = setTimeout(() => {
      if (!requested && !disposed) latest.current.onFail(new Error('No chart history requested'));
    }, NO_HISTORY_TIMEOUT_MS);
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
            customIndicators: async () => [],
          }),
        );
        widgetRef.current = widget;
        latest.current.onWidget?.(widget);
        const w = widget;
        w.onChartReady(() => {
          if (disposed) return;
          const lastIndex = Number(storage?.getItem(LAST_CHART_INDEX_KEY) ?? '');
          guarded('Failed to apply saved layout:', () => {
            if (w.layout() !== latest.current.layout) w.setLayout(latest.current.layout);
          });
          if (Number.isInteger(lastIndex) && lastIndex !== w.activeChartIndex() && lastIndex < w.chartsCount()) guarded('Failed to sync TV selection:', () => w.setActiveChart(lastIndex));
          if (savedStateNeedsRetheme(storage?.getItem(CHART_SETTINGS_THEME_KEY) ?? null, saved, latest.current.theme, latest.current.palette.paneBg)) {
            guarded('Failed to apply chart theme:', () => {
              void w.changeTheme(latest.current.theme);
              w.applyOverrides(widgetOverrides(latest.current.palette));
            });
          }
          const chart = w.activeChart();
          chart.onIntervalChanged().subscribe(null, (interval) => {
            if (!applying.current) latest.current.onResolution(interval);
          });
          chart.onSymbolChanged().subscribe(null, (info) => {
            guarded('Failed to sync TV selection:', () => chart.getPanes()[0]?.getMainSourcePriceScale()?.setAutoScale(true));
            if (!applying.current) latest.current.onSymbol(info.name);
          });
          w.subscribe('onAutoSaveNeeded', () =>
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
          w.subscribe('activeChartChanged', (index) => {
            try {
              storage?.setItem(LAST_CHART_INDEX_KEY, String(index));
              storage?.setItem(LAST_SYMBOL_FOR_FIRST_CHART_KEY, w.chart(0).symbol());
            } catch (e) {
              capture(e);
            }
            latest.current.onSymbol(w.activeChart().symbol());
          });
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
          w.subscribe('layout_changed', setZones);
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
      datafeed.dispose();
      guarded('Failed to remove chart:', () => widget?.remove());
      widgetRef.current = null;
      latest.current.onWidget?.(null);
    };
    // the widget is created once per mount
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // page to widget: one change in flight; the newest wanted state is applied when it completes
  const { symbol, resolution } = props;
  useEffect(() => {
    const w = widgetRef.current;
    if (!w || !ready) return;
    guarded('Failed to sync TV selection:', () => {
      const chart = w.activeChart();
      applying.current = true;
      const done = () => {
        applying.current = false;
      };
      if (chart.symbol() !== symbol && !chart.symbol().endsWith(`-${symbol}`)) chart.setSymbol(symbol, done);
      else if (chart.resolution() !== resolution) chart.setResolution(resolution, done);
      else done();
    });
  }, [symbol, resolution, ready]);

  return (
    <div className="relative h-full w-full">
      <div ref={containerRef} id={WIDGET_CONTAINER_ID} data-testid={WIDGET_CONTAINER_ID} className="h-full w-full" style={ready ? undefined : { visibility: 'hidden' }} />
      {ready && widgetRef.current && props.overlay?.(widgetRef.current, containerRef.current)}
      {!ready && (
        <div className="absolute inset-0" data-testid="tv-chart-skeleton">
          <ChartSkeleton kind="candles" />
        </div>
      )}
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
    <RenderGuard key={props.symbol} onError={fail}>
      <TvWidgetHost {...props} onFail={fail} />
    </RenderGuard>
  );
}
TvChart.displayName = 'TvChart';
