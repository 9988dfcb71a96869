// Pure rules shared by the explorer pages: hashes, batch statuses and their progress, L1 links, the
// block page's state, the log page's fields (order, labels, values), the account logs filter and
// the search box's resolution and navigation. Paths and links are built only from validated values.
import Decimal from 'decimal.js';
import { getAddress } from 'viem';
import { BatchStatus, PUBDATA_TYPES, type PubdataType } from '../../services/explorer/enumerations';
import type { ExplorerSearchResult } from '../../services/explorer/generated/records.gen';

// ---- hashes, statuses, progress ------------------------------------------------------------

/** The first 8 characters, "…" and the last 4 (short texts stay whole). */
export function shortHash(hash: string): string {
  return hash.length <= 13 ? hash : `${hash.slice(0, 8)}…${hash.slice(-4)}`;
}

const STATUS_RANK: Record<string, number> = {
  [BatchStatus.BatchStatus_Committed]: 1,
  [BatchStatus.BatchStatus_Verified]: 2,
  [BatchStatus.BatchStatus_NothingToExecute]: 3,
  [BatchStatus.BatchStatus_Executed]: 4,
};

/** Sort rank of a batch status: none 0, committed 1, verified 2, nothing to execute 3, executed 4. */
export const batchStatusRank = (status: string | null | undefined): number => (status ? (STATUS_RANK[status] ?? 0) : 0);

/** The i18n key of a status label; no status reads "pending". */
export const batchStatusKey = (status: string | null | undefined): string => (status && status in STATUS_RANK ? status : 'pending');

export type StepState = 'reached' | 'spinning' | 'still' | 'open';

/** The three steps Committed, Verified, Executed of a batch status. */
export function progressSteps(status: string | null | undefined): [StepState, StepState, StepState] {
  if (status === BatchStatus.BatchStatus_NothingToExecute) return ['reached', 'reached', 'still'];
  const reached = status === BatchStatus.BatchStatus_Committed ? 1 : status === BatchStatus.BatchStatus_Verified ? 2 : status === BatchStatus.BatchStatus_Executed ? 3 : 0;
  return [0, 1, 2].map((i) => (i < reached ? 'reached' : i === reached ? 'spinning' : 'open')) as [StepState, StepState, StepState];
}

export interface L1Hashes {
  commit_tx_hash?: string;
  verify_tx_hash?: string;
  execute_tx_hash?: string;
}

/** The L1 hash that belongs to a status (nothing to execute: the verify hash). */
export function statusHash(details: L1Hashes | undefined, status: string | null | undefined): string | undefined {
  if (!details) return undefined;
  if (status === BatchStatus.BatchStatus_Committed) return details.commit_tx_hash;
  if (status === BatchStatus.BatchStatus_Verified || status === BatchStatus.BatchStatus_NothingToExecute) return details.verify_tx_hash;
  if (status === BatchStatus.BatchStatus_Executed) return details.execute_tx_hash;
  return undefined;
}

const TX_HASH = /^0x[0-9a-fA-F]{64}$/;

/** The L1 explorer's page of a transaction; null without a configured base or for a malformed hash. */
export function l1TxLink(base: string, hash: string | undefined): string | null {
  if (!base || !hash || !TX_HASH.test(hash)) return null;
  return `${base.replace(/\/+$/, '')}/tx/${hash}`;
}

// ---- paths ---------------------------------------------------------------------------------

const DIGITS = /^\d{1,18}$/;
const ADDRESS = /^0x[0-9a-fA-F]{40}$/;
const LOG_HASH = /^(0x)?[0-9a-fA-F]{16,128}$/;

export const isAddressText = (text: string): boolean => ADDRESS.test(text);

