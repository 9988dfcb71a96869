// Sub-account rules: the name, how many accounts a tier may hold (sub-accounts and operated pools
// count alike) and the notes the create dialog shows, and the equity allocation of the accounts
// page. Exact decimals for the shares.
import Decimal from 'decimal.js';
import { isWendmarkEdition } from '../../core/editions/edition';
import { subAccountLimit } from '../../core/state/constants/tiers';
import type { UserTier } from '../../core/state/types';

export const SUB_ACCOUNT_NAME_MIN = 3;
export const SUB_ACCOUNT_NAME_MAX = 25;
/** the allocation bar shows this many accounts */
export const ALLOCATION_TOP = 10;

/** Cuts a typed name to the longest allowed (the input's own limit). */
export const clipName = (name: string): string => [...name].slice(0, SUB_ACCOUNT_NAME_MAX).join('');

/** the trimmed name when it is 3 to 25 characters, else null */
export function validName(name: string): string | null {
  const t = name.trim();
  const n = [...t].length;
  return n >= SUB_ACCOUNT_NAME_MIN && n <= SUB_ACCOUNT_NAME_MAX ? t : null;
}

/** a trimmed name of 1 or 2 characters shows the minimum-letters note */
export const nameTooShort = (name: string): boolean => {
  const n = [...name.trim()].length;
  return n > 0 && n < SUB_ACCOUNT_NAME_MIN;
};

export interface CreateLimitState {
  max: number;
  reached: boolean;
  /** at the limit, a tier below premium (outside wendmark) hears of the upgrade */
  upgradeHint: boolean;
  /** a plus account at 4 or a premium account at 16 is told what a downgrade would leave */
  downgradeWarning: { key: 'sub_account_downgrade_warning_standard' | 'sub_account_downgrade_warning_plus'; max: number } | null;
}

/**
 * The create dialog's limit state for `used` accounts (sub-accounts + operated pools): the maximum
 * is the tier's sub-account limit (the edition's own in wendmark), and the downgrade warning names
 * the limit of the tier below.
 */
export function createLimitState({ used, tier, env }: { used: number; tier: UserTier; env?: string | null }): CreateLimitState {
  const wendmark = isWendmarkEdition(env);
  const max = subAccountLimit(tier, env);
  const reached = used >= max;
  let downgradeWarning: CreateLimitState['downgradeWarning'] = null;
  if (!reached && !wendmark) {
    const standardMax = subAccountLimit('standard', env);
    const plusMax = subAccountLimit('plus', env);
    if (tier === 'plus' && used === standardMax) downgradeWarning = { key: 'sub_account_downgrade_warning_standard', max: standardMax };
    if (tier === 'premium' && used === plusMax) downgradeWarning = { key: 'sub_account_downgrade_warning_plus', max: plusMax };
  }
  return { max, reached, upgradeHint: reached && tier !== 'premium' && !wendmark, downgradeWarning };
}

export interface AllocationInput {
  index: number;
  name: string;
  color: string | null;
  equity: number | null;
}

export interface Allocation {
  /** null when any account's equity is unknown */
  total: Decimal | null;
  segments: { index: number; color: string; width: number }[];
  legend: { index: number; name: string; color: string; percent: string }[];
  /** accounts left out of the top 10 */
  more: number;
}

export const DEFAULT_ACCOUNT_COLOR = '#ffffff';

/**
 * The 10 accounts with the highest equity. Bar segments are shares of the positive equities shown
 * (so a negative equity cannot push the bar past its width); the legend gives shares of the total,
 * 1 decimal.
 */
export function allocation(accounts: readonly AllocationInput[]): Allocation {
  const known = accounts.every((a) => a.equity !== null);
  const total = known ? accounts.reduce((s, a) => s.plus(a.equity!), new Decimal(0)) : null;
  const top = [...accounts].sort((a, b) => (b.equity ?? -Infinity) - (a.equity ?? -Infinity)).slice(0, ALLOCATION_TOP);
  const positive = top.filter((a) => (a.equity ?? 0) > 0);
  const positiveSum = positive.reduce((s, a) => s.plus(a.equity!), new Decimal(0));
  const color = (a: AllocationInput) => a.color ?? DEFAULT_ACCOUNT_COLOR;
  return {
    total,
    segments: positiveSum.isZero() ? [] : positive.map((a) => ({ index: a.index, color: color(a), width: new Decimal(a.equity!).div(positiveSum).toNumber() })),
    legend: top.map((a) => ({
      index: a.index,
      name: a.name,
      color: color(a),
      percent: total && !total.isZero() && a.equity !== null ? `${new Decimal(a.equity).div(total).times(100).toFixed(1)}%` : '-',
    })),
    more: Math.max(0, accounts.length - ALLOCATION_TOP),
  };
}

/** An account's metadata as read before an edit. */
export interface CurrentMetadata {
  name?: string;
  description?: string;
  metadata?: { color?: string } | null;
  instance?: unknown;
}

/** The metadata an edit writes: the changed field with the others kept (empty texts when none, instance 0 when unknown). */
export function editedMetadata(current: CurrentMetadata | undefined, change: { name?: string; color?: string }) {
  const color = change.color ?? (current?.metadata?.color || null);
  return {
    name: change.name ?? current?.name ?? '',
    description: current?.description ?? '',
    color,
    instance: typeof current?.instance === 'number' ? current.instance : 0,
  };
}
