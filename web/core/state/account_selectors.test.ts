import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../init/init_common_package';
import {
  MISSING_ASSET_MESSAGE,
  MISSING_MARKET_MESSAGE,
  resetMissingRecordReportsForTests,
  selectAssetBalancesList,
  selectAvailableBalancesToTransfer,
  selectAvailableMarginForMarketOrders,
  selectAvailableOrderMargin,
  selectCanModifyAccountTradingMode,
  selectCrossCollateral,
  selectCrossInitialMarginUsage,
  selectCrossMaintenanceMarginReq,
  selectCrossTotalAccountValue,
  selectLiqPrices,
  selectMarginMode,
  selectMaxLeverageMarketUpdates,
  selectNotEnoughTransferableMargin,
  selectPerpsEquity,
  selectPositionMarginOffset,
  selectPositionsLoading,
  selectRawPositions,
  selectRealizedPnl,
  selectSpotAvailableToTradeLimit,
  selectSpotEquity,
  selectUpdatedLiqPrice,
  selectUpdatedPosition,
} from './account_selectors';
import { EMPTY_MAP } from './selectors';
import type { AppState } from './slices';
import { initCoreForTest } from './testing/core_services';
import { asset, balance, order, perpsMarket, position, spotMarket, stateWith, token } from './testing/fixtures';
import type { AccountEntry, MarketStats } from './types';

let capture: ReturnType<typeof initCoreForTest>;
beforeEach(() => {
  capture = initCoreForTest();
  resetMissingRecordReportsForTests();
});
afterEach(resetCommonPackageForTests);

const captured = () => capture.captureException.mock.calls as unknown as [Error, { tags?: Record<string, unknown> } | undefined][];

const mark = (id: number, price: number): MarketStats => ({ market_id: id, mark_price: price, mid_price: price });

function account(entry: AccountEntry, fields: Partial<AppState> = {}): AppState {
  return stateWith({
    tokens: [token('BTC'), token('ETH'), token('QRV')],
    perpsOrderBookMetas: { 1: perpsMarket(1, 'BTC'), 2: perpsMarket(2, 'ETH', { market_flags: 2 }) },
    spotOrderBookMetas: { 2048: spotMarket(2048, 'QRV/USDC', 2, 3) },
    assetMetas: { 2: asset(2, 'QRV', { loan_to_value: '0.5', liquidation_threshold: '0.6', size_decimals: 2 }), 3: asset(3, 'USDC') },
    assetsStats: { 2: { index_price: 2 }, 3: { index_price: 1 } },
    perpsMarketsStats: { 1: mark(1, 100), 2: mark(2, 50) },
    currentMarketId: 1,
    accountIndex: 7,
    accountTradingMode: 1,
    orderBookMetasLoaded: true,
    accounts: { 7: entry },
    ...fields,
  });
}

describe('loading and accessors', () => {
  it('returns the same empty map while positions load and reports loading', () => {
    const state = account({});
    expect(selectPositionsLoading(state)).toBe(true);
    expect(selectRawPositions(state)).toBe(EMPTY_MAP);
    expect(selectRawPositions(account({}))).toBe(EMPTY_MAP);
    expect(selectCrossTotalAccountValue(state)).toBeNull();
  });

  it('takes the margin mode from the position, else the market default, and Cross on spot', () => {
    const state = account({ positions: { 1: position(1, 0, 0, { margin_mode: 1 }) } });
    expect(selectMarginMode(state, { marketId: 1 })).toBe(1);
    expect(selectMarginMode(state, { marketId: 2 })).toBe(1);
    expect(selectMarginMode(account({ positions: {} }), { marketId: 1 })).toBe(0);
    expect(selectMarginMode(state, { marketId: 2048 })).toBe(0);
  });
});

