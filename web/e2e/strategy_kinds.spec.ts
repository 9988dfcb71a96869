// The strategy kinds in Chromium: the real strategy worker (its own signer module, REST client,
// stream and IndexedDB store) on a harness page, against a testbed exchange started in this
// process. The exchange's clock and the worker's stand still and move together when the case steps
// them, so that a run takes as long as its work. A 10-minute randomized TWAP runs unbroken and again
// with a page reload at minute 3 and its worker closed at minute 6 (each time resumed from the
// stored record); an iceberg is refilled after fills; a chase-limit follows the bid.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { serveHarness } from './harness_server';
import { LIVE_STATUSES, StrategySteps, caseWalletAccount, harnessCall, sendKeyChange, startStrategyTestbed, type Testbed } from './strategy_steps';
import { testbedChaseLimit, testbedIceberg, twapConfig } from '../strategies/kinds/testing/configs';

const KEY = 3;
const SEED = 'a5'.repeat(32);
const served = serveHarness(new URL('./strategy_kinds_harness/vite.config.ts', import.meta.url));

let testbed: Testbed;
let account: number;
let steps: StrategySteps;
/** the case's harness page (each case has a page of its own) */
let current: Page;

test.beforeAll(async ({ browser }) => {
  // the market generator runs: books and prices move
  testbed = await startStrategyTestbed(250);
  // an account of the test wallet with KEY registered, signed through the harness page's signer
  const wallet = await caseWalletAccount(testbed, '1000000');
  account = wallet.index;
  const page = await browser.newPage();
  await page.goto(`${served.origin}/`);
  await page.waitForFunction(() => 'harness' in window);
  const text = await h(page, (x, a) => x.keyChangeText(...(a as [number, number, string, number])), [account, testbed.chainId, SEED, KEY]);
  await sendKeyChange(testbed, account, KEY, await h(page, (x, a) => x.keyChange(...(a as [number, string, number])), [account, await wallet.signMessage(text), KEY]));
  await page.close();
  // signed in: from here on the exchange's time moves only with the cases' steps
  steps = new StrategySteps(testbed, account, () => (current && !current.isClosed() ? [current] : []));
});
test.afterAll(async () => {
  await testbed?.close();
});

type Config = Record<string, unknown>;
interface StoredRecord {
  createdAt: number;
  progress: { status: string; reason?: string; nextActionAt: number | null; filledBaseAmount: number; failedBaseAmount?: number };
  workingOrders: Record<string, { price: string }>;
}

interface Harness {
  keyChangeText(account: number, chainId: number, seed: string, key: number): Promise<string>;
  keyChange(account: number, signature: string, key: number): Promise<string>;
  schedule(config: Config, createdAt: number): { slots: { at: number; size: number }[]; nominalEnd: number };
  loaded(): Promise<void>;
  step(to: number, barrier: number): Promise<void>;
  openWorker(): void;
  closeWorker(): void;
  freezeWorker(): void;
  stored(id: string): Promise<(StoredRecord & { unconfirmedOrders?: Record<string, unknown> }) | null>;
  start(kind: string, config: Config, id: string): void;
  resume(id: string): Promise<void>;
  record(id: string): StoredRecord | null;
  nextActions(): number[];
  messages(): string[];
}
type H = { harness: Harness };

async function open(page: Page): Promise<void> {
  current = page;
  const query = new URLSearchParams({ rest: testbed.url, ws: `${testbed.wsUrl}/stream`, account: String(account), key: String(KEY), chain: String(testbed.chainId), seed: SEED, now: String(steps.now) });
  await page.goto(`${served.origin}/?${query}`);
  await page.waitForFunction(() => 'harness' in window);
  await page.evaluate(() => (window as unknown as H).harness.loaded());
}

const h = <T>(page: Page, fn: (h: Harness, arg: unknown) => T | Promise<T>, arg?: unknown) => harnessCall<Harness, T>(page, fn, arg);

const record = (page: Page, id: string) => h(page, (x, i) => x.record(i as string), id);

