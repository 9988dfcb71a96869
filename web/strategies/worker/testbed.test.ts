// @vitest-environment node
// The worker host in-process against the testbed exchange with the real signer and pipeline: a
// fixed-slices strategy from start to completion, its fills matching the exchange's.
import { IDBFactory } from 'fake-indexeddb';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../../core/init/init_common_package';
import { haveSignerModule, openPipelineTestbed, KEY, type PipelineTestbed } from '../../core/signing/pipeline/testing/testbed_env';
import type { PageToWorker, WorkerToPage } from '../protocol';
import { newStrategyRecord, type StrategyConfig } from '../records';
import { createStrategyStoreStorage } from '../storage';
import { createStrategyStore, type StrategyStore } from '../store';
import '../testing/fixed_slices';
import { StrategyWorkerHost } from './host';
import { createStrategyMarketData, orderOperationsFactory, routeOrderUpdates } from './services';

let env: PipelineTestbed;

beforeAll(async () => {
  if (haveSignerModule) env = await openPipelineTestbed();
}, 30_000);
afterAll(async () => {
  await env?.close();
  resetCommonPackageForTests();
});

const clock = {
  now: () => Date.now(),
  setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
  clearTimeout: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

function openHost(store: StrategyStore, posted: WorkerToPage[]) {
  const marketData = createStrategyMarketData(
    env.app,
    { isLive: () => env.stream.getState().ws !== null, subscribe: (l) => env.stream.subscribe(l) },
    async () => undefined,
  );
  let host: StrategyWorkerHost | null = null;
  host = new StrategyWorkerHost({
    post: (m) => posted.push(m),
    store,
    clock,
    installSigner: async (s) => {
      const client = await env.signers.createClient({ seed: s.seed, chainId: s.chainId, accountIndex: s.accountIndex, nonce: 0, apiKeyIndex: s.apiKeyIndex, skipNonce: true });
      return { publicKey: client.pk };
    },
    setAccount: (accountIndex) => env.app.setState({ accountIndex }),
    loadSystemConfig: async () => null,
    fetchUserTier: async () => 'premium',
    marketData,
    connectStream: () => undefined,
    createOrderOperations: orderOperationsFactory({ app: env.app, store, clock, marketData, capture: () => undefined }),
    findInStore: () => null,
    capture: () => undefined,
  });
  const stopRouting = routeOrderUpdates(env.app, () => host!.liveEngines(), () => env.account);
  return { host, stop: () => (stopRouting(), host!.dispose()) };
}

async function until(f: () => boolean, ms: number): Promise<void> {
  const end = Date.now() + ms;
  while (!f()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 20));
  }
}

describe.skipIf(!haveSignerModule)('strategy worker host on the testbed', () => {
  it('runs fixed slices to completion: fills equal the exchange\'s, one order per client order index', async () => {
    await env.control('POST', '/market/step', { count: 5 });
    const store = createStrategyStore({ storage: createStrategyStoreStorage({ indexedDB: () => new IDBFactory() }), capture: () => '', sizeDecimals: () => 4 });
    const posted: WorkerToPage[] = [];
    const { host, stop } = openHost(store, posted);
    const authenticate: PageToWorker = { kind: 'authenticate', signer: { seed: 'a5'.repeat(32), accountIndex: env.account, apiKeyIndex: KEY, chainId: env.testbed.chainId }, isPoolAccount: false };
    host.handle(authenticate);
    await until(() => posted.some((m) => m.kind === 'initialised' || m.kind === 'initFailed'), 10_000);
    expect(posted[0]).toEqual({ kind: 'initialised' });

    const config: StrategyConfig = { accountIndex: env.account, marketId: 0, isAsk: 0, totalSize: 0.03, reduceOnly: false, sliceCount: 3, sliceSize: 0.01, intervalMs: 200 };
    host.handle({ kind: 'start', id: 's1', strategyKind: 'fixed-slices', config, createdAt: Date.now(), record: newStrategyRecord('s1', 'fixed-slices', config, Date.now()) });
    await until(() => posted.some((m) => m.kind === 'idle'), 60_000);
    stop();

    const record = store.getState().strategies.s1;
    expect(record.progress.status).toBe('completed');
    expect(record.unconfirmedOrders).toBeUndefined();
    const creates = env.submissions('/api/v1/sendTx').filter((f) => f.tx_type === '14').map((f) => JSON.parse(f.tx_info) as { OrderInfo: { ClientOrderIndex: number } });
    const indexes = creates.map((c) => c.OrderInfo.ClientOrderIndex);
    expect(new Set(indexes).size).toBe(indexes.length);
    const orders = await Promise.all(
      indexes.map(async (i) => (await (await fetch(`${env.testbed.url}/api/v1/accountOrders?account_index=${env.account}&client_order_indexes=${i}`)).json()).orders?.[0]),
    );
    const exchangeFilled = orders.reduce((sum, o) => sum + Number(o?.filled_base_amount ?? 0), 0);
    expect(record.progress.filledBaseAmount).toBeCloseTo(exchangeFilled, 4);
    expect(record.progress.filledBaseAmount).toBeGreaterThan(0);
    // the exchange's split of every order adds up to the fills
    expect(record.progress.makerBaseAmountV2 + record.progress.takerBaseAmountV2).toBeCloseTo(exchangeFilled, 4);
  }, 90_000);
});
