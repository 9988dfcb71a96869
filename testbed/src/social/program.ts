// The referral program beyond the code itself: code creation and the one custom code, weekly
// statistics, referred accounts paged by Base64 cursors, the wallet's L1 metadata and payouts as
// `ReferralProgramPayout` transfers from the program's payer. Tests seed it through the control.
import { ExchangeError } from '../errors.ts';
import type { AccountState, Exchange } from '../exchange.ts';
import type { ReferralCodes } from './referrals.ts';

/** The program's payer: the sender of every payout transfer. */
export const REFERRAL_PAYER = { account_index: 3, l1_address: '0x00000000000000000000000000000000000e7a1d' } as const;
/** A custom code has at most 14 characters. */
export const CUSTOM_CODE_MAX = 14;
const CUSTOM_CODE = /^[A-Z0-9]{1,14}$/;
export const USER_REFERRALS_PAGE = 25;

export type TradeStats = Record<string, string | number>;

export interface Referee {
  l1_address: string;
  referral_code: string;
  /** seconds */
  used_at: number;
  tier: string;
  source: string;
  /** counted by `is_eligible` queries (default: a tier other than standard) */
  eligible: boolean;
  trade_stats?: TradeStats;
  live_points?: number;
  weekly_points?: number;
}

export interface WeekStats {
  start_timestamp: number;
  end_timestamp: number;
  trade_stats: TradeStats;
}

export interface L1MetadataOverride {
  referrals_url?: string;
  referral_program_kickback?: number;
  referral_program_kickback_history?: { date: number; percentage: number }[];
}

const TRADE_FIELDS = ['volume', 'web_volume', 'mobile_app_volume', 'mobile_browser_volume', 'free_maker_volume', 'free_taker_volume', 'non_free_maker_volume', 'non_free_taker_volume', 'maker_fees_paid', 'taker_fees_paid'];

/** Trade statistics with every figure present (decimal texts, counts as numbers). */
export function tradeStats(raw: unknown): TradeStats {
  const src = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  const out: TradeStats = { count: 0, web_count: 0, mobile_app_count: 0, mobile_browser_count: 0 };
  for (const k of ['count', 'web_count', 'mobile_app_count', 'mobile_browser_count']) if (typeof src[k] === 'number') out[k] = src[k] as number;
  for (const k of TRADE_FIELDS) {
    const v = src[k];
    if (v === undefined) out[k] = '0';
    else if ((typeof v === 'string' && /^-?\d+(\.\d+)?$/.test(v)) || (typeof v === 'number' && Number.isFinite(v))) out[k] = String(v);
    else throw new ExchangeError(20001, `trade_stats.${k} must be a decimal`);
  }
  return out;
}

/** Decimal texts summed exactly (6 decimals are enough for the program's figures). */
function sumDecimals(values: readonly (string | number)[]): string {
  let micro = 0n;
  for (const v of values) {
    const [i, f = ''] = String(v).replace('-', '').split('.');
    const units = BigInt(i || '0') * 1_000_000n + BigInt((f + '000000').slice(0, 6));
    micro += String(v).startsWith('-') ? -units : units;
  }
  const neg = micro < 0n;
  const abs = neg ? -micro : micro;
  const frac = (abs % 1_000_000n).toString().padStart(6, '0').replace(/0+$/, '');
  return `${neg ? '-' : ''}${abs / 1_000_000n}${frac ? '.' + frac : ''}`;
}

export const encodeCursor = (index: number, index2: number): string => Buffer.from(JSON.stringify({ index, index2 })).toString('base64');

function decodeCursor(cursor: string): number {
  try {
    const v = JSON.parse(Buffer.from(cursor, 'base64').toString('utf8')) as { index?: unknown };
    if (typeof v.index === 'number' && Number.isInteger(v.index) && v.index >= 0) return v.index;
  } catch {
    // falls through
  }
  throw new ExchangeError(20001, 'invalid param: cursor');
}

/** A code made from the account index: stable, upper case, 8 characters. */
export function generatedCode(account: number, taken: (code: string) => boolean): string {
  for (let salt = 0; ; salt++) {
    let h = 2166136261 ^ salt;
    for (const c of `referral:${account}`) h = Math.imul(h ^ c.charCodeAt(0), 16777619) >>> 0;
    const code = h.toString(36).toUpperCase().padStart(7, '0').slice(0, 7) + String(account % 10);
    if (!taken(code)) return code;
  }
}

/** The fixed text the referral-use signature covers (the web build's default setting). */
export const REFERRAL_SIGNATURE_TEXT = 'quarvel-referral-v1';

export class ReferralProgram {
  /** referees by the referrer's lower-cased address */
  private referees = new Map<string, Referee[]>();
  private stats = new Map<string, WeekStats[]>();
  private usedCodes = new Map<string, string>();
  /** wallets the exchange counts as eligible for the referral discount (none unless a test says so) */
  private discountEligible = new Set<string>();
  private metadata = new Map<string, L1MetadataOverride>();

  constructor(private codes: ReferralCodes) {}

  reset(): void {
    this.referees.clear();
    this.stats.clear();
    this.usedCodes.clear();
    this.discountEligible.clear();
    this.metadata.clear();
  }

  create(account: number): { referral_code: string; code_updated: boolean } {
    const existing = this.codes.get(account);
    if (existing) return { referral_code: existing.code, code_updated: existing.updated };
    const code = generatedCode(account, (c) => this.codes.owner(c) !== undefined);
    this.codes.set(account, code);
    return { referral_code: code, code_updated: false };
  }

