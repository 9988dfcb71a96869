// Rules of the portfolio's own histories: the display status walk of deposits and withdrawals,
// withdrawal cursors, transaction links, liquidation rows and pool holdings. Money compared or
// summed here uses decimal arithmetic.
import Decimal from 'decimal.js';

export const HISTORY_REFRESH_MS = 10_000;
export const PENDING_BALANCE_REFRESH_MS = 20_000;
export const POOL_REFRESH_MS = 60_000;
export const LIQUIDATION_PAGE_SIZE = 20;
export const POOL_PAGE_SIZE = 100;
export const USDC_ASSET = 3;
export const QRV_ASSET = 2;

export type DisplayStatus = 'failed' | 'pending' | 'completed' | 'claimable' | 'refunded';

const dec = (v: string | number | undefined | null): Decimal => {
  try {
    return new Decimal(v === undefined || v === null || v === '' ? 0 : v);
  } catch {
    return new Decimal(0);
  }
};

/**
 * Walks the records in list order keeping a running sum of claimable amounts per asset. A
 * claimable record of amount 0, or whose running sum exceeds its asset's pending L1 balance, reads
 * `instead` (deposits: refunded, withdrawals: completed); without known balances nothing changes.
 */
export function displayStatuses(
  records: readonly { status: string; amount: string; asset_id: number }[],
  pending: Readonly<Record<number, string>> | null,
  instead: DisplayStatus,
): DisplayStatus[] {
  const sums = new Map<number, Decimal>();
  return records.map((r) => {
    const status = (r.status as DisplayStatus) ?? 'pending';
    if (status !== 'claimable' || pending === null) return status;
    const amount = dec(r.amount);
    const asset = r.asset_id || USDC_ASSET;
    const sum = (sums.get(asset) ?? new Decimal(0)).plus(amount);
    sums.set(asset, sum);
    if (amount.isZero() || sum.greaterThan(dec(pending[asset]))) return instead;
    return 'claimable';
  });
}

export const STATUS_TONE: Readonly<Record<DisplayStatus, 'up' | 'down' | 'warn'>> = {
  failed: 'down',
  refunded: 'down',
  pending: 'warn',
  claimable: 'warn',
  completed: 'up',
};

export const STATUS_TEXT: Readonly<Record<DisplayStatus, string>> = {
  failed: 'Failed',
  pending: 'Pending',
  completed: 'Completed',
  claimable: 'Claimable',
  refunded: 'Refunded',
};

// ---- paging ---------------------------------------------------------------------------------

/** The {index, index2} of a withdrawal cursor; null when it does not decode. */
export function decodeWithdrawCursor(cursor: string): { index: number; index2: number } | null {
  try {
    const v = JSON.parse(atob(cursor)) as { index?: unknown; index2?: unknown };
    if (typeof v !== 'object' || v === null || typeof v.index !== 'number' || typeof v.index2 !== 'number') return null;
    return { index: v.index, index2: v.index2 };
  } catch {
    return null;
  }
}

/**
 * The cursor of the next page, or undefined when paging ends: an empty cursor, one seen before
 * (the list would repeat forever), and for withdrawals one that does not decode or decodes to
 * {-1, -1}.
 */
export function nextCursor(cursor: string | undefined, seen: readonly (string | undefined)[], withdrawals = false): string | undefined {
  if (!cursor || seen.includes(cursor)) return undefined;
  if (withdrawals) {
    const c = decodeWithdrawCursor(cursor);
    if (!c || (c.index === -1 && c.index2 === -1)) return undefined;
  }
  return cursor;
}

// ---- transaction links ----------------------------------------------------------------------

const HEX_HASH = /^0x[0-9a-fA-F]{64}$/;

/** "0x1234...abcd": the first 6 characters, "...", the last 4. */
export const shortHash = (hash: string) => (hash.length > 10 ? `${hash.slice(0, 6)}...${hash.slice(-4)}` : hash);

