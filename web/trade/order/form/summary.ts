// The summary box under the order form: which rows each form shows and their values.
import Decimal from 'decimal.js';
import { createAppSelector, type AppState } from '../../../core/state';
import {
  selectCurrentMarketInitialMarginFraction,
  selectCurrentMarketPosition,
  selectLiqPrice,
  selectUpdatedLiqPrice,
  selectUpdatedPosition,
} from '../../../core/state/account_selectors';
import { tierRow } from '../../../core/state/calc/fees';
import { NO_VALUE, formatDisplayPrice, formatDisplaySize, formatQuoteValue, formatUsd, marketSymbols, numberFormatter } from '../../../core/state/calc/format';
import { selectCurrentMarketFees, selectFeeTierConfigs } from '../../../core/state/fee_selectors';
import { isSpotMarket, selectCurrentMarket, selectCurrentMarketMarkPrice, selectOrderBookOrders } from '../../../core/state/market_selectors';
import type { StoredPosition } from '../../../core/state/types';
import { FormOrderType } from '../model';
import { TWAP_SLICE_SECONDS, twapOrderCount, walkBaseToQuote } from '../sizing';
import {
  argDisplayedForm,
  selectBaseAmount,
  selectEstPrice,
  selectIsShort,
  selectLimitPrice,
  selectOrderType,
  selectPositionAwareIsShort,
  selectQuoteAmount,
  selectScaleLimitOrders,
  selectScale,
  selectSlippage,
  selectTWAPOrderPrice,
  selectTriggerPrice,
} from './selectors';

export type SummaryVariant =
  | 'perpsMarket'
  | 'perpsLimit'
  | 'conditional'
  | 'perpsScale'
  | 'twap'
  | 'spotMarket'
  | 'spotLimit'
  | 'spotScale'
  | 'closeLimit'
  | 'closeMarket';

export type SummaryRowId =
  | 'orderSize'
  | 'orderValue'
  | 'position'
  | 'liqPrice'
  | 'positionMargin'
  | 'estPrice'
  | 'closedPnl'
  | 'slippage'
  | 'sltpSlippage'
  | 'fees'
  | 'limitPrice'
  | 'triggerPrice'
  | 'start'
  | 'end'
  | 'frequency'
  | 'runtime'
  | 'orderCount'
  | 'sizePerSuborder'
  | 'minPrice'
  | 'maxPrice';

export const SUMMARY_ROWS: Readonly<Record<SummaryVariant, readonly SummaryRowId[]>> = {
  perpsMarket: ['orderSize', 'orderValue', 'liqPrice', 'positionMargin', 'estPrice', 'slippage', 'sltpSlippage', 'fees'],
  perpsLimit: ['orderSize', 'orderValue', 'limitPrice', 'liqPrice', 'positionMargin', 'sltpSlippage', 'fees'],
  conditional: ['orderSize', 'orderValue', 'triggerPrice', 'limitPrice', 'sltpSlippage', 'fees'],
  perpsScale: ['orderSize', 'orderValue', 'start', 'end', 'liqPrice', 'positionMargin', 'fees'],
  twap: ['orderSize', 'frequency', 'runtime', 'orderCount', 'sizePerSuborder', 'minPrice', 'fees'],
  spotMarket: ['orderSize', 'orderValue', 'estPrice', 'slippage', 'fees'],
  spotLimit: ['orderSize', 'orderValue', 'limitPrice', 'fees'],
  spotScale: ['orderSize', 'orderValue', 'start', 'end', 'fees'],
  closeLimit: ['position', 'liqPrice', 'positionMargin', 'closedPnl', 'fees'],
  closeMarket: ['position', 'liqPrice', 'positionMargin', 'estPrice', 'closedPnl', 'slippage', 'fees'],
};

