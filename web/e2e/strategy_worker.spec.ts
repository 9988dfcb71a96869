// The strategy worker's fault runs in Chromium: the real worker (its own signer module, REST
// client, stream and IndexedDB store) on a harness page that plays the leader tab, against a testbed
// exchange started in this process; the exchange's clock, the pages' and the worker's stand still and
// move together when the case steps them. A fixed-slices buy of 20 x 0.05 on market 0 every 10 s
// runs through answers lost and held, executions delayed and missing, manual orders on the same
// key, a closed worker, a reload and a closed leader tab, and ends the same every time: each client
// order index names one order, the exchange's fills equal the record's 1.00, nothing rests and
// nothing is left unconfirmed.
import type { BrowserContext, Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { serveHarness } from './harness_server';
import { LIVE_STATUSES, StrategySteps, caseWalletAccount, harnessCall, sendKeyChange, startStrategyTestbed, type Testbed } from './strategy_steps';

const KEY = 3;
const SEED = 'b7'.repeat(32);
const served = serveHarness(new URL('./strategy_worker_harness/vite.config.ts', import.meta.url));
const CONFIG = { marketId: 0, isAsk: 0, totalSize: 1, reduceOnly: false, sliceCount: 20, sliceSize: 0.05, intervalMs: 10_000 };
/** manual orders carry small indexes of their own; the worker's are composed far above */
const MANUAL_INDEX_BASE = 7_000;
/** manual indexes of earlier runs on this testbed are not reused */
let manualRuns = 0;

let testbed: Testbed;
let account: number;
let steps: StrategySteps;
/** the harness pages open now (the tabs of the case) */
const pages = new Set<Page>();

const control = async (method: string, path: string, body?: unknown) =>
  (await fetch(`${testbed.url}/__testbed${path}`, { method, ...(body ? { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) } : {}) })).json();

interface StoredRecord {
  progress: { status: string; reason?: string; filledBaseAmount: number; consumedSlices?: number };
  workingOrders: Record<string, unknown>;
  unconfirmedOrders?: Record<string, unknown>;
}
interface Harness {
  keyChangeText(): Promise<string>;
  keyChange(signature: string): Promise<string>;
  loaded(): Promise<void>;
  leading(): Promise<void>;
  isLeader(): boolean;
  start(kind: string, config: Record<string, unknown>, id: string): void;
  replaceWorker(): Promise<string[]>;
  stored(id: string): Promise<StoredRecord | null>;
  manualOrder(order: { clientOrderIndex: number; baseAmount: number; price: number; isAsk: number }, rest: string): Promise<{ code: number }>;
  messages(): string[];
}

const h = <T>(page: Page, fn: (h: Harness, arg: unknown) => T | Promise<T>, arg?: unknown) => harnessCall<Harness, T>(page, fn, arg);

test.afterEach(async () => {
  pages.clear();
  await control('DELETE', '/faults');
  await control('DELETE', '/tx-outcomes');
});

async function open(context: BrowserContext): Promise<Page> {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  page.on('dialog', (d) => void d.accept());
  page.on('close', () => pages.delete(page));
  const query = new URLSearchParams({ rest: testbed.url, ws: `${testbed.wsUrl}/stream`, account: String(account), key: String(KEY), chain: String(testbed.chainId), seed: SEED, ...(steps ? { now: String(steps.now) } : {}) });
  await page.goto(`${served.origin}/?${query}`);
  await waitReady(page);
  if (steps) pages.add(page);
  return page;
}

async function waitReady(page: Page): Promise<void> {
  await page.waitForFunction(() => 'harness' in window);
  await h(page, (x) => x.loaded());
}

test.beforeAll(async ({ browser }) => {
  // the market generator runs (every 2 s of exchange time): books and prices move
  testbed = await startStrategyTestbed(2_000);
  // an account of the test wallet with KEY registered, signed through the harness page's signer
  const wallet = await caseWalletAccount(testbed, '1000000');
  account = wallet.index;
  const context = await browser.newContext();
  const page = await open(context);
  const text = await h(page, (x) => x.keyChangeText());
  await sendKeyChange(testbed, account, KEY, await h(page, (x, s) => x.keyChange(s as string), await wallet.signMessage(text)));
  await context.close();
  // signed in: from here on the exchange's time moves only with the cases' steps
  steps = new StrategySteps(testbed, account, () => [...pages]);
});
test.afterAll(async () => {
  await testbed?.close();
});

/** The client order indexes of the orders posted since a journal mark (the worker's, unless `manual`). */
const sentIndexes = (since: number, manual = false) => steps.sentIndexes(since).filter((i) => (i < MANUAL_INDEX_BASE * 10) === manual);

const progress = async (page: Page, id: string) => (await h(page, (x, i) => x.stored(i as string), id))?.progress ?? null;
/** Steps the clocks until the record has consumed `n` slices (each slice is 10 s of their time). */
async function sliceReached(page: Page, id: string, n: number): Promise<void> {
  expect(await steps.runUntil(async () => ((await progress(page, id))?.consumedSlices ?? 0) >= n, 20 * 60_000)).toBe(true);
}

/**
 * The end every run must reach: completed; each client order index (the worker's and the manual
 * ones) names one order; the exchange's fills of the worker's orders equal the record's 1.00 within
 * one size unit; nothing rests; no working or unconfirmed entry is left.
 */
