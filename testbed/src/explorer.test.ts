import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { Clock } from './clock.ts';
import type { TxRecord } from './exchange.ts';
import { ExplorerService, pubdataOf } from './explorer.ts';
import type { ParsedRequest } from './http.ts';
import type { Testbed } from './server.ts';
import { control, getJson, start, StreamClient } from './test_support.ts';

const get = (path: string, query: [string, string][] = []): ParsedRequest => ({ method: 'GET', path, query, headers: {}, contentType: '', fields: null, json: undefined, body: '' });
const tx = (hash: string, type: number, info: Record<string, unknown>, status = 2): TxRecord => ({ hash, type, info: JSON.stringify(info), status, account_index: 7, executed_at: 1_000 }) as unknown as TxRecord;

describe('public data of account transactions', () => {
  // each kind carries its record under its own key, read from the signed transaction
  const cases: [string, number, Record<string, unknown>, string, string, Record<string, unknown>][] = [
    ['a pool update', 11, { PublicPoolIndex: 40, Status: 1, OperatorFee: 0, MinOperatorShareRate: 0 }, 'L2UpdatePublicPool', 'l2_update_public_pool_pubdata', { public_pool_index: 40, status: 1, operator_fee: 0, min_operator_share_rate: 0 }],
    ['a leverage change', 20, { MarketIndex: 0, InitialMarginFraction: 500, MarginMode: 1 }, 'L2UpdateLeverage', 'l2_update_leverage_pubdata', { account_index: 7, market_index: 0, initial_margin_fraction: 500, margin_mode: 1 }],
    ['margin added', 29, { MarketIndex: 1, USDCAmount: 2_500_000, Direction: 1 }, 'L2UpdateMargin', 'l2_update_margin_pubdata', { account_index: 7, market_index: 1, usdc_amount: '2500000', direction: 1 }],
    ['a trading mode change', 41, { AccountTradingMode: 1 }, 'L2UpdateAccountConfig', 'l2_update_account_config_pubdata', { account_index: 7, account_trading_mode: 1, asset_amounts: [] }],
    ['an asset margin mode', 42, { AssetIndex: 1, AssetMarginMode: 1 }, 'L2UpdateAccountAssetConfig', 'l2_update_account_asset_config_pubdata', { account_index: 7, asset_index: 1, asset_margin_mode: 1 }],
  ];
  // exactly these fields: the page's reader refuses a record with one missing
  it.each(cases)('%s', (_name, type, info, pubdataType, key, fields) => {
    expect(pubdataOf(tx('ab'.repeat(32), type, info))).toEqual({ type: pubdataType, pubdata: { [key]: fields } });
  });

  // the figures only the exchange knows come from the event record it writes on execution
  const figured: [string, number, Record<string, unknown>, Record<string, unknown>, string, string, Record<string, unknown>][] = [
    ['a sub-account', 9, {}, { a: 12 }, 'L2CreateSubAccount', 'l2_create_sub_account_pubdata', { account_index: 7, subAccount_index: 12 }],
    [
      'a pool',
      10,
      { OperatorFee: 100_000, InitialTotalShares: 1_000_000, MinOperatorShareRate: 500 },
      { a: 281474976710600 },
      'L2CreatePublicPool',
      'l2_create_public_pool_pubdata',
      { account_index: 7, public_pool_index: 281474976710600, initial_total_shares: 1_000_000, operator_fee: 100_000, min_operator_share_rate: 500 },
    ],
    ['shares minted', 18, { PublicPoolIndex: 40, ShareAmount: 100_000 }, { u: '100000001' }, 'L2MintShares', 'l2_mint_shares_pubdata', { account_index: 7, public_pool_index: 40, share_amount: 100_000, usdc_amount: '100000001' }],
    [
      "shares burned with the operator's fee",
      19,
      { PublicPoolIndex: 40, ShareAmount: 50_000 },
      { u: '95000000', f: '2500' },
      'BurnedShares',
      'burned_shares_pubdata',
      { account_index: 7, public_pool_index: 40, shares_to_burn: 50_000, shares_to_burn_usdc: '95000000', operator_fee_share_amount: 2_500 },
    ],
    ['QRV staked', 35, { StakingPoolIndex: 50, ShareAmount: 100_000 }, { q: '10005' }, 'L2StakeAssets', 'l2_stake_assets_pubdata', { account_index: 7, staking_pool_index: 50, share_amount: 100_000, qrv_amount: '100.05' }],
    ['QRV unstaked', 36, { StakingPoolIndex: 50, ShareAmount: 40_000 }, { q: '4000' }, 'UnstakeAssets', 'unstake_assets_pubdata', { account_index: 7, staking_pool_index: 50, share_amount: 40_000, qrv_amount: '40.00' }],
  ];
  it.each(figured)('%s', (_name, type, info, event, pubdataType, key, fields) => {
    expect(pubdataOf({ ...tx('ab'.repeat(32), type, info), event_info: JSON.stringify(event) })).toEqual({ type: pubdataType, pubdata: { [key]: fields } });
  });

  it('without the exchange\'s figures (a refusal, an older record) they write no record rather than a partial one', () => {
    for (const [type, event] of [
      [9, '{}'],
      [10, '{"code":21218,"message":"pool creation is disabled"}'],
      [18, '{"u":"1.5"}'],
      [19, '{"u":"95000000"}'],
      [35, ''],
      [36, 'not json'],
    ] as const) {
      expect(pubdataOf({ ...tx('ab'.repeat(32), type, { PublicPoolIndex: 40, StakingPoolIndex: 50, ShareAmount: 1 }), event_info: event }).type).toBe('Empty');
    }
  });

  it('a key change, a resting order, a cancel or a modify writes none', () => {
    for (const type of [8, 15, 16, 17]) expect(pubdataOf(tx('ab'.repeat(32), type, { MarketIndex: 0 })).type).toBe('Empty');
  });
});

