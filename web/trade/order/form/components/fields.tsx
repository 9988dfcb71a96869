// The order form's inputs: price fields, the size field with its unit toggle, the size slider with
// its lock, the take-profit / stop-loss row and the time-in-force section.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Input, ToggleSwitch } from '../../../../ui/components';
import { PercentageSlider } from '../../../../ui/sliders/PercentageSlider';
import { tr } from '../../../../ui/i18n';
import { useAppState } from '../../../../core/state/app_state';
import { formatDisplaySize, formatQuoteValue, formatUsd, marketSymbols } from '../../../../core/state/calc/format';
import { toDisplayPrice } from '../../../../core/state/calc/amounts';
import { isSpotMarket, selectCurrentMarket, selectMidPrice } from '../../../../core/state/market_selectors';
import { selectCurrentMarketPosition } from '../../../../core/state/account_selectors';
import { acceptTypedNumber, displaySizeText, type NumericField } from '../../sizing';
import { orderFormActions, type OrderFormActions } from '../actions';
import {
  selectAvailableToTrade,
  selectBaseAmountInputValue,
  selectDerivedSliderValue,
  selectOrderType,
  selectPositionAwareIsShort,
  selectQuoteAmountInputValue,
  selectReduceOnly,
  selectStopLossInfo,
  selectTakeProfitInfo,
} from '../selectors';
import type { DisplayDecimals } from '../../../../core/state/calc/amounts';
import { clearPendingSize, setPendingSize, type SizeForm } from '../pending_size';

/** How long the slider waits after the last move before it writes the percentage. */
export const SLIDER_DEBOUNCE_MS = 250;

type Market = ReturnType<typeof selectCurrentMarket>;

/** The mid price as the limit field would show it; empty without a book. */
export function midPriceText(mid: number, market: Market): string {
  if (!mid || !market) return '';
  return toDisplayPrice(mid, market).toFixed(market.display_price_decimals ?? 0);
}

export function NumericInput({
  field,
  market,
  value,
  onValue,
  label,
  placeholder,
  rightSlot,
  testId,
  disabled,
}: {
  field: NumericField;
  market: DisplayDecimals | null | undefined;
  value: string;
  onValue: (text: string) => void;
  label?: ReactNode;
  placeholder?: string;
  rightSlot?: ReactNode;
  testId: string;
  disabled?: boolean;
}) {
  return (
    <Input
      size="sm"
      label={label}
      inputMode="decimal"
      value={value}
      placeholder={placeholder ?? '0'}
      rightSlot={rightSlot}
      disabled={disabled}
      data-testid={testId}
      onChange={(e) => {
        const accepted = acceptTypedNumber(e.target.value, field, market);
        if (accepted !== null) onValue(accepted);
      }}
    />
  );
}
NumericInput.displayName = 'NumericInput';

/** The limit price field with its "Mid" button. */
export function LimitPriceField({ actions = orderFormActions }: { actions?: OrderFormActions }) {
  const market = useAppState(selectCurrentMarket);
  const text = useAppState((s) => s.limitPriceInputValue);
  const mid = useAppState(selectMidPrice);
  return (
    <NumericInput
      field="price"
      market={market}
      value={text}
      onValue={actions.setLimitPrice}
      label={tr('limit_price', 'Limit Price')}
      testId="order-form-limit-price"
      rightSlot={
        <button type="button" className="text-sm text-accent" data-testid="order-form-mid" onClick={() => actions.setLimitPrice(midPriceText(mid, market))}>
          {tr('mid', 'Mid')}
        </button>
      }
    />
  );
}
LimitPriceField.displayName = 'LimitPriceField';

export function TriggerPriceField({ actions = orderFormActions }: { actions?: OrderFormActions }) {
  const market = useAppState(selectCurrentMarket);
  const text = useAppState((s) => s.triggerPriceInputValue);
  return <NumericInput field="price" market={market} value={text} onValue={actions.setTriggerPrice} label={tr('trigger_price', 'Trigger price')} testId="order-form-trigger-price" />;
}
TriggerPriceField.displayName = 'TriggerPriceField';

