import { describe, expect, it } from 'vitest';
import {
  OrderStatus,
  readAccount,
  readCandle,
  readGuildByReferralCodeResult,
  readLiquidation,
  readStockFinancialsResult,
  readFeeTiersResult,
  readGuildResult,
  readOrderList,
  readResultCode,
  readRfqGetResult,
  readTrade,
  readTransactionDetail,
  readWithSchema,
  readWithdrawalDelayResult,
} from './index';

const position = {
  market_id: 1,
  symbol: 'ETH',
  initial_margin_fraction: 500,
  open_order_count: 0,
  pending_order_count: 0,
  position_tied_order_count: 0,
  sign: 1,
  position: '1.5',
  avg_entry_price: '3000.10',
  position_value: '4500.15',
  unrealized_pnl: '0',
  realized_pnl: '0',
  liquidation_price: '0',
  margin_mode: 0,
  margin_set_flag: 0,
  allocated_margin: '0',
  total_discount: '0',
};

const account = {
  code: 200,
  account_type: 0,
  index: 7,
  l1_address: '0xabc',
  available_balance: '100.000001',
  metadata: { color: 'red' },
  positions: [position],
  bo_positions: null,
  assets: [],
  pool_info: { status: 0, daily_returns: [], share_prices: [], strategies: [] },
  shares: [],
  pending_unlocks: null,
  approved_integrators: undefined,
};

describe('record readers', () => {
  it('omits absent optional fields and copies decimals as text', () => {
    const read = readAccount(account);
    expect(read).not.toHaveProperty('message');
    expect(read).not.toHaveProperty('bo_positions');
    expect(read).not.toHaveProperty('pending_unlocks');
    expect(read).not.toHaveProperty('approved_integrators');
    expect(read).not.toHaveProperty('profile');
    expect(read.available_balance).toBe('100.000001');
    expect(read.positions[0].avg_entry_price).toBe('3000.10');
    expect(read.metadata).toEqual({ color: 'red' });
    // a missing unmarked scalar is present as undefined
    expect(read).toHaveProperty('cancel_all_time', undefined);
  });

  it('keeps wire order and drops fields the schema does not list', () => {
    const read = readAccount({ zzz: 1, ...account, name: 'n', code: 200 });
    const keys = Object.keys(read);
    expect(keys.slice(0, 4)).toEqual(['code', 'account_type', 'index', 'l1_address']);
    expect(keys).not.toContain('zzz');
    expect(Object.keys(read.positions[0])).toEqual(Object.keys(position).filter((k) => k !== 'total_funding_paid_out'));
  });

  it.each([
    ['missing', undefined],
    ['null', null],
  ])('throws TypeError for a %s positions array', (_label, value) => {
    expect(() => readAccount({ ...account, positions: value })).toThrow(TypeError);
  });

  it('passes an unknown order status through unchanged', () => {
    const list = readOrderList({ code: 200, orders: [{ order_index: 1, status: 'canceled-by-moon' }] });
    expect(list.orders[0].status).toBe('canceled-by-moon');
    expect(Object.values(OrderStatus)).not.toContain('canceled-by-moon');
  });

  it('reads guild and feeTiers answers, which carry no code', () => {
    const guild = readGuildResult({
      guild_id: 3,
      name: 'g',
      duel_record: { wins: 1, losses: 0, ties: 0, last5: ['w'] },
      members: [{ l1_address: '0x1', role: 'leader', joined_at: 1, duel_opt_in: true, profile: null }],
      competitions: [],
      in_duel: false,
    });
    expect(guild).not.toHaveProperty('code');
    expect(guild).not.toHaveProperty('stats');
    expect(guild.members[0]).not.toHaveProperty('profile');
    expect(guild.duel_record.last5).toEqual(['w']);
    const tiers = readFeeTiersResult({
      user_tiers: [{ name: 'standard', level: 0, maker_fee_ticks: 0, taker_fee_ticks: 200 }],
      bo_tiers: [],
      staking_tiers: [],
    });
    expect(tiers).not.toHaveProperty('code');
    expect(tiers.user_tiers[0]).toMatchObject({ name: 'standard', taker_fee_ticks: 200 });
    expect(readWithdrawalDelayResult({ seconds: 3600, code: 200 })).toEqual({ seconds: 3600 });
  });

  it('keeps a big id next to its text twin and event_info as raw text', () => {
    const body = '{"trade_id":9007199254740993,"trade_id_str":"9007199254740993","price":"1.10"}';
    const trade = readTrade(JSON.parse(body));
    expect(trade.trade_id_str).toBe('9007199254740993');
    expect(trade.price).toBe('1.10');
    const tx = readTransactionDetail({ code: 200, event_info: '{"a":12345678901234567890}' });
    expect(tx.event_info).toBe('{"a":12345678901234567890}');
  });

  it('reads a body holding only code 200 as a ResultCode without message', () => {
    expect(readResultCode({ code: 200 })).toEqual({ code: 200 });
    expect(readResultCode({ code: 21000, message: 'bad' })).toEqual({ code: 21000, message: 'bad' });
  });

  it('gives null and undefined back and reads aliases with the aliased reader', () => {
    expect(readAccount(null)).toBeNull();
    expect(readAccount(undefined)).toBeUndefined();
    const rfq = readRfqGetResult({
      code: 200,
      id: 1,
      metadata: { mark_price: '1', extra: 2 },
      responses: [],
    });
    expect(rfq.metadata).toEqual({
      requested_est_price: undefined,
      requested_max_slippage: undefined,
      requested_slippage: undefined,
      requested_est_fill_fraction: undefined,
      mark_price: '1',
      worst_price: undefined,
    });
  });

  it('reads maps of records value by value', () => {
    const table = { Asset: [{ n: 'symbol' }] };
    const read = readWithSchema(table, [{ n: 'assets', m: 'Asset' }], {
      assets: { a: { symbol: 'USDC', x: 1 }, b: { symbol: 'ETH' } },
    });
    expect(read).toEqual({ assets: { a: { symbol: 'USDC' }, b: { symbol: 'ETH' } } });
  });
});

