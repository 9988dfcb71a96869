import { ASSETS, MARKETS, OPEN_INTEREST_LIMIT, marketById, type MarketDef, type MarketSim, type SimTrade } from './markets.ts';
import { fmt } from './decimal.ts';
import { marketOverride } from './market_stats.ts';
import { L1_CONTRACTS } from './chain/addresses.ts';
import { ASSET_MARGIN } from './venue/ledger.ts';

/** Exchange records, field for field in wire order: decimals as text, indexes and counts as numbers. */

export const SYSTEM_CONFIG = {
  liquidity_pool_index: 281474976710654,
  staking_pool_index: 281474976624800,
  funding_fee_rebate_account_index: 713888,
  market_maker_incentive_account_index: 723106,
  fee_collector_account_index: 281474976496476,
  liquidity_pool_cooldown_period: 300000,
  staking_pool_lockup_period: 259200000,
  max_integrator_spot_taker_fee: 10000,
  max_integrator_spot_maker_fee: 10000,
  max_integrator_perps_taker_fee: 1000,
  max_integrator_perps_maker_fee: 1000,
};

/** A perpetual market's configuration; trading hours and hidden as set by control. */
export function marketConfig(marketId = -1) {
  const override = marketOverride(marketId);
  return {
    market_margin_mode: 0,
    insurance_fund_account_index: 281474976710655,
    liquidation_mode: 0,
    force_reduce_only: false,
    trading_hours: override.trading_hours ?? marketById(marketId)?.trading_hours ?? '',
    funding_fee_discounts_enabled: false,
    hidden: override.hidden ?? false,
    rfq_enabled: false,
  };
}

function dailyChart(sim: MarketSim): Record<string, number> {
  return { [String(Math.floor(Date.now() / 3600000) * 3600)]: Number(sim.priceText(sim.lastTradePrice)) };
}

export function orderBookDetail(sim: MarketSim, nowMs: number): Record<string, unknown> {
  const m = sim.def;
  const pd = m.price_decimals;
  const stats = sim.stats(nowMs);
  const common: Record<string, unknown> = {
    symbol: m.symbol,
    market_id: m.market_id,
    marketSlotId: m.market_id,
    market_type: m.market_type,
    base_asset_id: m.base_asset_id,
    quote_asset_id: m.quote_asset_id,
    status: marketOverride(m.market_id).status ?? 'active',
    taker_fee: '0.0000',
    is_taker_fee_enabled: true,
    maker_fee: '0.0000',
    is_maker_fee_enabled: true,
    liquidation_fee: '1.0000',
    min_base_amount: m.min_base_amount,
    min_quote_amount: m.min_quote_amount,
    order_quote_limit: '',
    supported_size_decimals: m.size_decimals,
    supported_price_decimals: pd,
    supported_quote_decimals: m.size_decimals + pd,
    created_at: '1735689600000',
    multiplier: '1',
    start_timestamp: 0,
    end_timestamp: 0,
    open_interest: stats.open_interest ?? '0',
    open_interest_limit: OPEN_INTEREST_LIMIT,
    open_interest_usd: '0',
    outcome: 0,
    operator_account_index: 0,
    fee_collector_account_index: SYSTEM_CONFIG.fee_collector_account_index,
    settlement_cap: '0',
    settlement_type: 0,
    settlement_price: '0',
    default_price: '0',
    is_frozen: false,
    market_deployer: 0,
    size_decimals: m.size_decimals,
    price_decimals: pd,
  };
  if (m.market_type === 'perp') {
    Object.assign(common, {
      quote_multiplier: 1,
      default_initial_margin_fraction: m.default_initial_margin_fraction,
      min_initial_margin_fraction: m.min_initial_margin_fraction,
      maintenance_margin_fraction: m.maintenance_margin_fraction,
      closeout_margin_fraction: m.closeout_margin_fraction,
      mark_price: stats.mark_price,
      index_price: stats.index_price,
    });
  }
  Object.assign(common, {
    last_trade_price: Number(stats.last_trade_price),
    daily_trades_count: sim.dailyTrades,
    daily_base_token_volume: stats.daily_base_token_volume,
    daily_quote_token_volume: stats.daily_quote_token_volume,
    daily_price_low: stats.daily_price_low,
    daily_price_high: stats.daily_price_high,
    daily_price_change: stats.daily_price_change,
    daily_chart: dailyChart(sim),
  });
  if (m.market_type === 'perp') {
    Object.assign(common, {
      market_config: marketConfig(m.market_id),
      strategy_index: 0,
      market_flags: 0,
      funding_premium_multiplier: '1.0000',
      funding_clamp_small: '0.0500',
      funding_clamp_big: '4.0000',
      base_interest_rate: '0.0100',
    });
  }
  return common;
}

