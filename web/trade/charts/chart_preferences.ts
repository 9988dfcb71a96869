// The chart's keys of the stored layout record: provider, layout, style, line style, displayed
// timeframes, favourite indicators and the quick-order switches. They are merged into the stored
// `layoutPreferences` JSON so that the other keys of the record stay as they are.
import { createStore, useStore } from 'zustand';
import { isChartResolution } from './model/chart_ticker';

export const LAYOUT_RECORD_KEY = 'layoutPreferences';

export type ChartProvider = 'tradingview' | 'klinecharts';
export type ChartLineStyle = 'v3' | 'classic';

export interface ChartPreferences {
  chartProvider: ChartProvider;
  chartLayout: string;
  chartType: number;
  chartLineStyle: ChartLineStyle;
  displayedTimeframes: string[];
  favoriteIndicators: string[];
  showQuickMarketOrder: boolean;
  showQuickLimitOrder: boolean;
}

export const CHART_LAYOUTS = ['s', '2h', '2v', '3h', '3v', '2-1', '3s', '4h', '4v', '4s', '2-2', '4'] as const;

export function defaultChartPreferences(): ChartPreferences {
  return {
    chartProvider: 'tradingview',
    chartLayout: 's',
    chartType: 1,
    chartLineStyle: 'v3',
    displayedTimeframes: ['5', '15', '60', '240'],
    favoriteIndicators: [],
    showQuickMarketOrder: true,
    showQuickLimitOrder: true,
  };
}

const strings = (v: unknown): v is string[] => Array.isArray(v) && v.every((x) => typeof x === 'string');

/** Each key checked on its own; a bad value falls back to its default. */
export function readChartPreferences(record: unknown): ChartPreferences {
  const d = defaultChartPreferences();
  if (record === null || typeof record !== 'object' || Array.isArray(record)) return d;
  const r = record as Record<string, unknown>;
  return {
    chartProvider: r.chartProvider === 'klinecharts' || r.chartProvider === 'tradingview' ? r.chartProvider : d.chartProvider,
    chartLayout: typeof r.chartLayout === 'string' && (CHART_LAYOUTS as readonly string[]).includes(r.chartLayout) ? r.chartLayout : d.chartLayout,
    chartType: Number.isInteger(r.chartType) ? (r.chartType as number) : d.chartType,
    chartLineStyle: r.chartLineStyle === 'classic' || r.chartLineStyle === 'v3' ? r.chartLineStyle : d.chartLineStyle,
    displayedTimeframes: strings(r.displayedTimeframes) ? r.displayedTimeframes.filter(isChartResolution) : d.displayedTimeframes,
    favoriteIndicators: strings(r.favoriteIndicators) ? r.favoriteIndicators : d.favoriteIndicators,
    showQuickMarketOrder: typeof r.showQuickMarketOrder === 'boolean' ? r.showQuickMarketOrder : d.showQuickMarketOrder,
    showQuickLimitOrder: typeof r.showQuickLimitOrder === 'boolean' ? r.showQuickLimitOrder : d.showQuickLimitOrder,
  };
}

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>;

function storedRecord(storage: Storage | null): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(LAYOUT_RECORD_KEY) ?? '{}');
    return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export interface ChartPreferencesState {
  chart: ChartPreferences;
  setChartPreference: <K extends keyof ChartPreferences>(key: K, value: ChartPreferences[K]) => void;
  reload: () => void;
}

function browserStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function createChartPreferencesStore(storage: () => Storage | null = browserStorage) {
  return createStore<ChartPreferencesState>()((set, get) => ({
    chart: readChartPreferences(storedRecord(storage())),
    setChartPreference: (key, value) => {
      const next = { ...get().chart, [key]: value };
      try {
        const s = storage();
        s?.setItem(LAYOUT_RECORD_KEY, JSON.stringify({ ...storedRecord(s), [key]: value }));
      } catch {
        // the value in memory changes all the same
      }
      set({ chart: next });
    },
    reload: () => set({ chart: readChartPreferences(storedRecord(storage())) }),
  }));
}

export const chartPreferencesStore = createChartPreferencesStore();

export function useChartPreferences(): ChartPreferencesState {
  return useStore(chartPreferencesStore);
}
