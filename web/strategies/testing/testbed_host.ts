// A worker host in-process against the testbed exchange with the real signer and pipeline, for the
// engine runs: market data from the pipeline's store and stream, orders through the order client,
// and the stream's order updates routed to the live engines.
import type { PipelineTestbed } from '../../core/signing/pipeline/testing/testbed_env';
import type { WorkerToPage } from '../protocol';
import type { StrategyStore } from '../store';
import { StrategyWorkerHost } from '../worker/host';
import type { Clock } from '../worker/order_client';
import { createStrategyMarketData, orderOperationsFactory, routeOrderUpdates } from '../worker/services';

export function openTestbedHost(env: PipelineTestbed, store: StrategyStore, clock: Clock, post: (message: WorkerToPage) => void) {
  const marketData = createStrategyMarketData(env.app, { isLive: () => env.stream.getState().ws !== null, subscribe: (l) => env.stream.subscribe(l) }, async () => undefined);
  const host: StrategyWorkerHost = new StrategyWorkerHost({
    post,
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
  const stopRouting = routeOrderUpdates(env.app, () => host.liveEngines(), () => env.account);
  return { host, stopRouting };
}