export function assetDetail(assetId: number): Record<string, unknown> | undefined {
  const a = ASSETS.find((x) => x.asset_id === assetId);
  if (!a) return undefined;
  return {
    asset_id: a.asset_id,
    symbol: a.symbol,
    l1_decimals: a.l1_decimals,
    decimals: a.decimals,
    min_transfer_amount: '1.000000',
    min_withdrawal_amount: '1.000000',
    margin_mode: a.margin_mode,
    index_price: a.index_price.toFixed(a.price_decimals),
    price_decimals: a.price_decimals,
    // the testbed's L1 tokens; ETH is native; the others have no token on the testbed's L1
    l1_address: a.asset_id === 3 ? L1_CONTRACTS.usdc : a.asset_id === 2 ? L1_CONTRACTS.qrv : a.asset_id === 1 ? `0x${'00'.repeat(20)}` : '0x' + a.asset_id.toString(16).padStart(40, '0'),
    loan_to_value: a.symbol === 'USDC' ? '1.0000' : fmt(BigInt(ASSET_MARGIN.ltvBps), 4),
    liquidation_threshold: a.symbol === 'USDC' ? '1.0000' : fmt(BigInt(ASSET_MARGIN.liquidationThresholdBps), 4),
    liquidation_factor: '0.0500',
    liquidation_fee: '0.0100',
    global_supply_cap: `${ASSET_MARGIN.globalSupplyCap}.000000`,
    user_supply_cap: `${ASSET_MARGIN.userSupplyCap}.000000`,
    total_supplied: '0.000000',
    multiplier: '1',
  };
}

/** Token-list categories of the seeded markets: ETH is hot, SOL new. */
const TOKEN_CATEGORIES: Record<string, string[]> = { ETH: ['MAJOR', 'HOT'], BTC: ['MAJOR'], SOL: ['MAJOR', 'NEW'] };

const TOKEN_NAMES: Record<string, string> = { ACME: 'Acme Corporation', QETF: 'Broad Market Index Fund' };

/** Real-world-asset tokens and their categories, on every market type. */
const RWA_CATEGORIES: Record<string, string[]> = { ACME: ['STOCK'], QETF: ['ETF'] };

/** A token listed as coming soon: no market of its own, the page stands it in with a negative id. */
export const UPCOMING_TOKEN = 'NEWCO';

export function tokenList(): Record<string, unknown>[] {
  const entry = (symbol: string, market: 'PERPS' | 'SPOT', categories: string[]) => ({
    symbol,
    name: TOKEN_NAMES[symbol] ?? symbol,
    logo: symbol.toLowerCase(),
    logo_extension: 'svg',
    description_key: symbol.toLowerCase(),
    gecko_id: '',
    paprika_id: '',
    market,
    asset_type: RWA_CATEGORIES[symbol] ? 'RWA' : 'CRYPTO',
    categories: RWA_CATEGORIES[symbol] ?? categories,
    is_allowed_mainnet: true,
    is_asset_allowed_mainnet: true,
    default_order_book_group_by: 1,
  });
  return [
    ...MARKETS.map((m: MarketDef) => {
      const base = m.symbol.split('/')[0];
      return entry(base, m.market_type === 'perp' ? 'PERPS' : 'SPOT', m.market_type === 'perp' ? (TOKEN_CATEGORIES[base] ?? ['MAJOR']) : ['MAJOR']);
    }),
    entry(UPCOMING_TOKEN, 'PERPS', ['UPCOMING']),
  ];
}

export interface MarketNewsRecord {
  id: number;
  title: string;
  source: string;
  url: string;
  sentiment: number;
  /** "<category>/<base symbol>" */
  category: string;
  created_at: number;
}

/**
 * Seeded news, one or more per category and base symbol, dated back from now (seconds). One ETH
 * item carries a link that is not a web address.
 */
