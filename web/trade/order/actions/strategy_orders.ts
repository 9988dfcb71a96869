// Orders a running strategy holds: manual modify and cancel refuse them. The strategy engine feeds
// this list; without a running engine it is empty.
import type { AppState } from '../../../core/state/slices';

const NONE: ReadonlySet<string> = Object.freeze(new Set<string>());

export function selectStrategyManagedOrderIds(_state: AppState): ReadonlySet<string> {
  return NONE;
}