describe('explorer service', () => {
  it('seals executed transactions once into blocks; batches of ten go committed, verified, executed with the clock', () => {
    const clock = new Clock();
    const txs: TxRecord[] = [tx('aa'.repeat(32), 12, { ToAccountIndex: 9, AssetIndex: 3, FromRouteType: 0, ToRouteType: 0, Amount: 1500000, USDCFee: 0 }), tx('bb'.repeat(32), 14, {}), tx('cc'.repeat(32), 14, {}, 1)];
    const ex = new ExplorerService(clock, () => txs);
    ex.seal();
    ex.seal();
    const b1 = ex.handle(get('/api/blocks/1'))!.body as any;
    expect(b1.logs.map((l: any) => [l.tx_type, l.pubdata_type])).toEqual([
      ['L2Transfer', 'L2TransferV2'],
      ['L2CreateOrder', 'Empty'],
    ]);
    expect(b1.logs[0].pubdata.l2_transfer_pubdata_v2).toMatchObject({ from_account_index: 7, to_account_index: 9, amount: '1500000' });
    expect((ex.handle(get('/api/blocks/2'))!.body as any).total_transactions).toBe(0);
    expect(ex.handle(get('/api/total'))!.body).toEqual({ accounts: 1, batches: 1, blocks: 2, txs: 2 });

    const status = () => (ex.handle(get('/api/batches/1'))!.body as any).status_changes.map((c: any) => c.batch_status);
    expect(status()).toEqual([]);
    for (const [offset, want] of [
      [10_000, ['committed']],
      [30_000, ['committed', 'verified']],
      [60_000, ['committed', 'verified', 'executed']],
    ] as const) {
      clock.offsetMs = offset;
      expect(status()).toEqual(want);
    }
    const detail = ex.handle(get('/api/batches/1'))!.body as any;
    expect(detail.batch_details.execute_tx_hash).toMatch(/^0x[0-9a-f]{64}$/);
    expect(new ExplorerService(clock, () => []).handle(get('/api/batches/1'))!.status).toBe(404);
    for (let i = 0; i < 9; i++) ex.seal();
    expect((ex.handle(get('/api/batches'))!.body as any[]).map((b) => [b.batch_number, b.batch_size])).toEqual([
      [2, 1],
      [1, 10],
    ]);
  });

  it("a block keeps the perpetual markets' figures of its sealing, as texts in the service's scale", () => {
    let funding = '0.0007';
    const ex = new ExplorerService(new Clock(), () => [], {
      list: () => [],
      assets: () => [],
      positions: () => [],
      marketStats: (id) => (id === 0 ? { mark_price: '3201.50', index_price: '3200.00', current_funding_rate: funding, open_interest: '12.5000' } : undefined),
    });
    ex.seal();
    funding = '-0.0003';
    ex.seal();
    const market0 = (n: number) => ((ex.handle(get(`/api/blocks/${n}`))!.body as any).markets as any[]).find((m) => m.market_index === 0);
    expect(market0(1)).toEqual({ market_index: 0, market_price: '3201.50', index_price: '3200.00', last_funding_rate: '0.0007', open_interest: '12.5000' });
    expect(market0(2).last_funding_rate).toBe('-0.0003');
  });

  it('searches blocks and batches by number and logs by hash', () => {
    const ex = new ExplorerService(new Clock(), () => [tx('dd'.repeat(32), 14, {})]);
    ex.seal();
    expect((ex.handle(get('/api/search', [['q', '1']]))!.body as any[]).map((r) => r.type)).toEqual(['block', 'batch']);
    expect((ex.handle(get('/api/search', [['q', '0x' + 'dd'.repeat(32)]]))!.body as any[]).map((r) => r.type)).toEqual(['log']);
    expect(ex.handle(get('/api/search', [['q', '99']]))!.body).toEqual([]);
    expect(ex.handle(get('/api/logs/' + 'dd'.repeat(32)))!.body).toMatchObject({ batch_number: 1, block_number: 1, tx_type: 'L2CreateOrder' });
    expect(ex.handle(get('/api/v1/status'))).toBeUndefined();
  });
});