export const batchPath = (n: unknown): string | null => (DIGITS.test(String(n)) ? `/explorer/batches/${String(n)}` : null);
export const blockPath = (n: unknown): string | null => (DIGITS.test(String(n)) ? `/explorer/blocks/${String(n)}` : null);
export const logPath = (hash: unknown): string | null => (typeof hash === 'string' && LOG_HASH.test(hash) ? `/explorer/logs/${hash}` : null);
export const accountPath = (key: unknown): string | null => {
  const k = String(key);
  return DIGITS.test(k) || ADDRESS.test(k) ? `/explorer/accounts/${k}` : null;
};

// ---- block page ----------------------------------------------------------------------------

export type BlockPageState = 'loading' | 'ok' | 'indexing' | 'not_found';

/** A block that failed to load is being indexed when it lies less than 1,000 above the chain height. */
export function blockPageState(blockNumber: number, height: number | null, query: 'pending' | 'success' | 'error'): BlockPageState {
  if (!Number.isSafeInteger(blockNumber) || blockNumber < 0) return 'not_found';
  if (height === null) return 'loading';
  if (query === 'error') return blockNumber < height + 1_000 ? 'indexing' : 'not_found';
  return query === 'pending' ? 'loading' : 'ok';
}

// ---- log fields ----------------------------------------------------------------------------

const RANKS: Record<string, number> = {
  l1_address: 0,
  depositor_index: 1,
  account_index: 1,
  public_pool_index: 1,
  staking_pool_index: 1,
  market_index: 2,
  asset_index: 3,
  base_asset_id: 4,
  size: 5,
  amount: 6,
  usdc_amount: 6,
  accepted_amount: 7,
  price: 8,
  from_account_index: 9,
  from_route_type: 9,
  to_account_index: 10,
  to_route_type: 10,
  maker_account_index: 11,
  taker_account_index: 12,
  maker_fee: 13,
  taker_fee: 13,
  integrator_maker_fee: 13,
  integrator_taker_fee: 13,
  operator_fee: 13,
  usdc_fee: 13,
  liquidation_fee: 13,
  fee_account_index: 14,
  integrator_maker_fee_collector_index: 14,
  integrator_taker_fee_collector_index: 14,
};

export const fieldRank = (name: string): number => RANKS[name] ?? 15;

/** The i18n key of a field's label. */
export function fieldLabelKey(name: string, options: { partnerChain?: boolean; forcedBurn?: boolean } = {}): string {
  if (options.forcedBurn && name === 'account_index') return 'depositor_index';
  if (options.forcedBurn && name === 'public_pool_index') return 'account_index_raw';
  switch (name) {
    case 'from_account_index':
      return 'from';
    case 'to_account_index':
      return 'to';
    case 'market_index':
      return 'market';
    case 'asset_index':
      return 'asset';
    case 'account_index':
      return 'account_index_raw';
    case 'min_operator_share_rate':
      return 'minimum_operator_share';
    case 'subAccount_index':
      return 'sub_account_index';
    case 'usdc_amount':
      return options.partnerChain ? 'usdg_amount' : 'usdc_amount';
    case 'usdc_fee':
      return options.partnerChain ? 'usdg_fee' : 'usdc_fee';
    default:
      return name;
  }
}

/** The non-null fields of a public-data member, by rank and then by their place in the record. */
export function orderedFields(member: Record<string, unknown>): [string, unknown][] {
  return Object.entries(member)
    .map((e, i) => [e, i] as const)
    .filter(([[, v]]) => v !== null && v !== undefined)
    .sort((a, b) => fieldRank(a[0][0]) - fieldRank(b[0][0]) || a[1] - b[1])
    .map(([e]) => e);
}

/** The public-data member of a log (the first member with a value). */
export function pubdataMember(pubdata: Record<string, unknown> | undefined): { kind: string; fields: Record<string, unknown> } | null {
  for (const [kind, v] of Object.entries(pubdata ?? {})) if (v && typeof v === 'object' && !Array.isArray(v)) return { kind, fields: v as Record<string, unknown> };
  return null;
}

/** The exchange's fee collector: fee account 0 or 675395. */
export const FEE_COLLECTOR_ACCOUNTS: readonly string[] = ['0', '675395'];