/** Title keys and their English texts. */
export const SUMMARY_TITLES: Readonly<Record<SummaryRowId, [string, string]>> = {
  orderSize: ['summary_order_size', 'Order Size'],
  orderValue: ['summary_order_value', 'Order Value'],
  position: ['summary_position', 'Position'],
  liqPrice: ['summary_est_liq_price', 'Est. Liq. Price'],
  positionMargin: ['summary_position_margin', 'Position Margin'],
  estPrice: ['summary_est_price', 'Est. Price'],
  closedPnl: ['summary_estimated_closed_pnl', 'Estimated Closed PnL'],
  slippage: ['summary_slippage', 'Slippage'],
  sltpSlippage: ['summary_tp_sl_slippage', 'TP/SL Slippage'],
  fees: ['summary_fees', 'Fees'],
  limitPrice: ['summary_limit_price', 'Limit Price'],
  triggerPrice: ['summary_trigger_price', 'Trigger Price'],
  start: ['summary_start', 'Start'],
  end: ['summary_end', 'End'],
  frequency: ['summary_frequency', 'Frequency'],
  runtime: ['summary_runtime', 'Runtime'],
  orderCount: ['summary_number_of_orders', 'Number of Orders'],
  sizePerSuborder: ['summary_size_per_suborder', 'Size per Suborder'],
  minPrice: ['summary_min_price', 'Min Price'],
  maxPrice: ['summary_max_price', 'Max Price'],
};

/** The variant of the summary for a form. */
export function summaryVariant(isSpot: boolean, formType: string, displayedFormType: string, closeOrderType: string): SummaryVariant {
  if (displayedFormType === 'closePosition') return closeOrderType === FormOrderType.Limit ? 'closeLimit' : 'closeMarket';
  if (formType === FormOrderType.Conditional) return 'conditional';
  if (formType === FormOrderType.Twap) return 'twap';
  if (formType === FormOrderType.Limit) return isSpot ? 'spotLimit' : 'perpsLimit';
  if (formType === FormOrderType.Scale) return isSpot ? 'spotScale' : 'perpsScale';
  return isSpot ? 'spotMarket' : 'perpsMarket';
}

/** Row ids of a variant: TWAP's price bound only on spot (its title by side), closed PnL hidden with `hidePnl`. */
export function summaryRowIds(variant: SummaryVariant, options: { isSpot: boolean; isShort: boolean; hidePnl: boolean }): SummaryRowId[] {
  return SUMMARY_ROWS[variant].flatMap((id): SummaryRowId[] => {
    if (id === 'minPrice') return options.isSpot ? [options.isShort ? 'minPrice' : 'maxPrice'] : [];
    if (id === 'closedPnl' && options.hidePnl) return [];
    return [id];
  });
}

/** (n - 1) x 30 s as hours, minutes and seconds, hours and seconds only when not zero. */
export function twapRuntimeParts(orderCount: number): { hours: number; minutes: number; seconds: number } {
  const total = Math.max(0, orderCount - 1) * TWAP_SLICE_SECONDS;
  return { hours: Math.floor(total / 3600), minutes: Math.floor((total % 3600) / 60), seconds: total % 60 };
}

/** A fee fraction as a percentage with up to 4 decimals. */
export function feePercentText(fraction: number): string {
  return `${numberFormatter({ minimumFractionDigits: 0, maximumFractionDigits: 4 }).format(new Decimal(fraction || 0).times(100).toNumber())}%`;
}

/** Position margin: cross size x mark x fraction / 10000, isolated the allocated margin. */
export function positionMargin(position: StoredPosition | null | undefined, mark: number | null, fraction: number): number | null {
  if (!position || position.position === 0) return 0;
  if (position.margin_mode === 1) return position.allocated_margin;
  if (!mark) return null;
  return new Decimal(position.position).times(mark).times(fraction).dividedBy(10000).toNumber();
}

/** Realised PnL of closing `size` of a position at `price`. */
export function closedPnl(position: StoredPosition | null | undefined, size: number, price: number): number | null {
  if (!position || position.position === 0 || !size || !price) return null;
  return new Decimal(price).minus(position.avg_entry_price).times(Math.min(size, position.position)).times(position.sign).toNumber();
}