describe('explorer accounts, markets and the control\'s logs', () => {
  const A = '0x' + 'ab'.repeat(20);
  const accounts = {
    list: () => [
      { index: 7, l1_address: A, account_type: 0 },
      { index: 9, l1_address: '0x' + '11'.repeat(20), account_type: 0 },
      { index: 12, l1_address: A, account_type: 1 },
    ],
    assets: (i: number) => (i === 7 ? [{ asset_id: 3, symbol: 'USDC', balance: '10.000000', locked_balance: '1.000000', margin_mode: 'enabled' }] : []),
    positions: (i: number) => (i === 7 ? [{ market_id: 0, sign: -1, position: '0.5000', avg_entry_price: '3200.00', unrealized_pnl: '-1.500000' }] : []),
  };
  const injected: Record<string, unknown>[] = [];
  const transfer = tx('aa'.repeat(32), 12, { ToAccountIndex: 9, AssetIndex: 3, FromRouteType: 0, ToRouteType: 0, Amount: 1500000, USDCFee: 0 });
  const order = { ...tx('bb'.repeat(32), 14, { OrderInfo: { MarketIndex: 0, Price: 320000, BaseAmount: 5000, IsAsk: 1 } }), event_info: '{"m":0,"to":{"i":5,"a":7},"mo":{"i":3,"a":101}}' } as TxRecord;
  const ex = new ExplorerService(new Clock(), () => [transfer, order], accounts, () => injected);
  injected.push(
    { hash: '0x' + 'ee'.repeat(32), account_index: 9, pubdata_type: 'L2Transfer', tx_type: 'L2Transfer', time: 2_000, pubdata: { l2_transfer_pubdata: { from_account_index: '***', to_account_index: 9, usdc_amount: '5' } } },
    { account_index: 9, pubdata_type: 'Trade', pubdata: {} },
  );
  ex.seal();

  it('lists the logs naming an account (sent and received), filtered by several types, by index or address', () => {
    const logs = (param: string, types: string[] = []) => (ex.handle(get(`/api/accounts/${param}/logs`, [['limit', '50'], ['offset', '0'], ...types.map((t): [string, string] => ['pub_data_type', t])]))!.body as any[]).map((l) => l.pubdata_type);
    expect(logs('7')).toEqual(['L2TransferV2', 'Trade']);
    expect(logs('9').sort()).toEqual(['L2Transfer', 'L2TransferV2']);
    expect(logs('9', ['L2Transfer', 'Withdraw'])).toEqual(['L2Transfer']);
    expect(logs(A)).toEqual(['L2TransferV2', 'Trade']);
    expect(logs('4242')).toEqual([]);
    expect(ex.handle(get('/api/accounts/7/logs', [['limit', '0'], ['offset', '0']]))!.status).toBe(400);
  });

  it('fills an order that met a resting order as a trade, finds logs by market symbol, and the control\'s log by hash', () => {
    const trade = (ex.handle(get('/api/logs/' + 'bb'.repeat(32)))!.body as any).pubdata.trade_pubdata;
    expect(trade).toMatchObject({ market_index: 0, maker_account_index: 101, taker_account_index: 7, price: '3200.00', size: '0.5000', is_taker_ask: true });
    expect((ex.handle(get('/api/markets/ETH/logs'))!.body as any[]).map((l) => l.hash)).toEqual(['bb'.repeat(32)]);
    expect(ex.handle(get('/api/markets/NOPE/logs'))!.status).toBe(404);
    expect(ex.handle(get('/api/logs/0x' + 'ee'.repeat(32)))!.body).toMatchObject({ block_number: 1, pubdata_type: 'L2Transfer', time: new Date(2_000_000).toISOString() });
  });

  it('answers assets, positions and an address search with the account', () => {
    expect(ex.handle(get('/api/accounts/7/assets'))!.body).toEqual({ assets: { '3': { asset_id: 3, balance: '10.000000', locked_balance: '1.000000', symbol: 'USDC' } } });
    expect(ex.handle(get(`/api/accounts/${A}/positions`))!.body).toEqual({ positions: { '0': { entry_price: '3200.00', market_index: 0, pnl: '-1.500000', side: 'short', size: '0.5000' } } });
    expect(ex.handle(get('/api/accounts/4242/assets'))!.status).toBe(404);
    const found = ex.handle(get('/api/search', [['q', A.toUpperCase().replace('0X', '0x')]]))!.body as any[];
    expect(found.map((r) => r.type)).toEqual(['account']);
    expect(found[0].account_logs).toHaveLength(2);
  });
});

