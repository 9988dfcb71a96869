// The three kinds in the worker host, in-process against the testbed exchange with the real signer
// and pipeline: a 10-minute randomized TWAP unbroken and again with its host killed twice (each time
// resumed by a new host over the same database), an iceberg refilled after fills, and a chase-limit
// that follows the bid. The hosts' clock runs with the machine's and the case steps it on, to a
// strategy's next action once the one before has been taken, so a run takes as long as its work.
import Decimal from 'decimal.js';
import { IDBFactory } from 'fake-indexeddb';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../../core/init/init_common_package';
import { haveSignerModule, OPEN_TESTBED_TIMEOUT_MS, openPipelineTestbed, KEY, type PipelineTestbed } from '../../core/signing/pipeline/testing/testbed_env';
import { resumeStateOf, type WorkerToPage } from '../protocol';
import { newStrategyRecord, type StrategyConfig } from '../records';
import { createStrategyStoreStorage, type StrategyStoreStorage } from '../storage';
import { createStrategyStore, type StrategyStore } from '../store';
import { openTestbedHost } from '../testing/testbed_host';
import type { StrategyWorkerHost } from '../worker/host';
import { createSteppedClock, type SteppedClock } from '../worker/test_clock';
import '../worker/kinds';
import { buildTwapSchedule } from './advanced_twap';
import type { AdvancedTwapConfig } from './limits';
import { testbedChaseLimit, testbedIceberg, twapConfig } from './testing/configs';

let env: PipelineTestbed;

beforeAll(async () => {
  if (haveSignerModule) env = await openPipelineTestbed();
}, OPEN_TESTBED_TIMEOUT_MS);
afterAll(async () => {
  await env?.close();
  resetCommonPackageForTests();
});

/** The strategies' time shared by every host of a run: the machine's, and the case's steps on top. */
function timeline(): SteppedClock {
  return createSteppedClock(
    { now: () => Date.now(), setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) },
    () => new Promise((resolve) => setImmediate(resolve)),
  );
}
type Timeline = SteppedClock;

/** A host's clock on the timeline; once killed its timers never fire. */
function hostClock(t: Timeline) {
  let killed = false;
  return {
    now: () => t.now(),
    setTimeout: (fn: () => void, ms: number) =>
      t.setTimeout(() => {
        if (!killed) fn();
      }, ms),
    clearTimeout: (h: unknown) => t.clearTimeout(h),
    kill: () => {
      killed = true;
    },
  };
}

/** Storage whose writes hang once killed: a dead worker writes nothing more. */
function killable(storage: StrategyStoreStorage) {
  let killed = false;
  const wrapped: StrategyStoreStorage = {
    get available() {
      return storage.available;
    },
    read: (key) => storage.read(key),
    write: (key, build) => (killed ? new Promise<boolean>(() => undefined) : storage.write(key, build)),
    remove: (key) => (killed ? new Promise<void>(() => undefined) : storage.remove(key)),
    close: () => storage.close(),
  };
  return { storage: wrapped, kill: () => (killed = true) };
}

interface Worker {
  host: StrategyWorkerHost;
  store: StrategyStore;
  posted: { at: number; message: WorkerToPage }[];
  /** every next-step time the worker's engines announced */
  nextActions: number[];
  kill(): void;
}

async function until(f: () => boolean, ms: number): Promise<void> {
  const end = Date.now() + ms;
  while (!f()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 1));
  }
}

