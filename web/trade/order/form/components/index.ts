// The order form's views.
export * from './panel';
export * from './fields';
export * from './guide';
