// The strategy worker's fault runs in Chromium, in compressed time: the real worker (its own signer
// module, REST client, stream and IndexedDB store) on a harness page that plays the leader tab,
// against a testbed exchange started in this process; the page, the worker and the exchange run one
// clock 20 times as fast as the machine's. A fixed-slices buy of 20 x 0.05 on market 0 every 10 s
// runs through answers lost and held, executions delayed and missing, manual orders on the same
// key, a closed worker, a reload and a closed leader tab, and ends the same every time: each client
// order index names one order, the exchange's fills equal the record's 1.00, nothing rests and
// nothing is left unconfirmed.
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from '@playwright/test';
import { RATE, anchorQuery, installCompressedClock, type ClockAnchor } from './compressed_clock';
import { expect, test as base } from './fixtures';
import { serveHarness } from './harness_server';

const KEY = 3;
const SEED = 'b7'.repeat(32);
const served = serveHarness(new URL('./strategy_worker_harness/vite.config.ts', import.meta.url));
const repo = new URL('../../', import.meta.url);
const CONFIG = { marketId: 0, isAsk: 0, totalSize: 1, reduceOnly: false, sliceCount: 20, sliceSize: 0.05, intervalMs: 10_000 };
/** manual orders carry small indexes of their own; the worker's are composed far above */
const MANUAL_INDEX_BASE = 7_000;
/** manual indexes of earlier runs on this testbed are not reused */
let manualRuns = 0;

interface Testbed {
  url: string;
  wsUrl: string;
  chainId: number;
  journal: { entries: { seq: number; method: string; path: string; fields: [string, string][] | null }[] };
  close(): Promise<void>;
}

let testbed: Testbed;
let account: number;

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
type H = { harness: Harness };

const h = <T>(page: Page, fn: (h: Harness, arg: unknown) => T | Promise<T>, arg?: unknown) =>
  page.evaluate(([source, a]) => new Function('h', 'a', `return (${source})(h, a)`)((window as unknown as H).harness, a) as T, [fn.toString(), arg] as const);

// The page (init script), the harness worker (its address) and the testbed share one clock at RATE.
// The exchange time carries on where it is (nonces and token deadlines never go back between tests).
const test = base.extend<{ clock: ClockAnchor }>({
  clock: async ({ context }, use) => {
    const { clock } = await control('POST', '/clock', { rate: RATE });
    const anchor: ClockAnchor = { rate: clock.rate, anchorMs: clock.anchor_ms, anchorExchangeMs: clock.anchor_exchange_ms };
    await context.addInitScript(installCompressedClock, anchor);
    await use(anchor);
    await control('POST', '/clock', { rate: 1 });
    await control('DELETE', '/faults');
    await control('DELETE', '/tx-outcomes');
  },
});

async function open(context: BrowserContext, anchor: ClockAnchor | null): Promise<Page> {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  page.on('dialog', (d) => void d.accept());
  const query = new URLSearchParams({ rest: testbed.url, ws: `${testbed.wsUrl}/stream`, account: String(account), key: String(KEY), chain: String(testbed.chainId), seed: SEED, ...(anchor ? anchorQuery(anchor) : {}) });
  await page.goto(`${served.origin}/?${query}`);
  await page.waitForFunction(() => 'harness' in window);
  await page.evaluate(() => (window as unknown as H).harness.loaded());
  return page;
}

async function waitReady(page: Page): Promise<void> {
  await page.waitForFunction(() => 'harness' in window);
  await page.evaluate(() => (window as unknown as H).harness.loaded());
}

test.beforeAll(async ({ browser }) => {
  const { startTestbed } = (await import(fileURLToPath(new URL('testbed/src/server.ts', repo)))) as { startTestbed(o: object): Promise<Testbed> };
  // the market generator runs (every 2 s of exchange time, 100 ms at the compressed rate): books and prices move
  testbed = await startTestbed({ port: 0, tickMs: 2_000 });
  // an account of the test wallet with KEY registered, signed through the harness page's signer
  const { caseWallet } = (await import(fileURLToPath(new URL('testbed/src/tx_cases.ts', repo)))) as { caseWallet: { address: string; signMessage(o: { message: string }): Promise<string> } };
  account = (await control('POST', '/accounts', { l1_address: caseWallet.address, collateral: '1000000' })).account.index;
  const context = await browser.newContext();
  const page = await open(context, null);
  const text = await h(page, (x) => x.keyChangeText());
  const txInfo = await h(page, (x, s) => x.keyChange(s as string), await caseWallet.signMessage({ message: text }));
  const form = new FormData();
  form.append('tx_type', '8');
  form.append('tx_info', txInfo);
  const sent = await (await fetch(`${testbed.url}/api/v1/sendTx`, { method: 'POST', body: form })).json();
  if (sent.code !== 200) throw new Error(`key registration refused: ${JSON.stringify(sent)}`);
  await expect.poll(async () => (await (await fetch(`${testbed.url}/api/v1/apikeys?account_index=${account}&api_key_index=${KEY}`)).json()).api_keys?.length ?? 0).toBe(1);
  await context.close();
});
test.afterAll(async () => {
  await testbed?.close();
});

const mark = () => testbed.journal.entries.at(-1)?.seq ?? 0;

