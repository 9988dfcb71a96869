import type { Clock } from '../clock.ts';
import { fmt } from '../decimal.ts';
import { ASSETS, marketById, type MarketSim } from '../markets.ts';
import type { Book } from './book.ts';
import { publishAccountTrades, publishMarketTrades, publishOrders } from './changes.ts';
import { USDC, abs, assetDecimals, position, quoteOf, usd, type Position } from './ledger.ts';
import { TRADING_MODE_UNIFIED, type Margin } from './margin.ts';
import type { OrderIndex } from './order_index.ts';
import { orderRecord, type AccountState, type OrderState, type Publish } from './state.ts';

/**
 * Publishing to the stream: what an operation of the venue changed (orders, positions, balances,
 * cost bases, trades, a funding round) is kept here until the operation ends, then published as the
 * book deltas and the account channels' records, which are built here too.
 */

/** What publishing reads of the venue. */
export interface PublisherOptions {
  clock: Clock;
  publish: Publish;
  accounts: Map<number, AccountState>;
  sims: () => Map<number, MarketSim>;
  books: Map<number, Book>;
  margin: Margin;
  orders: OrderIndex;
  filledQuote(o: OrderState): bigint;
  /** called once everything is published */
  afterFlush(): void;
}

export class Publisher {
  readonly dirtyOrders = new Map<number, Set<OrderState>>();
  readonly dirtyPositions = new Map<number, Set<number>>();
  readonly dirtyAssets = new Set<number>();
  readonly dirtySpotEntry = new Map<number, Set<number>>();
  readonly newTrades = new Map<number, Record<string, unknown>[]>();
  readonly marketTrades = new Map<number, Record<string, unknown>[]>();
  readonly fundingRound = new Map<number, Record<string, string>>();

  constructor(private o: PublisherOptions) {}

  positionRecord(acc: AccountState, p: Position): Record<string, unknown> {
    const def = marketById(p.market)!;
    const mark = this.o.margin.mark(p.market);
    const size = abs(p.size);
    const orders = this.o.orders.market(acc.index, p.market);
    const avg = size === 0n ? 0n : (p.entryQuote * 10n ** BigInt(def.size_decimals + def.price_decimals)) / (size * 1_000_000n);
    return {
      market_id: p.market,
      symbol: def.symbol,
      initial_margin_fraction: fmt(BigInt(p.imf), 2),
      open_order_count: orders?.open ?? 0,
      pending_order_count: orders?.pending ?? 0,
      position_tied_order_count: orders?.tied ?? 0,
      sign: p.size < 0n ? -1 : 1,
      position: fmt(size, def.size_decimals),
      avg_entry_price: fmt(avg, def.price_decimals),
      position_value: usd(quoteOf(def, mark, size)),
      unrealized_pnl: usd(p.size === 0n ? 0n : this.o.margin.unrealized(p)),
      realized_pnl: usd(p.realized),
      liquidation_price: '0',
      total_funding_paid_out: usd(p.funding),
      margin_mode: p.marginMode,
      margin_set_flag: p.marginSet,
      allocated_margin: usd(p.allocated),
      total_discount: '0',
    };
  }

  positionRecords(acc: AccountState): Record<string, unknown>[] {
    return [...acc.ledger.positions.values()].filter((p) => p.size !== 0n).map((p) => this.positionRecord(acc, p));
  }

  assetRecord(acc: AccountState, assetId: number): Record<string, unknown> {
    const a = ASSETS.find((x) => x.asset_id === assetId)!;
    const b = acc.ledger.assets.get(assetId) ?? { balance: 0n, locked: 0n };
    const mode = acc.ledger.assetMarginModes.get(assetId);
    return {
      symbol: a.symbol,
      asset_id: a.asset_id,
      balance: fmt(b.balance, a.decimals),
      locked_balance: fmt(b.locked, a.decimals),
      // margin modes of assets count in the unified mode only; in the simple mode spot stays apart from margin
      margin_mode: acc.ledger.tradingMode !== TRADING_MODE_UNIFIED ? 'disabled' : mode === undefined ? a.margin_mode : mode === 1 ? 'enabled' : 'disabled',
      margin_balance: assetId === USDC ? usd(acc.collateral) : fmt(acc.ledger.assetMargin.get(assetId) ?? 0n, a.decimals),
      multiplier: '1',
    };
  }

