// ECharts drawn in SVG, set up once with every piece the app's charts use (the statistics, portfolio,
// profile, pool and market charts).
import { BarChart, LineChart, ScatterChart } from 'echarts/charts';
import { DataZoomInsideComponent, GridComponent, LegendComponent, MarkLineComponent, TooltipComponent } from 'echarts/components';
import * as echarts from 'echarts/core';
import { SVGRenderer } from 'echarts/renderers';
import ReactEChartsCore from 'echarts-for-react/esm/core';

echarts.use([LineChart, BarChart, ScatterChart, GridComponent, TooltipComponent, DataZoomInsideComponent, MarkLineComponent, LegendComponent, SVGRenderer]);

export { echarts, ReactEChartsCore };
export const SVG_OPTS = { renderer: 'svg' as const };