describe('valuation of a cross account', () => {
  // USDC 1000 margin, QRV 100 margin at index 2 (LTV 0.5, threshold 0.6); long 2 BTC at 100, mark 100
  const entry: AccountEntry = {
    positions: { 1: position(1, 2, 90) },
    activeOrders: {},
    assetBalances: { 3: balance(3, { margin_balance: 1000 }), 2: balance(2, { margin_balance: 100 }) },
  };

  it('sums collateral, value, requirements and liquidation prices', () => {
    const state = account(entry);
    expect(selectCrossCollateral(state)).toBe(1100);
    expect(selectCrossTotalAccountValue(state)).toBe(1120);
    expect(selectCrossMaintenanceMarginReq(state)).toBe(10);
    expect(selectCrossInitialMarginUsage(state)).toBeCloseTo((20 / 1120) * 100, 10);
    // liquidation collateral 1000 + 120 + PnL 20 = 1140 covers a fall to 0: no liquidation price
    expect(selectLiqPrices(state)[1]).toBeUndefined();
    const thin = account({ ...entry, assetBalances: { 3: balance(3, { margin_balance: 50 }) } });
    // 50 + 20 - 10 over 2 x (0.05 - 1)
    expect(selectLiqPrices(thin)[1]).toBeCloseTo(100 + 60 / (2 * (0.05 - 1)), 8);
    expect(selectPerpsEquity(state)).toBe(1020);
    expect(selectSpotEquity(state)).toBe(200);
  });

  it('skips a position in a market the page does not list and reports it once', () => {
    const state = account({ ...entry, positions: { ...entry.positions, 99: position(99, 1, 10) } });
    expect(selectCrossMaintenanceMarginReq(state)).toBe(10);
    expect(selectCrossMaintenanceMarginReq(account({ ...entry, positions: { ...entry.positions, 99: position(99, 2, 10) } }))).toBe(10);
    const reports = captured().filter(([e]) => e.message === MISSING_MARKET_MESSAGE);
    expect(reports).toHaveLength(1);
    expect(reports[0][1]).toEqual({ tags: { source: 'computeTotalMaintenanceMarginReq', market_id: 99 } });
  });

  it('skips a balance of an asset the page does not list and reports it', () => {
    const state = account({ ...entry, assetBalances: { ...entry.assetBalances, 5: balance(5, { margin_balance: 10 }) } });
    expect(selectCrossCollateral(state)).toBe(1100);
    expect(captured().some(([e, c]) => e.message === MISSING_ASSET_MESSAGE && c?.tags?.source === 'computeCrossCollateral')).toBe(true);
  });

  it('lists markets whose cross leverage can rise to the maximum', () => {
    expect(selectMaxLeverageMarketUpdates(account(entry))).toEqual([
      expect.objectContaining({ from: 10, to: 20, marginMode: 0, initialMarginFraction: 500 }),
    ]);
    expect(selectMaxLeverageMarketUpdates(account(entry, { orderBookMetasLoaded: false }))).toHaveLength(0);
  });
});

describe('margin for new orders', () => {
  const entry: AccountEntry = {
    positions: { 1: position(1, 2, 100) },
    activeOrders: { 1: [order(1, false, 1, 90)] },
    assetBalances: { 3: balance(3, { margin_balance: 1000, locked_balance: 5 }) },
  };

  it('reserves the larger side of each market and USDC locked in orders', () => {
    // value 1000, initial requirement 20, bids 9 vs asks -40 -> 9, locked 5
    expect(selectAvailableOrderMargin(account(entry))).toBeCloseTo(1000 - 20 - 9 - 5, 10);
  });

  it('offsets a sell of a cross long of 2 at mark 100 (IMF 1000) by 40 and a buy by 0', () => {
    const state = account({ ...entry, activeOrders: {} });
    expect(selectPositionMarginOffset(state, { direction: 0 })).toBe(40);
    expect(selectPositionMarginOffset(state, { direction: 1 })).toBe(0);
    expect(selectAvailableMarginForMarketOrders(state, { direction: 0 })).toBe(40 + 980);
  });

  it('sells no more spot than available balance and margin', () => {
    const state = account(
      { ...entry, assetBalances: { 3: balance(3, { margin_balance: 1000 }), 2: balance(2, { balance: 3, margin_balance: 1.555 }) } },
      { currentMarketId: 2048 },
    );
    expect(selectSpotAvailableToTradeLimit(state, { direction: 0 })).toBe(4.55);
  });
});

