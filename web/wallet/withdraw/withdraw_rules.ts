// The money rules of withdrawals: the delay text, which kinds of withdrawal are offered, the fast
// withdrawal's limit, checks and transfer, and the secure withdrawal's checks. Amounts are decimal
// texts as typed; everything compared with a limit or turned into integer units goes through Decimal.
import Decimal from 'decimal.js';
import { getAddress } from 'viem';

export type WithdrawType = 'fastWithdraw' | 'l2ToL1' | 'riskyFastWithdraw';

/** USDC: the asset a fast withdrawal moves, with 6 decimals on the exchange. */
export const USDC_ASSET_INDEX = 3;
export const USDC_DECIMALS = 6;
/** An asset never offered for a withdrawal. */
export const EXCLUDED_WITHDRAW_ASSET = 42;
export const FAST_WITHDRAW_MINIMUM = '4';
export const FAST_WITHDRAW_MINIMUM_WENDMARK = '1';
/** A withdrawal above this asks the survey. */
export const SURVEY_THRESHOLD = 100_000;
export const FAST_WITHDRAW_DECIMALS = 2;
export const ROUTE_PERPS = 0;
export const ROUTE_SPOT = 1;

const dec = (x: Decimal.Value | null | undefined): Decimal | null => {
  if (x === null || x === undefined || x === '') return null;
  try {
    const d = new Decimal(x);
    return d.isFinite() ? d : null;
  } catch {
    return null;
  }
};

// ---- delay text ----------------------------------------------------------------------------------

const plural = (n: number, one: string) => `${n} ${n === 1 ? one : `${one}s`}`;

/** "2 hours", "1 day 1 hour 1 minute", "<1m" under a minute, "0m" for none. */
export function withdrawalDelayText(seconds: number | null | undefined): string {
  if (!seconds || !Number.isFinite(seconds) || seconds <= 0) return '0m';
  const days = Math.floor(seconds / 86_400);
  const hours = Math.floor((seconds % 86_400) / 3_600);
  const minutes = Math.floor((seconds % 3_600) / 60);
  const parts = [days ? plural(days, 'day') : '', hours ? plural(hours, 'hour') : '', minutes ? plural(minutes, 'minute') : ''].filter(Boolean);
  return parts.length ? parts.join(' ') : '<1m';
}

// ---- type choice ---------------------------------------------------------------------------------

export interface TypeChoiceInput {
  mainnet: boolean;
  accountExists: boolean;
  isPool: boolean;
  /** the session's default feature block */
  blocked: boolean;
  geoBlocked: boolean;
  /** any pending L1 balance above 0 */
  claimable: boolean;
}

export interface TypeChoice {
  fast: boolean;
  secure: boolean;
  /** the type the dialog opens on without a choice, or null to show the choice */
  forced: WithdrawType | null;
}

export function withdrawTypeChoice(i: TypeChoiceInput): TypeChoice {
  const fast = i.mainnet && i.accountExists && !i.isPool && !i.blocked && !i.geoBlocked;
  const secure = !i.isPool;
  const forced = !i.accountExists || i.geoBlocked || i.claimable ? 'l2ToL1' : null;
  return { fast, secure, forced };
}

// ---- fast withdrawal -----------------------------------------------------------------------------

/** min(withdraw limit, transferable perps USDC), floored to 2 decimals; null while either is unknown. */
export function fastWithdrawLimit(withdrawLimit: string | null | undefined, transferable: number | string | null | undefined): string | null {
  const limit = dec(withdrawLimit);
  const free = dec(transferable);
  if (!limit || !free) return null;
  return Decimal.max(0, Decimal.min(limit, free)).toDecimalPlaces(FAST_WITHDRAW_DECIMALS, Decimal.ROUND_FLOOR).toFixed();
}

export type FastWithdrawError = 'withdraw_limit' | 'insufficient_balance' | 'minimum';

export interface FastWithdrawCheck {
  amount: string;
  withdrawLimit: string | null | undefined;
  transferable: number | string | null | undefined;
  minimum: string;
  fee: string;
}

/**
 * The first reason an amount cannot leave by a fast withdrawal, or null. An amount not above the fee
 * is refused with the minimum text too: it would sign a transfer of nothing.
 */
export function fastWithdrawError(c: FastWithdrawCheck): FastWithdrawError | null {
  const amount = dec(c.amount);
  if (!amount || amount.lte(0)) return null;
  const limit = dec(c.withdrawLimit);
  if (limit && amount.gt(limit)) return 'withdraw_limit';
  const free = dec(c.transferable);
  if (free && amount.gt(free)) return 'insufficient_balance';
  if (amount.lt(c.minimum)) return 'minimum';
  if (amount.lte(dec(c.fee) ?? 0)) return 'minimum';
  return null;
}

