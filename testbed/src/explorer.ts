import { createHash } from 'node:crypto';
import type { Clock, ClockTimer } from './clock.ts';
import type { TxRecord } from './exchange.ts';
import type { ParsedRequest } from './http.ts';
import { fmt } from './decimal.ts';
import { MARKETS } from './markets.ts';
import { injectedExplorerLogs } from './market_stats.ts';

/**
 * The explorer service under /api: every testbed second the executed transactions since the last
 * seal become a block (one log each, with its public data); blocks are grouped ten to a batch, and a
 * batch is committed 10 s, verified 30 s and executed 60 s (testbed clock) after its first block,
 * with deterministic L1 hashes. Logs put in by the log control (POST /__testbed/explorer/logs)
 * join the next block when they carry a hash. Accounts are read from the exchange: their assets,
 * positions and logs (their own transactions and every log naming them). POST
 * /__testbed/explorer/seal seals a block now; POST /__testbed/explorer/batch-status {batch,
 * status} pins a batch's status; POST /__testbed/explorer/run {running} stops or restarts the
 * sealing every second.
 */

export const BLOCKS_PER_BATCH = 10;
export const STATUS_AGES: readonly [string, number][] = [
  ['executed', 60_000],
  ['verified', 30_000],
  ['committed', 10_000],
];
const STATUSES = new Set(['committed', 'verified', 'executed', 'nothing_to_execute']);

interface Log {
  hash: string;
  pubdata: Record<string, unknown>;
  pubdata_type: string;
  time: string;
  tx_type: string;
  account: number;
  block: number;
}

/** What the explorer reads of the exchange: its accounts and, when given, a market's live figures. */
export interface ExplorerAccounts {
  list(): Iterable<{ index: number; l1_address: string; account_type: number }>;
  assets(index: number): Record<string, unknown>[];
  positions(index: number): Record<string, unknown>[];
  /** a perpetual market's statistics record (mark and index price, hourly funding in percent, open interest in base units) */
  marketStats?(marketId: number): Record<string, unknown> | undefined;
}

const NO_ACCOUNTS: ExplorerAccounts = { list: () => [], assets: () => [], positions: () => [] };

/** Account-like fields of public data: a log names every account in them. */
const ACCOUNT_FIELDS = [
  'account_index',
  'from_account_index',
  'to_account_index',
  'maker_account_index',
  'taker_account_index',
  'bankrupt_account_index',
  'deleverager_account_index',
  'subAccount_index',
  'public_pool_index',
  'staking_pool_index',
];

function memberOf(pubdata: Record<string, unknown>): Record<string, unknown> {
  for (const v of Object.values(pubdata ?? {})) if (v && typeof v === 'object' && !Array.isArray(v)) return v as Record<string, unknown>;
  return {};
}

/** The accounts a log names: its sender and every account field of its public data. */
function accountsNamed(l: Log): Set<string> {
  const out = new Set<string>([String(l.account)]);
  const m = memberOf(l.pubdata);
  for (const f of ACCOUNT_FIELDS) if (m[f] !== undefined && m[f] !== null) out.add(String(m[f]));
  return out;
}

const timeText = (t: unknown, fallback: number): string => {
  if (typeof t === 'number' && Number.isFinite(t)) return new Date(t > 1e12 ? t : t * 1_000).toISOString();
  if (typeof t === 'string' && !Number.isNaN(Date.parse(t))) return new Date(Date.parse(t)).toISOString();
  return new Date(fallback).toISOString();
};

/** A log put in by the control, as the explorer keeps it (without a hash it stays out of blocks). */
function injectedLog(raw: Record<string, unknown>, block: number, now: number): Log | null {
  if (typeof raw.hash !== 'string' || raw.hash === '') return null;
  const pubdata = raw.pubdata && typeof raw.pubdata === 'object' ? (raw.pubdata as Record<string, unknown>) : {};
  const account = Number(raw.account_index ?? memberOf(pubdata).account_index ?? memberOf(pubdata).from_account_index ?? -1);
  return {
    hash: raw.hash,
    pubdata,
    pubdata_type: String(raw.pubdata_type ?? raw.pub_data_type ?? 'Empty'),
    time: timeText(raw.time, now),
    tx_type: String(raw.tx_type ?? 'Empty'),
    account: Number.isSafeInteger(account) ? account : -1,
    block,
  };
}

