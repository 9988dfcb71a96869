// Small market, asset, token and account records for selector tests.
import type { AppState } from '../slices';
import { createAppStore } from '../store';
import type { AssetMeta, PerpsMarketMeta, SpotMarketMeta, StoredAssetBalance, StoredOrder, StoredPosition, Token } from '../types';

export function perpsMarket(id: number, symbol: string, fields: Partial<PerpsMarketMeta> = {}): PerpsMarketMeta {
  return {
    market_id: id,
    symbol,
    backend_symbol: symbol,
    market_type: 'perp',
    status: 'active',
    base_asset_id: 0,
    quote_asset_id: 3,
    taker_fee: '0.0300',
    maker_fee: '0.0040',
    is_taker_fee_enabled: true,
    is_maker_fee_enabled: true,
    size_decimals: 2,
    price_decimals: 2,
    display_size_decimals: 2,
    display_price_decimals: 2,
    multiplier: '1',
    default_initial_margin_fraction: 1000,
    min_initial_margin_fraction: 500,
    maintenance_margin_fraction: 500,
    closeout_margin_fraction: 250,
    market_flags: 0,
    ...fields,
  } as PerpsMarketMeta;
}

export function spotMarket(id: number, symbol: string, base: number, quote: number, fields: Partial<SpotMarketMeta> = {}): SpotMarketMeta {
  return {
    market_id: id,
    symbol,
    backend_symbol: symbol,
    market_type: 'spot',
    status: 'active',
    base_asset_id: base,
    quote_asset_id: quote,
    taker_fee: '0.0300',
    maker_fee: '0.0040',
    is_taker_fee_enabled: true,
    is_maker_fee_enabled: true,
    size_decimals: 2,
    price_decimals: 4,
    display_size_decimals: 2,
    display_price_decimals: 4,
    multiplier: '1',
    ...fields,
  } as SpotMarketMeta;
}

export function asset(id: number, symbol: string, fields: Partial<AssetMeta> = {}): AssetMeta {
  return {
    asset_id: id,
    symbol,
    backend_symbol: symbol,
    size_decimals: 6,
    price_decimals: 4,
    display_size_decimals: 6,
    display_price_decimals: 4,
    margin_mode: 'enabled',
    loan_to_value: '1',
    liquidation_threshold: '1',
    multiplier: '1',
    ...fields,
  } as unknown as AssetMeta;
}

export function token(symbol: string, fields: Partial<Token> = {}): Token {
  return {
    symbol,
    backend_symbol: symbol,
    name: symbol,
    logo: symbol.toLowerCase(),
    logo_extension: 'png',
    description_key: '',
    gecko_id: '',
    paprika_id: '',
    market: 'PERPS',
    asset_type: 'CRYPTO',
    categories: [],
    is_allowed_mainnet: true,
    is_asset_allowed_mainnet: true,
    default_order_book_group_by: 1,
    ...fields,
  };
}

export function position(marketId: number, signedSize: number, entry: number, fields: Partial<StoredPosition> = {}): StoredPosition {
  return {
    market_id: marketId,
    symbol: '',
    initial_margin_fraction: 1000,
    open_order_count: 0,
    pending_order_count: 0,
    position_tied_order_count: 0,
    sign: signedSize < 0 ? -1 : 1,
    position: Math.abs(signedSize),
    avg_entry_price: entry,
    position_value: '0',
    unrealized_pnl: '0',
    realized_pnl: '0',
    liquidation_price: '0',
    total_funding_paid_out: 0,
    margin_mode: 0,
    margin_set_flag: 0,
    allocated_margin: 0,
    total_discount: 0,
    ...fields,
  } as StoredPosition;
}

export function balance(assetId: number, fields: Partial<StoredAssetBalance> = {}): StoredAssetBalance {
  const b = fields.balance ?? 0;
  const margin = fields.margin_balance ?? 0;
  return {
    symbol: '',
    asset_id: assetId,
    balance: b,
    locked_balance: 0,
    margin_balance: margin,
    available_balance: b,
    available_margin_balance: margin,
    margin_mode: 'enabled',
    multiplier: '1',
    ...fields,
  } as StoredAssetBalance;
}

let orderSeq = 0;
export function order(marketId: number, isAsk: boolean, remaining: number, price: number, fields: Partial<StoredOrder> = {}): StoredOrder {
  orderSeq++;
  return {
    order_id: String(orderSeq),
    order_index: orderSeq,
    market_index: marketId,
    is_ask: isAsk,
    remaining_base_amount: remaining,
    initial_base_amount: remaining,
    price,
    trigger_price: 0,
    type: 'limit',
    trigger_status: 'na',
    status: 'open',
    filled_base_amount: 0,
    filled_quote_amount: 0,
    ...fields,
  } as StoredOrder;
}

/** A state with the given fields over a fresh store's initial state. */
export function stateWith(fields: Partial<AppState>): AppState {
  const store = createAppStore();
  store.setState(fields);
  return store.getState();
}
