// The scale ladder's fields with the tier's level limit and the "Preview" dialog, and the running
// time of the exchange TWAP order; they replace the plain inputs of the order form.
import { useState } from 'react';
import { KitButton, Modal, Tooltip } from '../../ui/components';
import { StatLine } from '../../ui/display/stats';
import { tr } from '../../ui/i18n';
import { useAppState } from '../../core/state/app_state';
import { createAppSelector } from '../../core/state/selectors';
import { formatDisplayPrice, formatDisplaySize } from '../../core/state/calc/format';
import { selectCurrentMarket } from '../../core/state/market_selectors';
import { orderFormActions } from '../order/form/actions';
import { NumericInput } from '../order/form/components/fields';
import { selectScaleAveragePrice, selectScaleLimitOrders } from '../order/form/selectors';
import { typedPrice } from '../order/model';
import { clampScaleCountText, clampScaleSkewText, scaleMaxOrderCount, scalePreview, typedRuntimeHours, typedRuntimeMinutes, TWAP_MAX_HOURS } from './spread_orders';

/** Levels a scale order may hold on the account's tier. */
export const selectScaleMaxOrderCount = createAppSelector('selectScaleMaxOrderCount', [(s) => s.userTier], (tier) => scaleMaxOrderCount(tier));

export function ScaleOrderFields() {
  const market = useAppState(selectCurrentMarket);
  const scale = useAppState((s) => s.scale);
  const maximum = useAppState(selectScaleMaxOrderCount);
  const standard = useAppState((s) => s.userTier === null || s.userTier === 'standard');
  const [countFocused, setCountFocused] = useState(false);
  const a = orderFormActions;
  const quote = market?.symbol.split('/')[1] ?? 'USD';
  const atLimit = countFocused && standard && Number(scale.orderCountInputValue) >= maximum;
  return (
    <div className="flex flex-col gap-1">
      <div className="grid grid-cols-2 gap-1">
        <NumericInput field="price" market={market} value={scale.startPriceInputValue} onValue={a.setScaleStart} label={tr('start', 'Start')} rightSlot={quote} testId="order-form-scale-start" />
        <NumericInput field="price" market={market} value={scale.endPriceInputValue} onValue={a.setScaleEnd} label={tr('end', 'End')} rightSlot={quote} testId="order-form-scale-end" />
        <Tooltip title={atLimit ? tr('scale_order_count_limit', 'Max {{count}} orders for your current tier.', { count: maximum }) : undefined}>
          <div onFocus={() => setCountFocused(true)} onBlur={() => setCountFocused(false)}>
            <NumericInput
              field="count"
              market={market}
              value={scale.orderCountInputValue}
              onValue={(text) => {
                const clamped = clampScaleCountText(text, maximum);
                if (clamped !== null) a.setScaleCount(clamped);
              }}
              label={tr('order_count', 'Order Count')}
              testId="order-form-scale-count"
            />
          </div>
        </Tooltip>
        <Tooltip title={tr('scale_order_skew_tooltip', 'The last order is this many times the size of the first.')}>
          <div>
            <NumericInput
              field="percentage"
              market={market}
              value={scale.skewInputValue}
              onValue={(text) => {
                const clamped = clampScaleSkewText(text);
                if (clamped !== null) a.setScaleSkew(clamped);
              }}
              label={tr('size_skew', 'Size Skew')}
              testId="order-form-scale-skew"
            />
          </div>
        </Tooltip>
      </div>
      <ScalePreviewButton />
    </div>
  );
}
ScaleOrderFields.displayName = 'ScaleOrderFields';

function ScalePreviewButton() {
  const [open, setOpen] = useState(false);
  const levels = useAppState(selectScaleLimitOrders);
  const average = useAppState(selectScaleAveragePrice);
  const market = useAppState(selectCurrentMarket);
  const scale = useAppState((s) => s.scale);
  const isShort = useAppState((s) => s.preferences.orderDirection === 0);
  if (levels.length === 0 || !market) return null;
  const start = typedPrice(scale.startPriceInputValue, market, isShort);
  const end = typedPrice(scale.endPriceInputValue, market, isShort);
  const [base, quote] = market.symbol.split('/');
  const rows = scalePreview(levels, start, end);
  return (
    <>
      <KitButton variant="secondary" onClick={() => setOpen(true)} data-testid="scale-preview-button">
        {tr('preview_order', 'Preview Order')}
      </KitButton>
      <Modal open={open} onOpenChange={setOpen} title={tr('preview', 'Preview')} dataTestId="scale-preview-dialog">
        <StatLine label={tr('average_entry_price', 'Average Entry Price')} value={`${formatDisplayPrice(average, market)} ${quote ?? 'USD'}`} />
        <div className="mt-2 text-xs text-secondary">{tr('quantity_allocation', 'Quantity Allocation')}</div>
        <table className="w-full text-xs" data-testid="scale-preview-rows">
          <tbody>
            {rows.map((r) => (
              <tr key={r.price}>
                <td>{formatDisplayPrice(r.price, market)}</td>
                <td>{`${formatDisplaySize(r.size, market)} ${base ?? market.symbol}`}</td>
                <td className="text-right">{`${r.proportion}%`}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </Modal>
    </>
  );
}
ScalePreviewButton.displayName = 'ScalePreviewButton';

/** The running time of an exchange TWAP order, in whole hours (up to 720) and minutes (up to 59). */
export function TwapRuntimeFields({ maxHours = TWAP_MAX_HOURS, label }: { maxHours?: number; label?: string }) {
  const hours = useAppState((s) => s.runtimeHours);
  const minutes = useAppState((s) => s.runtimeMinutes);
  const current = { runtimeHours: hours, runtimeMinutes: minutes };
  const apply = (next: { runtimeHours: string; runtimeMinutes: string } | null) => {
    if (next) useAppState.setState(next);
  };
  return (
    <div className="flex flex-col gap-1">
      <div className="text-xs text-secondary">{label ?? tr('twap_running_time_input_label', 'Running Time (5m - 30d)')}</div>
      <div className="grid grid-cols-2 gap-1">
        <NumericInput field="count" market={null} value={hours} onValue={(t) => apply(typedRuntimeHours(t, current, maxHours))} label={tr('hours', 'Hours')} testId="order-form-runtime-hours" />
        <NumericInput
          field="count"
          market={null}
          value={minutes}
          disabled={Number(hours) >= maxHours}
          onValue={(t) => apply(typedRuntimeMinutes(t, current, maxHours))}
          label={tr('minutes', 'Minutes')}
          testId="order-form-runtime-minutes"
        />
      </div>
    </div>
  );
}
TwapRuntimeFields.displayName = 'TwapRuntimeFields';