export interface LinkBases {
  /** explorer bases by chain id */
  byChain: Readonly<Record<number, string | null | undefined>>;
  ethereum: string | null;
  arbitrum: string | null;
}

export interface TxLink {
  text: string;
  href: string | null;
}

/**
 * The transaction cell: the destination transaction on its chain's explorer, else the L1 hash on
 * the exchange explorer (checkout), Arbitrum (fast withdrawal) or Ethereum; only a hexadecimal hash
 * and a configured base make a link, anything else shows the shortened hash alone.
 */
export function txLink(
  record: { l1_tx_hash?: string; id?: number | string; type?: string },
  destination: { chainId: number; txHash: string } | null,
  bases: LinkBases,
): TxLink | null {
  const link = (base: string | null | undefined, hash: string): TxLink => ({
    text: shortHash(hash),
    href: base && HEX_HASH.test(hash) ? `${base.replace(/\/+$/, '')}/tx/${hash}` : null,
  });
  if (destination && bases.byChain[destination.chainId]) return link(bases.byChain[destination.chainId], destination.txHash);
  const hash = record.l1_tx_hash ?? '';
  if (hash === '') return null;
  if (isCheckoutId(String(record.id ?? ''))) return { text: shortHash(hash), href: HEX_HASH.test(hash) ? `/explorer/logs/${hash}` : null };
  return link(record.type === 'fast' ? bases.arbitrum : bases.ethereum, hash);
}

export const isCheckoutId = (id: string) => id.endsWith('-fun') || id.startsWith('fun');

/** How far back the checkout's transfers are read, and how many at a time. */
export const CHECKOUT_TRANSFERS_SPAN_MS = 2_592_000_000;
export const CHECKOUT_TRANSFERS_PAGE = 20;

/** A transfer as the checkout kit lists it (the fields the histories read). */
export interface CheckoutTransferRecord {
  isWithdrawal: boolean;
  state: string;
  /** executed directly on the destination chain */
  directExecution: boolean;
  /** transaction hashes in order: the source transaction first, the destination one last */
  txHashes: readonly string[];
  destinationChainId: unknown;
}

const hashKey = (hash: string) => hash.toLowerCase().replace(/^0x/, '');

/**
 * The destination transaction of each completed, directly executed checkout withdrawal whose first
 * and last hashes exist and differ, keyed by its first hash (lower case, without "0x").
 */
export function checkoutDestinations(transfers: readonly CheckoutTransferRecord[]): ReadonlyMap<string, { chainId: number; txHash: string }> {
  const out = new Map<string, { chainId: number; txHash: string }>();
  for (const t of transfers) {
    if (!t.isWithdrawal || t.state !== 'COMPLETED' || !t.directExecution) continue;
    const first = t.txHashes[0];
    const last = t.txHashes[t.txHashes.length - 1];
    if (!first || !last || first === last) continue;
    if (typeof t.destinationChainId !== 'number' || !Number.isInteger(t.destinationChainId)) continue;
    out.set(hashKey(first), { chainId: t.destinationChainId, txHash: last });
  }
  return out;
}

/** The destination transaction of a checkout withdrawal row, by its L1 hash. */
export function checkoutDestinationOf(
  record: { id?: number | string; l1_tx_hash?: string },
  destinations: ReadonlyMap<string, { chainId: number; txHash: string }>,
): { chainId: number; txHash: string } | null {
  if (!isCheckoutId(String(record.id ?? '')) || !record.l1_tx_hash) return null;
  return destinations.get(hashKey(record.l1_tx_hash)) ?? null;
}

export const WITHDRAW_TYPE_LABEL: Readonly<Record<string, string>> = { fast: 'fast_no_withdrawal', secure: 'secure_no_withdrawal' };

// ---- liquidations ---------------------------------------------------------------------------

export interface RiskParams {
  market_id: number;
  total_account_value: string;
  initial_margin_req: string;
  maintenance_margin_req: string;
  collateral: string;
}

