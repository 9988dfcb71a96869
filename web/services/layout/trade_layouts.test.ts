import { describe, expect, it } from 'vitest';
import { ACCOUNT_TABLE_ROW_HEIGHT } from '../../ui/table/column_meta';
import { defaultLayoutPreferences, type LayoutPreferences } from './layout_preferences';
import { gridInputs, isPanelShownIn, withPanelShown, withPreset, withCommittedLayouts } from '../../trade/page/trade_grid';
import {
  activeLayout,
  availablePanels,
  builtInLayouts,
  gridStrides,
  handleMagnet,
  LAYOUT_VARIANTS,
  matchesPreset,
  panelHeightInView,
  repairTablesHeight,
  VARIANT_CLASS,
  snapshotLayouts,
  widthClassOf,
  type GridInputs,
  type GridItem,
} from './trade_layouts';

const input = (fields: Partial<GridInputs> = {}): GridInputs => ({
  layouts: {},
  preset: 'classic',
  orderBookTradesLayout: 'tab',
  showDock: false,
  showMarketNews: false,
  hiddenTradePanels: [],
  ...fields,
});

const byId = (items: readonly GridItem[]) => Object.fromEntries(items.map((item) => [item.i, item]));
const place = (item: GridItem | undefined) => item && [item.x, item.y, item.w, item.h];

describe('width classes', () => {
  it.each([
    [800, 'smallDesktop'],
    [1259, 'smallDesktop'],
    [1260, 'desktop'],
    [1879, 'desktop'],
    [1880, 'wideDesktop'],
  ])('a %i px container uses %s', (width, widthClass) => {
    expect(widthClassOf(width)).toBe(widthClass);
  });
});

describe('active layout', () => {
  it('picks the variant by width class and order book arrangement', () => {
    expect(activeLayout('desktop', input({ orderBookTradesLayout: 'large' })).map((i) => i.i)).toContain('Trades');
    expect(place(byId(activeLayout('smallDesktop', input({ orderBookTradesLayout: 'stacked' }))).Trades)).toEqual([12, 8, 8, 7]);
    expect(place(byId(activeLayout('wideDesktop', input())).OrderBook)).toEqual([18, 0, 5, 20]);
  });

  it('recomputes minW of stored items and caps minH of the chart', () => {
    const layouts = { desktop: [{ i: 'TvAndCharts', x: 0, y: 0, w: 5, h: 10, minH: 9 }, { i: 'Mystery', x: 5, y: 0, w: 3, h: 3 }, { i: 'OrderBook', x: 8, y: 0, w: 6, h: 6, minH: 7 }] };
    const items = byId(activeLayout('desktop', input({ preset: 'custom', layouts })));
    expect([items.TvAndCharts.minW, items.TvAndCharts.minH]).toEqual([5, 6]);
    expect([items.Mystery.minW, items.Mystery.minH]).toEqual([1, 1]);
    expect([items.OrderBook.minW, items.OrderBook.minH]).toEqual([1, 7]);
  });

  it('puts the dock beside a 6-column chart, leaving the chart 1 column wide with minW 1', () => {
    const layouts = {
      desktop: [
        { i: 'Favorites', x: 0, y: 0, w: 6, h: 1 },
        { i: 'TvAndCharts', x: 0, y: 1, w: 6, h: 16 },
        { i: 'OrderBook', x: 6, y: 0, w: 16, h: 17 },
      ],
    };
    const items = activeLayout('desktop', input({ preset: 'custom', layouts, showDock: true }));
    expect(items[0]).toEqual({ i: 'MarketDock', x: 0, y: 0, w: 6, h: 17, minW: 4, minH: 6 });
    expect(byId(items).TvAndCharts).toMatchObject({ x: 6, w: 1, minW: 1 });
  });

  it('gives the dock width back when a stored dock is to be hidden', () => {
    const docked = activeLayout('wideDesktop', input({ showDock: true }));
    expect(byId(docked).MarketDock.w).toBe(5);
    const undocked = byId(activeLayout('wideDesktop', input({ preset: 'custom', layouts: { wideDesktop: docked } })));
    expect(undocked.MarketDock).toBeUndefined();
    expect(place(undocked.TvAndCharts)).toEqual([0, 1, 18, 19]);
    expect(undocked.TvAndCharts.minW).toBe(8);
  });

  it('moves every panel one row down under the news strip, and back up without it', () => {
    const plain = activeLayout('desktop', input());
    const withNews = activeLayout('desktop', input({ showMarketNews: true }));
    expect(withNews[0]).toEqual({ i: 'MarketNews', x: 0, y: 0, w: 28, h: 1, minW: 8, minH: 1 });
    for (const item of plain) expect(byId(withNews)[item.i].y).toBe(item.y + 1);
    const stored = activeLayout('desktop', input({ preset: 'custom', layouts: { desktop: withNews } }));
    expect(stored.map(place)).toEqual(plain.map(place));
  });

  it.each([
    ['wideDesktop', 14, 7, 7, 20, 15],
    ['desktop', 12, 8, 8, 15, 13],
    ['smallDesktop', 12, 8, 8, 15, 13],
  ] as const)('arranges "swap" on %s with chart %i, details %i, order entry %i', (widthClass, a, o, s, c, l) => {
    const items = byId(activeLayout(widthClass, input({ preset: 'swap', showMarketNews: true })));
    expect(Object.keys(items).sort()).toEqual(['AccountOverview', 'Favorites', 'MarketNews', 'PlaceOrder', 'StockDetails', 'TvAndCharts', 'UserPositionsAndOrderTables']);
    expect(place(items.Favorites)).toEqual([0, 1, a + o, 1]);
    expect(place(items.TvAndCharts)).toEqual([0, 2, a, c - 1]);
    expect(place(items.StockDetails)).toEqual([a, 2, o, c - 1]);
    expect(place(items.PlaceOrder)).toEqual([a + o, 1, s, c]);
    expect(place(items.UserPositionsAndOrderTables)).toEqual([0, 1 + c, a + o, l]);
    expect(place(items.AccountOverview)).toEqual([a + o, 1 + c, s, l]);
  });

  it('shows "swap" as "classic" on a perpetual market', () => {
    const prefs = { ...defaultLayoutPreferences(), tradeLayoutPreset: 'swap' as const };
    expect(activeLayout('desktop', gridInputs(prefs, false))).toEqual(activeLayout('desktop', input()));
    expect(activeLayout('desktop', gridInputs(prefs, true)).map((i) => i.i)).toContain('StockDetails');
  });

  it('removes hidden panels', () => {
    expect(activeLayout('desktop', input({ hiddenTradePanels: ['OrderBook'] })).map((i) => i.i)).not.toContain('OrderBook');
  });
});