const ACCOUNT_FIELDS = new Set([
  'from_account_index',
  'to_account_index',
  'maker_account_index',
  'taker_account_index',
  'account_index',
  'subAccount_index',
  'bankrupt_account_index',
  'deleverager_account_index',
  'fee_account_index',
  'integrator_maker_fee_collector_index',
  'integrator_taker_fee_collector_index',
  'l1_address',
  'public_pool_index',
  'staking_pool_index',
  'depositor_index',
]);

export type FieldValue =
  | { kind: 'masked'; text: string }
  | { kind: 'fee_collector' }
  | { kind: 'account'; text: string; path: string | null }
  | { kind: 'usdc'; value: string }
  | { kind: 'market'; marketIndex: number }
  | { kind: 'asset'; assetIndex: number }
  | { kind: 'yes_no'; value: boolean }
  | { kind: 'percent'; text: string }
  | { kind: 'raw'; text: string };

/** How one field's value is shown (formatting by market or asset is left to the view). */
export function fieldValue(name: string, value: unknown): FieldValue {
  const text = typeof value === 'object' ? JSON.stringify(value) : String(value);
  if (text.includes('***')) return { kind: 'masked', text };
  if (name === 'fee_account_index' && FEE_COLLECTOR_ACCOUNTS.includes(text)) return { kind: 'fee_collector' };
  if (ACCOUNT_FIELDS.has(name)) return { kind: 'account', text, path: accountPath(text) };
  if (name === 'usdc_amount' || name === 'usdc_fee') return { kind: 'usdc', value: text };
  if (name === 'market_index' && DIGITS.test(text)) return { kind: 'market', marketIndex: Number(text) };
  if (name === 'asset_index' && DIGITS.test(text)) return { kind: 'asset', assetIndex: Number(text) };
  if (name === 'is_taker_ask') return { kind: 'yes_no', value: value === true || value === 1 || text === 'true' || text === '1' };
  // an operator's share amount is an amount, not a fee rate
  if (name.includes('fee') && name !== 'operator_fee_share_amount' && !name.endsWith('_index')) {
    try {
      return { kind: 'percent', text: `${new Decimal(text).div(10_000).toString()}%` };
    } catch {
      return { kind: 'raw', text };
    }
  }
  return { kind: 'raw', text };
}

/** Index fields that show the account's known name beside the index (not pool or sub-account indexes). */
const NAMED_INDEX_FIELDS = new Set([
  'from_account_index',
  'to_account_index',
  'maker_account_index',
  'taker_account_index',
  'account_index',
  'depositor_index',
  'bankrupt_account_index',
  'deleverager_account_index',
  'fee_account_index',
  'integrator_maker_fee_collector_index',
  'integrator_taker_fee_collector_index',
]);

export const showsAccountName = (name: string): boolean => NAMED_INDEX_FIELDS.has(name);

/**
 * The pool on the other side of a pool transaction, named with its kind: the pool receives on its
 * creation and on minting and sends on burning (forced or not); the staking pool receives on its
 * creation and on staking and sends on unstaking. Null for every other field and transaction.
 */
export function poolCounterpartKey(txType: string | undefined, name: string): 'public_pool' | 'staking_pool' | null {
  if (name === 'to_account_index') {
    if (txType === 'L2CreatePublicPool' || txType === 'L2MintShares') return 'public_pool';
    if (txType === 'L2CreateStakingPool' || txType === 'L2StakeAssets') return 'staking_pool';
  }
  if (name === 'from_account_index') {
    if (txType === 'L2BurnShares' || txType === 'L2ForceBurnShares' || txType === 'L1BurnShares') return 'public_pool';
    if (txType === 'L2UnstakeAssets' || txType === 'L1UnstakeAssets') return 'staking_pool';
  }
  return null;
}

// ---- amounts and market figures --------------------------------------------------------------