describe('explorer over HTTP', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
  });
  afterAll(() => tb.close());

  it('seal and batch-status controls; the account logs route still answers', async () => {
    // the sealing runs on the exchange clock, stepped here
    await control(tb, 'POST', '/clock', { stepped: true });
    const { body } = await control(tb, 'POST', '/explorer/seal', { count: 3 });
    expect(body.height).toBeGreaterThanOrEqual(3);
    expect((await control(tb, 'POST', '/explorer/batch-status', { batch: 1, status: 'nothing_to_execute' })).status).toBe(200);
    const batch = (await getJson(tb, '/api/batches/1')).body;
    expect(batch.status_changes.map((c: any) => c.batch_status)).toEqual(['committed', 'verified', 'nothing_to_execute']);
    expect((await control(tb, 'POST', '/explorer/batch-status', { batch: 1, status: 'bogus' })).status).toBe(400);
    expect((await control(tb, 'POST', '/explorer/seal', { count: 0 })).status).toBe(400);
    const stopped = (await control(tb, 'POST', '/explorer/run', { running: false })).body.height;
    expect((await control(tb, 'POST', '/clock/step', { ms: 3_000 })).status).toBe(200);
    expect((await getJson(tb, '/api/total')).body.blocks).toBe(stopped);
    expect((await control(tb, 'POST', '/explorer/run', { running: 'no' })).status).toBe(400);
    await control(tb, 'POST', '/explorer/run', { running: true });
    await control(tb, 'POST', '/clock/step', { ms: 1_000 });
    expect((await getJson(tb, '/api/total')).body.blocks).toBeGreaterThan(stopped);
    expect((await getJson(tb, '/api/accounts/5/logs?limit=10&offset=0')).status).toBe(200);
  });

  it.each([
    ['an account\'s logs', '/api/accounts/%zz/logs'],
    ['an account\'s assets', '/api/accounts/%zz/assets'],
    ['an account\'s positions', '/api/accounts/%E0%A4%A/positions'],
    ['a market\'s logs', '/api/markets/%zz/logs'],
  ])('a malformed escape in %s answers 400', async (_name, path) => {
    const { status, body } = await getJson(tb, path);
    expect(status).toBe(400);
    expect(body).toEqual({ code: 20001, message: expect.stringContaining('invalid param') });
  });

  it('the stream\'s height is the newest block', async () => {
    const { body } = await control(tb, 'POST', '/explorer/seal', { count: 5 });
    const c = await StreamClient.open(tb);
    c.send({ type: 'subscribe', channel: 'height' });
    const snap = await c.next((m) => m.type === 'subscribed/height');
    expect(snap.height).toBeGreaterThanOrEqual(body.height);
    const newest = (await getJson(tb, '/api/blocks')).body[0].block_height;
    expect(Math.abs(snap.height - newest)).toBeLessThanOrEqual(1);
    c.close();
  });
});
