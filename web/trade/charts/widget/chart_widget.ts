// The advanced chart library as the page sees it: exactly the widget and chart calls the page
// makes, the constructor options, and the loader that takes the library only from the build's
// asset host at the pinned version path. Nothing else in the page touches the library.
import type { ChartDatafeed } from '../model/datafeed';
import type { StudyInputInfo } from '../model/saved_state';
import type { CustomTimeZone } from '../model/time_zone';
import type { StudyRuntime } from './market_sessions_study';

export const LIBRARY_VERSION_PATH = '/fe/charting_library/30.0.0/';
export const LIBRARY_SCRIPT = 'charting_library.js';
export const WIDGET_CONTAINER_ID = 'tv-price-chart';
export const NO_HISTORY_TIMEOUT_MS = 20_000;

export interface Subscription<A extends unknown[] = unknown[]> {
  subscribe(obj: unknown, callback: (...args: A) => void): void;
  unsubscribe(obj: unknown, callback: (...args: A) => void): void;
}

export interface VisibleRange {
  from: number;
  to: number;
}

export interface ChartPane {
  getMainSourcePriceScale(): { setAutoScale(on: boolean): void; getVisiblePriceRange?(): { from: number; to: number } | null } | null;
  getHeight?(): number;
}

export interface StudyApi {
  getInputValues(): { id: string; value: unknown }[];
  getInputsInfo(): StudyInputInfo[];
  setInputValues(values: { id: string; value: unknown }[]): void;
}

export interface ChartApi {
  symbol(): string;
  resolution(): string;
  setResolution(resolution: string, callback?: () => void): void;
  setSymbol(symbol: string, resolution: string, callback?: () => void): void;
  chartType(): number;
  setChartType(type: number): void;
  onSymbolChanged(): Subscription<[{ name: string; ticker?: string }]>;
  onIntervalChanged(): Subscription<[string, unknown]>;
  onChartTypeChanged(): Subscription<[number]>;
  onDataLoaded(): Subscription<[]>;
  onVisibleRangeChanged(): Subscription<[VisibleRange]>;
  dataReady(callback?: () => void): boolean;
  getVisibleRange(): VisibleRange;
  resetData(): void;
  refreshMarks(): void;
  clearMarks(): void;
  getAllStudies(): { id: string; name: string }[];
  getStudyById(id: string): StudyApi;
  removeEntity(id: string): void;
  showPropertiesDialog(id: string): void;
  createStudy(name: string, forceOverlay?: boolean, lock?: boolean, inputs?: Record<string, unknown>): Promise<string | null>;
  createShape(point: { time: number; price?: number }, options: Record<string, unknown>): Promise<string> | string | null;
  barTimeToEndOfPeriod(time: number): number;
  endOfPeriodToBarTime(time: number): number;
  getTimezoneApi(): { setTimezone(zone: string): void };
  getPanes(): ChartPane[];
  /** an order line (may answer a promise) */
  createOrderLine(): unknown;
  /** a position line (may answer a promise) */
  createPositionLine(): unknown;
}

export interface ChartWidget {
  onChartReady(callback: () => void): void;
  activeChart(): ChartApi;
  chart(index: number): ChartApi;
  chartsCount(): number;
  activeChartIndex(): number;
  setActiveChart(index: number): void;
  layout(): string;
  setLayout(layout: string): void;
  save(callback: (state: object) => void): void;
  changeTheme(theme: string): Promise<void> | void;
  applyOverrides(overrides: Record<string, unknown>): void;
  resetCache(): void;
  takeClientScreenshot(): Promise<HTMLCanvasElement>;
  getStudiesList(): string[];
  subscribe(event: string, callback: (...args: unknown[]) => void): void;
  unsubscribe(event: string, callback: (...args: unknown[]) => void): void;
  remove(): void;
}

export interface WidgetConstructor {
  new (options: WidgetOptions): ChartWidget;
}

export interface WidgetOptions {
  theme: string;
  container: string;
  library_path: string;
  custom_css_url: string;
  custom_font_family: string;
  autosize: true;
  datafeed: ChartDatafeed;
  interval: string;
  locale: 'en';
  symbol: string;
  saved_data?: object;
  auto_save_delay: 1;
  custom_indicators_getter: (runtime: StudyRuntime) => Promise<unknown[]>;
  context_menu: { items_processor: (items: { id?: string }[]) => Promise<{ id?: string }[]> };
  timezone: string;
  custom_timezones?: CustomTimeZone[];
  disabled_features: string[];
  enabled_features: string[];
  overrides: Record<string, unknown>;
  settings_overrides: Record<string, unknown>;
  loading_screen: { backgroundColor: string; foregroundColor: string };
}

export const BASE_DISABLED_FEATURES = [
  'save_shortcut', 'symbol_info', 'symbol_search_hot_key', 'show_symbol_logo_in_legend', 'header_widget', 'header_symbol_search',
  'header_undo_redo', 'header_settings', 'header_saveload', 'watchlist_sections', 'watchlist_context_menu', 'watchlist_import_export',
  'watchlist_cross_tab_sync', 'watchlist_export_import', 'display_market_status', 'add_to_watchlist', 'show_interval_dialog_on_key_press',
  'uppercase_instrument_names', 'border_around_the_chart', 'go_to_date', 'timeframes_toolbar', 'open_account_manager',
  'trading_account_manager', 'order_panel', 'popup_hints', 'drawing_templates',
];