/** The size field: base or quote by the unit toggle; "Available to Trade" and the position figure above it. */
export function SizeField({ prefillFromPosition = false, rfqActive = false, actions = orderFormActions }: { prefillFromPosition?: boolean; rfqActive?: boolean; actions?: OrderFormActions }) {
  const market = useAppState(selectCurrentMarket);
  const inBase = useAppState((s) => s.preferences.isAmountInBase);
  const baseText = useAppState(selectBaseAmountInputValue);
  const quoteText = useAppState(selectQuoteAmountInputValue);
  const available = useAppState(selectAvailableToTrade);
  const isShort = useAppState(selectPositionAwareIsShort);
  const position = useAppState(selectCurrentMarketPosition);
  if (!market) return null;
  const symbols = marketSymbols(market);
  const spot = isSpotMarket(market);
  let availableText = '-';
  if (available !== null && available !== undefined) {
    if (!spot) availableText = formatUsd(available);
    else availableText = isShort ? `${formatDisplaySize(available, market)} ${symbols.base}` : formatQuoteValue(available, market);
  }
  const hasPosition = !spot && !!position && position.position !== 0;
  return (
    <div className="flex flex-col gap-1">
      <div className="flex justify-between text-sm text-muted">
        <span>{tr('available_to_trade', 'Available to Trade')}</span>
        <span data-testid="order-form-available">{availableText}</span>
      </div>
      {hasPosition && (
        <button
          type="button"
          data-testid="order-form-position"
          className="flex justify-between text-sm text-muted"
          onClick={() => {
            if (!prefillFromPosition || rfqActive) return;
            actions.setAmountInBase(true);
            actions.setPinnedSize('base', displaySizeText(position.position, market));
          }}
        >
          <span>{tr('position', 'Position')}</span>
          <span>{`${formatDisplaySize(position.position, market)} ${symbols.base}`}</span>
        </button>
      )}
      <NumericInput
        field={inBase ? 'size' : 'quote'}
        market={market}
        value={inBase ? baseText : quoteText}
        onValue={(text) => actions.setPinnedSize(inBase ? 'base' : 'quote', text)}
        label={tr('size', 'Size')}
        testId="order-form-size"
        rightSlot={
          <button type="button" data-testid="order-form-size-unit" className="text-sm text-ink" onClick={() => actions.setAmountInBase(!inBase)}>
            {inBase ? symbols.base : symbols.quote}
          </button>
        }
      />
    </div>
  );
}
SizeField.displayName = 'SizeField';

/**
 * The size slider. A move first fills what a size needs (an empty limit or scale ladder from the
 * mid price), then writes the percentage 250 ms after the last move.
 */
export function OrderSizeSlider({
  showLock = false,
  disabled = false,
  actions = orderFormActions,
  form = 'order',
}: {
  showLock?: boolean;
  disabled?: boolean;
  actions?: OrderFormActions;
  /** the form whose pending size this slider's moves are */
  form?: SizeForm;
}) {
  const derived = useAppState(selectDerivedSliderValue);
  const locked = useAppState((s) => s.isInputLocked);
  const isShort = useAppState(selectPositionAwareIsShort);
  const [moving, setMoving] = useState<number | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const pendingWrite = useRef<(() => void) | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
    clearPendingSize(form, pendingWrite.current);
  }, [form]);

  const fillPrerequisites = () => {
    const state = useAppState.getState();
    const market = selectCurrentMarket(state);
    const type = selectOrderType(state);
    const mid = midPriceText(selectMidPrice(state), market);
    if (type === 'limit' && state.limitPriceInputValue === '' && mid) actions.setLimitPrice(mid);
    if (type === 'scale') {
      const scale = state.scale;
      const start = scale.startPriceInputValue || mid;
      if (scale.startPriceInputValue === '') actions.setScaleStart(start);
      if (scale.endPriceInputValue === '') actions.setScaleEnd(start || mid);
      if (!(Number(scale.orderCountInputValue) >= 2)) actions.setScaleCount('2');
      if (Number(scale.skewInputValue) === 0) actions.setScaleSkew('1');
    }
  };

  const onMove = (value: number) => {
    if (moving === null) fillPrerequisites();
    setMoving(value);
    if (timer.current) clearTimeout(timer.current);
    const write = () => {
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
      clearPendingSize(form, write);
      pendingWrite.current = null;
      actions.setPinnedSize('percentage', String(value));
      setMoving(null);
    };
    pendingWrite.current = write;
    setPendingSize(form, write);
    timer.current = setTimeout(write, SLIDER_DEBOUNCE_MS);
  };

  const value = moving ?? (Number(derived) || 0);
  return (
    <div className="flex items-center gap-2" data-testid="order-form-slider">
      <div className="flex-1">
        <PercentageSlider side={isShort ? 'short' : 'long'} value={value} onChange={onMove} disabled={disabled || locked} dataTestId="order-form-slider-track" />
      </div>
      {showLock && (
        <button type="button" aria-pressed={locked} data-testid="order-form-lock" className="text-sm text-muted" onClick={actions.toggleInputLock}>
          {locked ? tr('unlock', 'Unlock') : tr('lock', 'Lock')}
        </button>
      )}
    </div>
  );
}
OrderSizeSlider.displayName = 'OrderSizeSlider';