interface Block {
  number: number;
  sealedAt: number;
  logs: Log[];
  /** the perpetual markets' figures when the block was sealed */
  markets: Record<string, unknown>[];
}

const TX_TYPE_NAMES: Record<number, string> = {
  8: 'L2ChangePubKey',
  9: 'L2CreateSubAccount',
  10: 'L2CreatePublicPool',
  11: 'L2UpdatePublicPool',
  12: 'L2Transfer',
  13: 'L2Withdraw',
  14: 'L2CreateOrder',
  15: 'L2CancelOrder',
  16: 'L2CancelAllOrders',
  17: 'L2ModifyOrder',
  18: 'L2MintShares',
  19: 'L2BurnShares',
  20: 'L2UpdateLeverage',
  28: 'L2CreateGroupedOrders',
  29: 'L2UpdateMargin',
  35: 'L2StakeAssets',
  36: 'L2UnstakeAssets',
  41: 'L2UpdateAccountConfig',
  42: 'L2UpdateAccountAssetConfig',
};

/** micro-USDC of a transaction field as the public data's USDC text: whole micro-USDC, as the service sends USDC */
const usdcText = (v: unknown) => (typeof v === 'number' || (typeof v === 'string' && /^-?\d+$/.test(v)) ? BigInt(v).toString() : '0');

/**
 * The public data of the account transactions whose every public field the signed transaction
 * holds (the exchange's reader refuses a record with a field missing): the type, its record key and
 * the fields.
 */
const ACCOUNT_PUBDATA: Record<number, { type: string; key: string; fields: (info: Record<string, unknown>, account: number) => Record<string, unknown> }> = {
  11: {
    type: 'L2UpdatePublicPool',
    key: 'l2_update_public_pool_pubdata',
    fields: (i) => ({ public_pool_index: i.PublicPoolIndex, status: i.Status, operator_fee: i.OperatorFee, min_operator_share_rate: i.MinOperatorShareRate }),
  },
  20: {
    type: 'L2UpdateLeverage',
    key: 'l2_update_leverage_pubdata',
    fields: (i, a) => ({ account_index: a, market_index: i.MarketIndex, initial_margin_fraction: i.InitialMarginFraction, margin_mode: i.MarginMode }),
  },
  29: {
    type: 'L2UpdateMargin',
    key: 'l2_update_margin_pubdata',
    fields: (i, a) => ({ account_index: a, market_index: i.MarketIndex, usdc_amount: usdcText(i.USDCAmount), direction: i.Direction }),
  },
  // the amounts moved between the routes are the exchange's own figures, not in the transaction
  41: { type: 'L2UpdateAccountConfig', key: 'l2_update_account_config_pubdata', fields: (i, a) => ({ account_index: a, account_trading_mode: i.AccountTradingMode, asset_amounts: [] }) },
  42: { type: 'L2UpdateAccountAssetConfig', key: 'l2_update_account_asset_config_pubdata', fields: (i, a) => ({ account_index: a, asset_index: i.AssetIndex, asset_margin_mode: i.AssetMarginMode }) },
};

/** an exact integer of the exchange's event record (digits as text or a safe number), else undefined */
const eventUnits = (v: unknown): bigint | undefined =>
  (typeof v === 'string' && /^-?\d+$/.test(v)) || (typeof v === 'number' && Number.isSafeInteger(v)) ? BigInt(v) : undefined;

const QRV_DECIMALS = 2;

/**
 * The public data of the account transactions whose figures only the exchange knows (the new
 * account's index, the USDC paid or taken out, the QRV staked or released): it writes them into the
 * transaction's event record when it executes it. Without them there is no record at all rather than
 * one with a field missing.
 */
