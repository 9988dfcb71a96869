import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { control, getJson, start } from './test_support.ts';
import { MARKETS, candleAt } from './markets.ts';

// Field lists in wire order, as the client's record readers read them.
const PERPS_DETAIL = 'symbol market_id marketSlotId market_type base_asset_id quote_asset_id status taker_fee is_taker_fee_enabled maker_fee is_maker_fee_enabled liquidation_fee min_base_amount min_quote_amount order_quote_limit supported_size_decimals supported_price_decimals supported_quote_decimals created_at multiplier start_timestamp end_timestamp open_interest open_interest_limit open_interest_usd outcome operator_account_index fee_collector_account_index settlement_cap settlement_type settlement_price default_price is_frozen market_deployer size_decimals price_decimals quote_multiplier default_initial_margin_fraction min_initial_margin_fraction maintenance_margin_fraction closeout_margin_fraction mark_price index_price last_trade_price daily_trades_count daily_base_token_volume daily_quote_token_volume daily_price_low daily_price_high daily_price_change daily_chart market_config strategy_index market_flags funding_premium_multiplier funding_clamp_small funding_clamp_big base_interest_rate';
const SPOT_DETAIL = 'symbol market_id marketSlotId market_type base_asset_id quote_asset_id status taker_fee is_taker_fee_enabled maker_fee is_maker_fee_enabled liquidation_fee min_base_amount min_quote_amount order_quote_limit supported_size_decimals supported_price_decimals supported_quote_decimals created_at multiplier start_timestamp end_timestamp open_interest open_interest_limit open_interest_usd outcome operator_account_index fee_collector_account_index settlement_cap settlement_type settlement_price default_price is_frozen market_deployer size_decimals price_decimals last_trade_price daily_trades_count daily_base_token_volume daily_quote_token_volume daily_price_low daily_price_high daily_price_change daily_chart';
const ACCOUNT = 'code account_type index l1_address cancel_all_time total_order_count total_isolated_order_count pending_order_count available_balance status collateral transaction_time account_trading_mode account_index name description can_invite referral_points_percentage can_rfq can_rfq_market_ids agent_enabled created_at metadata instance positions bo_positions assets total_asset_value cross_asset_value cross_initial_margin_requirement cross_maintenance_margin_requirement pool_info shares pending_unlocks approved_integrators';
const ASSET = 'asset_id symbol l1_decimals decimals min_transfer_amount min_withdrawal_amount margin_mode index_price price_decimals l1_address loan_to_value liquidation_threshold liquidation_factor liquidation_fee global_supply_cap user_supply_cap total_supplied multiplier';
const TRADE = 'trade_id trade_id_str tx_hash type market_id market_symbol market_kind size price usd_amount ask_id ask_id_str bid_id bid_id_str ask_client_id ask_client_id_str bid_client_id bid_client_id_str ask_account_id bid_account_id is_maker_ask block_height timestamp taker_fee taker_position_size_before taker_entry_quote_before taker_initial_margin_fraction_before taker_position_sign_changed maker_fee maker_position_size_before maker_entry_quote_before maker_initial_margin_fraction_before maker_position_sign_changed transaction_time ask_account_pnl bid_account_pnl integrator_taker_fee integrator_taker_fee_collector_index integrator_maker_fee integrator_maker_fee_collector_index taker_allocated_margin_usdc_before taker_allocated_margin_usdc_after maker_allocated_margin_usdc_before maker_allocated_margin_usdc_after ask_order_version bid_order_version';
const LIMITS = 'code max_qlp_percentage max_qlp_amount user_tier can_create_public_pool user_tier_name bo_user_tier_name bo_fee_rate bo_maker_fee_rate current_maker_fee_tick current_taker_fee_tick leased_qrv effective_qrv_stakes volume_quota_remaining volume_quota_cap volume_quota_purchase_cap';
const SUMMARY = 'code account_type index l1_address cancel_all_time total_order_count total_isolated_order_count pending_order_count available_balance status collateral transaction_time account_trading_mode';
const SYSTEM = 'code liquidity_pool_index staking_pool_index funding_fee_rebate_account_index market_maker_incentive_account_index fee_collector_account_index liquidity_pool_cooldown_period staking_pool_lockup_period max_integrator_spot_taker_fee max_integrator_spot_maker_fee max_integrator_perps_taker_fee max_integrator_perps_maker_fee';
const keys = (s: string) => s.split(' ');

