// The trade grid as pure functions: the built-in layouts, the preset match, the active layout of a
// width class (variant, caps, swap arrangement, market dock, news strip, hidden panels), snapshots,
// the panel list and the edits that panel toggles and commits make to the layout preferences.
import { BASE_PANELS, type TradePanelId } from './trade_panels';

export interface GridItem {
  i: string;
  x: number;
  y: number;
  w: number;
  h: number;
  minW?: number;
  minH?: number;
  maxH?: number;
}

export const LAYOUT_VARIANTS = [
  'smallDesktop',
  'smallStacked',
  'smallLargeOrderBook',
  'desktop',
  'largeOrderBook',
  'stackedOrderBook',
  'wideDesktop',
  'wideLargeOrderBook',
  'wideStackedOrderBook',
] as const;
export type LayoutVariant = (typeof LAYOUT_VARIANTS)[number];
export type TradeLayouts = Partial<Record<LayoutVariant, GridItem[]>>;

export const WIDTH_CLASSES = ['smallDesktop', 'desktop', 'wideDesktop'] as const;
export type WidthClass = (typeof WIDTH_CLASSES)[number];

export const GRID_COLUMNS = 28;
export const GRID_ROW_HEIGHT = 32;
export const GRID_MARGIN = 4;
/** Container widths where the classes begin (small desktop is used below 1,260 px). */
export const WIDTH_BREAKPOINTS: Record<WidthClass, number> = { smallDesktop: 768, desktop: 1260, wideDesktop: 1880 };
export const DOCK_WIDTH: Record<WidthClass, number> = { smallDesktop: 6, desktop: 6, wideDesktop: 5 };

export type TradeLayoutPreset = 'classic' | 'marketFocused' | 'swap' | 'custom';
export type OrderBookTradesLayout = 'tab' | 'stacked' | 'large';

export const PRESET_LABEL_KEYS: Record<TradeLayoutPreset, string> = {
  classic: 'classic',
  marketFocused: 'market_focused',
  swap: 'swap',
  custom: 'custom',
};

export function widthClassOf(containerWidth: number): WidthClass {
  if (containerWidth >= WIDTH_BREAKPOINTS.wideDesktop) return 'wideDesktop';
  if (containerWidth >= WIDTH_BREAKPOINTS.desktop) return 'desktop';
  return 'smallDesktop';
}

interface DefaultItem {
  x: number;
  y: number;
  w: number;
  h: number;
  minW: number;
  minH: number;
}

const d = (x: number, y: number, w: number, h: number, minW: number, minH: number): DefaultItem => ({ x, y, w, h, minW, minH });

export const DEFAULT_PANEL_ITEMS: Record<TradePanelId, DefaultItem> = {
  Favorites: d(0, 0, 16, 1, 6, 1),
  TvAndCharts: d(0, 1, 16, 14, 8, 6),
  OrderBook: d(16, 0, 6, 15, 1, 6),
  Trades: d(16, 0, 6, 15, 1, 6),
  PlaceOrder: d(22, 0, 6, 15, 1, 6),
  AccountOverview: d(22, 15, 6, 13, 1, 6),
  UserPositionsAndOrderTables: d(0, 15, 22, 13, 8, 6),
  MarketDock: d(0, 0, 6, 17, 4, 6),
  MarketNews: d(0, 0, 28, 1, 8, 1),
  StockDetails: d(0, 0, 8, 16, 1, 6),
};

function defaultMinW(id: string): number {
  return (DEFAULT_PANEL_ITEMS as Record<string, DefaultItem | undefined>)[id]?.minW ?? 1;
}

const it = (i: TradePanelId, x: number, y: number, w: number, h: number, minW: number, minH: number): GridItem => ({ i, x, y, w, h, minW, minH });

/**
 * The desktop and small-desktop layouts as earlier versions built them in (chart, book and order
 * form 17 rows high, the tables 11 below). A record still holding one of them has not been edited
 * by its user, so it still counts as its preset (and is then drawn with today's lists).
 */
