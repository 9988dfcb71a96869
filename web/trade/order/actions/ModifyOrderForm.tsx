// The modify forms of a resting order: the limit form (price and amount in base or quote) and the
// trigger form (take-profit and stop-loss orders). Shown in the order panel for `displayedForm`
// {type "modifyOrder", orderId}.
import Decimal from 'decimal.js';
import { useEffect, useState, type ReactNode } from 'react';
import { useAppState } from '../../../core/state/app_state';
import { TRADING_MODE_UNIFIED, selectAvailableBalancesToTransfer, selectAvailableMarginForLimitOrders, selectInitialMarginFraction, selectLiqPrice } from '../../../core/state/account_selectors';
import { fromDisplayPrice, fromDisplaySize, toDisplayPrice, toDisplaySize } from '../../../core/state/calc/amounts';
import { formatDisplayPrice, formatDisplaySize, formatQuoteValue, marketSymbols } from '../../../core/state/calc/format';
import { isSpotMarket, selectMarkPrice, selectMidPrice, type MarketMeta } from '../../../core/state/market_selectors';
import { OrderDirection } from '../../../core/state/preferences';
import type { AppState } from '../../../core/state/slices';
import type { StoredOrder } from '../../../core/state/types';
import { Button } from '../../../ui/components/Button';
import { acceptTypedNumber, orderTypeLabelKey, selectIsPriceFarFromFairPrice, sizeLimitError, orderFormActions } from '../index';
import { t } from '../../../content';
import { useModifyOrder } from './hooks';
import {
  hasTriggered,
  isLimitVariant,
  isPositionTied,
  limitModifyCheck,
  limitModifyRequest,
  slippedTrigger,
  triggerModifyCheck,
  triggerModifyRequest,
  type CheckText,
  type ModifiedOrder,
} from './modify';
import { selectStrategyManagedOrderIds } from './strategy_orders';

export type AmountUnit = 'base' | 'quote';

/** The amount texts after a price change: base shown keeps the base size, quote shown keeps the quote. */
export function amountsAfterPriceChange(unit: AmountUnit, base: string, quote: string, price: number, sizeDecimals: number, quoteDecimals = 2): { base: string; quote: string } {
  if (!(price > 0)) return { base, quote };
  if (unit === 'base') return { base, quote: Number(base) > 0 ? new Decimal(base).times(price).toDecimalPlaces(quoteDecimals).toString() : '' };
  return { base: Number(quote) > 0 ? new Decimal(quote).div(price).toDecimalPlaces(sizeDecimals, Decimal.ROUND_DOWN).toString() : '', quote };
}

/** The amount texts after the amount in `unit` was typed: the other unit at the typed price. */
export function amountsAfterAmountChange(unit: AmountUnit, text: string, price: number, sizeDecimals: number, quoteDecimals = 2): { base: string; quote: string } {
  const n = Number(text);
  if (unit === 'base') return { base: text, quote: n > 0 && price > 0 ? new Decimal(text).times(price).toDecimalPlaces(quoteDecimals).toString() : '' };
  return { base: n > 0 && price > 0 ? new Decimal(text).div(price).toDecimalPlaces(sizeDecimals, Decimal.ROUND_DOWN).toString() : '', quote: text };
}

const marketOf = (s: AppState, id: number): MarketMeta | null => s.perpsOrderBookMetas[id] ?? s.spotOrderBookMetas[id] ?? null;

const asModified = (o: StoredOrder): ModifiedOrder => ({
  order_id: o.order_id,
  market_index: o.market_index,
  type: o.type,
  is_ask: o.is_ask,
  reduce_only: o.reduce_only,
  initial_base_amount: o.initial_base_amount,
  remaining_base_amount: o.remaining_base_amount,
  price: o.price,
  trigger_price: o.trigger_price,
  trigger_status: o.trigger_status,
  status: o.status,
});