async function expectCleanEnd(page: Page, id: string, since: number): Promise<void> {
  expect(await steps.runUntil(async () => (await progress(page, id))?.status === 'completed', 30 * 60_000)).toBe(true);
  const record = (await h(page, (x, i) => x.stored(i as string), id))!;
  const indexes = [...new Set(sentIndexes(since))];
  expect(indexes.length).toBeGreaterThanOrEqual(20);
  const orders = await steps.orders([...indexes, ...sentIndexes(since, true)]);
  expect(orders.filter((o) => o.found.length > 1).map((o) => o.index)).toEqual([]);
  const mine = orders.filter((o) => indexes.includes(o.index)).flatMap((o) => o.found);
  const filled = mine.reduce((sum, o) => sum + Number(o.filled_base_amount), 0);
  expect(Math.abs(filled - 1)).toBeLessThan(1e-4);
  expect(Math.abs(record.progress.filledBaseAmount - 1)).toBeLessThan(1e-4);
  expect(orders.flatMap((o) => o.found).filter((o) => LIVE_STATUSES.includes(o.status))).toEqual([]);
  expect(record.workingOrders).toEqual({});
  expect(record.unconfirmedOrders ?? {}).toEqual({});
}

const start = (page: Page, id: string) => h(page, (x, a) => x.start('fixed-slices', ...(a as [Record<string, unknown>, string])), [{ ...CONFIG, accountIndex: account }, id]);

test('answers dropped after handling, an execution held 120 s, one never executed, and manual orders on the same key', async ({ context }) => {
  const since = steps.mark();
  const page = await open(context);
  await h(page, (x) => x.leading());
  // every third sendTx answer is lost after the exchange took it; the first order executes 120 s late
  await control('POST', '/faults', { method: 'POST', path: '/api/v1/sendTx', drop: true, after: true, every: 3, count: 0 });
  await control('POST', '/tx-outcomes', { kind: 'pending_then_executed', delay_ms: 120_000, tx_type: 14, account_index: account });
  await start(page, 'faults');
  await sliceReached(page, 'faults', 4);
  // the next order is accepted and never executed
  await control('POST', '/tx-outcomes', { kind: 'never_publish', query: 'not_found', tx_type: 14, account_index: account });
  expect(await steps.runUntil(async () => ((await control('GET', '/tx-outcomes')).outcomes?.length ?? 0) === 0, 10 * 60_000)).toBe(true);
  // the page sells on the same key while the strategy buys
  const index = Number((await (await fetch(`${testbed.url}/api/v1/orderBookDetails?market_id=0`)).json()).order_book_details?.[0]?.last_trade_price);
  const manualBase = MANUAL_INDEX_BASE + 10 * manualRuns++;
  for (let k = 0; k < 3; k++) {
    await h(page, (x, a) => x.manualOrder(...(a as [{ clientOrderIndex: number; baseAmount: number; price: number; isAsk: number }, string])).catch(() => ({ code: 0 })), [
      { clientOrderIndex: manualBase + k, baseAmount: 100, price: Math.round(index * 0.95 * 100), isAsk: 1 },
      testbed.url,
    ]);
  }
  await expectCleanEnd(page, 'faults', since);
});

test('the worker closed while an answer is held and after a send dropped before handling, then the page reloaded', async ({ context }) => {
  const since = steps.mark();
  const page = await open(context);
  await h(page, (x) => x.leading());
  await start(page, 'lifecycle');
  await sliceReached(page, 'lifecycle', 3);

  for (const fault of [{ after: true, delay_ms: 60_000 }, { drop: true }]) {
    const before = steps.mark();
    await control('POST', '/faults', { method: 'POST', path: '/api/v1/sendTx', count: 1, ...fault });
    // the worker's next order reaches the testbed (and is held, or its connection dropped); a held
    // answer holds the step that sent it until the worker goes away, so the order is looked for
    // while the step is under way
    const sent = () => sentIndexes(before).length > 0;
    let ended = false;
    const stepping = steps.runUntil(sent, 60_000).finally(() => (ended = true));
    await expect.poll(() => sent() || ended, { timeout: 0, intervals: [50] }).toBe(true);
    expect(sent()).toBe(true);
    const worker = page.workers().at(-1)!;
    await worker.evaluate(() => (self as unknown as { close(): void }).close()).catch(() => undefined);
    expect(await h(page, (x) => x.replaceWorker())).toEqual(['lifecycle']);
    await stepping;
    const consumed = (await progress(page, 'lifecycle'))?.consumedSlices ?? 0;
    await sliceReached(page, 'lifecycle', consumed + 2);
  }

  // a reload: the running strategy asks before the tab unloads (accepted), the new page leads and resumes
  await page.locator('body').click();
  await page.reload();
  await waitReady(page);
  await h(page, (x) => x.leading());
  await expectCleanEnd(page, 'lifecycle', since);
});

test('two tabs opened together: the leader runs the strategy, and when it closes mid-run the other resumes it', async ({ context }) => {
  const since = steps.mark();
  const [a, b] = await Promise.all([open(context), open(context)]);
  await expect.poll(async () => [await h(a, (x) => x.isLeader()), await h(b, (x) => x.isLeader())].filter(Boolean).length).toBe(1);
  const [leader, other] = (await h(a, (x) => x.isLeader())) ? [a, b] : [b, a];
  await h(leader, (x) => x.leading());
  await start(leader, 'tabs');
  await sliceReached(other, 'tabs', 6);
  await leader.close();
  await h(other, (x) => x.leading());
  expect(await h(other, (x) => x.isLeader())).toBe(true);
  await expectCleanEnd(other, 'tabs', since);
});
