// The funding view of a perpetual market: the real-time rate with its countdown and weekly,
// monthly and yearly figures, and the funding-rate history chart with its range and legend.
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { ChartPalette } from '../../../ui/tokens/palettes';
import { fundingPoints, type FundingRecord } from '../model/funding';
import { EChart } from '../../../ui/charts/EChart';
import { FUNDING_RANGE_LABELS, FUNDING_RANGES, fundingOptions, type FundingRange, type FundingSeriesVisibility } from './funding_options';

export interface FundingViewProps {
  /** hourly rate in percent */
  currentRate: number | null;
  history: readonly FundingRecord[] | null;
  range: FundingRange;
  onRange: (range: FundingRange) => void;
  estimated?: readonly [number, number][];
  palette: ChartPalette;
  /** server-clock now (ms) */
  now: () => number;
  onLegend?: (series: string, visible: boolean) => void;
}

/** The exchange's time from the local one and the measured drift (local minus server; none known: 0). */
export function serverClock(localMs: number, driftMs: number | null | undefined): number {
  return localMs - (driftMs ?? 0);
}

/** "mm:ss" to the next full hour. */
export function nextFundingCountdown(nowMs: number): string {
  const left = Math.ceil((3_600_000 - (nowMs % 3_600_000)) / 1000) % 3600;
  return `${String(Math.floor(left / 60)).padStart(2, '0')}:${String(left % 60).padStart(2, '0')}`;
}

const rate4 = (r: number) => `${r.toFixed(4)}%`;

export function FundingView(props: FundingViewProps) {
  const { t } = useTranslation();
  const [now, setNow] = useState(() => props.now());
  const [visible, setVisible] = useState<FundingSeriesVisibility>({ funding: true, estimated: true, cumulative: true });
  useEffect(() => {
    const id = setInterval(() => setNow(props.now()), 1000);
    return () => clearInterval(id);
  }, [props]);
  const actual = useMemo(() => fundingPoints(props.history ?? []), [props.history]);
  const option = useMemo(
    () => fundingOptions(actual, props.estimated ?? [], props.range, visible, props.palette, (k) => t(k), Math.floor(Date.now() / 1000)),
    [actual, props.estimated, props.range, visible, props.palette, t],
  );
  const rate = props.currentRate;
  const colour = rate === null || rate === 0 ? undefined : rate > 0 ? props.palette.up : props.palette.down;
  const toggle = (key: keyof FundingSeriesVisibility, name: string) => {
    const next = !visible[key];
    setVisible({ ...visible, [key]: next });
    props.onLegend?.(name, next);
  };
  return (
    <div className="flex h-full w-full flex-col gap-2 p-2" data-testid="funding-view">
      <div className="flex flex-wrap gap-4 text-xs">
        <div>
          <div>{t('real_time_funding_rate')}</div>
          <div data-testid="funding-current-rate" style={{ color: colour }}>
            {rate === null ? '-' : rate4(rate)}
          </div>
        </div>
        <div>
          {t('interval')}: 1h
        </div>
        <div data-testid="funding-countdown">
          {t('next_funding_countdown')}: {nextFundingCountdown(now)}
        </div>
        {rate !== null && (
          <>
            <div>1W {rate4(rate * 168)}</div>
            <div>1M {rate4(rate * 720)}</div>
            <div>1Y {rate4(rate * 8760)}</div>
          </>
        )}
      </div>
      <div className="flex items-center gap-2 text-xs">
        <span>{t('funding_rate_history')}</span>
        {FUNDING_RANGES.map((r) => (
          <button key={r} type="button" data-testid={`funding-range-${r}`} aria-pressed={props.range === r} onClick={() => props.onRange(r)}>
            {FUNDING_RANGE_LABELS[r]}
          </button>
        ))}
        <button type="button" aria-pressed={visible.funding} onClick={() => toggle('funding', 'funding_rate')}>
          {t('funding_rate')}
        </button>
        {(props.estimated?.length ?? 0) > 0 && (
          <button type="button" aria-pressed={visible.estimated} onClick={() => toggle('estimated', 'estimated_funding_rate')}>
            {t('estimated_funding_rate')}
          </button>
        )}
        <button type="button" aria-pressed={visible.cumulative} onClick={() => toggle('cumulative', 'cumulative_funding_rate')}>
          {t('funding_rate_cumulative')}
        </button>
      </div>
      <div className="min-h-0 flex-1" data-testid="funding-chart">
        <EChart option={option} notMerge style={{ height: '100%', width: '100%' }} />
      </div>
    </div>
  );
}
FundingView.displayName = 'FundingView';