/** Integer units of a decimal amount in `decimals`, floored; null for anything that is not a number. */
export function toBaseUnits(amount: Decimal.Value, decimals: number): bigint | null {
  const d = dec(amount);
  if (!d) return null;
  return BigInt(d.mul(new Decimal(10).pow(decimals)).toDecimalPlaces(0, Decimal.ROUND_FLOOR).toFixed());
}

/** The memo naming a layer-1 address: its 20 bytes and 12 zero bytes. */
export function addressMemo(address: string): number[] {
  const hex = getAddress(address).slice(2);
  return [...Array.from({ length: 20 }, (_, k) => parseInt(hex.slice(2 * k, 2 * k + 2), 16)), ...new Array<number>(12).fill(0)];
}

export interface FastWithdrawTransfer {
  assetId: number;
  fromRouteType: number;
  toRouteType: number;
  /** amount x 10^6 - fee */
  assetAmount: number;
  usdcFee: number;
  memo: number[];
}

/** The transfer of a fast withdrawal to the bridge account; null when the amount does not exceed the fee. */
export function fastWithdrawTransfer(amount: string, fee: string, address: string): FastWithdrawTransfer | null {
  const units = toBaseUnits(amount, USDC_DECIMALS);
  const feeUnits = toBaseUnits(fee || '0', USDC_DECIMALS);
  if (units === null || feeUnits === null || feeUnits < 0n || units - feeUnits <= 0n) return null;
  return {
    assetId: USDC_ASSET_INDEX,
    fromRouteType: ROUTE_PERPS,
    toRouteType: ROUTE_PERPS,
    assetAmount: Number(units - feeUnits),
    usdcFee: Number(feeUnits),
    memo: addressMemo(address),
  };
}

/** The exchange's code for a fast withdrawal it will not take now; not worth an error report. */
export const FAST_WITHDRAW_UNAVAILABLE_CODE = 23005;
/** The code that sends a secure withdrawal to the L1 contract instead. */
export const L2_WITHDRAW_REFUSED_CODE = 23004;

/** Whether a fast-withdrawal failure is reported to error capture. */
export function reportsFastWithdrawError(error: unknown): boolean {
  return errorCode(error) !== FAST_WITHDRAW_UNAVAILABLE_CODE;
}

/** A refusal that names risk sends the user to the secure withdrawal. */
export function isRiskRefusal(error: unknown): boolean {
  return /risk/i.test(errorMessage(error));
}

export function errorCode(error: unknown): number | null {
  for (let e: unknown = error, k = 0; e && k < 4; e = (e as { cause?: unknown }).cause, k++) {
    const code = (e as { code?: unknown }).code;
    if (typeof code === 'number') return code;
  }
  return null;
}

export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  const m = (error as { message?: unknown } | null)?.message;
  return typeof m === 'string' ? m : '';
}

// ---- secure withdrawal ---------------------------------------------------------------------------

export type SecureWithdrawError = 'insufficient_balance' | 'minimum';

export function secureWithdrawError(amount: string, available: number | string | null | undefined, minimum: string | null | undefined): SecureWithdrawError | null {
  const a = dec(amount);
  if (!a || a.lte(0)) return null;
  const free = dec(available);
  if (free && a.gt(free)) return 'insufficient_balance';
  const min = dec(minimum);
  if (min && a.lt(min)) return 'minimum';
  return null;
}

/** Available from the account record when the transferable balance does not apply: perps USDC or a spot balance less its lock. */
export function recordAvailable(
  route: number,
  assetId: number,
  record: { available_balance?: string | number; assets?: ReadonlyArray<{ asset_id: number; balance: string; locked_balance: string }> } | null | undefined,
): string {
  if (!record) return '0';
  if (route === ROUTE_PERPS && assetId === USDC_ASSET_INDEX) return String(record.available_balance ?? '0');
  const a = record.assets?.find((x) => x.asset_id === assetId);
  if (!a) return '0';
  return Decimal.max(0, new Decimal(a.balance || 0).minus(a.locked_balance || 0)).toFixed();
}

// ---- waiting for the new pending record ---------------------------------------------------------

/** Reads of the pending withdrawals after a layer-2 request before the dialog stops waiting. */
export const L2_WAIT_READS = 60;
export const L2_WAIT_INTERVAL_MS = 1_000;

/**
 * Reads the first pending record until it differs from the one before the request, at most
 * `L2_WAIT_READS` times, `L2_WAIT_INTERVAL_MS` apart; answers whether it changed. Stops when
 * `stopped()` turns true (the dialog went away).
 */