async function exchangeOrders(indexes: number[]): Promise<{ filled: number; live: number }> {
  const orders = (await steps.orders(indexes)).map((o) => o.found[0]);
  return {
    filled: Math.round(orders.reduce((s, o) => s + Number(o?.filled_base_amount ?? 0), 0) * 1e4) / 1e4,
    live: orders.filter((o) => o && LIVE_STATUSES.includes(o.status)).length,
  };
}

/** The prices (units) the account's orders were placed and modified at since a journal mark. */
function postedPrices(since: number): number[] {
  return steps.sent(since, ['14', '17']).map((f) => {
    const info = JSON.parse(f.tx_info) as { Price?: number; OrderInfo?: { Price: number } };
    return Number(info.OrderInfo?.Price ?? info.Price);
  });
}

/**
 * Readies the worker for its kill: its clock stops starting steps, and the order under way is
 * answered. An order saved but cut off before it reached the exchange would hold the resume for the
 * 660 s its confirmation may take (and the slots meanwhile fail as overdue): the kills of these runs
 * fall between two orders, as the acceptance's "nothing failed" presumes.
 */
async function quiesce(page: Page, id: string): Promise<void> {
  await h(page, (x) => x.freezeWorker());
  const unconfirmed = async () => Object.keys((await h(page, (x, i) => x.stored(i as string), id))?.unconfirmedOrders ?? {}).length;
  await steps.runUntil(async () => (await unconfirmed()) === 0, 30_000);
  expect(await unconfirmed()).toBe(0);
}

for (const broken of [false, true]) {
  test(`a 10-minute randomized aggressive TWAP buy of 1 ETH at 5 s${broken ? ', reloaded at minute 3 and its worker closed at minute 6' : ''}`, async ({ page }) => {
    // some 250 steps of both clocks, each the worker's work of 2.5 s: about 17 s on a quiet machine
    test.setTimeout(60_000);
    page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
    const since = steps.mark();
    await open(page);
    await h(page, (x) => x.openWorker());
    const config: Config = twapConfig({ accountIndex: account });
    const id = 'twap';
    await h(page, (x, c) => x.start('advanced-twap', c as Config, 'twap'), config);
    const announced = async () => (await record(page, id))?.progress.nextActionAt ?? (await record(page, id))?.progress.reason ?? null;
    await steps.runUntil(async () => (await announced()) !== null, 60_000);
    expect(await announced()).toEqual(expect.any(Number));
    const createdAt = (await record(page, id))!.createdAt;
    const actions: number[] = [];
    if (broken) {
      await steps.runTo(createdAt + 180_000);
      await quiesce(page, id);
      actions.push(...(await h(page, (x) => x.nextActions())));
      await page.reload();
      await page.waitForFunction(() => 'harness' in window);
      await page.evaluate(() => (window as unknown as H).harness.loaded());
      await h(page, (x) => x.openWorker());
      await h(page, (x) => x.resume('twap'));

      await steps.runTo(createdAt + 360_000);
      await quiesce(page, id);
      await h(page, (x) => x.closeWorker());
      await steps.runFor(30_000);
      await h(page, (x) => x.openWorker());
      await h(page, (x) => x.resume('twap'));
    }
    const status = async () => (await record(page, id))?.progress.status;
    await steps.runUntil(async () => (await status()) === 'completed', 15 * 60_000);
    expect(await status()).toBe('completed');
    actions.push(...(await h(page, (x) => x.nextActions())));
    const final = (await record(page, id))!;

    const indexes = steps.sentIndexes(since);
    expect(new Set(indexes).size).toBe(indexes.length);
    const exchange = await exchangeOrders(indexes);
    expect(exchange.filled).toBeCloseTo(1, 4);
    expect(final.progress.filledBaseAmount).toBeCloseTo(1, 4);
    expect(final.progress.failedBaseAmount).toBe(0);
    expect(exchange.live).toBe(0);
    expect(final.workingOrders).toEqual({});

    // every step the workers announced before the end (also those resumed after the gaps) was a
    // slot of the createdAt's schedule
    const schedule = await h(page, (x, a) => x.schedule(...(a as [Config, number])), [config, final.createdAt]);
    const slots = new Set(schedule.slots.map((s) => s.at));
    expect(actions.filter((at) => at < schedule.nominalEnd && !slots.has(at))).toEqual([]);
    expect(actions.length).toBeGreaterThan(10);
  });
}