function sizeErrorText(order: StoredOrder, size: number, price: number, market: MarketMeta): CheckText | null {
  const error = sizeLimitError({ size, price, exchangeType: order.type, immediateOrCancel: order.time_in_force === 'immediate-or-cancel', market });
  if (error === null) return null;
  const values = {
    minValue: formatQuoteValue(Number(market.min_quote_amount) || 0, market),
    minSize: `${market.min_base_amount ?? 0} ${marketSymbols(market).base}`,
    amount: formatQuoteValue(Number(market.order_quote_limit) || 0, market),
  };
  return { key: error === 'maximum' ? 'maximum_order_size_warning' : 'min_order_size_warning', values };
}

function Header({ rows }: { rows: [string, ReactNode][] }) {
  return (
    <div className="flex flex-col gap-1 text-sm">
      {rows.map(([label, value]) => (
        <div key={label} className="flex justify-between">
          <span className="text-muted">{label}</span>
          <span className="tabular-nums">{value}</span>
        </div>
      ))}
    </div>
  );
}

function NumberField({ label, value, onChange, testId, right }: { label: string; value: string; onChange: (text: string) => void; testId: string; right?: ReactNode }) {
  return (
    <label className="flex items-center gap-2 rounded-control bg-fill px-3 py-2 text-sm">
      <span className="text-muted">{label}</span>
      <input className="min-w-0 flex-1 bg-transparent text-right tabular-nums outline-none" inputMode="decimal" value={value} data-testid={testId} onChange={(e) => onChange(e.target.value)} />
      {right}
    </label>
  );
}

function useCommonInputs(order: StoredOrder) {
  const market = useAppState((s) => marketOf(s, order.market_index));
  const position = useAppState((s) => s.accounts[s.accountIndex]?.positions?.[order.market_index]);
  const mark = useAppState((s) => selectMarkPrice(s, { marketId: order.market_index }));
  return { market, positionSize: position ? Math.abs(position.position) : 0, position, mark };
}

const backToOrderForm = () => orderFormActions.resetToOrderForm();

