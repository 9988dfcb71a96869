// The second persisted record of the page, `layoutPreferences`: how the page is arranged and
// displayed. The store loads itself when this module is evaluated, so the record is ready before
// the entry module's own steps run. Each key falls back to its default on its own; keys the schema
// does not know are dropped on load.
import { z } from 'zod';
import { createStore, useStore } from 'zustand';
import {
  builtInStoredLayouts,
  LAYOUT_VARIANTS,
  matchesPreset,
  type GridItem,
  type LayoutVariant,
  type OrderBookTradesLayout,
  type TradeLayoutPreset,
  type TradeLayouts,
} from './trade_layouts';
import { TRADE_PANEL_IDS, type TradePanelId } from './trade_panels';

export const LAYOUT_PREFERENCES_STORAGE_KEY = 'layoutPreferences';

export const THEMES = ['dark', 'light'] as const;
export type LayoutTheme = (typeof THEMES)[number];

export const AUTH_SIGNATURES_MODES = ['single', 'dual'] as const;
export type AuthSignaturesMode = (typeof AUTH_SIGNATURES_MODES)[number];

export const TABLE_IDS = [
  'assets',
  'positions',
  'open_orders',
  'twap',
  'strategies',
  'order_history',
  'trade_history',
  'funding_history',
  'liquidations',
  'public_pools',
  'deposits',
  'withdrawals',
  'transfers',
  'leases',
  'pending_unstakes',
  'my_activity',
] as const;
export type TableId = (typeof TABLE_IDS)[number];

export interface ColumnVisibility {
  label: string;
  visible: boolean;
}
/** table id -> column id -> the column's label and whether the user shows it. */
export type VisibleTableColumnsPreference = Record<string, Record<string, ColumnVisibility>>;
export type VisibleTableColumns = VisibleTableColumnsPreference;

export interface ReferralDiscountPrompt {
  views: number;
  optedOut: boolean;
  closedAt: number;
}

export interface LayoutPreferences {
  showQuickMarketOrder: boolean;
  showQuickLimitOrder: boolean;
  desktopTradeViewLayoutsV3: TradeLayouts;
  sortedPerpsInfoItems: string[];
  sortedSpotInfoItems: string[];
  actionFormDisplayMode: 'side_panel' | 'modal';
  orderBookTradesLayout: OrderBookTradesLayout;
  isSwapTabSelected: boolean;
  isAtomicTabSelected: boolean;
  chartProvider: 'tradingview' | 'klinecharts';
  binaryOptionsOneTap: boolean;
  binaryOptionsOrderNotional: string;
  binaryOptionsTradeFooterDurationMs: number;
  visibleTableColumns: VisibleTableColumns;
  closedWelcomeModal: boolean;
  closedAccountTierSwitch: boolean;
  closedDepositBanner: boolean;
  acceptedToS: boolean;
  acceptedUnifiedCollateralAnnouncement: boolean;
  lastClosedAnnouncement: string;
  closedAnnouncements: string[];
  dismissedGlobalAnnouncements: Record<string, boolean>;
  referralDiscountPrompts: Record<string, ReferralDiscountPrompt>;
  displayedTimeframes: unknown[];
  favoriteIndicators: string[];
  chartLineStyle: 'v3' | 'classic';
  chartLayout: string;
  chartType: number;
  depositMethod: string;
  withdrawMethodV2: string;
  lockInput: boolean;
  prefillOrderAmountFromPosition: boolean;
  orderBookAskBidRatio: boolean;
  showFooter: boolean;
  showMarketNews: boolean;
  hideNotifications: boolean;
  showMarketDock: boolean | null;
  hiddenTradePanels: TradePanelId[];
  isChaseLimitTabSelected: boolean;
  isIcebergTabSelected: boolean;
  theme: LayoutTheme;
  marketSelectorViewMode: 'list' | 'grid';
  marketSelectorLastActiveTab: 'FEATURED' | 'ALL' | 'FAVORITES' | 'PERPS' | 'SPOT' | 'RWA';
  tradeLayoutPreset: TradeLayoutPreset;
  recentMarkets: string[];
  advancedTwapEnabled: boolean;
  seenLaunchShowcaseVersion: number;
  /** How many wallet signatures a new trading key takes (applies to the next key registered). */
  authSignaturesMode: AuthSignaturesMode;
  requirePasskeyForSigning: boolean;
}

export const DEFAULT_PERPS_INFO_ITEMS = ['markPrice', 'indexPrice', 'change', 'volumeToken1', 'openInterest', 'nextFunding'];
export const DEFAULT_SPOT_INFO_ITEMS = ['price', 'change', 'volumeToken1'];