const EVENT_PUBDATA: Record<number, { type: string; key: string; fields: (info: Record<string, unknown>, account: number, event: Record<string, unknown>) => Record<string, unknown> | undefined }> = {
  9: {
    type: 'L2CreateSubAccount',
    key: 'l2_create_sub_account_pubdata',
    fields: (_i, a, e) => (eventUnits(e.a) === undefined ? undefined : { account_index: a, subAccount_index: Number(e.a) }),
  },
  10: {
    type: 'L2CreatePublicPool',
    key: 'l2_create_public_pool_pubdata',
    fields: (i, a, e) =>
      eventUnits(e.a) === undefined
        ? undefined
        : { account_index: a, public_pool_index: Number(e.a), initial_total_shares: i.InitialTotalShares, operator_fee: i.OperatorFee, min_operator_share_rate: i.MinOperatorShareRate },
  },
  18: {
    type: 'L2MintShares',
    key: 'l2_mint_shares_pubdata',
    fields: (i, a, e) => {
      const usdc = eventUnits(e.u);
      return usdc === undefined ? undefined : { account_index: a, public_pool_index: i.PublicPoolIndex, share_amount: i.ShareAmount, usdc_amount: usdc.toString() };
    },
  },
  19: {
    type: 'BurnedShares',
    key: 'burned_shares_pubdata',
    fields: (i, a, e) => {
      const usdc = eventUnits(e.u);
      const fee = eventUnits(e.f);
      if (usdc === undefined || fee === undefined) return undefined;
      return { account_index: a, public_pool_index: i.PublicPoolIndex, shares_to_burn: i.ShareAmount, shares_to_burn_usdc: usdc.toString(), operator_fee_share_amount: Number(fee) };
    },
  },
  35: {
    type: 'L2StakeAssets',
    key: 'l2_stake_assets_pubdata',
    fields: (i, a, e) => {
      const qrv = eventUnits(e.q);
      return qrv === undefined ? undefined : { account_index: a, staking_pool_index: i.StakingPoolIndex, share_amount: i.ShareAmount, qrv_amount: fmt(qrv, QRV_DECIMALS) };
    },
  },
  36: {
    type: 'UnstakeAssets',
    key: 'unstake_assets_pubdata',
    fields: (i, a, e) => {
      const qrv = eventUnits(e.q);
      return qrv === undefined ? undefined : { account_index: a, staking_pool_index: i.StakingPoolIndex, share_amount: i.ShareAmount, qrv_amount: fmt(qrv, QRV_DECIMALS) };
    },
  },
};

const l1Hash = (step: string, batch: number) => '0x' + createHash('sha256').update(`${step}:${batch}`).digest('hex');

/** The public data of an executed transaction (transfers and withdrawals carry theirs; pool, staking and sub-account transactions read the exchange's figures from the event record). */
export function pubdataOf(tx: Pick<TxRecord, 'type' | 'info' | 'account_index'> & { event_info?: string }): { type: string; pubdata: Record<string, unknown> } {
  let info: Record<string, unknown> = {};
  let event: Record<string, unknown> = {};
  try {
    info = JSON.parse(tx.info) as Record<string, unknown>;
  } catch {
    // no fields
  }
  try {
    event = JSON.parse(tx.event_info ?? '{}') as Record<string, unknown>;
  } catch {
    // no event
  }
  // an order that met a resting order on placement traded: its first fill is the public data
  const maker = event.mo as { a?: unknown } | undefined;
  const order = (info.OrderInfo && typeof info.OrderInfo === 'object' ? info.OrderInfo : info) as Record<string, unknown>;
  const market = MARKETS.find((m) => m.market_id === Number(order.MarketIndex));
  if (tx.type === 14 && maker && typeof maker.a === 'number' && market) {
    const scaled = (v: unknown, d: number) => (typeof v === 'number' || typeof v === 'string' ? (Number(v) / 10 ** d).toFixed(d) : '0');
    return {
      type: 'Trade',
      pubdata: {
        trade_pubdata: {
          trade_type: 0,
          market_index: market.market_id,
          is_taker_ask: order.IsAsk === 1 || order.IsAsk === true,
          maker_account_index: maker.a,
          taker_account_index: tx.account_index,
          price: scaled(order.Price, market.price_decimals),
          size: scaled(order.BaseAmount, market.size_decimals),
          maker_fee: 0,
          taker_fee: 0,
          fee_account_index: 0,
          integrator_maker_fee: 0,
          integrator_taker_fee: 0,
          integrator_maker_fee_collector_index: 0,
          integrator_taker_fee_collector_index: 0,
        },
      },
    };
  }
  if (tx.type === 12) {
    return {
      type: 'L2TransferV2',
      pubdata: {
        l2_transfer_pubdata_v2: {
          from_account_index: tx.account_index,
          to_account_index: info.ToAccountIndex,
          asset_index: info.AssetIndex,
          from_route_type: info.FromRouteType,
          to_route_type: info.ToRouteType,
          amount: String(info.Amount ?? ''),
          usdc_fee: String(info.USDCFee ?? '0'),
          fee_account_index: 0,
        },
      },
    };
  }
  if (tx.type === 13) {
    return { type: 'WithdrawV2', pubdata: { withdraw_pubdata_v2: { from_account_index: tx.account_index, asset_index: info.AssetIndex, route_type: info.RouteType, amount: String(info.Amount ?? '') } } };
  }
  const kind = ACCOUNT_PUBDATA[tx.type];
  if (kind) return { type: kind.type, pubdata: { [kind.key]: kind.fields(info, tx.account_index) } };
  const figured = EVENT_PUBDATA[tx.type];
  const fields = figured?.fields(info, tx.account_index, event);
  if (figured && fields) return { type: figured.type, pubdata: { [figured.key]: fields } };
  return { type: 'Empty', pubdata: {} };
}

