// The period pills (seven periods and "custom") and the type selector of the statistics and charts.
import { useState } from 'react';
import { PERIODS, type DateRange, type Period } from '../core/state/preferences';
import { periodTitleKey, pnlBreakdownTitleKey } from '../core/state/constants/periods';
import { PillTabs } from '../ui/components/PillTabs';
import { ChipSelect } from '../ui/menus/menus';
import { tr } from '../ui/i18n';
import type { Timeline } from './model/periods';
import type { StatType } from './model/records';
import { DateRangeDialog } from './DateRangeDialog';

const PERIOD_FALLBACK: Record<Period, string> = { '1d': '24H', '1w': '1W', '1m': '1M', '3m': '3M', '6m': '6M', ytd: 'YTD', 'all-time': 'All-time' };

export const periodTitle = (period: Period): string => tr(periodTitleKey(period), PERIOD_FALLBACK[period]);

export function PeriodPicker({
  timeline,
  range,
  onSelect,
  testId,
  periods = PERIODS,
}: {
  timeline: Timeline;
  range?: DateRange;
  onSelect: (next: Period | DateRange) => void;
  testId: string;
  periods?: readonly Period[];
}) {
  const [customOpen, setCustomOpen] = useState(false);
  const items = [...periods.map((p) => ({ id: p as Timeline, label: periodTitle(p), dataTestId: `${testId}-${p}` })), { id: 'custom' as Timeline, label: tr('custom', 'Custom'), dataTestId: `${testId}-custom` }];
  return (
    <>
      <div className="max-w-full overflow-x-auto [&_button]:whitespace-nowrap"><PillTabs<Timeline>
        items={items}
        value={timeline}
        onChange={(id) => {
          if (id === 'custom') setCustomOpen(true);
          else onSelect(id as Period);
        }}
      /></div>
      <DateRangeDialog open={customOpen} initial={range} onClose={() => setCustomOpen(false)} onApply={(r) => onSelect(r)} testId={`${testId}-range`} />
    </>
  );
}
PeriodPicker.displayName = 'PeriodPicker';

const TYPE_FALLBACK: Record<StatType, string> = { total: 'Total', trade: 'Trade', pool: 'Public pools', staking: 'Staking' };
export const typeTitle = (type: StatType): string => tr(pnlBreakdownTitleKey(type), TYPE_FALLBACK[type]);

export function TypePicker({ types, value, onChange, testId }: { types: readonly StatType[]; value: StatType; onChange: (t: StatType) => void; testId: string }) {
  return <ChipSelect<StatType> dataTestId={testId} options={types.map((t) => ({ key: t, text: typeTitle(t) }))} selectedOption={value} onChange={onChange} size="sm" />;
}
TypePicker.displayName = 'TypePicker';
