// The staking transactions as the page sends them: stake and unstake (shares of the staking pool)
// with their toasts and refreshes, and a fee-credit lease (the wallet-signed QRV fee transfer to the
// incentives account, then the lease request).
import type { QueryClient } from '@tanstack/react-query';
import type Decimal from 'decimal.js';
import { sendQrvLease, sendStakeAssets, sendUnstakeAssets } from '../../core/signing/pipeline';
import { prepareTransfer } from '../../core/signing/pipeline/operations';
import { QRV_ASSET_ID } from '../../core/state/calc/equity';
import { queryClient } from '../../core/state/query_client';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { guardedAction } from '../../wallet';
import { requireWallet } from '../../wallet';

/** the pool listings are read again this much later */
export const STAKING_REFRESH_DELAY_MS = 3_000;
const SPOT_ROUTE = 1;

export function refreshAfterStaking(poolIndex: number, client: QueryClient = queryClient): void {
  void client.invalidateQueries({ queryKey: ['stakingPools'] });
  void client.invalidateQueries({ queryKey: ['account_limits'] });
  void client.invalidateQueries({ queryKey: ['account'] });
  void client.invalidateQueries({ queryKey: ['accountPnl'] });
  void client.invalidateQueries({ queryKey: ['accountTxs'] });
  setTimeout(() => {
    void client.invalidateQueries({ queryKey: ['publicPools'] });
    void client.invalidateQueries({ queryKey: ['stakingPools'] });
    void client.invalidateQueries({ queryKey: ['accountPoolMetadata', poolIndex] });
  }, STAKING_REFRESH_DELAY_MS);
}

export async function stake(a: { accountIndex: number; poolIndex: number; shares: Decimal }): Promise<void> {
  await sendStakeAssets({ accountIndex: a.accountIndex, stakingPoolIndex: a.poolIndex, shareAmount: a.shares.toFixed(0) });
  toastSuccess({ title: tr('staking_toasts_success', 'Staked successfully') });
  refreshAfterStaking(a.poolIndex);
}

export async function unstake(a: { accountIndex: number; poolIndex: number; shares: Decimal }): Promise<void> {
  await sendUnstakeAssets({ accountIndex: a.accountIndex, stakingPoolIndex: a.poolIndex, shareAmount: a.shares.toFixed(0) });
  toastSuccess({ title: tr('unstaking_toasts_success', 'Unstake requested successfully') });
  refreshAfterStaking(a.poolIndex);
}

export interface LeaseInput {
  accountIndex: number;
  incentivesAccountIndex: number;
  /** the fee in QRV base units */
  fee: bigint;
  /** the credited QRV in base units */
  leaseAmount: bigint;
  durationDays: number;
}

/** Stops running strategies, signs the fee transfer with the wallet and asks for the lease. */
export async function lease(input: LeaseInput, client: QueryClient = queryClient): Promise<void> {
  await guardedAction(async () => {
    const request = await prepareTransfer({
      accountIndex: input.accountIndex,
      toAccountIndex: input.incentivesAccountIndex,
      assetId: QRV_ASSET_ID,
      fromRouteType: SPOT_ROUTE,
      toRouteType: SPOT_ROUTE,
      assetAmount: Number(input.fee),
      usdcFee: 0,
      signMessage: (m) => requireWallet().signMessage(m),
    });
    await sendQrvLease({ ...request, leaseAmountBase: input.leaseAmount.toString(), durationDays: input.durationDays });
  });
  toastSuccess({ title: tr('lease_request_submitted', 'Lease request submitted!') });
  void client.invalidateQueries({ queryKey: ['account_limits'] });
  void client.invalidateQueries({ queryKey: ['leases'] });
}
