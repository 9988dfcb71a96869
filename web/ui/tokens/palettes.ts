// Colours that canvas- and SVG-drawn charts read in script, per theme.
export type Theme = 'dark' | 'light';

/** The theme on the document element; anything but "light" counts as dark. */
export function currentTheme(): Theme {
  if (typeof document === 'undefined') return 'dark';
  return document.documentElement.getAttribute('data-theme') === 'light' ? 'light' : 'dark';
}

export interface ChartPalette {
  paneBg: string;
  text: string;
  tick: string;
  inkText: string;
  grid: string;
  neutral: string;
  axis: string;
  crosshairBg: string;
  overlay: string;
  up: string;
  upStrong: string;
  down: string;
  line: string;
  accent: string;
  warn: string;
  depthBuy: string;
  depthSell: string;
  markerFill: string;
  markerBuyBorder: string;
  markerSellBorder: string;
}

const CHART_PALETTES: Readonly<Record<Theme, Readonly<ChartPalette>>> = {
  dark: {
    paneBg: '#121218', text: '#A9ABAE', tick: '#F3F3F373', inkText: '#F3F3F3', grid: '#FFFFFF12',
    neutral: '#828285', axis: '#737478', crosshairBg: '#2B2B30', overlay: '#17171D',
    up: '#1DEA99', upStrong: '#1AD289', down: '#F05562', line: '#BFCEFF', accent: '#5E85FF', warn: '#FFBF03',
    depthBuy: '#1DEA99', depthSell: '#F05562', markerFill: '#F3F3F3', markerBuyBorder: '#5E85FF', markerSellBorder: '#B5D534',
  },
  light: {
    paneBg: '#F8F8F9', text: '#3C3F44', tick: '#181A1D73', inkText: '#181A1D', grid: '#00000012',
    neutral: '#5C5F63', axis: '#74777C', crosshairBg: '#E6E7EB', overlay: '#F9F9FA',
    up: '#047238', upStrong: '#047238', down: '#DE0132', line: '#5E85FF', accent: '#5E85FF', warn: '#BC8400',
    depthBuy: '#1BD289', depthSell: '#FF384F', markerFill: '#F3F3F3', markerBuyBorder: '#5E85FF', markerSellBorder: '#B5D534',
  },
};

export interface CandleCanvasColors {
  canvas: string;
  buy: string;
  sell: string;
}

const CANDLE_CANVAS: Readonly<Record<Theme, Readonly<CandleCanvasColors>>> = {
  dark: { canvas: '#06060C', buy: '#3CFFB2', sell: '#FF0040' },
  light: { canvas: '#FFFFFF', buy: '#1DEA99', sell: '#FF1144' },
};

export interface StatisticsPalette {
  grid: string;
  accent: string;
  accentHover: string;
  up: string;
  upHover: string;
  down: string;
  downHover: string;
  warn: string;
  warnHover: string;
  partnerAccent: string;
  partnerUp: string;
  partnerDown: string;
  partnerSeries: readonly string[];
  otherPartners: string;
  cumulative: string;
  textStrong: string;
  textMuted: string;
  textSubtle: string;
  axisText: string;
  panelBg: string;
  tooltipBg: string;
  axisLabelBg: string;
}

const PARTNER_SERIES = ['#A0CBE8', '#59A14F', '#EDC948', '#B07AA1', '#8CD17D', '#4E79A7', '#FF9DA7', '#9C755F', '#FFBE7D', '#D37295'] as const;

function statisticsPaletteOf(theme: Theme): StatisticsPalette {
  const chart = CHART_PALETTES[theme];
  const dark = theme === 'dark';
  // the hover colours are the plain ones at full opacity; resting colours carry 85 % (D9)
  const accent = dark ? '#BFCEFF' : '#5E85FF';
  const up = dark ? '#1DEA99' : '#007239';
  const down = dark ? '#F05562' : '#DE0031';
  const warn = dark ? '#FFBF03' : '#BC8400';
  return {
    grid: chart.grid,
    accent: `${accent}D9`, accentHover: accent,
    up: `${up}D9`, upHover: up,
    down: `${down}D9`, downHover: down,
    warn: `${warn}D9`, warnHover: warn,
    partnerAccent: dark ? '#8A98C7' : '#2A46BA',
    partnerUp: dark ? '#00B265' : '#003901',
    partnerDown: dark ? '#B30F32' : '#950000',
    partnerSeries: PARTNER_SERIES,
    otherPartners: '#BAB0AC',
    cumulative: dark ? '#F3F3F380' : '#181A1D80',
    textStrong: chart.inkText,
    textMuted: chart.text,
    textSubtle: chart.tick,
    axisText: chart.axis,
    panelBg: chart.paneBg,
    tooltipBg: chart.overlay,
    axisLabelBg: chart.crosshairBg,
  };
}

const STATISTICS: Readonly<Record<Theme, Readonly<StatisticsPalette>>> = {
  dark: statisticsPaletteOf('dark'),
  light: statisticsPaletteOf('light'),
};

export const chartPalette = (theme: Theme = currentTheme()): Readonly<ChartPalette> => CHART_PALETTES[theme];
export const candleCanvasColors = (theme: Theme = currentTheme()): Readonly<CandleCanvasColors> => CANDLE_CANVAS[theme];
export const statisticsPalette = (theme: Theme = currentTheme()): Readonly<StatisticsPalette> => STATISTICS[theme];

/**
 * "#abc" or "#aabbcc" (the "#" optional) and an opacity -> "rgba(r, g, b, opacity)".
 * Anything else is refused: a chart handed a garbled colour should fail where it was made.
 */
export function hexToRgba(hex: string, opacity: number): string {
  const digits = hex.trim().replace(/^#/, '');
  if (!/^([0-9a-f]{3}|[0-9a-f]{6})$/i.test(digits)) throw new RangeError(`not a 3- or 6-digit hexadecimal colour: ${hex}`);
  const full = digits.length === 3 ? [...digits].map((c) => c + c).join('') : digits;
  const r = parseInt(full.slice(0, 2), 16);
  const g = parseInt(full.slice(2, 4), 16);
  const b = parseInt(full.slice(4, 6), 16);
  return `rgba(${r}, ${g}, ${b}, ${opacity})`;
}