const EARLIER_BUILT_IN: Partial<Record<LayoutVariant, GridItem[]>> = {
  desktop: [
    it('Favorites', 0, 0, 16, 1, 6, 1),
    it('TvAndCharts', 0, 1, 16, 16, 8, 6),
    it('OrderBook', 16, 0, 6, 17, 1, 6),
    it('PlaceOrder', 22, 0, 6, 17, 1, 6),
    it('UserPositionsAndOrderTables', 0, 17, 22, 11, 8, 6),
    it('AccountOverview', 22, 17, 6, 11, 1, 6),
  ],
  largeOrderBook: [
    it('Favorites', 0, 0, 10, 1, 6, 1),
    it('TvAndCharts', 0, 1, 10, 16, 8, 6),
    it('OrderBook', 10, 0, 6, 17, 1, 6),
    it('Trades', 16, 0, 6, 17, 1, 6),
    it('PlaceOrder', 22, 0, 6, 17, 1, 6),
    it('UserPositionsAndOrderTables', 0, 17, 22, 11, 8, 6),
    it('AccountOverview', 22, 17, 6, 11, 1, 6),
  ],
  stackedOrderBook: [
    it('Favorites', 0, 0, 16, 1, 6, 1),
    it('TvAndCharts', 0, 1, 16, 16, 8, 6),
    it('OrderBook', 16, 0, 6, 9, 1, 6),
    it('Trades', 16, 9, 6, 8, 1, 6),
    it('PlaceOrder', 22, 0, 6, 17, 1, 6),
    it('UserPositionsAndOrderTables', 0, 17, 22, 11, 8, 6),
    it('AccountOverview', 22, 17, 6, 11, 1, 6),
  ],
  smallDesktop: [
    it('Favorites', 0, 0, 12, 1, 6, 1),
    it('TvAndCharts', 0, 1, 12, 16, 11, 6),
    it('OrderBook', 12, 0, 8, 17, 8, 7),
    it('PlaceOrder', 20, 0, 8, 17, 8, 6),
    it('UserPositionsAndOrderTables', 0, 17, 20, 11, 11, 6),
    it('AccountOverview', 20, 17, 8, 11, 1, 6),
  ],
  smallStacked: [
    it('Favorites', 0, 0, 12, 1, 6, 1),
    it('TvAndCharts', 0, 1, 12, 16, 11, 6),
    it('OrderBook', 12, 0, 8, 9, 8, 7),
    it('Trades', 12, 9, 8, 8, 8, 6),
    it('PlaceOrder', 20, 0, 8, 17, 8, 6),
    it('UserPositionsAndOrderTables', 0, 17, 20, 11, 11, 6),
    it('AccountOverview', 20, 17, 8, 11, 1, 6),
  ],
  smallLargeOrderBook: [
    it('Favorites', 0, 0, 11, 1, 6, 1),
    it('TvAndCharts', 0, 1, 11, 16, 10, 6),
    it('OrderBook', 11, 0, 10, 9, 8, 6),
    it('Trades', 11, 9, 10, 8, 8, 6),
    it('PlaceOrder', 21, 0, 7, 17, 7, 6),
    it('UserPositionsAndOrderTables', 0, 17, 21, 11, 11, 6),
    it('AccountOverview', 21, 17, 7, 11, 1, 6),
  ],
};

/**
 * The built-in layouts. Below the wide class the upper panels are 15 rows high, so that at a
 * 1440 x 900 window the tables under them show their tab bar, header and five rows without
 * scrolling the grid.
 */
