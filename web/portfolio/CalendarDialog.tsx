// The monthly PnL calendar of the account (and of a pool's daily returns): 7 columns from Sunday,
// 42 cells of 52 px, the month's summary.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { Button } from '../ui/components/Button';
import { Modal } from '../ui/components/Modal';
import { Tooltip } from '../ui/components/Tooltip';
import { tr } from '../ui/i18n';
import {
  addMonths,
  calendarCells,
  calendarQuery,
  canGoNext,
  canGoPrevious,
  dayValues,
  monthOf,
  monthSummary,
  poolDailyReturns,
  poolReturnText,
  poolReturnTooltip,
  type Month,
} from './model/calendar';
import { estimatedFeesSaved } from './model/fees';
import type { StatType } from './model/records';
import { useAccountPnl, useOwnTakerRate, usePortfolioAccount } from './hooks';
import { valueText } from './format';

const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

const toneClass = (v: number) => (v > 0 ? 'text-up-strong' : v < 0 ? 'text-down' : 'text-muted');
const compact = (v: number) => {
  const abs = Math.abs(v);
  const sign = v < 0 ? '-' : v > 0 ? '+' : '';
  if (abs >= 1_000_000) return `${sign}${(abs / 1_000_000).toFixed(1)}M`;
  if (abs >= 1_000) return `${sign}${(abs / 1_000).toFixed(1)}K`;
  return `${sign}${abs.toFixed(2)}`;
};

function MonthPager({ month, onChange, nowMs }: { month: Month; onChange: (m: Month) => void; nowMs: number }) {
  return (
    <div className="flex items-center justify-between">
      <Button variant="neutral" size="sm" text="‹" aria-label={tr('previous_month', 'Previous month')} dataTestId="calendar-previous" disabled={!canGoPrevious(month)} onClick={() => onChange(addMonths(month, -1))} />
      <span data-testid="calendar-month" className="text-base font-medium">
        {MONTHS[month.month]} {month.year}
      </span>
      <Button variant="neutral" size="sm" text="›" aria-label={tr('next_month', 'Next month')} dataTestId="calendar-next" disabled={!canGoNext(month, nowMs)} onClick={() => onChange(addMonths(month, 1))} />
    </div>
  );
}

function Grid({ month, cell }: { month: Month; cell: (timestamp: number, day: number) => ReactNode }) {
  return (
    <div className="grid grid-cols-7 gap-1" data-testid="calendar-grid">
      {WEEKDAYS.map((d) => (
        <div key={d} className="text-center text-2xs uppercase text-muted">
          {d}
        </div>
      ))}
      {calendarCells(month).map((c, i) =>
        c.kind === 'blank' ? (
          <div key={i} data-testid="calendar-blank" className="h-[52px]" />
        ) : (
          <div key={i} data-testid={`calendar-day-${c.day}`} className="flex h-[52px] flex-col items-center justify-center rounded bg-fill/40 text-2xs leading-tight">
            <span className="text-muted">{c.day}</span>
            {cell(c.timestamp, c.day)}
          </div>
        ),
      )}
    </div>
  );
}

