// The trade grid's order panel: the order form with the place button and its confirmation.
import { PlaceOrder } from '../submit/PlaceOrder';
import { OrderForm, OrderSummaryBox } from './components';

export default function OrderFormPanel() {
  return <OrderForm placeButton={<PlaceOrder summary={<OrderSummaryBox />} />} />;
}
OrderFormPanel.displayName = 'OrderFormPanel';
