import { describe, expect, it } from 'vitest';
import { perpsMarket, position, order, asset } from '../../../core/state/testing/fixtures';
import { defaultTableFilters } from '../../../core/state';
import type { TransferRecord } from '../../../core/rest';
import { listableColumns, rebuildTableColumns, withRebuiltTable, combinedVisibility, withColumnVisible } from './columns';
import { activeFilterCount, nextSide, orderFilterMarkets, withMarket, withMarketType } from './filters';
import { createTableSelectionStore, isSelecting, pruneSelection, selectionFilters } from '../../../services/tables/selection';
import { MAKER_TAKER_V2_CUTOFF_MS, completion, makerTakerShares } from './strategies';
import { initialTab, visibleTabs } from './tabs';
import { liqPriceWithinCap, positionRows, priceCapsFromOracle, tpSlColumnWidth, type PositionInputs } from './positions';
import { NO_NAMED_SENDERS, transferRows, type AccountNaming } from './transfers';

describe('tabs', () => {
  it.each([
    { selection: 'orders' as const, param: 'funding_history', mobile: false, tab: 'open_orders' },
    { selection: 'positions' as const, param: 'funding_history', mobile: false, tab: 'positions' },
    { selection: null, param: 'funding_history', mobile: false, tab: 'funding_history' },
    { selection: null, param: 'nonsense', mobile: false, tab: 'positions' },
    { selection: null, param: null, mobile: false, tab: 'positions' },
    { selection: null, param: 'strategies', mobile: true, tab: 'positions' },
  ])('selection $selection, tab=$param, mobile $mobile -> $tab', ({ selection, param, mobile, tab }) => {
    expect(initialTab(selection, param, mobile)).toBe(tab);
  });

  it('mobile has no strategies tab; the side button cycles all, bids, asks', () => {
    expect(visibleTabs(true)).not.toContain('strategies');
    expect(visibleTabs(false)).toContain('strategies');
    expect([nextSide('all'), nextSide('bids'), nextSide('asks'), nextSide('junk')]).toEqual(['bids', 'asks', 'all', 'all']);
  });
});

describe('filters', () => {
  it('a market resets the market type to all; a market type other than all clears the market', () => {
    const spotTyped = { ...defaultTableFilters(), marketType: 'spot' };
    expect(withMarket(spotTyped, 5)).toMatchObject({ marketId: 5, marketType: 'all' });
    const withM = withMarket(defaultTableFilters(), 5);
    expect(withMarketType(withM, 'spot')).not.toHaveProperty('marketId');
    expect(withMarketType(withM, 'all')).toMatchObject({ marketId: 5, marketType: 'all' });
    expect(withMarket(withM, undefined)).not.toHaveProperty('marketId');
  });

  it('counts the active rows of a tab panel', () => {
    const f = { ...defaultTableFilters(), marketId: 1, orderType: 'limit', role: 'maker' };
    const off = { aggregateByOrder: false, hideSmallBalances: false };
    expect(activeFilterCount('open_orders', f, off)).toBe(2);
    expect(activeFilterCount('twap', f, off)).toBe(1);
    expect(activeFilterCount('trade_history', f, { ...off, aggregateByOrder: true })).toBe(3);
    expect(activeFilterCount('assets', f, { ...off, hideSmallBalances: true })).toBe(1);
  });

  it('orders the market list: current, with position, with orders, then by volume', () => {
    const ms = [1, 2, 3, 4, 5].map((id) => ({ market_id: id }));
    const stats = { 1: { daily_quote_token_volume: 10 }, 2: { daily_quote_token_volume: 50 }, 5: { daily_quote_token_volume: 1 } };
    expect(orderFilterMarkets(ms, 4, new Set([5]), new Set([3, 5]), stats).map((m) => m.market_id)).toEqual([4, 5, 3, 2, 1]);
  });
});

