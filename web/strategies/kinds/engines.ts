// The engines of the three kinds; importing this registers them with the worker host.
export { AdvancedTwapEngine, buildTwapSchedule, mulberry32, balancedJitter } from './advanced_twap';
export { IcebergEngine } from './iceberg';
export { ChaseLimitEngine } from './chase_limit';