describe('the order in the form', () => {
  const entry: AccountEntry = { positions: { 1: position(1, -3, 100) }, activeOrders: {}, assetBalances: { 3: balance(3, { margin_balance: 1000 }) } };

  it('realises 10 buying 1 at 90 against a short of 3 at 100 and leaves a short of 2', () => {
    const state = account(entry);
    const args = { direction: 1, amount: 1, price: 90 };
    expect(selectRealizedPnl(state, args)).toBe(10);
    expect(selectUpdatedPosition(state, args)).toMatchObject({ sign: -1, position: 2, avg_entry_price: 100 });
    expect(selectUpdatedLiqPrice(state, args)).toBeGreaterThan(100);
  });

  it('leaves a flat position without liquidation price after an exact close', () => {
    const state = account(entry);
    const args = { direction: 1, amount: 3, price: 100 };
    expect(selectUpdatedPosition(state, args)).toMatchObject({ position: 0 });
    expect(selectUpdatedLiqPrice(state, args)).toBeNull();
  });
});

describe('moving funds', () => {
  const reserved: AccountEntry = {
    positions: { 1: position(1, 2, 100) },
    activeOrders: { 1: [order(1, false, 50, 100)] },
    assetBalances: {
      3: balance(3, { margin_balance: 1000, available_margin_balance: 1000 }),
      2: balance(2, { balance: 10, available_balance: 10, margin_mode: 'disabled' }),
    },
  };

  it('refuses Unified to Simple while USDC is locked, allows it from Simple', () => {
    const locked = { ...reserved, assetBalances: { ...reserved.assetBalances, 3: balance(3, { margin_balance: 1000, locked_balance: 1 }) } };
    expect(selectCanModifyAccountTradingMode(account(locked))).toBe(false);
    expect(selectCanModifyAccountTradingMode(account(reserved))).toBe(true);
    expect(selectCanModifyAccountTradingMode(account(locked, { accountTradingMode: 0 }))).toBe(true);
    expect(selectCanModifyAccountTradingMode(account(locked, { accountTradingMode: null }))).toBe(false);
  });

  it('never refuses a non-USDC transfer in Simple mode, and refuses USDC beyond the free margin', () => {
    const simple = account(reserved, { accountTradingMode: 0 });
    expect(selectNotEnoughTransferableMargin(simple, { assetId: 2, amount: 1e9, routeType: 0 })).toBe(false);
    // value 1000 - requirement 20 - orders 500 = 480 free for perps USDC
    expect(selectNotEnoughTransferableMargin(simple, { assetId: 3, amount: 481, routeType: 0 })).toBe(true);
    expect(selectNotEnoughTransferableMargin(simple, { assetId: 3, amount: 480, routeType: 0 })).toBe(false);
    expect(selectNotEnoughTransferableMargin(simple, { assetId: 3, amount: 481, routeType: 1 })).toBe(false);
    expect(selectAvailableBalancesToTransfer(simple)).toEqual({ 2: 10, 3: 480 });
  });

  it.each([
    [0.09, false],
    [0.1, true],
  ])('with hideSmallBalances a QRV balance worth %s USD shows: %s', (usd, shown) => {
    const state = account(
      { positions: {}, activeOrders: {}, assetBalances: { 3: balance(3, { margin_balance: 10 }), 2: balance(2, { balance: usd / 2 }) } },
      { preferences: { ...stateWith({}).preferences, hideSmallBalances: true } },
    );
    expect(selectAssetBalancesList(state).some((row) => row.asset.asset_id === 2)).toBe(shown);
  });
});