/** USDC travels in integer units of 10^-6. */
export const USDC_DECIMALS = 6;

const INTEGER = /^-?\d{1,40}$/;

function grouped(fixed: string): string {
  const [whole, fraction] = fixed.split('.');
  const sign = whole.startsWith('-') ? '-' : '';
  const digits = whole.replace('-', '').replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return `${sign}${digits}${fraction !== undefined ? `.${fraction}` : ''}`;
}

/**
 * An integer amount in units of 10^-decimals as a grouped decimal text with `minDigits` to
 * `maxDigits` fraction digits (floored beyond them); null when the value is no integer.
 */
export function scaledAmountText(value: unknown, decimals: number, minDigits: number, maxDigits: number): string | null {
  const text = typeof value === 'number' && Number.isSafeInteger(value) ? String(value) : typeof value === 'string' ? value.trim() : '';
  if (!INTEGER.test(text) || !Number.isInteger(decimals) || decimals < 0) return null;
  const amount = new Decimal(text).div(new Decimal(10).pow(decimals)).toDecimalPlaces(maxDigits, Decimal.ROUND_DOWN);
  const places = Math.max(minDigits, Math.min(maxDigits, amount.decimalPlaces()));
  return grouped(amount.toFixed(places, Decimal.ROUND_DOWN));
}

/** A USDC amount from its integer units: 2 to 6 fraction digits. */
export const usdcAmountText = (value: unknown): string | null => scaledAmountText(value, USDC_DECIMALS, 2, USDC_DECIMALS);

const decimalOf = (value: unknown): Decimal | null => {
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  try {
    const d = new Decimal(value);
    return d.isFinite() ? d : null;
  } catch {
    return null;
  }
};

/**
 * A block's funding rate, which the service sends as a percentage (the hourly rate): 4 decimals and
 * "%", up when not below 0; null for anything that is no number.
 */
export function fundingRateText(value: unknown): { text: string; up: boolean } | null {
  const d = decimalOf(value);
  return d ? { text: `${d.toFixed(4)}%`, up: !d.isNegative() || d.isZero() } : null;
}

/** A block's open interest, which the service sends in base units; null for anything that is no number. */
export const openInterestAmount = (value: unknown): number | null => decimalOf(value)?.toNumber() ?? null;

// ---- account logs filter -------------------------------------------------------------------

const V2_OF: Partial<Record<PubdataType, PubdataType>> = {
  L1CreateMarket: 'L1CreateMarketV2',
  L1Deposit: 'L1DepositV2',
  L1UpdateMarket: 'L1UpdateMarketV2',
  L2Transfer: 'L2TransferV2',
  Withdraw: 'WithdrawV2',
};
const V2_TYPES = new Set(Object.values(V2_OF));

/** The types the filter lists: all but the V2 variants and the spot liquidation. */
export const FILTER_TYPES: readonly PubdataType[] = PUBDATA_TYPES.filter((t) => !V2_TYPES.has(t) && t !== 'InternalLiquidateSpot');

/** The `logTypes` parameter: known filter types only; absent or empty = all (null). */
export function parseLogTypes(param: string | null): PubdataType[] | null {
  if (param === null || param.trim() === '') return null;
  const known = new Set<string>(FILTER_TYPES);
  const out: PubdataType[] = [];
  for (const t of param.split(',')) if (known.has(t) && !out.includes(t as PubdataType)) out.push(t as PubdataType);
  return out.length === 0 ? null : out;
}

/** The types a filter queries: each selected type and its V2 variant. */
export function queriedTypes(selected: readonly PubdataType[] | null): PubdataType[] | undefined {
  if (selected === null) return undefined;
  return selected.flatMap((t) => (V2_OF[t] ? [t, V2_OF[t]!] : [t]));
}

// ---- search ---------------------------------------------------------------------------------

