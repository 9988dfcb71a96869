// The charts panel: tab pills, type and period selectors, the chart (or its skeleton and empty
// states) and the PnL calendar.
import { useEffect, useMemo, useState } from 'react';
import { isPartnerEdition } from '../core/editions/edition';
import { Analytics, Events } from '../services/analytics';
import { PillTabs } from '../ui/components/PillTabs';
import { Button } from '../ui/components/Button';
import { ChartSkeleton } from '../ui/components/chart_skeleton';
import { ChartEmptyState, gateReasonOf, isGateReason } from '../ui/components/gates';
import { chartPalette, currentTheme, type Theme } from '../ui/tokens/palettes';
import { tr } from '../ui/i18n';
import { CHART_TABS, chartSeries, type ChartTab } from './model/series';
import { statTypes } from './model/stats';
import type { StatType } from './model/records';
import { useAccountPnl, useDateSelection, usePortfolioAccount, useQueryRange } from './hooks';
import { chartOption } from './charts/chart_option';
import { ReactEChartsCore, echarts, SVG_OPTS } from '../ui/charts/echarts';
import { PeriodPicker, TypePicker } from './PeriodPicker';
import { PnlCalendarDialog } from './CalendarDialog';

const TAB_TITLES: Record<ChartTab, [string, string]> = {
  balance: ['equity', 'Equity'],
  cumulative_pnl: ['cumulative_pnl', 'Cumulative PnL'],
  pnl: ['pnl', 'PnL'],
  return_percentage: ['return_percentage', 'Return'],
  equity_breakdown: ['equity_breakdown', 'Equity breakdown'],
};

/** The theme on the document, followed as it changes. */
export function useDocumentTheme(): Theme {
  const [theme, setTheme] = useState<Theme>(currentTheme);
  useEffect(() => {
    if (typeof MutationObserver === 'undefined') return;
    const observer = new MutationObserver(() => setTheme(currentTheme()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    return () => observer.disconnect();
  }, []);
  return theme;
}

export function FirstDayNoData() {
  return (
    <div role="status" data-testid="first-day-no-data" className="flex h-full items-center justify-center p-6 text-center text-sm text-muted">
      {tr('generic_first_day_no_data', 'Your history starts after your first full day on the exchange.')}
    </div>
  );
}

export function GeoBlockedText() {
  return (
    <div role="status" data-testid="geo-blocked" className="flex h-full items-center justify-center p-6 text-center text-sm text-muted">
      {tr('generic_your_location_is_not_allowed', 'Your location is not allowed.')}
    </div>
  );
}

export function ChartsPanel() {
  const { accountIndex, exists, existence, geoBlocked, isPoolAccount } = usePortfolioAccount();
  const [tab, setTab] = useState<ChartTab>('balance');
  const [type, setType] = useState<StatType>('total');
  const [calendarOpen, setCalendarOpen] = useState(false);
  const { timeline, range: custom, select } = useDateSelection('charts');
  const range = useQueryRange(timeline, custom);
  const query = useAccountPnl(accountIndex, range, exists);
  const theme = useDocumentTheme();
  const partner = isPartnerEdition();
  const types = tab === 'return_percentage' ? (['total'] as StatType[]) : statTypes({ isPoolAccount, partnerEdition: partner });
  const shownType = types.includes(type) ? type : 'total';

  const series = useMemo(
    () => (query.data ? chartSeries(query.data.points, { tab, type: shownType, resolution: range.resolution, start: range.startTimestamp, isPoolAccount, partnerEdition: partner }) : []),
    [query.data, tab, shownType, range.resolution, range.startTimestamp, isPoolAccount, partner],
  );
  const option = useMemo(
    () =>
      chartOption({
        tab,
        series,
        timeline,
        palette: chartPalette(theme),
        names: { trade: tr('trade', 'Trade'), pool: tr('public_pools', 'Public pools'), staking: tr('staking', 'Staking') },
      }),
    [tab, series, timeline, theme],
  );

  let body;
  const gate = gateReasonOf(existence);
  if (geoBlocked) body = <GeoBlockedText />;
  else if (!exists) body = gate && isGateReason(gate) ? <ChartEmptyState reason={gate} subjectKey="portfolio" subjectFallback="portfolio" /> : <ChartSkeleton kind="line" />;
  else if (query.isPending) body = <ChartSkeleton kind={tab === 'pnl' || tab === 'return_percentage' ? 'bars' : 'line'} />;
  else if (query.isError) body = <ChartEmptyState reason="error" subjectKey="pnl" subjectFallback="PnL" onRetry={() => void query.refetch()} />;
  else if (series.length === 0) body = <FirstDayNoData />;
  else
    body = (
      <div data-testid="portfolio-chart" data-tab={tab} data-points={series[0].data.length} data-series={series.length} className="h-full w-full">
        <ReactEChartsCore echarts={echarts} option={option} notMerge opts={SVG_OPTS} style={{ height: '100%', width: '100%' }} />
      </div>
    );

  return (
    <section data-testid="portfolio-charts" className="flex min-h-[360px] flex-col gap-2 rounded-panel border-[0.5px] border-line bg-overlay p-3">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div className="max-w-full overflow-x-auto [&_button]:whitespace-nowrap"><PillTabs<ChartTab> items={CHART_TABS.map((t) => ({ id: t, label: tr(...TAB_TITLES[t]), dataTestId: `chart-tab-${t}` }))} value={tab} onChange={setTab} /></div>
        <div className="flex items-center gap-2">
          <TypePicker types={types} value={shownType} onChange={setType} testId="chart-type" />
          <Button
            variant="neutral"
            size="sm"
            text={tr('pnl_calendar', 'PnL calendar')}
            dataTestId="open-pnl-calendar"
            disabled={!exists}
            onClick={() => {
              Analytics.track(Events.PORTFOLIO_PNL_CALENDAR_OPENED);
              setCalendarOpen(true);
            }}
          />
        </div>
      </div>
      <PeriodPicker timeline={timeline} range={custom} onSelect={select} testId="chart-period" />
      <div className="relative min-h-[280px] flex-1">{body}</div>
      <PnlCalendarDialog open={calendarOpen} onClose={() => setCalendarOpen(false)} type={shownType} />
    </section>
  );
}
ChartsPanel.displayName = 'ChartsPanel';