export interface LiquidationRecord {
  id: number;
  market_id: number;
  type: string;
  trade: { price: string; size: string; taker_fee: string };
  info: {
    positions: { market_id: number; position: string; sign: number; symbol?: string; avg_entry_price?: string }[];
    risk_info_before: { cross_risk_parameters: RiskParams; isolated_risk_parameters: RiskParams[] };
    risk_info_after: { cross_risk_parameters: RiskParams; isolated_risk_parameters: RiskParams[] };
    /** mark price text by market id, at the liquidation */
    mark_prices?: Readonly<Record<string, string>> | null;
    assets?: { asset_id?: number; symbol?: string; margin_balance?: string }[];
    /** index price text by asset id, at the liquidation */
    asset_index_prices?: Readonly<Record<string, string>> | null;
  };
  executed_at: number;
}

export interface LiquidationRow {
  id: number;
  marketId: number;
  isLong: boolean;
  sideKey: 'close_long' | 'close_short' | 'buy' | 'sell';
  isolated: boolean;
  before: RiskParams;
  after: RiskParams;
  price: string;
  size: string;
  value: Decimal;
  fee: Decimal;
  typeKey: 'full_liquidation_title' | 'partial_liquidation_title';
  positionCount: number;
  assetCount: number;
  /** every open position at the liquidation, valued at its mark prices */
  positions: LiquidatedPosition[];
  /** the margin assets at the liquidation, valued at its index prices */
  assets: LiquidatedAsset[];
  executedAt: number;
}

export interface LiquidatedPosition {
  marketId: number;
  symbol: string;
  isLong: boolean;
  size: Decimal;
  entryPrice: Decimal;
  /** null when the liquidation carries no mark price of the market */
  markPrice: Decimal | null;
  value: Decimal | null;
  unrealizedPnl: Decimal | null;
  /** isolated: the margin allocated to it; cross: null */
  allocatedMargin: Decimal | null;
}

export interface LiquidatedAsset {
  assetId: number;
  symbol: string;
  balance: Decimal;
  indexPrice: Decimal | null;
  value: Decimal | null;
}

const isolatedOf = (list: readonly RiskParams[], market: number) => list.find((p) => p.market_id === market && p.initial_margin_req !== '0.000000');

const priceIn = (prices: Readonly<Record<string, string>> | null | undefined, id: number): Decimal | null => {
  const text = prices?.[String(id)];
  return text === undefined || text === '' ? null : dec(text);
};

/** The liquidation's open positions at its mark prices, each isolated when its market held isolated margin before. */
export function liquidatedPositions(l: LiquidationRecord): LiquidatedPosition[] {
  return l.info.positions
    .filter((p) => !dec(p.position).isZero())
    .map((p) => {
      const size = dec(p.position).abs();
      const isLong = p.sign > 0;
      const entryPrice = dec(p.avg_entry_price);
      const markPrice = priceIn(l.info.mark_prices, p.market_id);
      const isolated = isolatedOf(l.info.risk_info_before.isolated_risk_parameters, p.market_id);
      return {
        marketId: p.market_id,
        symbol: p.symbol ?? '',
        isLong,
        size,
        entryPrice,
        markPrice,
        value: markPrice && markPrice.times(size),
        unrealizedPnl: markPrice && markPrice.minus(entryPrice).times(size).times(isLong ? 1 : -1),
        allocatedMargin: isolated ? dec(isolated.collateral) : null,
      };
    });
}

/** The liquidation's assets with a margin balance, at its asset index prices. */
export function liquidatedAssets(l: LiquidationRecord): LiquidatedAsset[] {
  return (l.info.assets ?? [])
    .filter((a) => !dec(a.margin_balance).isZero())
    .map((a) => {
      const balance = dec(a.margin_balance);
      const indexPrice = a.asset_id === undefined ? null : priceIn(l.info.asset_index_prices, a.asset_id);
      return { assetId: a.asset_id ?? -1, symbol: a.symbol ?? '', balance, indexPrice, value: indexPrice && indexPrice.times(balance) };
    });
}