describe('selection', () => {
  it('is in force only for its own table and the filters it was made under', () => {
    const filters = { ...defaultTableFilters(), side: 'bids' };
    const sel = { table: 'orders' as const, filters: selectionFilters('orders', filters), rowSelection: {} };
    expect(isSelecting(sel, 'orders', filters)).toBe(true);
    expect(isSelecting(sel, 'positions', filters)).toBe(false);
    expect(isSelecting(sel, 'orders', { ...filters, side: 'asks' })).toBe(false);
    expect(isSelecting(sel, 'orders', { ...filters, marketId: 3 })).toBe(false);
    // positions ignore the market filters
    const pos = { table: 'positions' as const, filters: selectionFilters('positions', filters), rowSelection: {} };
    expect(isSelecting(pos, 'positions', { ...filters, marketId: 3 })).toBe(true);
  });

  it('prunes to rows that still exist and keeps the same map when nothing went', () => {
    const rows = { a: true, b: true } as const;
    expect(pruneSelection(rows, new Set(['a', 'b', 'c']))).toBe(rows);
    expect(pruneSelection(rows, new Set(['b']))).toEqual({ b: true });
  });

  it('the store ignores an update that hands back the same map, and clear empties it', () => {
    const store = createTableSelectionStore();
    const states: unknown[] = [];
    store.subscribe((s) => states.push(s));
    store.getState().setSelection({ table: 'orders', filters: {}, rowSelection: { x: true } });
    store.getState().updateRows((current) => current);
    expect(states).toHaveLength(1);
    store.getState().updateRows((current) => ({ ...current, y: true }));
    expect(store.getState().selection.rowSelection).toEqual({ x: true, y: true });
    store.getState().setPositionPreviewOrder([3, 1]);
    store.getState().clear();
    expect(store.getState().selection).toEqual({ table: null, filters: null, rowSelection: {} });
    expect(store.getState().positionPreviewOrder).toEqual([]);
  });
});

describe('column choice', () => {
  const columns = [
    { id: 'select', meta: { locked: true }, header: 'x' },
    { id: 'market', header: 'market' },
    { id: 'size', meta: { label: 'size' }, header: () => null },
    { id: 'nolabel', header: () => null },
    { header: 'no id' },
  ];

  it('lists columns with an id and a label that are not locked', () => {
    expect(listableColumns(columns)).toEqual([
      { id: 'market', label: 'market' },
      { id: 'size', label: 'size' },
    ]);
  });

  it('keeps the stored object when nothing changed; a renamed hidden column comes back visible; gone columns are dropped', () => {
    const listed = listableColumns(columns);
    const stored = { market: { label: 'market', visible: true }, size: { label: 'size', visible: false } };
    expect(rebuildTableColumns(stored, listed)).toBe(stored);
    const all = { positions: stored };
    expect(withRebuiltTable(all, 'positions', listed)).toBe(all);

    const renamed = [{ id: 'market', label: 'market' }, { id: 'sizeCoin', label: 'size' }];
    expect(rebuildTableColumns(stored, renamed)).toEqual({ market: { label: 'market', visible: true }, sizeCoin: { label: 'size', visible: true } });
    // a new label under the same id keeps the user's choice
    expect(rebuildTableColumns(stored, [{ id: 'size', label: 'amount' }])).toEqual({ size: { label: 'amount', visible: false } });
    expect(rebuildTableColumns(undefined, listed)).toEqual({ market: { label: 'market', visible: true }, size: { label: 'size', visible: true } });
  });

  it('the table hides on top of the user; the user cannot show what the table hides; pools ignore the user', () => {
    const user = { a: false, b: true, c: true };
    const computed = { b: false, c: true };
    expect(combinedVisibility(user, computed)).toEqual({ a: false, b: false, c: true });
    expect(combinedVisibility(user, { a: true })).toMatchObject({ a: false });
    expect(combinedVisibility(user, computed, true)).toEqual({ b: false, c: true });
  });

  it('toggling writes a new record only when the value changes', () => {
    const all = { t: { a: { label: 'a', visible: true } } };
    expect(withColumnVisible(all, 't', 'a', true)).toBe(all);
    expect(withColumnVisible(all, 't', 'a', false)).toEqual({ t: { a: { label: 'a', visible: false } } });
  });
});

