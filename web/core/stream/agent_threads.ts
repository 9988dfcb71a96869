// The assistant's conversation per account: pure updates of `agentThreads`.
import type { AgentExchange, AgentThread } from './records';

export type AgentThreads = Record<number, AgentThread>;

export const isPendingExchange = (e: AgentExchange): boolean => e.status === 'sending' || e.status === 'thinking';

/** Codes that belong to the assistant: the exchange's internal error and 66001 to 66999. */
export const isAgentErrorCode = (code: number): boolean => code === 29500 || (code >= 66001 && code <= 66999);
export const isAgentUnauthorizedCode = (code: number): boolean => code === 66001 || code === 66002;

/** The account of an "agent/<index>" (or "agent:<index>") channel; null for anything else. */
export function agentChannelAccount(channel: string): number | null {
  const m = /^agent[/:](\d{1,15})$/.exec(channel);
  return m ? Number(m[1]) : null;
}

export function newExchangeId(): string {
  const c = globalThis.crypto as Crypto | undefined;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  return `${Date.now()}-${Math.random()}`;
}

interface HistoryEntry {
  question: string;
  answer: string;
  timestamp: number;
  response_ms?: number | null;
}

export function threadFromSnapshot(history: readonly HistoryEntry[] | undefined, pending: { question: string; timestamp: number } | undefined, newId = newExchangeId): AgentThread {
  const exchanges: AgentExchange[] = (history ?? []).map((h) => ({
    id: newId(),
    question: h.question,
    answer: h.answer,
    askedAt: h.timestamp,
    answeredAt: h.timestamp,
    responseMs: h.response_ms ?? null,
    error: null,
    status: 'answered',
  }));
  if (pending) {
    exchanges.push({ id: newId(), question: pending.question, answer: null, askedAt: pending.timestamp, answeredAt: null, responseMs: null, error: null, status: 'thinking' });
  }
  return { exchanges, isUnauthorized: false };
}

/** The threads with the account's pending exchanges changed by `f`; the same object when none is pending. */
export function updatePending(threads: AgentThreads, account: number, f: (e: AgentExchange) => AgentExchange, thread?: (t: AgentThread) => AgentThread): AgentThreads {
  const t = threads[account];
  if (!t) return threads;
  const hasPending = t.exchanges.some(isPendingExchange);
  if (!hasPending && !thread) return threads;
  const exchanges = hasPending ? t.exchanges.map((e) => (isPendingExchange(e) ? f(e) : e)) : t.exchanges;
  const next = { ...t, exchanges };
  return { ...threads, [account]: thread ? thread(next) : next };
}

export const failExchange = (error: string | null) => (e: AgentExchange): AgentExchange => ({ ...e, status: 'failed', error });

/** Every pending exchange of every account failed (the connection closed). */
export function failAllPending(threads: AgentThreads): AgentThreads {
  let next = threads;
  for (const key of Object.keys(threads)) next = updatePending(next, Number(key), failExchange(null));
  return next;
}

export function appendExchange(threads: AgentThreads, account: number, exchange: AgentExchange): AgentThreads {
  const t = threads[account] ?? { exchanges: [], isUnauthorized: false };
  return { ...threads, [account]: { ...t, exchanges: [...t.exchanges, exchange] } };
}
