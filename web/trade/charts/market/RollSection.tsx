// The contract roll of a rolling futures index in the funding view: the next roll and its
// countdown, the step bar, the estimated funding and index change, the switch that shows the
// estimated rates in the chart, and the roll dialog.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { buildSettings } from '../../../services/build_settings';
import { Analytics, Events } from '../../../services/analytics';
import { Modal } from '../../../ui/components/Modal';
import { ToggleSwitch } from '../../../ui/components/toggles';
import { Tooltip } from '../../../ui/components/Tooltip';
import { rollCountdown, rollDate, rollFlagChangeIn, rollView, rollWindow, type RollingInfo } from '../model/rolling';

/** The published roll mechanism, under the build's documentation site (none without one). */
const rollMechanismUrl = () => (buildSettings.outside.docs ? `${buildSettings.outside.docs.replace(/\/$/, '')}/trading/rolling-futures` : '');
const priceFeedSearch = (symbol: string) => `https://insights.pyth.network/price-feeds?search=${encodeURIComponent(symbol)}`;

export interface RollSectionProps {
  info: RollingInfo;
  marketId: number;
  marketSymbol: string;
  priceDecimals: number;
  /** server-clock now (ms) */
  now: () => number;
  showEstimates: boolean;
  onShowEstimates: (on: boolean) => void;
}

/** Re-renders every second; the in-progress flag also turns off exactly at the last roll time. */
function useNow(now: () => number, info: RollingInfo): number {
  const [at, setAt] = useState(now);
  useEffect(() => {
    const tick = setInterval(() => setAt(now()), 1000);
    const wait = rollFlagChangeIn(info, now());
    const end = wait === null ? undefined : setTimeout(() => setAt(now()), wait);
    return () => {
      clearInterval(tick);
      clearTimeout(end);
    };
  }, [now, info]);
  return at;
}

export function RollSection(props: RollSectionProps) {
  const { t } = useTranslation();
  const now = useNow(props.now, props.info);
  const [dialog, setDialog] = useState(false);
  const v = rollView(props.info, now, props.priceDecimals);
  if (!v.inProgress) return null;
  const openDialog = () => {
    Analytics.track(Events.ROLLING_FUNDINGS_MODAL_OPENED, { market_id: props.marketId, symbol: props.marketSymbol, current_step: v.currentStep, total_steps: v.totalSteps });
    setDialog(true);
  };
  const contract = (symbol: string) => (
    <a
      href={priceFeedSearch(symbol)}
      target="_blank"
      rel="noreferrer"
      className="underline"
      onClick={() => Analytics.track(Events.ROLLING_FUNDINGS_PYTH_LINK_CLICKED, { market_id: props.marketId, symbol })}
    >
      {symbol}
    </a>
  );
  return (
    <section className="flex flex-col gap-1 text-xs" data-testid="funding-roll">
      <div className="flex flex-wrap items-center gap-4">
        <span className="font-medium text-text">{t('contract_roll_in_progress')}</span>
        <span data-testid="funding-roll-window" className="text-muted">
          {rollWindow(props.info)}
        </span>
        <span>
          {t('next_roll')}: <span data-testid="funding-roll-countdown">{rollCountdown(v.nextRoll, now)}</span>
        </span>
      </div>
      <div className="flex gap-0.5" data-testid="funding-roll-steps">
        {v.steps.map((s) => (
          <Tooltip
            key={s.index}
            title={
              <div>
                <div>{t('roll_step_tooltip_title', { step: s.index + 1, total: v.totalSteps })}</div>
                <div>{rollDate(s.time)}</div>
                <div>{t('roll_index_weight_before', { current: s.beforeCurrent, next: s.beforeNext, currentSymbol: v.currentSymbol, nextSymbol: v.nextSymbol })}</div>
                <div>{t('roll_index_weight_after', { current: s.afterCurrent, next: s.afterNext, currentSymbol: v.currentSymbol, nextSymbol: v.nextSymbol })}</div>
              </div>
            }
          >
            <span data-state={s.state} className={`h-1.5 flex-1 rounded-full ${s.state === 'completed' ? 'bg-up' : s.state === 'in-progress' ? 'bg-warn' : 'bg-elevated'}`} />
          </Tooltip>
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-4">
        <span>
          {t('est_funding_rate_for_next_hour')}: <span data-testid="funding-roll-estimate">{v.estimatedRate ?? '-'}</span>
        </span>
        <span>
          {t('est_index_delta')}: <span data-testid="funding-roll-delta">{v.indexDelta ?? '-'}</span>{' '}
          <button type="button" className="underline" data-testid="funding-roll-open" onClick={openDialog}>
            {t('roll_next_vs_current', { next: v.nextSymbol, current: v.currentSymbol })}
          </button>
        </span>
        <label className="flex items-center gap-1">
          <ToggleSwitch
            isOn={props.showEstimates}
            dataTestId="funding-roll-estimates-switch"
            aria-label={t('show_estimated_funding_rates_in_chart')}
            onClick={() => {
              const next = !props.showEstimates;
              Analytics.track(Events.ESTIMATED_FUNDING_RATES_IN_CHART_TOGGLED, { value: next, market_id: props.marketId, symbol: props.marketSymbol });
              props.onShowEstimates(next);
            }}
          />
          {t('show_estimated_funding_rates_in_chart')}
        </label>
      </div>
      <Modal open={dialog} onOpenChange={setDialog} title={t('rolling_fundings')} dataTestId="rolling-fundings-modal">
        <div className="flex flex-col gap-2 text-xs">
          <p>
            {t('rolling_fundings_explanation')}{' '}
            {rollMechanismUrl() && (
              <a href={rollMechanismUrl()} target="_blank" rel="noreferrer" className="underline">
                {t('learn_more')}
              </a>
            )}
          </p>
          <div className="flex items-center gap-2">
            <span className="rounded-sm bg-warn px-1 text-black">{t('roll_ongoing')}</span>
            <span>
              {props.marketSymbol} · {t('step_x_of_y', { x: v.currentStep, y: v.totalSteps })} · {v.nextRoll === null ? '-' : rollDate(v.nextRoll)}
            </span>
          </div>
          <div className="flex justify-between">
            <span>
              {contract(v.currentSymbol)} {v.currentWeight}%
            </span>
            <span>
              {contract(v.nextSymbol)} {v.nextWeight}%
            </span>
          </div>
          <div>{t('index_composition')}</div>
          <div className="flex h-2 overflow-hidden rounded-full bg-elevated" data-testid="rolling-fundings-composition">
            <span className="bg-accent" style={{ width: `${v.nextWeight}%` }} />
          </div>
          <div>{t('step_x_of_y', { x: v.currentStep, y: v.totalSteps })}</div>
          <div>
            {t('est_funding_rate_for_next_hour')}: {v.estimatedRate ?? '-'}
          </div>
          <div>
            {t('est_index_delta')}: {v.indexDelta ?? '-'}
          </div>
        </div>
      </Modal>
    </section>
  );
}
RollSection.displayName = 'RollSection';