/** The text the search sends: an address checksummed, a ".eth" name resolved, else as typed. */
export async function resolveSearchText(input: string, resolveEns: (name: string) => Promise<string | null>): Promise<string> {
  const text = input.trim();
  if (isAddressText(text)) return getAddress(text);
  if (text.toLowerCase().endsWith('.eth')) {
    try {
      const address = await resolveEns(text);
      if (address && isAddressText(address)) return getAddress(address);
    } catch {
      // an unresolvable name is searched as typed
    }
  }
  return text;
}

/** Where a search goes directly: exactly one result (an address input opens its account page). */
export function searchDestination(results: readonly ExplorerSearchResult[], typed: string): string | null {
  if (results.length !== 1) return null;
  const r = results[0];
  if (isAddressText(typed) || r.type === 'account') return accountPath(typed);
  if (r.type === 'block') return blockPath(r.block?.block_number);
  if (r.type === 'batch') return batchPath(r.batch?.batch_number);
  if (r.type === 'log') return logPath(r.log?.hash);
  return null;
}

// ---- shared formats ------------------------------------------------------------------------

const EN_COUNT = new Intl.NumberFormat('en');

/** A total in the "en" number format; "—" while it is missing. */
export function totalText(value: number | null | undefined): string {
  return typeof value === 'number' && Number.isFinite(value) ? EN_COUNT.format(value) : '—';
}

/** How long ago, in the user's language: seconds under a minute, then minutes, hours, days. */
export function relativeTimeText(fromMs: number, nowMs: number, language: string): string {
  const seconds = (fromMs - nowMs) / 1_000;
  const abs = Math.abs(seconds);
  let format: Intl.RelativeTimeFormat;
  try {
    format = new Intl.RelativeTimeFormat(language, { numeric: 'auto' });
  } catch {
    format = new Intl.RelativeTimeFormat('en', { numeric: 'auto' });
  }
  // to the nearest unit, halves away from now in both directions
  const round = (v: number) => (Math.sign(v) * Math.round(Math.abs(v))) || 0;
  if (abs < 60) return format.format(round(seconds), 'second');
  if (abs < 3_600) return format.format(round(seconds / 60), 'minute');
  if (abs < 86_400) return format.format(round(seconds / 3_600), 'hour');
  return format.format(round(seconds / 86_400), 'day');
}

/** The tint of a batch's status card: warning while on its way, up once done. */
export function statusTint(status: string | null | undefined): 'warn' | 'up' | 'plain' {
  if (status === BatchStatus.BatchStatus_Committed || status === BatchStatus.BatchStatus_Verified) return 'warn';
  if (status === BatchStatus.BatchStatus_Executed || status === BatchStatus.BatchStatus_NothingToExecute) return 'up';
  return 'plain';
}

/** The delay before a progress step fills (none under reduced motion). */
export const stepDelayMs = (step: number, reducedMotion: boolean): number => (reducedMotion ? 0 : 160 + 280 * step);

/** The block logs table: a 36 px head and 44 px per row, at most 20 rows tall. */
export const logsTableHeight = (rows: number): number => 36 + 44 * Math.min(Math.max(rows, 0), 20);

/** The batch status of a batch detail: its last status change (none: pending). */
export function lastStatus(changes: readonly { batch_status?: string }[] | undefined): string | undefined {
  return changes && changes.length > 0 ? changes[changes.length - 1].batch_status : undefined;
}

// ---- logs ----------------------------------------------------------------------------------

interface LogLike {
  pubdata?: Record<string, unknown> | object;
  pubdata_type?: string;
}

/** The market a log names: the first public-data member with a `market_index`. */
export function logMarketIndex(log: LogLike): number | null {
  for (const v of Object.values(log.pubdata ?? {})) {
    if (v && typeof v === 'object' && 'market_index' in v) {
      const n = Number((v as Record<string, unknown>).market_index);
      return Number.isSafeInteger(n) ? n : null;
    }
  }
  return null;
}

