// The chart's quick-order pill: a quantity in base or quote and one button per side (both sides
// for a market pill, the side implied by the price for a limit pill), each judged through the
// order-form selectors under the pill's override and sent through the standard placement.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { EntryPoints } from '../../../core/analytics/events';
import { useAppState } from '../../../core/state/app_state';
import { fromDisplayPrice, toDisplayPrice } from '../../../core/state/calc/amounts';
import { formatDisplayPrice, marketSymbols } from '../../../core/state/calc/format';
import { selectBestPrices, selectCurrentMarket, selectIsCurrentMarketReduceOnly, selectIsCurrentMarketSpot, selectMidPrice } from '../../../core/state/market_selectors';
import type { SelectorArgs } from '../../../core/state/selectors';
import type { AppState } from '../../../core/state/slices';
import { Button } from '../../../ui/components/Button';
import { Modal } from '../../../ui/components/Modal';
import {
  acceptTypedNumber,
  selectBaseAmount,
  selectIsMarketOrderFairPriceMissing,
  selectNotEnoughLiquidity,
  selectNotEnoughMargin,
  selectPlaceOrderSizeErrorText,
  selectShowLimitPriceProtectionWarning,
  selectShowMarketPriceProtectionWarning,
  selectVeryHighSlippage,
  selectVeryHighSpread,
} from '../index';
import { selectIsBookUnavailable } from '../submit/PlaceOrder';
import { readPlaceOrderArgs, usePlaceStandardOrder } from '../submit/placement';
import type { PlaceOrderArgs } from '../submit/place_order';
import { t } from '../../../content';
import { limitPillSide, quickOrderOverride, quickSideLabelKey, quickSideState, type QuickOrderType, type QuickSide, type QuickSideState } from './quick_order';

export interface QuickOrderPillProps {
  orderType: QuickOrderType;
  /** the clicked price in display units (limit pills) */
  displayLimitPrice?: string;
  /** where the pill opens inside its container, in px */
  position: { x: number; y: number };
  onClose(): void;
  hidden?: boolean;
}

/** One side judged under the pill's override. */
export function readQuickSide(s: AppState, args: SelectorArgs): QuickSideState {
  return quickSideState(
    {
      size: selectBaseAmount(s, args),
      sizeError: selectPlaceOrderSizeErrorText(s, args),
      notEnoughMargin: selectNotEnoughMargin(s, args),
      notEnoughLiquidity: selectNotEnoughLiquidity(s, args),
      veryHighSlippage: selectVeryHighSlippage(s, args),
      veryHighSpread: selectVeryHighSpread(s, args),
      marketPriceProtection: selectShowMarketPriceProtectionWarning(s, args),
      limitPriceProtection: selectShowLimitPriceProtectionWarning(s, args),
      fairPriceMissing: selectIsMarketOrderFairPriceMissing(s, args),
    },
    selectIsBookUnavailable(s),
    selectIsCurrentMarketSpot(s),
  );
}

/** The standard placement's arguments of a pill side. */
export function readQuickOrderArgs(s: AppState, args: SelectorArgs, side: QuickSide): PlaceOrderArgs | null {
  const base = readPlaceOrderArgs(s, EntryPoints.QUICK_ORDER, args);
  if (!base) return null;
  const best = selectBestPrices(s);
  return {
    ...base,
    takeProfitInfo: null,
    stopLossInfo: null,
    reduceOnly: false,
    postOnly: false,
    timeInForceValue: '28',
    timeInForceUnit: 'd',
    slippage: 0,
    estPrice: (side === 'buy' ? best.bestAskPrice : best.bestBidPrice) ?? 0,
  };
}

function SideButton({ orderType, side, args, price, onPress }: { orderType: QuickOrderType; side: QuickSide; args: SelectorArgs; price: string; onPress(warnings: string[]): void }) {
  const text = useAppState((s) => JSON.stringify(readQuickSide(s, args)));
  const isSpot = useAppState(selectIsCurrentMarketSpot);
  const state = JSON.parse(text) as QuickSideState;
  const tooltip = state.tooltip ? t(state.tooltip.key, state.tooltip.values) : undefined;
  return (
    <Button
      size="sm"
      variant={side === 'buy' ? 'buyLong' : 'sellShort'}
      dataTestId={`quick-order-${side}`}
      disabled={state.disabled}
      disabledTooltip={tooltip}
      tooltip={tooltip}
      text={`${t(quickSideLabelKey(orderType, side, isSpot))} ${price}`}
      onClick={() => onPress(state.warnings)}
    />
  );
}

