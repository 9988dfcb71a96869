// Constant tables shared by several pages: chains, languages, date patterns, periods, tiers,
// enumerations, token supply and risk parameters.
export * from './chains';
export * from './languages';
export * from './date_patterns';
export * from './periods';
export * from './tiers';
export * from './enumerations';
export * from './token_supply';
export * from './risk_parameters';