/** The client order indexes of the orders posted since a journal mark (the worker's, unless `manual`). */
function sentIndexes(since: number, manual = false): number[] {
  return testbed.journal.entries
    .filter((e) => e.seq > since && e.method === 'POST' && e.path === '/api/v1/sendTx')
    .map((e) => Object.fromEntries(e.fields ?? []))
    .filter((f) => f.tx_type === '14')
    .map((f) => (JSON.parse(f.tx_info) as { OrderInfo: { ClientOrderIndex: number } }).OrderInfo.ClientOrderIndex)
    .filter((i) => (i < MANUAL_INDEX_BASE * 10) === manual);
}

const progress = async (page: Page, id: string) => (await h(page, (x, i) => x.stored(i as string), id))?.progress ?? null;
const sliceReached = (page: Page, id: string, n: number) =>
  expect.poll(async () => (await progress(page, id))?.consumedSlices ?? 0, { timeout: 90_000, intervals: [100] }).toBeGreaterThanOrEqual(n);

/**
 * The end every run must reach: completed; each client order index (the worker's and the manual
 * ones) names one order; the exchange's fills of the worker's orders equal the record's 1.00 within
 * one size unit; nothing rests; no working or unconfirmed entry is left.
 */
async function expectCleanEnd(page: Page, id: string, since: number): Promise<void> {
  await expect.poll(async () => (await progress(page, id))?.status, { timeout: 150_000, intervals: [250] }).toBe('completed');
  const record = (await h(page, (x, i) => x.stored(i as string), id))!;
  const indexes = [...new Set(sentIndexes(since))];
  expect(indexes.length).toBeGreaterThanOrEqual(20);
  const orders = await Promise.all(
    [...indexes, ...new Set(sentIndexes(since, true))].map(async (i) => ({
      index: i,
      found: ((await (await fetch(`${testbed.url}/api/v1/accountOrders?account_index=${account}&client_order_indexes=${i}`)).json()).orders ?? []) as { filled_base_amount: string; status: string }[],
    })),
  );
  expect(orders.filter((o) => o.found.length > 1).map((o) => o.index)).toEqual([]);
  const mine = orders.filter((o) => indexes.includes(o.index)).flatMap((o) => o.found);
  const filled = mine.reduce((sum, o) => sum + Number(o.filled_base_amount), 0);
  expect(Math.abs(filled - 1)).toBeLessThan(1e-4);
  expect(Math.abs(record.progress.filledBaseAmount - 1)).toBeLessThan(1e-4);
  expect(orders.flatMap((o) => o.found).filter((o) => ['open', 'pending', 'in-progress'].includes(o.status))).toEqual([]);
  expect(record.workingOrders).toEqual({});
  expect(record.unconfirmedOrders ?? {}).toEqual({});
}

const start = (page: Page, id: string) => h(page, (x, a) => x.start('fixed-slices', ...(a as [Record<string, unknown>, string])), [{ ...CONFIG, accountIndex: account }, id]);

test('answers dropped after handling, an execution held 120 s, one never executed, and manual orders on the same key', async ({ context, clock }) => {
  // a worker taken through dropped, held and lost answers on a 20x clock, with manual orders: up to 18 s, on two cores or a busy machine
  test.setTimeout(60_000);
  const since = mark();
  const page = await open(context, clock);
  await h(page, (x) => x.leading());
  // every third sendTx answer is lost after the exchange took it; the first order executes 120 s late
  await control('POST', '/faults', { method: 'POST', path: '/api/v1/sendTx', drop: true, after: true, every: 3, count: 0 });
  await control('POST', '/tx-outcomes', { kind: 'pending_then_executed', delay_ms: 120_000, tx_type: 14, account_index: account });
  await start(page, 'faults');
  await sliceReached(page, 'faults', 4);
  // the next order is accepted and never executed
  await control('POST', '/tx-outcomes', { kind: 'never_publish', query: 'not_found', tx_type: 14, account_index: account });
  await expect.poll(async () => (await control('GET', '/tx-outcomes')).outcomes?.length ?? 0, { timeout: 60_000 }).toBe(0);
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

test('the worker closed while an answer is held and after a send dropped before handling, then the page reloaded', async ({ context, clock }) => {
  const since = mark();
  const page = await open(context, clock);
  await h(page, (x) => x.leading());
  await start(page, 'lifecycle');
  await sliceReached(page, 'lifecycle', 3);

  for (const fault of [{ after: true, delay_ms: 60_000 }, { drop: true }]) {
    const before = mark();
    await control('POST', '/faults', { method: 'POST', path: '/api/v1/sendTx', count: 1, ...fault });
    // the worker's next order reached the testbed (and is held, or its connection dropped)
    await expect.poll(() => sentIndexes(before).length, { timeout: 60_000, intervals: [50] }).toBeGreaterThan(0);
    const worker = page.workers().at(-1)!;
    await worker.evaluate(() => (self as unknown as { close(): void }).close()).catch(() => undefined);
    expect(await h(page, (x) => x.replaceWorker())).toEqual(['lifecycle']);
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

test('two tabs opened together: the leader runs the strategy, and when it closes mid-run the other resumes it', async ({ context, clock }) => {
  const since = mark();
  const [a, b] = await Promise.all([open(context, clock), open(context, clock)]);
  await expect.poll(async () => [await h(a, (x) => x.isLeader()), await h(b, (x) => x.isLeader())].filter(Boolean).length).toBe(1);
  const [leader, other] = (await h(a, (x) => x.isLeader())) ? [a, b] : [b, a];
  await start(leader, 'tabs');
  await sliceReached(other, 'tabs', 6);
  await leader.close();
  await h(other, (x) => x.leading());
  expect(await h(other, (x) => x.isLeader())).toBe(true);
  await expectCleanEnd(other, 'tabs', since);
});
