// What the other folders use of this feature: they import it from here, never from a path inside.
export { PnlCalendarDialog } from './CalendarDialog';
export { useDocumentTheme } from './ChartsPanel';
export { PeriodPicker, periodTitle } from './PeriodPicker';
export { SeriesChartBody } from './charts/SeriesChartBody';
export { chartOption } from './charts/chart_option';
export { useAccountPnl, useQueryRange, useTeamAccess } from './hooks';
export type { TeamAccess } from './hooks';
export type { Timeline } from './model/periods';
export { CHART_TABS, chartSeries } from './model/series';
export type { ChartTab } from './model/series';
export { EMPTY_STATISTICS, statistics } from './model/stats';
export { ShareDialogsMount } from './share/ShareDialogsMount';
export { referralInfoKey, referralInfoQuery } from './share/referral_code';
export { applicationAddress, referralLink, withoutScheme } from './share/referral_link';
