// The place button's state: the first rule that matches decides what the button says and does.
import Decimal from 'decimal.js';
import type { AccountExistence } from '../../../core/state/types';

export const MIN_TWAP_MINUTES = 5;
export const MIN_CLIENT_TWAP_MINUTES = 1;
export const MIN_GTD_MINUTES = 10;

const UNIT_SECONDS: Readonly<Record<string, number>> = { s: 1, m: 60, h: 3_600, d: 86_400 };

export interface PlaceButtonInputs {
  /** the account's existence state; absent counts as an existing account */
  existence?: AccountExistence;
  /** the account record and its perpetual equity are known */
  accountReady: boolean;
  isPoolAccount: boolean;
  isPoolFrozen: boolean;
  marketIsolatedOnly: boolean;
  /** isolated-only market, account in cross mode, no position there */
  marginModeChangeRequired: boolean;
  /** form type: market, limit, conditional, twap or scale */
  orderType: string;
  /** the client TWAP strategy instead of the exchange's TWAP */
  isClientTwap: boolean;
  /** the iceberg or chase-limit tab (a client strategy on the limit form); null or absent otherwise */
  strategyTab?: 'iceberg' | 'chase-limit' | null;
  /** the size text reads as zero (or is empty) */
  sizeZero: boolean;
  limitPrice: number;
  triggerPrice: number;
  scaleStartPrice: number;
  scaleEndPrice: number;
  scaleOrderCount: number;
  scaleSkew: number;
  runtimeHours: string;
  runtimeMinutes: string;
  /** the client TWAP strategy's refusal text, or null */
  clientTwapInvalidReason: string | null;
  strategyEngineReady: boolean;
  timeInForce: string;
  timeInForceValue: string;
  timeInForceUnit: string;
  /** the disabled test */
  disabled: boolean;
  rfqApprovalBlocked: boolean;
  /** the strategy launch is refused (Remember Me off, the running limit): its text; null otherwise */
  strategyBlock: StrategyBlock | null;
  notEnoughMargin: boolean;
  reduceOnlyInvalid: boolean;
}

/** Why a strategy cannot be launched, shown under the disabled button. */
export interface StrategyBlock {
  textKey: string;
  values?: Record<string, unknown>;
  /** offers the account-type switch (the standard tier's running limit) */
  tierSwitch?: boolean;
}

/** The states in which the account's call to action takes the button's place. */
const GATED: ReadonlySet<AccountExistence> = new Set<AccountExistence>(['Deciding', 'NoWallet', 'ShouldDeposit', 'DepositInProgress', 'Creating', 'KeysDontMatch']);

export type PlaceButtonState =
  /** no usable account: the account's call to action (connect, deposit, authenticate ...) */
  | { kind: 'account'; existence: AccountExistence }
  | { kind: 'loading' }
  | { kind: 'enableTrading' }
  /** a disabled button with a text; `rfqInvitation` asks to show the request-for-quote invitation */
  | { kind: 'blocked'; textKey: string; values?: Record<string, unknown>; rfqInvitation?: boolean }
  /** the client TWAP strategy's own refusal */
  | { kind: 'blockedReason'; text: string }
  | { kind: 'place'; disabled: boolean; addFunds: boolean; reason?: StrategyBlock };

const isZero = (text: string) => {
  const n = Number(text);
  return text.trim() === '' || !Number.isFinite(n) || n === 0;
};

/** Runtime of a TWAP in minutes; empty fields count as 0. */
export function runtimeInMinutes(hours: string, minutes: string): number {
  const h = Number(hours) || 0;
  const m = Number(minutes) || 0;
  return h * 60 + m;
}

/** Lifetime of a good-till-time order in minutes (value x unit), in decimal arithmetic. */
export function lifetimeInMinutes(value: string, unit: string): number {
  const seconds = UNIT_SECONDS[unit];
  const n = Number(value);
  if (seconds === undefined || !Number.isFinite(n)) return 0;
  return new Decimal(n).times(seconds).div(60).toNumber();
}

const blocked = (textKey: string, values?: Record<string, unknown>): PlaceButtonState => ({ kind: 'blocked', textKey, ...(values ? { values } : {}) });

export function placeButtonState(i: PlaceButtonInputs): PlaceButtonState {
  if (i.existence !== undefined && GATED.has(i.existence)) return { kind: 'account', existence: i.existence };
  if (!i.accountReady) return { kind: 'loading' };
  if (i.isPoolAccount) {
    if (i.isPoolFrozen) return blocked('pool_accounts_frozen');
    if (i.marketIsolatedOnly) return blocked('pool_accounts_isolated');
  }
  if (i.marginModeChangeRequired) return { kind: 'enableTrading' };
  if (i.sizeZero) return { kind: 'blocked', textKey: 'enter_amount', rfqInvitation: true };
  if (i.strategyTab) {
    // the kind's builder holds the form's rules; its refusal is the button's text
    if (i.clientTwapInvalidReason) return { kind: 'blockedReason', text: i.clientTwapInvalidReason };
    if (!i.strategyEngineReady) return { kind: 'loading' };
    if (i.strategyBlock) return { kind: 'place', disabled: true, addFunds: i.notEnoughMargin && !i.reduceOnlyInvalid, reason: i.strategyBlock };
    return { kind: 'place', disabled: i.disabled, addFunds: i.notEnoughMargin && !i.reduceOnlyInvalid };
  }
  const type = i.orderType;
  if (type === 'limit' && !(i.limitPrice > 0)) return blocked('enter_limit_price');
  if (type === 'scale') {
    if (!(i.scaleStartPrice > 0)) return blocked('enter_start_price');
    if (!(i.scaleEndPrice > 0)) return blocked('enter_end_price');
    if (!(i.scaleOrderCount >= 2)) return blocked('enter_order_count');
    if (!i.scaleSkew) return blocked('enter_skew');
  }
  if (type === 'conditional' && !(i.triggerPrice > 0)) return blocked('enter_stop_price');
  if (type === 'twap') {
    if (isZero(i.runtimeHours) && isZero(i.runtimeMinutes)) return blocked('enter_running_time');
    const minimum = i.isClientTwap ? MIN_CLIENT_TWAP_MINUTES : MIN_TWAP_MINUTES;
    if (runtimeInMinutes(i.runtimeHours, i.runtimeMinutes) < minimum) return blocked('min_duration_in_minutes', { minutes: minimum });
  }
  if (type === 'twap' && i.isClientTwap) {
    if (i.clientTwapInvalidReason) return { kind: 'blockedReason', text: i.clientTwapInvalidReason };
    if (!i.strategyEngineReady) return { kind: 'loading' };
  }
  if ((type === 'limit' || type === 'scale') && i.timeInForce === 'gtd' && lifetimeInMinutes(i.timeInForceValue, i.timeInForceUnit) < MIN_GTD_MINUTES) {
    return blocked('min_duration_in_minutes', { minutes: MIN_GTD_MINUTES });
  }
  const addFunds = i.notEnoughMargin && !i.reduceOnlyInvalid;
  if (type === 'twap' && i.isClientTwap && i.strategyBlock) return { kind: 'place', disabled: true, addFunds, reason: i.strategyBlock };
  return { kind: 'place', disabled: i.disabled || i.rfqApprovalBlocked, addFunds };
}
