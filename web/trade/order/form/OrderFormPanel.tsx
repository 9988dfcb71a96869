// The trade grid's order panel: the margin-call card (its "Add Funds" and the place button's open
// the deposit; the cross-margin alert is the Account panel's), the leverage and
// margin-mode buttons, then the order form with the place button and its confirmation, the modify
// form of an order, or a position form (close, TP/SL) when those show in the panel. A market that
// does not trade gets its notice instead of the forms and the leverage buttons.
import { MarginCallCard } from './margin_call';
import { useOpenDeposit } from '../../../wallet';
import { TradableMarketGate, useIsCurrentMarketTrading } from '../../markets/InactiveMarket';
import { LeverageControls } from '../../positions/LeverageDialogs';
import { usePositionPanelContent } from '../../positions/PositionActionsHost';
import { ModifyOrderPanel, useIsModifyOrderInPanel } from '../actions/ModifyOrderDialog';
import { PlaceOrder } from '../submit/PlaceOrder';
import { OrderForm, OrderSummaryBox } from './components';

export default function OrderFormPanel() {
  const modifying = useIsModifyOrderInPanel();
  const positionForm = usePositionPanelContent();
  const trading = useIsCurrentMarketTrading();
  const openDeposit = useOpenDeposit();
  let body = positionForm ?? <OrderForm placeButton={<PlaceOrder onAddFunds={openDeposit} summary={<OrderSummaryBox />} />} />;
  if (modifying) body = <ModifyOrderPanel />;
  return (
    <div className="flex h-full min-h-0 flex-col gap-2">
      <MarginCallCard onAddFunds={openDeposit} />
      {trading && <LeverageControls />}
      <div className="min-h-0 flex-1">
        <TradableMarketGate>{body}</TradableMarketGate>
      </div>
    </div>
  );
}
OrderFormPanel.displayName = 'OrderFormPanel';
