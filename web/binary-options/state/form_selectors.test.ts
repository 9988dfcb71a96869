import { describe, expect, it } from 'vitest';
import { balance, order, stateWith } from '../../core/state/testing/fixtures';
import {
  selectBODisplayOrderBook,
  selectBOLimitPrice,
  selectBOMarketTrades,
  selectBOMidCheckAtPrice,
  selectBOOrderBookOrders,
  selectBOOrderDirection,
  selectBOSellableShares,
  selectBOSliderMax,
  selectBOWorstExecutionPrice,
} from './form_selectors';
import { BODirection } from './prices';
import { selectBOFeeSchedule, selectBOTrades } from './selectors';

const M = 1_000_123;
const market = { market_id: M, symbol: 'ETH-UPDOWN-5M-1767225600', taker_fee: '100', is_taker_fee_enabled: true, maker_fee: '0', is_maker_fee_enabled: false, price_decimals: 2, size_decimals: 4 };
const book = { asks: [{ price: 0.45, size: 10 }, { price: 0.5, size: 100 }], bids: [{ price: 0.41, size: 20 }] };

function state(fields: Record<string, unknown>) {
  const base = stateWith({ accountIndex: 7, currentBOMarket: market, orderBook: book, boMarketsStats: { [M]: { market_id: M, best_bid_price: 0.41, best_ask_price: 0.45, mid_price: 0.43 } } } as never);
  return { ...base, ...fields } as typeof base;
}

describe('form selectors over the store', () => {
  it('a sell of Down is a Long order at the complement of its price', () => {
    const s = state({ boSide: 'sell', boDirection: BODirection.Short, boLimitPriceInputValue: '40' });
    expect(selectBOOrderDirection(s)).toBe(BODirection.Long);
    expect(selectBOLimitPrice(s)).toBe(0.6);
  });

  it('a Down buy takes the Up bids at their complement; worst price adds the tolerance', () => {
    const s = state({ boDirection: BODirection.Short, preferences: { ...stateWith({}).preferences, boPriceTolerance: 2 } });
    expect(selectBOOrderBookOrders(s)).toEqual([{ price: 0.59, size: 20 }]);
    expect(selectBOWorstExecutionPrice(s)).toBe(0.61);
  });

  it('sellable shares follow the chosen side; a limit buy sizes from the balance in Simple mode', () => {
    const s = state({
      boDirection: BODirection.Long,
      boOrderType: 'limit',
      boLimitPriceInputValue: '60',
      accountTradingMode: 0,
      accountLimits: { bo_fee_rate: '0.02', bo_maker_fee_rate: '1' },
      accounts: {
        7: {
          boPositions: { [M]: { market_id: M, sign: 1, size: 12.34567, avg_entry_price: 0.4, entry_quote: 4.9 } },
          boActiveOrders: { [M]: [order(M, true, 5, 0.7)] },
          assetBalances: { 3: balance(3, { balance: 100, available_balance: 100, margin_mode: 'disabled', margin_balance: 0, available_margin_balance: 0 }) },
        },
      },
    });
    expect(selectBOSellableShares(s)).toBe(12.3456);
    expect(selectBOSellableShares({ ...s, boDirection: BODirection.Short })).toBe(0);
    // held Up shares cover the resting sell: the whole 100 USD is free at a 2 % fee
    expect(selectBOSliderMax(s)).toBe(163.3986);
  });
});

describe('book, trades, mid checks and fees over the store', () => {
  it('the displayed book follows the chosen side, marks own orders and is kept while nothing it reads changes', () => {
    // a resting Down buy at 55 is an Up ask at 0.45
    const s = state({ boDirection: BODirection.Short, accounts: { 7: { boActiveOrders: { [M]: [order(M, true, 1, 0.45)] } } } });
    const v = selectBODisplayOrderBook(s);
    expect(v.asks.map((r) => r.cents)).toEqual([59]);
    expect(v.bids.map((r) => [r.cents, r.own, Math.round(r.percentage)])).toEqual([[55, true, 9], [50, false, 100]]);
    expect(selectBODisplayOrderBook({ ...s, boPinnedValueInputValue: '12' })).toBe(v);
    expect(selectBODisplayOrderBook(s, { count: 1 }).bids).toHaveLength(1);
  });

  it('a price checked against the mid in the order direction: 0.47 Up is near 0.43, 0.53 Down (0.47 Up) too, 0.49 Up is far', () => {
    const s = state({});
    expect(selectBOMidCheckAtPrice(s, { price: 0.47 }).farFromMid).toBe(false);
    expect(selectBOMidCheckAtPrice(s, { price: 0.49 })).toEqual({ bestPrice: 0.49, midPrice: 0.43, farFromMid: true });
    expect(selectBOMidCheckAtPrice({ ...s, boDirection: BODirection.Short }, { price: 0.53 }).farFromMid).toBe(false);
    expect(selectBOMidCheckAtPrice(s).farFromMid).toBe(true);
  });

  it('public trades of the current market only; the account trades by market', () => {
    const trade = (market_id: number, trade_id: number) => ({ market_id, trade_id, price: 0.5, size: 1 });
    const s = state({ trades: [trade(M, 2), trade(1, 1)], accounts: { 7: { boTrades: { [M]: [trade(M, 3)] } } } });
    expect(selectBOMarketTrades(s).map((t) => t.trade_id)).toEqual([2]);
    expect(selectBOMarketTrades({ ...s, currentBOMarket: null })).toEqual([]);
    expect(selectBOTrades(s)[M].map((t) => t.trade_id)).toEqual([3]);
    expect(selectBOTrades({ ...s, accountIndex: 8 })).toEqual({});
  });

  it('the fee schedule places the account by tier name and multiplier', () => {
    const s = state({
      feeTiers: { bo_tiers: [{ name: 'a', required_volume: '0', fee_rate: '1' }, { name: 'b', required_volume: '10', fee_rate: '0.5' }], staking_tiers: [{ name: 'x', required_qrv_stakes: '5', fee_rate: '0.8' }] },
      accountLimits: { bo_user_tier_name: 'b', bo_fee_rate: '0.4' },
    });
    expect(selectBOFeeSchedule(s)).toMatchObject({ volumeTierIndex: 1, stakingTierIndex: 1 });
  });
});
