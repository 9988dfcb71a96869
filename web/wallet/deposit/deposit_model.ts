// The money and choice rules of deposits, as pure functions over wire records: the integration, the
// token menu, limits and amount checks, the checkout item, bridge records and arrival notices.
import Decimal from 'decimal.js';
import type { FirstDepositStatus } from '../account_model';
import type { CheckoutCandidate, CheckoutItem } from './checkout_kit';

// ---- integration -----------------------------------------------------------------------------

export type DepositIntegration = 'quarvel' | 'funkit';

export interface IntegrationInputs {
  /** the kit is built in (its key set) */
  kitAvailable: boolean;
  /** `fun_flow_enabled` is "true" */
  funFlowEnabled: boolean;
  /** the remote setting for this edition is "true" */
  remoteFunFlow: boolean;
  /** a mainnet edition other than pexa */
  mainnetNonPexa: boolean;
  /** no wallet, a main account known, or the account list answered 400 or without a main account */
  accountResolved: boolean;
  /** the layout preference `depositMethod` */
  stored: unknown;
}

export function integrationChoice(i: IntegrationInputs): { potentialIntegration: DepositIntegration; selectedIntegration: DepositIntegration } {
  const potential: DepositIntegration = i.kitAvailable && (i.funFlowEnabled || i.remoteFunFlow) && i.mainnetNonPexa && i.accountResolved ? 'funkit' : 'quarvel';
  if (potential === 'quarvel') return { potentialIntegration: potential, selectedIntegration: 'quarvel' };
  const selected = i.stored === 'quarvel' || i.stored === 'funkit' ? i.stored : 'funkit';
  return { potentialIntegration: potential, selectedIntegration: selected };
}

// ---- token menu ------------------------------------------------------------------------------

/** Tokenised funds listed only in the wendmark edition. */
export const HIDDEN_FUNDS = ['wdQQQ', 'wdSPY', 'QQQ', 'SPY', 'AZTEC'] as const;

export type DepositRoute = 'Perps' | 'Spot';

export interface DepositAsset {
  asset_id: number;
  symbol: string;
  l1_decimals: number;
  min_transfer_amount: string;
  margin_mode: string;
  l1_address: string;
  size_decimals?: number;
}

export interface TokenEntry {
  /** the asset symbol */
  name: string;
  /** what the menu shows ("USDC (Perps)" ...) */
  label: string;
  icon: string;
  isSpot: boolean;
  isNative: boolean;
  minDepositLimit: string;
  asset: DepositAsset;
  route?: DepositRoute;
  /** margin-enabled in unified mode */
  collateral: boolean;
}

export function depositTokens(assets: readonly DepositAsset[], o: { unified: boolean; wendmark: boolean; usdcSymbol?: string }): TokenEntry[] {
  const usdc = o.usdcSymbol ?? 'USDC';
  const entries: TokenEntry[] = [];
  for (const asset of assets) {
    if (!o.wendmark && (HIDDEN_FUNDS as readonly string[]).includes(asset.symbol)) continue;
    const base = {
      name: asset.symbol,
      label: asset.symbol,
      icon: asset.symbol.toLowerCase(),
      isSpot: asset.symbol !== usdc,
      isNative: asset.symbol === 'ETH',
      minDepositLimit: asset.min_transfer_amount,
      asset,
      collateral: o.unified && asset.margin_mode === 'enabled',
    };
    if (!o.unified && asset.symbol === usdc) {
      entries.push({ ...base, label: `${usdc} (Perps)`, route: 'Perps' }, { ...base, label: `${usdc} (Spot)`, route: 'Spot' });
    } else entries.push(base);
  }
  const rank = (t: TokenEntry) => [o.unified && t.asset.margin_mode === 'enabled' ? 0 : 1, t.isSpot ? 1 : 0, t.isNative ? 0 : 1] as const;
  return entries
    .map((t, i) => ({ t, i }))
    .sort((a, b) => {
      const ra = rank(a.t);
      const rb = rank(b.t);
      for (let k = 0; k < ra.length; k++) if (ra[k] !== rb[k]) return ra[k]! - rb[k]!;
      return a.t.name < b.t.name ? -1 : a.t.name > b.t.name ? 1 : a.i - b.i;
    })
    .map(({ t }) => t);
}

/** Route of an L1 deposit: given, else Perps for the dollar tokens, else Spot. */
export function l1Route(symbol: string, given?: DepositRoute): DepositRoute {
  return given ?? (symbol === 'USDC' || symbol === 'USDG' ? 'Perps' : 'Spot');
}

// ---- networks --------------------------------------------------------------------------------