export function defaultVisibleTableColumns(): VisibleTableColumns {
  return Object.fromEntries(TABLE_IDS.map((id) => [id, {}])) as VisibleTableColumns;
}

export function defaultLayoutPreferences(): LayoutPreferences {
  return {
    showQuickMarketOrder: true,
    showQuickLimitOrder: true,
    desktopTradeViewLayoutsV3: builtInStoredLayouts(),
    sortedPerpsInfoItems: [...DEFAULT_PERPS_INFO_ITEMS],
    sortedSpotInfoItems: [...DEFAULT_SPOT_INFO_ITEMS],
    actionFormDisplayMode: 'modal',
    orderBookTradesLayout: 'tab',
    isSwapTabSelected: false,
    isAtomicTabSelected: false,
    chartProvider: 'tradingview',
    binaryOptionsOneTap: false,
    binaryOptionsOrderNotional: '25',
    binaryOptionsTradeFooterDurationMs: 0,
    visibleTableColumns: defaultVisibleTableColumns(),
    closedWelcomeModal: false,
    closedAccountTierSwitch: false,
    closedDepositBanner: false,
    acceptedToS: false,
    acceptedUnifiedCollateralAnnouncement: false,
    lastClosedAnnouncement: '',
    closedAnnouncements: [],
    dismissedGlobalAnnouncements: {},
    referralDiscountPrompts: {},
    displayedTimeframes: ['5', '15', '60', '240'],
    favoriteIndicators: [],
    chartLineStyle: 'v3',
    chartLayout: 's',
    chartType: 1,
    depositMethod: 'funkit',
    withdrawMethodV2: 'funkit',
    lockInput: false,
    prefillOrderAmountFromPosition: true,
    orderBookAskBidRatio: false,
    showFooter: true,
    showMarketNews: false,
    hideNotifications: false,
    showMarketDock: null,
    hiddenTradePanels: [],
    isChaseLimitTabSelected: false,
    isIcebergTabSelected: false,
    theme: 'dark',
    marketSelectorViewMode: 'list',
    marketSelectorLastActiveTab: 'FEATURED',
    tradeLayoutPreset: 'classic',
    recentMarkets: [],
    advancedTwapEnabled: false,
    seenLaunchShowcaseVersion: 0,
    authSignaturesMode: 'dual',
    requirePasskeyForSigning: false,
  };
}

/** A grid number: finite, at least `min`. */
const gridNumber = (min: number) => z.number().refine((n) => Number.isFinite(n) && n >= min);

const gridItem = z
  .object({
    i: z.string(),
    x: gridNumber(0),
    y: gridNumber(0),
    w: gridNumber(1),
    h: gridNumber(1),
    minH: z.number().refine(Number.isFinite).optional(),
    maxH: z.number().refine(Number.isFinite).optional(),
  })
  .transform((item): GridItem => {
    const out: GridItem = { i: item.i, x: item.x, y: item.y, w: item.w, h: item.h };
    if (item.minH !== undefined) out.minH = item.minH;
    if (item.maxH !== undefined) out.maxH = item.maxH;
    return out;
  });

/** Known variants only; one list that does not validate fails the whole map. */
const tradeLayouts = z.record(z.string(), z.unknown()).transform((map, ctx): TradeLayouts => {
  const out: TradeLayouts = {};
  for (const variant of LAYOUT_VARIANTS) {
    if (!(variant in map)) continue;
    const parsed = z.array(gridItem).safeParse(map[variant]);
    if (!parsed.success) {
      ctx.addIssue({ code: 'custom', message: `bad layout ${variant}` });
      return z.NEVER;
    }
    out[variant as LayoutVariant] = parsed.data;
  }
  return out;
});

const columnMap = z.record(z.string(), z.object({ label: z.string(), visible: z.boolean() }));
const visibleTableColumns = z.record(z.string(), columnMap).transform((map, ctx): VisibleTableColumns => {
  const out = defaultVisibleTableColumns();
  for (const [id, columns] of Object.entries(map)) {
    if (!(TABLE_IDS as readonly string[]).includes(id)) {
      ctx.addIssue({ code: 'custom', message: `unknown table ${id}` });
      return z.NEVER;
    }
    out[id as TableId] = columns;
  }
  return out;
});

const strings = z.array(z.string());
const finiteNumber = z.number().refine(Number.isFinite);

