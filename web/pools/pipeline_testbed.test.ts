// Pool deposits and withdrawals, staking and sub-account creation through the pipeline, the real
// signer module and the testbed.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../core/init/init_common_package';
import { sendBurnShares, sendCreateSubAccount, sendMintShares, sendStakeAssets, sendUnstakeAssets } from '../core/signing/pipeline/operations';
import { systemConfigSnapshot } from '../core/state/snapshots';
import { createdPoolIndex } from './actions';
import { feeTierConfig } from '../core/state/calc/fees';
import { builtInTierLimits } from '../core/state/constants/tiers';
import { haveSignerModule, OPEN_TESTBED_TIMEOUT_MS, openPipelineTestbed, type PipelineTestbed } from '../core/signing/pipeline/testing/testbed_env';

let env: PipelineTestbed;
beforeAll(async () => {
  if (haveSignerModule) env = await openPipelineTestbed();
}, OPEN_TESTBED_TIMEOUT_MS);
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

describe.runIf(haveSignerModule)('staking and sub-accounts through the pipeline', () => {
  it('stakes QRV and unstakes part of it into a pending unlock', async () => {
    await env.control('POST', '/accounts/state', { index: env.account, assets: { 2: '1000' } });
    const pool = systemConfigSnapshot.staking_pool_index;
    expect((await sendStakeAssets({ accountIndex: env.account, stakingPoolIndex: pool, shareAmount: '100000' })).status).toBe(2);
    expect((await sendUnstakeAssets({ accountIndex: env.account, stakingPoolIndex: pool, shareAmount: '50000' })).status).toBe(2);
    const read = await fetch(`${env.testbed.url}/api/v1/account?by=index&value=${env.account}`);
    const account = ((await read.json()) as { accounts: { pending_unlocks: { amount: string }[]; shares: { public_pool_index: number; shares_amount: string }[] }[] }).accounts[0];
    expect(account.pending_unlocks.map((u) => u.amount)).toEqual(['50.00']);
    expect(account.shares).toContainEqual(expect.objectContaining({ public_pool_index: pool, shares_amount: '50000' }));
  });

  it("reads the exchange's fee tiers as standard, plus and premium rows by staked QRV", async () => {
    const read = async (path: string) => (await fetch(`${env.testbed.url}${path}`)).json();
    const config = feeTierConfig(await read('/api/v1/feeTiers?filter=all'), builtInTierLimits('mainnet'), 'mainnet');
    expect(config?.premium.map((r) => [r.key, r.stakedQrv])).toEqual([
      ['premium', 0],
      ['premium_1', 1000],
      ['premium_2', 3000],
      ['premium_3', 10000],
      ['premium_4', 30000],
      ['premium_5', 100000],
      ['premium_6', 300000],
      ['premium_7', 500000],
    ]);
    expect(config?.premium[3].discountPercent).toBe('15%');
    expect(config?.plus.maxSubAccounts).toBe(16);
  });

  it('creates sub-accounts up to the standard limit of 4, answering each index in event_info', async () => {
    const made: (number | null)[] = [];
    for (let k = 0; k < 4; k++) made.push(createdPoolIndex(await sendCreateSubAccount({ accountIndex: env.account })));
    expect(new Set(made).size).toBe(4);
    expect(made.every((i) => i !== null && i > env.account)).toBe(true);
    await expect(sendCreateSubAccount({ accountIndex: env.account })).rejects.toMatchObject({ code: 21129 });
  });
});