function ChildFields({ kind, actions }: { kind: 'takeProfit' | 'stopLoss'; actions: OrderFormActions }) {
  const market = useAppState(selectCurrentMarket);
  const info = useAppState(kind === 'takeProfit' ? selectTakeProfitInfo : selectStopLossInfo);
  const limitText = useAppState((s) => s[kind].limitPriceInputValue);
  const option = useAppState((s) => (kind === 'takeProfit' ? s.preferences.gainOption : s.preferences.lossOption));
  const tp = kind === 'takeProfit';
  const set = tp ? actions.setTakeProfit : actions.setStopLoss;
  const setLimit = tp ? actions.setTakeProfitLimit : actions.setStopLossLimit;
  const setOption = tp ? actions.setGainOption : actions.setLossOption;
  const prefix = tp ? 'tp' : 'sl';
  return (
    <div className="grid grid-cols-3 gap-1">
      <NumericInput
        field="price"
        market={market}
        value={info.triggerPriceInputValue}
        onValue={(text) => set('triggerPrice', text)}
        label={tp ? tr('tp_price', 'TP Price') : tr('sl_price', 'SL Price')}
        testId={`order-form-${prefix}-trigger`}
      />
      <NumericInput
        field="gainLoss"
        market={market}
        value={option === '%' ? info.percentageInputValue : info.amountInputValue}
        onValue={(text) => set(option === '%' ? 'percent' : 'usd', text)}
        label={tp ? tr('gain', 'Gain') : tr('loss', 'Loss')}
        testId={`order-form-${prefix}-gain-loss`}
        rightSlot={
          <button type="button" data-testid={`order-form-${prefix}-unit`} onClick={() => setOption(option === '%' ? '$' : '%')}>
            {option}
          </button>
        }
      />
      <NumericInput field="price" market={market} value={limitText} onValue={setLimit} placeholder={tr('market', 'Market')} label={tr('limit', 'Limit')} testId={`order-form-${prefix}-limit`} />
    </div>
  );
}

