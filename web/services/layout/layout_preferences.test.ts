import { describe, expect, it } from 'vitest';
import {
  configurableColumns,
  createLayoutPreferencesStore,
  defaultLayoutPreferences,
  LAYOUT_PREFERENCES_STORAGE_KEY,
  syncedColumnVisibility,
  syncTableColumns,
} from './layout_preferences';
import { builtInLayouts, builtInStoredLayouts } from './trade_layouts';

function memoryStorage(initial?: unknown) {
  const data = new Map<string, string>();
  if (initial !== undefined) data.set(LAYOUT_PREFERENCES_STORAGE_KEY, typeof initial === 'string' ? initial : JSON.stringify(initial));
  return {
    data,
    getItem: (key: string) => data.get(key) ?? null,
    setItem: (key: string, value: string) => void data.set(key, value),
  };
}

function load(stored: unknown) {
  const storage = memoryStorage(stored);
  const store = createLayoutPreferencesStore(() => storage);
  store.getState().loadLayoutPreferences();
  return { prefs: store.getState().layoutPreferences, store, storage };
}

const widerOrderBook = () => {
  const layouts = builtInLayouts();
  layouts.desktop = layouts.desktop.map((item) => (item.i === 'OrderBook' ? { ...item, w: item.w + 1 } : item));
  return layouts;
};

describe('loading the layout record', () => {
  it('falls back key by key and drops unknown keys', () => {
    const { prefs } = load({ theme: 'blue', showFooter: false, chartType: 'x', binaryOptionsOrderNotional: '12.5', stray: 1 });
    expect(prefs).toEqual({ ...defaultLayoutPreferences(), showFooter: false, binaryOptionsOrderNotional: '12.5' });
  });

  it.each([
    ['not JSON', '{oops'],
    ['not an object', '[1,2]'],
    ['null', 'null'],
  ])('gives the full default record for a document that is %s', (_, text) => {
    expect(load(text).prefs).toEqual(defaultLayoutPreferences());
  });

  it.each([
    ['a missing x', { i: 'OrderBook', y: 0, w: 6, h: 17 }],
    ['a numeric id', { i: 7, x: 0, y: 0, w: 6, h: 17 }],
    ['a NaN width (null in JSON)', { i: 'OrderBook', x: 0, y: 0, w: null, h: 17 }],
    ['a negative row', { i: 'OrderBook', x: 0, y: -1, w: 6, h: 17 }],
    ['a zero height', { i: 'OrderBook', x: 0, y: 0, w: 6, h: 0 }],
  ])('replaces all layouts by the built-ins for an item with %s', (_, bad) => {
    const layouts = { ...builtInLayouts(), wideDesktop: [bad] };
    const { prefs } = load({ desktopTradeViewLayoutsV3: layouts, tradeLayoutPreset: 'custom' });
    expect(prefs.desktopTradeViewLayoutsV3).toEqual(builtInStoredLayouts());
    expect(prefs.tradeLayoutPreset).toBe('custom');
  });

  it('keeps stored items without their extra fields', () => {
    const { prefs } = load({ desktopTradeViewLayoutsV3: { desktop: [{ i: 'OrderBook', x: 1, y: 2, w: 3, h: 6, minW: 2, moved: true, maxH: 9 }] } });
    expect(prefs.desktopTradeViewLayoutsV3).toEqual({ desktop: [{ i: 'OrderBook', x: 1, y: 2, w: 3, h: 6, maxH: 9 }] });
  });

  it('takes the default columns when a table id is unknown, and fills tables that are missing', () => {
    const columns = { positions: { size: { label: 'Size', visible: false } } };
    expect(load({ visibleTableColumns: { ...columns, nope: {} } }).prefs.visibleTableColumns).toEqual(defaultLayoutPreferences().visibleTableColumns);
    const kept = load({ visibleTableColumns: columns }).prefs.visibleTableColumns;
    expect(kept.positions).toEqual(columns.positions);
    expect(kept.assets).toEqual({});
  });

  it.each([
    ['classic, order book one column wider', { tradeLayoutPreset: 'classic', desktopTradeViewLayoutsV3: widerOrderBook() }, 'custom', false],
    ['marketFocused, order book one column wider', { tradeLayoutPreset: 'marketFocused', desktopTradeViewLayoutsV3: widerOrderBook() }, 'custom', true],
    ['classic, built-in layouts', { tradeLayoutPreset: 'classic', desktopTradeViewLayoutsV3: builtInLayouts() }, 'classic', null],
    ['classic, a stored dock and strip of its own', { tradeLayoutPreset: 'classic', showMarketDock: true, desktopTradeViewLayoutsV3: builtInLayouts() }, 'classic', true],
  ])('preset repair: %s', (_, stored, preset, dock) => {
    const { prefs } = load(stored);
    expect(prefs.tradeLayoutPreset).toBe(preset);
    expect(prefs.showMarketDock).toBe(dock);
  });

  it('matches a marketFocused record whose layouts carry the dock and the news strip', async () => {
    const { activeLayouts } = await import('./trade_layouts');
    const docked = activeLayouts({ layouts: {}, preset: 'marketFocused', orderBookTradesLayout: 'tab', showDock: true, showMarketNews: true, hiddenTradePanels: [] });
    const { prefs } = load({ tradeLayoutPreset: 'marketFocused', desktopTradeViewLayoutsV3: { desktop: docked.desktop, wideDesktop: docked.wideDesktop } });
    expect(prefs.tradeLayoutPreset).toBe('marketFocused');
  });
});