export class ExplorerService {
  private blocks: Block[] = [];
  private pinned = new Map<number, string>();
  private seen = new Set<string>();
  private timer: ClockTimer | undefined;

  constructor(
    private clock: Clock,
    private txs: () => Iterable<TxRecord>,
    private accounts: ExplorerAccounts = NO_ACCOUNTS,
    private injected: () => readonly Record<string, unknown>[] = injectedExplorerLogs,
  ) {}

  start(intervalMs = 1_000): void {
    this.stop();
    this.timer = this.clock.every(intervalMs, () => this.seal()).unref();
  }

  stop(): void {
    this.clock.clearTimeout(this.timer);
    this.timer = undefined;
  }

  reset(): void {
    this.blocks = [];
    this.pinned.clear();
    this.seen.clear();
  }

  get height(): number {
    return this.blocks.length;
  }

  /** Seals one block with the transactions executed since the last one. */
  seal(): Block {
    const now = this.clock.nowMs();
    const number = this.blocks.length + 1;
    const logs: Log[] = [];
    for (const tx of this.txs()) {
      if (tx.status !== 2 || this.seen.has(tx.hash)) continue;
      this.seen.add(tx.hash);
      const { type, pubdata } = pubdataOf(tx);
      logs.push({ hash: tx.hash, pubdata, pubdata_type: type, time: new Date(tx.executed_at || now).toISOString(), tx_type: TX_TYPE_NAMES[tx.type] ?? 'Empty', account: tx.account_index, block: number });
    }
    for (const raw of this.injected()) {
      const l = injectedLog(raw, number, now);
      if (!l || this.seen.has(l.hash)) continue;
      this.seen.add(l.hash);
      logs.push(l);
    }
    const block = { number, sealedAt: now, logs, markets: this.marketFigures() };
    this.blocks.push(block);
    return block;
  }

  /** The perpetual markets' figures as the service sends them: prices, the hourly funding rate in percent and open interest in base units, as texts. */
  private marketFigures(): Record<string, unknown>[] {
    return MARKETS.filter((m) => m.market_type === 'perp').map((m) => {
      const stats = this.accounts.marketStats?.(m.market_id) ?? {};
      const text = (v: unknown, fallback: string) => (typeof v === 'string' || typeof v === 'number' ? String(v) : fallback);
      return {
        index_price: text(stats.index_price, String(m.base_price)),
        last_funding_rate: text(stats.current_funding_rate, '0.0001'),
        market_index: m.market_id,
        market_price: text(stats.mark_price, String(m.base_price)),
        open_interest: text(stats.open_interest, '0'),
      };
    });
  }

  pin(batch: number, status: string): void {
    if (!Number.isSafeInteger(batch) || batch < 1 || batch > this.batchCount()) throw new Error(`batch must be 1 to ${this.batchCount()}`);
    if (!STATUSES.has(status)) throw new Error('status must be committed, verified, executed or nothing_to_execute');
    this.pinned.set(batch, status);
  }

  private batchCount(): number {
    return Math.ceil(this.blocks.length / BLOCKS_PER_BATCH);
  }

  private batchBlocks(batch: number): Block[] {
    return this.blocks.slice((batch - 1) * BLOCKS_PER_BATCH, batch * BLOCKS_PER_BATCH);
  }

