// Modify, cancel and the quick-order pill: what the account tables, the chart and the order panel use.
export * from './cancel';
export * from './modify';
export * from './quick_order';
export * from './hooks';
export * from './strategy_orders';
export * from './ModifyOrderForm';
export * from './ModifyOrderDialog';
export * from './QuickOrderPill';
export * from './OrderActionsHost';
