// "Reverse Position": one market order on the opposite side of twice the position (less when the
// margin allows less), priced from the side it trades.
import { useMutation } from '@tanstack/react-query';
import Decimal from 'decimal.js';
import { EntryPoints } from '../../core/analytics/events';
import { useAppState } from '../../core/state/app_state';
import { selectCurrentMarketPosition } from '../../core/state/account_selectors';
import { OrderDirection } from '../../core/state';
import { formatDisplayPrice, formatDisplaySize } from '../../core/state/calc/format';
import { availableLiquidity } from '../../core/state/calc/order_book';
import { selectCurrentMarket, selectOrderBookOrders, selectSpreadPercentage } from '../../core/state/market_selectors';
import type { SelectorArgs } from '../../core/state/selectors';
import type { AppState } from '../../core/state/slices';
import { InlineBanner, KitButton, Modal } from '../../ui/components';
import { tr } from '../../ui/i18n';
import { playSound } from '../../ui/sounds';
import { selectEstPrice, selectMarketOrderPrice, selectSliderMax, selectSlippage } from '../order/form/selectors';
import { displaySizeText } from '../order/sizing';
import { readPlaceOrderArgs, usePlaceStandardOrder } from '../order/submit/placement';
import { reverseSize } from './close';

export const HIGH_SLIPPAGE_PERCENT = 5;

export interface ReversePlan {
  isLong: boolean;
  positionSize: number;
  size: number;
  limited: boolean;
  estPrice: number;
  slippage: number;
  marketOrderPrice: number;
  warnings: { key: string; text: string; values?: Record<string, unknown> }[];
  /** the overrides the opposite-side order is read with */
  args: SelectorArgs;
}

/** The reverse order as the book and the account allow it now; null without a position. */
export function readReversePlan(s: AppState): ReversePlan | null {
  const market = selectCurrentMarket(s);
  const position = selectCurrentMarketPosition(s);
  if (!market || !position || position.position === 0) return null;
  const isLong = position.sign === 1;
  const positionSize = Math.abs(position.position);
  const opposite: SelectorArgs = {
    direction: isLong ? OrderDirection.Short : OrderDirection.Long,
    displayedForm: { type: 'placeOrder' },
    orderType: 'market',
    reduceOnly: false,
    timeInForce: 'ioc',
  };
  const max = selectSliderMax(s, opposite);
  const { size, limited } = reverseSize(positionSize, max, market.size_decimals);
  const args: SelectorArgs = { ...opposite, pinnedInput: 'base', pinnedValueInputValue: displaySizeText(size, market) };
  const estPrice = selectEstPrice(s, args);
  const slippage = selectSlippage(s, args);
  const warnings: ReversePlan['warnings'] = [];
  if (slippage > HIGH_SLIPPAGE_PERCENT) warnings.push({ key: 'high_slippage_warning', text: 'You are about to place an order with very high slippage which can result in large losses' });
  if (selectSpreadPercentage(s) > s.preferences.maxSlippage) warnings.push({ key: 'high_spread_warning', text: 'Wide spread detected. Consider using limit orders to improve execution' });
  if (slippage > s.preferences.maxSlippage) warnings.push({ key: 'too_much_slippage', text: 'Too much slippage' });
  if (new Decimal(availableLiquidity(selectOrderBookOrders(s, args), market.size_decimals)).lessThan(size)) warnings.push({ key: 'not_enough_liquidity', text: 'Not enough liquidity in the order book' });
  if (limited) {
    warnings.push({ key: 'not_enough_margin', text: 'Not Enough Margin' });
    warnings.push({
      key: 'you_can_buy_sell_only_amount',
      text: 'You can {{action}} only {{amount}}',
      values: { action: isLong ? tr('sell', 'Sell').toLowerCase() : tr('buy', 'Buy').toLowerCase(), amount: `${formatDisplaySize(size, market)} ${market.symbol}` },
    });
  }
  return { isLong, positionSize, size, limited, estPrice, slippage, marketOrderPrice: selectMarketOrderPrice(s, opposite), warnings, args };
}

