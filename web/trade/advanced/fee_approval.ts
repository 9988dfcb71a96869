// The fee of advanced order types on standard accounts: whether the account has approved the fee
// collector (and until when), whether an approval is required before such an order, the
// integrator fees an order carries, and the approval and revocation fields. Pure functions.
import type { IntegratorFees } from '../../core/signing/signer_facade';
import type { UserTier } from '../../core/state/types';

export const DAY_MS = 86_400_000;
export const APPROVAL_LIFETIME_MS = 365 * DAY_MS;
/** The fee of advanced order types shown to the user, in fee ticks. */
export const ADVANCED_ORDER_FEE_TICKS = 100;
export const ACCOUNT_REFRESH_AFTER_APPROVAL_MS = 1_000;
export const QR_SESSION_REREAD_MS = 15_000;
export const UPSELL_INTERVAL_MS = 30 * DAY_MS;
export const TERMS_AUTO_OPEN_ACCOUNT_AGE_MS = 3 * DAY_MS;

export type ApprovalState = 'approved' | 'missing' | 'deciding';
export type ApprovalRequirement = 'notRequired' | 'deciding' | 'required' | 'requiredElsewhere';

export interface FeeSystemConfig {
  fee_collector_account_index: number;
  max_integrator_perps_taker_fee: number;
  max_integrator_perps_maker_fee: number;
  max_integrator_spot_taker_fee: number;
  max_integrator_spot_maker_fee: number;
}

export interface ApprovedIntegratorLike {
  account_index: number;
  max_perps_taker_fee: number;
  max_perps_maker_fee: number;
  max_spot_taker_fee: number;
  max_spot_maker_fee: number;
  approval_expiry: number;
}

/** Fees are configured when the collector account is above 0. */
export function feesConfigured(config: FeeSystemConfig | null | undefined): boolean {
  return !!config && config.fee_collector_account_index > 0;
}

/** An expiry (Unix ms) counts when it lies more than 1 day and at most 365 days ahead. */
export function isValidApprovalExpiry(expiryMs: number, nowMs: number): boolean {
  const ahead = expiryMs - nowMs;
  return ahead > DAY_MS && ahead <= APPROVAL_LIFETIME_MS;
}

export interface ApprovalInputs {
  /** the expiry of an approval signed in this page; 0 after a revocation here; undefined when neither */
  localExpiry: number | undefined;
  /** the account's approvals; undefined while the account is unknown */
  approvedIntegrators: readonly ApprovedIntegratorLike[] | undefined | null;
  config: FeeSystemConfig;
  now: number;
}

export function approvalState(i: ApprovalInputs): ApprovalState {
  if (i.localExpiry !== undefined) {
    if (i.localExpiry === 0) return 'missing';
    if (isValidApprovalExpiry(i.localExpiry, i.now)) return 'approved';
  }
  if (i.approvedIntegrators === undefined || i.approvedIntegrators === null) return 'deciding';
  const c = i.config;
  const ok = i.approvedIntegrators.some(
    (a) =>
      a.account_index === c.fee_collector_account_index &&
      a.max_perps_taker_fee >= c.max_integrator_perps_taker_fee &&
      a.max_perps_maker_fee >= c.max_integrator_perps_maker_fee &&
      a.max_spot_taker_fee >= c.max_integrator_spot_taker_fee &&
      a.max_spot_maker_fee >= c.max_integrator_spot_maker_fee &&
      isValidApprovalExpiry(a.approval_expiry, i.now),
  );
  return ok ? 'approved' : 'missing';
}

export interface RequirementInputs {
  feesConfigured: boolean;
  accessBlocked: boolean;
  isQrSession: boolean;
  isPoolAccount: boolean;
  /** null while loading, 'failed' when it could not be read */
  tier: UserTier | null | 'failed';
  approval: ApprovalState;
}

export function approvalRequirement(i: RequirementInputs): ApprovalRequirement {
  if (!i.feesConfigured || (i.accessBlocked && !i.isQrSession) || i.isPoolAccount) return 'notRequired';
  if (i.tier === null) return 'deciding';
  if (i.tier !== 'standard') return 'notRequired';
  if (i.approval === 'deciding') return 'deciding';
  if (i.approval === 'approved') return 'notRequired';
  return i.isQrSession ? 'requiredElsewhere' : 'required';
}

/**
 * The integrator fees an advanced order carries: the collector at min(100, system maxima) for
 * standard accounts with fees configured and access not blocked (a QR-login session only once
 * approved); none otherwise.
 */
export function integratorFeesFor(i: {
  config: FeeSystemConfig | null | undefined;
  tier: UserTier | null | 'failed';
  accessBlocked: boolean;
  isQrSession: boolean;
  approval: ApprovalState;
}): IntegratorFees | undefined {
  if (!feesConfigured(i.config) || i.tier !== 'standard' || i.accessBlocked) return undefined;
  if (i.isQrSession && i.approval !== 'approved') return undefined;
  const c = i.config!;
  return {
    accountIndex: c.fee_collector_account_index,
    takerFee: Math.min(ADVANCED_ORDER_FEE_TICKS, c.max_integrator_perps_taker_fee),
    makerFee: Math.min(ADVANCED_ORDER_FEE_TICKS, c.max_integrator_perps_maker_fee),
  };
}

export interface ApprovalFields {
  integratorAccountIndex: number;
  maxPerpsTakerFee: number;
  maxPerpsMakerFee: number;
  maxSpotTakerFee: number;
  maxSpotMakerFee: number;
  approvalExpiry: number;
}

/** Approve the collector at the system maxima for 365 days. */
export function approveFields(config: FeeSystemConfig, now: number): ApprovalFields {
  return {
    integratorAccountIndex: config.fee_collector_account_index,
    maxPerpsTakerFee: config.max_integrator_perps_taker_fee,
    maxPerpsMakerFee: config.max_integrator_perps_maker_fee,
    maxSpotTakerFee: config.max_integrator_spot_taker_fee,
    maxSpotMakerFee: config.max_integrator_spot_maker_fee,
    approvalExpiry: now + APPROVAL_LIFETIME_MS,
  };
}

/** Revoking: every maximum fee 0 and expiry 0. */
export function revokeFields(config: FeeSystemConfig): ApprovalFields {
  return { integratorAccountIndex: config.fee_collector_account_index, maxPerpsTakerFee: 0, maxPerpsMakerFee: 0, maxSpotTakerFee: 0, maxSpotMakerFee: 0, approvalExpiry: 0 };
}

/** The plus-tier upsell: when plus costs less than the fee, at most once per 30 days. */
export function shouldOfferPlusUpsell(plusTakerFeeTicks: number, promptedAt: number | null, now: number): boolean {
  if (!(plusTakerFeeTicks < ADVANCED_ORDER_FEE_TICKS)) return false;
  return promptedAt === null || now - promptedAt >= UPSELL_INTERVAL_MS;
}

/** The terms dialog opens by itself for main accounts at least 3 days old, until dismissed. */
export function shouldAutoOpenTerms(mainAccountCreatedAtMs: number | null, dismissed: boolean, requirement: ApprovalRequirement, now: number): boolean {
  if (dismissed || requirement !== 'required' || mainAccountCreatedAtMs === null) return false;
  return now - mainAccountCreatedAtMs >= TERMS_AUTO_OPEN_ACCOUNT_AGE_MS;
}