const BUILT_IN: Record<LayoutVariant, GridItem[]> = {
  desktop: [
    it('Favorites', 0, 0, 16, 1, 6, 1),
    it('TvAndCharts', 0, 1, 16, 14, 8, 6),
    it('OrderBook', 16, 0, 6, 15, 1, 6),
    it('PlaceOrder', 22, 0, 6, 15, 1, 6),
    it('UserPositionsAndOrderTables', 0, 15, 22, 13, 8, 6),
    it('AccountOverview', 22, 15, 6, 13, 1, 6),
  ],
  largeOrderBook: [
    it('Favorites', 0, 0, 10, 1, 6, 1),
    it('TvAndCharts', 0, 1, 10, 14, 8, 6),
    it('OrderBook', 10, 0, 6, 15, 1, 6),
    it('Trades', 16, 0, 6, 15, 1, 6),
    it('PlaceOrder', 22, 0, 6, 15, 1, 6),
    it('UserPositionsAndOrderTables', 0, 15, 22, 13, 8, 6),
    it('AccountOverview', 22, 15, 6, 13, 1, 6),
  ],
  stackedOrderBook: [
    it('Favorites', 0, 0, 16, 1, 6, 1),
    it('TvAndCharts', 0, 1, 16, 14, 8, 6),
    it('OrderBook', 16, 0, 6, 8, 1, 6),
    it('Trades', 16, 8, 6, 7, 1, 6),
    it('PlaceOrder', 22, 0, 6, 15, 1, 6),
    it('UserPositionsAndOrderTables', 0, 15, 22, 13, 8, 6),
    it('AccountOverview', 22, 15, 6, 13, 1, 6),
  ],
  smallDesktop: [
    it('Favorites', 0, 0, 12, 1, 6, 1),
    it('TvAndCharts', 0, 1, 12, 14, 11, 6),
    it('OrderBook', 12, 0, 8, 15, 8, 7),
    it('PlaceOrder', 20, 0, 8, 15, 8, 6),
    it('UserPositionsAndOrderTables', 0, 15, 20, 13, 11, 6),
    it('AccountOverview', 20, 15, 8, 13, 1, 6),
  ],
  smallStacked: [
    it('Favorites', 0, 0, 12, 1, 6, 1),
    it('TvAndCharts', 0, 1, 12, 14, 11, 6),
    it('OrderBook', 12, 0, 8, 8, 8, 7),
    it('Trades', 12, 8, 8, 7, 8, 6),
    it('PlaceOrder', 20, 0, 8, 15, 8, 6),
    it('UserPositionsAndOrderTables', 0, 15, 20, 13, 11, 6),
    it('AccountOverview', 20, 15, 8, 13, 1, 6),
  ],
  smallLargeOrderBook: [
    it('Favorites', 0, 0, 11, 1, 6, 1),
    it('TvAndCharts', 0, 1, 11, 14, 10, 6),
    it('OrderBook', 11, 0, 10, 8, 8, 6),
    it('Trades', 11, 8, 10, 7, 8, 6),
    it('PlaceOrder', 21, 0, 7, 15, 7, 6),
    it('UserPositionsAndOrderTables', 0, 15, 21, 13, 11, 6),
    it('AccountOverview', 21, 15, 7, 13, 1, 6),
  ],
  wideDesktop: [
    it('Favorites', 0, 0, 18, 1, 6, 1),
    it('TvAndCharts', 0, 1, 18, 19, 8, 6),
    it('OrderBook', 18, 0, 5, 20, 1, 6),
    it('PlaceOrder', 23, 0, 5, 20, 1, 6),
    it('UserPositionsAndOrderTables', 0, 20, 23, 15, 8, 6),
    it('AccountOverview', 23, 20, 5, 15, 1, 6),
  ],
  wideLargeOrderBook: [
    it('Favorites', 0, 0, 15, 1, 6, 1),
    it('TvAndCharts', 0, 1, 15, 19, 8, 6),
    it('OrderBook', 15, 0, 4, 20, 1, 6),
    it('Trades', 19, 0, 4, 20, 1, 6),
    it('PlaceOrder', 23, 0, 5, 20, 1, 6),
    it('UserPositionsAndOrderTables', 0, 20, 23, 15, 8, 6),
    it('AccountOverview', 23, 20, 5, 15, 1, 6),
  ],
  wideStackedOrderBook: [
    it('Favorites', 0, 0, 18, 1, 6, 1),
    it('TvAndCharts', 0, 1, 18, 19, 8, 6),
    it('OrderBook', 18, 0, 5, 11, 1, 6),
    it('Trades', 18, 11, 5, 9, 1, 6),
    it('PlaceOrder', 23, 0, 5, 20, 1, 6),
    it('UserPositionsAndOrderTables', 0, 20, 23, 15, 8, 6),
    it('AccountOverview', 23, 20, 5, 15, 1, 6),
  ],
};

/** A fresh copy of the nine built-in layouts. */
export function builtInLayouts(): Record<LayoutVariant, GridItem[]> {
  const copy = {} as Record<LayoutVariant, GridItem[]>;
  for (const v of LAYOUT_VARIANTS) copy[v] = BUILT_IN[v].map((item) => ({ ...item }));
  return copy;
}

/** The built-in layouts as the record stores them (no `minW`). */
export function builtInStoredLayouts(): Record<LayoutVariant, GridItem[]> {
  const copy = {} as Record<LayoutVariant, GridItem[]>;
  for (const v of LAYOUT_VARIANTS) copy[v] = BUILT_IN[v].map(storedItem);
  return copy;
}

export const VARIANT_CLASS: Record<LayoutVariant, WidthClass> = {
  smallDesktop: 'smallDesktop',
  smallStacked: 'smallDesktop',
  smallLargeOrderBook: 'smallDesktop',
  desktop: 'desktop',
  largeOrderBook: 'desktop',
  stackedOrderBook: 'desktop',
  wideDesktop: 'wideDesktop',
  wideLargeOrderBook: 'wideDesktop',
  wideStackedOrderBook: 'wideDesktop',
};