  /** The batch's status changes so far, oldest first. */
  private statusChanges(batch: number): { batch_status: string; hash: string; updated_at: string }[] {
    const first = this.batchBlocks(batch)[0];
    if (!first) return [];
    const pinned = this.pinned.get(batch);
    const age = this.clock.nowMs() - first.sealedAt;
    const reached = pinned ? ['committed', 'verified', pinned === 'nothing_to_execute' ? 'nothing_to_execute' : 'executed'].slice(0, pinned === 'committed' ? 1 : pinned === 'verified' ? 2 : 3) : [...STATUS_AGES].reverse().filter(([, at]) => age >= at).map(([s]) => s);
    const at: Record<string, number> = { committed: 10_000, verified: 30_000, executed: 60_000, nothing_to_execute: 60_000 };
    const step: Record<string, string> = { committed: 'commit', verified: 'verify', executed: 'execute', nothing_to_execute: 'verify' };
    return reached.map((s) => ({ batch_status: s, hash: l1Hash(step[s], batch), updated_at: new Date(first.sealedAt + Math.min(at[s], Math.max(age, 0))).toISOString() }));
  }

  private batchStatus(batch: number): string | undefined {
    return this.statusChanges(batch).at(-1)?.batch_status;
  }

  private batchDetails(batch: number): Record<string, string> {
    const out: Record<string, string> = {};
    for (const c of this.statusChanges(batch)) {
      if (c.batch_status === 'committed') out.commit_tx_hash = c.hash;
      if (c.batch_status === 'verified') out.verify_tx_hash = c.hash;
      if (c.batch_status === 'executed') out.execute_tx_hash = c.hash;
    }
    return out;
  }

  private batchOf(block: number): number {
    return Math.ceil(block / BLOCKS_PER_BATCH);
  }

  private logRecord(l: Log): Record<string, unknown> {
    const status = this.batchStatus(this.batchOf(l.block));
    return { hash: l.hash, pubdata: l.pubdata, pubdata_type: l.pubdata_type, ...(status ? { status } : {}), time: l.time, tx_type: l.tx_type };
  }

  private blockItem(b: Block): Record<string, unknown> {
    const batch = this.batchOf(b.number);
    const status = this.batchStatus(batch);
    return { batch_details: this.batchDetails(batch), ...(status ? { batch_status: status } : {}), block_height: b.number, block_size: b.logs.length, updated_at: new Date(b.sealedAt).toISOString() };
  }

  private blockDetail(b: Block): Record<string, unknown> {
    const batch = this.batchOf(b.number);
    const changes = this.statusChanges(batch);
    const last = changes.at(-1);
    return {
      batch_details: this.batchDetails(batch),
      batch_number: batch,
      ...(last ? { batch_status: last.batch_status, batch_status_time: last.updated_at } : {}),
      block_number: b.number,
      logs: b.logs.map((l) => this.logRecord(l)),
      markets: b.markets,
      total_transactions: b.logs.length,
    };
  }

  private batchDetail(batch: number): Record<string, unknown> {
    const blocks = this.batchBlocks(batch);
    return {
      batch_details: this.batchDetails(batch),
      batch_number: batch,
      blocks: blocks.map((b) => ({ block_number: b.number, total_transactions: b.logs.length, updated_at: new Date(b.sealedAt).toISOString() })),
      status_changes: this.statusChanges(batch),
      updated_at: new Date(blocks.at(-1)!.sealedAt).toISOString(),
    };
  }

  private findLog(hash: string): Log | undefined {
    const h = hash.toLowerCase().replace(/^0x/, '');
    for (const b of this.blocks) for (const l of b.logs) if (l.hash.toLowerCase().replace(/^0x/, '') === h) return l;
    return undefined;
  }

  private allLogs(): Log[] {
    return this.blocks.flatMap((b) => b.logs);
  }

  /** The account indexes a search text or path parameter names: an index, or every account of an address. */
  private accountIndexes(param: string): number[] {
    if (/^\d{1,15}$/.test(param)) return [...this.accounts.list()].some((a) => a.index === Number(param)) ? [Number(param)] : [];
    if (!/^0x[0-9a-fA-F]{40}$/.test(param)) return [];
    const lower = param.toLowerCase();
    return [...this.accounts.list()]
      .filter((a) => a.l1_address.toLowerCase() === lower)
      .sort((a, b) => a.account_type - b.account_type || a.index - b.index)
      .map((a) => a.index);
  }

