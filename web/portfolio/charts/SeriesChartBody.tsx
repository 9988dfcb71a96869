// The body of a line chart over a day series: a skeleton while it loads, the first-day text when
// there is nothing yet, else the chart itself filling its box.
import { ChartSkeleton } from '../../ui/components/chart_skeleton';
import { tr } from '../../ui/i18n';
import { ReactEChartsCore, echarts, SVG_OPTS } from '../../ui/charts/echarts';

export function SeriesChartBody(props: { pending: boolean; empty: boolean; option: object; chartTestId: string; emptyTestId: string }) {
  if (props.pending) return <ChartSkeleton kind="line" />;
  if (props.empty) {
    return (
      <p className="p-6 text-center text-sm text-muted" data-testid={props.emptyTestId}>
        {tr('generic_first_day_no_data', 'The history starts after the first full day.')}
      </p>
    );
  }
  return (
    <div data-testid={props.chartTestId} className="h-full w-full">
      <ReactEChartsCore echarts={echarts} option={props.option} notMerge opts={SVG_OPTS} style={{ height: '100%', width: '100%' }} />
    </div>
  );
}
SeriesChartBody.displayName = 'SeriesChartBody';
