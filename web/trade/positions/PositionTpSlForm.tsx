// Take-profit and stop-loss of the open position: for the entire position (position-tied orders of
// size 0, starting from the existing ones) or for a part of it, sent as the fewest transactions.
import { useMemo, useState } from 'react';
import { useMutation } from '@tanstack/react-query';
import { showToastFromError } from '../../services/errors/error_toasts';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { isInvalidOrderIndexError } from '../../core/errors/errors';
import { sendCreateGroupedOrders, sendOrderBatch, sendOrderGroups, type BatchResult } from '../../core/signing/pipeline';
import { TxStatus } from '../../core/signing/pipeline/tx_kinds';
import { useAppState } from '../../core/state/app_state';
import { selectCurrentMarketPosition, selectLiqPrice, selectPositionTiedSLOrder, selectPositionTiedTPOrder } from '../../core/state/account_selectors';
import { formatDisplayPrice, formatDisplaySize } from '../../core/state/calc/format';
import { selectCurrentMarket, selectCurrentMarketMarkPrice, selectIsMarketPreIpo } from '../../core/state/market_selectors';
import type { StoredOrder } from '../../core/state/types';
import { InlineBanner, KitButton, PillTabs, dismissToast, toastLoading, toastSuccess, toastWarning } from '../../ui/components';
import { tr } from '../../ui/i18n';
import { Slider } from '../../ui/sliders/Slider';
import { orderFormActions, slippedPriceText } from '../order/form/actions';
import { isLimitFarThroughTrigger } from '../order/form/checks';
import { sizeLimitError } from '../../services/orders/checks_core';
import { NumericInput, midPriceText } from '../order/form/components/fields';
import { REST_ORDER_TYPE, typedPrice } from '../order/model';
import { childEstimatedPnl, childInfo, percentageSize, type ChildInfo } from '../order/sizing';
import { childChange, childOrderSpec, estimatedPnlText, needsPreIpoAcceptance, tpSlPlan, triggerCheck, type ChildChange, type ChildKind, type TiedOrder, type TpSlPlan } from './tpsl';

interface ChildState {
  pinned: 'triggerPrice' | 'usd' | 'percent';
  text: string;
  limitText: string;
}

const EMPTY_CHILD: ChildState = { pinned: 'triggerPrice', text: '', limitText: '' };
const SLIDER_MAX: Readonly<Record<ChildKind, number>> = { sl: 75, tp: 150 };

type Market = NonNullable<ReturnType<typeof selectCurrentMarket>>;

function childFromOrder(order: StoredOrder | null, market: Market): ChildState {
  if (!order) return EMPTY_CHILD;
  const limit = order.type.endsWith('-limit');
  return { pinned: 'triggerPrice', text: midPriceText(Number(order.trigger_price), market), limitText: limit ? midPriceText(Number(order.price), market) : '' };
}

const tiedOf = (o: StoredOrder | null): TiedOrder | null => (o ? { order_id: o.order_id, type: o.type, price: Number(o.price), trigger_price: Number(o.trigger_price) } : null);

/** Sends the plan; answers one result per request (a grouped send counts once for both). */
export async function sendTpSlPlan(accountIndex: number, plan: TpSlPlan): Promise<BatchResult[]> {
  if (plan.kind === 'nothing') return [];
  if (plan.kind === 'oco') {
    try {
      const tx = await sendCreateGroupedOrders({ accountIndex, groupingType: plan.groupingType, orders: plan.orders });
      return [tx, tx];
    } catch (error) {
      const e = error instanceof Error ? error : new Error(String(error));
      return [e, e];
    }
  }
  if (plan.groups.length === 1 && plan.groups[0].every((r) => r.type !== 'cancel')) return sendOrderBatch(accountIndex, plan.groups[0]);
  return sendOrderGroups(accountIndex, plan.groups);
}

