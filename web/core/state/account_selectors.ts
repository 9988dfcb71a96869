// The selected account's positions, orders and balances, and what derives from them: PnL,
// collateral, account value, margin requirements and usage, leverage, liquidation prices, the
// margin free for new orders, the amounts that may be moved out and the account after the order
// in the form. Market and asset records are read from the visible (allowed) sets only; a position
// or balance whose record is missing there is skipped and reported once per page life.
import { core } from '../init/init_common_package';
import { floorTo } from './calc/amounts';
import { UNVALUED_ASSET_ID, USDC_ASSET_ID } from './calc/equity';
import { selectCurrentMarketTakerFee } from './fee_selectors';
import {
  CROSS,
  ISOLATED,
  LONG,
  MARGIN_FRACTION_BASE,
  SHORT,
  boLockedBalance,
  isolatedEquity,
  liquidationPrice,
  marginRequirement,
  mergePosition,
  orderMarginOffset,
  orderSideMargins,
  realizedPnl,
  unrealizedPnl,
  updatedLiqCollateral,
  usage,
} from './calc/margin';
import {
  baseBackendSymbol,
  isSpotMarket,
  selectAssetIndexPrices,
  selectAssetMeta,
  selectAssetMetas,
  selectCurrentAssetId,
  selectCurrentMarket,
  selectIsSellOrder,
  selectOrderMarginMarkPrices,
  selectPerpsOrderBookMetas,
  selectPositionsMarkPrices,
  selectPositionsMidPrices,
  selectRwaCoins,
  selectSpotOrderBookMetasByBaseAssetId,
} from './market_selectors';
import { EMPTY_LIST, EMPTY_MAP, argAccountIndex, argMarketId, createAppSelector, override, type SelectorArgs } from './selectors';
import type { AppState } from './slices';
import type { AccountEntry, AssetMeta, IdMap, PerpsMarketMeta, StoredAssetBalance, StoredOrder, StoredPosition } from './types';

export const TRADING_MODE_SIMPLE = 0;
export const TRADING_MODE_UNIFIED = 1;
export const ROUTE_PERPS = 0;

const emptyMap = <V>() => EMPTY_MAP as unknown as IdMap<V>;
const emptyList = <V>() => EMPTY_LIST as unknown as V[];

// ---- reports of missing records --------------------------------------------------------------

export const MISSING_MARKET_MESSAGE = 'Missing perps order book meta for market with open position';
export const MISSING_ASSET_MESSAGE = 'Missing asset meta for asset balance';

const reportedMissing = new Set<string>();

function reportMissing(kind: 'market' | 'asset', source: string, id: number): void {
  const key = `${kind}:${source}:${id}`;
  if (reportedMissing.has(key)) return;
  reportedMissing.add(key);
  const message = kind === 'market' ? MISSING_MARKET_MESSAGE : MISSING_ASSET_MESSAGE;
  core.captureException(new Error(message), { tags: { source, [kind === 'market' ? 'market_id' : 'asset_id']: id } });
}

/** Forgets which missing records were reported (tests). */
export function resetMissingRecordReportsForTests(): void {
  reportedMissing.clear();
}

// ---- accessors -----------------------------------------------------------------------------

const NO_ENTRY: AccountEntry = Object.freeze({});

export const selectAccount = createAppSelector('selectAccount', [(s) => s.accounts, argAccountIndex], (accounts, index) => accounts[index] ?? null);
const entry = (state: AppState, args?: SelectorArgs) => selectAccount(state, args) ?? NO_ENTRY;

export const selectRawPositions = createAppSelector('selectRawPositions', [entry], (e) => e.positions ?? emptyMap<StoredPosition>());
const rawPositionsOrUndefined = (state: AppState, args?: SelectorArgs) => entry(state, args).positions;

function filterMap<V>(map: IdMap<V>, keep: (value: V) => boolean): IdMap<V> {
  const out: IdMap<V> = {};
  for (const [key, value] of Object.entries(map) as [string, V][]) if (keep(value)) out[Number(key)] = value;
  return out;
}

export const selectPositions = createAppSelector('selectPositions', [selectRawPositions], (all) => filterMap(all, (p) => p.position !== 0));
export const selectCrossPositions = createAppSelector('selectCrossPositions', [selectRawPositions], (all) => filterMap(all, (p) => p.margin_mode === CROSS));
export const selectIsolatedPositions = createAppSelector('selectIsolatedPositions', [selectRawPositions], (all) =>
  filterMap(all, (p) => p.margin_mode !== CROSS),
);
export const selectTotalAllocatedMargin = createAppSelector('selectTotalAllocatedMargin', [rawPositionsOrUndefined], (positions) => {
  if (!positions) return null;
  let total = 0;
  for (const p of Object.values(positions)) if (p.margin_mode !== CROSS) total += p.allocated_margin;
  return total;
});
export const selectPosition = createAppSelector('selectPosition', [selectPositions, argMarketId], (all, id) => all[id] ?? null);
export const selectRawPosition = createAppSelector('selectRawPosition', [selectRawPositions, argMarketId], (all, id) => all[id] ?? null);
export const selectCurrentMarketPosition = createAppSelector(
  'selectCurrentMarketPosition',
  [selectRawPositions, (s) => s.currentMarketId],
  (all, id) => all[id] ?? null,
);
export const selectPositionCount = createAppSelector('selectPositionCount', [selectPositions], (all) => Object.keys(all).length);

export const selectRawAssetBalances = createAppSelector('selectRawAssetBalances', [entry], (e) => e.assetBalances);
export const selectAssetBalances = createAppSelector('selectAssetBalances', [selectRawAssetBalances], (b) => b ?? emptyMap<StoredAssetBalance>());
export const selectAssetBalance = createAppSelector('selectAssetBalance', [selectAssetBalances, selectCurrentAssetId], (b, id) => b[id] ?? null);
export const selectSpotAvgEntryPrices = createAppSelector('selectSpotAvgEntryPrices', [entry], (e) => e.spotAvgEntryPrices ?? EMPTY_MAP);

