// The reads behind withdrawals and transfers: the withdrawal delay, the fast-withdraw information,
// the transfer fee towards a target, the L1 pending balances and the pending withdrawals.
import { useQuery, type QueryClient } from '@tanstack/react-query';
import { parseUnits } from 'viem';
import { readErrorBody } from '../../core/errors/error_body';
import { useAppState } from '../../core/state/app_state';
import { apiGroup, successful } from '../../core/state/query_client';
import type { WithdrawalRecord } from '../../core/rest';
import { pageL1Operations } from '../l1/use_l1_contract';
import { EXCLUDED_WITHDRAW_ASSET } from './withdraw_rules';

export const WITHDRAWAL_DELAY_PLACEHOLDER_S = 7_200;
const DELAY_REFRESH_MS = 300_000;
const INFO_REFRESH_MS = 10_000;
const PENDING_REFRESH_MS = 5_000;
const FEE_REFRESH_MS = 300_000;

export function useWithdrawalDelay(): number {
  const query = useQuery({
    queryKey: ['withdrawalDelay'],
    queryFn: async () => (await apiGroup('infoApi').withdrawalDelay()).seconds,
    placeholderData: WITHDRAWAL_DELAY_PLACEHOLDER_S,
    refetchInterval: DELAY_REFRESH_MS,
  });
  return query.data ?? WITHDRAWAL_DELAY_PLACEHOLDER_S;
}

export function useWithdrawalInfo() {
  const accountIndex = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  return useQuery({
    queryKey: ['withdrawalInfo', accountIndex],
    queryFn: async () => successful(await apiGroup('bridgeApi').fastwithdrawInfo({ account_index: accountIndex })),
    enabled: exists,
    refetchInterval: INFO_REFRESH_MS,
  });
}

/** The USDC fee of a transfer from the current account to `toAccountIndex` (decimal text). */
export function useTransferFee(toAccountIndex: number | null | undefined) {
  const accountIndex = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  return useQuery({
    queryKey: ['transferFee', accountIndex, toAccountIndex],
    queryFn: async () => successful(await apiGroup('infoApi').transferFeeInfo({ account_index: accountIndex, to_account_index: toAccountIndex! })).transfer_fee_usdc,
    enabled: exists && toAccountIndex !== null && toAccountIndex !== undefined,
    refetchInterval: FEE_REFRESH_MS,
    refetchOnWindowFocus: true,
  });
}

export interface PendingBalance {
  assetId: number;
  /** the contract's integer */
  base: bigint;
  /** the same, exactly, in the asset's size decimals (a claim sends this, which is the integer again) */
  amount: string;
}

/**
 * Pending L1 balances of the wallet above 0, by asset; read through one multicall. Every reader
 * shares the one query; it refreshes at the shortest interval its readers ask for. A reader that
 * passes `wanted` false reads nothing until it wants the balances.
 */
export function usePendingBalances(refetchInterval = PENDING_REFRESH_MS, wanted = true) {
  const wallet = useAppState((s) => s.l1Address);
  const assets = useAppState((s) => s.assetMetas);
  const hasL1 = useAppState((s) => (s.l1Info?.contract_addresses?.length ?? 0) > 0);
  return useQuery({
    queryKey: ['pendingBalance', wallet],
    queryFn: async (): Promise<PendingBalance[]> => {
      const ids = Object.values(assets)
        .filter((a) => a !== undefined && a.asset_id !== EXCLUDED_WITHDRAW_ASSET)
        .map((a) => a!.asset_id);
      const texts = await pageL1Operations.getPendingBalances(ids, wallet);
      return ids
        .map((id) => ({ assetId: id, amount: texts[id] ?? '0', base: parseUnits(texts[id] ?? '0', assets[id]!.size_decimals) }))
        .filter((p) => p.base > 0n);
    },
    enabled: wanted && wallet !== '' && hasL1 && Object.keys(assets).length > 0,
    refetchInterval,
  });
}

export function pendingWithdrawalsQuery(accountIndex: number) {
  return {
    queryKey: ['withdrawHistory', accountIndex, 'pending'] as const,
    queryFn: async (): Promise<WithdrawalRecord[]> => successful(await apiGroup('transactionApi').withdrawHistory({ account_index: accountIndex, filter: 'pending' })).withdraws,
  };
}

export function usePendingWithdrawals() {
  const accountIndex = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  return useQuery({ ...pendingWithdrawalsQuery(accountIndex), enabled: exists, refetchInterval: PENDING_REFRESH_MS });
}

/** After a withdrawal or a claim: the histories and the pending balances are read again. */
export function invalidateWithdrawalReads(client: QueryClient): Promise<unknown> {
  return Promise.all([
    client.invalidateQueries({ queryKey: ['withdrawHistory'] }),
    client.invalidateQueries({ queryKey: ['depositHistory'] }),
    client.invalidateQueries({ queryKey: ['pendingBalance'] }),
  ]);
}

/** The exchange's code and message of a failure, from its answer body when it has one. */
export async function refusalOf(error: unknown): Promise<{ code: number | null; message: string }> {
  const body = (await readErrorBody(error)) as { code?: unknown; message?: unknown } | null | undefined;
  const from = body && typeof body === 'object' ? body : (error as { code?: unknown; message?: unknown } | null);
  const code = typeof from?.code === 'number' ? from.code : typeof (error as { code?: unknown })?.code === 'number' ? (error as { code: number }).code : null;
  const message = typeof from?.message === 'string' ? from.message : error instanceof Error ? error.message : '';
  return { code, message };
}