const ADDRESS = '0x' + 'ab'.repeat(20);

describe('REST', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
    await control(tb, 'POST', '/market/step', { count: 20 });
    await control(tb, 'POST', '/accounts', { l1_address: ADDRESS, index: 1001 });
  });
  afterAll(() => tb.close());

  it('answers the reference records with exact field lists, decimals as text and indexes as numbers', async () => {
    const details = (await getJson(tb, '/api/v1/orderBookDetails')).body;
    expect(details.code).toBe(200);
    expect(details.order_book_details.length).toBeGreaterThanOrEqual(3);
    expect(details.spot_order_book_details).toHaveLength(3);
    for (const d of details.order_book_details) expect(Object.keys(d)).toEqual(keys(PERPS_DETAIL));
    expect(Object.keys(details.spot_order_book_details[0])).toEqual(keys(SPOT_DETAIL));
    const eth = details.order_book_details[0];
    expect(eth).toMatchObject({ market_id: 0, market_type: 'perp', status: 'active', size_decimals: 4, price_decimals: 2 });
    expect(eth.min_base_amount).toMatch(/^\d+\.\d+$/);
    expect(eth.mark_price).toMatch(/^\d+\.\d{2}$/);
    expect(details.spot_order_book_details[0].market_id).toBe(2048);

    const one = (await getJson(tb, '/api/v1/orderBookDetails?market_id=2048')).body;
    expect(one.order_book_details).toEqual([]);
    expect(one.spot_order_book_details[0].symbol).toBe('ETH/USDC');

    const assets = (await getJson(tb, '/api/v1/assetDetails')).body;
    for (const a of assets.asset_details) expect(Object.keys(a)).toEqual(keys(ASSET));
    expect(assets.asset_details.find((a: any) => a.asset_id === 3).symbol).toBe('USDC');

    expect(Object.keys((await getJson(tb, '/api/v1/systemConfig')).body)).toEqual(keys(SYSTEM));
    const tiers = (await getJson(tb, '/api/v1/feeTiers?filter=all')).body;
    expect(Object.keys(tiers)).toEqual(['user_tiers', 'bo_tiers', 'staking_tiers']);
    expect((await getJson(tb, '/api/v1/tokenlist')).body.tokens.length).toBeGreaterThan(0);
    expect((await getJson(tb, '/api/v1/layer1BasicInfo')).body.contract_addresses.map((c: any) => c.name)).toContain('ZkQuarvelContract');
  });

  it('lists hot, new and upcoming tokens, and serves market news by category or base symbol, newest first', async () => {
    const tokens = (await getJson(tb, '/api/v1/tokenlist')).body.tokens as { symbol: string; market: string; categories: string[] }[];
    const categoriesOf = (symbol: string) => tokens.find((t) => t.symbol === symbol && t.market === 'PERPS')?.categories;
    expect(categoriesOf('ETH')).toContain('HOT');
    expect(categoriesOf('SOL')).toContain('NEW');
    expect(tokens.filter((t) => t.categories.includes('UPCOMING')).map((t) => t.symbol)).toEqual(['NEWCO']);

    const eth = (await getJson(tb, '/api/v1/market-news?categories=ETH')).body.market_news_list as { category: string; url: string; created_at: number }[];
    expect(eth.length).toBeGreaterThanOrEqual(3);
    expect(eth.every((n) => n.category === 'Crypto/ETH')).toBe(true);
    expect(eth.some((n) => !/^https?:/.test(n.url))).toBe(true);
    expect(eth.map((n) => n.created_at)).toEqual([...eth.map((n) => n.created_at)].sort((a, b) => b - a));

    const ticker = (await getJson(tb, '/api/v1/market-news?categories=crypto,stocks,etf,fx,commodities')).body.market_news_list as { category: string }[];
    expect(new Set(ticker.map((n) => n.category.split('/')[0].toLowerCase()))).toEqual(new Set(['crypto', 'stocks', 'etf', 'fx', 'commodities']));
    expect((await getJson(tb, '/api/v1/market-news?categories=fx')).body.market_news_list.map((n: { category: string }) => n.category)).toEqual(['FX/EURUSD']);

    const charts = (await getJson(tb, '/api/v1/marketPriceCharts?market_ids=0,1,999')).body.price_charts as { market_id: number; prices: number[] }[];
    expect(charts.map((c) => c.market_id)).toEqual([0, 1]);
    expect(charts[0].prices).toHaveLength(4);
    expect(Math.min(...charts[0].prices)).toBe(charts[0].prices[1]);
  });

  it('finds accounts by index and by L1 address, and answers 400 {code, message} for an address without one', async () => {
    const byIndex = (await getJson(tb, '/api/v1/account?by=index&value=1001')).body;
    expect(byIndex.total).toBe(1);
    expect(Object.keys(byIndex.accounts[0])).toEqual(keys(ACCOUNT));
    expect(byIndex.accounts[0].collateral).toBe('10000.000000');

    const byAddress = (await getJson(tb, `/api/v1/account?by=l1_address&value=${ADDRESS.toUpperCase().replace('0X', '0x')}`)).body;
    expect(byAddress.accounts[0].index).toBe(1001);

    const none = await getJson(tb, `/api/v1/account?by=l1_address&value=0x${'cd'.repeat(20)}`);
    expect(none.status).toBe(400);
    expect(none.body).toEqual({ code: 21100, message: 'account not found' });

    const subs = (await getJson(tb, `/api/v1/accountsByL1Address?l1_address=${ADDRESS}`)).body;
    expect(subs.l1_address).toBe(ADDRESS);
    expect(Object.keys(subs.sub_accounts[0])).toEqual(keys(SUMMARY));
    expect((await getJson(tb, `/api/v1/accountsByL1Address?l1_address=0x${'cd'.repeat(20)}`)).status).toBe(400);

    expect(Object.keys((await getJson(tb, '/api/v1/accountLimits?account_index=1001')).body)).toEqual(keys(LIMITS));
    expect((await getJson(tb, '/api/v1/apikeys?account_index=1001')).body).toEqual({ code: 200, api_keys: [] });
    expect((await getJson(tb, '/api/v1/nextNonce?account_index=1001&api_key_index=4')).body).toEqual({ code: 200, nonce: 0 });
  });

  it.each([
    ['/api/v1/tx?by=hash&value=' + 'ab'.repeat(40), 400, 21500, 'transaction not found'],
    ['/api/v1/account?by=index', 400, 20001, 'invalid param: value is required'],
    ['/api/v1/nextNonce?account_index=9&api_key_index=0', 400, 21100, 'account not found'],
    ['/api/v1/nextNonce?account_index=x&api_key_index=0', 400, 20001, 'invalid param: account_index must be an integer'],
    ['/api/v1/candles?market_id=0&resolution=7m&start_timestamp=0&end_timestamp=1&count_back=1', 400, 22402, undefined],
    ['/api/v1/nothing', 404, 29404, undefined],
  ])('GET %s answers %i with code %i', async (path, status, code, message) => {
    const r = await getJson(tb, path);
    expect(r.status).toBe(status);
    expect(r.body.code).toBe(code);
    if (message) expect(r.body.message).toBe(message);
  });

  it('serves trades with text twins of ids beyond 2^53', async () => {
    const res = await fetch(`${tb.url}/api/v1/trades?market_id=0&sort_by=trade_id&limit=5`);
    const text = await res.text();
    const trade = JSON.parse(text).trades[0];
    expect(Object.keys(trade)).toEqual(keys(TRADE));
    expect(BigInt(trade.trade_id_str)).toBeGreaterThan(2n ** 53n);
    // the numeric id is written with all its digits, so a reader that keeps big integers gets it exactly
    expect(text).toContain(`"trade_id":${trade.trade_id_str},`);
    expect(trade.price).toMatch(/^\d+\.\d{2}$/);
  });

  it('serves the same candles on every run and for overlapping requests', async () => {
    const end = Date.UTC(2026, 0, 2);
    const a = (await getJson(tb, `/api/v1/candles?market_id=1&resolution=1h&start_timestamp=${end - 10 * 3600000}&end_timestamp=${end}&count_back=5`)).body;
    expect(a.r).toBe('1h');
    expect(a.c).toHaveLength(5);
    expect(a.c.map((c: any) => c.t)).toEqual([6, 7, 8, 9, 10].map((k) => end - 10 * 3600000 + k * 3600000));
    expect(Object.keys(a.c[0])).toEqual(['t', 'o', 'h', 'l', 'c', 'v', 'V', 'i']);
    // the history is the seed's curve, scaled to meet the run's starting price
    const curve = (t: Testbed, at: number) => candleAt(MARKETS[1], 1, 3600000, at, t.feed.sims.get(1)!.tape!.scale);
    expect(a.c).toEqual(a.c.map((c: any) => curve(tb, c.t)));
    const other = await start({ seed: 1 });
    try {
      const b = (await getJson(other, `/api/v1/candles?market_id=1&resolution=1h&start_timestamp=${(end - 3 * 3600000) / 1000}&end_timestamp=${end / 1000}&count_back=2`)).body;
      expect(b.c).toEqual(a.c.slice(3).map((c: any) => curve(other, c.t)));
    } finally {
      await other.close();
    }
    const merged = (await getJson(tb, `/api/v1/candles?market_id=1&resolution=1h&start_timestamp=${end - 3600000}&end_timestamp=${end}&count_back=1&merge_mark_price=true`)).body;
    expect(Object.keys(merged.c[0])).toEqual(['t', 'o', 'h', 'l', 'c', 'v', 'V', 'i', 'O', 'H', 'L', 'C']);
    const mark = (await getJson(tb, `/api/v1/markPriceCandles?market_id=1&resolution=1h&start_timestamp=${end - 3600000}&end_timestamp=${end}&count_back=1`)).body;
    expect(Object.keys(mark.c[0])).toEqual(['t', 'o', 'h', 'l', 'c', 'sc']);
    const fundings = (await getJson(tb, `/api/v1/fundings?market_id=1&resolution=1h&start_timestamp=${end - 3600000}&end_timestamp=${end}&count_back=1`)).body;
    expect(Object.keys(fundings.fundings[0])).toEqual(['timestamp', 'value', 'rate', 'direction']);
  });

  it('answers CORS preflights for the client headers and marks every answer', async () => {
    const pre = await fetch(`${tb.url}/api/v1/sendTx`, {
      method: 'OPTIONS',
      headers: { origin: 'http://localhost:1430', 'access-control-request-method': 'POST', 'access-control-request-headers': 'authorization,preferauthserver,x-aws-waf-token' },
    });
    expect(pre.status).toBe(204);
    expect(pre.headers.get('access-control-allow-origin')).toBe('http://localhost:1430');
    const allowed = (pre.headers.get('access-control-allow-headers') ?? '').split(', ');
    expect(allowed).toEqual(expect.arrayContaining(['authorization', 'preferauthserver', 'x-aws-waf-token']));
    expect(pre.headers.get('access-control-allow-methods')).toContain('POST');
    const err = await fetch(`${tb.url}/api/v1/nothing`, { headers: { origin: 'http://localhost:1430' } });
    expect(err.headers.get('access-control-allow-origin')).toBe('http://localhost:1430');
  });

  it('lists pool accounts below an index, highest first, by filter', async () => {
    const operator = '0x' + 'cd'.repeat(20);
    await control(tb, 'POST', '/accounts', { l1_address: operator, index: 2001 });
    for (const [index, type] of [[2002, 2], [2003, 2], [2004, 3], [2005, 4]]) {
      await control(tb, 'POST', '/accounts', { l1_address: operator, index, account_type: type });
    }
    const list = async (query: string) =>
      (await getJson(tb, `/api/v1/publicPoolsMetadata?${query}`)).body.public_pools.map((p: any) => p.account_index);
    // the liquidity pool and the staking pool are there from the start
    expect(await list('index=281474976710655&limit=100&filter=all')).toEqual([281474976710654, 281474976624800, 2005, 2004, 2003, 2002]);
    expect(await list('index=2004&limit=1&filter=all')).toEqual([2003]);
    expect(await list('index=281474976710655&limit=100&filter=stake')).toEqual([281474976624800, 2005]);
    expect(await list('index=281474976710655&limit=100&filter=account_index&account_index=1001')).toEqual([]);
    expect(await list('index=281474976710655&limit=100&filter=account_index&account_index=2001')).toEqual([2005, 2004, 2003, 2002]);
    const pool = (await getJson(tb, '/api/v1/publicPoolsMetadata?index=2003&limit=1')).body.public_pools[0];
    expect(pool).toMatchObject({ account_index: 2002, master_account_index: 2001, account_type: 2, total_asset_value: '10000.000000' });
    expect((await getJson(tb, '/api/v1/publicPoolsMetadata?index=1&limit=1&filter=nope')).status).toBe(400);
    expect((await getJson(tb, '/api/v1/publicPoolsMetadata?limit=1')).status).toBe(400);
  });
});