export interface SummaryRow {
  id: SummaryRowId;
  titleKey: string;
  title: string;
  /** Value text, or a before / after pair. */
  value: string;
  after?: string;
  /** Translation of a value that is a text of its own (slippage, fees, frequency, runtime). */
  valueKey?: { key: string; fallback: string; values: Record<string, string | number> }[];
  action?: 'slippage' | 'sltpSlippage' | 'feeTiers';
}

const hidePnl = (s: AppState) => s.preferences.hidePnl;
const markPrice = (s: AppState) => selectCurrentMarketMarkPrice(s);
const orderEstimate = (s: AppState) => ({ amount: selectBaseAmount(s), price: selectEstPrice(s) });
const liqAfter = (s: AppState) => selectUpdatedLiqPrice(s, orderEstimate(s));
const positionAfter = (s: AppState) => selectUpdatedPosition(s, orderEstimate(s));
const closeOrderType = (s: AppState) => s.preferences.closePositionOrderType;
const feeRows = (s: AppState) => {
  const config = selectFeeTierConfigs(s);
  return config ? tierRow(config, s.userTierName, s.userTier) : null;
};

export const selectSummaryVariant = createAppSelector(
  'selectSummaryVariant',
  [selectCurrentMarket, selectOrderType, argDisplayedForm, closeOrderType],
  (market, type, form, closeType) => summaryVariant(isSpotMarket(market), type, form.type, closeType),
);

