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

/** An account in its first transactions (session key nonce at most 2) created within a day; null while unknown. */
export function isNewAccount(keyNonce: number | null, createdAtMs: number | null, nowMs: number): boolean | null {
  if (keyNonce === null || createdAtMs === null) return null;
  return keyNonce <= NEW_ACCOUNT_MAX_KEY_NONCE && nowMs - createdAtMs < NEW_ACCOUNT_MS;
}

/** A new main account (its first transactions, created within a day) is asked once which type it wants. */
export function onboardingShows(i: OnboardingInput): boolean {
  if (!i.isMainAccount || i.switchClosed || !i.termsAccepted || i.blocked) return false;
  return isNewAccount(i.keyNonce, i.createdAtMs, i.nowMs) === true;
}

export interface InviteReadyInput {
  walletConnected: boolean;
  /** the account exists with its API keys and the session's key registered */
  signedIn: boolean;
  isMainAccount: boolean;
  termsAccepted: boolean;
  /** geo-blocked or refused by the compliance check */
  blocked: boolean;
  switchClosed: boolean;
  /** null while unknown */
  newAccount: boolean | null;
  tierKnown: boolean;
  wendmark: boolean;
}

/** Whether a stored invite code can be applied to the account now. */
export function inviteReady(i: InviteReadyInput): boolean {
  if (!i.walletConnected || !i.signedIn || !i.isMainAccount || !i.termsAccepted || i.blocked) return false;
  if (!i.switchClosed && i.newAccount !== false) return false;
  return i.wendmark || i.tierKnown;
}

/** The referral discount (Premium at a discount) is offered to Standard and Plus accounts the exchange counts as eligible. */
export const discountOffered = (i: { partnerEdition: boolean; tier: UserTier | null; eligible: boolean }): boolean =>
  !i.partnerEdition && i.eligible && (i.tier === 'standard' || i.tier === 'plus');

export interface DiscountPromptRecord {
  views: number;
  optedOut: boolean;
  /** ms; 0 when never closed */
  closedAt: number;
}

export interface DiscountPromptInput {
  partnerEdition: boolean;
  isMainAccount: boolean;
  tier: UserTier | null;
  /** the code the wallet joined with ('' when none) */
  usedCode: string;
  eligible: boolean;
  /** a `referral` address parameter or a stored code: the invite dialogs speak instead */
  pendingInvite: boolean;
  record: DiscountPromptRecord | undefined;
  /** when this page load started (ms) */
  pageStartMs: number;
}

/** The discount prompt of an existing account that joined with a code, until opted out; once per page load after a close. */
export function discountPromptShows(i: DiscountPromptInput): boolean {
  if (!i.isMainAccount || i.usedCode.trim() === '' || i.pendingInvite) return false;
  if (!discountOffered({ partnerEdition: i.partnerEdition, tier: i.tier, eligible: i.eligible })) return false;
  if (i.record?.optedOut) return false;
  // closedAt 0: never closed
  return !(i.record && i.record.closedAt > 0 && i.record.closedAt >= i.pageStartMs);
}

const NO_PROMPT: DiscountPromptRecord = { views: 0, optedOut: false, closedAt: 0 };

/** The prompts map with one change for the lower-cased address. */
export function updateDiscountPrompt(
  prompts: Readonly<Record<string, DiscountPromptRecord>>,
  address: string,
  change: (r: DiscountPromptRecord) => Partial<DiscountPromptRecord>,
): Record<string, DiscountPromptRecord> {
  const key = address.toLowerCase();
  const current = prompts[key] ?? NO_PROMPT;
  return { ...prompts, [key]: { ...current, ...change(current) } };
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