/** A worker: its own store over the shared database, its host, authenticated. */
async function openWorker(db: IDBFactory, t: Timeline): Promise<Worker> {
  const clock = hostClock(t);
  const { storage, kill: killStorage } = killable(createStrategyStoreStorage({ indexedDB: () => db }));
  const store = createStrategyStore({ storage, capture: () => '', sizeDecimals: () => 4 });
  const posted: Worker['posted'] = [];
  const { host, stopRouting } = openTestbedHost(env, store, clock, (message) => posted.push({ at: t.now(), message }));
  const nextActions: number[] = [];
  store.subscribe((state, previous) => {
    for (const [id, record] of Object.entries(state.strategies)) {
      const at = record.progress.nextActionAt;
      if (at !== null && at !== previous.strategies[id]?.progress.nextActionAt) nextActions.push(at);
    }
  });
  host.handle({ kind: 'authenticate', signer: { seed: 'a5'.repeat(32), accountIndex: env.account, apiKeyIndex: KEY, chainId: env.testbed.chainId }, isPoolAccount: false });
  await until(() => posted.some((p) => p.message.kind === 'initialised' || p.message.kind === 'initFailed'), 10_000);
  return {
    host,
    store,
    posted,
    nextActions,
    kill: () => {
      clock.kill();
      killStorage();
      stopRouting();
      host.dispose();
    },
  };
}

const ended = (w: Worker, id: string) =>
  w.posted.some((p) => p.message.kind === 'event' && p.message.id === id && p.message.event.type === 'status' && p.message.event.status !== 'running');

function start(w: Worker, id: string, kind: string, config: StrategyConfig, t: Timeline): void {
  const createdAt = t.now();
  w.host.handle({ kind: 'start', id, strategyKind: kind, config, createdAt, record: newStrategyRecord(id, kind, config, createdAt) });
}

/** A new worker resumes the stored record, as a reloaded page does. */
async function resume(db: IDBFactory, t: Timeline, id: string): Promise<Worker> {
  const w = await openWorker(db, t);
  await w.store.rehydrate();
  const record = w.store.getState().strategies[id];
  w.host.handle({ kind: 'start', id, strategyKind: record.kind, config: record.config, createdAt: record.createdAt, resume: resumeStateOf(record) });
  return w;
}

/**
 * Steps the clock to the strategy's next action and waits until the worker has taken it: its
 * record names a later action, or the strategy is over. False when it was over already.
 */
async function takeNextAction(w: Worker, t: Timeline, id: string): Promise<boolean> {
  const progress = () => w.store.getState().strategies[id]?.progress;
  if (ended(w, id)) return false;
  await until(() => ended(w, id) || (progress()?.nextActionAt ?? null) !== null, 10_000);
  if (ended(w, id)) return false;
  const next = progress()!.nextActionAt!;
  await t.step(Math.max(0, next - t.now()));
  await until(() => ended(w, id) || (progress()?.nextActionAt ?? 0) > next, 10_000);
  return true;
}

/**
 * Takes the strategy's actions one after another until it is over or its next action lies past
 * `stopAt`; then steps the clock on to `stopAt`.
 */
async function runActions(w: Worker, t: Timeline, id: string, stopAt = Infinity): Promise<void> {
  const next = () => w.store.getState().strategies[id]?.progress.nextActionAt ?? null;
  for (;;) {
    await until(() => ended(w, id) || next() !== null, 10_000);
    if (ended(w, id) || next()! > stopAt) break;
    await takeNextAction(w, t, id);
  }
  if (stopAt !== Infinity) await t.step(Math.max(0, stopAt - t.now()));
}

interface SentOrder {
  clientOrderIndex: number;
  type: number;
}

function sentOrders(mark: number): SentOrder[] {
  return env
    .submissions('/api/v1/sendTx', mark)
    .filter((f) => f.tx_type === '14')
    .map((f) => {
      const info = (JSON.parse(f.tx_info) as { OrderInfo: { ClientOrderIndex: number; Type: number } }).OrderInfo;
      return { clientOrderIndex: info.ClientOrderIndex, type: info.Type };
    });
}

async function exchangeOrders(indexes: number[]): Promise<{ filled: number; live: number }> {
  const orders = await Promise.all(
    [...new Set(indexes)].map(async (i) => (await (await fetch(`${env.testbed.url}/api/v1/accountOrders?account_index=${env.account}&client_order_indexes=${i}`)).json()).orders?.[0]),
  );
  return {
    filled: orders.reduce((sum, o) => sum.plus(Number(o?.filled_base_amount ?? 0)), new Decimal(0)).toNumber(),
    live: orders.filter((o) => o && ['open', 'pending', 'in-progress'].includes(o.status)).length,
  };
}

