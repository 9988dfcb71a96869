// The exchange REST client: runtime, operation groups, records and enumerations.
export * from './runtime';
export * from './records';
export * from './enumerations';
export * from './generated/records.gen';
export * from './generated/apis.gen';
export * from './setup';
