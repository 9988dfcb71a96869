// "Fee Comparison": what a trading volume costs in maker and taker fees on the own standard and
// premium tiers and on other venues.
import { useState } from 'react';
import { useAppState } from '../core/state/app_state';
import { selectFeeTierConfigs } from '../core/state/fee_selectors';
import { PERIODS, type Period } from '../core/state/preferences';
import { Modal } from '../ui/components/Modal';
import { PillTabs } from '../ui/components/PillTabs';
import { tr } from '../ui/i18n';
import { feeComparisonRows } from './model/fees';
import { useStatistics } from './hooks';
import { periodTitle } from './PeriodPicker';
import { NO_VALUE, valueText } from './format';

const LABELS: Record<string, [string, string]> = {
  quarvel_standard_tier: ['quarvel_standard_tier', 'Quarvel Standard'],
  quarvel_premium_tier: ['quarvel_premium_tier', 'Quarvel Premium'],
};

export function FeeComparisonDialog({ open, onClose, initialTimeline }: { open: boolean; onClose: () => void; initialTimeline: Period }) {
  const [timeline, setTimeline] = useState<Period | 'custom'>(initialTimeline);
  const [typed, setTyped] = useState('');
  const { stats } = useStatistics(timeline === 'custom' ? initialTimeline : timeline, 'total');
  const config = useAppState(selectFeeTierConfigs);
  const typedVolume = Number(typed.replace(/,/g, ''));
  const volume = timeline === 'custom' ? (typed.trim() !== '' && Number.isFinite(typedVolume) && typedVolume >= 0 ? typedVolume : null) : stats.volume;
  const rows = feeComparisonRows(volume, config);
  const cell = (v: number | null) => (v === null ? NO_VALUE : valueText(v));
  return (
    <Modal open={open} onOpenChange={(o) => !o && onClose()} title={tr('fee_comparison', 'Fee Comparison')} dataTestId="fee-comparison" className="!w-[520px] max-md:!w-full">
      <div className="flex flex-col gap-3">
        <label className="flex flex-col gap-1 text-sm text-muted">
          {tr('trading_volume', 'Trading volume (USD)')}
          <input
            inputMode="decimal"
            data-testid="fee-comparison-volume"
            className="rounded border border-line bg-transparent px-2 py-1 text-ink tabular-nums"
            value={timeline === 'custom' ? typed : volume === null ? '' : String(Math.round(volume * 100) / 100)}
            onChange={(e) => {
              if (!/^[\d,]*\.?\d*$/.test(e.target.value)) return;
              setTyped(e.target.value);
              setTimeline('custom');
            }}
          />
        </label>
        <div className="max-w-full overflow-x-auto [&_button]:whitespace-nowrap"><PillTabs<Period | 'custom'>
          items={PERIODS.map((p) => ({ id: p, label: periodTitle(p), dataTestId: `fee-comparison-period-${p}` }))}
          value={timeline}
          onChange={setTimeline}
        /></div>
        <table className="w-full text-sm tabular-nums" data-testid="fee-comparison-table">
          <thead>
            <tr className="text-left text-muted">
              <th className="py-1 font-normal" />
              <th className="py-1 text-right font-normal">{tr('maker', 'Maker')}</th>
              <th className="py-1 text-right font-normal">{tr('taker', 'Taker')}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.id} data-testid={`fee-comparison-row-${r.id}`} className="border-t border-line">
                <td className="py-1.5">{LABELS[r.id] ? tr(LABELS[r.id][0], LABELS[r.id][1]) : r.label}</td>
                <td className="py-1.5 text-right">{cell(r.maker)}</td>
                <td className="py-1.5 text-right">{cell(r.taker)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </Modal>
  );
}
FeeComparisonDialog.displayName = 'FeeComparisonDialog';