const fields = {
  showQuickMarketOrder: z.boolean(),
  showQuickLimitOrder: z.boolean(),
  desktopTradeViewLayoutsV3: tradeLayouts,
  sortedPerpsInfoItems: strings,
  sortedSpotInfoItems: strings,
  actionFormDisplayMode: z.enum(['side_panel', 'modal']),
  orderBookTradesLayout: z.enum(['tab', 'stacked', 'large']),
  isSwapTabSelected: z.boolean(),
  isAtomicTabSelected: z.boolean(),
  chartProvider: z.enum(['tradingview', 'klinecharts']),
  binaryOptionsOneTap: z.boolean(),
  binaryOptionsOrderNotional: z.string().refine((s) => s.trim() !== '' && Number.isFinite(Number(s))),
  binaryOptionsTradeFooterDurationMs: z.number().refine((n) => Number.isSafeInteger(n) && n >= 0),
  visibleTableColumns,
  closedWelcomeModal: z.boolean(),
  closedAccountTierSwitch: z.boolean(),
  closedDepositBanner: z.boolean(),
  acceptedToS: z.boolean(),
  acceptedUnifiedCollateralAnnouncement: z.boolean(),
  lastClosedAnnouncement: z.string(),
  closedAnnouncements: strings,
  dismissedGlobalAnnouncements: z.record(z.string(), z.boolean()),
  referralDiscountPrompts: z.record(z.string(), z.object({ views: finiteNumber, optedOut: z.boolean(), closedAt: finiteNumber })),
  displayedTimeframes: z.array(z.unknown()),
  favoriteIndicators: strings,
  chartLineStyle: z.enum(['v3', 'classic']),
  chartLayout: z.string(),
  chartType: finiteNumber,
  depositMethod: z.string(),
  withdrawMethodV2: z.string(),
  lockInput: z.boolean(),
  prefillOrderAmountFromPosition: z.boolean(),
  orderBookAskBidRatio: z.boolean(),
  showFooter: z.boolean(),
  showMarketNews: z.boolean(),
  hideNotifications: z.boolean(),
  showMarketDock: z.boolean().nullable(),
  hiddenTradePanels: z.array(z.enum(TRADE_PANEL_IDS)),
  isChaseLimitTabSelected: z.boolean(),
  isIcebergTabSelected: z.boolean(),
  theme: z.enum(THEMES),
  marketSelectorViewMode: z.enum(['list', 'grid']),
  marketSelectorLastActiveTab: z.enum(['FEATURED', 'ALL', 'FAVORITES', 'PERPS', 'SPOT', 'RWA']),
  tradeLayoutPreset: z.enum(['classic', 'marketFocused', 'swap', 'custom']),
  recentMarkets: strings,
  advancedTwapEnabled: z.boolean(),
  seenLaunchShowcaseVersion: finiteNumber,
  authSignaturesMode: z.enum(AUTH_SIGNATURES_MODES),
  requirePasskeyForSigning: z.boolean(),
} satisfies { [K in keyof LayoutPreferences]: z.ZodType<LayoutPreferences[K], unknown> };

/** The record of a parsed JSON value: each known key validated alone, its default where it fails. */
export function validateLayoutPreferences(stored: unknown): LayoutPreferences {
  const record = stored !== null && typeof stored === 'object' && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  const result = defaultLayoutPreferences() as unknown as Record<string, unknown>;
  for (const [key, schema] of Object.entries(fields)) {
    const parsed = (schema as z.ZodType).safeParse(record[key]);
    if (parsed.success) result[key] = parsed.data;
  }
  return result as unknown as LayoutPreferences;
}

/**
 * The load-time repair: a "classic" or "marketFocused" preset whose stored layouts no longer match
 * it becomes "custom" (with the dock it had: `showMarketDock` null is first fixed by the preset).
 */
export function repairPreset(prefs: LayoutPreferences): LayoutPreferences {
  const preset = prefs.tradeLayoutPreset;
  if (preset !== 'classic' && preset !== 'marketFocused') return prefs;
  if (matchesPreset(prefs.desktopTradeViewLayoutsV3, preset)) return prefs;
  return { ...prefs, showMarketDock: prefs.showMarketDock ?? preset === 'marketFocused', tradeLayoutPreset: 'custom' };
}

/** Parses the stored text with the schema; throws on bad JSON (callers decide what a failure means). */
export function parseLayoutPreferences(text: string | null): LayoutPreferences {
  return validateLayoutPreferences(JSON.parse(text ?? '{}'));
}

export interface LayoutPreferencesState {
  layoutPreferences: LayoutPreferences;
  setLayoutPreference: <K extends keyof LayoutPreferences>(key: K, value: LayoutPreferences[K]) => void;
  loadLayoutPreferences: () => void;
}

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>;

function browserStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function createLayoutPreferencesStore(storage: () => Storage | null = browserStorage) {
  return createStore<LayoutPreferencesState>()((set, get) => ({
    layoutPreferences: defaultLayoutPreferences(),
    setLayoutPreference: (key, value) => {
      const next = { ...get().layoutPreferences, [key]: value };
      try {
        storage()?.setItem(LAYOUT_PREFERENCES_STORAGE_KEY, JSON.stringify(next));
      } catch {
        // the record in memory changes all the same
      }
      set({ layoutPreferences: next });
    },
    loadLayoutPreferences: () => {
      let text: string | null;
      try {
        text = storage()?.getItem(LAYOUT_PREFERENCES_STORAGE_KEY) ?? null;
      } catch {
        text = null;
      }
      let layoutPreferences: LayoutPreferences;
      try {
        layoutPreferences = parseLayoutPreferences(text);
      } catch {
        layoutPreferences = validateLayoutPreferences({});
      }
      set({ layoutPreferences: repairPreset(layoutPreferences) });
    },
  }));
}

export const layoutPreferencesStore = createLayoutPreferencesStore();
layoutPreferencesStore.getState().loadLayoutPreferences();

export function useLayoutPreferencesState<T>(selector: (state: LayoutPreferencesState) => T): T {
  return useStore(layoutPreferencesStore, selector);
}

type Setter<V> = (next: V | ((current: V) => V)) => void;

/** Sets a key to a value or to a function of its current value. */
export function setLayoutPreferenceWith<K extends keyof LayoutPreferences>(
  key: K,
  next: LayoutPreferences[K] | ((current: LayoutPreferences[K]) => LayoutPreferences[K]),
  store = layoutPreferencesStore,
): void {
  const state = store.getState();
  const resolved = typeof next === 'function' ? (next as (c: LayoutPreferences[K]) => LayoutPreferences[K])(state.layoutPreferences[key]) : next;
  state.setLayoutPreference(key, resolved);
}

/** [value, setter] of one key; the setter takes a value or a function of the current value. */
export function useLayoutPreference<K extends keyof LayoutPreferences>(key: K): [LayoutPreferences[K], Setter<LayoutPreferences[K]>] {
  const value = useLayoutPreferencesState((s) => s.layoutPreferences[key]);
  return [value, (next) => setLayoutPreferenceWith(key, next)];
}

// ---- column visibility of the account tables ---------------------------------------------------

/** The part of a table column definition the visibility helpers read. */
export interface ColumnDefinitionLike {
  id?: string;
  header?: unknown;
  meta?: { label?: string; locked?: boolean };
}

export interface ConfigurableColumn {
  id: string;
  label: string;
}

/** Columns with an id, not locked, and with a label (meta label, else a string header). */
export function configurableColumns(columns: readonly ColumnDefinitionLike[]): ConfigurableColumn[] {
  const list: ConfigurableColumn[] = [];
  for (const column of columns) {
    if (!column.id || column.meta?.locked) continue;
    const label = column.meta?.label ?? (typeof column.header === 'string' ? column.header : undefined);
    if (label === undefined) continue;
    list.push({ id: column.id, label });
  }
  return list;
}

/** The table's entry synchronised with its columns; the stored entry itself when nothing differs. */
export function syncedColumnVisibility(stored: Record<string, ColumnVisibility> | undefined, columns: readonly ConfigurableColumn[]): Record<string, ColumnVisibility> {
  const next: Record<string, ColumnVisibility> = {};
  for (const column of columns) next[column.id] = { label: column.label, visible: stored?.[column.id]?.visible ?? true };
  if (stored) {
    const before = Object.entries(stored);
    const after = Object.entries(next);
    const same =
      before.length === after.length &&
      before.every(([id, v], index) => after[index][0] === id && after[index][1].label === v.label && after[index][1].visible === v.visible);
    if (same) return stored;
  }
  return next;
}

/** Writes the synchronised entry of a table when it changed. */
export function syncTableColumns(tableId: TableId, columns: readonly ColumnDefinitionLike[], store = layoutPreferencesStore): void {
  const state = store.getState();
  const all = state.layoutPreferences.visibleTableColumns;
  const next = syncedColumnVisibility(all[tableId], configurableColumns(columns));
  if (next !== all[tableId]) state.setLayoutPreference('visibleTableColumns', { ...all, [tableId]: next });
}

/** {column id: visible} of a table (empty without an entry). */
export function columnVisibility(prefs: LayoutPreferences, tableId: TableId): Record<string, boolean> {
  const entry = prefs.visibleTableColumns[tableId] ?? {};
  return Object.fromEntries(Object.entries(entry).map(([id, v]) => [id, v.visible]));
}
