// The trade grid's order panel: the margin-call card above the order form with the place button and
// its confirmation, or above the modify form of an order when modify forms show in the panel.
import { MarginCallCard } from '../../../app/notices/margin_call';
import { ModifyOrderPanel, useIsModifyOrderInPanel } from '../actions/ModifyOrderDialog';
import { PlaceOrder } from '../submit/PlaceOrder';
import { OrderForm, OrderSummaryBox } from './components';

export default function OrderFormPanel() {
  const modifying = useIsModifyOrderInPanel();
  return (
    <div className="flex h-full min-h-0 flex-col gap-2">
      <MarginCallCard />
      <div className="min-h-0 flex-1">{modifying ? <ModifyOrderPanel /> : <OrderForm placeButton={<PlaceOrder summary={<OrderSummaryBox />} />} />}</div>
    </div>
  );
}
OrderFormPanel.displayName = 'OrderFormPanel';
