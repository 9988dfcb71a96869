// The order form of an event page: buy or sell, Up or Down, market or limit, an amount in USD or
// shares with presets and the slider, the price tolerance or the time in force, the banners, the
// payoff box and the call to action with its confirmation.
import { useEffect, useRef, useState } from 'react';
import { EntryPoints } from '../../core/analytics/events';
import {
  BODirection,
  BO_AMOUNT_PRESETS,
  BO_MAX_TOLERANCE_CENTS,
  BO_SLIDER_DEBOUNCE_MS,
  BO_TOLERANCE_PRESETS,
  bestBuyPrice,
  bestSellPrice,
  boFee,
  boPayoff,
  limitInputAfterDirectionChange,
  priceToCents,
  selectBOAvailableToTrade,
  selectBOBaseAmount,
  selectBOCurrentMarketStats,
  selectBOFeeRate,
  selectBOLimitPrice,
  selectBOMatchInfo,
  selectBOMidCheck,
  selectBOMidCheckAtPrice,
  selectBOOrderDirection,
  selectBONotEnoughBalance,
  selectBONotEnoughLiquidity,
  selectBOOrderPrice,
  selectBOOrderSizeError,
  selectBOSellableShares,
  selectBOShouldShowLimitPriceWarning,
  selectBOSidedMidPrice,
  selectBOSliderMax,
  selectBOTooMuchSlippage,
  selectBOWorstExecutionPrice,
  selectCurrentBOMarket,
  sideKey,
  toleranceFromInput,
  type BOPhase,
} from '../state';
import { useAppState } from '../../core/state/app_state';
import { SpotToPerpsButton } from '../../wallet';
import { InlineBanner } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { cents, midCheckWarning, shares, t, usd } from '../text';
import { useBOPlacer } from './placement';

const set = (patch: Record<string, unknown>) => useAppState.setState(patch as never);
const sideName = (d: BODirection) => t(sideKey(d), d === BODirection.Long ? 'Up' : 'Down');

function Tabs<T extends string>({ items, value, onChange, testId }: { items: readonly [T, string][]; value: T; onChange: (v: T) => void; testId: string }) {
  return (
    <div className="flex gap-1 rounded-md bg-layer-2 p-0.5" data-testid={testId}>
      {items.map(([id, label]) => (
        <button key={id} type="button" data-testid={`${testId}-${id}`} aria-pressed={value === id} onClick={() => onChange(id)} className={`flex-1 rounded px-2 py-1 text-sm ${value === id ? 'bg-layer-4 text-ink' : 'text-muted'}`}>
          {label}
        </button>
      ))}
    </div>
  );
}