describe('panels and commits', () => {
  const prefsWith = (fields: Partial<LayoutPreferences>): LayoutPreferences => ({ ...defaultLayoutPreferences(), ...fields });

  it('returns a hidden panel to its last place after the layout changed', () => {
    let prefs = withPanelShown(prefsWith({}), false, 'OrderBook', false);
    expect(prefs.tradeLayoutPreset).toBe('custom');
    expect(prefs.showMarketDock).toBe(false);
    expect(isPanelShownIn(prefs, false, 'OrderBook')).toBe(false);
    // a drag on the desktop grid: the chart grows into the order book's columns
    const inputs = gridInputs(prefs, false);
    const changed = activeLayout('desktop', inputs).map((item) => (item.i === 'TvAndCharts' ? { ...item, w: 20 } : item));
    prefs = withCommittedLayouts(prefs, false, snapshotLayouts(inputs, { widthClass: 'desktop', items: changed }));
    prefs = withPanelShown(prefs, false, 'OrderBook', true);
    const desktop = byId(activeLayout('desktop', gridInputs(prefs, false)));
    expect(place(desktop.OrderBook)).toEqual([16, 0, 6, 15]);
    expect(desktop.TvAndCharts.w).toBe(20);
  });

  it('appends a panel that was never placed at the bottom of each current variant', () => {
    const prefs = withPanelShown(prefsWith({}), false, 'Trades', true);
    expect(place(byId(prefs.desktopTradeViewLayoutsV3.desktop!).Trades)).toEqual([0, 28, 6, 15]);
    expect(place(byId(prefs.desktopTradeViewLayoutsV3.wideDesktop!).Trades)).toEqual([0, 35, 6, 15]);
  });

  it('toggles the strip without a commit and the dock through its switch', () => {
    const news = withPanelShown(prefsWith({}), false, 'MarketNews', true);
    expect([news.showMarketNews, news.tradeLayoutPreset]).toEqual([true, 'classic']);
    const dock = withPanelShown(prefsWith({}), false, 'MarketDock', true);
    expect([dock.showMarketDock, dock.tradeLayoutPreset]).toEqual([true, 'custom']);
  });

  it('resets everything the grid arranges when a preset is chosen', () => {
    const custom = prefsWith({ tradeLayoutPreset: 'custom', hiddenTradePanels: ['Trades'], showMarketDock: true, sortedSpotInfoItems: ['x'], desktopTradeViewLayoutsV3: { desktop: [] } });
    expect(withPreset(custom, 'marketFocused')).toEqual(prefsWith({ tradeLayoutPreset: 'marketFocused' }));
  });

  it('lists the available panels for the preset and arrangement', () => {
    const desktop = activeLayout('desktop', input());
    expect(availablePanels('classic', 'tab', [], desktop)).toEqual(['Favorites', 'TvAndCharts', 'OrderBook', 'PlaceOrder', 'AccountOverview', 'UserPositionsAndOrderTables', 'MarketDock', 'MarketNews']);
    expect(availablePanels('custom', 'stacked', ['StockDetails'], desktop)).toEqual(['Favorites', 'TvAndCharts', 'OrderBook', 'Trades', 'PlaceOrder', 'AccountOverview', 'UserPositionsAndOrderTables', 'StockDetails', 'MarketDock', 'MarketNews']);
    expect(availablePanels('swap', 'large', [], desktop)).toEqual(['Favorites', 'TvAndCharts', 'PlaceOrder', 'AccountOverview', 'UserPositionsAndOrderTables', 'StockDetails', 'MarketDock', 'MarketNews']);
  });

  it('repairs the tables height only when both lists exist and something differs', () => {
    const layouts = builtInLayouts();
    expect(repairTablesHeight(layouts)).toBeNull();
    layouts.desktop = layouts.desktop.map((item) => (item.i === 'UserPositionsAndOrderTables' ? { ...item, minH: 3, maxH: 12 } : item));
    const fixed = repairTablesHeight(layouts)!;
    expect(byId(fixed.desktop!).UserPositionsAndOrderTables).toEqual({ i: 'UserPositionsAndOrderTables', x: 0, y: 15, w: 22, h: 13, minW: 8, minH: 6 });
    expect(repairTablesHeight({ desktop: layouts.desktop })).toBeNull();
  });
});