export function QuickOrderPill({ orderType, displayLimitPrice = '', position, onClose, hidden }: QuickOrderPillProps) {
  const market = useAppState(selectCurrentMarket);
  const mid = useAppState(selectMidPrice);
  const best = useAppState(selectBestPrices);
  const reduceOnlyMarket = useAppState(selectIsCurrentMarketReduceOnly);
  const [quantity, setQuantity] = useState('');
  const [unit, setUnit] = useState<'base' | 'quote'>('base');
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const [confirming, setConfirming] = useState<{ side: QuickSide; warnings: string[] } | null>(null);
  const place = usePlaceStandardOrder();
  const ref = useRef<HTMLDivElement>(null);
  const marketId = market?.market_id;

  useEffect(() => {
    setQuantity('');
    setUnit('base');
  }, [marketId]);

  // a reduce-only market takes no new positions: the pill goes away, also when it was open already
  if (!market || hidden || reduceOnlyMarket) return null;
  const limitPrice = fromDisplayPrice(Number(displayLimitPrice) || 0, market);
  const sides: QuickSide[] = orderType === 'market' ? ['buy', 'sell'] : [limitPillSide(limitPrice, mid)];
  const argsOf = (side: QuickSide): SelectorArgs => quickOrderOverride(orderType, side, quantity, unit, displayLimitPrice);
  const priceOf = (side: QuickSide) =>
    orderType === 'limit' ? displayLimitPrice : formatDisplayPrice((side === 'buy' ? best.bestAskPrice : best.bestBidPrice) ?? 0, market);

  const send = (side: QuickSide) => {
    const args = readQuickOrderArgs(useAppState.getState(), argsOf(side), side);
    if (args) place.mutate(args);
  };
  const press = (side: QuickSide, warnings: string[]) => (warnings.length > 0 ? setConfirming({ side, warnings }) : send(side));

  const toggleUnit = () => {
    const s = useAppState.getState();
    const n = Number(quantity);
    if (n > 0) {
      const price = orderType === 'limit' ? Number(displayLimitPrice) : toDisplayPrice(selectMidPrice(s) ?? 0, market);
      if (price > 0) setQuantity(unit === 'base' ? String(Number((n * price).toFixed(2))) : String(n / price));
    }
    setUnit(unit === 'base' ? 'quote' : 'base');
  };

  const startDrag = (e: ReactPointerEvent) => {
    if (orderType !== 'market' || !ref.current) return;
    const container = ref.current.parentElement?.getBoundingClientRect();
    const pill = ref.current.getBoundingClientRect();
    const start = { x: e.clientX - offset.x, y: e.clientY - offset.y };
    const move = (ev: PointerEvent) => {
      let x = ev.clientX - start.x;
      let y = ev.clientY - start.y;
      if (container) {
        x = Math.min(Math.max(x, container.left - pill.left + offset.x), container.right - pill.right + offset.x);
        y = Math.min(Math.max(y, container.top - pill.top + offset.y), container.bottom - pill.bottom + offset.y);
      }
      setOffset({ x, y });
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const symbols = marketSymbols(market);
  return (
    <div
      ref={ref}
      data-testid={`quick-order-pill-${orderType}`}
      className="absolute z-20 flex items-center gap-1.5 rounded-full bg-overlay p-1 shadow-[var(--shadow-sm)]"
      style={{ left: position.x + offset.x, top: position.y + offset.y }}
      onPointerDown={startDrag}
    >
      <input
        className="w-20 rounded-full bg-fill px-2 py-1 text-sm tabular-nums outline-none"
        placeholder={t('qty')}
        inputMode="decimal"
        value={quantity}
        data-testid="quick-order-quantity"
        onPointerDown={(e) => e.stopPropagation()}
        onChange={(e) => {
          const clean = acceptTypedNumber(e.target.value, unit === 'base' ? 'size' : 'quote', market);
          if (clean !== null) setQuantity(clean);
        }}
      />
      <button type="button" className="text-xs font-medium" data-testid="quick-order-unit" onPointerDown={(e) => e.stopPropagation()} onClick={toggleUnit}>
        {unit === 'base' ? symbols.base : symbols.quote}
      </button>
      {sides.map((side) => (
        <SideButton key={side} orderType={orderType} side={side} args={argsOf(side)} price={priceOf(side)} onPress={(w) => press(side, w)} />
      ))}
      <button type="button" aria-label={t('close')} className="px-1 text-muted" onClick={onClose}>
        ✕
      </button>
      <Modal
        open={confirming !== null}
        onOpenChange={(open) => !open && setConfirming(null)}
        title={t('confirm')}
        buttons={[
          <Button
            key="confirm"
            size="lg"
            dataTestId="quick-order-confirm"
            text={t('confirm')}
            onClick={() => {
              if (confirming) send(confirming.side);
              setConfirming(null);
            }}
          />,
        ]}
      >
        <div className="flex flex-col gap-2">
          {confirming?.warnings.map((key) => (
            <div key={key} role="alert" className="rounded-control bg-warn-fill px-3 py-2 text-sm text-warn">
              {t(key)}
            </div>
          ))}
        </div>
      </Modal>
    </div>
  );
}
QuickOrderPill.displayName = 'QuickOrderPill';
