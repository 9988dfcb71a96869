// @vitest-environment node
// Pool deposits and withdrawals through the pipeline, the real signer module and the testbed.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../core/init/init_common_package';
import { sendBurnShares, sendMintShares } from '../core/signing/pipeline/operations';
import { haveSignerModule, openPipelineTestbed, type PipelineTestbed } from '../core/signing/pipeline/testing/testbed_env';

let env: PipelineTestbed;
beforeAll(async () => {
  if (haveSignerModule) env = await openPipelineTestbed();
}, 30_000);
afterAll(async () => {
  await env?.close();
  resetCommonPackageForTests();
});

describe.runIf(haveSignerModule)('pool shares through the pipeline', () => {
  it('mints and burns shares of a pool', async () => {
    const operator = (await env.control('POST', '/accounts', { l1_address: `0x${'c3'.repeat(20)}`, collateral: '5000' })).account.index;
    const { index } = await env.control('POST', '/pools', { operator, name: 'Momentum Fund' });
    const minted = await sendMintShares({ accountIndex: env.account, publicPoolIndex: index, shareAmount: '100000' });
    expect(minted.status).toBe(2);
    const burnt = await sendBurnShares({ accountIndex: env.account, publicPoolIndex: index, shareAmount: '40000' });
    expect(burnt.status).toBe(2);
  });
});