export const selectActiveOrders = createAppSelector('selectActiveOrders', [entry], (e) => e.activeOrders ?? emptyMap<StoredOrder[]>());
export const selectActiveOrdersByMarketId = createAppSelector(
  'selectActiveOrdersByMarketId',
  [selectActiveOrders, argMarketId],
  (all, id) => all[id] ?? emptyList<StoredOrder>(),
);
export const selectCurrentMarketActiveOrders = createAppSelector(
  'selectCurrentMarketActiveOrders',
  [selectActiveOrders, (s) => s.currentMarketId],
  (all, id) => all[id] ?? emptyList<StoredOrder>(),
);
export const selectActiveOrder = createAppSelector(
  'selectActiveOrder',
  [selectActiveOrdersByMarketId, (_s: AppState, a?: SelectorArgs) => a?.orderId],
  (orders, id) => orders.find((o) => o.order_id === id) ?? null,
);
export const selectActiveParentOrders = createAppSelector('selectActiveParentOrders', [selectActiveOrders], (all) => {
  const map: Record<string, StoredOrder> = {};
  for (const list of Object.values(all)) for (const o of list) map[o.order_id] = o;
  return map as Readonly<Record<string, StoredOrder>>;
});
export const selectInactiveOrders = createAppSelector('selectInactiveOrders', [entry], (e) => e.inactiveOrders ?? emptyMap<StoredOrder[]>());
export const selectInactiveOrdersByMarketId = createAppSelector(
  'selectInactiveOrdersByMarketId',
  [selectInactiveOrders, argMarketId],
  (all, id) => all[id] ?? emptyList<StoredOrder>(),
);
export const selectOrderById = createAppSelector(
  'selectOrderById',
  [selectActiveOrdersByMarketId, selectInactiveOrdersByMarketId, (_s: AppState, a?: SelectorArgs) => a?.orderId],
  (active, inactive, id) => active.find((o) => o.order_id === id) ?? inactive.find((o) => o.order_id === id) ?? null,
);
export const selectActiveOrderCount = createAppSelector('selectActiveOrderCount', [selectActiveOrders], (all) =>
  Object.values(all).reduce((n, list) => n + list.length, 0),
);
export const selectActiveTwapsCount = createAppSelector('selectActiveTwapsCount', [selectActiveOrders], (all) =>
  Object.values(all).reduce((n, list) => n + list.filter((o) => o.type === 'twap').length, 0),
);
export const selectTrades = createAppSelector('selectTrades', [entry], (e) => e.trades ?? EMPTY_MAP);
export const selectShares = createAppSelector('selectShares', [entry], (e) => e.shares ?? EMPTY_LIST);
export const selectShareCount = createAppSelector(
  'selectShareCount',
  [selectShares],
  (shares) => shares.filter((s) => s.shares_amount > 0 && s.principal_amount > 0).length,
);
export const selectTotalVolume = createAppSelector('selectTotalVolume', [entry], (e) => e.totalVolume ?? null);
export const selectPublicPoolInfo = createAppSelector('selectPublicPoolInfo', [entry], (e) => e.poolInfo ?? null);
export const selectLivePoints = createAppSelector('selectLivePoints', [entry], (e) => e.livePoints ?? null);

// loading while an account's first snapshot is awaited; without an account nothing is
export const selectPositionsLoading = createAppSelector('selectPositionsLoading', [argAccountIndex, entry], (index, e) => index > 0 && e.positions === undefined);
export const selectAssetBalancesLoading = createAppSelector('selectAssetBalancesLoading', [argAccountIndex, entry], (index, e) => index > 0 && e.assetBalances === undefined);
export const selectActiveOrdersLoading = createAppSelector('selectActiveOrdersLoading', [argAccountIndex, entry], (index, e) => index > 0 && e.activeOrders === undefined);
export const selectInactiveOrdersLoading = createAppSelector('selectInactiveOrdersLoading', [argAccountIndex, entry], (index, e) => index > 0 && e.inactiveOrders === undefined);
export const selectTradesLoading = createAppSelector('selectTradesLoading', [argAccountIndex, entry], (index, e) => index > 0 && e.trades === undefined);

const TP_SL_TYPES = new Set(['stop-loss', 'stop-loss-limit', 'take-profit', 'take-profit-limit']);

export const selectPositionTiedTPandSLOrders = createAppSelector('selectPositionTiedTPandSLOrders', [selectActiveOrdersByMarketId], (orders) =>
  orders.filter((o) => TP_SL_TYPES.has(o.type) && o.trigger_status === 'mark-price'),
);
export const selectPositionTiedSLOrder = createAppSelector(
  'selectPositionTiedSLOrder',
  [selectPositionTiedTPandSLOrders],
  (orders) => orders.find((o) => o.type.startsWith('stop-loss') && o.initial_base_amount === 0) ?? null,
);
export const selectPositionTiedTPOrder = createAppSelector(
  'selectPositionTiedTPOrder',
  [selectPositionTiedTPandSLOrders],
  (orders) => orders.find((o) => o.type.startsWith('take-profit') && o.initial_base_amount === 0) ?? null,
);
export const selectCanModifyMarginMode = createAppSelector(
  'selectCanModifyMarginMode',
  [selectPosition, selectActiveOrdersByMarketId],
  (position, orders) => position === null && orders.length === 0,
);

const selectMarket = createAppSelector('selectAccountMarket', [selectPerpsOrderBookMetas, argMarketId], (all, id) => all[id] ?? null);
const isSpotId = (state: AppState, args?: SelectorArgs) => {
  const id = argMarketId(state, args);
  return state.spotOrderBookMetas[id] !== undefined;
};

/** The market's default margin mode: Cross for flags 0 and 1, Isolated otherwise. */
export function defaultMarginMode(market: Pick<PerpsMarketMeta, 'market_flags'> | null | undefined): number {
  const flags = market?.market_flags ?? 0;
  return flags === 0 || flags === 1 ? CROSS : ISOLATED;
}