  /** The one custom code: at most 14 letters or digits; a code another account holds is refused. */
  update(account: number, newCode: string): void {
    const record = this.codes.get(account);
    if (!record) throw new ExchangeError(21100, 'referral code not found');
    if (record.updated) throw new ExchangeError(41002, 'referral code already updated');
    if (!CUSTOM_CODE.test(newCode)) throw new ExchangeError(41006, `referral code must be 1 to ${CUSTOM_CODE_MAX} upper-case letters or digits`);
    this.codes.set(account, newCode, true);
  }

  seedReferees(referrer: string, list: Referee[]): void {
    this.referees.set(referrer.toLowerCase(), list);
  }
  seedStats(referrer: string, list: WeekStats[]): void {
    this.stats.set(referrer.toLowerCase(), list);
  }
  setDiscountEligible(address: string, eligible: boolean): void {
    if (eligible) this.discountEligible.add(address.toLowerCase());
    else this.discountEligible.delete(address.toLowerCase());
  }

  /**
   * A wallet joins with another account's code, once. The signature is the Base64 text of the
   * address, the code and the exchange's fixed text.
   */
  use(address: string, code: string, signature: string, ownAccounts: readonly number[]): void {
    const owner = this.codes.owner(code);
    if (owner === undefined) throw new ExchangeError(29404, 'referral code not found');
    if (ownAccounts.includes(owner)) throw new ExchangeError(41007, 'cannot use your own referral code');
    if (signature !== Buffer.from(address + code + REFERRAL_SIGNATURE_TEXT, 'utf8').toString('base64')) throw new ExchangeError(20001, 'invalid param: signature');
    const key = address.toLowerCase();
    if (this.usedCodes.has(key)) throw new ExchangeError(41003, 'referral code already used');
    this.usedCodes.set(key, this.codes.get(owner)!.code);
  }

  setUsedCode(address: string, code: string): void {
    this.usedCodes.set(address.toLowerCase(), code);
  }
  setMetadata(address: string, meta: L1MetadataOverride): void {
    this.metadata.set(address.toLowerCase(), { ...this.metadata.get(address.toLowerCase()), ...meta });
  }

  statsOf(address: string): { code: number; stats: WeekStats[] } {
    return { code: 200, stats: this.stats.get(address.toLowerCase()) ?? [] };
  }

  userReferrals(address: string, opts: { cursor?: string; limit: number; isEligible: boolean }): Record<string, unknown> {
    const all = (this.referees.get(address.toLowerCase()) ?? []).filter((r) => !opts.isEligible || r.eligible);
    const from = opts.cursor ? decodeCursor(opts.cursor) : 0;
    const page = all.slice(from, from + opts.limit);
    const next = from + opts.limit < all.length ? encodeCursor(from + opts.limit, -1) : encodeCursor(-1, -1);
    const sum = (k: string) => sumDecimals(all.map((r) => (r.trade_stats ? r.trade_stats[k] ?? '0' : '0')));
    const totals: Record<string, unknown> = { count: all.length };
    for (const k of ['volume', 'free_maker_volume', 'free_taker_volume', 'non_free_maker_volume', 'non_free_taker_volume', 'maker_fees_paid', 'taker_fees_paid']) totals[k] = sum(k);
    totals.total_referrals = all.length;
    totals.total_premium_referrals = all.filter((r) => r.tier !== '' && r.tier !== 'standard').length;
    totals.live_points = all.reduce((s, r) => s + (r.live_points ?? 0), 0);
    totals.weekly_points = all.reduce((s, r) => s + (r.weekly_points ?? 0), 0);
    return {
      code: 200,
      cursor: next,
      used_code: this.usedCodes.get(address.toLowerCase()) ?? '',
      used_code_eligible: true,
      l1_eligible: this.discountEligible.has(address.toLowerCase()),
      totals,
      referrals: page.map((r) => ({ ...r, eligible: undefined })),
    };
  }

  l1Metadata(address: string): Record<string, unknown> {
    const o = this.metadata.get(address.toLowerCase()) ?? {};
    return {
      l1_address: address,
      can_invite: true,
      referral_points_percentage: 0,
      referral_program_kickback: o.referral_program_kickback ?? 10,
      referral_program_kickback_history: o.referral_program_kickback_history ?? [],
      can_create_guild: true,
      user_total_referral_reward_points: 0,
      user_last_week_referral_reward_points: 0,
      reward_point_multiplier: '1',
      ...(o.referrals_url !== undefined ? { referrals_url: o.referrals_url } : {}),
    };
  }

  /** A payout: a `ReferralProgramPayout` transfer from the payer into the account's history. */
  pay(exchange: Exchange, to: AccountState, payout: { asset_id: number; amount: string; timestamp: number }): void {
    const id = exchange.venue.allocateTransferId();
    to.ledger.transfers.push({
      id,
      record: {
        id: String(id),
        asset_id: payout.asset_id,
        amount: payout.amount,
        fee: '0',
        timestamp: payout.timestamp,
        type: 'ReferralProgramPayout',
        from_l1_address: REFERRAL_PAYER.l1_address,
        to_l1_address: to.l1_address,
        from_account_index: REFERRAL_PAYER.account_index,
        to_account_index: to.index,
        from_route: 'spot',
        to_route: 'spot',
        tx_hash: '',
      },
    });
  }
}