  /** Logs naming an account, newest first: sealed logs and the control's logs not sealed yet. */
  private accountLogs(index: number, types: readonly string[]): Log[] {
    const key = String(index);
    const sealed = this.allLogs().filter((l) => accountsNamed(l).has(key));
    const waiting = this.injected()
      .map((raw) => injectedLog(raw, 0, this.clock.nowMs()))
      .filter((l): l is Log => l !== null && !this.seen.has(l.hash) && accountsNamed(l).has(key));
    const all = [...sealed, ...waiting].filter((l) => types.length === 0 || types.includes(l.pubdata_type));
    return all.sort((a, b) => Date.parse(b.time) - Date.parse(a.time) || b.block - a.block);
  }

  private accountAssets(index: number): Record<string, unknown> {
    const assets: Record<string, unknown> = {};
    for (const a of this.accounts.assets(index)) assets[String(a.asset_id)] = { asset_id: a.asset_id, balance: a.balance, locked_balance: a.locked_balance, symbol: a.symbol };
    return { assets };
  }

  private accountPositions(index: number): Record<string, unknown> {
    const positions: Record<string, unknown> = {};
    for (const p of this.accounts.positions(index)) {
      positions[String(p.market_id)] = { entry_price: p.avg_entry_price, market_index: p.market_id, pnl: p.unrealized_pnl, side: Number(p.sign) < 0 ? 'short' : 'long', size: p.position };
    }
    return { positions };
  }

  /** Answers the explorer's GET routes under /api; undefined for other paths. */
  handle(req: ParsedRequest): { status: number; body: unknown } | undefined {
    if (req.method !== 'GET' || !req.path.startsWith('/api/') || req.path.startsWith('/api/v')) return undefined;
    const path = req.path.slice(4);
    const notFound = (what: string) => ({ status: 404, body: { code: 29404, message: `${what} not found` } });
    if (path === '/total') {
      const accounts = new Set(this.blocks.flatMap((b) => b.logs.map((l) => l.account)));
      return { status: 200, body: { accounts: accounts.size, batches: this.batchCount(), blocks: this.blocks.length, txs: this.blocks.reduce((n, b) => n + b.logs.length, 0) } };
    }
    if (path === '/blocks') return { status: 200, body: this.blocks.slice(-20).reverse().map((b) => this.blockItem(b)) };
    if (path === '/batches') {
      const out = [];
      for (let k = this.batchCount(); k >= 1 && out.length < 20; k--) {
        const status = this.batchStatus(k);
        out.push({ batch_details: this.batchDetails(k), batch_number: k, batch_size: this.batchBlocks(k).length, ...(status ? { batch_status: status } : {}), updated_at: new Date(this.batchBlocks(k).at(-1)!.sealedAt).toISOString() });
      }
      return { status: 200, body: out };
    }
    if (path === '/markets') return { status: 200, body: MARKETS.map((m) => ({ market_index: m.market_id, symbol: m.symbol })) };
    const bad = (message: string) => ({ status: 400, body: { code: 20001, message } });
    const page = (fallbackLimit: number): { limit: number; offset: number } | null => {
      const limit = Number(req.query.find(([k]) => k === 'limit')?.[1] ?? fallbackLimit);
      const offset = Number(req.query.find(([k]) => k === 'offset')?.[1] ?? 0);
      return Number.isInteger(limit) && limit >= 1 && limit <= 100 && Number.isInteger(offset) && offset >= 0 ? { limit, offset } : null;
    };
    let a = /^\/accounts\/([^/]+)\/(logs|assets|positions)$/.exec(path);
    if (a) {
      const param = decodePathPart(a[1]);
      if (param === undefined) return bad('invalid param: account');
      const index = this.accountIndexes(param)[0];
      if (a[2] === 'logs') {
        const p = page(100);
        if (!p) return bad('invalid param: limit or offset');
        const types = req.query.filter(([k]) => k === 'pub_data_type').map(([, v]) => v);
        // logs put in by the control may name accounts that the exchange does not hold
        const key = index ?? (/^\d{1,15}$/.test(param) ? Number(param) : undefined);
        if (key === undefined) return { status: 200, body: [] };
        return { status: 200, body: this.accountLogs(key, types).slice(p.offset, p.offset + p.limit).map((l) => this.logRecord(l)) };
      }
      if (index === undefined) return notFound('account');
      return { status: 200, body: a[2] === 'assets' ? this.accountAssets(index) : this.accountPositions(index) };
    }
    a = /^\/markets\/([^/]+)\/logs$/.exec(path);
    if (a) {
      const symbol = decodePathPart(a[1]);
      if (symbol === undefined) return bad('invalid param: market');
      const market = MARKETS.find((m) => m.symbol === symbol);
      if (!market) return notFound('market');
      const p = page(50);
      if (!p) return bad('invalid param: limit or offset');
      const logs = this.allLogs()
        .filter((l) => memberOf(l.pubdata).market_index === market.market_id)
        .reverse()
        .slice(p.offset, p.offset + p.limit)
        .map((l) => ({ hash: l.hash, pubdata: l.pubdata, pubdata_type: l.pubdata_type, time: l.time, tx_type: l.tx_type }));
      return { status: 200, body: logs };
    }
    let m = /^\/blocks\/(\d{1,12})$/.exec(path);
    if (m) {
      const b = this.blocks[Number(m[1]) - 1];
      return b ? { status: 200, body: this.blockDetail(b) } : notFound('block');
    }
    m = /^\/batches\/(\d{1,12})$/.exec(path);
    if (m) {
      const n = Number(m[1]);
      return n >= 1 && n <= this.batchCount() ? { status: 200, body: this.batchDetail(n) } : notFound('batch');
    }
    m = /^\/logs\/([0-9a-fA-Fx]{1,130})$/.exec(path);
    if (m) {
      const l = this.findLog(m[1]);
      return l ? { status: 200, body: { batch_number: this.batchOf(l.block), block_number: l.block, ...this.logRecord(l) } } : notFound('log');
    }
    if (path === '/search') {
      const q = (req.query.find(([k]) => k === 'q')?.[1] ?? '').trim();
      const out: Record<string, unknown>[] = [];
      if (/^\d{1,12}$/.test(q)) {
        const n = Number(q);
        if (this.blocks[n - 1]) out.push({ type: 'block', block: this.blockDetail(this.blocks[n - 1]) });
        if (n >= 1 && n <= this.batchCount()) out.push({ type: 'batch', batch: this.batchDetail(n) });
      }
      const log = q.length >= 16 ? this.findLog(q) : undefined;
      if (log) out.push({ type: 'log', log: { batch_number: this.batchOf(log.block), block_number: log.block, ...this.logRecord(log) } });
      const account = this.accountIndexes(q)[0];
      if (account !== undefined) {
        out.push({ type: 'account', account_assets: this.accountAssets(account), account_positions: this.accountPositions(account), account_logs: this.accountLogs(account, []).slice(0, 20).map((l) => this.logRecord(l)) });
      }
      return { status: 200, body: out };
    }
    return undefined;
  }
}