export const selectMarginMode = createAppSelector('selectMarginMode', [isSpotId, selectRawPosition, selectMarket], (spot, position, market) => {
  if (spot) return CROSS;
  if (position) return position.margin_mode;
  return defaultMarginMode(market);
});

export function isIsolatedOnlyMarket(market: PerpsMarketMeta | null | undefined): boolean {
  if (!market || isSpotMarket(market)) return false;
  return market.market_config?.market_margin_mode === 1 || market.market_flags === 1 || market.market_flags === 3;
}

export const selectIsMarketIsolatedOnly = createAppSelector('selectIsMarketIsolatedOnly', [selectMarket], isIsolatedOnlyMarket);
export const selectIsCurrentMarketIsolatedOnly = createAppSelector(
  'selectIsCurrentMarketIsolatedOnly',
  [selectPerpsOrderBookMetas, (s) => s.currentMarketId],
  (all, id) => isIsolatedOnlyMarket(all[id]),
);
export const selectIsMarginModeChangeRequired = createAppSelector(
  'selectIsMarginModeChangeRequired',
  [selectIsMarketIsolatedOnly, selectMarginMode, selectPosition],
  (isolatedOnly, mode, position) => isolatedOnly && mode === CROSS && position === null,
);
export const selectCurrentMarketInitialMarginFraction = createAppSelector(
  'selectCurrentMarketInitialMarginFraction',
  [selectCurrentMarketPosition, selectPerpsOrderBookMetas, (s) => s.currentMarketId],
  (position, markets, id) => position?.initial_margin_fraction ?? markets[id]?.default_initial_margin_fraction ?? MARGIN_FRACTION_BASE,
);
export const selectInitialMarginFraction = createAppSelector(
  'selectInitialMarginFraction',
  [selectRawPosition, selectMarket],
  (position, market) => position?.initial_margin_fraction ?? market?.default_initial_margin_fraction ?? 0,
);
export const selectMarketsInitialMarginFraction = createAppSelector(
  'selectMarketsInitialMarginFraction',
  [selectPerpsOrderBookMetas, rawPositionsOrUndefined],
  (markets, positions) => {
    if (!positions) return null;
    const map: IdMap<number> = {};
    for (const market of Object.values(markets)) {
      map[market.market_id] = positions[market.market_id]?.initial_margin_fraction ?? market.default_initial_margin_fraction ?? 0;
    }
    return map;
  },
);

export interface LeverageUpdate {
  market: PerpsMarketMeta;
  from: number;
  to: number;
  marginMode: number;
  initialMarginFraction: number;
}

/** Markets with a position or orders whose cross leverage is below the market's maximum. */
export const selectMaxLeverageMarketUpdates = createAppSelector(
  'selectMaxLeverageMarketUpdates',
  [rawPositionsOrUndefined, (s, a) => entry(s, a).activeOrders, selectPerpsOrderBookMetas, (s) => s.orderBookMetasLoaded],
  (positions, orders, markets, loaded) => {
    if (!positions || !orders || !loaded) return emptyList<LeverageUpdate>();
    const ids = new Set<number>();
    for (const p of Object.values(positions)) if (p.position !== 0) ids.add(p.market_id);
    for (const [id, list] of Object.entries(orders)) if (list.length > 0) ids.add(Number(id));
    const updates: LeverageUpdate[] = [];
    for (const id of [...ids].sort((a, b) => a - b)) {
      const market = markets[id];
      if (!market || isSpotMarket(market)) continue;
      const position = positions[id];
      const mode = position ? position.margin_mode : defaultMarginMode(market);
      const imf = position?.initial_margin_fraction ?? market.default_initial_margin_fraction;
      const min = market.min_initial_margin_fraction;
      if (mode !== CROSS || !(imf > min) || !(min > 0)) continue;
      updates.push({ market, from: MARGIN_FRACTION_BASE / imf, to: MARGIN_FRACTION_BASE / min, marginMode: mode, initialMarginFraction: min });
    }
    return updates;
  },
);

// ---- valuation -----------------------------------------------------------------------------

function sumPnl(positions: IdMap<StoredPosition> | undefined, prices: IdMap<number>, keep: (p: StoredPosition) => boolean): number | null {
  if (!positions) return null;
  let total = 0;
  for (const p of Object.values(positions)) {
    if (!keep(p)) continue;
    const price = prices[p.market_id];
    if (price !== undefined) total += unrealizedPnl(p, price);
  }
  return total;
}

export const selectCrossUnrealizedPnl = createAppSelector(
  'selectCrossUnrealizedPnl',
  [rawPositionsOrUndefined, selectPositionsMarkPrices],
  (positions, marks) => sumPnl(positions, marks, (p) => p.margin_mode === CROSS),
);
export const selectTotalUnrealizedPnl = createAppSelector(
  'selectTotalUnrealizedPnl',
  [rawPositionsOrUndefined, selectPositionsMarkPrices],
  (positions, marks) => sumPnl(positions, marks, () => true),
);

/** Mark prices, with the mid price for markets whose base token is a real-world asset. */
const selectDisplayPnlPrices = createAppSelector(
  'selectDisplayPnlPrices',
  [selectPositionsMarkPrices, selectPositionsMidPrices, selectPerpsOrderBookMetas, selectRwaCoins],
  (marks, mids, markets, rwa) => {
    const prices: IdMap<number> = { ...marks };
    for (const [id, mid] of Object.entries(mids) as [string, number][]) {
      const market = markets[Number(id)];
      if (market && rwa.has(baseBackendSymbol(market)) && mid) prices[Number(id)] = mid;
    }
    return prices;
  },
);
export const selectDisplayTotalUnrealizedPnl = createAppSelector(
  'selectDisplayTotalUnrealizedPnl',
  [rawPositionsOrUndefined, selectDisplayPnlPrices],
  (positions, prices) => sumPnl(positions, prices, () => true),
);
export const selectPositionPnlPrice = createAppSelector(
  'selectPositionPnlPrice',
  [selectMarket, (s) => s.perpsMarketsStats, argMarketId, selectRwaCoins],
  (market, stats, id, rwa) => {
    const entryStats = stats[id];
    if (market && rwa.has(baseBackendSymbol(market)) && entryStats?.mid_price) return entryStats.mid_price;
    return entryStats?.mark_price ?? 0;
  },
);
export const selectStrategiesUnrealizedPnl = createAppSelector(
  'selectStrategiesUnrealizedPnl',
  [rawPositionsOrUndefined, selectPositionsMarkPrices, selectPerpsOrderBookMetas],
  (positions, marks, markets) => {
    const map: IdMap<number> = {};
    for (const p of Object.values(positions ?? {})) {
      const index = markets[p.market_id]?.strategy_index;
      const price = marks[p.market_id];
      if (index === undefined || price === undefined) continue;
      map[index] = (map[index] ?? 0) + unrealizedPnl(p, price);
    }
    return map;
  },
);

