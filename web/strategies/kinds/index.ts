// The strategy kinds' configuration builders and limits (what the order panel needs; the engines
// are in ./engines, loaded by the worker).
export * from './builders';
export * from './limits';