/** Reduce-only and the take-profit / stop-loss switch with the two children's fields. */
export function ReduceOnlyAndTpSlRow({ icebergTab = false, actions = orderFormActions }: { icebergTab?: boolean; actions?: OrderFormActions }) {
  const market = useAppState(selectCurrentMarket);
  const type = useAppState(selectOrderType);
  const reduceOnlySwitch = useAppState((s) => s.reduceOnly);
  const reduceOnly = useAppState(selectReduceOnly);
  const [open, setOpen] = useState(false);
  const available = (type === 'market' || type === 'limit') && !icebergTab && !reduceOnly;
  useEffect(() => {
    if (!available && open) {
      setOpen(false);
      actions.clearTakeProfitStopLoss();
    }
  }, [available, open, actions]);
  if (!market || isSpotMarket(market)) return null;
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-4 text-sm">
        <label className="flex items-center gap-2">
          <ToggleSwitch
            isOn={reduceOnlySwitch}
            aria-label={tr('reduce_only', 'Reduce Only')}
            dataTestId="order-form-reduce-only"
            onClick={() => {
              if (!reduceOnlySwitch && open) {
                setOpen(false);
                actions.clearTakeProfitStopLoss();
              }
              actions.toggleReduceOnly();
            }}
          />
          {tr('reduce_only', 'Reduce Only')}
        </label>
        <label
          className="flex items-center gap-2"
          title={reduceOnly ? tr('sl_tp_reduce_only_warning', 'Stop loss / take profit is not available on reduce-only orders') : tr('sl_tp_explanation', 'Creates single independent take profit and stop loss market orders not tied to your position.')}
        >
          <ToggleSwitch
            isOn={open}
            disabled={!available}
            aria-label={tr('tp_sl', 'TP / SL')}
            dataTestId="order-form-tpsl"
            onClick={() => {
              if (open) actions.clearTakeProfitStopLoss();
              setOpen(!open);
            }}
          />
          {tr('tp_sl', 'TP / SL')}
        </label>
      </div>
      {open && available && (
        <div className="flex flex-col gap-1" data-testid="order-form-tpsl-fields">
          <ChildFields kind="takeProfit" actions={actions} />
          <ChildFields kind="stopLoss" actions={actions} />
        </div>
      )}
    </div>
  );
}
ReduceOnlyAndTpSlRow.displayName = 'ReduceOnlyAndTpSlRow';

const UNITS: readonly { unit: string; key: string; fallback: string }[] = [
  { unit: 'm', key: 'minutes', fallback: 'Minutes' },
  { unit: 'h', key: 'hours', fallback: 'Hours' },
  { unit: 'd', key: 'days', fallback: 'Days' },
];

/** "Advanced": time in force, its lifetime and post-only (limit and scale orders). */
export function TimeInForceSection({ actions = orderFormActions }: { actions?: OrderFormActions }) {
  const [expanded, setExpanded] = useState(false);
  const kind = useAppState((s) => s.timeInForce);
  const value = useAppState((s) => s.timeInForceValue);
  const unit = useAppState((s) => s.timeInForceUnit);
  const postOnly = useAppState((s) => s.preferences.postOnly);
  return (
    <div className="flex flex-col gap-2 text-sm">
      <button type="button" data-testid="order-form-advanced" aria-expanded={expanded} className="text-left text-muted" onClick={() => setExpanded(!expanded)}>
        {tr('advanced', 'Advanced')}
      </button>
      {expanded && (
        <div className="flex flex-col gap-2">
          <span className="text-muted">{tr('time_in_force', 'Time in force')}</span>
          <div className="flex gap-2" role="radiogroup">
            {(['gtd', 'ioc'] as const).map((k) => (
              <button key={k} type="button" role="radio" aria-checked={kind === k} data-testid={`order-form-tif-${k}`} onClick={() => actions.setTimeInForce(k)}>
                {k === 'gtd' ? tr('good_till_time', 'Good till Time') : tr('immediate_or_cancel', 'Immediate or Cancel')}
              </button>
            ))}
          </div>
          {kind === 'gtd' && (
            <div className="flex gap-2">
              <NumericInput field="count" market={null} value={value} onValue={actions.setTimeInForceValue} placeholder="10" testId="order-form-tif-value" />
              <select value={unit} data-testid="order-form-tif-unit" onChange={(e) => actions.setTimeInForceUnit(e.target.value)} className="bg-transparent">
                {UNITS.map((u) => (
                  <option key={u.unit} value={u.unit}>
                    {tr(u.key, u.fallback)}
                  </option>
                ))}
              </select>
            </div>
          )}
          <label className="flex items-center gap-2">
            <ToggleSwitch isOn={postOnly} aria-label={tr('post_only', 'Post Only')} dataTestId="order-form-post-only" onClick={() => actions.setPostOnly(!postOnly)} />
            {tr('post_only', 'Post Only')}
          </label>
        </div>
      )}
    </div>
  );
}
TimeInForceSection.displayName = 'TimeInForceSection';