function collateral(
  balances: IdMap<StoredAssetBalance> | undefined,
  assets: IdMap<AssetMeta>,
  prices: IdMap<number>,
  field: 'liquidation_threshold' | 'loan_to_value',
  source: string,
): number | null {
  if (!balances) return null;
  let total = 0;
  for (const b of Object.values(balances)) {
    const asset = assets[b.asset_id];
    if (!asset) {
      reportMissing('asset', source, b.asset_id);
      continue;
    }
    total += b.margin_balance * (prices[b.asset_id] ?? 0) * Number(asset[field] ?? 0);
  }
  return total;
}

export const selectLiqCollateral = createAppSelector(
  'selectLiqCollateral',
  [selectRawAssetBalances, selectAssetMetas, selectAssetIndexPrices],
  (balances, assets, prices) => collateral(balances, assets, prices, 'liquidation_threshold', 'computeLiqCollateral'),
);
export const selectCrossCollateral = createAppSelector(
  'selectCrossCollateral',
  [selectRawAssetBalances, selectAssetMetas, selectAssetIndexPrices],
  (balances, assets, prices) => collateral(balances, assets, prices, 'loan_to_value', 'computeCrossCollateral'),
);
export const selectTotalAccountLiquidationValue = createAppSelector(
  'selectTotalAccountLiquidationValue',
  [selectLiqCollateral, selectCrossUnrealizedPnl],
  (c, pnl) => (c === null || pnl === null ? null : c + pnl),
);
export const selectCrossTotalAccountValue = createAppSelector(
  'selectCrossTotalAccountValue',
  [selectCrossCollateral, selectCrossUnrealizedPnl],
  (c, pnl) => (c === null || pnl === null ? null : floorTo(c + pnl, 2)),
);
export const selectCrossInitialMarginReq = createAppSelector(
  'selectCrossInitialMarginReq',
  [rawPositionsOrUndefined, selectPositionsMarkPrices],
  (positions, marks) => {
    if (!positions) return null;
    let total = 0;
    for (const p of Object.values(positions)) {
      const mark = marks[p.market_id];
      if (p.margin_mode === CROSS && mark !== undefined) total += marginRequirement(p.position, mark, p.initial_margin_fraction);
    }
    return total;
  },
);

function maintenanceRequirement(positions: Iterable<StoredPosition>, markets: IdMap<PerpsMarketMeta>, marks: IdMap<number>, source: string): number {
  let total = 0;
  for (const p of positions) {
    if (p.position === 0 || p.margin_mode !== CROSS) continue;
    const market = markets[p.market_id];
    if (!market) {
      reportMissing('market', source, p.market_id);
      continue;
    }
    const mark = marks[p.market_id];
    if (mark !== undefined) total += marginRequirement(p.position, mark, market.maintenance_margin_fraction);
  }
  return total;
}

export const selectCrossMaintenanceMarginReq = createAppSelector(
  'selectCrossMaintenanceMarginReq',
  [rawPositionsOrUndefined, selectPerpsOrderBookMetas, selectPositionsMarkPrices],
  (positions, markets, marks) => (positions ? maintenanceRequirement(Object.values(positions), markets, marks, 'computeTotalMaintenanceMarginReq') : null),
);
export const selectCrossLeverage = createAppSelector(
  'selectCrossLeverage',
  [rawPositionsOrUndefined, selectPositionsMarkPrices, selectCrossTotalAccountValue],
  (positions, marks, value) => {
    if (!positions || !value) return null;
    let notional = 0;
    for (const p of Object.values(positions)) if (p.margin_mode === CROSS && marks[p.market_id] !== undefined) notional += p.position * marks[p.market_id];
    return notional / value;
  },
);
export const selectCrossInitialMarginUsage = createAppSelector('selectCrossInitialMarginUsage', [selectCrossTotalAccountValue, selectCrossInitialMarginReq], usage);
export const selectCrossMaintenanceMarginUsage = createAppSelector(
  'selectCrossMaintenanceMarginUsage',
  [selectTotalAccountLiquidationValue, selectCrossMaintenanceMarginReq],
  usage,
);

/** Sum of (balance + margin balance, the latter not for USDC) x index price (0 when unknown); asset 42 never counts. */
export function spotEquity(balances: Iterable<Pick<StoredAssetBalance, 'asset_id' | 'balance' | 'margin_balance'>>, prices: IdMap<number>): number {
  let total = 0;
  for (const b of balances) {
    if (b.asset_id === UNVALUED_ASSET_ID) continue;
    const held = b.balance + (b.asset_id === USDC_ASSET_ID ? 0 : b.margin_balance);
    total += held * (prices[b.asset_id] ?? 0);
  }
  return total;
}

export const selectSpotEquity = createAppSelector('selectSpotEquity', [selectRawAssetBalances, selectAssetIndexPrices], (balances, prices) =>
  balances ? spotEquity(Object.values(balances), prices) : null,
);
export const selectPerpsEquity = createAppSelector(
  'selectPerpsEquity',
  [selectTotalAllocatedMargin, selectRawAssetBalances, selectTotalUnrealizedPnl],
  (allocated, balances, pnl) => {
    if (allocated === null || !balances || pnl === null) return null;
    return floorTo(allocated + (balances[USDC_ASSET_ID]?.margin_balance ?? 0) + pnl, 2);
  },
);
export const selectTradingEquity = createAppSelector('selectTradingEquity', [selectPerpsEquity, selectSpotEquity], (perps, spot) =>
  perps === null || spot === null ? null : perps + spot,
);