function ReverseBody({ onClose }: { onClose: () => void }) {
  const market = useAppState(selectCurrentMarket);
  const planText = useAppState((s) => JSON.stringify(readReversePlan(s)));
  const plan = JSON.parse(planText) as ReversePlan | null;
  const place = usePlaceStandardOrder();
  const send = useMutation({
    mutationFn: async () => {
      const s = useAppState.getState();
      const now = readReversePlan(s);
      const args = now && readPlaceOrderArgs(s, EntryPoints.REVERSE_POSITION, now.args);
      if (!now || !args) return;
      try {
        const tx = await place.mutateAsync({
          ...args,
          orderType: 'market',
          isShort: now.isLong,
          baseAmount: now.size,
          reduceOnly: false,
          takeProfitInfo: null,
          stopLossInfo: null,
          timeInForce: 'ioc',
          postOnly: false,
          marketOrderPrice: now.marketOrderPrice,
        });
        if (tx) playSound('reversePosition');
      } finally {
        onClose();
      }
    },
  });
  if (!market || !plan) return <div className="text-sm text-muted">{tr('no_position', 'No open position')}</div>;
  const from = plan.isLong ? tr('long', 'Long') : tr('short', 'Short');
  const to = plan.isLong ? tr('short', 'Short') : tr('long', 'Long');
  const rows: [string, string][] = [
    [tr('est_price', 'Est. Price'), plan.estPrice ? formatDisplayPrice(plan.estPrice, market) : '-'],
    [tr('position_size', 'Position Size'), `${formatDisplaySize(plan.positionSize, market)} ${market.symbol}`],
    [tr('order_size', 'Order Size'), `${formatDisplaySize(plan.size, market)} ${market.symbol}`],
    [tr('slippage', 'Slippage'), `${plan.slippage.toFixed(2)}%`],
  ];
  return (
    <div className="flex flex-col gap-3" data-testid="reverse-position-body">
      <div className="text-sm">
        {market.symbol} <span className={plan.isLong ? 'text-up' : 'text-down'}>{from}</span> → <span className={plan.isLong ? 'text-down' : 'text-up'}>{to}</span>
      </div>
      <div className="flex flex-col gap-1 text-sm">
        {rows.map(([label, value]) => (
          <div key={label} className="flex justify-between">
            <span className="text-muted">{label}</span>
            {label === tr('slippage', 'Slippage') ? (
              <button type="button" className="underline" onClick={() => useAppState.setState({ showAdjustSlippage: true })}>
                {value}
              </button>
            ) : (
              <span data-testid={label === tr('order_size', 'Order Size') ? 'reverse-order-size' : undefined}>{value}</span>
            )}
          </div>
        ))}
      </div>
      {plan.warnings.map((w) => (
        <InlineBanner key={w.key} variant="warning">
          <span data-testid={`reverse-warning-${w.key}`}>{tr(w.key, w.text, w.values)}</span>
        </InlineBanner>
      ))}
      <KitButton data-testid="reverse-position-submit" disabled={plan.size <= 0 || send.isPending} onClick={() => send.mutate()}>
        {plan.isLong ? tr('go_short', 'Go Short') : tr('go_long', 'Go Long')}
      </KitButton>
    </div>
  );
}

export function ReversePositionDialog() {
  const open = useAppState((s) => s.showReversePositionModal);
  const close = () => useAppState.setState({ showReversePositionModal: false });
  return (
    <Modal open={open} onOpenChange={(next) => !next && close()} title={tr('reverse_position', 'Reverse Position')} dataTestId="reverse-position-dialog">
      {open && <ReverseBody onClose={close} />}
    </Modal>
  );
}
ReversePositionDialog.displayName = 'ReversePositionDialog';