describe('strategy shares', () => {
  const progress = { status: 'running' as const, totalBaseAmount: 3, filledBaseAmount: 3, filledQuoteAmount: 300, makerBaseAmount: 1, makerBaseAmountV2: 2, takerBaseAmountV2: 1, nextActionAt: null };
  it.each([
    // before the cutoff: engine maker amount over filled, floored; taker = 1 - maker rounded up
    { name: 'just before the cutoff', createdAt: MAKER_TAKER_V2_CUTOFF_MS - 1, p: {}, shares: { maker: 0.3333, taker: 0.6667 } },
    // from the cutoff: exchange amounts over their sum
    { name: 'at the cutoff', createdAt: MAKER_TAKER_V2_CUTOFF_MS, p: {}, shares: { maker: 0.6666, taker: 0.3334 } },
    { name: 'no fills before the cutoff', createdAt: 0, p: { filledBaseAmount: 0 }, shares: null },
    { name: 'no exchange amounts after it', createdAt: MAKER_TAKER_V2_CUTOFF_MS, p: { makerBaseAmountV2: 0, takerBaseAmountV2: 0 }, shares: null },
  ])('$name', ({ createdAt, p, shares }) => {
    expect(makerTakerShares({ createdAt, progress: { ...progress, ...p } })).toEqual(shares);
  });

  it('completion is capped at 1 and absent for a total of 0', () => {
    expect(completion({ filledBaseAmount: 4, totalBaseAmount: 3 })).toBe(1);
    expect(completion({ filledBaseAmount: 1, totalBaseAmount: 4 })).toBe(0.25);
    expect(completion({ filledBaseAmount: 0, totalBaseAmount: 0 })).toBeNull();
  });
});

describe('position rows', () => {
  const eth = perpsMarket(1, 'ETH');
  const gold = perpsMarket(2, 'XAU', { backend_symbol: 'XAU' });
  const base: PositionInputs = {
    positions: {},
    markets: { 1: eth, 2: gold },
    marks: { 1: 110, 2: 2000 },
    mids: { 1: 111, 2: 2010 },
    rwaCoins: new Set(['XAU']),
    liqPrices: { 1: 50 },
    crossAccountValue: 1000,
    activeOrders: {},
    side: 'all',
    currentMarketId: 1,
  };

  it('RWA markets take PnL at the mid price while value stays at mark; cross margin and leverage from the account value', () => {
    const rows = positionRows({ ...base, positions: { 1: position(1, 2, 100), 2: position(2, -1, 2020, { margin_mode: 1, allocated_margin: 300 }) } });
    const [e, g] = rows;
    expect([e.pnlPrice, e.unrealizedPnl, e.sizeUsd, e.margin, e.leverage]).toEqual([110, 20, 220, 22, 0.22]);
    expect([g.pnlPrice, g.unrealizedPnl, g.sizeUsd, g.margin, g.showMarginMode]).toEqual([2010, 10, 2000, 300, true]);
    // isolated leverage: notional / (allocated + PnL at mark) = 2000 / (300 + 20)
    expect(g.leverage).toBeCloseTo(2000 / 320, 9);
    expect(g.isLong).toBe(false);
  });

  it('the side filter keeps longs for bids and shorts for asks', () => {
    const positions = { 1: position(1, 2, 100), 2: position(2, -1, 2020) };
    expect(positionRows({ ...base, positions, side: 'bids' }).map((r) => r.id)).toEqual(['1']);
    expect(positionRows({ ...base, positions, side: 'asks' }).map((r) => r.id)).toEqual(['2']);
  });

  it('finds tied TP/SL orders and sizes the TP/SL column by the fullest row', () => {
    const tp = order(1, true, 0, 0, { type: 'take-profit', trigger_status: 'mark-price', initial_base_amount: 0 });
    const sl = order(1, true, 0, 0, { type: 'stop-loss', trigger_status: 'mark-price', initial_base_amount: 0 });
    const partial = order(2, false, 1, 0, { type: 'take-profit', trigger_status: 'mark-price', initial_base_amount: 1 });
    const rows = positionRows({ ...base, positions: { 1: position(1, 2, 100), 2: position(2, -1, 2020) }, activeOrders: { 1: [tp, sl], 2: [partial] } });
    expect([rows[0].positionTiedTpOrder, rows[0].positionTiedSlOrder]).toEqual([tp, sl]);
    expect([rows[1].positionTiedTpOrder, rows[1].anyTpSl]).toEqual([null, true]);
    expect(tpSlColumnWidth(rows)).toBe(120);
    expect(tpSlColumnWidth(rows.slice(1))).toBe(80);
  });

  it.each([
    { liq: 95, cap: { referencePrice: 100, capBps: 500 }, band: { lower: 95, upper: 105 } },
    { liq: 94.99, cap: { referencePrice: 100, capBps: 500 }, band: null },
    { liq: 1, cap: { referencePrice: 100, capBps: 20_000 }, band: { lower: 0, upper: 300 } },
    { liq: null, cap: { referencePrice: 100, capBps: 500 }, band: null },
    { liq: 100, cap: null, band: null },
  ])('liquidation price $liq within cap $cap', ({ liq, cap, band }) => {
    expect(liqPriceWithinCap(liq, cap)).toEqual(band);
  });

  it('reads the caps from the price-oracle records: the mark side first, only positive caps with a reference', () => {
    const side = (bps: string, ref: string) => ({ price_cap_bps: bps, price_cap_reference_price: ref });
    expect(
      priceCapsFromOracle([
        { symbol: 'ETH', index: side('100', '3000'), mark: side('50', '3100.5') },
        { symbol: 'BTC', index: side('200', '60000'), mark: side('0', '0') },
        { symbol: 'SOL', index: side('0', '150'), mark: side('0', '150') },
        { symbol: 'XAU', index: side('300', '0'), mark: null },
        { symbol: 'NEW', index: null, mark: { price_cap_bps: 'x', price_cap_reference_price: '1' } },
      ]),
    ).toEqual({ ETH: { referencePrice: 3100.5, capBps: 50 }, BTC: { referencePrice: 60000, capBps: 200 } });
  });
});

