import { describe, expect, it } from 'vitest';
import { normaliseMessage } from './normalise';

const run = (msg: Record<string, unknown>) => {
  normaliseMessage(msg);
  return msg;
};

describe('numeric normalisation', () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    [
      'candles: prices and volumes, the second price series only when present',
      { type: 'update/candle', timestamp: '9', candles: [{ t: '60000', o: '1', h: '2', l: '0.5', c: '1.5', v: '3', V: '4.5', i: '77' }] },
      { type: 'update/candle', timestamp: 9, candles: [{ t: 60000, o: 1, h: 2, l: 0.5, c: 1.5, v: 3, V: 4.5, i: 77 }] },
    ],
    [
      'mark-price candles',
      { type: 'subscribed/mark_price_candle', timestamp: 1, candles: [{ t: '1', o: '2', h: '3', l: '1', c: '2', sc: '2.5' }] },
      { type: 'subscribed/mark_price_candle', timestamp: 1, candles: [{ t: 1, o: 2, h: 3, l: 1, c: 2, sc: 2.5 }] },
    ],
    [
      'binary-option statistics: volumes to 2 decimals, the change as a fraction of 4 decimals',
      { type: 'update/bo_market_stats', bo_market_stats: { 40: { lifetime_base_token_volume: '10.005', daily_price_change: '12.34567', best_bid_price: '0.41', status: 'active' } } },
      { type: 'update/bo_market_stats', bo_market_stats: { 40: { lifetime_base_token_volume: 10.01, daily_price_change: 0.1235, best_bid_price: 0.41, status: 'active' } } },
    ],
    [
      'up/down candles',
      { type: 'update/up_down_candle', candles: [{ timestamp: 5, open: '1', high: '2', low: '0.5', close: '1' }] },
      { type: 'update/up_down_candle', candles: [{ timestamp: 5, open: 1, high: 2, low: 0.5, close: 1 }] },
    ],
    [
      'balances: available amounts derived, nothing locked for a margin-disabled asset',
      { type: 'update/account_all_assets', assets: { 2: { balance: '1', locked_balance: '3', margin_balance: '2', margin_mode: 'disabled' } } },
      {
        type: 'update/account_all_assets',
        assets: { 2: { balance: 1, locked_balance: 3, margin_balance: 2, margin_mode: 'disabled', available_balance: 0, available_margin_balance: 2 } },
      },
    ],
    [
      'orders',
      { type: 'update/account_all_orders', orders: { 0: [{ order_id: '1', price: '2.5', trigger_price: '0', filled_base_amount: '0.1', filled_quote_amount: '0.25', initial_base_amount: '1', remaining_base_amount: '0.9' }] } },
      { type: 'update/account_all_orders', orders: { 0: [{ order_id: '1', price: 2.5, trigger_price: 0, filled_base_amount: 0.1, filled_quote_amount: 0.25, initial_base_amount: 1, remaining_base_amount: 0.9 }] } },
    ],
    [
      'position updates: funding rounds as numbers, totals left as sent',
      { type: 'update/account_all_positions_fe', positions: { 0: { position: '1', avg_entry_price: '2', allocated_margin: '0', initial_margin_fraction: '5', total_discount: '7' } }, last_funding_round: { 0: '-0.5' } },
      {
        type: 'update/account_all_positions_fe',
        positions: { 0: { position: 1, avg_entry_price: 2, allocated_margin: 0, initial_margin_fraction: 500, total_discount: '7' } },
        bo_positions: {},
        last_funding_round: { 0: -0.5 },
      },
    ],
    [
      'spot entry prices',
      { type: 'subscribed/account_spot_avg_entry_prices', avg_entry_prices: { 1: { avg_entry_price: '3', asset_size: '4' } } },
      { type: 'subscribed/account_spot_avg_entry_prices', avg_entry_prices: { 1: { avg_entry_price: 3, asset_size: 4 } } },
    ],
    [
      'requests for quote: the amount that is sent',
      { type: 'update/rfq', rfqs: [{ id: 1, quote_amount: '100' }] },
      { type: 'update/rfq', rfqs: [{ id: 1, quote_amount: 100 }] },
    ],
    [
      'pool information',
      { type: 'subscribed/pool_info', pool_info: { operator_fee: '0.1', min_operator_share_rate: '0.05', status: 0 } },
      { type: 'subscribed/pool_info', pool_info: { operator_fee: 0.1, min_operator_share_rate: 0.05, status: 0 } },
    ],
    ['live points', { type: 'update/live_points', total_live_points: '12.5' }, { type: 'update/live_points', total_live_points: 12.5 }],
    [
      'assistant history timestamps',
      { type: 'subscribed/agent', history: [{ question: 'q', answer: 'a', timestamp: '1700000000000' }], pending: { question: 'p', timestamp: '1700000000001' } },
      { type: 'subscribed/agent', history: [{ question: 'q', answer: 'a', timestamp: 1700000000000 }], pending: { question: 'p', timestamp: 1700000000001 } },
    ],
    ['frames of other kinds stay as sent', { type: 'update/something_else', x: '1' }, { type: 'update/something_else', x: '1' }],
  ])('%s', (_name, msg, expected) => {
    expect(run(msg)).toEqual(expected);
  });

  it.each<[string, Record<string, unknown>]>([
    ['a number that overflows', { type: 'update/market_stats', market_stats: { 0: { mark_price: '1e400' } } }],
    ['an empty text for a number', { type: 'update/order_book', order_book: { asks: [{ price: '', size: '1' }], bids: [] } }],
    ['true for a number', { type: 'update/live_points', total_live_points: true }],
    ['a list for a number', { type: 'update/account_all_orders', orders: { 0: [{ price: [5] }] } }],
    ['NaN anywhere (MessagePack carries it)', { type: 'update/something_else', x: { y: [NaN] } }],
    ['a fraction that overflows once scaled', { type: 'subscribed/account_all_positions_fe', positions: { 0: { initial_margin_fraction: 1e307 } } }],
    ['a map of markets with a key that is no id', { type: 'update/market_stats', market_stats: { constructor: { mark_price: '1' } } }],
    ['a record that is a number', { type: 'update/trade_fe', trades: [5] }],
    ['a request for quote under no market id', { type: 'update/rfq', rfqs: [{ id: 1, market_index: '__proto__' }] }],
    ['an up/down candle without its time', { type: 'update/up_down_candle', candles: [{ open: '1' }] }],
    ['a height that is not a number', { type: 'update/height', height: 'x' }],
    ['account transactions that are not a list', { type: 'update/account_tx', txs: 'x' }],
  ])('refuses %s', (_name, msg) => {
    expect(() => normaliseMessage(msg)).toThrow();
  });

  it('refuses a "__proto__" key at any depth', () => {
    expect(() => normaliseMessage(JSON.parse('{"type":"update/x","a":[{"__proto__":{"polluted":1}}]}') as Record<string, unknown>)).toThrow('__proto__');
  });

  it('a malformed message throws, so that the connection drops and reports it', () => {
    expect(() => normaliseMessage({ type: 'update/order_book', channel: 'order_book:0' })).toThrow();
    expect(() => normaliseMessage({ type: 'update/trade_fe', trades: 'x' })).toThrow();
  });
});