export function variantOf(widthClass: WidthClass, orderBookTradesLayout: OrderBookTradesLayout): LayoutVariant {
  const large = orderBookTradesLayout === 'large';
  const stacked = orderBookTradesLayout === 'stacked';
  if (widthClass === 'desktop') return large ? 'largeOrderBook' : stacked ? 'stackedOrderBook' : 'desktop';
  if (widthClass === 'smallDesktop') return stacked ? 'smallStacked' : large ? 'smallLargeOrderBook' : 'smallDesktop';
  return large ? 'wideLargeOrderBook' : stacked ? 'wideStackedOrderBook' : 'wideDesktop';
}

const MIN_H_CAP: Partial<Record<string, number>> = { TvAndCharts: 6, StockDetails: 6 };

/** Step 3: `minW` recomputed (own, else the smaller of the panel's default and `w`), `minH` capped. */
export function normaliseItems(items: readonly GridItem[]): GridItem[] {
  return items.map((item) => ({
    ...item,
    minW: item.minW ?? Math.min(defaultMinW(item.i), item.w),
    minH: Math.min(item.minH ?? 1, MIN_H_CAP[item.i] ?? Infinity),
  }));
}

const find = (items: readonly GridItem[], id: string) => items.find((item) => item.i === id);

/** The swap arrangement of one width class; panels it does not name are dropped. */
export function swapArrangement(items: readonly GridItem[], widthClass: WidthClass): GridItem[] {
  const wide = widthClass === 'wideDesktop';
  const news = find(items, 'MarketNews');
  const r = news ? news.y + news.h : 0;
  const a = wide ? 14 : 12;
  const o = wide ? 7 : 8;
  const s = GRID_COLUMNS - a - o;
  const c = wide ? 20 : 15;
  const l = wide ? 15 : 13;
  const place = (i: TradePanelId, x: number, y: number, w: number, h: number): GridItem => {
    const own = find(items, i);
    const base = DEFAULT_PANEL_ITEMS[i];
    return { i, x, y, w, h, minW: Math.min(own?.minW ?? base.minW, w), minH: Math.min(own?.minH ?? base.minH, h) };
  };
  const list: GridItem[] = [];
  if (news) list.push({ ...news });
  list.push(
    place('Favorites', 0, r, a + o, 1),
    place('TvAndCharts', 0, r + 1, a, c - 1),
    { i: 'StockDetails', x: a, y: r + 1, w: o, h: c - 1, minW: 1, minH: 6 },
    place('PlaceOrder', a + o, r, s, c),
    place('UserPositionsAndOrderTables', 0, r + c, a + o, l),
    place('AccountOverview', a + o, r + c, s, l),
  );
  return list;
}

/** Step 5: adds or removes the market dock, moving the chart and the favourites beside it. */
export function applyMarketDock(items: readonly GridItem[], show: boolean, widthClass: WidthClass): GridItem[] {
  const dock = find(items, 'MarketDock');
  const beside = (id: string) => id === 'TvAndCharts' || id === 'Favorites';
  if (show && !dock) {
    const width = DOCK_WIDTH[widthClass];
    const chart = find(items, 'TvAndCharts');
    const favourites = find(items, 'Favorites');
    const tops = [favourites?.y, chart?.y].filter((y): y is number => y !== undefined);
    const top = tops.length > 0 ? Math.min(...tops) : 0;
    const height = chart ? chart.y + chart.h - top : 17;
    const moved = items.map((item) => {
      if (!beside(item.i)) return item;
      const w = Math.max(1, item.w - width);
      return { ...item, x: item.x + width, w, minW: Math.min(item.minW ?? 1, w) };
    });
    return [{ i: 'MarketDock', x: 0, y: top, w: width, h: height, minW: 4, minH: 6 }, ...moved];
  }
  if (!show && dock) {
    const width = dock.w || DOCK_WIDTH[widthClass];
    return items
      .filter((item) => item.i !== 'MarketDock')
      .map((item) => {
        if (!beside(item.i)) return item;
        const w = item.w + width;
        return { ...item, x: Math.max(0, item.x - width), w, minW: Math.min(defaultMinW(item.i), w) };
      });
  }
  return [...items];
}

