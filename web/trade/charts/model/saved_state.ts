// The advanced chart's saved state: parsed from storage and cleaned of studies that lost their
// required symbol (a Compare study whose market is gone), so the widget never loads a broken pane.

export const CHART_SETTINGS_KEY = 'quarvel.chart.settings';
export const CHART_SETTINGS_THEME_KEY = 'quarvel.chart.settings.theme';
export const LAST_CHART_INDEX_KEY = 'lastChartIndex';
export const LAST_SYMBOL_FOR_FIRST_CHART_KEY = 'lastSymbolForFirstChart';

type Json = unknown;
type JsonObject = Record<string, Json>;

const isObject = (v: Json): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v);

export interface StudyInputInfo {
  id: string;
  type: string;
  optional?: boolean;
  confirm?: boolean;
}

/** Inputs of a source that name a symbol, are required and have no value. */
export function missingSymbolInputs(inputsInfo: readonly StudyInputInfo[], values: Readonly<Record<string, unknown>>): StudyInputInfo[] {
  return inputsInfo.filter((i) => i.type === 'symbol' && !i.optional && (values[i.id] === undefined || values[i.id] === null || values[i.id] === ''));
}

function sourceLacksSymbol(source: JsonObject): boolean {
  const meta = isObject(source.metaInfo) ? source.metaInfo : null;
  const infos = meta && Array.isArray(meta.inputs) ? (meta.inputs.filter(isObject) as unknown as StudyInputInfo[]) : [];
  const state = isObject(source.state) ? source.state : {};
  const values = isObject(state.inputs) ? state.inputs : {};
  return missingSymbolInputs(infos, values).length > 0;
}

const isDrawing = (source: JsonObject) => typeof source.type === 'string' && source.type.startsWith('LineTool');

/** Drops every array element equal to one of `ids` and every field whose value is one of them. */
function dropReferences(value: Json, ids: ReadonlySet<string>): Json {
  if (Array.isArray(value)) return value.filter((v) => !(typeof v === 'string' && ids.has(v))).map((v) => dropReferences(v, ids));
  if (!isObject(value)) return value;
  const out: JsonObject = {};
  for (const [k, v] of Object.entries(value)) {
    if (typeof v === 'string' && ids.has(v)) continue;
    out[k] = dropReferences(v, ids);
  }
  return out;
}

function sanitisePane(pane: JsonObject): JsonObject | null {
  const sources = Array.isArray(pane.sources) ? pane.sources.filter(isObject) : [];
  const removed = new Set<string>();
  for (const s of sources) if (sourceLacksSymbol(s) && typeof s.id === 'string') removed.add(s.id);
  if (removed.size === 0) return pane;
  const kept = sources.filter((s) => !(typeof s.id === 'string' && removed.has(s.id)));
  const cleaned = dropReferences({ ...pane, sources: kept }, removed) as JsonObject;
  const keptSources = (cleaned.sources as JsonObject[]) ?? [];
  const studies = keptSources.filter((s) => !isDrawing(s));
  if (studies.length === 0) return null;
  if (typeof pane.mainSourceId === 'string' && removed.has(pane.mainSourceId)) cleaned.mainSourceId = studies[0].id;
  return cleaned;
}

/** A saved state with broken symbol studies, their references and panes left with only drawings removed. */
export function sanitiseSavedState(state: Json): Json {
  if (!isObject(state) || !Array.isArray(state.charts)) return state;
  return {
    ...state,
    charts: state.charts.map((chart) => {
      if (!isObject(chart) || !Array.isArray(chart.panes)) return chart;
      return { ...chart, panes: chart.panes.map((p) => (isObject(p) ? sanitisePane(p) : p)).filter((p) => p !== null) };
    }),
  };
}

type Storage = Pick<globalThis.Storage, 'getItem'>;

/** The stored state ready for the widget, or undefined (a parse failure is handed to `capture`). */
export function loadSavedState(storage: Storage | null, capture: (error: unknown) => void): JsonObject | undefined {
  let text: string | null;
  try {
    text = storage?.getItem(CHART_SETTINGS_KEY) ?? null;
  } catch {
    return undefined;
  }
  if (!text) return undefined;
  try {
    const parsed: Json = JSON.parse(text);
    if (!isObject(parsed)) throw new Error('Saved chart state is not an object');
    return sanitiseSavedState(parsed) as JsonObject;
  } catch (error) {
    capture(error);
    return undefined;
  }
}

/** The pane background of the first chart's saved state, when one is there. */
export function savedPaneBackground(state: Json): string | undefined {
  if (!isObject(state) || !Array.isArray(state.charts) || !isObject(state.charts[0])) return undefined;
  const chart = state.charts[0];
  const props = isObject(chart.chartProperties) ? chart.chartProperties : null;
  const pane = props && isObject(props.paneProperties) ? props.paneProperties : null;
  return pane && typeof pane.background === 'string' ? pane.background : undefined;
}

/** Whether the saved state belongs to the other theme and the widget must be re-themed on load. */
export function savedStateNeedsRetheme(storedTheme: string | null, state: Json, theme: string, paneBg: string): boolean {
  if (storedTheme) return storedTheme !== theme;
  const saved = savedPaneBackground(state);
  return saved !== undefined && saved.toLowerCase() !== paneBg.toLowerCase();
}