function ChildFields({
  kind,
  state,
  info,
  market,
  onChange,
  onClear,
}: {
  kind: ChildKind;
  state: ChildState;
  info: ChildInfo;
  market: Market;
  onChange: (next: ChildState) => void;
  onClear?: () => void;
}) {
  const tp = kind === 'tp';
  const option = useAppState((s) => (tp ? s.preferences.gainOption : s.preferences.lossOption));
  const setOption = tp ? orderFormActions.setGainOption : orderFormActions.setLossOption;
  const pct = Math.max(0, Math.min(SLIDER_MAX[kind], Math.round(info.percentage || 0)));
  const estimate = childEstimatedPnl(kind, info);
  const pnlText = estimatedPnlText(estimate);
  return (
    <div className="flex flex-col gap-1" data-testid={`position-${kind}`}>
      <div className="flex items-center justify-between text-sm">
        <span className="font-medium">{tp ? tr('take_profit', 'Take Profit') : tr('stop_loss', 'Stop Loss')}</span>
        {onClear && (
          <button type="button" className="text-muted" data-testid={`position-${kind}-clear`} onClick={onClear}>
            {tr('clear', 'Clear')}
          </button>
        )}
      </div>
      <div className="grid grid-cols-3 gap-1">
        <NumericInput
          field="price"
          market={market}
          value={info.triggerPriceInputValue}
          onValue={(text) => onChange({ ...state, pinned: 'triggerPrice', text })}
          label={tp ? tr('tp_price', 'TP Price') : tr('sl_price', 'SL Price')}
          testId={`position-${kind}-trigger`}
        />
        <NumericInput
          field="gainLoss"
          market={market}
          value={option === '%' ? info.percentageInputValue : info.amountInputValue}
          onValue={(text) => onChange({ ...state, pinned: option === '%' ? 'percent' : 'usd', text })}
          label={tp ? tr('gain', 'Gain') : tr('loss', 'Loss')}
          testId={`position-${kind}-gain-loss`}
          rightSlot={
            <button type="button" onClick={() => setOption(option === '%' ? '$' : '%')}>
              {option}
            </button>
          }
        />
        <NumericInput
          field="price"
          market={market}
          value={state.limitText}
          onValue={(limitText) => onChange({ ...state, limitText })}
          placeholder={tr('market', 'Market')}
          label={tr('limit', 'Limit')}
          testId={`position-${kind}-limit`}
        />
      </div>
      <Slider
        type={tp ? 'green' : 'red'}
        min={0}
        max={SLIDER_MAX[kind]}
        value={pct}
        onValueChange={(v) => onChange({ ...state, pinned: 'percent', text: String(v) })}
        dataTestId={`position-${kind}-slider`}
      />
      <div className="flex justify-between text-xs">
        <span className="text-muted">{tr('estimated_pnl', 'Estimated PnL')}</span>
        <span data-testid={`position-${kind}-pnl`} className={estimate && estimate.pnl < 0 ? 'text-down' : estimate && estimate.pnl > 0 ? 'text-up' : undefined}>
          {pnlText}
        </span>
      </div>
    </div>
  );
}

