// Orders a running strategy holds: manual modify and cancel refuse them.
import type { AppState } from '../../../core/state/slices';
import { managedOrderIds } from '../../../strategies';

export function selectStrategyManagedOrderIds(_state?: AppState): ReadonlySet<string> {
  return managedOrderIds();
}