describe('room for the tables', () => {
  // tab bar, header row and five account-table rows
  const fiveRows = 36 + 32 + 5 * ACCOUNT_TABLE_ROW_HEIGHT;
  // the grid's scroll area: the window less the top bar with the banner (76 px) and the footer (32 px)
  const scrollArea = (windowHeight: number) => windowHeight - 76 - 32;
  const windowHeight = { smallDesktop: 900, desktop: 900, wideDesktop: 1080 } as const;

  it.each(LAYOUT_VARIANTS.map((variant) => [variant]))('the built-in %s layout shows five table rows without scrolling', (variant) => {
    const items = builtInLayouts()[variant];
    expect(panelHeightInView(items, 'UserPositionsAndOrderTables', scrollArea(windowHeight[VARIANT_CLASS[variant]]))).toBeGreaterThanOrEqual(fiveRows);
  });

  it('measures the part of a panel above the fold', () => {
    const items: GridItem[] = [{ i: 'P', x: 0, y: 17, w: 22, h: 11 }];
    // 17 rows of 36 px above it: at a 792 px scroll area 180 px show, scrolled fully into view 392
    expect(panelHeightInView(items, 'P', 792)).toBe(180);
    expect(panelHeightInView(items, 'P', 2000)).toBe(11 * 36 - 4);
    expect(panelHeightInView(items, 'P', 500)).toBe(0);
    expect(panelHeightInView(items, 'Q', 792)).toBe(0);
  });

  it('a record still holding the earlier built-in lists counts as its preset', () => {
    const earlier = builtInLayouts();
    earlier.desktop = earlier.desktop.map((item) =>
      item.i === 'UserPositionsAndOrderTables' || item.i === 'AccountOverview' ? { ...item, y: 17, h: 11 } : item.i === 'TvAndCharts' ? { ...item, h: 16 } : item.i === 'Favorites' ? item : { ...item, h: 17 },
    );
    expect(matchesPreset({ desktop: earlier.desktop }, 'classic')).toBe(true);
    expect(matchesPreset({ desktop: builtInLayouts().desktop }, 'classic')).toBe(true);
    // an edit of the user's own is not mistaken for either
    expect(matchesPreset({ desktop: earlier.desktop.map((item) => (item.i === 'TvAndCharts' ? { ...item, h: 15 } : item)) }, 'classic')).toBe(false);
  });
});

describe('edit mode geometry', () => {
  it('sizes the backdrop strides from the container width', () => {
    expect(gridStrides(1600)).toEqual({ col: (1600 - 4 * 27) / 28 + 4, row: 36 });
  });

  it.each([
    ['far away', { x: 300, y: 0 }, { mag: '1.000', mx: '0px', my: '0px' }],
    ['within reach, outside the pull', { x: 100, y: 0 }, { mag: '1.082', mx: '0px', my: '0px' }],
    ['close to the corner', { x: 30, y: 40 }, { mag: '1.491', mx: '10.6px', my: '14.1px' }],
  ])('magnet of a corner handle with the pointer %s', (_, pointer, expected) => {
    const [corner, edge] = handleMagnet(pointer, [
      { corner: true, x: 0, y: 0 },
      { corner: false, x: 0, y: 200 },
    ]);
    expect(corner).toEqual(expected);
    expect([edge.mx, edge.my]).toEqual(['0px', '0px']);
  });

  it('pulls only the nearest corner', () => {
    const [a, b] = handleMagnet({ x: 10, y: 0 }, [
      { corner: true, x: 0, y: 0 },
      { corner: true, x: 30, y: 0 },
    ]);
    expect(a.mx).not.toBe('0px');
    expect(b.mx).toBe('0px');
  });
});
