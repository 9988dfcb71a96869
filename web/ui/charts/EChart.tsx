// An ECharts chart whose charting code is fetched the first time one is drawn: the pages that
// show none never load it. While it loads, only the chart's own box waits, empty and of its size.
import { lazy, Suspense } from 'react';
import type { EChartProps } from './echarts_view';

const EChartView = lazy(() => import('./echarts_view'));

export function EChart(props: EChartProps) {
  return (
    <Suspense fallback={<div style={props.style} data-testid="echart-loading" />}>
      <EChartView {...props} />
    </Suspense>
  );
}