const ENABLED_FEATURES = ['side_toolbar_in_fullscreen_mode', 'header_in_fullscreen_mode', 'show_dom_first_time', 'hide_right_toolbar', 'hide_right_toolbar_tabs', 'show_exchange_logos', 'show_symbol_logos'];

export const PLUS_BUTTON_LINE_ACTION = 'Chart.Crosshair.PlusButton.DrawHorizontalLine';

export interface WidgetOptionInputs {
  host: string;
  pageOrigin: string;
  pageHostName: string;
  theme: string;
  palette: { paneBg: string; up: string; down: string; inkText: string };
  datafeed: ChartDatafeed;
  interval: string;
  symbol: string;
  savedData?: object;
  viewportWidth: number;
  timeZone: { timezone: string; custom_timezones?: CustomTimeZone[] };
  showQuickLimitOrder: () => boolean;
  customIndicators: (runtime: StudyRuntime) => Promise<unknown[]>;
}

export function widgetOverrides(p: WidgetOptionInputs['palette']): Record<string, unknown> {
  return {
    'paneProperties.crossHairProperties.style': 1,
    'paneProperties.legendProperties.showBarChange': false,
    'paneProperties.backgroundType': 'solid',
    'paneProperties.background': p.paneBg,
    'mainSeriesProperties.style': 1,
    'mainSeriesProperties.statusViewStyle.symbolTextSource': 'ticker',
    'mainSeriesProperties.candleStyle.upColor': p.up,
    'mainSeriesProperties.candleStyle.downColor': p.down,
    'scalesProperties.textColor': p.inkText,
    'scalesProperties.backgroundColor': p.paneBg,
    'scalesProperties.fontSize': 10,
  };
}

export function libraryPath(host: string): string {
  return host.replace(/\/+$/, '') + LIBRARY_VERSION_PATH;
}

export function widgetOptions(i: WidgetOptionInputs): WidgetOptions {
  const overrides = widgetOverrides(i.palette);
  return {
    theme: i.theme,
    container: WIDGET_CONTAINER_ID,
    library_path: libraryPath(i.host),
    custom_css_url: `${i.pageOrigin}/tradingview.css`,
    custom_font_family: 'Inter, system-ui, Segoe UI, Roboto, Helvetica Neue, sans-serif',
    autosize: true,
    datafeed: i.datafeed,
    interval: i.interval,
    locale: 'en',
    symbol: i.symbol,
    ...(i.savedData ? { saved_data: i.savedData } : {}),
    auto_save_delay: 1,
    custom_indicators_getter: i.customIndicators,
    context_menu: {
      items_processor: async (items) => (i.showQuickLimitOrder() ? items.filter((item) => item.id !== PLUS_BUTTON_LINE_ACTION) : items),
    },
    ...i.timeZone,
    disabled_features: [...BASE_DISABLED_FEATURES, ...(i.viewportWidth < 1170 ? ['header_layouttoggle', 'header_fullscreen_button'] : [])],
    enabled_features: [...(i.pageHostName.includes('localhost') ? [] : ['iframe_loading_compatibility_mode']), ...ENABLED_FEATURES],
    overrides,
    settings_overrides: overrides,
    loading_screen: { backgroundColor: i.palette.paneBg, foregroundColor: i.palette.paneBg },
  };
}

// ---- loader ------------------------------------------------------------------------------------

export class LibraryLoadError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'LibraryLoadError';
  }
}

let loading: { key: string; promise: Promise<WidgetConstructor> } | null = null;

/**
 * Loads the library script once from `host` at the pinned version path; with `integrity` set the
 * script must match it (a mismatch is a load failure). An empty host means the widget is off.
 */
export function loadChartingLibrary(host: string, integrity: string, doc: Document = document): Promise<WidgetConstructor> {
  if (!host) return Promise.reject(new LibraryLoadError('Charting library is off'));
  const src = libraryPath(host) + LIBRARY_SCRIPT;
  const key = `${src}#${integrity}`;
  if (loading && loading.key === key) return loading.promise;
  const promise = new Promise<WidgetConstructor>((resolve, reject) => {
    const script = doc.createElement('script');
    script.src = src;
    script.async = true;
    if (integrity) {
      script.integrity = integrity;
      script.crossOrigin = 'anonymous';
    }
    script.onload = () => {
      const ctor = (doc.defaultView as (Window & { TradingView?: { widget?: WidgetConstructor } }) | null)?.TradingView?.widget;
      if (typeof ctor === 'function') resolve(ctor);
      else reject(new LibraryLoadError('Charting library did not register its widget'));
    };
    script.onerror = () => reject(new LibraryLoadError(`Charting library failed to load from ${src}`));
    doc.head.appendChild(script);
  });
  loading = { key, promise };
  // a failed load may be retried by a later mount
  promise.catch(() => {
    if (loading?.promise === promise) loading = null;
  });
  return promise;
}

/** Runs a widget call so that a failure is logged and never breaks the page. */
export function guarded<T>(label: string, call: () => T): T | undefined {
  try {
    return call();
  } catch (error) {
    console.error(label, error);
    return undefined;
  }
}

/** History owner key of a chart source: the JSON text of [chart index, symbol, resolution, source]. */
export const historyOwnerKey = (index: number, symbol: string, resolution: string, source: string): string => JSON.stringify([index, symbol, resolution, source]);

/** The route of a symbol: "/trade/" and the symbol with "/" written as "_". */
export const tradeRoute = (symbol: string): string => `/trade/${symbol.replace(/\//g, '_')}`;