function LimitForm({ order }: { order: StoredOrder }) {
  const { market, positionSize, mark } = useCommonInputs(order);
  const mid = useAppState((s) => (s.currentMarketId === order.market_index ? selectMidPrice(s) : null));
  const [priceText, setPriceText] = useState(() => String(toDisplayPrice(order.price, market)));
  const [unit, setUnit] = useState<AmountUnit>('base');
  const [amounts, setAmounts] = useState(() => {
    const base = toDisplaySize(order.initial_base_amount, market);
    return { base: String(base), quote: new Decimal(base).times(toDisplayPrice(order.price, market)).toDecimalPlaces(2).toString() };
  });
  const modify = useModifyOrder();
  const newPrice = market ? fromDisplayPrice(Number(priceText) || 0, market, order.is_ask) : 0;
  const newSize = market ? fromDisplaySize(Number(amounts.base) || 0, market) : 0;
  const check = useAppState((s): string => {
    if (!market) return JSON.stringify(null);
    const spot = isSpotMarket(market);
    const direction = order.is_ask ? OrderDirection.Short : OrderDirection.Long;
    const payAsset = spot ? (order.is_ask ? (market as { base_asset_id?: number }).base_asset_id : (market as { quote_asset_id?: number }).quote_asset_id) : undefined;
    const result = limitModifyCheck({
      order: asModified(order),
      newSize,
      newPrice,
      sizeError: sizeErrorText(order, newSize, newPrice, market),
      positionSize,
      farFromFairPrice: selectIsPriceFarFromFairPrice(s, { marketId: order.market_index, price: newPrice, isShort: order.is_ask }),
      funds: {
        isSpot: spot,
        isUnified: s.accountTradingMode === TRADING_MODE_UNIFIED,
        initialMarginFraction: selectInitialMarginFraction(s, { marketId: order.market_index }),
        availableMargin: selectAvailableMarginForLimitOrders(s, { marketId: order.market_index, direction }),
        transferableBalance: payAsset === undefined ? null : (selectAvailableBalancesToTransfer(s)?.[payAsset] ?? null),
      },
    });
    return JSON.stringify(result);
  });
  const failing = JSON.parse(check) as CheckText | null;
  if (!market) return null;
  const sd = market.display_size_decimals ?? market.size_decimals;
  const changePrice = (text: string) => {
    const clean = acceptTypedNumber(text, 'price', market);
    if (clean === null) return;
    setPriceText(clean);
    setAmounts(amountsAfterPriceChange(unit, amounts.base, amounts.quote, Number(clean), sd));
  };
  const changeAmount = (text: string) => {
    const clean = acceptTypedNumber(text, unit === 'base' ? 'size' : 'quote', market);
    if (clean === null) return;
    setAmounts(amountsAfterAmountChange(unit, clean, Number(priceText), sd));
  };
  const submit = async () => {
    const ok = await modify.mutateAsync(limitModifyRequest(useAppState.getState().accountIndex, asModified(order), market, newSize, newPrice));
    if (ok) backToOrderForm();
  };
  const rows: [string, ReactNode][] = [
    [t('order_type'), t(orderTypeLabelKey(order.type) || 'limit')],
    [t('market'), market.symbol],
  ];
  if (!isSpotMarket(market)) rows.push([t('mark_price'), mark ? formatDisplayPrice(mark, market) : '-']);
  return (
    <div className="flex flex-col gap-3" data-testid="modify-limit-form">
      <Header rows={rows} />
      <NumberField
        label={t('price')}
        value={priceText}
        onChange={changePrice}
        testId="modify-price"
        right={
          mid ? (
            <button type="button" className="text-xs font-medium" onClick={() => changePrice(String(toDisplayPrice(mid, market)))}>
              {t('mid')}
            </button>
          ) : null
        }
      />
      <NumberField
        label={t('amount')}
        value={unit === 'base' ? amounts.base : amounts.quote}
        onChange={changeAmount}
        testId="modify-amount"
        right={
          <button type="button" className="text-xs font-medium" data-testid="modify-amount-unit" onClick={() => setUnit(unit === 'base' ? 'quote' : 'base')}>
            {unit === 'base' ? marketSymbols(market).base : marketSymbols(market).quote}
          </button>
        }
      />
      <Button
        size="lg"
        dataTestId="modify-order-submit"
        disabled={failing !== null}
        isLoading={modify.isPending}
        text={failing ? t(failing.key, failing.values) : t('modify_order')}
        onClick={() => void submit()}
      />
    </div>
  );
}