  assetRecords(acc: AccountState): Record<string, unknown>[] {
    const ids = new Set<number>([USDC, ...acc.ledger.assets.keys(), ...acc.ledger.assetMargin.keys()]);
    return [...ids].sort((a, b) => a - b).map((id) => this.assetRecord(acc, id));
  }

  spotEntryRecord(acc: AccountState, assetId: number): Record<string, unknown> {
    const e = acc.ledger.spotEntry.get(assetId) ?? { quote: 0n, size: 0n };
    const d = assetDecimals(assetId);
    // price in USDC with 6 decimals: quote / size
    const avg = e.size === 0n ? 0n : (e.quote * 10n ** BigInt(d)) / e.size;
    return { asset_id: assetId, avg_entry_price: usd(avg), asset_size: fmt(e.size, d) };
  }

  /** Publishes every change since the last flush: book deltas, trades and the account channels. */
  flush(): void {
    const P = this.o.publish;
    const now = this.o.clock.nowMs();
    for (const [market, book] of this.o.books) {
      const d = book.drain();
      if (d.asks.length === 0 && d.bids.length === 0) continue;
      const sim = this.o.sims().get(market);
      if (!sim) continue;
      sim.offset++;
      P(`order_book/${market}`, 'order_book', {
        timestamp: now,
        order_book: { code: 0, asks: d.asks.map(([p, s]) => sim.level(p, s)), bids: d.bids.map(([p, s]) => sim.level(p, s)), offset: sim.offset },
      });
    }
    publishMarketTrades(P, this.marketTrades);
    publishOrders(P, this.dirtyOrders, (o) => this.orderRecord(o));
    publishAccountTrades(P, this.newTrades, this.o.accounts);
    const positionAccounts = new Set([...this.dirtyPositions.keys(), ...this.fundingRound.keys()]);
    for (const account of positionAccounts) {
      const acc = this.o.accounts.get(account);
      if (!acc) continue;
      const positions: Record<string, unknown> = {};
      for (const m of this.dirtyPositions.get(account) ?? []) positions[String(m)] = this.positionRecord(acc, position(acc.ledger, marketById(m)!));
      const round = this.fundingRound.get(account);
      P(`account_all_positions_fe/${account}`, 'account_all_positions_fe', {
        positions,
        bo_positions: {},
        shares: [],
        ...(round ? { last_funding_round: round, last_funding_discount: Object.fromEntries(Object.keys(round).map((k) => [k, '0.000000'])) } : {}),
      });
    }
    for (const account of this.dirtyAssets) {
      const acc = this.o.accounts.get(account);
      if (!acc) continue;
      P(`account_all_assets/${account}`, 'account_all_assets', { assets: Object.fromEntries(this.assetRecords(acc).map((a) => [String(a.asset_id), a])) });
    }
    for (const [account, assets] of this.dirtySpotEntry) {
      const acc = this.o.accounts.get(account);
      if (!acc) continue;
      P(`account_spot_avg_entry_prices/${account}`, 'account_spot_avg_entry_prices', { avg_entry_prices: Object.fromEntries([...assets].map((a) => [String(a), this.spotEntryRecord(acc, a)])) });
    }
    this.clear();
    this.o.afterFlush();
  }

  orderRecord(o: OrderState): Record<string, unknown> {
    return orderRecord(o, this.o.filledQuote(o));
  }

  /** forgets the changes kept so far (published or not) */
  clear(): void {
    this.dirtyOrders.clear();
    this.dirtyPositions.clear();
    this.dirtyAssets.clear();
    this.dirtySpotEntry.clear();
    this.newTrades.clear();
    this.marketTrades.clear();
    this.fundingRound.clear();
  }
}
