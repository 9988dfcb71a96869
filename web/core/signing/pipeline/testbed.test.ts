// @vitest-environment node
// The pipeline against the in-process testbed exchange, the real signer module and the stream client.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../../init/init_common_package';
import { resetClientOrderIndexForTests } from './client_order_index';
import { resetNoncesForTests } from './nonces';
import { sendCreateOrder, type OrderRequest } from './operations';
import { haveSignerModule, openPipelineTestbed, type PipelineTestbed } from './testing/testbed_env';
import { TxStatus } from './tx_kinds';

let env: PipelineTestbed;

beforeAll(async () => {
  if (haveSignerModule) env = await openPipelineTestbed();
}, 30_000);
afterAll(async () => {
  await env?.close();
  resetCommonPackageForTests();
});
beforeEach(async () => {
  if (!env) return;
  await env.control('DELETE', '/faults');
  await env.control('DELETE', '/tx-outcomes');
  env.capture.mockClear();
});

const restingBuy = (account: number): OrderRequest => ({
  accountIndex: account,
  orderBookIndex: 0,
  baseAmount: 100,
  price: 300_000,
  isAsk: 0,
  orderType: 0,
  timeInForce: 1,
  reduceOnly: 0,
  triggerPrice: 0,
  orderExpiry: Date.now() + 3_600_000,
});

describe.skipIf(!haveSignerModule)('the pipeline on the testbed', () => {
  it('places an order and answers its executed transaction', async () => {
    const tx = await sendCreateOrder(restingBuy(env.account));
    expect(tx.status).toBe(TxStatus.Executed);
    expect(env.capture).not.toHaveBeenCalled();
  });
});