describe('transfer rows', () => {
  const usdc = asset(3, 'USDC');
  const naming: AccountNaming = {
    mainAccountIndex: 10,
    subAccountNames: { 11: 'Bot' },
    pools: { 50: { name: 'Alpha', staking: false } },
    fundingFeeRebateAccountIndex: 99,
    marketMakerIncentiveAccountIndex: null,
    senders: { ...NO_NAMED_SENDERS, airdrop: ['0xAIR'] },
  };
  const rec = (id: number, type: string, from: number, to: number, fields: Partial<TransferRecord> = {}): TransferRecord => ({
    id, asset_id: 3, amount: '5', fee: '0', timestamp: id, type, from_l1_address: `0x${from}`, to_l1_address: `0x${to}`,
    from_account_index: from, to_account_index: to, from_route: 'perps', to_route: 'perps', tx_hash: 'ab', ...fields,
  });

  it('sorts by id, names accounts and pools, swaps burns in account views and mints in pool views', () => {
    const pages = [[rec(2, 'L2TransferOutflow', 10, 11)], [rec(5, 'L2BurnSharesInflow', 50, 10), rec(3, 'L2SelfTransfer', 10, 10, { from_route: 'spot' })], [rec(4, 'Unknown', 1, 2)]];
    const rows = transferRows(pages, 10, false, { 3: usdc }, 3, naming);
    expect(rows.map((r) => r.id)).toEqual(['5', '3', '2']);
    // a burn seen from the account: the pool is the counterparty on the "to" side
    expect(rows[0]).toMatchObject({ fromName: { key: 'main_account' }, toName: { text: 'Alpha', suffixKey: 'public_pool' }, typeLabel: 'public_pool_burn' });
    expect(rows[1].typeLabel).toEqual({ from: 'spot', to: 'perps' });
    expect(rows[2]).toMatchObject({ fromName: { key: 'main_account' }, toName: { text: 'Bot', suffixKey: 'sub_account' }, typeLabel: 'outgoing_transfer' });

    const pool = transferRows([[rec(7, 'L2MintSharesInflow', 10, 50), rec(8, 'L2TransferInflow', 1, 2)]], 50, true, { 3: usdc }, 3, naming);
    expect(pool).toHaveLength(1);
    expect(pool[0]).toMatchObject({ fromName: { text: 'Alpha' }, toName: { key: 'main_account' } });
  });

  it('names fixed senders: the rebate fund with its own type, configured airdrop senders on inflows only', () => {
    const rows = transferRows(
      [[rec(1, 'L2TransferInflow', 99, 10), rec(2, 'L2TransferInflow', 5, 10, { from_l1_address: '0xair' }), rec(3, 'L2TransferOutflow', 5, 10, { from_l1_address: '0xair' })]],
      10, false, { 3: usdc }, 3, naming,
    );
    expect(rows.map((r) => [r.fromName, r.typeOverride])).toEqual([
      [{ text: '0xair' }, null],
      [{ key: 'airdrop' }, null],
      [{ text: 'Quarvel Rebates Fund' }, 'funding_rate_rebate'],
    ]);
  });
});