/** Logs shown to the user: those naming no market, or a market the application lists. */
export function knownLogs<T extends LogLike>(logs: readonly T[], marketIds: ReadonlySet<number>): T[] {
  return logs.filter((l) => {
    const m = logMarketIndex(l);
    return m === null || marketIds.has(m);
  });
}

/** A transfer's direction for an account: sent from it, else received by it; null for other logs. */
export function transferDirection(log: LogLike, accountIndex: number | null): 'outgoing' | 'incoming' | null {
  if (accountIndex === null || !log.pubdata_type?.startsWith('L2Transfer')) return null;
  const member = pubdataMember(log.pubdata as Record<string, unknown>);
  if (!member) return null;
  if (String(member.fields.from_account_index) === String(accountIndex)) return 'outgoing';
  if (String(member.fields.to_account_index) === String(accountIndex)) return 'incoming';
  return null;
}

/** The sender of a transfer log (account index text), for the referral payer's mark. */
export function transferSender(log: LogLike): string | null {
  if (!log.pubdata_type?.startsWith('L2Transfer')) return null;
  const v = pubdataMember(log.pubdata as Record<string, unknown>)?.fields.from_account_index;
  return v === undefined || v === null ? null : String(v);
}

// ---- markets table search -----------------------------------------------------------------

/** A symbol's rank for a search text: exact 0, prefix 1, containing 2; null when it does not match. */
export function symbolRank(symbol: string, query: string): number | null {
  const q = query.trim().toUpperCase();
  if (q === '') return 0;
  const s = symbol.toUpperCase();
  if (s === q) return 0;
  if (s.startsWith(q)) return 1;
  if (s.includes(q)) return 2;
  return null;
}

// ---- account page --------------------------------------------------------------------------

export type AccountKey = { kind: 'address'; value: string } | { kind: 'index'; value: number };

/** The account page's key: an L1 address, else an account index; null when it is neither. */
export function parseAccountKey(key: string | undefined): AccountKey | null {
  if (!key) return null;
  if (ADDRESS.test(key)) return { kind: 'address', value: key };
  if (DIGITS.test(key) && Number.isSafeInteger(Number(key))) return { kind: 'index', value: Number(key) };
  return null;
}

/** Of a wallet's accounts, the main (Master) one, else the first. */
export function pickWalletAccount<T extends { account_type: number }>(accounts: readonly T[]): T | undefined {
  return accounts.find((a) => a.account_type === 0) ?? accounts[0];
}

/** The type label key of an account type. */
export function accountTypeKey(type: number): string {
  if (type === 1 || type === 5) return 'sub_account';
  if (type === 2 || type === 3) return 'public_pool';
  if (type === 4) return 'staking_pool';
  return 'main_account';
}

export interface AssetBalance {
  asset_id: number;
  symbol: string;
  balance: string;
  locked_balance: string;
  margin_balance?: string;
}

export interface SpotAssetRow {
  assetId: number;
  symbol: string;
  balance: string;
  locked: string;
  available: string;
}

/**
 * The spot rows of an account: the balance plus the margin balance for assets other than USDC,
 * locked and available = max(0, balance − locked); USDC left out in unified mode; empty rows hidden.
 */
export function spotAssetRows(assets: readonly AssetBalance[], unified: boolean, usdcId = 3): SpotAssetRow[] {
  const rows: SpotAssetRow[] = [];
  for (const a of assets) {
    if (unified && a.asset_id === usdcId) continue;
    const dec = (v: string | undefined) => {
      try {
        return new Decimal(v ?? '0');
      } catch {
        return new Decimal(0);
      }
    };
    const balance = a.asset_id === usdcId ? dec(a.balance) : dec(a.balance).plus(dec(a.margin_balance));
    const locked = dec(a.locked_balance);
    if (balance.isZero() && locked.isZero()) continue;
    rows.push({ assetId: a.asset_id, symbol: a.symbol, balance: balance.toString(), locked: locked.toString(), available: Decimal.max(0, balance.minus(locked)).toString() });
  }
  return rows;
}