/** Step 6: adds the news strip on top (everything one row down) or removes it (rows below move up). */
export function applyNewsStrip(items: readonly GridItem[], show: boolean): GridItem[] {
  const strip = find(items, 'MarketNews');
  if (show && !strip) {
    return [{ i: 'MarketNews', x: 0, y: 0, w: GRID_COLUMNS, h: 1, minW: 8, minH: 1 }, ...items.map((item) => ({ ...item, y: item.y + 1 }))];
  }
  if (!show && strip) {
    const bottom = strip.y + strip.h;
    return items.filter((item) => item.i !== 'MarketNews').map((item) => (item.y >= bottom ? { ...item, y: item.y - strip.h } : item));
  }
  return [...items];
}

export interface GridInputs {
  /** `desktopTradeViewLayoutsV3` */
  layouts: TradeLayouts;
  /** The effective preset (see `effectivePreset`). */
  preset: TradeLayoutPreset;
  orderBookTradesLayout: OrderBookTradesLayout;
  showDock: boolean;
  showMarketNews: boolean;
  hiddenTradePanels: readonly string[];
}

/** The active layout of one width class. */
export function activeLayout(widthClass: WidthClass, input: GridInputs): GridItem[] {
  const variant = variantOf(widthClass, input.orderBookTradesLayout);
  const stored = input.preset === 'custom' ? input.layouts[variant] : undefined;
  let items = normaliseItems(stored && stored.length > 0 ? stored : BUILT_IN[variant]);
  if (input.preset === 'swap') items = swapArrangement(items, widthClass);
  items = applyMarketDock(items, input.showDock, widthClass);
  items = applyNewsStrip(items, input.showMarketNews);
  return items.filter((item) => !input.hiddenTradePanels.includes(item.i));
}

export function activeLayouts(input: GridInputs): Record<WidthClass, GridItem[]> {
  return {
    smallDesktop: activeLayout('smallDesktop', input),
    desktop: activeLayout('desktop', input),
    wideDesktop: activeLayout('wideDesktop', input),
  };
}

/** "swap" counts as "classic" while the current market is not a spot market. */
export function effectivePreset(preset: TradeLayoutPreset, isSpotMarket: boolean): TradeLayoutPreset {
  return preset === 'swap' && !isSpotMarket ? 'classic' : preset;
}

export function isDockShown(showMarketDock: boolean | null, preset: TradeLayoutPreset): boolean {
  return showMarketDock ?? preset === 'marketFocused';
}

/** Whether order book and trades are separate panels. */
export function separateTrades(orderBookTradesLayout: OrderBookTradesLayout): boolean {
  return orderBookTradesLayout === 'stacked' || orderBookTradesLayout === 'large';
}

/** The storable form of an item: id, place, size and the optional height limits. */
export function storedItem(item: GridItem): GridItem {
  const out: GridItem = { i: item.i, x: item.x, y: item.y, w: item.w, h: item.h };
  if (item.minH !== undefined) out.minH = item.minH;
  if (item.maxH !== undefined) out.maxH = item.maxH;
  return out;
}

/**
 * The layouts to store: per width class its variant gets the active list (or the changed list of
 * one class), followed by the stored items of hidden panels absent from it, so that a hidden panel
 * keeps its last place.
 */
export function snapshotLayouts(input: GridInputs, changed?: { widthClass: WidthClass; items: readonly GridItem[] }): TradeLayouts {
  const result: TradeLayouts = {};
  for (const widthClass of WIDTH_CLASSES) {
    const variant = variantOf(widthClass, input.orderBookTradesLayout);
    const active = changed && changed.widthClass === widthClass ? changed.items : activeLayout(widthClass, input);
    const present = new Set(active.map((item) => item.i));
    const kept = (input.layouts[variant] ?? []).filter((item) => input.hiddenTradePanels.includes(item.i) && !present.has(item.i));
    result[variant] = [...active, ...kept].map(storedItem);
  }
  return result;
}

const sameItems = (stored: readonly GridItem[], builtIn: readonly GridItem[]) =>
  stored.length === builtIn.length &&
  builtIn.every((b) => stored.some((s) => s.i === b.i && s.x === b.x && s.y === b.y && s.w === b.w && s.h === b.h));