export async function waitForNewPendingRecord(
  before: { id: number } | null | undefined,
  read: () => Promise<{ id: number } | null | undefined>,
  sleep: (ms: number) => Promise<void>,
  stopped: () => boolean = () => false,
): Promise<boolean> {
  for (let k = 0; k < L2_WAIT_READS && !stopped(); k++) {
    try {
      const first = await read();
      if (first && first.id !== before?.id) return true;
    } catch {
      // a failed read is one of the reads; the withdrawal itself is already confirmed
    }
    if (k < L2_WAIT_READS - 1) await sleep(L2_WAIT_INTERVAL_MS);
  }
  return false;
}

// ---- the secure withdrawal's assets --------------------------------------------------------------

export interface WithdrawAssetChoice {
  key: string;
  assetId: number;
  route: number;
  symbol: string;
}

const choiceKey = (assetId: number, route: number) => `${assetId}:${route}`;

/**
 * The assets a secure withdrawal offers: outside the unified mode USDC on perps first, then every
 * spot asset; in the unified mode the spot route only. The excluded asset is never offered.
 */
export function secureWithdrawChoices(assets: ReadonlyArray<{ asset_id: number; symbol: string }>, unified: boolean): WithdrawAssetChoice[] {
  const spot = assets.filter((a) => a.asset_id !== EXCLUDED_WITHDRAW_ASSET).map((a) => ({ key: choiceKey(a.asset_id, ROUTE_SPOT), assetId: a.asset_id, route: ROUTE_SPOT, symbol: a.symbol }));
  return unified ? spot : [{ key: choiceKey(USDC_ASSET_INDEX, ROUTE_PERPS), assetId: USDC_ASSET_INDEX, route: ROUTE_PERPS, symbol: 'USDC' }, ...spot];
}

/**
 * The asset shown: the one picked while it is still offered, else USDC (perps outside the unified
 * mode, spot in it), else the first offered. The default follows the trading mode as it becomes known.
 */
export function pickWithdrawChoice(choices: readonly WithdrawAssetChoice[], picked: string | null, unified: boolean): WithdrawAssetChoice | undefined {
  const usdc = choiceKey(USDC_ASSET_INDEX, unified ? ROUTE_SPOT : ROUTE_PERPS);
  return choices.find((c) => c.key === picked) ?? choices.find((c) => c.key === usdc) ?? choices[0];
}

// ---- the withdraw button -------------------------------------------------------------------------

export interface WithdrawButtonInput {
  wallet: boolean;
  accountExists: boolean;
  /** the account's API keys: 'loading' until the list is read, else how many it has */
  apiKeys: 'loading' | number;
  isPool: boolean;
  /** a frozen pool with no shares left */
  frozenEmptyPool: boolean;
}

/**
 * With a wallet; while the account does not exist only once its API key list is read and empty (an
 * account with keys this page does not hold is someone's to unlock first); on a pool account only
 * when the pool is frozen and has no shares left.
 */
export function withdrawButtonVisible(i: WithdrawButtonInput): boolean {
  if (!i.wallet) return false;
  if (!i.accountExists && (i.apiKeys === 'loading' || i.apiKeys > 0)) return false;
  if (i.isPool) return i.frozenEmptyPool;
  return true;
}

// ---- notes ---------------------------------------------------------------------------------------

/** The kit's connector keys of wallets that live inside the page rather than in the user's own wallet. */
const EMBEDDED_WALLETS = new Set(['turnkey', 'turnkeyhd', 'dynamicwaas']);

/** Whether a fast withdrawal sends an embedded wallet's funds to that same embedded wallet. */
export function embeddedSelfWithdrawal(connectorKey: string | null | undefined, wallet: string, destination: string): boolean {
  return !!connectorKey && EMBEDDED_WALLETS.has(connectorKey) && !!wallet && destination.trim().toLowerCase() === wallet.toLowerCase();
}

/** What leaves the route: the amount, plus the fee when the asset is USDC (the fee is paid in USDC). */
export function amountWithFee(amount: string, fee: string, assetId: number): number {
  const a = dec(amount);
  if (!a) return 0;
  return (assetId === USDC_ASSET_INDEX ? a.plus(dec(fee) ?? 0) : a).toNumber();
}

/** Where the premium tier is named "advanced", a text's "_advanced" variant, when the translations hold one. */
export function tierNamedTextKey(key: string, naming: 'premium' | 'advanced', exists: (key: string) => boolean): string {
  const variant = `${key}_advanced`;
  return naming === 'advanced' && exists(variant) ? variant : key;
}