/** `inDialog`: the dialog's title names the form, so the form shows no heading of its own. */
export function PositionTpSlForm({ inDialog = false }: { inDialog?: boolean } = {}) {
  const market = useAppState(selectCurrentMarket);
  const position = useAppState(selectCurrentMarketPosition);
  const mark = useAppState(selectCurrentMarketMarkPrice);
  const preIpo = useAppState((s) => selectIsMarketPreIpo(s));
  const preIpoAcknowledged = useAppState((s) => s.preferences.preIpoSLTPWarningAcknowledged);
  const marketId = market?.market_id ?? -1;
  const liq = useAppState((s) => selectLiqPrice(s, { marketId }));
  const tiedTp = useAppState((s) => selectPositionTiedTPOrder(s, { marketId }));
  const tiedSl = useAppState((s) => selectPositionTiedSLOrder(s, { marketId }));
  const slippage = useAppState((s) => s.preferences.maxSLTPSlippage);
  const prefill = useAppState((s) => s.preferences.conditionalLimitPrefill);
  const accountIndex = useAppState((s) => s.accountIndex);
  const [variant, setVariant] = useState<'entire' | 'partial'>('entire');
  const [amountText, setAmountText] = useState('');
  const [children, setChildren] = useState<Record<ChildKind, ChildState>>(() => ({
    tp: market ? childFromOrder(tiedTp, market) : EMPTY_CHILD,
    sl: market ? childFromOrder(tiedSl, market) : EMPTY_CHILD,
  }));

  const isLong = (position?.sign ?? 1) === 1;
  const positionSize = position ? Math.abs(position.position) : 0;
  const partialSize = Math.min(positionSize, Number(amountText) || 0);
  const sizeForPnl = variant === 'entire' ? positionSize : partialSize;
  const leverage = position && position.initial_margin_fraction > 0 ? 10000 / position.initial_margin_fraction : 1;

  const infos = useMemo(() => {
    const out = {} as Record<ChildKind, ChildInfo>;
    for (const kind of ['tp', 'sl'] as const) {
      const c = children[kind];
      out[kind] = market
        ? childInfo({ kind, pinned: c.pinned, text: c.text, limitText: c.limitText, parentIsBuy: isLong, refPrice: position?.avg_entry_price ?? null, size: sizeForPnl, leverage, market })
        : ({} as ChildInfo);
    }
    return out;
  }, [children, market, isLong, position?.avg_entry_price, sizeForPnl, leverage]);

  const send = useMutation({
    mutationFn: async (changes: ChildChange[]) => {
      const plan = tpSlPlan(changes);
      if (plan.kind === 'nothing') return;
      for (const c of changes)
        if (c.action === 'modify') Analytics.track(Events.ORDER_MODIFIED, { marketId, side: isLong ? 'sell' : 'buy', type: c.spec ? REST_ORDER_TYPE[c.spec.orderType as keyof typeof REST_ORDER_TYPE] : '', source: 'position' });
      const toastId = `position-tpsl-${Date.now()}`;
      toastLoading({ id: toastId, title: tr('updating_tp_sl', 'Updating TP/SL…') });
      const results = await sendTpSlPlan(accountIndex, plan);
      dismissToast(toastId);
      const failures = results.filter((r): r is Error => r instanceof Error);
      if (failures.some((e) => isInvalidOrderIndexError(e))) {
        toastWarning({ title: tr('order_already_filled_or_cancelled', 'Order already filled or cancelled') });
      } else if (failures.length > 0) {
        await showToastFromError(failures[0]);
      } else {
        const onlyCancels = changes.every((c) => c.action === 'cancel' || c.action === 'none');
        const pending = results.some((r) => !(r instanceof Error) && r.status === TxStatus.Pending);
        const listed = changes.filter((c) => c.spec).map((c) => (c.kind === 'tp' ? tr('take_profit', 'Take Profit') : tr('stop_loss', 'Stop Loss')));
        toastSuccess({ title: onlyCancels ? tr('order_cancelled', 'Order Cancelled') : pending ? tr('order_pending', 'Order pending') : listed.join(', ') });
        orderFormActions.resetToOrderForm();
      }
    },
  });

  if (!market || !position || position.position === 0) return null;

  const change = (kind: ChildKind, next: ChildState) => {
    setChildren((prev) => {
      let updated = next;
      if (prefill && next.text !== prev[kind].text) {
        // the limit follows the trigger, moved by the TP/SL slippage against the close
        const info = childInfo({ kind, pinned: next.pinned, text: next.text, limitText: '', parentIsBuy: isLong, refPrice: position.avg_entry_price, size: sizeForPnl || positionSize, leverage, market });
        updated = { ...next, limitText: slippedPriceText(info.triggerPriceInputValue, slippage, !isLong, market.display_price_decimals ?? market.price_decimals) };
      }
      return { ...prev, [kind]: updated };
    });
  };

  const size = variant === 'entire' ? 0 : partialSize;
  const now = Date.now();
  const changes: ChildChange[] = (['sl', 'tp'] as const).map((kind) => {
    const info = infos[kind];
    const child = { kind, trigger: info.triggerPrice, limit: typedPrice(children[kind].limitText, market, isLong) };
    const spec = childOrderSpec(child, { isLong, size, maxSLTPSlippage: slippage, now });
    const existing = variant === 'entire' ? tiedOf(kind === 'tp' ? tiedTp : tiedSl) : null;
    return childChange(child, existing, spec, market);
  });
  const checks = (['sl', 'tp'] as const).map((kind) =>
    triggerCheck({
      kind,
      triggerText: infos[kind].triggerPriceInputValue,
      trigger: infos[kind].triggerPrice,
      priceDecimals: market.price_decimals,
      isLong,
      mark,
      liqPrice: liq,
      liqPriceText: liq ? formatDisplayPrice(liq, market) : undefined,
    }),
  );
  const shownCheck = checks[0] ?? checks[1];
  const blocked = checks.some((c) => c?.blocking);
  const farThrough = changes.some((c) => c.spec && (c.action === 'create' || c.action === 'modify' || c.action === 'replace') && isLimitFarThroughTrigger(c.spec.orderType === 3 || c.spec.orderType === 5 ? c.spec.price : 0, c.spec.trigger, !c.spec.isAsk));
  const anyField = (['sl', 'tp'] as const).some((k) => children[k].text !== '' || children[k].limitText !== '') || (variant === 'entire' && (tiedTp || tiedSl));
  const sizeFails =
    variant === 'partial' &&
    changes.some(
      (c) =>
        c.spec !== null &&
        sizeLimitError({ size: partialSize, price: c.spec.price, exchangeType: REST_ORDER_TYPE[c.spec.orderType as keyof typeof REST_ORDER_TYPE], immediateOrCancel: c.spec.timeInForce === 0, market }) !== null,
    );
  const nothing = tpSlPlan(changes).kind === 'nothing';
  const partialBad = variant === 'partial' && (amountText === '' || !(Number(amountText) > 0) || Number(amountText) > positionSize);
  const preIpoPending = needsPreIpoAcceptance(changes, preIpo, preIpoAcknowledged);
  const disabled = blocked || farThrough || nothing || partialBad || !anyField || sizeFails || preIpoPending || send.isPending;
  const percent = positionSize > 0 ? Math.round((partialSize / positionSize) * 100) : 0;

  return (
    <div className="flex flex-col gap-3 p-3" data-testid="position-tpsl-form">
      {!inDialog && (
        <div className="flex items-center justify-between">
          <span className="font-medium">{tr('tp_sl_for_position', 'TP/SL for Position')}</span>
          <button type="button" className="text-sm text-muted" onClick={() => orderFormActions.resetToOrderForm()}>
            {tr('cancel', 'Cancel')}
          </button>
        </div>
      )}
      <PillTabs
        full
        items={[
          { id: 'entire', label: tr('entire_position', 'Entire Position'), dataTestId: 'position-tpsl-entire' },
          { id: 'partial', label: tr('partial_position', 'Partial Position'), dataTestId: 'position-tpsl-partial' },
        ]}
        value={variant}
        onChange={(v) => setVariant(v as 'entire' | 'partial')}
      />
      <div className="flex justify-between text-sm">
        <span className="text-muted">{tr('position', 'Position')}</span>
        <span>
          {formatDisplaySize(positionSize, market)} {market.symbol} @ {formatDisplayPrice(position.avg_entry_price, market)}
        </span>
      </div>
      {variant === 'partial' && (
        <div className="flex flex-col gap-1">
          <NumericInput field="size" market={market} value={amountText} onValue={setAmountText} label={tr('amount', 'Amount')} testId="position-tpsl-amount" />
          <Slider value={percent} onValueChange={(v) => setAmountText(String(percentageSize(positionSize, v, market.size_decimals)))} dataTestId="position-tpsl-amount-slider" />
        </div>
      )}
      <ChildFields kind="tp" state={children.tp} info={infos.tp} market={market} onChange={(n) => change('tp', n)} onClear={variant === 'entire' ? () => change('tp', EMPTY_CHILD) : undefined} />
      <ChildFields kind="sl" state={children.sl} info={infos.sl} market={market} onChange={(n) => change('sl', n)} onClear={variant === 'entire' ? () => change('sl', EMPTY_CHILD) : undefined} />
      {shownCheck && (
        <InlineBanner variant="warning">
          <span data-testid={`position-tpsl-warning-${shownCheck.key}`}>{tr(shownCheck.key, shownCheck.text, shownCheck.values)}</span>
        </InlineBanner>
      )}
      {preIpoPending && (
        <InlineBanner variant="warning">
          <div className="flex flex-col gap-2">
            <span data-testid="position-tpsl-pre-ipo-warning">{tr('pre_ipo_market_sltp_warning', 'Pre-IPO markets can be illiquid. Market TP/SL orders may fill far from their trigger price.')}</span>
            <KitButton variant="secondary" data-testid="position-tpsl-pre-ipo-accept" onClick={() => useAppState.getState().setPreference('preIpoSLTPWarningAcknowledged', true)}>
              {tr('got_it', 'Got it')}
            </KitButton>
          </div>
        </InlineBanner>
      )}
      <KitButton data-testid="position-tpsl-submit" disabled={disabled} onClick={() => send.mutate(changes)}>
        {tr('confirm', 'Confirm')}
      </KitButton>
    </div>
  );
}
PositionTpSlForm.displayName = 'PositionTpSlForm';

