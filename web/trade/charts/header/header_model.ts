// What the chart header offers: section tabs by market kind, the timeframe bar's order, the layout
// menu rows and the chart-elements switches.
import { RESOLUTION_LABELS, SUPPORTED_RESOLUTIONS, type ChartResolution } from '../model/chart_ticker';

export type ChartSection = 'price' | 'funding' | 'details' | 'financials' | 'dividends' | 'depth';

export interface SectionContext {
  isSpot: boolean;
  isStock: boolean;
  isEtf: boolean;
  swapLayout: boolean;
}

/** The tabs shown for a market, in order. */
export function availableSections(c: SectionContext): ChartSection[] {
  const out: ChartSection[] = ['price'];
  if (!c.isSpot) out.push('funding');
  if (!c.swapLayout) {
    out.push('details');
    if (c.isStock) out.push('financials');
    if (c.isSpot && (c.isStock || c.isEtf)) out.push('dividends');
  }
  return out;
}

/** A section that became unavailable falls back to "price" (depth is a view of the price tab). */
export function effectiveSection(section: string, c: SectionContext): ChartSection {
  if (section === 'depth') return 'depth';
  return (availableSections(c) as string[]).includes(section) ? (section as ChartSection) : 'price';
}

/** The displayed timeframes in the order of the resolution list, unknown entries last. */
export function orderedTimeframes(displayed: readonly string[]): string[] {
  const known = SUPPORTED_RESOLUTIONS.filter((r) => displayed.includes(r));
  const unknown = displayed.filter((r) => !(SUPPORTED_RESOLUTIONS as readonly string[]).includes(r));
  return [...known, ...unknown];
}

/** The "More" button's text: the current resolution's label when it is not displayed. */
export function moreLabel(current: string, displayed: readonly string[], more: string): string {
  return displayed.includes(current) ? more : (RESOLUTION_LABELS[current as ChartResolution] ?? current);
}

export function toggleTimeframe(displayed: readonly string[], r: string): string[] {
  return displayed.includes(r) ? displayed.filter((x) => x !== r) : orderedTimeframes([...displayed, r]);
}

export const LAYOUT_ROWS: readonly (readonly [string, string][])[] = [
  [['s', 'Single']],
  [
    ['2h', '2H'],
    ['2v', '2V'],
  ],
  [
    ['3h', '3H'],
    ['3v', '3V'],
    ['2-1', '2-1'],
    ['3s', '3S'],
  ],
  [
    ['4h', '4H'],
    ['4v', '4V'],
    ['4s', '4S'],
    ['2-2', '4S-L'],
    ['4', '4'],
  ],
];

export const KLINE_STYLES: readonly [number, string][] = [
  [0, 'Bars'],
  [1, 'Candles'],
  [2, 'Line'],
  [3, 'Area'],
];

/** The built-in style menu's choice: any stored value other than 0 to 3 shows as Candles. */
export const klineStyleOf = (chartType: number): number => (chartType >= 0 && chartType <= 3 ? chartType : 1);

export interface ElementSwitch {
  setting: string;
  key: string;
  label: string;
  disabled?: boolean;
}

export interface ElementsContext {
  isSpot: boolean;
  canTrade: boolean;
  showPositionLine: boolean;
}

/** The chart-elements menu rows; without a tradable account only the display switches remain. */
export function chartElements(c: ElementsContext): ElementSwitch[] {
  const rows: ElementSwitch[] = [
    { setting: 'showQuickMarketOrder', key: 'showQuickMarketOrder', label: 'Quick Market Order' },
    { setting: 'showQuickLimitOrder', key: 'showQuickLimitOrder', label: 'Quick Limit Order' },
    { setting: 'buySellMarks', key: 'showBuySellMarks', label: 'Buy/Sell Marks' },
    { setting: 'orderLines', key: 'showOrderLines', label: 'Order Lines' },
  ];
  if (c.isSpot) {
    rows.push(
      { setting: 'classicChartLines', key: 'chartLineStyle', label: 'Classic Chart Lines' },
      { setting: 'rawPrices', key: 'showRawPrices', label: 'Raw Prices' },
      { setting: 'markPriceCandles', key: 'showMarkPriceCandles', label: 'Index Price Candles' },
    );
  } else {
    rows.push(
      { setting: 'positionLines', key: 'showPositionLine', label: 'Position Lines' },
      { setting: 'liquidationLine', key: 'showLiquidationLine', label: 'Liquidation Price Line', disabled: !c.showPositionLine },
      { setting: 'markPriceLine', key: 'showMarkPriceChartLine', label: 'Mark Price Line' },
      { setting: 'classicChartLines', key: 'chartLineStyle', label: 'Classic Chart Lines' },
      { setting: 'rawPrices', key: 'showRawPrices', label: 'Raw Prices' },
      { setting: 'markPriceCandles', key: 'showMarkPriceCandles', label: 'Mark Price Candles' },
    );
  }
  if (c.canTrade) return rows;
  const kept = new Set(['positionLines', 'orderLines', 'liquidationLine', 'classicChartLines', 'markPriceLine', 'rawPrices', 'markPriceCandles']);
  return rows.filter((r) => kept.has(r.setting));
}

/** Screenshot file name: "quarvel-chart-" + epoch ms + ".png". */
export const screenshotFileName = (nowMs: number): string => `quarvel-chart-${nowMs}.png`;
