// Messages between the page and the strategy worker.
import type { Order } from '../core/rest';
import type { StrategyConfig, StrategyRecord, StrategyStatus } from './records';

export interface WorkerSigner {
  /** hex text */
  seed: string;
  accountIndex: number;
  apiKeyIndex: number;
  chainId: number;
}

export interface ResumeState {
  filledBaseAmount: number;
  filledQuoteAmount: number;
  makerBaseAmount: number;
  workingOrders: Record<string, Order>;
  failedBaseAmount?: number;
  consumedSlices?: number;
}

export type PageToWorker =
  | { kind: 'authenticate'; signer: WorkerSigner | null; isPoolAccount: boolean }
  | { kind: 'start'; id: string; strategyKind: string; config: StrategyConfig; createdAt: number; record?: StrategyRecord; resume?: ResumeState }
  | { kind: 'stop'; id: string; reason?: string }
  | { kind: 'remove'; id: string }
  | { kind: 'ping' };

export type WorkerEvent =
  | { type: 'status'; status: StrategyStatus; reason?: string; record?: StrategyRecord }
  | { type: 'track'; message: string; data: Record<string, unknown> }
  | { type: 'sentry'; error: string; tags: Record<string, string>; debugIds?: Record<string, string> };

export type WorkerToPage =
  | { kind: 'initialised' }
  | { kind: 'initFailed'; error: string }
  | { kind: 'idle' }
  | { kind: 'pong' }
  | { kind: 'event'; id: string; event: WorkerEvent };

/** The resume part of a running record. */
export function resumeStateOf(record: StrategyRecord): ResumeState {
  const p = record.progress;
  const state: ResumeState = {
    filledBaseAmount: p.filledBaseAmount,
    filledQuoteAmount: p.filledQuoteAmount,
    makerBaseAmount: p.makerBaseAmount,
    workingOrders: { ...record.workingOrders },
  };
  if (record.kind === 'advanced-twap') {
    state.failedBaseAmount = p.failedBaseAmount ?? 0;
    state.consumedSlices = p.consumedSlices ?? 0;
  }
  return state;
}