describe('records with nested parts given in place', () => {
  const riskParameters = {
    market_id: 0,
    total_account_value: '5',
    initial_margin_req: '1',
    maintenance_margin_req: '0.5',
    close_out_margin_req: '0.25',
    total_account_liquidation_threshold: '0.4',
    collateral: '5',
    usdc_collateral_with_funding: '5',
    usdc_portfolio_value: '5',
    total_portfolio_value: '5',
  };
  const risk = { cross_risk_parameters: { ...riskParameters, x: 1 }, isolated_risk_parameters: [{ ...riskParameters, y: 2 }] };
  const liquidation = {
    id: 4,
    market_id: 1,
    type: 'partial',
    trade: { price: '10.5', size: '2', taker_fee: '0', maker_fee: '0', transaction_time: 7, ask_account_id: 1, bid_account_id: 2, extra: 'x' },
    info: { positions: [position], risk_info_before: risk, risk_info_after: risk, mark_prices: { '1': '10.4' }, assets: [], asset_index_prices: {} },
    executed_at: 8,
  };
  const financial = {
    market_id: 9,
    profile: { currency: null, market_cap: '1e9', sector: 'Tech' },
    earnings: { next: null, history: null },
    dividends: { next: { source: 's', ex_date: 'd', amount: '0.2', frequency: null }, history: null, distributions: undefined },
    statements: { annual: null, quarterly: [] },
  };

  it.each([
    [
      'an in-place record keeps only its own fields',
      () => readLiquidation(liquidation).trade,
      { price: '10.5', size: '2', taker_fee: '0', maker_fee: '0', transaction_time: 7, ask_account_id: 1, bid_account_id: 2 },
    ],
    [
      'named records inside an in-place record are read with their readers',
      () => readLiquidation(liquidation).info.risk_info_before,
      { cross_risk_parameters: riskParameters, isolated_risk_parameters: [riskParameters] },
    ],
    [
      'null optional in-place records and arrays are left out, unmarked ones kept',
      () => readStockFinancialsResult({ code: 200, stock_financial: financial, stock_financials: null }),
      {
        code: 200,
        stock_financial: {
          market_id: 9,
          profile: { market_cap: '1e9', sector: 'Tech' },
          earnings: {},
          dividends: { next: { source: 's', ex_date: 'd', amount: '0.2' } },
          statements: { quarterly: [] },
        },
      },
    ],
    ['a null optional nested record is left out', () => readGuildByReferralCodeResult({ code: 200, guild: null }), { code: 200 }],
    [
      'one-letter candle keys differ by case',
      () => readCandle({ t: 1, o: 2, O: 3, c: '4', C: '5', i: 6, x: 7 }),
      { t: 1, o: 2, h: undefined, l: undefined, c: '4', O: 3, H: undefined, L: undefined, C: '5', v: undefined, V: undefined, i: 6 },
    ],
  ])('%s', (_label, read, expected) => {
    expect(read()).toStrictEqual(expected);
  });

  it('fails on a missing array of records inside an in-place record', () => {
    const { assets: _dropped, ...info } = liquidation.info;
    expect(() => readLiquidation({ ...liquidation, info })).toThrow(TypeError);
    expect(readLiquidation(liquidation).info.positions[0]).toEqual(position);
  });
});