// ---- liquidation prices --------------------------------------------------------------------

export function positionsLiqPrices(
  positions: Iterable<StoredPosition>,
  markets: IdMap<PerpsMarketMeta>,
  marks: IdMap<number>,
  crossCollateral: number | null,
  crossRequirement: number | null,
): IdMap<number> {
  const map: IdMap<number> = {};
  for (const p of positions) {
    if (p.position === 0) continue;
    const market = markets[p.market_id];
    if (!market) {
      reportMissing('market', 'computePositionsLiqPrices', p.market_id);
      continue;
    }
    const mark = marks[p.market_id];
    if (mark === undefined) continue;
    const mmf = market.maintenance_margin_fraction;
    let price: number | null;
    if (p.margin_mode === CROSS) {
      if (crossCollateral === null || crossRequirement === null) continue;
      price = liquidationPrice(p, mark, crossCollateral, crossRequirement, mmf);
    } else {
      price = liquidationPrice(p, mark, isolatedEquity(p, mark), marginRequirement(p.position, mark, mmf), mmf);
    }
    if (price !== null) map[p.market_id] = price;
  }
  return map;
}

export const selectLiqPrices = createAppSelector(
  'selectLiqPrices',
  [rawPositionsOrUndefined, selectPerpsOrderBookMetas, selectPositionsMarkPrices, selectTotalAccountLiquidationValue, selectCrossMaintenanceMarginReq],
  (positions, markets, marks, c, r) => (positions ? positionsLiqPrices(Object.values(positions), markets, marks, c, r) : emptyMap<number>()),
);
export const selectLiqPrice = createAppSelector('selectLiqPrice', [selectLiqPrices, argMarketId], (prices, id) => prices[id] ?? null);

const STOP_LOSS_TYPES: ReadonlySet<string> = new Set(['stop-loss', 'stop-loss-limit']);

/**
 * Whether some active stop-loss order that closes a position would trigger only beyond that
 * position's liquidation price: a sell below it (long), a buy above it (short).
 */
export function hasStopLossWorseThanLiq(activeOrders: IdMap<StoredOrder[]>, positions: IdMap<StoredPosition>, liqPrices: IdMap<number>): boolean {
  for (const [id, liq] of Object.entries(liqPrices)) {
    const p = positions[Number(id)];
    if (!p || p.position === 0) continue;
    const closingAsk = p.sign === LONG;
    for (const o of activeOrders[Number(id)] ?? []) {
      if (!STOP_LOSS_TYPES.has(o.type) || o.is_ask !== closingAsk || !(o.trigger_price > 0)) continue;
      if (closingAsk ? o.trigger_price < liq : o.trigger_price > liq) return true;
    }
  }
  return false;
}

export const selectHasSLOrderWorseThanLiqPrice = createAppSelector(
  'selectHasSLOrderWorseThanLiqPrice',
  [selectActiveOrders, selectRawPositions, selectLiqPrices],
  hasStopLossWorseThanLiq,
);

// ---- margin reserved by orders ---------------------------------------------------------------

export const selectBoLockedBalance = createAppSelector(
  'selectBoLockedBalance',
  [(s, a) => entry(s, a).boActiveOrders, (s, a) => entry(s, a).boPositions],
  (orders, positions) => boLockedBalance(orders ?? {}, positions ?? {}),
);

export const selectAvailableOrderMargin = createAppSelector(
  'selectAvailableOrderMargin',
  [
    selectCrossTotalAccountValue,
    selectCrossInitialMarginReq,
    selectBoLockedBalance,
    rawPositionsOrUndefined,
    selectRawAssetBalances,
    (s, a) => entry(s, a).activeOrders,
    selectPerpsOrderBookMetas,
    selectOrderMarginMarkPrices,
  ],
  (value, requirement, boLocked, positions, balances, orders, markets, marks) => {
    if (value === null || requirement === null || !positions || !balances) return null;
    const ids = new Set<number>();
    for (const p of Object.values(positions)) if (p.position !== 0) ids.add(p.market_id);
    for (const [id, list] of Object.entries(orders ?? {})) if (list.length > 0) ids.add(Number(id));
    let reserved = 0;
    for (const id of ids) {
      const market = markets[id];
      if (!market || isSpotMarket(market)) continue;
      const position = positions[id];
      const fraction = (position?.initial_margin_fraction ?? market.default_initial_margin_fraction) / MARGIN_FRACTION_BASE;
      const { same, opposite } = orderSideMargins(position, fraction, marks[id] ?? 0, orders?.[id] ?? []);
      reserved += Math.max(same, opposite);
    }
    const usdc = balances[USDC_ASSET_ID];
    const usdcEnabled = usdc?.margin_mode === 'enabled';
    return value - requirement - reserved - (usdcEnabled ? usdc.locked_balance : 0) - (usdcEnabled ? boLocked : 0);
  },
);
export const selectHasMarginReservedByActiveOrders = createAppSelector(
  'selectHasMarginReservedByActiveOrders',
  [selectCrossTotalAccountValue, selectCrossInitialMarginReq, selectAvailableOrderMargin],
  (value, requirement, available) => value !== null && requirement !== null && available !== null && value - requirement > available,
);

// ---- margin available to a new order in the current market -----------------------------------

const currentMarketMeta = (state: AppState) => selectPerpsOrderBookMetas(state)[state.currentMarketId];
const currentMark = (state: AppState) => state.perpsMarketsStats[state.currentMarketId]?.mark_price;

