import type { Clock, ClockTimer } from './clock.ts';
import { ExchangeError } from './errors.ts';
import type { ParsedRequest } from './http.ts';

/**
 * The exchange's AI agent as the stream sees it: per account a history of answered questions and at
 * most one pending question. A question gets "ack/agent" at once and, after its scripted delay, one
 * "update/agent" with the whole answer (or an error frame). Replies are scripted per account through
 * POST /__testbed/agent; without a script the agent answers with a small Markdown report.
 */

export interface AgentReply {
  answer?: string;
  error?: { code: number; message: string };
  delay_ms: number;
  /** the channel written on the frame: absent = the account's own, null = none */
  channel?: string | null;
}

interface HistoryEntry {
  question: string;
  answer: string;
  timestamp: number;
  response_ms: number;
}

interface Pending {
  question: string;
  timestamp: number;
  timer: ClockTimer;
}

/** How the stream delivers the agent's frames: an update on the account's channel, or an error frame. */
export interface AgentOutlet {
  answer(account: number, channel: string | null, payload: Record<string, unknown>): void;
  error(account: number, channel: string | null, error: { code: number; message: string }): void;
}

export const DEFAULT_AGENT_DELAY_MS = 1_500;

export function defaultAnswer(question: string): string {
  return [
    `## Your week`,
    '',
    `You asked: *${question.replace(/[*_`[\]<>]/g, '')}*.`,
    '',
    '| Market | PnL | Fees |',
    '|---|---:|---:|',
    '| ETH | +412.50 | 18.20 |',
    '| BTC | -96.10 | 7.45 |',
    '',
    'Funding this week, by market:',
    '',
    '```',
    'ETH  -0.0012 %/h',
    'BTC  +0.0004 %/h',
    '```',
    '',
    'See [the funding page](https://example.com/funding) and https://example.com/fees for details.',
  ].join('\n');
}

export class AgentDesk {
  private history = new Map<number, HistoryEntry[]>();
  private pending = new Map<number, Pending>();
  private scripts = new Map<number, AgentReply[]>();
  /** write the snapshot's timestamps as text, as the exchange sometimes does */
  textTimestamps = false;
  outlet: AgentOutlet | undefined;

  /** `accounts`: the exchange's accounts, whose `agent_enabled` says who may ask */
  constructor(
    private clock: Clock,
    private accounts: Map<number, { agent_enabled?: boolean }>,
  ) {}

  isEnabled(account: number): boolean {
    return this.accounts.get(account)?.agent_enabled === true;
  }

  setEnabled(account: number, on: boolean): void {
    const acc = this.accounts.get(account);
    if (acc) acc.agent_enabled = on;
  }

  script(account: number, replies: AgentReply[]): void {
    this.scripts.set(account, [...replies]);
  }

  /** The snapshot of "subscribed/agent" for an account. */
  snapshot(account: number): Record<string, unknown> {
    const ts = (t: number) => (this.textTimestamps ? String(t) : t);
    const p = this.pending.get(account);
    return {
      history: (this.history.get(account) ?? []).map((h) => ({ question: h.question, answer: h.answer, timestamp: ts(h.timestamp), response_ms: h.response_ms })),
      ...(p ? { pending: { question: p.question, timestamp: ts(p.timestamp) } } : {}),
    };
  }

  /** Takes a question (the caller has checked the token); throws when it cannot be asked. */
  ask(account: number, question: unknown): void {
    if (!this.isEnabled(account)) throw new ExchangeError(66002, 'the account may not use the agent');
    if (typeof question !== 'string' || question.trim() === '') throw new ExchangeError(66003, 'the question is empty');
    if (question.length > 4_000) throw new ExchangeError(66004, 'the question is too long');
    if (this.pending.has(account)) throw new ExchangeError(66005, 'a question is already pending');
    const reply = this.scripts.get(account)?.shift() ?? { answer: defaultAnswer(question), delay_ms: DEFAULT_AGENT_DELAY_MS };
    const asked = this.clock.nowMs();
    const timer = this.clock.setTimeout(() => this.settle(account, reply, asked), Math.max(0, reply.delay_ms)).unref();
    this.pending.set(account, { question, timestamp: asked, timer });
  }

