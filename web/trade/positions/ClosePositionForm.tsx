// The close-position form: the whole position on open, market or limit, the reduce-only size and
// slider of the order form, the also-cancel switch, the confirmation on risky prices, then the
// reduce-only placement and the clean-up of the market's orders.
import { useEffect, useRef, useState } from 'react';
import { create } from 'zustand';
import { Analytics } from '../../services/analytics';
import { EntryPoints, Events } from '../../core/analytics/events';
import { OrderDirection } from '../../core/state';
import { useAppState } from '../../core/state/app_state';
import { selectActiveOrdersByMarketId, selectCurrentMarketPosition } from '../../core/state/account_selectors';
import { selectCurrentMarket, selectMidPrice } from '../../core/state/market_selectors';
import type { AppState } from '../../core/state/slices';
import { InlineBanner, KitButton, Modal, ToggleSwitch } from '../../ui/components';
import { tr } from '../../ui/i18n';
import { playSound } from '../../ui/sounds';
import { orderFormActions } from '../order/form/actions';
import {
  selectIsMarketOrderFairPriceMissing,
  selectIsPlaceOrderSizeInvalid,
  selectIsReduceOnlyInvalid,
  selectShowEntryPriceProtectionWarning,
  selectVeryHighSlippage,
  selectVeryHighSpread,
} from '../order/form/checks';
import { LimitPriceField, OrderSizeSlider, SizeField, TimeInForceSection, midPriceText } from '../order/form/components/fields';
import { writePendingSize } from '../order/form/pending_size';
import { OrderFormBanners, OrderSummaryBox } from '../order/form/components/panel';
import { selectBaseAmount, selectLimitPrice } from '../order/form/selectors';
import { displaySizeText } from '../order/sizing';
import { orderIdFromEventInfo } from '../order/submit/event_info';
import { readPlaceOrderArgs, usePlaceStandardOrder } from '../order/submit/placement';
import { cleanUpAfterClosing, pageCleanupDeps } from '../tables/actions';
import { managedOrderIds, useStrategyPort } from '../tables/ports';
import { RfqPanel, readRfqExecution, recordRfqExecution, useRfqQuoteReady } from '../advanced/RfqPanel';
import { useAdvancedOrderFee } from '../advanced/AdvancedOrderFee';
import { alsoCancelDefault, alsoCancelText, closeCancelCandidates, closeCleanup, closeText } from './close';

/** The person's also-cancel choice per market, for this page's life. */
export const useAlsoCancelChoice = create<{ byMarket: Record<number, boolean> }>()(() => ({ byMarket: {} }));

const isBookUnavailable = (s: AppState) => s.orderBook === null || s.orderBookStale;

/** The close's confirmation warnings (the close form has no children and no scale). */
function closeWarningKeys(s: AppState): string[] {
  const keys: string[] = [];
  if (selectVeryHighSlippage(s)) keys.push('high_slippage_warning');
  if (selectVeryHighSpread(s)) keys.push('high_spread_warning');
  if (selectIsMarketOrderFairPriceMissing(s)) keys.push('market_order_fair_price_unavailable_warning');
  if (selectShowEntryPriceProtectionWarning(s)) keys.push('order_far_from_mark_price_warning');
  return keys;
}

const WARNING_TEXT: Readonly<Record<string, string>> = {
  high_slippage_warning: 'You are about to place an order with very high slippage which can result in large losses',
  high_spread_warning: 'Wide spread detected. Consider using limit orders to improve execution',
  market_order_fair_price_unavailable_warning: 'The fair price of this market is unavailable right now.',
  order_far_from_mark_price_warning: 'Your order price is far from the mark price.',
};

function LimitSwitch() {
  const type = useAppState((s) => s.preferences.closePositionOrderType);
  const isLimit = type === 'limit';
  return (
    <label className="flex items-center justify-between text-sm">
      <span>{tr('limit', 'Limit')}</span>
      <ToggleSwitch
        isOn={isLimit}
        aria-label={tr('limit', 'Limit')}
        dataTestId="close-limit-switch"
        onClick={() => {
          const s = useAppState.getState();
          if (isLimit) {
            // back to market: the limit field holds the mid for the next time
            const market = selectCurrentMarket(s);
            const mid = selectMidPrice(s);
            if (market && mid) orderFormActions.setLimitPrice(midPriceText(mid, market));
            s.setPreference('closePositionOrderType', 'market');
          } else {
            s.setPreference('closePositionOrderType', 'limit');
          }
        }}
      />
    </label>
  );
}

