export * from './identifiers';
export * from './prices';
export * from './valuation';
export * from './events';
export * from './queries';
export * from './selectors';
export * from './hooks';
export * from './texts';
