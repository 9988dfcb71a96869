// The order model, sizing and the order form's store side: what placement, the book, the chart
// and the account tables import.
export * from './model';
export * from './sizing';
export * from './form/checks_core';
export * from './form/selectors';
export * from './form/actions';
export * from './form/checks';
export * from './form/summary';