/** Whether the stored layouts are still those of a "classic" or "marketFocused" preset. */
export function matchesPreset(layouts: TradeLayouts, preset: 'classic' | 'marketFocused'): boolean {
  const docks = preset === 'classic' ? [false] : [false, true];
  return LAYOUT_VARIANTS.every((variant) => {
    const stored = layouts[variant];
    if (!stored || stored.length === 0) return true;
    const bases = [BUILT_IN[variant], EARLIER_BUILT_IN[variant]].filter((list) => list !== undefined).map((list) => normaliseItems(list));
    return bases.some((base) =>
      docks.some((dock) => [false, true].some((news) => sameItems(stored, applyNewsStrip(applyMarketDock(base, dock, VARIANT_CLASS[variant]), news)))),
    );
  });
}

/** The panels the edit menu offers, in their order. */
export function availablePanels(preset: TradeLayoutPreset, orderBookTradesLayout: OrderBookTradesLayout, hidden: readonly string[], desktopActive: readonly GridItem[]): TradePanelId[] {
  const swap = preset === 'swap';
  const list = BASE_PANELS.filter((id) => {
    if (id === 'OrderBook') return !swap;
    if (id === 'Trades') return separateTrades(orderBookTradesLayout) && !swap;
    return true;
  });
  if (swap || hidden.includes('StockDetails') || desktopActive.some((item) => item.i === 'StockDetails')) list.push('StockDetails');
  list.push('MarketDock', 'MarketNews');
  return list;
}

/** The stored `smallDesktop` and `desktop` lists with the tables' `minH` 6 and no `maxH`; null when nothing changes. */
export function repairTablesHeight(layouts: TradeLayouts): TradeLayouts | null {
  const small = layouts.smallDesktop;
  const desktop = layouts.desktop;
  if (!small || !desktop) return null;
  let changed = false;
  const fix = (items: GridItem[]) =>
    items.map((item) => {
      if (item.i !== 'UserPositionsAndOrderTables' || (item.minH === 6 && item.maxH === undefined)) return item;
      changed = true;
      const { maxH: _dropped, ...rest } = item;
      return { ...rest, minH: 6 };
    });
  const next = { ...layouts, smallDesktop: fix(small), desktop: fix(desktop) };
  return changed ? next : null;
}

/** The lowest row under a list (largest y + h; 0 when empty). */
export function layoutBottom(items: readonly GridItem[]): number {
  return items.reduce((bottom, item) => Math.max(bottom, item.y + item.h), 0);
}

/** Grid cell strides of the edit backdrop, in px. */
export function gridStrides(containerWidth: number): { col: number; row: number } {
  return { col: (containerWidth - GRID_MARGIN * (GRID_COLUMNS - 1)) / GRID_COLUMNS + GRID_MARGIN, row: GRID_ROW_HEIGHT + GRID_MARGIN };
}

export interface HandleCentre {
  corner: boolean;
  x: number;
  y: number;
}

export interface MagnetValues {
  mag: string;
  mx: string;
  my: string;
}

export const MAGNET_REACH_PX = 110;
export const MAGNET_PULL_PX = 56;

/** The magnet of each resize handle for a pointer: scale by distance, and a pull on the nearest corner under 56 px. */
export function handleMagnet(pointer: { x: number; y: number }, handles: readonly HandleCentre[]): MagnetValues[] {
  const distances = handles.map((h) => Math.hypot(pointer.x - h.x, pointer.y - h.y));
  let nearest = -1;
  handles.forEach((h, index) => {
    if (h.corner && (nearest < 0 || distances[index] < distances[nearest])) nearest = index;
  });
  return handles.map((h, index) => {
    const dist = distances[index];
    const mag = (1 + 0.9 * Math.max(0, 1 - dist / MAGNET_REACH_PX)).toFixed(3);
    if (index === nearest && dist < MAGNET_PULL_PX) {
      const pull = Math.min(0.92, Math.max(0, (MAGNET_PULL_PX - dist) / 17));
      return { mag, mx: `${((pointer.x - h.x) * pull).toFixed(1)}px`, my: `${((pointer.y - h.y) * pull).toFixed(1)}px` };
    }
    return { mag, mx: '0px', my: '0px' };
  });
}

/**
 * How much of a panel (in px) shows without scrolling the grid when the grid's scroll area is
 * `viewHeight` px high and scrolled to the top (0 when the layout has no such panel).
 */
export function panelHeightInView(items: readonly GridItem[], panel: string, viewHeight: number): number {
  const item = items.find((candidate) => candidate.i === panel);
  if (!item) return 0;
  const stride = GRID_ROW_HEIGHT + GRID_MARGIN;
  const top = item.y * stride;
  const bottom = top + item.h * stride - GRID_MARGIN;
  return Math.max(0, Math.min(bottom, viewHeight) - top);
}