export function BOOrderForm({ phase, canTrade }: { phase: BOPhase | null; canTrade: boolean }) {
  const s = useAppState();
  const market = selectCurrentBOMarket(s);
  const stats = selectBOCurrentMarketStats(s);
  const direction: BODirection = s.boDirection === BODirection.Short ? BODirection.Short : BODirection.Long;
  const side = s.boSide === 'sell' ? 'sell' : 'buy';
  const orderType = s.boOrderType === 'limit' ? 'limit' : 'market';
  const match = selectBOMatchInfo(s);
  const size = selectBOBaseAmount(s);
  const price = selectBOOrderPrice(s);
  const feeRate = selectBOFeeRate(s);
  const fee = boFee(feeRate, size, price || 0);
  const sellable = selectBOSellableShares(s);
  const available = selectBOAvailableToTrade(s);
  const worst = selectBOWorstExecutionPrice(s);
  const limitPrice = selectBOLimitPrice(s);
  const sidedMid = selectBOSidedMidPrice(s);
  const max = selectBOSliderMax(s);
  const sizeError = selectBOOrderSizeError(s);
  const noBalance = selectBONotEnoughBalance(s);
  const noLiquidity = selectBONotEnoughLiquidity(s);
  const slippage = selectBOTooMuchSlippage(s);
  const limitWarning = selectBOShouldShowLimitPriceWarning(s);
  // market orders: the best price against the mid; limit orders: the limit price, once it reaches the book
  const midCheck = orderType === 'market' ? selectBOMidCheck(s) : selectBOMidCheckAtPrice(s, { price: price || undefined });
  const orderDirection = selectBOOrderDirection(s);
  const tolerance = s.preferences.boPriceTolerance;
  const skipConfirm = s.preferences.skipConfirmOrder;
  const active = phase === 'active';
  const placer = useBOPlacer();
  const [pending, setPending] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [slider, setSlider] = useState<number | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);

  const pinned = side === 'sell' && s.boPinnedInput === 'quote' ? 'base' : s.boPinnedInput;
  const payoff = boPayoff(side, size, match.quote, price || 0, fee, sellable);
  const noLimit = orderType === 'limit' && limitPrice === null;

  const changeDirection = (d: BODirection) => {
    if (d === direction) return;
    set({ boDirection: d, boLimitPriceInputValue: limitInputAfterDirectionChange(s.boLimitPriceInputValue) });
  };
  const fillLimitFromMid = () => {
    if (orderType === 'limit' && limitPrice === null && sidedMid > 0) set({ boLimitPriceInputValue: String(priceToCents(side === 'sell' ? 1 - sidedMid : sidedMid)) });
  };
  const onSlider = (pct: number) => {
    setSlider(pct);
    fillLimitFromMid();
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      set({ boPinnedInput: 'percentage', boPinnedValueInputValue: String(pct) });
      setSlider(null);
    }, BO_SLIDER_DEBOUNCE_MS);
  };

  let cta: string;
  let ctaDisabled = true;
  if (side === 'sell' && sellable === 0) cta = t('no_side_shares_to_sell', 'No {{side}} shares to sell', { side: sideName(direction) });
  else if (available === null && side === 'buy') cta = t('loading_balance', 'Loading balance\u2026');
  else if (noLimit) cta = t('enter_limit_price', 'Enter limit price');
  else if (!(Number(s.boPinnedValueInputValue) > 0) || size === 0) cta = t('enter_amount', 'Enter amount');
  else {
    cta =
      side === 'buy'
        ? t('buy_side_shares', 'Buy {{side}} \u00b7 {{shares}} shares', { side: sideName(direction), shares: shares(size) })
        : t('sell_side_shares', 'Sell {{side}} \u00b7 {{shares}} shares', { side: sideName(direction), shares: shares(size) });
    ctaDisabled = !canTrade || (orderType === 'market' && worst === null) || !!sizeError || noBalance;
  }

  const place = async () => {
    if (!market) return;
    setConfirming(false);
    setPending(true);
    try {
      await placer.place({
        accountIndex: s.accountIndex,
        market: { market_id: market.market_id, symbol: market.symbol, size_decimals: market.size_decimals ?? 4, price_decimals: market.price_decimals ?? 2 },
        direction,
        side,
        orderType,
        size,
        limitPrice: orderType === 'limit' ? price : null,
        marketPrice: worst,
        timeInForce: s.boTimeInForce === 'ioc' ? 'ioc' : s.boTimeInForce === 'post_only' ? 'post_only' : 'gtt',
        entryPoint: EntryPoints.ORDER_PANEL,
      });
      set({ boPinnedValueInputValue: '' });
    } finally {
      setPending(false);
    }
  };
  const far = orderType === 'market' ? midCheck.farFromMid : limitWarning && midCheck.farFromMid;
  const submit = () => (far || !skipConfirm ? setConfirming(true) : void place());

  const bestFor = (d: BODirection) => (side === 'buy' ? bestBuyPrice(stats, d) : bestSellPrice(stats, d));
  const pct = slider ?? (s.boPinnedInput === 'percentage' ? Number(s.boPinnedValueInputValue) || 0 : max > 0 ? Math.min(100, Math.floor((size / max) * 100)) : 0);

  return (
    <form data-testid="bo-order-form" className="flex flex-col gap-3" onSubmit={(e) => e.preventDefault()} aria-disabled={!active}>
      <Tabs testId="bo-side" items={[['buy', t('buy', 'Buy')], ['sell', t('sell', 'Sell')]]} value={side} onChange={(v) => set({ boSide: v })} />
      <div className="grid grid-cols-2 gap-2">
        {[BODirection.Long, BODirection.Short].map((d) => (
          <button
            key={d}
            type="button"
            data-testid={`bo-direction-${d === BODirection.Long ? 'up' : 'down'}`}
            aria-pressed={direction === d}
            onClick={() => changeDirection(d as BODirection)}
            className={`rounded-md px-3 py-2 text-sm font-medium ${direction === d ? (d === BODirection.Long ? 'bg-up text-white' : 'bg-down text-white') : 'bg-layer-2 text-muted'}`}
          >
            {sideName(d as BODirection)} {cents(bestFor(d as BODirection))}
          </button>
        ))}
      </div>
      <Tabs testId="bo-order-type" items={[['market', t('market', 'Market')], ['limit', t('limit', 'Limit')]]} value={orderType} onChange={(v) => set({ boOrderType: v })} />
      <div className="flex justify-between text-sm" data-testid="bo-available">
        <span className="text-muted">{side === 'sell' ? t('available_to_sell', 'Available to Sell') : t('available_to_trade', 'Available to Trade')}</span>
        <span className="tabular-nums">
          {side === 'sell' ? shares(sellable) : usd(available)} {side !== 'sell' && <SpotToPerpsButton />}
        </span>
      </div>
      {orderType === 'limit' && (
        <label className="flex items-center gap-2 text-sm">
          <span className="text-muted">{t('limit_price', 'Limit Price')} (¢)</span>
          <input
            data-testid="bo-limit-input"
            inputMode="numeric"
            className="w-20 rounded bg-layer-2 px-2 py-1"
            value={s.boLimitPriceInputValue}
            onChange={(e) => set({ boLimitPriceInputValue: e.target.value.replace(/[^0-9]/g, '').slice(0, 2) })}
          />
          <button type="button" data-testid="bo-limit-mid" className="text-primary" onClick={() => sidedMid > 0 && set({ boLimitPriceInputValue: String(priceToCents(side === 'sell' ? 1 - sidedMid : sidedMid)) })}>
            {t('mid', 'Mid')}
          </button>
        </label>
      )}
      <div className="flex items-center gap-2 text-sm">
        <input
          data-testid="bo-amount-input"
          inputMode="decimal"
          className="min-w-0 flex-1 rounded bg-layer-2 px-2 py-1"
          placeholder={pinned === 'quote' ? 'USD' : t('shares', 'Shares')}
          value={s.boPinnedInput === 'percentage' ? (pinned === 'quote' ? String(match.quote) : String(size)) : s.boPinnedValueInputValue}
          onChange={(e) => {
            const text = e.target.value.replace(/[^0-9.]/g, '');
            const [whole, frac] = text.split('.');
            const decimals = pinned === 'quote' ? 2 : 4;
            set({ boPinnedInput: pinned === 'percentage' ? 'quote' : pinned, boPinnedValueInputValue: frac === undefined ? whole : `${whole}.${frac.slice(0, decimals)}` });
          }}
        />
        {side === 'buy' && (
          <button
            type="button"
            data-testid="bo-unit-switch"
            className="rounded bg-layer-2 px-2 py-1"
            onClick={() => set({ boPinnedInput: pinned === 'quote' ? 'base' : 'quote', boPinnedValueInputValue: pinned === 'quote' ? (size ? String(size) : '') : match.quote ? String(match.quote) : '' })}
          >
            {pinned === 'quote' ? 'USD' : t('shares', 'Shares')}
          </button>
        )}
      </div>
      <div className="flex gap-1">
        {BO_AMOUNT_PRESETS.map((v) => (
          <button key={v} type="button" data-testid={`bo-preset-${v}`} className="flex-1 rounded bg-layer-2 py-1 text-xs" onClick={() => set({ boPinnedInput: side === 'sell' ? 'base' : pinned === 'percentage' ? 'quote' : pinned, boPinnedValueInputValue: String(v) })}>
            {pinned === 'quote' && side === 'buy' ? `$${v}` : v}
          </button>
        ))}
        <button type="button" data-testid="bo-preset-max" className="flex-1 rounded bg-layer-2 py-1 text-xs" onClick={() => (fillLimitFromMid(), set({ boPinnedInput: 'percentage', boPinnedValueInputValue: '100' }))}>
          {t('max', 'Max')}
        </button>
      </div>
      <input type="range" min={0} max={100} step={1} value={pct} data-testid="bo-slider" onChange={(e) => onSlider(Number(e.target.value))} />
      {orderType === 'market' ? (
        <div className="flex items-center gap-2 text-sm" data-testid="bo-tolerance">
          <span className="text-muted">{t('price_tolerance', 'Price Tolerance')}</span>
          <input
            className="w-12 rounded bg-layer-2 px-2 py-1"
            inputMode="numeric"
            defaultValue={String(tolerance)}
            key={tolerance}
            onBlur={(e) => set({ preferences: { ...s.preferences, boPriceTolerance: toleranceFromInput(e.target.value) ?? 0 } })}
          />
          <span>¢</span>
          {BO_TOLERANCE_PRESETS.map((c) => (
            <button key={c} type="button" className={`rounded px-2 py-0.5 ${tolerance === c ? 'bg-layer-4' : 'bg-layer-2'}`} onClick={() => set({ preferences: { ...s.preferences, boPriceTolerance: Math.min(c, BO_MAX_TOLERANCE_CENTS) } })}>
              {c}¢
            </button>
          ))}
        </div>
      ) : (
        <div className="flex gap-4 text-sm">
          {(
            [
              ['post_only', t('post_only', 'Post Only')],
              ['ioc', t('immediate_or_cancel', 'Immediate or Cancel')],
            ] as const
          ).map(([id, label]) => (
            <label key={id} className="flex items-center gap-1">
              <input type="checkbox" data-testid={`bo-tif-${id}`} checked={s.boTimeInForce === id} onChange={(e) => set({ boTimeInForce: e.target.checked ? id : 'gtt' })} />
              {label}
            </label>
          ))}
        </div>
      )}
      {active && (
        <div className="flex flex-col gap-1" data-testid="bo-banners">
          {sizeError === 'maximum' && <InlineBanner variant="warning">{t('maximum_order_size_warning', 'Your order size exceeds the maximum order size of {{amount}}', { amount: usd(Number(market?.order_quote_limit)) })}</InlineBanner>}
          {sizeError === 'minimum' && <InlineBanner variant="warning">{t('bo_min_order_size_warning', 'Your order must have a minimum size of {{minSize}} shares', { minSize: market?.min_base_amount })}</InlineBanner>}
          {noBalance && <InlineBanner variant="warning">{side === 'sell' ? t('insufficient_shares', 'Insufficient shares') : t('insufficient_balance', 'Insufficient balance')}</InlineBanner>}
          {limitWarning && <InlineBanner variant="warning">{t('limit_price_warning', 'The order will likely get filled immediately at this price.')}</InlineBanner>}
          {slippage && <InlineBanner variant="warning">{t('bo_too_much_slippage', 'Part of this order may not fill within your {{tolerance}}\u00a2 price tolerance.', { tolerance })}</InlineBanner>}
          {noLiquidity && <InlineBanner variant="warning">{t('not_enough_liquidity', 'Not enough liquidity')}</InlineBanner>}
        </div>
      )}
      <div className="flex flex-col gap-1 rounded-md bg-layer-2 p-2 text-sm" data-testid="bo-payoff">
        {side === 'buy' ? (
          <>
            <Row label={t('you_pay', 'You pay')} value={noLimit ? '\u2014' : usd(payoff.pay)} />
            <Row label={t('to_win', 'To win')} value={noLimit ? '\u2014' : usd(payoff.win)} testId="bo-to-win" />
            {!noLimit && size > 0 && <div className="text-xs text-muted">{t('profit_roi', '=+{{profit}} profit \u00b7 {{roi}}%', { profit: usd(payoff.profit), roi: Math.round(payoff.roi ?? 0) })}</div>}
          </>
        ) : (
          <>
            <Row label={t('you_sell', 'You sell')} value={shares(payoff.pay)} />
            <Row label={t('to_receive', 'To receive')} value={noLimit ? '\u2014' : usd(payoff.win)} />
            <div className="text-xs text-muted">{t('shares_remaining', '{{shares}} shares remaining', { shares: shares(payoff.sharesRemaining) })}</div>
          </>
        )}
        <Row label={t('fee', 'Fee')} value={usd(fee, payoff.feeDecimals)} />
      </div>
      {active && (
        <button type="button" data-testid="bo-place" disabled={ctaDisabled || pending} onClick={submit} className="rounded-md bg-primary px-3 py-2 text-sm font-medium text-white disabled:opacity-50">
          {cta}
        </button>
      )}
      {active && side === 'buy' && noBalance && !noLiquidity && (
        <a href="/portfolio" className="text-center text-sm text-primary" data-testid="bo-add-funds">
          {t('add_funds', 'Add Funds')}
        </a>
      )}
      <Modal open={confirming} onOpenChange={setConfirming} title={cta}>
        <div className="flex flex-col gap-2 text-sm" data-testid="bo-confirm">
          {far && (
            <InlineBanner variant="danger">
              {midCheckWarning(midCheck, orderDirection)}
            </InlineBanner>
          )}
          <Row label={t('mid_price', 'Mid Price')} value={cents(sidedMid)} />
          <Row label={t('est_price', 'Est. Price')} value={cents(orderType === 'limit' ? price : match.price)} />
          {!far && (
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={skipConfirm} onChange={(e) => set({ preferences: { ...s.preferences, skipConfirmOrder: e.target.checked } })} />
              {t('dont_show_again', "Don't show again")}
            </label>
          )}
          <div className="flex gap-2">
            <button type="button" className="flex-1 rounded bg-layer-2 py-2" onClick={() => setConfirming(false)}>
              {t('back', 'Back')}
            </button>
            <button type="button" data-testid="bo-confirm-place" className="flex-1 rounded bg-primary py-2 text-white" onClick={() => void place()}>
              {cta}
            </button>
          </div>
        </div>
      </Modal>
    </form>
  );
}

function Row({ label, value, testId }: { label: string; value: string; testId?: string }) {
  return (
    <div className="flex justify-between" data-testid={testId}>
      <span className="text-muted">{label}</span>
      <span className="tabular-nums">{value}</span>
    </div>
  );
}