function offset(withOrders: boolean) {
  return (
    market: ReturnType<typeof currentMarketMeta>,
    spot: boolean,
    position: StoredPosition | null,
    orders: readonly StoredOrder[],
    imf: number,
    mark: number | undefined,
    isSell: boolean,
  ): number => {
    if (spot || !market) return 0;
    const hasPosition = !!position && position.position !== 0;
    if (!hasPosition && orders.length === 0) return 0;
    const value = orderMarginOffset(hasPosition ? position : undefined, imf / MARGIN_FRACTION_BASE, mark ?? 0, withOrders ? orders : [], isSell);
    return floorTo(value, 2);
  };
}

const offsetInputs = [
  currentMarketMeta,
  (s: AppState) => selectCurrentMarket(s)?.market_type === 'spot',
  selectCurrentMarketPosition,
  selectCurrentMarketActiveOrders,
  selectCurrentMarketInitialMarginFraction,
  currentMark,
  selectIsSellOrder,
] as const;

export const selectPositionOrderMarginOffset = createAppSelector('selectPositionOrderMarginOffset', offsetInputs, offset(true));
export const selectPositionMarginOffset = createAppSelector('selectPositionMarginOffset', offsetInputs, offset(false));

const currentIsIsolated = (state: AppState) => selectMarginMode(state, { marketId: state.currentMarketId }) === ISOLATED;

export const selectAvailableMarginForLimitOrders = createAppSelector(
  'selectAvailableMarginForLimitOrders',
  [selectAvailableOrderMargin, selectPositionOrderMarginOffset, selectRawAssetBalances, currentIsIsolated],
  (available, off, balances, isolated) => {
    if (available === null || !balances) return null;
    const free = isolated ? Math.min(available, balances[USDC_ASSET_ID]?.available_margin_balance ?? 0) : available;
    return floorTo(off + Math.max(0, free), 2);
  },
);
export const selectAvailableMarginForMarketOrders = createAppSelector(
  'selectAvailableMarginForMarketOrders',
  [selectCrossTotalAccountValue, selectCrossInitialMarginReq, selectPositionMarginOffset, selectRawAssetBalances, currentIsIsolated],
  (value, requirement, off, balances, isolated) => {
    if (value === null || requirement === null || !balances) return null;
    const free = value - requirement;
    const usable = isolated ? Math.min(free, balances[USDC_ASSET_ID]?.margin_balance ?? 0) : free;
    return floorTo(off + Math.max(0, usable), 2);
  },
);

/** The spot asset the order spends: the quote asset of a buy, the base asset of a sell. */
const spotTradeInputs = [
  selectCurrentMarket,
  selectIsSellOrder,
  selectAssetMetas,
  selectRawAssetBalances,
  selectAssetIndexPrices,
  selectCrossTotalAccountValue,
  selectCrossInitialMarginReq,
  selectAvailableOrderMargin,
  selectBoLockedBalance,
] as const;

function spotAvailable(limit: boolean) {
  return (
    market: ReturnType<typeof selectCurrentMarket>,
    isSell: boolean,
    assets: IdMap<AssetMeta>,
    balances: IdMap<StoredAssetBalance> | undefined,
    prices: IdMap<number>,
    value: number | null,
    requirement: number | null,
    orderMargin: number | null,
    boLocked: number,
  ): number | null => {
    if (!market) return null;
    const assetId = isSell ? market.base_asset_id : market.quote_asset_id;
    const asset = assets[assetId];
    if (!asset || !balances) return null;
    const d = isSell ? market.size_decimals : market.price_decimals;
    const b = balances[assetId];
    if (!b) return 0;
    const locked = assetId === USDC_ASSET_ID ? boLocked : 0;
    const own = limit ? b.available_balance : b.balance;
    const marginPart = limit ? b.available_margin_balance : b.margin_balance;
    if (b.margin_mode === 'disabled') return floorTo(Math.max(0, own - (limit ? locked : 0)), d);
    if (isSell && assetId !== USDC_ASSET_ID) return floorTo(limit ? own + marginPart : Math.max(0, own + marginPart), d);
    const price = prices[assetId];
    const ltv = Number(asset.loan_to_value);
    const free = limit ? orderMargin : value === null || requirement === null ? null : value - requirement;
    if (free === null || price === undefined) return null;
    const borrowable = free / price / ltv;
    return floorTo(own + Math.max(0, Math.min(marginPart - (limit ? locked : 0), borrowable)), d);
  };
}

export const selectSpotAvailableToTradeMarket = createAppSelector('selectSpotAvailableToTradeMarket', spotTradeInputs, spotAvailable(false));
export const selectSpotAvailableToTradeLimit = createAppSelector('selectSpotAvailableToTradeLimit', spotTradeInputs, spotAvailable(true));
export const selectAvailableToTrade = createAppSelector(
  'selectAvailableToTrade',
  [selectCurrentMarket, selectSpotAvailableToTradeMarket, selectAvailableMarginForMarketOrders],
  (market, spot, perps) => (isSpotMarket(market) ? spot : perps),
);
export const selectCanPlaceLimitOrderFullAmount = createAppSelector(
  'selectCanPlaceLimitOrderFullAmount',
  [(s) => s.accountTradingMode, selectCrossInitialMarginReq],
  (mode, requirement) => {
    if (mode === null || requirement === null) return false;
    return mode === TRADING_MODE_SIMPLE || requirement === 0;
  },
);

// ---- the account after the order in the form -------------------------------------------------

/** The estimated price and base amount of the form's order (given by the order form's size record). */
const orderEstimate = (_s: AppState, args?: SelectorArgs) => ({ base: Number(args?.amount ?? 0), price: Number(args?.price ?? 0) });