test('an iceberg sell of 5 with chunk 1: at most 10 resting, refilled after fills, completed', async ({ page }) => {
  const since = steps.mark();
  await open(page);
  await h(page, (x) => x.openWorker());
  const index = Number((await (await fetch(`${testbed.url}/api/v1/orderBookDetails?market_id=0`)).json()).order_book_details?.[0]?.last_trade_price ?? 3200);
  const config: Config = testbedIceberg(account, index);
  await h(page, (x, c) => x.start('iceberg', c as Config, 'ice'), config);
  let maxResting = 0;
  for (let round = 0; round < 60; round++) {
    await steps.runFor(6_000);
    const r = await record(page, 'ice');
    if (r?.progress.status === 'completed') break;
    const working = Object.values(r?.workingOrders ?? {});
    maxResting = Math.max(maxResting, working.length);
    for (const order of working) {
      await fetch(`${testbed.url}/__testbed/fill`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ market_id: 0, side: 'buy', size: 10_000_000, price: Math.round(Number(order.price) * 100) }) });
    }
  }
  const iceStatus = async () => (await record(page, 'ice'))?.progress.status;
  await steps.runUntil(async () => (await iceStatus()) === 'completed', 60_000);
  expect(await iceStatus()).toBe('completed');
  const r = (await record(page, 'ice'))!;
  expect(r.progress.filledBaseAmount).toBeCloseTo(5, 4);
  expect((await exchangeOrders(steps.sentIndexes(since))).filled).toBeCloseTo(5, 4);
  expect(maxResting).toBeGreaterThan(0);
  expect(maxResting).toBeLessThanOrEqual(10);
});

test('a chase-limit buy follows the best bid as the book moves and completes', async ({ page }) => {
  const since = steps.mark();
  await open(page);
  await h(page, (x) => x.openWorker());
  // 0.05 % under the best bid: below the touch, where the generator's takes (which trade through
  // whatever rests there) seldom reach it, so the order rests while the book moves instead of being
  // filled at its first price
  const config: Config = { ...testbedChaseLimit(account), maxDistancePercent: 0.05 };
  await h(page, (x, c) => x.start('chase-limit', c as Config, 'chase'), config);
  // the generator's steps move the book; the order is modified to follow the bid (the exchange saw
  // every price it was placed or modified at, also those no sample of the record would catch)
  const prices = () => new Set(postedPrices(since));
  for (let round = 0; round < 60 && prices().size < 2; round++) {
    await fetch(`${testbed.url}/__testbed/market/step`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ count: 10 }) });
    await steps.runFor(5_000);
  }
  expect(prices().size).toBeGreaterThan(1);
  for (let round = 0; round < 40; round++) {
    const r = await record(page, 'chase');
    if (r?.progress.status === 'completed') break;
    for (const order of Object.values(r?.workingOrders ?? {})) {
      await fetch(`${testbed.url}/__testbed/fill`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ market_id: 0, side: 'sell', size: 10_000_000, price: Math.round(Number(order.price) * 100) }) });
    }
    await steps.runFor(3_000);
  }
  const chaseStatus = async () => (await record(page, 'chase'))?.progress.status;
  await steps.runUntil(async () => (await chaseStatus()) === 'completed', 60_000);
  expect(await chaseStatus()).toBe('completed');
  expect((await record(page, 'chase'))!.progress.filledBaseAmount).toBeCloseTo(0.2, 4);
  expect((await exchangeOrders(steps.sentIndexes(since))).filled).toBeCloseTo(0.2, 4);
});
