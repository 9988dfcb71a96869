// The advanced widget's tools in the chart header: Compare (add and remove compared markets),
// Indicators (the widget's studies with favourites) and the twelve chart types.
import { chartTicker, parseChartTicker, type TickerMarket } from '../model/chart_ticker';
import { missingSymbolInputs } from '../model/saved_state';
import type { ChartApi } from '../widget/chart_widget';

/** Studies the Compare tool owns; the Indicators list leaves them out. */
export const COMPARE_STUDIES = ['Compare', 'Overlay'] as const;

export const WIDGET_CHART_TYPES: readonly (readonly [number, string])[] = [
  [0, 'Bars'],
  [1, 'Candles'],
  [9, 'Hollow candles'],
  [19, 'Volume candles'],
  [21, 'HLC bars'],
  [2, 'Line'],
  [14, 'Line with markers'],
  [15, 'Step line'],
  [3, 'Area'],
  [16, 'HLC area'],
  [10, 'Baseline'],
  [13, 'Columns'],
];

export const widgetChartTypeLabel = (type: number): string => WIDGET_CHART_TYPES.find(([t]) => t === type)?.[1] ?? 'Candles';

export interface CompareMarket extends TickerMarket {
  hidden?: boolean;
}

/** Markets that may be compared: not hidden, the search text in the symbol (any case). */
export function compareCandidates<M extends CompareMarket>(markets: readonly M[], search: string): M[] {
  const text = search.trim().toLowerCase();
  return markets.filter((m) => !m.hidden && m.symbol.toLowerCase().includes(text));
}

export interface AddedSymbol {
  studyId: string;
  symbol: string;
}

/** The chart's Compare and Overlay studies with the symbol each compares. */
export function addedSymbols(chart: ChartApi): AddedSymbol[] {
  const out: AddedSymbol[] = [];
  for (const s of chart.getAllStudies()) {
    if (!(COMPARE_STUDIES as readonly string[]).includes(s.name)) continue;
    const value = chart
      .getStudyById(s.id)
      .getInputValues()
      .find((v) => v.id === 'symbol')?.value;
    out.push({ studyId: s.id, symbol: typeof value === 'string' ? parseChartTicker(value).symbol : '' });
  }
  return out;
}

/** Adds a Compare study of the market's closes. */
export function addCompare(chart: ChartApi, market: TickerMarket): Promise<string | null> {
  return chart.createStudy('Compare', false, false, { source: 'close', symbol: chartTicker(market) });
}

/** The widget's studies without the compare ones, filtered by the search text, favourites first, then alphabetical. */
export function indicatorList(studies: readonly string[], favorites: readonly string[], search: string): string[] {
  const text = search.trim().toLowerCase();
  const byName = (a: string, b: string) => a.localeCompare(b, 'en', { sensitivity: 'base' });
  const list = studies.filter((s) => !(COMPARE_STUDIES as readonly string[]).includes(s) && s.toLowerCase().includes(text));
  const fav = list.filter((s) => favorites.includes(s)).sort(byName);
  const rest = list.filter((s) => !favorites.includes(s)).sort(byName);
  return [...fav, ...rest];
}

export const toggleFavorite = (favorites: readonly string[], name: string): string[] => (favorites.includes(name) ? favorites.filter((f) => f !== name) : [...favorites, name]);

/**
 * Inserts a study; its required symbol inputs take the chart's symbol, unless an input asks for
 * confirmation, when the study's properties dialog opens instead.
 */
export async function insertIndicator(chart: ChartApi, name: string): Promise<void> {
  const id = await chart.createStudy(name, false, false);
  if (!id) return;
  const study = chart.getStudyById(id);
  const info = study.getInputsInfo();
  if (info.some((i) => i.confirm)) {
    chart.showPropertiesDialog(id);
    return;
  }
  const values = Object.fromEntries(study.getInputValues().map((v) => [v.id, v.value]));
  const missing = missingSymbolInputs(info, values);
  if (missing.length > 0) study.setInputValues(missing.map((i) => ({ id: i.id, value: chart.symbol() })));
}
