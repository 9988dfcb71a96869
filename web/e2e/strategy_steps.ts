// The Node side of the strategy harnesses (strategy_kinds_harness, strategy_worker_harness): a
// testbed exchange started in this process, and the steps that move its clock and the harness
// pages' (and their workers') together, so that a run of minutes takes as long as its work.
import { fileURLToPath } from 'node:url';
import type { Page } from '@playwright/test';
import { expect } from './fixtures';

const repo = new URL('../../', import.meta.url);

export interface Testbed {
  url: string;
  wsUrl: string;
  chainId: number;
  journal: { entries: { seq: number; method: string; path: string; fields: [string, string][] | null }[] };
  clock: { set(s: { stepped: boolean }): void; nowMs(): number; step(t: { toMs: number }): Promise<number> };
  stream: { channelsOf(kind: string): string[]; publish(channel: string, kind: string, payload: Record<string, unknown>): number };
  close(): Promise<void>;
}

/** A testbed on a free port whose market generator steps every `tickMs` of its time. */
export async function startStrategyTestbed(tickMs: number): Promise<Testbed> {
  const { startTestbed } = (await import(fileURLToPath(new URL('testbed/src/server.ts', repo)))) as { startTestbed(o: object): Promise<Testbed> };
  return startTestbed({ port: 0, tickMs });
}

/** The testbed's case wallet: an account of its address, with `collateral` USDC. */
export async function caseWalletAccount(testbed: Testbed, collateral: string): Promise<{ index: number; signMessage(text: string): Promise<string> }> {
  const { caseWallet } = (await import(fileURLToPath(new URL('testbed/src/tx_cases.ts', repo)))) as { caseWallet: { address: string; signMessage(o: { message: string }): Promise<string> } };
  const created = await (await fetch(`${testbed.url}/__testbed/accounts`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ l1_address: caseWallet.address, collateral }) })).json();
  return { index: created.account.index as number, signMessage: (message) => caseWallet.signMessage({ message }) };
}

/** Registers a key change signed by the harness page's signer; resolves once the exchange lists the key. */
export async function sendKeyChange(testbed: Testbed, account: number, key: number, txInfo: string): Promise<void> {
  const form = new FormData();
  form.append('tx_type', '8');
  form.append('tx_info', txInfo);
  const sent = await (await fetch(`${testbed.url}/api/v1/sendTx`, { method: 'POST', body: form })).json();
  if (sent.code !== 200) throw new Error(`key registration refused: ${JSON.stringify(sent)}`);
  await expect.poll(async () => (await (await fetch(`${testbed.url}/api/v1/apikeys?account_index=${account}&api_key_index=${key}`)).json()).api_keys?.length ?? 0).toBe(1);
}

/** Calls `fn` with the page's window.harness (its source is sent, so it may use only its arguments). */
export const harnessCall = <H, T>(page: Page, fn: (h: H, arg: unknown) => T | Promise<T>, arg?: unknown) =>
  page.evaluate(([source, a]) => new Function('h', 'a', `return (${source})(h, a)`)((window as unknown as { harness: H }).harness, a) as T, [fn.toString(), arg] as const);

/** A harness page's step: its time and its worker's (if it runs one) moved on to `to`, after the barrier. */
type StepHarness = { step(to: number, barrier: number): Promise<void> };

/**
 * The length of a step: what the worker sends in one is executed by the exchange in the next, and
 * the stream's pings (every 2.5 s) are answered in the step they are sent in.
 */
export const STEP_MS = 2_500;

/**
 * The stepped time of the exchange, the harness pages and their workers. Holds the testbed's clock
 * from its creation; `pages` names the open harness pages at each step.
 */
export class StrategySteps {
  /** The time the exchange, the pages and the workers stand at. */
  now: number;
  private barriers = 0;

  constructor(
    private readonly testbed: Testbed,
    private readonly account: number,
    private readonly pages: () => Page[],
  ) {
    testbed.clock.set({ stepped: true });
    this.now = testbed.clock.nowMs();
  }

  /**
   * One step of every clock to `to`: the exchange's timers due by then fire (executions, market
   * steps), a barrier frame follows their frames down the account's stream, and each page's worker,
   * once it has handled them, fires its own timers due by then.
   */
  async tick(to: number): Promise<void> {
    await this.testbed.clock.step({ toMs: to });
    const barrier = ++this.barriers;
    let sent = 0;
    for (const channel of this.testbed.stream.channelsOf('account_all_orders')) {
      if (channel === `account_all_orders/${this.account}`) sent += this.testbed.stream.publish(channel, 'harness_barrier', { barrier });
    }
    await Promise.all(this.pages().map((page) => harnessCall<StepHarness, void>(page, (x, a) => x.step(...(a as [number, number])), [to, sent > 0 ? barrier : 0])));
    this.now = Math.max(this.now, to);
  }

  /** Steps every clock on to `target`. */
  async runTo(target: number): Promise<void> {
    while (this.now < target) await this.tick(Math.min(target, this.now + STEP_MS));
  }

  runFor(ms: number): Promise<void> {
    return this.runTo(this.now + ms);
  }

  /** Steps every clock until `done` holds (asked every 5 s of their time), at most `limitMs` on; answers whether it holds. */
  async runUntil(done: () => Promise<boolean> | boolean, limitMs: number): Promise<boolean> {
    const end = this.now + limitMs;
    while (!(await done()) && this.now < end) await this.runTo(Math.min(end, this.now + 5_000));
    return done();
  }

  /** The journal's last entry: what was sent after it is what a case did. */
  mark(): number {
    return this.testbed.journal.entries.at(-1)?.seq ?? 0;
  }

  /** The sendTx fields of the given transaction types posted since a journal mark, in order. */
  sent(since: number, types: string[]): Record<string, string>[] {
    return this.testbed.journal.entries
      .filter((e) => e.seq > since && e.method === 'POST' && e.path === '/api/v1/sendTx')
      .map((e) => Object.fromEntries(e.fields ?? []) as Record<string, string>)
      .filter((f) => types.includes(f.tx_type));
  }

  /** The client order indexes of the orders posted since a journal mark. */
  sentIndexes(since: number): number[] {
    return this.sent(since, ['14']).map((f) => (JSON.parse(f.tx_info) as { OrderInfo: { ClientOrderIndex: number } }).OrderInfo.ClientOrderIndex);
  }

  /** The account's orders of the given client order indexes, as the exchange lists them. */
  async orders(indexes: number[]): Promise<{ index: number; found: { filled_base_amount: string; status: string }[] }[]> {
    return Promise.all(
      [...new Set(indexes)].map(async (i) => ({
        index: i,
        found: ((await (await fetch(`${this.testbed.url}/api/v1/accountOrders?account_index=${this.account}&client_order_indexes=${i}`)).json()).orders ?? []) as { filled_base_amount: string; status: string }[],
      })),
    );
  }
}

export const LIVE_STATUSES = ['open', 'pending', 'in-progress'];
