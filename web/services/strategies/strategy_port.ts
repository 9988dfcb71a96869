// The client strategies as the account tables, the position forms and the order actions see them:
// the records and the manager that stops or removes one. The strategies' session publishes both
// here, and the trade feature reads them from here.
import { create } from 'zustand';
import type { Order } from '../../core/rest';

export type StrategyKind = 'advanced-twap' | 'iceberg' | 'chase-limit';
export type StrategyStatus = 'running' | 'completed' | 'aborted';

/** What the tables read of a strategy record. */
export interface StrategyRecord {
  id: string;
  kind: StrategyKind;
  config: { accountIndex: number; marketId: number; isAsk: number; totalSize: number; reduceOnly: boolean; executionStyle?: string; [field: string]: unknown };
  createdAt: number;
  progress: {
    status: StrategyStatus;
    reason?: string;
    totalBaseAmount: number;
    filledBaseAmount: number;
    filledQuoteAmount: number;
    makerBaseAmount: number;
    makerBaseAmountV2?: number;
    takerBaseAmountV2?: number;
    nextActionAt: number | null;
  };
  workingOrders: Readonly<Record<string, Order>>;
}

export interface StrategyManagerPort {
  stop: (id: string, reason: string) => void;
  remove: (id: string) => void;
}

export interface StrategyPortState {
  strategies: readonly StrategyRecord[];
  /** "done" once the strategy store has resumed */
  resumeStatus: 'none' | 'loading' | 'done';
  manager: StrategyManagerPort;
}

/** The strategy records the tables show and the manager they ask to stop or remove one. */
export const useStrategyPort = create<StrategyPortState>()(() => ({
  strategies: [],
  resumeStatus: 'done',
  manager: { stop: () => undefined, remove: () => undefined },
}));

/** Order ids of working orders of running strategies: manual cancel and modify refuse them. */
export function managedOrderIds(strategies: readonly StrategyRecord[]): ReadonlySet<string> {
  const ids = new Set<string>();
  for (const s of strategies) if (s.progress.status === 'running') for (const id of Object.keys(s.workingOrders)) ids.add(id);
  return ids;
}
