// The atomic basket read from the store: each leg's market, position and holding, the slider's
// maximum (`selectAtomicSliderMax`) and the leg orders of the typed amount (`selectAtomicMatchInfo`).
import type { AppState } from '../../core/state/slices';
import { createAppSelector } from '../../core/state/selectors';
import { isSpotMarket, selectAssetMetas, selectOrderBookMetas } from '../../core/state/market_selectors';
import { selectCrossInitialMarginReq, selectCrossTotalAccountValue, selectRawAssetBalances, selectRawPositions } from '../../core/state/account_selectors';
import { AccountTradingMode } from '../../core/rest/enumerations';
import { ISOLATED } from '../../core/state/calc/margin';
import { USDC_ASSET, atomicMatchInfo, atomicSliderMax, type AtomicMarket, type AtomicPosition, type LegContext } from './atomic';

const num = (v: unknown): number => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

const positionsKnown = (s: AppState) => s.accountIndex !== null && s.accountIndex !== undefined && s.accounts[s.accountIndex]?.positions !== undefined;

/** Each market, position and holding a leg may need. */
export const selectAtomicLegContext = createAppSelector(
  'selectAtomicLegContext',
  [selectOrderBookMetas, selectAssetMetas, (s: AppState) => s.perpsMarketsStats, (s: AppState) => s.spotMarketsStats, selectRawPositions, selectRawAssetBalances],
  (metas, assets, perpsStats, spotStats, positions, balances): LegContext => ({
    market(marketId: number): AtomicMarket | undefined {
      const meta = metas[marketId];
      if (!meta) return undefined;
      const spot = isSpotMarket(meta);
      const stats = (spot ? spotStats[marketId] : perpsStats[marketId]) ?? perpsStats[marketId] ?? spotStats[marketId];
      const baseAsset = spot ? (meta as { base_asset_id?: number }).base_asset_id : undefined;
      const balance = baseAsset !== undefined ? balances?.[baseAsset] : undefined;
      return {
        marketId,
        symbol: meta.symbol,
        isSpot: spot,
        sizeDecimals: meta.size_decimals,
        priceDecimals: meta.price_decimals,
        defaultImf: num((meta as { default_initial_margin_fraction?: unknown }).default_initial_margin_fraction) || null,
        orderQuoteLimit: (meta as { order_quote_limit?: string | number | null }).order_quote_limit ?? null,
        midPrice: stats?.mid_price ?? null,
        markPrice: stats?.mark_price ?? null,
        indexPrice: stats?.index_price ?? null,
        baseMarginEnabled: balance?.margin_mode === 'enabled',
        loanToValue: baseAsset !== undefined ? num(assets[baseAsset]?.loan_to_value) : 0,
      };
    },
    position(marketId: number): AtomicPosition | undefined {
      const p = positions[marketId];
      if (!p || !num(p.position)) return undefined;
      return { size: Math.abs(num(p.position)), isShort: p.sign === -1, imf: num(p.initial_margin_fraction) || null, isolated: p.margin_mode === ISOLATED };
    },
    holding(marketId: number): number {
      const meta = metas[marketId] as { base_asset_id?: number } | undefined;
      const b = meta?.base_asset_id !== undefined ? balances?.[meta.base_asset_id] : undefined;
      return b ? num(b.available_balance) + num(b.available_margin_balance) : 0;
    },
  }),
);

export const selectAtomicSliderMax = createAppSelector(
  'selectAtomicSliderMax',
  [
    (s: AppState) => s.accountTradingMode,
    selectCrossTotalAccountValue,
    selectCrossInitialMarginReq,
    selectRawAssetBalances,
    (s: AppState) => s.preferences.currentAtomic,
    (s: AppState) => s.preferences.atomicReduceOnly,
    positionsKnown,
    selectAtomicLegContext,
  ],
  (mode, value, requirement, balances, basket, reduceOnly, known, ctx) =>
    atomicSliderMax({
      mode: mode === null ? null : mode === AccountTradingMode.Unified ? 'unified' : 'simple',
      accountValue: value,
      marginRequirement: requirement,
      usdc: { available_balance: num(balances?.[USDC_ASSET]?.available_balance), available_margin_balance: num(balances?.[USDC_ASSET]?.available_margin_balance) },
      items: basket?.items ?? null,
      positionsKnown: known,
      reduceOnly,
      ctx,
    }),
);

export const selectAtomicMatchInfo = createAppSelector(
  'selectAtomicMatchInfo',
  [
    (s: AppState) => s.preferences.currentAtomic,
    selectAtomicSliderMax,
    (s: AppState) => s.preferences.atomicInput,
    (s: AppState) => s.preferences.atomicReduceOnly,
    (s: AppState) => s.preferences.atomicIsTwap,
    (s: AppState) => s.preferences.atomicMaxSlippage,
    positionsKnown,
    (s: AppState) => s.accountTradingMode === AccountTradingMode.Unified,
    selectAtomicLegContext,
  ],
  (basket, max, input, reduceOnly, isTwap, slippage, known, unified, ctx) =>
    atomicMatchInfo({
      items: basket?.items ?? null,
      sliderMax: max.atomicSliderMax,
      input: input ?? { orderSize: '', sizeType: 'size' },
      reduceOnly,
      isTwap,
      maxSlippage: slippage,
      positionsKnown: known,
      unified,
      ctx,
    }),
);