export const selectPositionDelta = createAppSelector(
  'selectPositionDelta',
  [
    (s, a) => orderEstimate(s, a).base,
    (s, a) => orderEstimate(s, a).price,
    (s) => s.currentMarketId,
    selectCurrentMarket,
    selectCurrentMarketPosition,
    selectCurrentMarketInitialMarginFraction,
    selectIsSellOrder,
  ],
  (base, price, marketId, market, position, imf, isSell): StoredPosition | null => {
    if (!base || !market || isSpotMarket(market)) return null;
    const mode = position ? position.margin_mode : CROSS;
    return {
      ...(position ?? {}),
      market_id: marketId,
      symbol: market.symbol,
      initial_margin_fraction: imf,
      sign: isSell ? SHORT : LONG,
      position: base,
      avg_entry_price: price,
      margin_mode: mode,
      allocated_margin: mode === CROSS ? 0 : marginRequirement(base, price, imf),
      total_funding_paid_out: 0,
      total_discount: 0,
      margin_set_flag: position?.margin_set_flag ?? 0,
    } as StoredPosition;
  },
);
export const selectRealizedPnl = createAppSelector('selectRealizedPnl', [selectCurrentMarketPosition, selectPositionDelta], (p, d) =>
  realizedPnl(p ?? undefined, d),
);
export const selectUpdatedPositions = createAppSelector(
  'selectUpdatedPositions',
  [selectRawPositions, selectPositionDelta],
  (positions, delta) => (delta ? { ...positions, [delta.market_id]: mergePosition(positions[delta.market_id], delta) } : positions),
);
export const selectUpdatedPosition = createAppSelector(
  'selectUpdatedPosition',
  [selectUpdatedPositions, (s) => s.currentMarketId],
  (positions, id) => positions[id] ?? null,
);
export const selectUpdatedCrossPositions = createAppSelector('selectUpdatedCrossPositions', [selectUpdatedPositions], (all) =>
  filterMap(all, (p) => p.margin_mode === CROSS),
);
export const selectUpdatedPositionsMarkPrices = createAppSelector(
  'selectUpdatedPositionsMarkPrices',
  [selectUpdatedPositions, (s) => s.perpsMarketsStats],
  (positions, stats) => {
    const map: IdMap<number> = {};
    for (const p of Object.values(positions)) {
      const mark = stats[p.market_id]?.mark_price;
      if (p.position !== 0 && typeof mark === 'number') map[p.market_id] = mark;
    }
    return map;
  },
);
export const selectUpdatedCrossUnrealizedPnl = createAppSelector(
  'selectUpdatedCrossUnrealizedPnl',
  [selectUpdatedCrossPositions, selectUpdatedPositionsMarkPrices],
  (positions, marks) => sumPnl(positions, marks, () => true),
);

export const selectUpdatedLiqCollateral = createAppSelector(
  'selectUpdatedLiqCollateral',
  [selectLiqCollateral, currentMark, selectCurrentMarketPosition, selectPositionDelta, selectUpdatedPosition, selectCurrentMarketTakerFee],
  (c, mark, position, delta, merged, fee) => updatedLiqCollateral(c, mark ?? null, position ?? undefined, delta, merged ?? undefined, fee),
);
export const selectUpdatedTotalAccountLiquidationValue = createAppSelector(
  'selectUpdatedTotalAccountLiquidationValue',
  [selectUpdatedLiqCollateral, selectUpdatedCrossUnrealizedPnl],
  (c, pnl) => (c === null || pnl === null ? null : c + pnl),
);
export const selectUpdatedCrossMaintenanceMarginReq = createAppSelector(
  'selectUpdatedCrossMaintenanceMarginReq',
  [selectUpdatedPositions, selectPerpsOrderBookMetas, selectUpdatedPositionsMarkPrices],
  (positions, markets, marks) => maintenanceRequirement(Object.values(positions), markets, marks, 'computeTotalMaintenanceMarginReq'),
);
export const selectUpdatedLiqPrices = createAppSelector(
  'selectUpdatedLiqPrices',
  [selectUpdatedPositions, selectPerpsOrderBookMetas, selectUpdatedPositionsMarkPrices, selectUpdatedTotalAccountLiquidationValue, selectUpdatedCrossMaintenanceMarginReq],
  (positions, markets, marks, c, r) => positionsLiqPrices(Object.values(positions), markets, marks, c, r),
);
export const selectUpdatedLiqPrice = createAppSelector(
  'selectUpdatedLiqPrice',
  [selectUpdatedLiqPrices, (s) => s.currentMarketId],
  (prices, id) => prices[id] ?? null,
);

// ---- moving funds out ----------------------------------------------------------------------

export const selectClassicAvailablePerpsUSDCToTransfer = createAppSelector(
  'selectClassicAvailablePerpsUSDCToTransfer',
  [selectRawAssetBalances, selectAvailableOrderMargin],
  (balances, available) => {
    if (!balances || available === null) return null;
    return floorTo(Math.max(0, Math.min(balances[USDC_ASSET_ID]?.margin_balance ?? 0, available)), 2);
  },
);

/** Per asset: what may leave the account (free balance, plus margin balance not backing orders and positions). */
export const selectAvailableBalancesToTransfer = createAppSelector(
  'selectAvailableBalancesToTransfer',
  [selectRawAssetBalances, selectAssetMetas, selectAssetIndexPrices, selectAvailableOrderMargin, selectBoLockedBalance],
  (balances, assets, prices, orderMargin, boLocked) => {
    if (!balances) return null;
    const map: IdMap<number | null> = {};
    for (const b of Object.values(balances)) {
      const asset = assets[b.asset_id];
      if (!asset) {
        reportMissing('asset', 'computeAvailableBalancesToTransfer', b.asset_id);
        continue;
      }
      const d = asset.size_decimals;
      if (b.margin_mode === 'disabled') {
        map[b.asset_id] = floorTo(Math.max(0, b.available_balance - (b.asset_id === USDC_ASSET_ID ? boLocked : 0)), d);
        continue;
      }
      const price = prices[b.asset_id];
      if (orderMargin === null || price === undefined) {
        map[b.asset_id] = null;
        continue;
      }
      const borrowable = orderMargin / price / Number(asset.loan_to_value);
      map[b.asset_id] = floorTo(b.available_balance + Math.max(0, Math.min(b.available_margin_balance, borrowable)), d);
    }
    return map;
  },
);
export const selectAvailableBalanceToTransfer = createAppSelector(
  'selectAvailableBalanceToTransfer',
  [selectAvailableBalancesToTransfer, selectCurrentAssetId],
  (map, id) => map?.[id] ?? null,
);
export const selectAvailablePublicPoolBalance = createAppSelector(
  'selectAvailablePublicPoolBalance',
  [selectRawAssetBalances, selectCrossTotalAccountValue, selectCrossInitialMarginReq],
  (balances, value, requirement) => {
    if (!balances || value === null || requirement === null) return null;
    return floorTo(Math.max(0, Math.min(balances[USDC_ASSET_ID]?.margin_balance ?? 0, value - requirement)), 2);
  },
);
export const selectAvailableToDemarginize = createAppSelector(
  'selectAvailableToDemarginize',
  [selectAssetBalance, selectAssetMeta, selectAssetIndexPrices, selectCurrentAssetId, selectCrossTotalAccountValue, selectCrossInitialMarginReq],
  (b, asset, prices, id, value, requirement) => {
    const price = prices[id];
    if (!b || !asset || price === undefined || value === null || requirement === null) return null;
    return floorTo(Math.max(0, Math.min(b.margin_balance, (value - requirement) / price / Number(asset.loan_to_value))), asset.size_decimals);
  },
);

