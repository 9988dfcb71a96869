// What the other folders use of this feature: they import it from here, never from a path inside.
export { guardStrategyAction, StrategySession, stopAllRunningStrategies } from './StrategySession';
export { updateApplyGuard } from './page_strategies';
export { advancedTwapLimits, buildAdvancedTwapConfig, buildChaseLimitConfig, buildIcebergConfig, chunkBase, twapSlices } from './kinds';
export type { AdvancedTwapConfig, BuildResult, ChaseLimitConfig, ChunkUnit, ExecutionStyle, IcebergConfig, TextRef } from './kinds';
export { useLeaderRunning } from './leader_running';
export type { StrategyConfig } from './records';
export { checkOf, convertChunkText, defaultChaseForm, defaultIcebergForm, defaultTwapStrategyForm, typedFrequency } from './app/strategy_forms';
export type { ChaseForm, IcebergForm, StrategyCheck, TwapStrategyForm } from './app/strategy_forms';
export { useLaunchStrategy, useStrategyLaunchGate } from './app/use_strategy_launch';
export { managedOrderIds } from './page_store';