describe('writing the layout record', () => {
  it('writes the whole record, and still changes it in memory when storage fails', () => {
    const { store, storage } = load({});
    store.getState().setLayoutPreference('theme', 'light');
    expect(JSON.parse(storage.data.get(LAYOUT_PREFERENCES_STORAGE_KEY)!)).toEqual({ ...defaultLayoutPreferences(), theme: 'light' });
    const broken = createLayoutPreferencesStore(() => ({ getItem: () => null, setItem: () => { throw new Error('quota'); } }));
    broken.getState().setLayoutPreference('showFooter', false);
    expect(broken.getState().layoutPreferences.showFooter).toBe(false);
  });
});

describe('column visibility', () => {
  const columns = [
    { id: 'symbol', header: 'Market', meta: { locked: true } },
    { id: 'size', header: 'Size' },
    { id: 'pnl', header: () => 'x', meta: { label: 'PnL' } },
    { id: 'icon', header: () => 'x' },
    { header: 'No id' },
  ];

  it('lists columns with an id, not locked, with a label', () => {
    expect(configurableColumns(columns)).toEqual([
      { id: 'size', label: 'Size' },
      { id: 'pnl', label: 'PnL' },
    ]);
  });

  it('keeps stored visibility, shows new columns, takes current labels, and replaces only on a difference', () => {
    const listed = configurableColumns(columns);
    const stored = { pnl: { label: 'Old', visible: false }, gone: { label: 'Gone', visible: true } };
    expect(syncedColumnVisibility(stored, listed)).toEqual({ size: { label: 'Size', visible: true }, pnl: { label: 'PnL', visible: false } });
    const same = { size: { label: 'Size', visible: true }, pnl: { label: 'PnL', visible: false } };
    expect(syncedColumnVisibility(same, listed)).toBe(same);
    const reordered = { pnl: { label: 'PnL', visible: false }, size: { label: 'Size', visible: true } };
    expect(syncedColumnVisibility(reordered, listed)).not.toBe(reordered);
  });

  it('writes the record only when a table entry changed', () => {
    const { store, storage } = load({});
    syncTableColumns('positions', columns, store);
    const first = storage.data.get(LAYOUT_PREFERENCES_STORAGE_KEY);
    expect(store.getState().layoutPreferences.visibleTableColumns.positions.size).toEqual({ label: 'Size', visible: true });
    storage.data.delete(LAYOUT_PREFERENCES_STORAGE_KEY);
    syncTableColumns('positions', columns, store);
    expect(storage.data.has(LAYOUT_PREFERENCES_STORAGE_KEY)).toBe(false);
    expect(first).toBeTruthy();
  });
});