/** `inDialog`: the dialog's title names the form, so the form shows no heading of its own. */
export function ClosePositionForm({ inDialog = false }: { inDialog?: boolean } = {}) {
  const market = useAppState(selectCurrentMarket);
  const position = useAppState(selectCurrentMarketPosition);
  const orderType = useAppState((s) => s.preferences.closePositionOrderType);
  const baseAmount = useAppState((s) => selectBaseAmount(s));
  const marketId = market?.market_id ?? -1;
  const positionSize = position ? Math.abs(position.position) : 0;
  const orders = useAppState((s) => selectActiveOrdersByMarketId(s, { marketId }));
  const strategies = useStrategyPort((s) => s.strategies);
  const chosen = useAlsoCancelChoice((s) => s.byMarket[marketId]);
  const sizeInvalid = useAppState((s) => selectIsPlaceOrderSizeInvalid(s));
  const reduceOnlyInvalid = useAppState((s) => selectIsReduceOnlyInvalid(s));
  const bookUnavailable = useAppState(isBookUnavailable);
  const limitMissing = useAppState((s) => s.preferences.closePositionOrderType === 'limit' && !selectLimitPrice(s));
  const place = usePlaceStandardOrder();
  // a request for quote that follows this close: the close button executes it with the integrator fees
  const quoteReady = useRfqQuoteReady() && orderType === 'market';
  const fee = useAdvancedOrderFee();
  const [confirming, setConfirming] = useState<string[] | null>(null);
  const sending = useRef(false);

  // the whole position on open; leaving clears the size
  const filledFor = useRef<number | null>(null);
  useEffect(() => {
    if (!market) return;
    if (!position || position.position === 0) {
      if (!sending.current) orderFormActions.resetToOrderForm();
      return;
    }
    if (filledFor.current === market.market_id) return;
    filledFor.current = market.market_id;
    orderFormActions.fillForm({ pinnedValueInputValue: displaySizeText(Math.abs(position.position), market) }, { pinnedInput: 'base', isAmountInBase: true });
    const s = useAppState.getState();
    const mid = selectMidPrice(s);
    if (s.limitPriceInputValue === '' && mid) orderFormActions.setLimitPrice(midPriceText(mid, market));
  }, [market, position]);
  useEffect(() => () => orderFormActions.fillForm({ pinnedValueInputValue: '' }), []);

  if (!market || !position) return null;
  const managed = managedOrderIds(strategies);
  const candidates = closeCancelCandidates(orders, managed);
  const running = strategies.filter((x) => x.progress.status === 'running' && x.config.marketId === marketId && x.config.accountIndex === useAppState.getState().accountIndex);
  const also = alsoCancelText({ twaps: candidates.twaps, strategies: running.length, orders: candidates.orders.length - candidates.twaps }, closeText);
  const hasSomething = also !== null;
  const alsoCancel = hasSomething && alsoCancelDefault(baseAmount, positionSize, chosen);
  const partial = baseAmount > 0 && baseAmount < positionSize;

  let buttonText = alsoCancel ? tr('close_positions_and_cancel_orders', 'Close & cancel orders') : tr('close_position', 'Close Position');
  if (quoteReady) buttonText = tr('rfq_execute_quote', 'Execute Quote');
  if (baseAmount <= 0) buttonText = tr('enter_amount', 'Enter Amount');
  else if (limitMissing) buttonText = tr('enter_limit_price', 'Enter Limit Price');
  const disabled = bookUnavailable || baseAmount <= 0 || limitMissing || sizeInvalid || reduceOnlyInvalid || place.isPending;

  const send = async () => {
    if (sending.current) return;
    sending.current = true;
    const s = useAppState.getState();
    const args = readPlaceOrderArgs(s, EntryPoints.CLOSE_POSITION, { orderType });
    const chosenOrders = alsoCancel ? candidates.orders : [];
    const rfq = quoteReady ? readRfqExecution() : null;
    Analytics.track(Events.CLOSE_POSITION_BUTTON_CLICKED, { marketId, positionSize, positionSide: position.sign === 1 ? 'long' : 'short', cancelOrders: alsoCancel });
    try {
      if (!args) return;
      const tx = await place.mutateAsync({
        ...args,
        reduceOnly: true,
        takeProfitInfo: null,
        stopLossInfo: null,
        postOnly: false,
        ...(rfq ? { integratorFees: fee.integratorFees ?? null } : {}),
      });
      if (!tx) return;
      if (rfq) recordRfqExecution(rfq.intent, rfq.figures);
      playSound('closePosition');
      const closeOrderId = orderType === 'limit' ? orderIdFromEventInfo(tx.event_info) : null;
      orderFormActions.resetToOrderForm();
      if (alsoCancel) {
        // the orders and strategies chosen before the close, once the position came down
        await cleanUpAfterClosing(
          { markets: [closeCleanup(marketId, positionSize, args.baseAmount, closeOrderId)], orders: chosenOrders, strategies: running.map((st) => ({ id: st.id, marketId })) },
          pageCleanupDeps(s.accountIndex),
        );
      }
    } finally {
      sending.current = false;
    }
  };
  const press = () => {
    if (sending.current || disabled) return;
    // a size the slider has moved to but not yet written is the one closed
    writePendingSize('close');
    const keys = closeWarningKeys(useAppState.getState());
    if (keys.length > 0) setConfirming(keys);
    else void send();
  };

  return (
    <div className="flex flex-col gap-3 p-3" data-testid="close-position-form">
      {!inDialog && (
        <div className="flex items-center justify-between">
          <span className="font-medium">{tr('close_position', 'Close Position')}</span>
          <button type="button" className="text-sm text-muted" data-testid="close-position-back" onClick={() => orderFormActions.resetToOrderForm()}>
            {tr('cancel', 'Cancel')}
          </button>
        </div>
      )}
      <LimitSwitch />
      {orderType === 'limit' && <LimitPriceField />}
      <SizeField />
      <OrderSizeSlider form="close" />
      {orderType === 'limit' && <TimeInForceSection />}
      {hasSomething && (
        <div className="flex flex-col gap-1 text-sm">
          <label className="flex items-center justify-between gap-2">
            <span data-testid="close-also-cancel-text">{also?.label}</span>
            <ToggleSwitch
              isOn={alsoCancel}
              aria-label={also?.label ?? ''}
              dataTestId="close-also-cancel"
              onClick={() => useAlsoCancelChoice.setState((st) => ({ byMarket: { ...st.byMarket, [marketId]: !alsoCancel } }))}
            />
          </label>
          {alsoCancel ? (
            <span className="text-muted">{tr('close_positions_cancel_scope', 'Applies to {{markets}} only. Orders in other markets stay active.', { markets: market.symbol })}</span>
          ) : (
            <span className="text-warn" data-testid="close-orders-remain">
              {closeText(partial ? 'close_positions_orders_remain_partial_warning' : 'close_positions_orders_remain_warning', { orders: also?.orders })}
            </span>
          )}
        </div>
      )}
      <RfqPanel closeForm />
      <KitButton data-testid="close-position-submit" disabled={disabled} onClick={press}>
        {bookUnavailable ? tr('loading', 'Loading…') : buttonText}
      </KitButton>
      <OrderFormBanners />
      <OrderSummaryBox />
      <Modal open={confirming !== null} onOpenChange={(open) => !open && setConfirming(null)} title={tr('close_position', 'Close Position')} dataTestId="close-position-confirm">
        <div className="flex flex-col gap-2">
          {(confirming ?? []).map((key) => (
            <InlineBanner key={key} variant="warning">
              {tr(key, WARNING_TEXT[key] ?? key)}
            </InlineBanner>
          ))}
          <div className="flex justify-between text-sm">
            <span className="text-muted">{tr('order_side', 'Side')}</span>
            <span>{position.sign === 1 ? tr('sell', 'Sell') : tr('buy', 'Buy')}</span>
          </div>
          <div className="flex gap-2">
            <KitButton variant="secondary" className="flex-1" onClick={() => setConfirming(null)}>
              {tr('back', 'Back')}
            </KitButton>
            <KitButton
              className="flex-1"
              data-testid="close-position-confirm-button"
              onClick={() => {
                setConfirming(null);
                void send();
              }}
            >
              {tr('close_position', 'Close Position')}
            </KitButton>
          </div>
        </div>
      </Modal>
    </div>
  );
}
ClosePositionForm.displayName = 'ClosePositionForm';

