// Who asked the candle service for a history on the advanced widget: one owner key per chart
// source showing a market (the chart's main series, or a Compare study naming the market), the
// candle-service owner text built from them, cancelled-history recovery, and the fill-mark upkeep
// of every chart.
import { parseChartTicker } from '../model/chart_ticker';
import { missingSymbolInputs } from '../model/saved_state';
import { guarded, historyOwnerKey, type ChartApi, type ChartWidget } from './chart_widget';

/** The symbol a chart or study input names (a chart ticker or a bare symbol). */
const symbolOf = (name: unknown): string | null => (typeof name === 'string' && name ? parseChartTicker(name).symbol : null);

/** Ids of the studies of a chart whose symbol input names `symbol`. */
function studiesNaming(chart: ChartApi, symbol: string): string[] {
  const ids: string[] = [];
  for (const study of chart.getAllStudies()) {
    const api = guarded('Failed to read compare studies:', () => chart.getStudyById(study.id));
    if (!api) continue;
    const symbolInputs = new Set((guarded('Failed to read compare studies:', () => api.getInputsInfo()) ?? []).filter((i) => i.type === 'symbol').map((i) => i.id));
    const values = guarded('Failed to read compare studies:', () => api.getInputValues()) ?? [];
    if (values.some((v) => symbolInputs.has(v.id) && symbolOf(v.value) === symbol)) ids.push(study.id);
  }
  return ids;
}

/** The owner keys of every chart source showing `symbol`, each the JSON text of [index, symbol, resolution, source]. */
export function historyOwnerKeys(widget: ChartWidget, symbol: string): string[] {
  const keys: string[] = [];
  const count = guarded('Failed to read chart layout:', () => widget.chartsCount()) ?? 0;
  for (let i = 0; i < count; i++) {
    const chart = guarded('Failed to read chart layout:', () => widget.chart(i));
    if (!chart) continue;
    const resolution = guarded('Failed to read chart layout:', () => chart.resolution()) ?? '';
    if (guarded('Failed to read chart layout:', () => symbolOf(chart.symbol())) === symbol) keys.push(historyOwnerKey(i, symbol, resolution, 'main'));
    for (const id of guarded('Failed to read compare studies:', () => studiesNaming(chart, symbol)) ?? []) keys.push(historyOwnerKey(i, symbol, resolution, id));
  }
  return keys;
}

const keyResolution = (key: string): string | null => {
  try {
    const parsed: unknown = JSON.parse(key);
    return Array.isArray(parsed) && typeof parsed[2] === 'string' ? parsed[2] : null;
  } catch {
    return null;
  }
};

/** Keys of the chart at `index` (their JSON text begins with "[", the index and ","). */
export const chartKeyFilter =
  (index: number) =>
  (key: string): boolean =>
    key.startsWith(`[${index},`);

/** What the candle service knows of a history request's owner: the market and the keys that asked. */
export interface HistoryOwner {
  marketId: number;
  resolution: string;
  keys: string[];
}

export const encodeOwner = (owner: HistoryOwner): string => JSON.stringify(owner);

export function decodeOwner(text: string): HistoryOwner | null {
  try {
    const o = JSON.parse(text) as Partial<HistoryOwner>;
    return typeof o.marketId === 'number' && typeof o.resolution === 'string' && Array.isArray(o.keys) ? { marketId: o.marketId, resolution: o.resolution, keys: o.keys } : null;
  } catch {
    return null;
  }
}

/** The owner of a request: the keys showing the market at the request's resolution (two charts of one market at two resolutions never supersede each other). */
export const ownerOf = (marketId: number, resolution: string, keys: readonly string[]): HistoryOwner => ({
  marketId,
  resolution,
  keys: keys.filter((k) => keyResolution(k) === resolution),
});

/**
 * Whether a request is still wanted: always before the widget is ready; else while a chart shows
 * the market and, when the request had owners, while any of them still exists.
 */
export function ownerStillActive(owner: HistoryOwner | null, current: ((marketId: number) => string[]) | null): boolean {
  if (!owner || !current) return true;
  const now = current(owner.marketId);
  if (now.length === 0) return false;
  return owner.keys.length === 0 || owner.keys.some((k) => now.includes(k));
}