function TriggerForm({ order }: { order: StoredOrder }) {
  const { market, positionSize, position, mark } = useCommonInputs(order);
  const parent = useAppState((s) => {
    if (!order.parent_order_id || order.parent_order_id === '0') return null;
    const e = s.accounts[s.accountIndex];
    const all = [...(e?.activeOrders?.[order.market_index] ?? []), ...(e?.inactiveOrders?.[order.market_index] ?? [])];
    return all.find((o) => o.order_id === order.parent_order_id) ?? null;
  });
  const liq = useAppState((s) => selectLiqPrice(s, { marketId: order.market_index }));
  const maxSLTPSlippage = useAppState((s) => s.preferences.maxSLTPSlippage);
  const triggered = hasTriggered(order);
  const tied = isPositionTied(order);
  const withLimit = isLimitVariant(order.type);
  const [priceText, setPriceText] = useState(() => (withLimit ? String(toDisplayPrice(order.price, market)) : ''));
  const [triggerText, setTriggerText] = useState(() => String(toDisplayPrice(order.trigger_price, market)));
  const [sizeText, setSizeText] = useState(() => String(toDisplaySize(order.initial_base_amount, market)));
  const modify = useModifyOrder();
  if (!market) return null;
  const newPrice = fromDisplayPrice(Number(priceText) || 0, market, order.is_ask);
  const newTrigger = fromDisplayPrice(Number(triggerText) || 0, market, order.is_ask);
  const newSize = fromDisplaySize(Number(sizeText) || 0, market);
  const limitForSize = withLimit ? newPrice : slippedTrigger(newTrigger, maxSLTPSlippage, order.is_ask);
  const { error, warning } = triggerModifyCheck({
    order: asModified(order),
    newSize,
    newPrice,
    newTrigger,
    sizeError: sizeErrorText(order, newSize, limitForSize, market),
    positionSize,
    parent: parent ? { status: parent.status, price: parent.price } : null,
    markPrice: mark,
    liquidationPrice: liq,
  });
  const submit = async () => {
    const request = triggerModifyRequest(useAppState.getState().accountIndex, asModified(order), market, { newSize, newPrice, newTrigger, maxSLTPSlippage });
    if (await modify.mutateAsync(request)) backToOrderForm();
  };
  const rows: [string, ReactNode][] = [
    [t('order_type'), t(orderTypeLabelKey(order.type) || 'order')],
    [t('market'), market.symbol],
  ];
  if (!isSpotMarket(market)) rows.push([t('mark_price'), mark ? formatDisplayPrice(mark, market) : '-']);
  if (parent) {
    rows.push([
      t('parent_order'),
      `${t(orderTypeLabelKey(parent.type) || 'order')} ${formatDisplaySize(parent.initial_base_amount, market)} (${formatDisplaySize(parent.filled_base_amount, market)}) @ ${formatDisplayPrice(parent.price, market)}`,
    ]);
  } else if (tied && position) {
    rows.push([t('position'), formatDisplaySize(Math.abs(position.position), market)]);
    rows.push([t('entry_price'), formatDisplayPrice(position.avg_entry_price, market)]);
    rows.push([t('liquidation_price'), liq ? formatDisplayPrice(liq, market) : '-']);
  }
  const accept = (field: 'price' | 'size', set: (text: string) => void) => (text: string) => {
    const clean = acceptTypedNumber(text, field, market);
    if (clean !== null) set(clean);
  };
  return (
    <div className="flex flex-col gap-3" data-testid="modify-trigger-form">
      <Header rows={rows} />
      {withLimit && <NumberField label={t('limit_price')} value={priceText} onChange={accept('price', setPriceText)} testId="modify-price" />}
      {!triggered && <NumberField label={t('trigger_price')} value={triggerText} onChange={accept('price', setTriggerText)} testId="modify-trigger" />}
      {!tied && (
        <NumberField
          label={t('amount')}
          value={sizeText}
          onChange={accept('size', setSizeText)}
          testId="modify-amount"
          right={
            order.reduce_only && positionSize > 0 ? (
              <button type="button" className="text-xs font-medium" onClick={() => setSizeText(String(toDisplaySize(positionSize, market)))}>
                {t('max')}
              </button>
            ) : null
          }
        />
      )}
      {warning && <div className="text-sm text-warn">{t(warning.key)}</div>}
      <Button
        size="lg"
        dataTestId="modify-order-submit"
        disabled={error !== null}
        isLoading={modify.isPending}
        text={error ? t(error.key, error.values) : t('modify_order')}
        onClick={() => void submit()}
      />
    </div>
  );
}

/** The modify form of an order of the current market; back to the order form when it is gone. */
export function ModifyOrderForm({ orderId }: { orderId: string }) {
  const order = useAppState((s) => s.accounts[s.accountIndex]?.activeOrders?.[s.currentMarketId]?.find((o) => o.order_id === orderId) ?? null);
  const managed = useAppState((s) => selectStrategyManagedOrderIds(s).has(orderId));
  useEffect(() => {
    if (!order) backToOrderForm();
  }, [order]);
  if (!order) return null;
  if (managed) return <div className="text-sm text-muted">{t('order_managed_by_strategy')}</div>;
  return order.type === 'limit' ? <LimitForm key={order.order_id} order={order} /> : <TriggerForm key={order.order_id} order={order} />;
}
ModifyOrderForm.displayName = 'ModifyOrderForm';
