// The setting and broadcast channel through which a browser check steps the strategies' clock
// (test_clock.ts), in a module of their own so the checks can import them without the worker.

/** The test setting that picks the strategies' clock; its one value is STEPPED. */
export const STRATEGY_CLOCK_SETTING = 'QUARVEL_STRATEGY_CLOCK';
export const STEPPED = 'stepped';
/** Where a check sends `{kind: 'step', id, ms}` and hears `{kind: 'stepped', id, now}` back. */
export const TEST_CLOCK_CHANNEL = 'quarvel-test-strategy-clock';

export interface StepMessage {
  kind: 'step';
  id: string;
  ms: number;
}
export interface SteppedMessage {
  kind: 'stepped';
  id: string;
  /** the clock's time once the step is done */
  now: number;
}