export function marketNewsRecords(nowSec: number): MarketNewsRecord[] {
  const items: [string, string, string, number, number][] = [
    ['Crypto/ETH', 'Ether holds above its weekly open', 'https://www.coindesk.example.com/eth-weekly', 1, 5 * 60],
    ['Crypto/ETH', 'Staking queue for ETH shortens', 'https://www.theblock.example.co.uk/eth-staking', 0, 2 * 3600],
    ['Crypto/ETH', 'ETH research note (archive copy)', 'ftp://files.example.org/eth-note.txt', -1, 26 * 3600],
    ['Crypto/BTC', 'Bitcoin miners add hash rate', 'https://news.example.io/btc-hash', 1, 15 * 60],
    ['Crypto/BTC', 'BTC funding turns negative', 'https://www.example.net/btc-funding', -1, 3 * 3600],
    ['Crypto/SOL', 'Solana validators ship an upgrade', 'https://solana.example.org/upgrade', 0, 40 * 60],
    ['Stocks/AAPL', 'Apple supplier guidance raised', 'https://markets.example.com/aapl', 1, 50 * 60],
    ['ETF/SPY', 'Broad index ETF sees inflows', 'https://etf.example.info/spy', 0, 90 * 60],
    ['FX/EURUSD', 'Euro slips against the dollar', 'https://fx.example.biz/eurusd', -1, 4 * 3600],
    ['Commodities/XAU', 'Gold steadies near record', 'https://metals.example.ai/gold', 1, 6 * 3600],
  ];
  return items.map(([category, title, url, sentiment, age], i) => ({
    id: i + 1,
    title,
    source: new URL(url).hostname,
    url,
    sentiment,
    category,
    created_at: nowSec - age,
  }));
}

/** Items whose category or base symbol is one of the requested ones (all when none is). */
export function filterMarketNews(items: readonly MarketNewsRecord[], categories: readonly string[]): MarketNewsRecord[] {
  const wanted = new Set(categories.map((c) => c.trim().toLowerCase()).filter((c) => c !== ''));
  if (wanted.size === 0) return [...items];
  return items.filter((item) => {
    const [kind, base = ''] = item.category.toLowerCase().split('/');
    return wanted.has(kind) || wanted.has(base);
  });
}

/** the premium sub-tiers by staked (or leased) QRV: required QRV, maker and taker ticks, rate limit */
const PREMIUM_SUB_TIERS: readonly (readonly [string, number, number, number])[] = [
  ['1000', 19, 195, 5000],
  ['3000', 18, 190, 6000],
  ['10000', 17, 180, 7000],
  ['30000', 16, 170, 8000],
  ['100000', 15, 160, 12000],
  ['300000', 14, 150, 24000],
  ['500000', 12, 140, 72000],
];

export type UserTierRecord = {
  name: string;
  level: number;
  maker_fee_ticks: number;
  taker_fee_ticks: number;
  required_qrv_stakes: string;
  required_volume: string;
  twap_fee_ticks: number;
  taker_latency_ms: number;
  send_tx_rate_limit: number;
  max_sub_accounts: number;
};

export const FEE_TIERS: { user_tiers: UserTierRecord[]; bo_tiers: { name: string; required_volume: string; fee_rate: string }[]; staking_tiers: { name: string; required_qrv_stakes: string; fee_rate: string }[] } = {
  user_tiers: [
    { name: 'standard', level: 0, maker_fee_ticks: 0, taker_fee_ticks: 0, required_qrv_stakes: '0', required_volume: '0', twap_fee_ticks: 0, taker_latency_ms: 200, send_tx_rate_limit: 40, max_sub_accounts: 4 },
    { name: 'premium', level: 1, maker_fee_ticks: 20, taker_fee_ticks: 200, required_qrv_stakes: '0', required_volume: '0', twap_fee_ticks: 200, taker_latency_ms: 0, send_tx_rate_limit: 4000, max_sub_accounts: 64 },
    // indexes 0 and 1 are the tiers the control sets by number; plus and the premium sub-tiers follow
    { name: 'plus', level: 2, maker_fee_ticks: 10, taker_fee_ticks: 100, required_qrv_stakes: '0', required_volume: '0', twap_fee_ticks: 0, taker_latency_ms: 100, send_tx_rate_limit: 4000, max_sub_accounts: 16 },
    ...PREMIUM_SUB_TIERS.map(([stake, maker, taker, rate], i) => ({
      name: `premium_${i + 1}`,
      level: 1,
      maker_fee_ticks: maker,
      taker_fee_ticks: taker,
      required_qrv_stakes: stake,
      required_volume: '0',
      twap_fee_ticks: 200,
      taker_latency_ms: 0,
      send_tx_rate_limit: rate,
      max_sub_accounts: 64,
    })),
  ],
  bo_tiers: [
    { name: 'bo_1', required_volume: '0', fee_rate: '0.0200' },
    { name: 'bo_2', required_volume: '1000000', fee_rate: '0.0180' },
    { name: 'bo_3', required_volume: '10000000', fee_rate: '0.0150' },
  ],
  staking_tiers: [
    // the exchange lists only the tiers that need a stake; the client adds the no-stake one
    { name: 'stake_1', required_qrv_stakes: '10000', fee_rate: '0.9000' },
    { name: 'stake_2', required_qrv_stakes: '100000', fee_rate: '0.8000' },
    { name: 'stake_3', required_qrv_stakes: '1000000', fee_rate: '0.7000' },
  ],
};

