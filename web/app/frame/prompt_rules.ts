// When the shell's account prompts show: the fee-tier dialog's ordinal and highlighted row, the
// welcome dialog, the account type dialog's cards, the account type choice of a new account and the
// claimable-funds toast.
import Decimal from 'decimal.js';
import { formatUsd } from '../../core/state/calc/format';
import type { UserTier } from '../../core/state/types';

/** English ordinal of a position from 1: 1st 2nd 3rd 4th 11th 12th 13th 21st 111th. */
export function englishOrdinal(n: number): string {
  const whole = Math.trunc(n);
  const lastTwo = Math.abs(whole) % 100;
  if (lastTwo >= 11 && lastTwo <= 13) return `${whole}th`;
  const last = Math.abs(whole) % 10;
  return `${whole}${last === 1 ? 'st' : last === 2 ? 'nd' : last === 3 ? 'rd' : 'th'}`;
}

/** The row of the fee table the account is on: a family, or the index of its premium tier. */
export type CurrentFeeRow = { family: 'standard' | 'plus' } | { family: 'premium'; index: number | null } | null;

/** `premiumKeys` are the premium rows' tier names in table order. */
export function currentFeeRow(tier: UserTier | null, tierName: string | null, premiumKeys: readonly string[]): CurrentFeeRow {
  if (tier === 'standard' || tier === 'plus') return { family: tier };
  if (tier !== 'premium') return null;
  const index = tierName === null ? -1 : premiumKeys.indexOf(tierName);
  return { family: 'premium', index: index >= 0 ? index : null };
}

/**
 * The premium rows' first cells where tiers go by volume: "≤ " and the second tier's minimum volume,
 * then "> " and each row's own, as compact dollars without fraction digits.
 */
export function premiumVolumeCells(minVolumes: readonly number[]): string[] {
  const usd = (v: number) => formatUsd(v, { digits: 0, compact: true });
  return minVolumes.map((v, i) => (i === 0 ? `≤ ${usd(minVolumes[1] ?? v)}` : `> ${usd(v)}`));
}

export interface WelcomeInput {
  /** a mainnet-class build */
  mainnet: boolean;
  /** the wallet is connected and the exchange answered that it has no account */
  noAccount: boolean;
  closed: boolean;
}

export const welcomeShows = (i: WelcomeInput): boolean => i.mainnet && i.noAccount && !i.closed;

export const ACCOUNT_TYPES: readonly UserTier[] = ['standard', 'plus', 'premium'];

/** The card the account type dialog starts on: Plus from Standard, else Premium. */
export const preselectedAccountType = (current: UserTier | null): UserTier => (current === 'standard' ? 'plus' : 'premium');

/** A type is closed to an account that has more sub-accounts than the type allows. */
export const tooManySubAccounts = (limit: number, used: number): boolean => used > limit;

export const NEW_ACCOUNT_MS = 86_400_000;
export const NEW_ACCOUNT_MAX_KEY_NONCE = 2;

export interface OnboardingInput {
  isMainAccount: boolean;
  /** the session key's nonce; null while unknown */
  keyNonce: number | null;
  /** when the account was created (ms); null while unknown */
  createdAtMs: number | null;
  nowMs: number;
  switchClosed: boolean;
  termsAccepted: boolean;
  blocked: boolean;
}

/** A new main account (its first transactions, created within a day) is asked once which type it wants. */
export function onboardingShows(i: OnboardingInput): boolean {
  if (!i.isMainAccount || i.switchClosed || !i.termsAccepted || i.blocked) return false;
  if (i.keyNonce === null || i.createdAtMs === null) return false;
  return i.keyNonce <= NEW_ACCOUNT_MAX_KEY_NONCE && i.nowMs - i.createdAtMs < NEW_ACCOUNT_MS;
}

export interface ClaimableBalance {
  assetId: number;
  /** the claimable amount as an exact decimal text */
  amount: string;
}

/** The first asset whose claimable amount exceeds the amount the user last dismissed for it. */
export function claimToShow(balances: readonly ClaimableBalance[], dismissed: Readonly<Record<string, number>>): ClaimableBalance | null {
  for (const b of balances) {
    let amount: Decimal;
    try {
      amount = new Decimal(b.amount);
    } catch {
      continue;
    }
    if (amount.gt(dismissed[String(b.assetId)] ?? 0)) return b;
  }
  return null;
}

/** The claimable amount at the asset's display decimals (6 and "USDC" for an unknown asset), rounded down. */
export function claimAmountText(amount: string, asset: { symbol: string; decimals: number } | null): string {
  const decimals = asset?.decimals ?? 6;
  const symbol = asset?.symbol ?? 'USDC';
  return `${new Decimal(amount).toDecimalPlaces(decimals, Decimal.ROUND_DOWN).toFixed(decimals)} ${symbol}`;
}
