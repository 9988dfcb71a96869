// The order model, sizing and the order form's store side (no views): what placement, the book,
// the chart, the account tables and the strategy engine import. The views are in ./form/components.
export * from './model';
export * from './sizing';
export * from '../../services/orders/checks_core';
export * from './form/selectors';
export * from './form/actions';
export * from './form/checks';
export * from './form/summary';
