// The global store, its slices, the persisted preferences and the selector convention.
export * from './types';
export * from './slices';
export * from './store';
export * from './app_state';
export * from './updates';
export * from './selectors';
export * from './preferences';
export * from './preference_hooks';
export * from './snapshots';
export * from './reference_data';
export * from './account_list';
export * from './query_client';
export * from './data_hooks';
export * from './constants';
