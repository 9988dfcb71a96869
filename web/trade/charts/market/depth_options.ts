// The depth chart's ECharts options: a step line per side with a fading fill, prices at the ends
// and the mid, depth on the right.
import type { ChartPalette } from '../../../ui/tokens/palettes';
import { depthRange, type DepthChartData } from '../model/depth_data';

export interface DepthFormat {
  price: (p: number) => string;
  size: (s: number) => string;
  compactSize: (s: number) => string;
  t: (key: string) => string;
  baseSymbol: string;
}

const fade = (color: string) => ({
  type: 'linear',
  x: 0,
  y: 0,
  x2: 0,
  y2: 1,
  colorStops: [
    { offset: 0, color: `${color.slice(0, 7)}38` },
    { offset: 1, color: `${color.slice(0, 7)}00` },
  ],
});

export function depthOptions(d: DepthChartData, p: ChartPalette, f: DepthFormat) {
  const mid = d.midPriceIndex >= 0 ? d.prices[d.midPriceIndex] : undefined;
  const last = d.prices.length - 1;
  return {
    animation: false,
    grid: { left: 4, right: 48, top: 10, bottom: 22 },
    xAxis: {
      type: 'category',
      data: d.prices,
      boundaryGap: false,
      axisLine: { lineStyle: { color: p.grid } },
      axisTick: { show: false },
      axisLabel: {
        fontSize: 9,
        color: p.text,
        interval: (index: number) => index === 0 || index === last || index === d.midPriceIndex,
        formatter: (value: string) => f.price(Number(value)),
      },
    },
    yAxis: {
      type: 'value',
      position: 'right',
      min: 0,
      max: d.maxDepth || 1,
      interval: (d.maxDepth || 1) / 4,
      splitLine: { lineStyle: { type: 'dashed', color: p.grid } },
      axisLabel: { fontSize: 9, color: p.text, formatter: (v: number) => (v === 0 ? '' : f.compactSize(v)) },
    },
    tooltip: {
      trigger: 'axis',
      backgroundColor: p.crosshairBg,
      borderWidth: 0,
      textStyle: { color: p.inkText, fontSize: 11 },
      formatter: (items: { dataIndex: number; seriesIndex: number; value: number | null }[]) => {
        const item = items.find((i) => i.value !== null && i.value !== undefined);
        if (!item || mid === undefined) return '';
        const price = d.prices[item.dataIndex];
        const size = item.value as number;
        const bid = item.seriesIndex === 0;
        const color = bid ? p.up : p.down;
        return [
          `${f.t('price')}: ${bid ? '≤ ' : '≥ '}${f.price(price)}`,
          `${f.t('total_size')}: <span style="color:${color}">${f.size(size)} ${f.baseSymbol}</span>`,
          `${f.t('total_cost')}: ${(price * size).toFixed(2)}`,
          `${f.t('range')}: ${depthRange(price, mid)}`,
        ].join('<br/>');
      },
    },
    series: [
      { name: 'bids', type: 'line', step: 'start', symbol: 'none', data: d.bidsDepth, lineStyle: { width: 1.25, color: p.depthBuy }, areaStyle: { color: fade(p.depthBuy) }, connectNulls: false },
      { name: 'asks', type: 'line', step: 'end', symbol: 'none', data: d.asksDepth, lineStyle: { width: 1.25, color: p.depthSell }, areaStyle: { color: fade(p.depthSell) }, connectNulls: false },
    ],
  };
}