/** The L1 information: the chain and the contracts deployed on the testbed's chain. */
export function layer1Info(l1: { chainId: number; contracts: { name: string; address: string }[] } = { chainId: 1, contracts: defaultL1Contracts() }): Record<string, unknown> {
  return {
    code: 200,
    l1_providers: [{ chainId: l1.chainId, networkId: l1.chainId, latestBlockNumber: 0 }],
    l1_providers_health: true,
    validator_info: [],
    contract_addresses: l1.contracts,
    latest_l1_generic_block: 0,
    latest_l1_governance_block: 0,
    latest_l1_desert_block: 0,
  };
}

function defaultL1Contracts(): { name: string; address: string }[] {
  return [
    { name: 'ZkQuarvelContract', address: L1_CONTRACTS.rollup },
    { name: 'USDCContract', address: L1_CONTRACTS.usdc },
    { name: 'L1CoreMessagingContract', address: L1_CONTRACTS.messaging },
  ];
}

export interface TradeIds {
  /** numeric order indexes of the two sides (may exceed 2^53) */
  ask_id: bigint;
  bid_id: bigint;
  ask_account_id: number;
  bid_account_id: number;
  ask_client_id: bigint;
  bid_client_id: bigint;
}

/** The market fields a trade record names. */
export type TradeMarket = Pick<MarketDef, 'market_id' | 'symbol' | 'market_type' | 'size_decimals' | 'price_decimals'>;

const MARKET_KIND: Record<MarketDef['market_type'], string> = { perp: 'perps', spot: 'spot', bo: 'bo' };

export function tradeRecord(sim: { def: TradeMarket }, t: SimTrade, tradeId: bigint, ids: TradeIds, height: number): Record<string, unknown> {
  const m = sim.def;
  const price = fmt(t.price, m.price_decimals);
  const size = fmt(t.size, m.size_decimals);
  const usd = ((t.price / 10 ** m.price_decimals) * (t.size / 10 ** m.size_decimals)).toFixed(6);
  const num = (v: bigint) => (v <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(v) : v);
  return {
    trade_id: num(tradeId),
    trade_id_str: tradeId.toString(),
    tx_hash: tradeId.toString(16).padStart(80, '0'),
    type: 'trade',
    market_id: m.market_id,
    market_symbol: m.symbol,
    market_kind: MARKET_KIND[m.market_type],
    size,
    price,
    usd_amount: usd,
    ask_id: num(ids.ask_id),
    ask_id_str: ids.ask_id.toString(),
    bid_id: num(ids.bid_id),
    bid_id_str: ids.bid_id.toString(),
    ask_client_id: num(ids.ask_client_id),
    ask_client_id_str: ids.ask_client_id.toString(),
    bid_client_id: num(ids.bid_client_id),
    bid_client_id_str: ids.bid_client_id.toString(),
    ask_account_id: ids.ask_account_id,
    bid_account_id: ids.bid_account_id,
    is_maker_ask: t.is_maker_ask,
    block_height: height,
    timestamp: t.timestamp,
    taker_fee: '0.000000',
    taker_position_size_before: '0',
    taker_entry_quote_before: '0',
    taker_initial_margin_fraction_before: 0,
    taker_position_sign_changed: false,
    maker_fee: '0.000000',
    maker_position_size_before: '0',
    maker_entry_quote_before: '0',
    maker_initial_margin_fraction_before: 0,
    maker_position_sign_changed: false,
    transaction_time: t.timestamp * 1000,
    ask_account_pnl: '0',
    bid_account_pnl: '0',
    integrator_taker_fee: '0',
    integrator_taker_fee_collector_index: 0,
    integrator_maker_fee: '0',
    integrator_maker_fee_collector_index: 0,
    taker_allocated_margin_usdc_before: '0',
    taker_allocated_margin_usdc_after: '0',
    maker_allocated_margin_usdc_before: '0',
    maker_allocated_margin_usdc_after: '0',
    ask_order_version: 0,
    bid_order_version: 0,
  };
}

/**
 * The tier an account trades at: the tier set on its ledger (by index), and for the base premium
 * tier the highest premium sub-tier its staked plus leased QRV (hundredths) reaches.
 */
export function userTierOf(ledgerTier: number, effectiveQrvHundredths: bigint): UserTierRecord {
  const set = FEE_TIERS.user_tiers[ledgerTier] ?? FEE_TIERS.user_tiers[0];
  if (set.name !== 'premium') return set;
  let best = set;
  for (const t of FEE_TIERS.user_tiers) {
    if (t.name.startsWith('premium_') && BigInt(t.required_qrv_stakes) * 100n <= effectiveQrvHundredths && BigInt(t.required_qrv_stakes) >= BigInt(best.required_qrv_stakes)) best = t;
  }
  return best;
}