  private settle(account: number, reply: AgentReply, asked: number): void {
    const p = this.pending.get(account);
    if (!p) return;
    this.pending.delete(account);
    const channel = reply.channel === undefined ? `agent/${account}` : reply.channel;
    if (reply.error) {
      this.outlet?.error(account, channel, reply.error);
      return;
    }
    const answer = reply.answer ?? '';
    const responseMs = Math.max(0, this.clock.nowMs() - asked);
    (this.history.get(account) ?? this.history.set(account, []).get(account)!).push({ question: p.question, answer, timestamp: asked, response_ms: responseMs });
    this.outlet?.answer(account, channel, { answer, response_ms: responseMs });
  }

  reset(): void {
    for (const p of this.pending.values()) this.clock.clearTimeout(p.timer);
    this.pending.clear();
    this.history.clear();
    this.scripts.clear();
    this.textTimestamps = false;
  }
}

/**
 * POST /__testbed/agent {account, enabled?, replies?: [{answer | error {code, message}, delay_ms,
 * channel?}], text_timestamps?}: switches an account's `agent_enabled` and scripts its next replies.
 * GET /__testbed/agent?account=N: the account's `enabled` and its agent snapshot (`history`, and
 * `pending` while a question waits for its reply), so a check holding the clock can step it once the
 * question has arrived.
 */
export function handleAgentControl(req: ParsedRequest, desk: AgentDesk, hasAccount: (index: number) => boolean): { status: number; body: unknown } | undefined {
  if (req.path !== '/__testbed/agent') return undefined;
  const bad = (message: string) => ({ status: 400, body: { code: 20001, message } });
  if (req.method === 'GET') {
    const raw = new URLSearchParams(req.query).get('account') ?? '';
    const account = /^\d+$/.test(raw) ? Number(raw) : NaN;
    if (!Number.isSafeInteger(account)) return bad('account must be an account index');
    if (!hasAccount(account)) return { status: 404, body: { code: 21100, message: `account not found: ${account}` } };
    return { status: 200, body: { account, enabled: desk.isEnabled(account), ...desk.snapshot(account) } };
  }
  if (req.method !== 'POST') return { status: 405, body: { code: 20001, message: 'GET or POST only' } };
  const b = req.json;
  if (b === null || typeof b !== 'object' || Array.isArray(b)) return bad('the body must be a JSON object');
  const { account, enabled, replies, text_timestamps } = b as Record<string, unknown>;
  if (typeof account !== 'number' || !Number.isSafeInteger(account) || account < 0) return bad('account must be an account index');
  if (!hasAccount(account)) return { status: 404, body: { code: 21100, message: `account not found: ${account}` } };
  if (enabled !== undefined && typeof enabled !== 'boolean') return bad('enabled must be true or false');
  if (text_timestamps !== undefined && typeof text_timestamps !== 'boolean') return bad('text_timestamps must be true or false');
  let script: AgentReply[] | undefined;
  if (replies !== undefined) {
    if (!Array.isArray(replies)) return bad('replies must be a list');
    script = [];
    for (const [i, r] of replies.entries()) {
      if (r === null || typeof r !== 'object') return bad(`replies[${i}] must be an object`);
      const { answer, error, delay_ms, channel } = r as Record<string, unknown>;
      if (typeof delay_ms !== 'number' || !Number.isFinite(delay_ms) || delay_ms < 0 || delay_ms > 600_000) return bad(`replies[${i}].delay_ms must be 0 to 600000`);
      if (channel !== undefined && channel !== null && typeof channel !== 'string') return bad(`replies[${i}].channel must be text or null`);
      if ((answer === undefined) === (error === undefined)) return bad(`replies[${i}] needs either answer or error`);
      if (answer !== undefined && typeof answer !== 'string') return bad(`replies[${i}].answer must be text`);
      if (error !== undefined) {
        const e = error as Record<string, unknown> | null;
        if (!e || typeof e.code !== 'number' || typeof e.message !== 'string') return bad(`replies[${i}].error must be {code, message}`);
        script.push({ error: { code: e.code, message: e.message }, delay_ms, ...(channel !== undefined ? { channel: channel as string | null } : {}) });
      } else {
        script.push({ answer: answer as string, delay_ms, ...(channel !== undefined ? { channel: channel as string | null } : {}) });
      }
    }
  }
  if (enabled !== undefined) desk.setEnabled(account, enabled);
  if (script) desk.script(account, script);
  if (text_timestamps !== undefined) desk.textTimestamps = text_timestamps;
  return { status: 200, body: { account, enabled: desk.isEnabled(account) } };
}