/**
 * The network a connected-wallet deposit goes from: the one the person just asked the wallet to move
 * to while that switch is under way, else the wallet's current chain; a chain the menu does not list
 * (or no wallet chain yet) falls back to the exchange's L1, then to the menu's first entry.
 */
export function connectedNetworkChoice<N extends { chainId: number }>(networks: readonly N[], o: { walletChain: number | null; asked: number | null; l1: number }): N | undefined {
  const on = (id: number | null) => (id === null ? undefined : networks.find((n) => n.chainId === id));
  return on(o.asked) ?? on(o.walletChain) ?? on(o.l1) ?? networks[0];
}

// ---- limits and amounts ----------------------------------------------------------------------

export const DEFAULT_MIN_DEPOSIT = '5';
export const WENDMARK_MIN_DEPOSIT = '1';
export const DEFAULT_MAX_DEPOSIT = '1000000';

export interface DepositLimits {
  minDepositLimit: string;
  maxDepositLimit: string;
  depositLimitReached: boolean;
}

export function depositLimits(o: {
  usingL1: boolean;
  token: Pick<TokenEntry, 'minDepositLimit'> | null;
  wendmark: boolean;
  /** `fast_bridge_limit` of the fast-bridge information, when known */
  fastBridgeLimit?: string | null;
  /** the gasless minimum in token units, when the gasless offer applies */
  gaslessMinimum?: string | null;
  amount?: string;
}): DepositLimits {
  let min: Decimal;
  if (o.wendmark) min = new Decimal(WENDMARK_MIN_DEPOSIT);
  else if (o.usingL1) min = new Decimal(validDecimal(o.token?.minDepositLimit) ?? DEFAULT_MIN_DEPOSIT);
  else min = new Decimal(DEFAULT_MIN_DEPOSIT);
  const gasless = validDecimal(o.gaslessMinimum);
  if (gasless !== null) min = Decimal.max(min, gasless);
  const max = new Decimal(validDecimal(o.fastBridgeLimit) ?? DEFAULT_MAX_DEPOSIT);
  const amount = validDecimal(o.amount);
  return { minDepositLimit: min.toString(), maxDepositLimit: max.toString(), depositLimitReached: amount !== null && new Decimal(amount).gt(max) };
}

function validDecimal(v: string | null | undefined): string | null {
  if (v === null || v === undefined) return null;
  const t = v.trim();
  return /^\d+(\.\d+)?$/.test(t) ? t : null;
}

export type AmountProblem = 'insufficient_funds' | 'min_deposit_warning' | null;

/** The amount's validation text: above the balance first, then below the minimum (or a balance below it). */
export function amountProblem(amount: string, balance: string | null, min: string): AmountProblem {
  const a = validDecimal(amount);
  const b = validDecimal(balance);
  if (b !== null && new Decimal(b).lt(min)) return 'min_deposit_warning';
  if (a === null || new Decimal(a).isZero()) return null;
  if (b !== null && new Decimal(a).gt(b)) return 'insufficient_funds';
  if (new Decimal(a).lt(min)) return 'min_deposit_warning';
  return null;
}

/** Keeps what a person typed to at most `decimals` places (null: refuse the keystroke). */
export function acceptAmountInput(text: string, decimals = 6): string | null {
  const t = text.replace(',', '.');
  if (t === '') return '';
  if (!/^\d*\.?\d*$/.test(t)) return null;
  const [, frac = ''] = t.split('.');
  return frac.length > decimals ? null : t;
}

/** The amount sent when creating an intent address: round(amount x 1,000,000) as text. */
export function intentAmount(amount: string): string {
  const a = validDecimal(amount);
  if (a === null) throw new Error(`Invalid amount ${amount}`);
  return new Decimal(a).mul(1_000_000).toDecimalPlaces(0, Decimal.ROUND_HALF_UP).toFixed(0);
}

/** A decimal text in base units of `decimals` (floored: what lies below the unit is not sent). */
export function toBaseUnits(amount: string, decimals: number): bigint {
  const a = validDecimal(amount);
  if (a === null) throw new Error(`Invalid amount ${amount}`);
  return BigInt(new Decimal(a).mul(new Decimal(10).pow(decimals)).toDecimalPlaces(0, Decimal.ROUND_DOWN).toFixed(0));
}

// ---- checkout item ---------------------------------------------------------------------------

const SPOT_TOKENS = ['AAVE', 'LDO', 'LINK', 'SKY', 'UNI', 'QRV', 'XAUT'] as const;
const COLLATERAL_TITLES = ['USDC (Perps)', 'USDC (Spot)', 'ETH', 'XAUT'];