export const selectOrderSummary = createAppSelector(
  'selectOrderSummary',
  [
    selectSummaryVariant,
    selectCurrentMarket,
    selectPositionAwareIsShort,
    hidePnl,
    selectBaseAmount,
    selectQuoteAmount,
    selectEstPrice,
    selectLimitPrice,
    selectTriggerPrice,
    selectSlippage,
    (s: AppState) => s.preferences.maxSlippage,
    (s: AppState) => s.preferences.maxSLTPSlippage,
    selectCurrentMarketFees,
    feeRows,
    selectScaleLimitOrders,
    selectScale,
    (s: AppState) => s.runtimeHours,
    (s: AppState) => s.runtimeMinutes,
    selectTWAPOrderPrice,
    selectCurrentMarketPosition,
    positionAfter,
    markPrice,
    selectCurrentMarketInitialMarginFraction,
    (s: AppState) => selectLiqPrice(s),
    liqAfter,
    selectOrderBookOrders,
    selectIsShort,
  ],
  (variant, market, isShort, noPnl, base, quote, est, limit, trigger, slippage, maxSlip, maxSltp, fees, tier, levels, scale, hours, minutes, twapPrice, position, after, mark, fraction, liqBefore, liqNext, levelsFilling): SummaryRow[] => {
    if (!market) return [];
    const spot = isSpotMarket(market);
    const symbols = marketSymbols(market);
    const price = (p: number | null | undefined) => (p ? formatDisplayPrice(p, market) : NO_VALUE);
    const size = (s: number) => (s ? `${formatDisplaySize(s, market)} ${symbols.base}` : NO_VALUE);
    const usd = (v: number | null) => (v === null ? NO_VALUE : formatUsd(v));
    const hasPosition = !!position && position.position !== 0;
    const isTwap = variant === 'twap';
    const runtimeSeconds = (Number(hours) || 0) * 3600 + (Number(minutes) || 0) * 60;
    const count = twapOrderCount(runtimeSeconds, base, market.size_decimals);
    const taker = isTwap && tier ? Math.max(fees.takerFee, tier.twap) : fees.takerFee;
    const maker = isTwap && tier ? Math.max(fees.makerFee, tier.twap) : fees.makerFee;
    const level = (which: 'start' | 'end') => {
      if (levels.length === 0) return NO_VALUE;
      const first = levels[0];
      const last = levels[levels.length - 1];
      const nearStart = Math.abs(first.price - scale.startPrice) <= Math.abs(last.price - scale.startPrice) ? first : last;
      const l = which === 'start' ? nearStart : nearStart === first ? last : first;
      return `${formatDisplaySize(l.size, market)} ${symbols.base} @ ${formatDisplayPrice(l.price, market)}`;
    };
    return summaryRowIds(variant, { isSpot: spot, isShort, hidePnl: noPnl }).map((id): SummaryRow => {
      const [titleKey, title] = SUMMARY_TITLES[id];
      const row: SummaryRow = { id, titleKey, title, value: NO_VALUE };
      switch (id) {
        case 'orderSize':
          row.value = size(base);
          break;
        case 'orderValue':
          row.value = quote ? formatQuoteValue(quote, market) : NO_VALUE;
          break;
        case 'position':
          row.value = hasPosition ? size(position.position) : NO_VALUE;
          break;
        case 'liqPrice':
          if (hasPosition) {
            row.value = price(liqBefore);
            row.after = price(liqNext);
          } else row.value = base ? price(liqNext) : NO_VALUE;
          break;
        case 'positionMargin': {
          const before = positionMargin(position, mark, fraction);
          row.value = usd(before);
          row.after = base ? usd(positionMargin(after, mark, fraction)) : undefined;
          break;
        }
        case 'estPrice':
          row.value = price(est);
          break;
        case 'closedPnl': {
          const walked = walkBaseToQuote(levelsFilling, base, market.price_decimals).estPrice;
          const figures = [closedPnl(position, base, est), closedPnl(position, base, walked)].filter((v): v is number => v !== null);
          row.value = figures.length ? formatUsd(Math.max(...figures)) : NO_VALUE;
          break;
        }
        case 'slippage':
          row.value = '';
          row.valueKey = [{ key: 'slippage_value', fallback: 'Est: {{estSlippage}} | Max: {{maxSlippage}}', values: { estSlippage: `${new Decimal(slippage).toDecimalPlaces(2).toString()}%`, maxSlippage: `${maxSlip}%` } }];
          row.action = 'slippage';
          break;
        case 'sltpSlippage':
          row.value = `Max: ${maxSltp}%`;
          row.action = 'sltpSlippage';
          break;
        case 'fees':
          row.value = '';
          row.valueKey = [{ key: 'fees_value', fallback: 'Taker: {{takerFee}} | Maker: {{makerFee}}', values: { takerFee: feePercentText(taker), makerFee: feePercentText(maker) } }];
          if (taker !== 0 || maker !== 0) row.action = 'feeTiers';
          break;
        case 'limitPrice':
          row.value = variant === 'conditional' && !limit ? 'Market' : price(limit);
          if (variant === 'conditional' && !limit) row.valueKey = [{ key: 'market', fallback: 'Market', values: {} }];
          break;
        case 'triggerPrice':
          row.value = price(trigger);
          break;
        case 'start':
        case 'end':
          row.value = level(id);
          break;
        case 'frequency':
          row.value = '';
          row.valueKey = [{ key: 'frequency_value', fallback: '30 seconds', values: {} }];
          break;
        case 'runtime': {
          const parts = twapRuntimeParts(count);
          row.value = '';
          row.valueKey = [
            ...(parts.hours ? [{ key: 'count_hours_short', fallback: '{{count}}h', values: { count: parts.hours } }] : []),
            { key: 'count_minutes_short', fallback: '{{count}}m', values: { count: parts.minutes } },
            ...(parts.seconds ? [{ key: 'count_seconds_short', fallback: '{{count}}s', values: { count: parts.seconds } }] : []),
          ];
          break;
        }
        case 'orderCount':
          row.value = String(count);
          break;
        case 'sizePerSuborder':
          row.value = base ? size(new Decimal(base).dividedBy(count).toDecimalPlaces(market.size_decimals, Decimal.ROUND_FLOOR).toNumber()) : NO_VALUE;
          break;
        case 'minPrice':
        case 'maxPrice':
          row.value = price(twapPrice);
          break;
      }
      return row;
    });
  },
);

