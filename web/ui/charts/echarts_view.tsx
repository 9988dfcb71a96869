// The chart element over the app's ECharts set-up; loaded by EChart with its first use.
import type { ComponentProps, CSSProperties } from 'react';
import { echarts, ReactEChartsCore, SVG_OPTS } from './echarts';

export interface EChartProps {
  option: ComponentProps<typeof ReactEChartsCore>['option'];
  notMerge?: boolean;
  style?: CSSProperties;
}

export default function EChartView(props: EChartProps) {
  return <ReactEChartsCore echarts={echarts} opts={SVG_OPTS} {...props} />;
}