/** The account's calendar for one type (another account's, such as a pool's, when `account` is given). */
export function PnlCalendarDialog({ open, onClose, type, account }: { open: boolean; onClose: () => void; type: StatType; account?: number }) {
  const nowMs = useMemo(() => Date.now(), [open]); // eslint-disable-line react-hooks/exhaustive-deps
  const [month, setMonth] = useState<Month>(() => monthOf(Date.now()));
  // every opening starts at the current month
  useEffect(() => {
    if (open) setMonth(monthOf(Date.now()));
  }, [open]);
  const selected = usePortfolioAccount();
  const accountIndex = account ?? selected.accountIndex;
  const exists = account !== undefined || selected.exists;
  const query = useAccountPnl(accountIndex, calendarQuery(month, nowMs), open && exists);
  const values = useMemo(() => dayValues(query.data?.points ?? [], month, type), [query.data, month, type]);
  const summary = monthSummary(values, month);
  const ownTaker = useOwnTakerRate();
  const withFees = type === 'total' || type === 'trade';
  return (
    <Modal open={open} onOpenChange={(o) => !o && onClose()} title={`${tr('pnl', 'PnL')} ${tr('performance', 'Performance')}`} dataTestId="pnl-calendar" className="!w-[520px] max-md:!w-full">
      <div className="flex flex-col gap-3">
        <MonthPager month={month} onChange={setMonth} nowMs={nowMs} />
        <Grid
          month={month}
          cell={(timestamp) => {
            const v = values.get(timestamp);
            if (!v) return null;
            const fees = withFees ? estimatedFeesSaved(v.volume, ownTaker) : null;
            return (
              <>
                <span data-testid="calendar-pnl" className={`tabular-nums ${toneClass(v.pnl)}`}>
                  {compact(v.pnl)}
                </span>
                {fees !== null && <span className="tabular-nums text-link">{compact(fees)}</span>}
              </>
            );
          }}
        />
        {withFees && <div className="text-2xs text-link">{tr('pnl_calendar_fees_legend', 'Estimated fees saved')}</div>}
        <div className="grid grid-cols-5 gap-2 text-sm" data-testid="calendar-summary">
          <Summary label={tr('green_days', 'Green days')} value={String(summary.greenDays)} testId="calendar-green-days" />
          <Summary label={tr('red_days', 'Red days')} value={String(summary.redDays)} testId="calendar-red-days" />
          <Summary label={tr('gains', 'Gains')} value={valueText(summary.gains)} testId="calendar-gains" />
          <Summary label={tr('losses', 'Losses')} value={valueText(summary.losses)} testId="calendar-losses" />
          <Summary label={tr('net', 'Net')} value={valueText(summary.net)} tone={toneClass(summary.net)} testId="calendar-net" />
        </div>
        <p className="text-xs text-muted">{tr('pnl_calendar_description', 'Daily PnL in UTC days.')}</p>
      </div>
    </Modal>
  );
}
PnlCalendarDialog.displayName = 'PnlCalendarDialog';

function Summary({ label, value, tone, testId }: { label: string; value: string; tone?: string; testId: string }) {
  return (
    <div className="flex flex-col">
      <span className="text-2xs text-muted">{label}</span>
      <span data-testid={testId} className={`tabular-nums ${tone ?? 'text-ink'}`}>
        {value}
      </span>
    </div>
  );
}

/** A pool's calendar of daily returns (no fees, no gains and losses). */
export function PoolCalendarDialog({
  open,
  onClose,
  title,
  dailyReturns,
}: {
  open: boolean;
  onClose: () => void;
  title: string;
  dailyReturns: readonly { timestamp: number; daily_return: number }[];
}) {
  const nowMs = useMemo(() => Date.now(), [open]); // eslint-disable-line react-hooks/exhaustive-deps
  const [month, setMonth] = useState<Month>(() => monthOf(Date.now()));
  useEffect(() => {
    if (open) setMonth(monthOf(Date.now()));
  }, [open]);
  const returns = useMemo(() => poolDailyReturns(dailyReturns), [dailyReturns]);
  return (
    <Modal open={open} onOpenChange={(o) => !o && onClose()} title={`${title} ${tr('performance', 'Performance')}`} dataTestId="pool-calendar" className="!w-[520px] max-md:!w-full">
      <div className="flex flex-col gap-3">
        <MonthPager month={month} onChange={setMonth} nowMs={nowMs} />
        <Grid
          month={month}
          cell={(timestamp) => {
            const r = returns.get(timestamp);
            if (r === undefined) return null;
            return (
              <Tooltip title={poolReturnTooltip(r)}>
                <span className={`tabular-nums ${toneClass(r)}`}>{poolReturnText(r)}</span>
              </Tooltip>
            );
          }}
        />
        <p className="text-xs text-muted">{tr('qlp_calendar_description', 'Daily returns in UTC days.')}</p>
      </div>
    </Modal>
  );
}
PoolCalendarDialog.displayName = 'PoolCalendarDialog';