/** A path segment with its escapes decoded; undefined when an escape is malformed ("%zz"). */
export function decodePathPart(part: string): string | undefined {
  try {
    return decodeURIComponent(part);
  } catch {
    return undefined;
  }
}

/**
 * POST /__testbed/explorer/seal {count?}, POST /__testbed/explorer/batch-status {batch, status} and
 * POST /__testbed/explorer/run {running} (false stops the sealing every second until true or a reset).
 */
export function handleExplorerControl(req: ParsedRequest, explorer: ExplorerService): { status: number; body: unknown } | undefined {
  if (req.method !== 'POST') return undefined;
  const body = (req.json ?? {}) as Record<string, unknown>;
  try {
    if (req.path === '/__testbed/explorer/seal') {
      const count = body.count ?? 1;
      if (typeof count !== 'number' || !Number.isInteger(count) || count < 1 || count > 1_000) throw new Error('count must be 1 to 1000');
      for (let i = 0; i < count; i++) explorer.seal();
      return { status: 200, body: { height: explorer.height } };
    }
    if (req.path === '/__testbed/explorer/run') {
      if (typeof body.running !== 'boolean') throw new Error('running must be true or false');
      if (body.running) explorer.start();
      else explorer.stop();
      return { status: 200, body: { running: body.running, height: explorer.height } };
    }
    if (req.path === '/__testbed/explorer/batch-status') {
      explorer.pin(body.batch as number, body.status as string);
      return { status: 200, body: { ok: true } };
    }
  } catch (e) {
    return { status: 400, body: { code: 20001, message: (e as Error).message } };
  }
  return undefined;
}