/** What the desktop order panel shows behind the close dialog: a form that does nothing. */
export function InertOrderFormPlaceholder() {
  const isShort = useAppState((s) => s.preferences.orderDirection === OrderDirection.Short);
  const rows: [string, string][] = [
    [tr('order_size', 'Order Size'), '-'],
    [tr('est_liq_price', 'Est. Liq. Price'), '-'],
    [tr('position_margin', 'Position Margin'), '0.00'],
    [tr('est_price', 'Est. Price'), '-'],
    [tr('slippage', 'Slippage'), `${tr('est', 'Est')}: 0% / ${tr('max', 'Max')}: 5%`],
    [tr('fees', 'Fees'), '0% / 0%'],
  ];
  return (
    <div className="pointer-events-none flex select-none flex-col gap-3 p-3 opacity-70" aria-hidden="true" inert data-testid="order-form-placeholder">
      <div className="flex gap-2 text-sm">
        <span>{tr('market', 'Market')}</span>
        <span className="text-muted">{tr('limit', 'Limit')}</span>
      </div>
      <div className="grid grid-cols-2 gap-1 text-sm">
        <span className={isShort ? 'text-muted' : ''}>{tr('long', 'Long')}</span>
        <span className={isShort ? '' : 'text-muted'}>{tr('short', 'Short')}</span>
      </div>
      <div className="flex justify-between rounded-control bg-fill p-2 text-sm">
        <span className="text-muted">{tr('amount', 'Amount')}</span>
        <span>0</span>
      </div>
      <div className="h-1 rounded bg-fill" />
      <div className={`rounded-control p-2 text-center text-sm ${isShort ? 'bg-down text-white' : 'bg-up text-white'}`}>{tr('place_type_order', 'Place {{type}} Order', { type: 'market' })}</div>
      <div className="flex flex-col gap-1 text-sm">
        {rows.map(([label, value]) => (
          <div key={label} className="flex justify-between">
            <span className="text-muted">{label}</span>
            <span>{value}</span>
          </div>
        ))}
      </div>
    </div>
  );
}
InertOrderFormPlaceholder.displayName = 'InertOrderFormPlaceholder';
