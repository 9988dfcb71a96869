// The advanced (client) TWAP in the order panel: the "Advanced" switch beside the running time,
// its form store (reset when the market changes), the fields, and the reading of the form into a
// validated strategy configuration for the launch.
import { useEffect } from 'react';
import { create } from 'zustand';
import { PillTabs } from '../../ui/components/PillTabs';
import { ToggleSwitch } from '../../ui/components/toggles';
import { tr } from '../../ui/i18n';
import { useAppState } from '../../core/state/app_state';
import type { AppState } from '../../core/state/slices';
import { selectCurrentMarket, selectMidPrice } from '../../core/state/market_selectors';
import { useLayoutPreference, layoutPreferencesStore, setLayoutPreferenceWith } from '../../services/layout/layout_preferences';
import { NumericInput } from '../order/form/components/fields';
import { selectBaseAmount, selectPositionAwareIsShort, selectReduceOnly } from '../order/form/selectors';
import { slippedPriceText } from '../order/form/actions';
import { ADVANCED_TWAP_MAX_HOURS, runtimeSeconds } from './spread_orders';
import { buildAdvancedTwapConfig, type AdvancedTwapConfig } from '../../strategies';
import { checkOf, defaultTwapStrategyForm, typedFrequency, type ExecutionStyle, type StrategyCheck, type TwapStrategyForm } from '../../strategies';

export const useTwapStrategyForm = create<TwapStrategyForm>(() => defaultTwapStrategyForm());

/** Clears the strategy form whenever the market changes. */
export function useResetStrategyFormsOnMarketChange(): void {
  const market = useAppState((s) => s.currentMarketId);
  useEffect(() => {
    useTwapStrategyForm.setState(defaultTwapStrategyForm());
  }, [market]);
}

/** Switching the advanced TWAP on with a runtime above 24 hours sets 24 hours and empty minutes. */
export function setAdvancedTwap(on: boolean): void {
  setLayoutPreferenceWith('advancedTwapEnabled', on);
  const s = useAppState.getState();
  if (on && runtimeSeconds(s) > ADVANCED_TWAP_MAX_HOURS * 3600) useAppState.setState({ runtimeHours: String(ADVANCED_TWAP_MAX_HOURS), runtimeMinutes: '' });
}

/** Whether the TWAP of the form runs as a client strategy. */
export function isClientTwap(s: AppState): boolean {
  return s.preferences.orderType === 'twap' && layoutPreferencesStore.getState().layoutPreferences.advancedTwapEnabled;
}

export interface ReadAdvancedTwap {
  check: StrategyCheck | null;
  config: AdvancedTwapConfig | null;
}

/** The form read through the advanced TWAP's builder: its first failing check, or a configuration to launch. */
export function readAdvancedTwap(s: AppState, form: TwapStrategyForm = useTwapStrategyForm.getState()): ReadAdvancedTwap {
  const market = selectCurrentMarket(s);
  if (!market) return { check: null, config: null };
  const built = buildAdvancedTwapConfig({
    accountIndex: s.accountIndex,
    market,
    size: selectBaseAmount(s),
    durationMs: runtimeSeconds(s) * 1000,
    frequencySec: form.randomizeFrequencySec,
    isShort: selectPositionAwareIsShort(s),
    reduceOnly: selectReduceOnly(s),
    executionStyle: form.twapExecutionStyle,
    randomize: form.twapRandomize,
    priceBound: form.twapPriceBound,
    wickPercentage: form.twapWickPercentage,
    referencePrice: selectMidPrice(s) ?? null,
  });
  return built.ok ? { check: null, config: built.config } : { check: checkOf(built), config: null };
}

const STYLES: readonly ExecutionStyle[] = ['passive', 'neutral', 'aggressive'];
const BOUND_CHOICES = [0.1, 0.5, 1, 5];
const WICK_CHOICES = [0.1, 0.25, 0.5, 1];

/** The "Advanced" switch and, when on, the client TWAP's fields. */
export function AdvancedTwapFields({ isMobile = false }: { isMobile?: boolean }) {
  const [enabled] = useLayoutPreference('advancedTwapEnabled');
  const form = useTwapStrategyForm();
  const market = useAppState(selectCurrentMarket);
  const isShort = useAppState(selectPositionAwareIsShort);
  const mid = useAppState(selectMidPrice);
  useResetStrategyFormsOnMarketChange();
  useEffect(() => {
    if (isMobile && enabled) setAdvancedTwap(false);
  }, [isMobile, enabled]);
  if (isMobile) return null;
  const set = (patch: Partial<TwapStrategyForm>) => useTwapStrategyForm.setState(patch);
  return (
    <div className="flex flex-col gap-2 text-xs" data-testid="advanced-twap">
      <label className="flex items-center justify-between" title={tr('advanced_twap_description', 'Runs in your browser with randomised slices, execution styles and price limits.')}>
        <span>{tr('advanced', 'Advanced')}</span>
        <ToggleSwitch isOn={enabled} dataTestId="advanced-twap-switch" onClick={() => setAdvancedTwap(!enabled)} />
      </label>
      {enabled && (
        <>
          <label className="flex items-center justify-between">
            <span>{tr('randomize', 'Randomize')}</span>
            <ToggleSwitch isOn={form.twapRandomize} dataTestId="advanced-twap-randomize" onClick={() => set({ twapRandomize: !form.twapRandomize })} />
          </label>
          <PillTabs
            items={STYLES.map((id) => ({ id, label: tr(id, id[0].toUpperCase() + id.slice(1)), dataTestId: `twap-style-${id}` }))}
            value={form.twapExecutionStyle}
            onChange={(id) => set({ twapExecutionStyle: id })}
          />
          <NumericInput
            field="count"
            market={null}
            value={String(form.randomizeFrequencySec)}
            onValue={(t) => set({ randomizeFrequencySec: typedFrequency(t) })}
            label={tr('slice_frequency', 'Slice frequency')}
            rightSlot="s"
            testId="advanced-twap-frequency"
          />
          <NumericInput
            field="price"
            market={market}
            value={form.twapPriceBound}
            onValue={(t) => set({ twapPriceBound: t })}
            label={isShort ? tr('min_price', 'Min Price') : tr('max_price', 'Max Price')}
            testId="advanced-twap-bound"
          />
          <div className="flex gap-1">
            {BOUND_CHOICES.map((p) => (
              <button
                key={p}
                type="button"
                className="rounded-control border border-line px-1"
                onClick={() => mid && set({ twapPriceBound: slippedPriceText(String(mid), p, !isShort, market?.display_price_decimals ?? 2) })}
              >{`${p}%`}</button>
            ))}
          </div>
          <NumericInput
            field="percentage"
            market={null}
            value={form.twapWickPercentage}
            onValue={(t) => set({ twapWickPercentage: t })}
            label={isShort ? tr('max_percent_below_index', 'Max % Below Index') : tr('max_percent_past_index', 'Max % Past Index')}
            testId="advanced-twap-wick"
          />
          <div className="flex gap-1">
            {WICK_CHOICES.map((p) => (
              <button key={p} type="button" className="rounded-control border border-line px-1" onClick={() => set({ twapWickPercentage: String(p) })}>{`${p}%`}</button>
            ))}
          </div>
          <p className="text-secondary">{tr('advanced_twap_browser_warning', 'Advanced TWAP runs in this browser: keep this tab open until it finishes.')}</p>
        </>
      )}
    </div>
  );
}
AdvancedTwapFields.displayName = 'AdvancedTwapFields';
