import type { Clock } from '../clock.ts';
import { ExchangeError } from '../errors.ts';
import type { TxInfo } from '../txhash.ts';

/**
 * QRV fee-credit leases: a premium account pays an upfront fee in QRV (a spot-to-spot transfer to
 * the incentives account) and gets credited QRV for a number of days. A lease waits for its fee
 * (`waiting_fee`) for `feeDelayMs`, is `leased` until its end on the exchange clock, then
 * `expired`; a lease whose fee transfer failed is `canceled`. Amounts are QRV base units.
 */

export const QRV_ASSET = 2;
export const SPOT_ROUTE = 1;
/** lease fees go to this account (a treasury account of the protocol's wallet) */
export const QRV_INCENTIVES_ACCOUNT_INDEX = 281474976624700;
const DAY_MS = 86_400_000;
/** the yearly rate over a 360-day year, in hundredths of a percent */
const RATE_DIVISOR = 3_600_000n;

export interface LeaseOption {
  duration_days: number;
  /** percent per year, decimal text */
  annual_rate: string;
}

export const DEFAULT_LEASE_OPTIONS: readonly LeaseOption[] = [
  { duration_days: 30, annual_rate: '5' },
  { duration_days: 90, annual_rate: '6' },
  { duration_days: 180, annual_rate: '7.5' },
];

export interface LeaseState {
  id: number;
  account: number;
  leaseAmount: bigint;
  fee: bigint;
  created: number;
  start: number;
  end: number;
  canceled: boolean;
}

export type LeaseStatus = 'waiting_fee' | 'leased' | 'expired' | 'canceled';

/** floor(amount x round(rate % x 100) x days / 3,600,000) */
export function leaseFeeUnits(amount: bigint, annualRate: string, days: number): bigint {
  const rate = BigInt(Math.round(Number(annualRate) * 100));
  return (amount * rate * BigInt(days)) / RATE_DIVISOR;
}

const big = (v: unknown): bigint => (typeof v === 'bigint' ? v : typeof v === 'number' ? BigInt(v) : 0n);

export class Leases {
  options: LeaseOption[] = [...DEFAULT_LEASE_OPTIONS];
  /** how long a new lease waits for its fee before it counts (ms on the exchange clock) */
  feeDelayMs = 0;
  /** QRV decimals on the exchange (base units per QRV = 10^decimals) */
  private readonly unit: bigint;
  private readonly list: LeaseState[] = [];
  private nextId = 1;

  constructor(
    private clock: Clock,
    decimals: number,
  ) {
    this.unit = 10n ** BigInt(decimals);
  }

  reset(): void {
    this.options = [...DEFAULT_LEASE_OPTIONS];
    this.feeDelayMs = 0;
    this.list.length = 0;
    this.nextId = 1;
  }

  /**
   * Checks a lease request against its fee transfer: QRV, spot to spot, to the incentives account,
   * no USDC fee, and the amount the option's rate asks for (at least 1 QRV). Answers the lease to
   * record once the transfer went through.
   */
  check(account: number, transfer: TxInfo, leaseAmount: bigint, durationDays: number): Omit<LeaseState, 'id'> {
    const option = this.options.find((o) => o.duration_days === durationDays);
    if (!option) throw new ExchangeError(20001, 'invalid param: duration_days is no lease option');
    if (leaseAmount <= 0n) throw new ExchangeError(20001, 'invalid param: lease_amount');
    if (Number(big(transfer.AssetIndex)) !== QRV_ASSET) throw new ExchangeError(21148, 'lease fee must be paid in QRV');
    if (Number(big(transfer.FromRouteType)) !== SPOT_ROUTE || Number(big(transfer.ToRouteType)) !== SPOT_ROUTE) throw new ExchangeError(21148, 'lease fee must move spot to spot');
    if (Number(big(transfer.ToAccountIndex)) !== QRV_INCENTIVES_ACCOUNT_INDEX) throw new ExchangeError(21148, 'lease fee must go to the incentives account');
    if (big(transfer.USDCFee) !== 0n) throw new ExchangeError(21148, 'lease fee transfer takes no USDC fee');
    if (Number(big(transfer.FromAccountIndex ?? transfer.AccountIndex)) !== account) throw new ExchangeError(21148, 'lease fee must come from the leasing account');
    const fee = leaseFeeUnits(leaseAmount, option.annual_rate, durationDays);
    if (fee < this.unit) throw new ExchangeError(21148, 'lease fee is below the minimum of 1 QRV');
    if (big(transfer.Amount) !== fee) throw new ExchangeError(21148, 'lease fee does not match the lease');
    const now = this.clock.nowMs();
    return { account, leaseAmount, fee, created: now, start: now, end: now + durationDays * DAY_MS, canceled: false };
  }

  add(lease: Omit<LeaseState, 'id'>): LeaseState {
    const l = { ...lease, id: this.nextId++ };
    this.list.push(l);
    return l;
  }

  cancel(id: number): void {
    const l = this.list.find((x) => x.id === id);
    if (l) l.canceled = true;
  }

  statusOf(l: LeaseState, now = this.clock.nowMs()): LeaseStatus {
    if (l.canceled) return 'canceled';
    if (now < l.created + this.feeDelayMs) return 'waiting_fee';
    return now < l.end ? 'leased' : 'expired';
  }

  /** QRV base units credited to an account now */
  leased(account: number): bigint {
    const now = this.clock.nowMs();
    return this.list.filter((l) => l.account === account && this.statusOf(l, now) === 'leased').reduce((s, l) => s + l.leaseAmount, 0n);
  }

  /** an account's leases, newest first, `limit` a page after the cursor (a lease id) */
  page(account: number, cursor: number | undefined, limit: number) {
    const all = this.list.filter((l) => l.account === account).sort((a, b) => b.id - a.id);
    const from = cursor === undefined ? 0 : all.findIndex((l) => l.id < cursor);
    const slice = from < 0 ? [] : all.slice(from, from + limit);
    const now = this.clock.nowMs();
    return {
      leases: slice.map((l) => ({
        id: l.id,
        master_account_index: l.account,
        lease_amount: l.leaseAmount.toString(),
        fee_amount: l.fee.toString(),
        start: l.start,
        end: l.end,
        status: this.statusOf(l, now),
        error: '',
      })),
      ...(from >= 0 && from + limit < all.length ? { next_cursor: String(slice[slice.length - 1].id) } : {}),
    };
  }
}

/**
 * Slow listing for tests: a new sub-account stays out of its wallet's account list for `listingMs`,
 * and an account name written with setAccountMetadata shows only after `metadataMs` (exchange clock).
 */
export class SubAccountDelays {
  listingMs = 0;
  metadataMs = 0;
  private pending: { due: number; apply: () => void }[] = [];

  constructor(private clock: Clock) {}

  reset(): void {
    this.listingMs = 0;
    this.metadataMs = 0;
    this.pending = [];
  }

  /** a sub-account created at `createdSec` is listed yet */
  listed(createdSec: number): boolean {
    return this.listingMs <= 0 || createdSec * 1000 + this.listingMs <= this.clock.nowMs();
  }

  /** writes now, or once the metadata delay has passed */
  write(apply: () => void): void {
    if (this.metadataMs <= 0) apply();
    else this.pending.push({ due: this.clock.nowMs() + this.metadataMs, apply });
  }

  /** applies the writes whose time has come */
  flush(): void {
    const now = this.clock.nowMs();
    const due = this.pending.filter((p) => p.due <= now);
    this.pending = this.pending.filter((p) => p.due > now);
    for (const p of due) p.apply();
  }
}