export function checkoutItem(o: {
  /** the account index, or null without an account */
  accountIndex: number | null;
  wallet: string;
  exchangeChain: string;
  exchangeUsdc: string;
  /** USDC on chain 1 */
  ethereumUsdc: string;
  unified: boolean;
  wendmark?: { usdg: string };
}): CheckoutItem {
  const has = o.accountIndex !== null;
  const suffix = has ? '' : '_NEW_USER';
  if (o.wendmark) {
    const routing = has ? 'QUARVEL_WD_USDG_PERPS' : 'QUARVEL_WD_USDG_PERPS_NEW_USER';
    return {
      targetChain: has ? o.exchangeChain : '4663',
      targetAsset: o.wendmark.usdg,
      recipient: has ? String(o.accountIndex) : o.wallet,
      routingId: routing,
      ticker: 'USDG',
      title: 'USDG',
      candidates: [{ title: 'USDG (Perps)', routingId: routing, badge: 'Collateral' }],
      minUsdByRoutingId: { [routing]: 2 },
      modalTitleByRoutingId: { [routing]: 'Deposit USDG Perps' },
      startStep: 'source_change',
    };
  }
  const main: CheckoutCandidate[] = [
    { title: 'USDC (Perps)', routingId: `QUARVEL_USDC_PERPS${suffix}` },
    { title: 'USDC (Spot)', routingId: `QUARVEL_USDC_SPOT${suffix}` },
    { title: 'ETH', routingId: `QUARVEL_ETH_SPOT${suffix}` },
  ];
  const spot: CheckoutCandidate[] = SPOT_TOKENS.map((s) => ({ title: s, routingId: `QUARVEL_${s}_SPOT_NEW_USER` }));
  let candidates = [...main, ...spot];
  if (o.unified || !has) {
    const collateral = candidates.filter((c) => COLLATERAL_TITLES.includes(c.title)).map((c) => ({ ...c, badge: 'Collateral' }));
    candidates = [...collateral, ...candidates.filter((c) => !COLLATERAL_TITLES.includes(c.title))];
  }
  const titles: Record<string, string> = {
    [`QUARVEL_USDC_PERPS${suffix}`]: 'Deposit USDC Perps',
    [`QUARVEL_USDC_SPOT${suffix}`]: 'Deposit USDC Spot',
    [`QUARVEL_ETH_SPOT${suffix}`]: 'Deposit ETH Spot',
  };
  for (const s of SPOT_TOKENS) titles[`QUARVEL_${s}_SPOT_NEW_USER`] = `Deposit ${s} Spot`;
  return {
    targetChain: has ? o.exchangeChain : '1',
    targetAsset: has ? o.exchangeUsdc : o.ethereumUsdc,
    recipient: has ? String(o.accountIndex) : o.wallet,
    routingId: `QUARVEL_USDC_PERPS${suffix}`,
    ticker: 'USDC',
    title: 'USDC',
    candidates,
    minUsdByRoutingId: Object.fromEntries(candidates.map((c) => [c.routingId, c.title === 'ETH' ? 5 : 2])),
    modalTitleByRoutingId: titles,
    startStep: 'source_change',
  };
}

// ---- bridge records --------------------------------------------------------------------------

export interface BridgeRecord {
  id: number;
  source: string;
  source_chain_id: number;
  intent_address: string;
  is_external_deposit: boolean;
  amount: string;
  status: string;
  description: string;
  created_at: number;
  updated_at: number;
}

export const SOLANA_CHAIN_IDS = [101, 103];
export const ARRIVED_DESCRIPTION = 'Deposit arrived to intent address';

/** Solana records reduced to the newest per intent address and amount; newest update first; a pending record with funds shown bridging. */
export function normaliseBridges<T extends BridgeRecord>(records: readonly T[]): T[] {
  const solanaNewest = new Map<string, T>();
  const rest: T[] = [];
  for (const r of records) {
    if (!SOLANA_CHAIN_IDS.includes(r.source_chain_id)) {
      rest.push(r);
      continue;
    }
    const key = `${r.intent_address}|${decimalKey(r.amount)}`;
    const seen = solanaNewest.get(key);
    if (!seen || r.updated_at > seen.updated_at || (r.updated_at === seen.updated_at && r.id > seen.id)) solanaNewest.set(key, r);
  }
  return [...rest, ...solanaNewest.values()]
    .sort((a, b) => b.updated_at - a.updated_at)
    .map((r) => (r.status === 'pending' && positive(r.amount) ? { ...r, status: 'bridging', description: ARRIVED_DESCRIPTION } : r));
}

function decimalKey(v: string): string {
  const t = validDecimal(v);
  return t === null ? v : new Decimal(t).toString();
}

function positive(v: string): boolean {
  const t = validDecimal(v);
  return t !== null && new Decimal(t).gt(0);
}