const sliceStarts = (workers: Worker[], id: string) =>
  workers.flatMap((w) => w.posted.filter((p) => p.message.kind === 'event' && p.message.id === id && p.message.event.type === 'track' && p.message.event.message === 'strategy.engine.slice.started').map((p) => p.at));

const TWAP = twapConfig({ accountIndex: 0 });

describe.skipIf(!haveSignerModule)('strategy kinds on the testbed', () => {
  async function twapRun(breaks: number[]) {
    await env.control('POST', '/market/step', { count: 5 });
    const mark = env.journalMark();
    const db = new IDBFactory();
    const t = timeline();
    const workers = [await openWorker(db, t)];
    const config: AdvancedTwapConfig = { ...TWAP, accountIndex: env.account };
    const id = `twap-${breaks.length}`;
    start(workers[0], id, 'advanced-twap', config, t);
    await until(() => workers[0].store.getState().strategies[id]?.createdAt !== undefined, 5_000);
    await until(() => workers[0].store.getState().strategies[id].progress.nextActionAt !== null, 10_000);
    const gaps: [number, number][] = [];
    for (const at of breaks) {
      const createdAt = workers[0].store.getState().strategies[id].createdAt;
      await runActions(workers.at(-1)!, t, id, createdAt + at);
      const down = t.now();
      workers.at(-1)!.kill();
      await t.step(30_000);
      workers.push(await resume(db, t, id));
      gaps.push([down, t.now()]);
    }
    const last = workers.at(-1)!;
    await runActions(last, t, id);
    await until(() => ended(last, id), 20_000);
    last.kill();
    const record = last.store.getState().strategies[id];
    const sent = sentOrders(mark);
    return { record, sent, gaps, starts: sliceStarts(workers, id), nextActions: workers.flatMap((w) => w.nextActions), schedule: buildTwapSchedule(config, record.createdAt, 4) };
  }

  // a 10-minute schedule stepped from one slice to the next; each of its some 120 slices is signed and
  // matched in this process: 10-14 s on a busy machine
  it.each([
    ['unbroken', []],
    ['killed at minute 3 and again at minute 6, resumed each time', [180_000, 360_000]],
  ])('a 10-minute randomized aggressive TWAP buy of 1 ETH at 5 s, %s', async (_, breaks) => {
    const r = await twapRun(breaks as number[]);
    expect(r.record.progress.status).toBe('completed');
    // one order per client order index
    const indexes = r.sent.map((s) => s.clientOrderIndex);
    expect(new Set(indexes).size).toBe(indexes.length);
    // fills on the exchange = filled base = 1, nothing failed, nothing rests
    const exchange = await exchangeOrders(indexes);
    expect(exchange.filled).toBeCloseTo(1, 4);
    expect(r.record.progress.filledBaseAmount).toBeCloseTo(1, 4);
    expect(r.record.progress.failedBaseAmount).toBe(0);
    expect(exchange.live).toBe(0);
    expect(r.record.workingOrders).toEqual({});
    expect(r.record.unconfirmedOrders).toBeUndefined();
    // every step was set for a slot of the createdAt's schedule (or the end and its retries), and
    // no slice started before its slot
    const slots = r.schedule.slots.map((x) => x.at);
    const end = r.schedule.nominalEnd;
    expect(r.nextActions.filter((at) => at < end && !slots.includes(at))).toEqual([]);
    expect(r.starts.every((at) => at >= slots[0])).toBe(true);
    // (slots that fall due while a slow step runs join the next slice, so not every slot is announced)
    expect(r.nextActions.length).toBeGreaterThan(10);
  }, 30_000);

  // up to 40 rounds: the next reprice step, then fills of what rests, taken before the next round;
  // every order is signed and matched in this process: about 1 s quiet, several times that on two busy cores
  it('an iceberg sell of 5 with chunk 1: at most 10 resting, refilled after fills, completed', async () => {
    await env.control('POST', '/market/step', { count: 5 });
    const mark = env.journalMark();
    const db = new IDBFactory();
    const t = timeline();
    const w = await openWorker(db, t);
    const index = env.app.getState().perpsMarketsStats[0]?.index_price as number;
    const config = testbedIceberg(env.account, Number(index));
    start(w, 'ice', 'iceberg', config, t);
    let maxResting = 0;
    const ice = () => w.store.getState().strategies.ice;
    for (let round = 0; round < 40 && (await takeNextAction(w, t, 'ice')); round++) {
      const record = ice();
      maxResting = Math.max(maxResting, Object.keys(record?.workingOrders ?? {}).length);
      const filled = record?.progress.filledBaseAmount ?? 0;
      const resting = Object.values(record?.workingOrders ?? {});
      for (const order of resting) {
        await env.control('POST', '/fill', { market_id: 0, side: 'buy', size: 10_000_000, price: Math.round(Number(order.price) * 100) });
      }
      if (resting.length > 0) await until(() => ended(w, 'ice') || ice().progress.filledBaseAmount > filled, 10_000);
    }
    await until(() => ended(w, 'ice'), 10_000);
    w.kill();
    const record = w.store.getState().strategies.ice;
    const indexes = sentOrders(mark).map((s) => s.clientOrderIndex);
    expect(record.progress.status).toBe('completed');
    expect(record.progress.filledBaseAmount).toBeCloseTo(5, 4);
    expect((await exchangeOrders(indexes)).filled).toBeCloseTo(5, 4);
    expect(maxResting).toBeLessThanOrEqual(10);
    expect(new Set(indexes).size).toBeGreaterThanOrEqual(5);
  }, 15_000);

  // rounds of a market move and the next reprice step, then up to 20 of fills and the next step;
  // every order is signed and matched in this process: about 1 s quiet, several times that on two busy cores
  it('a chase-limit buy follows the best bid as the book moves and completes', async () => {
    await env.control('POST', '/market/step', { count: 5 });
    const mark = env.journalMark();
    const db = new IDBFactory();
    const t = timeline();
    const w = await openWorker(db, t);
    const config = testbedChaseLimit(env.account);
    start(w, 'chase', 'chase-limit', config, t);
    const prices = new Set<string>();
    const chase = () => w.store.getState().strategies.chase;
    // until the resting order has followed the bid to a second price (at most 12 rounds)
    for (let round = 0; round < 12 && prices.size < 2; round++) {
      // the move has reached the host's market data before its next step
      const stats = env.app.getState().perpsMarketsStats[0];
      await env.control('POST', '/market/step', { count: 3 });
      await until(() => env.app.getState().perpsMarketsStats[0] !== stats, 10_000);
      await takeNextAction(w, t, 'chase');
      for (const order of Object.values(chase()?.workingOrders ?? {})) prices.add(String(order.price));
    }
    // the resting order followed the bid to more than one price
    expect(prices.size).toBeGreaterThan(1);
    for (let round = 0; round < 20 && !ended(w, 'chase'); round++) {
      const filled = chase()?.progress.filledBaseAmount ?? 0;
      const resting = Object.values(chase()?.workingOrders ?? {});
      for (const order of resting) {
        await env.control('POST', '/fill', { market_id: 0, side: 'sell', size: 10_000_000, price: Math.round(Number(order.price) * 100) });
      }
      if (resting.length > 0) await until(() => ended(w, 'chase') || chase().progress.filledBaseAmount > filled, 10_000);
      await takeNextAction(w, t, 'chase');
    }
    await until(() => ended(w, 'chase'), 10_000);
    w.kill();
    const record = w.store.getState().strategies.chase;
    expect(record.progress.status).toBe('completed');
    expect(record.progress.filledBaseAmount).toBeCloseTo(0.2, 4);
    expect((await exchangeOrders(sentOrders(mark).map((s) => s.clientOrderIndex))).filled).toBeCloseTo(0.2, 4);
  }, 15_000);
});