/**
 * Cancelled histories per market and resolution. A cancelled request may leave the widget holding
 * no data for a source that shows the market again later; when that happens everything reloads.
 */
export class CancelledHistories {
  private readonly records = new Map<string, { marketId: number; resolution: string; retained: Set<string> }>();

  get size(): number {
    return this.records.size;
  }

  /** A key recorded earlier stays retained only if the new cancellation retains it too. */
  record(marketId: number, resolution: string, ownerKeys: readonly string[]): void {
    const id = `${marketId}/${resolution}`;
    const old = this.records.get(id);
    const retained = old ? new Set(ownerKeys.filter((k) => old.retained.has(k))) : new Set(ownerKeys);
    this.records.set(id, { marketId, resolution, retained });
  }

  /**
   * True (and every record cleared) when a recorded market is shown at the recorded resolution by
   * a source that is not among the retained owners.
   */
  needsReload(current: (marketId: number) => string[]): boolean {
    for (const r of this.records.values()) {
      const showing = current(r.marketId).filter((k) => keyResolution(k) === r.resolution);
      if (showing.some((k) => !r.retained.has(k))) {
        this.records.clear();
        return true;
      }
    }
    return false;
  }

  clear(): void {
    this.records.clear();
  }
}

/** Refreshes the fill marks of every chart showing `symbol`; answers how many it refreshed. */
export function refreshMarksOf(widget: ChartWidget, symbol: string): number {
  let n = 0;
  const count = guarded('Failed to read chart layout:', () => widget.chartsCount()) ?? 0;
  for (let i = 0; i < count; i++) {
    const chart = guarded('Failed to read chart layout:', () => widget.chart(i));
    if (!chart || guarded('Failed to read chart layout:', () => symbolOf(chart.symbol())) !== symbol) continue;
    guarded('Failed to refresh marks:', () => chart.refreshMarks());
    n++;
  }
  return n;
}

/** Every chart clears its bar marks and, while marks are on and the account exists, loads them again. */
export function upkeepBarMarks(widget: ChartWidget, marksOn: boolean): void {
  const count = guarded('Failed to read chart layout:', () => widget.chartsCount()) ?? 0;
  for (let i = 0; i < count; i++) {
    const chart = guarded('Failed to read chart layout:', () => widget.chart(i));
    if (!chart) continue;
    guarded('Failed to clear marks:', () => chart.clearMarks());
    if (marksOn) guarded('Failed to refresh marks:', () => chart.refreshMarks());
  }
}

/** Every chart drops its data and loads it again (after the price mode changed or a cancelled history came back). */
export function reloadEveryChart(widget: ChartWidget): void {
  guarded('Failed to reset chart cache:', () => widget.resetCache());
  const count = guarded('Failed to read chart layout:', () => widget.chartsCount()) ?? 0;
  for (let i = 0; i < count; i++) guarded('Failed to reset chart data:', () => widget.chart(i).resetData());
}

/** Studies with a required symbol input left empty (their symbol is gone) are removed. */
export function removeStudiesWithoutSymbol(widget: ChartWidget): void {
  const count = guarded('Failed to read chart layout:', () => widget.chartsCount()) ?? 0;
  for (let i = 0; i < count; i++) {
    const chart = guarded('Failed to read chart layout:', () => widget.chart(i));
    if (!chart) continue;
    for (const study of guarded('Failed to read studies list:', () => chart.getAllStudies()) ?? []) {
      const api = guarded('Failed to read studies list:', () => chart.getStudyById(study.id));
      if (!api) continue;
      const info = guarded('Failed to read studies list:', () => api.getInputsInfo()) ?? [];
      const values = Object.fromEntries((guarded('Failed to read studies list:', () => api.getInputValues()) ?? []).map((v) => [v.id, v.value]));
      if (missingSymbolInputs(info, values).length > 0) guarded('Failed to remove study:', () => chart.removeEntity(study.id));
    }
  }
}
