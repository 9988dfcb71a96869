// The custom date range: two UTC dates; the start is clamped to the all-time start and the end
// runs to 23:59:59 of its day.
import { useEffect, useState } from 'react';
import type { DateRange } from '../core/state/preferences';
import { Button } from '../ui/components/Button';
import { Modal } from '../ui/components/Modal';
import { tr } from '../ui/i18n';
import { clampCustomRange, defaultCustomRange } from './model/periods';
import { dateText } from './format';

const parse = (text: string): number | null => {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return null;
  const ms = Date.parse(`${text}T00:00:00Z`);
  return Number.isFinite(ms) ? ms / 1000 : null;
};

/** The range of two typed dates, or a reason it is refused. */
export function rangeOfDates(start: string, end: string): DateRange | 'invalid' | 'reversed' {
  const s = parse(start);
  const e = parse(end);
  if (s === null || e === null) return 'invalid';
  if (e < s) return 'reversed';
  return clampCustomRange({ startTimestamp: s, endTimestamp: e + 86_399 });
}

export function DateRangeDialog({ open, initial, onClose, onApply, testId }: { open: boolean; initial?: DateRange; onClose: () => void; onApply: (r: DateRange) => void; testId: string }) {
  const fallback = initial ?? defaultCustomRange(new Date());
  const [start, setStart] = useState(dateText(fallback.startTimestamp));
  const [end, setEnd] = useState(dateText(fallback.endTimestamp));
  useEffect(() => {
    if (!open) return;
    const r = initial ?? defaultCustomRange(new Date());
    setStart(dateText(r.startTimestamp));
    setEnd(dateText(r.endTimestamp));
  }, [open, initial]);
  const result = rangeOfDates(start, end);
  const error = result === 'invalid' ? tr('invalid_date', 'Enter dates as YYYY-MM-DD') : result === 'reversed' ? tr('end_before_start', 'The end is before the start') : null;
  return (
    <Modal
      open={open}
      onOpenChange={(o) => !o && onClose()}
      title={tr('custom_range', 'Custom range')}
      dataTestId={testId}
      buttons={[
        <Button
          key="apply"
          text={tr('apply', 'Apply')}
          disabled={typeof result === 'string'}
          dataTestId={`${testId}-apply`}
          onClick={() => {
            if (typeof result === 'string') return;
            onApply(result);
            onClose();
          }}
        />,
      ]}
    >
      <div className="flex flex-col gap-3">
        <label className="flex flex-col gap-1 text-sm text-muted">
          {tr('start_date', 'Start date')}
          <input type="date" data-testid={`${testId}-start`} className="rounded border border-line bg-transparent px-2 py-1 text-ink" value={start} onChange={(e) => setStart(e.target.value)} />
        </label>
        <label className="flex flex-col gap-1 text-sm text-muted">
          {tr('end_date', 'End date')}
          <input type="date" data-testid={`${testId}-end`} className="rounded border border-line bg-transparent px-2 py-1 text-ink" value={end} onChange={(e) => setEnd(e.target.value)} />
        </label>
        {error && (
          <div role="alert" className="text-sm text-down">
            {error}
          </div>
        )}
      </div>
    </Modal>
  );
}
DateRangeDialog.displayName = 'DateRangeDialog';