export const selectCanModifyAccountTradingMode = createAppSelector(
  'selectCanModifyAccountTradingMode',
  [(s) => s.accountTradingMode, selectRawAssetBalances, selectCrossTotalAccountValue, selectCrossInitialMarginReq],
  (mode, balances, value, requirement) => {
    if (mode === null || !balances || value === null || requirement === null) return false;
    if (mode === TRADING_MODE_SIMPLE) return true;
    if ((balances[USDC_ASSET_ID]?.locked_balance ?? 0) > 0) return false;
    if (Object.values(balances).some((b) => b.asset_id !== USDC_ASSET_ID && b.margin_mode === 'enabled')) return false;
    return value >= requirement;
  },
);
export const selectNotEnoughTransferableMargin = createAppSelector(
  'selectNotEnoughTransferableMargin',
  [
    (_s: AppState, a?: SelectorArgs) => Number(a?.amount ?? 0),
    override('routeType', () => ROUTE_PERPS),
    selectCurrentAssetId,
    (s) => s.accountTradingMode,
    selectAssetBalances,
    selectHasMarginReservedByActiveOrders,
    selectAvailableBalancesToTransfer,
    selectClassicAvailablePerpsUSDCToTransfer,
  ],
  (amount, route, assetId, mode, balances, reserved, transferable, classic) => {
    const unified = mode === TRADING_MODE_UNIFIED;
    const applies = unified ? balances[assetId] !== undefined && balances[assetId].margin_mode !== 'disabled' : assetId === USDC_ASSET_ID && route === ROUTE_PERPS;
    if (!applies || !reserved) return false;
    const limit = unified ? transferable?.[assetId] : classic;
    return limit !== null && limit !== undefined && amount > limit;
  },
);

// ---- balances list -------------------------------------------------------------------------

export interface AssetBalanceRow {
  asset: AssetMeta;
  market: ReturnType<typeof selectSpotOrderBookMetasByBaseAssetId>[number] | null;
  totalBalance: number;
  availableBalance: number;
  marginBalance: number;
  balance: number;
  indexPrice: number | null;
  sizeUsd: number | null;
  avgEntryPrice: number | null;
  pnl: number | null;
  gainLossRatio: number | null;
  accountAssetMarginMode: string;
}

const SMALL_BALANCE_USD = 0.1;

export const selectAssetBalancesList = createAppSelector(
  'selectAssetBalancesList',
  [
    selectAssetMetas,
    selectRawAssetBalances,
    selectPerpsEquity,
    selectAvailableBalancesToTransfer,
    selectClassicAvailablePerpsUSDCToTransfer,
    selectAssetIndexPrices,
    selectSpotAvgEntryPrices,
    selectSpotOrderBookMetasByBaseAssetId,
    (s) => s.accountTradingMode,
    (s) => s.preferences.hideSmallBalances,
  ],
  (assets, balances, perpsEquity, transferable, classic, prices, entries, spotByBase, mode, hideSmall) => {
    if (!balances || perpsEquity === null || !transferable) return emptyList<AssetBalanceRow>();
    const rows: AssetBalanceRow[] = [];
    for (const asset of Object.values(assets)) {
      const b = balances[asset.asset_id];
      const isUsdc = asset.asset_id === USDC_ASSET_ID;
      if (!isUsdc && !(b && (b.margin_mode === 'enabled' || b.balance !== 0 || b.margin_balance !== 0))) continue;
      const own = b?.balance ?? 0;
      const marginBalance = b?.margin_balance ?? 0;
      const totalBalance = own + (isUsdc ? perpsEquity : marginBalance);
      const indexPrice = prices[asset.asset_id] ?? null;
      const sizeUsd = indexPrice === null ? null : totalBalance * indexPrice;
      if (hideSmall && (sizeUsd === null || sizeUsd < SMALL_BALANCE_USD)) continue;
      const avg = (entries as IdMap<{ avg_entry_price?: number }>)[asset.asset_id]?.avg_entry_price ?? null;
      const disabled = b?.margin_mode === 'disabled';
      rows.push({
        asset,
        market: spotByBase[asset.asset_id] ?? null,
        totalBalance,
        availableBalance: (transferable[asset.asset_id] ?? 0) + (isUsdc && disabled ? (classic ?? 0) : 0),
        marginBalance,
        balance: own,
        indexPrice,
        sizeUsd,
        avgEntryPrice: avg,
        pnl: indexPrice !== null && avg !== null ? (indexPrice - avg) * totalBalance : null,
        gainLossRatio: indexPrice !== null && avg ? (indexPrice - avg) / avg : null,
        accountAssetMarginMode: b?.margin_mode ?? (mode === TRADING_MODE_UNIFIED ? 'enabled' : 'disabled'),
      });
    }
    return rows;
  },
);
export const selectAssetBalanceCount = createAppSelector('selectAssetBalanceCount', [selectAssetBalancesList], (rows) => rows.length);