/** One liquidation as its row; null for a zero trade size. */
export function liquidationRow(l: LiquidationRecord, isSpot: boolean): LiquidationRow | null {
  const size = dec(l.trade.size);
  if (size.isZero()) return null;
  const positions = l.info.positions.filter((p) => !dec(p.position).isZero());
  const liquidated = positions.find((p) => p.market_id === l.market_id);
  const isolated = !!isolatedOf(l.info.risk_info_before.isolated_risk_parameters, l.market_id);
  const pick = (info: LiquidationRecord['info']['risk_info_before']) =>
    isolated && !isSpot ? (isolatedOf(info.isolated_risk_parameters, l.market_id) ?? info.cross_risk_parameters) : info.cross_risk_parameters;
  // the closing trade runs against the position: a short position is bought back
  const isLong = liquidated ? liquidated.sign < 0 : false;
  const price = dec(l.trade.price);
  const value = price.times(size);
  return {
    id: l.id,
    marketId: l.market_id,
    isLong,
    sideKey: isSpot ? (isLong ? 'buy' : 'sell') : isLong ? 'close_short' : 'close_long',
    isolated,
    before: pick(l.info.risk_info_before),
    after: pick(l.info.risk_info_after),
    price: l.trade.price,
    size: l.trade.size,
    value,
    fee: dec(l.trade.taker_fee).times(value).dividedBy(100),
    typeKey: l.type === 'deleverage' ? 'full_liquidation_title' : 'partial_liquidation_title',
    positionCount: positions.length,
    assetCount: (l.info.assets ?? []).filter((a) => !dec(a.margin_balance).isZero()).length,
    positions: liquidatedPositions(l),
    assets: liquidatedAssets(l),
    executedAt: l.executed_at,
  };
}

// ---- pool holdings --------------------------------------------------------------------------

export interface PoolMetadata {
  account_index: number;
  name: string;
  total_asset_value: string;
  total_spot_value: string;
  total_shares: string;
  account_share?: { shares_amount: string; principal_amount: string };
  assets: { asset_id: number; balance?: string }[];
}

export interface PoolHoldingRow {
  accountIndex: number;
  nameKey: string | null;
  name: string;
  isStaking: boolean;
  deposit: Decimal | null;
  equity: Decimal | null;
}

/** A pool the account holds: its deposit and its equity = shares / total x pool value (the staking pool in QRV). */
export function poolHoldingRow(pool: PoolMetadata, stakingPoolIndex: number | null, protocolPoolIndex: number | null): PoolHoldingRow {
  const isStaking = pool.account_index === stakingPoolIndex;
  const share = pool.account_share;
  const total = dec(pool.total_shares);
  const poolValue = isStaking ? dec(pool.assets.find((a) => a.asset_id === QRV_ASSET)?.balance) : dec(pool.total_asset_value).plus(dec(pool.total_spot_value));
  const equity = share && !total.isZero() ? dec(share.shares_amount).dividedBy(total).times(poolValue) : null;
  return {
    accountIndex: pool.account_index,
    nameKey: pool.name ? null : pool.account_index === protocolPoolIndex ? 'qlp' : 'unnamed_pool',
    name: pool.name,
    isStaking,
    deposit: share ? dec(share.principal_amount) : null,
    equity,
  };
}

export const equityTone = (row: PoolHoldingRow): 'up' | 'down' | null =>
  row.equity === null || row.deposit === null || row.equity.equals(row.deposit) ? null : row.equity.greaterThan(row.deposit) ? 'up' : 'down';

/** Sum of the pending unlock amounts. */
export const pendingUnlockTotal = (unlocks: readonly { amount: string }[]) => unlocks.reduce((s, u) => s.plus(dec(u.amount)), new Decimal(0));

// ---- tabs -----------------------------------------------------------------------------------
