// The trade grid's order panel: the order form with the place button and its confirmation, or the
// modify form of an order when modify forms show in the panel.
import { ModifyOrderPanel, useIsModifyOrderInPanel } from '../actions/ModifyOrderDialog';
import { PlaceOrder } from '../submit/PlaceOrder';
import { OrderForm, OrderSummaryBox } from './components';

export default function OrderFormPanel() {
  if (useIsModifyOrderInPanel()) return <ModifyOrderPanel />;
  return <OrderForm placeButton={<PlaceOrder summary={<OrderSummaryBox />} />} />;
}
OrderFormPanel.displayName = 'OrderFormPanel';