/** The status text key of a bridge record (others stay raw). */
export function bridgeStatusKey(status: string): { key: string; fallback: string } | { raw: string } {
  switch (status) {
    case 'pending':
      return { key: 'waiting_transfer', fallback: 'Waiting Transfer' };
    case 'bridging':
      return { key: 'bridging', fallback: 'Bridging' };
    case 'completed':
      return { key: 'completed', fallback: 'Completed' };
    default:
      return { raw: status };
  }
}

/** Whether the pending view still waits for funds at the intent address. */
export function awaitingFunds(r: BridgeRecord, wendmark: boolean): boolean {
  if (!r.intent_address) return false;
  const min = wendmark ? WENDMARK_MIN_DEPOSIT : DEFAULT_MIN_DEPOSIT;
  const amount = validDecimal(r.amount) ?? '0';
  return (r.is_external_deposit && r.status === 'pending') || new Decimal(amount).lt(min);
}

/** A non-zero amount below the minimum. */
export function belowMinimum(r: BridgeRecord, wendmark: boolean): boolean {
  const amount = new Decimal(validDecimal(r.amount) ?? '0');
  return amount.gt(0) && amount.lt(wendmark ? WENDMARK_MIN_DEPOSIT : DEFAULT_MIN_DEPOSIT);
}

// ---- first deposit -------------------------------------------------------------------------

/**
 * The creation probe over the awaited L1 deposit: "creating" while its record is stored, "completed"
 * once a record seen before is gone, else nothing to report.
 */
export type CreationProbe = 'none' | 'creating' | 'completed';

export function creationProbe(recordStored: boolean, seenBefore: boolean): CreationProbe {
  if (recordStored) return 'creating';
  return seenBefore ? 'completed' : 'none';
}

export interface FirstDepositInputs {
  integration: DepositIntegration;
  /** the normalised bridge records, newest first (null while loading) */
  bridges: readonly Pick<BridgeRecord, 'status'>[] | null;
  probe: CreationProbe;
  /** what the checkout kit's recent deposits hold (null while loading) */
  checkout: { pending: boolean; completed: boolean } | null;
}

export interface FirstDeposit {
  status: FirstDepositStatus;
  /** the account is on its way: wait for it */
  shouldCreateAccount: boolean;
}

/** Where a wallet's first deposit stands, by the deposit integration in use. */
export function firstDeposit(i: FirstDepositInputs): FirstDeposit {
  if (i.integration === 'funkit') {
    if (!i.checkout) return { status: 'loading', shouldCreateAccount: false };
    const status = i.checkout.pending ? 'pending' : i.checkout.completed ? 'completed' : 'none';
    return { status, shouldCreateAccount: i.checkout.completed };
  }
  const newest = i.bridges?.[0]?.status;
  const shouldCreateAccount = newest === 'bridging' || newest === 'completed' || i.probe === 'completed';
  if (newest === 'completed' || i.probe === 'creating') return { status: 'completed', shouldCreateAccount };
  if (newest === 'bridging' || newest === 'pending') return { status: 'pending', shouldCreateAccount };
  if (i.bridges === null) return { status: 'loading', shouldCreateAccount };
  return { status: i.bridges.length === 0 ? 'none' : 'unknown', shouldCreateAccount };
}

// ---- arrival notices -------------------------------------------------------------------------

export const ARRIVAL_WINDOW_S = 2 * 24 * 3600;

export type ArrivalNotice = { kind: 'none' } | { kind: 'arrived'; store: string } | { kind: 'creating' };

/** What the newest bridge record announces, given the last one announced and the account's state. */
export function arrivalNotice(o: { newest: BridgeRecord | undefined; lastDeposit: string | null; existence: string; nowSec: number }): ArrivalNotice {
  const r = o.newest;
  if (!r || r.status !== 'completed') return { kind: 'none' };
  if (o.existence === 'Creating') return { kind: 'creating' };
  const created = String(r.created_at);
  if (created === o.lastDeposit || o.existence !== 'Exists' || o.nowSec - r.created_at > ARRIVAL_WINDOW_S) return { kind: 'none' };
  return { kind: 'arrived', store: created };
}

// ---- gasless sponsorship ---------------------------------------------------------------------

export const SPONSORSHIP_GAS = 300_000n;
export const SPONSORSHIP_FACTOR = 3n;

/** A wallet with code is never sponsored; else it is when its balance is below 300,000 x gas price x 3. */
export function needsSponsorship(o: { hasCode: boolean; balance: bigint; gasPrice: bigint }): boolean {
  if (o.hasCode) return false;
  return o.balance < SPONSORSHIP_GAS * o.gasPrice * SPONSORSHIP_FACTOR;
}
