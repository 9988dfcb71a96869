// The order form's last step: the place button, its confirmation, placement and the order toasts.
export * from './button_state';
export * from './confirmation';
export * from './disabled';
export * from './event_info';
export * from './place_order';
export * from './batch';
export * from './order_toast';
export * from './placement';
export * from './PlaceOrderButton';
export * from './ConfirmOrderModal';
export * from './PlaceOrder';
