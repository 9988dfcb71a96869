// The pool transactions as the page sends them: deposits and withdrawals (mint and burn), the
// creation of a pool with its name, edits and the freeze, each with its toast and the delayed
// refresh of what it changed.
import type { QueryClient } from '@tanstack/react-query';
import type Decimal from 'decimal.js';
import { sendBurnShares, sendCreatePublicPool, sendMintShares, sendUpdatePublicPool, setSubAccountMetadata } from '../core/signing/pipeline';
import type { Transaction } from '../core/rest';
import type { AccountListData } from '../core/state/account_list';
import { queryClient } from '../core/state/query_client';
import { toastSuccess, toastWarning } from '../ui/components/toasts';
import { tr } from '../ui/i18n';
import { pagePostActionPollDeps, pollAccountsAfterAction, type PostActionPollDeps } from '../wallet';
import { initialTotalSharesField, minOperatorShareField, operatorFeeField } from './model/shares';

/** after a deposit or withdrawal the listings are read again this much later */
export const POOL_REFRESH_DELAY_MS = 3_000;
/** the account list is read this often after a pool is created ... */
export const CREATE_POLL_MS = 3_000;
/** ... for at most this long, then the account model's own poll takes over */
export const CREATE_POLL_LIMIT_MS = 60_000;

function refreshLater(poolIndex: number, client: QueryClient = queryClient): void {
  setTimeout(() => {
    void client.invalidateQueries({ queryKey: ['publicPools'] });
    void client.invalidateQueries({ queryKey: ['publicPoolsAll'] });
    void client.invalidateQueries({ queryKey: ['account'] });
    void client.invalidateQueries({ queryKey: ['accountPoolMetadata', poolIndex] });
  }, POOL_REFRESH_DELAY_MS);
}

export async function depositToPool(a: { accountIndex: number; poolIndex: number; shares: Decimal }): Promise<void> {
  await sendMintShares({ accountIndex: a.accountIndex, publicPoolIndex: a.poolIndex, shareAmount: a.shares.toFixed(0) });
  toastSuccess({ title: tr('public_pool_deposit_toasts_success', 'Deposit successful') });
  refreshLater(a.poolIndex);
}

export async function withdrawFromPool(a: { accountIndex: number; poolIndex: number; shares: Decimal }): Promise<void> {
  await sendBurnShares({ accountIndex: a.accountIndex, publicPoolIndex: a.poolIndex, shareAmount: a.shares.toFixed(0) });
  toastSuccess({ title: tr('public_pool_withdraw_toasts_success', 'Withdrawal successful') });
  refreshLater(a.poolIndex);
}

/** The new pool's index from the creation's `event_info` {a}; null when the record carries none. */
export function createdPoolIndex(tx: Pick<Transaction, 'event_info'> | undefined): number | null {
  try {
    const a = (JSON.parse(tx?.event_info ?? '') as { a?: unknown }).a;
    return typeof a === 'number' && Number.isSafeInteger(a) && a > 0 ? a : null;
  } catch {
    return null;
  }
}

export interface CreatePoolInput {
  mainAccountIndex: number;
  name: string;
  description: string;
  deposit: string;
  feePercent: string;
  minSharePercent: string;
}

export interface CreatePoolDeps {
  poll: PostActionPollDeps;
  /** ms on the clock */
  now: () => number;
  openPool: (index: number) => void;
}

/**
 * Creates a pool from the main account, names it, reads the account list every 3 s until the pool
 * is listed (at most 60 s; then a warning and the account model's poll carries on), opens its page
 * and toasts.
 */
export async function createPool(input: CreatePoolInput, deps: CreatePoolDeps, knownPools: ReadonlySet<number>): Promise<number | null> {
  const tx = await sendCreatePublicPool({
    accountIndex: input.mainAccountIndex,
    operatorFee: operatorFeeField(input.feePercent),
    initialTotalShares: initialTotalSharesField(input.deposit),
    minOperatorShareRate: minOperatorShareField(input.minSharePercent),
  });
  let index = createdPoolIndex(tx);
  if (index !== null) {
    await setSubAccountMetadata({ targetAccountIndex: index, masterAccountIndex: input.mainAccountIndex, name: input.name.trim(), description: input.description, instance: 0 });
  }
  const listed = (list: AccountListData) => {
    const found = index !== null ? list.publicPoolAccounts.some((a) => a.index === index) : list.publicPoolAccounts.find((a) => !knownPools.has(a.index));
    if (index === null && found && typeof found === 'object') index = found.index;
    return !!found;
  };
  const until = deps.now() + CREATE_POLL_LIMIT_MS;
  let done = false;
  while (!done && deps.now() < until) {
    await deps.poll.sleep(CREATE_POLL_MS);
    if (!deps.poll.queryExists()) break;
    try {
      const list = await deps.poll.fetchList();
      if (listed(list)) {
        await deps.poll.commit(list);
        done = true;
      }
    } catch {
      // read again on the next round
    }
  }
  if (!done) {
    toastWarning({ title: tr('public_pool_create_slow', 'Your pool was created; it will show in your accounts shortly') });
    void pollAccountsAfterAction(listed, deps.poll);
  }
  if (index !== null) deps.openPool(index);
  toastSuccess({ title: tr('public_pool_create_toasts_success', 'Public pool created') });
  return index;
}

export function pageCreatePoolDeps(address: string, openPool: (index: number) => void): CreatePoolDeps {
  const poll = pagePostActionPollDeps(address);
  return {
    poll: {
      ...poll,
      commit: async (list) => {
        await poll.commit(list);
        await queryClient.invalidateQueries({ queryKey: ['account'] });
      },
    },
    now: () => Date.now(),
    openPool,
  };
}

export interface PoolSettings {
  mainAccountIndex: number;
  poolIndex: number;
  status: number;
  feePercent: number;
  minSharePercent: number;
}

/** Saves an edit: the update when fee or share changed, the metadata (keeping the colour) when name or description did. */
export async function savePoolEdit(
  s: PoolSettings,
  change: { update: { operatorFee: number; minOperatorShareRate: number } | null; metadata: { name: string; description: string } | null },
  color: string | null,
): Promise<void> {
  if (change.update) {
    await sendUpdatePublicPool({ accountIndex: s.mainAccountIndex, publicPoolIndex: s.poolIndex, status: s.status, ...change.update });
  }
  if (change.metadata) {
    await setSubAccountMetadata({ targetAccountIndex: s.poolIndex, masterAccountIndex: s.mainAccountIndex, ...change.metadata, color: color || null, instance: 0 });
  }
  toastSuccess({ title: tr('public_pool_edit_toasts_success', 'Public pool updated') });
  refreshLater(s.poolIndex);
}

/** Freezes the pool with its current fee and share. */
export async function freezePool(s: PoolSettings): Promise<void> {
  await sendUpdatePublicPool({
    accountIndex: s.mainAccountIndex,
    publicPoolIndex: s.poolIndex,
    status: 1,
    operatorFee: operatorFeeField(s.feePercent),
    minOperatorShareRate: minOperatorShareField(s.minSharePercent),
  });
  toastSuccess({ title: tr('public_pool_freeze_toasts_success', 'Public pool frozen') });
  refreshLater(s.poolIndex);
}
