// One-tap market orders of an event row: the tapped direction bought at once for the stored
// notional (far from the mid after a confirmation), else the event page or the order settings.
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { EntryPoints } from '../../core/analytics/events';
import {
  BODirection,
  BO_MAX_TOLERANCE_CENTS,
  BO_ONE_TAP_MIN_USD,
  bestBuyPrice,
  buyFromLevels,
  eventPhase,
  eventSlug,
  midCheck,
  oneTapBookWarning,
  oneTapDecision,
  sideKey,
  sideMidPrice,
  toleranceFromInput,
  useBOOneTapOrderBook,
  type BOEvent,
  type BOMarket,
  type OneTapPlan,
} from '../state';
import { useAppState } from '../../core/state/app_state';
import { InlineBanner } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { cents, shares, t } from '../text';
import { boPlacer } from './placement';

export function OneTapButtons({ event, onTap, className, showMid = false }: { event: BOEvent; onTap?: (direction: BODirection) => void; className?: string; showMid?: boolean }) {
  const navigate = useNavigate();
  const [oneTap] = useLayoutPreference('binaryOptionsOneTap');
  const [notional] = useLayoutPreference('binaryOptionsOrderNotional');
  const saveSettings = useSaveOrderSettings();
  const market = event.order_books[0];
  const stats = useAppState((s) => (market ? s.boMarketsStats[market.market_id] : undefined));
  const tolerance = useAppState((s) => s.preferences.boPriceTolerance);
  const canTrade = useAppState((s) => s.accountExistence === 'Exists' && s.accountIndex > 0);
  const stale = useAppState((s) => s.orderBookStale);
  const accountIndex = useAppState((s) => s.accountIndex);
  const [pending, setPending] = useState(false);
  const [confirm, setConfirm] = useState<{ direction: BODirection; plan: OneTapPlan } | null>(null);
  const [settings, setSettings] = useState(false);

  const place = async (direction: BODirection, plan: OneTapPlan) => {
    if (!market) return;
    setConfirm(null);
    setPending(true);
    try {
      await boPlacer().place({
        accountIndex,
        market: { market_id: market.market_id, symbol: market.symbol, size_decimals: market.size_decimals ?? 4, price_decimals: market.price_decimals ?? 2 },
        direction,
        side: 'buy',
        orderType: 'market',
        size: plan.size,
        limitPrice: plan.bestPrice,
        marketPrice: plan.worstPrice,
        timeInForce: 'ioc',
        entryPoint: EntryPoints.QUICK_ORDER,
      });
    } finally {
      setPending(false);
    }
  };

  const tap = (direction: BODirection) => {
    onTap?.(direction);
    const best = bestBuyPrice(stats, direction);
    const decision = oneTapDecision({
      oneTapOn: oneTap,
      canTrade,
      eventActive: eventPhase(event, Date.now()) === 'active',
      notional,
      hasMarketAndStats: !!market && !!stats,
      live: !stale,
      bestBuy: best,
      toleranceCents: tolerance,
      farFromMid: midCheck(stats, best, direction).farFromMid,
      sizeDecimals: market?.size_decimals,
      priceDecimals: market?.price_decimals,
    });
    if (decision.kind === 'open_event') {
      useAppState.setState({ boDirection: direction, boSide: 'buy' });
      void navigate(`/binary-options/${eventSlug(event)}`);
    } else if (decision.kind === 'open_settings') setSettings(true);
    else if (decision.kind === 'confirm') setConfirm({ direction, plan: decision.plan });
    else void place(direction, decision.plan);
  };

  return (
    <span className={className ?? 'flex gap-1'}>
      {[BODirection.Long, BODirection.Short].map((d) => (
        <button
          key={d}
          type="button"
          data-testid={`bo-one-tap-${d === BODirection.Long ? 'up' : 'down'}`}
          disabled={pending || (oneTap && stale)}
          onClick={(e) => (e.preventDefault(), tap(d as BODirection))}
          className={`rounded px-2 py-0.5 text-xs ${d === BODirection.Long ? 'bg-up text-white' : 'bg-down text-white'} disabled:opacity-50`}
        >
          {t(sideKey(d as BODirection), d === BODirection.Long ? 'Up' : 'Down')} {cents(showMid ? sideMidPrice(stats, d as BODirection) : bestBuyPrice(stats, d as BODirection))}
        </button>
      ))}
      {confirm && market && (
        <OneTapConfirm market={market} direction={confirm.direction} plan={confirm.plan} tolerance={tolerance} onPlace={() => void place(confirm.direction, confirm.plan)} onClose={() => setConfirm(null)} />
      )}
      {settings && <OrderSettings notional={notional} onSave={(n, tol) => (saveSettings(n, tol), setSettings(false))} onClose={() => setSettings(false)} />}
    </span>
  );
}

/** The confirmation of a one-tap far from the mid: the plan, and what a fresh read of the book says of it. */
function OneTapConfirm({ market, direction, plan, tolerance, onPlace, onClose }: { market: BOMarket; direction: BODirection; plan: OneTapPlan; tolerance: number; onPlace: () => void; onClose: () => void }) {
  const stats = useAppState((s) => s.boMarketsStats[market.market_id]);
  const book = useBOOneTapOrderBook(market.market_id);
  const warning = book.data ? oneTapBookWarning(buyFromLevels(book.data, direction), plan.size, plan.worstPrice) : null;
  return (
    <Modal open onOpenChange={(o) => !o && onClose()} title={t('buy_side_shares', 'Buy {{side}} · {{shares}} shares', { side: t(sideKey(direction), ''), shares: shares(plan.size) })}>
      <div className="flex flex-col gap-2 text-sm" data-testid="bo-one-tap-confirm" data-book={book.data ? 'read' : 'reading'}>
        {warning && (
          <div data-testid="bo-one-tap-warning" data-warning={warning}>
            <InlineBanner variant="warning">
              {warning === 'not_enough_liquidity' ? t('not_enough_liquidity', 'Not enough liquidity in the order book') : t('bo_too_much_slippage', 'Part of this order may not fill within your {{tolerance}}¢ price tolerance.', { tolerance })}
            </InlineBanner>
          </div>
        )}
        {[
          [t('mid_price', 'Mid Price'), cents(sideMidPrice(stats, direction))],
          [t('est_price', 'Est. Price'), cents(plan.bestPrice)],
          [t('shares', 'Shares'), shares(plan.size)],
          [t('max_avg_price', 'Max. Avg. Price'), cents(plan.worstPrice)],
        ].map(([label, value]) => (
          <div key={label} className="flex justify-between">
            <span>{label}</span>
            <span className="tabular-nums">{value}</span>
          </div>
        ))}
        <button type="button" data-testid="bo-one-tap-confirm-place" className="rounded bg-primary py-2 text-white" onClick={onPlace}>
          {t('confirm', 'Confirm')}
        </button>
      </div>
    </Modal>
  );
}

/** The one-tap order settings: the notional in USD (at least $5) and the price tolerance in cents. */
export function OrderSettings({ notional, onSave, onClose }: { notional: string; onSave: (notional: string, tolerance: number) => void; onClose: () => void }) {
  const current = useAppState((s) => s.preferences.boPriceTolerance);
  const [amount, setAmount] = useState(notional);
  const [tol, setTol] = useState(String(current));
  const tooSmall = !(Number(amount) >= BO_ONE_TAP_MIN_USD);
  return (
    <Modal open onOpenChange={(o) => !o && onClose()} title={t('order_settings', 'Order Settings')}>
      <div className="flex flex-col gap-2 text-sm" data-testid="bo-order-settings">
        <label className="flex flex-col gap-1">
          <span className="text-muted">{t('amount', 'Amount')} (USD)</span>
          <input
            className="rounded bg-layer-2 px-2 py-1"
            data-testid="bo-order-settings-amount"
            inputMode="decimal"
            value={amount}
            onChange={(e) => setAmount(e.target.value.replace(/[^0-9.]/g, '').replace(/(\.\d{0,2}).*/, '$1'))}
          />
        </label>
        {tooSmall && (
          <div className="text-down" data-testid="bo-order-settings-minimum">
            {t('minimum_order_size_warning', 'Minimum order size is {{amount}}', { amount: `$${BO_ONE_TAP_MIN_USD}` })}
          </div>
        )}
        <label className="flex flex-col gap-1">
          <span className="text-muted">{t('price_tolerance', 'Price Tolerance')} (¢)</span>
          <input className="rounded bg-layer-2 px-2 py-1" data-testid="bo-order-settings-tolerance" inputMode="numeric" value={tol} onChange={(e) => setTol(e.target.value.replace(/[^0-9]/g, ''))} />
        </label>
        <button
          type="button"
          data-testid="bo-order-settings-confirm"
          disabled={tooSmall}
          className="rounded bg-primary py-2 text-white disabled:opacity-50"
          onClick={() => onSave(amount, Math.min(BO_MAX_TOLERANCE_CENTS, toleranceFromInput(tol) ?? 0))}
        >
          {t('confirm', 'Confirm')}
        </button>
      </div>
    </Modal>
  );
}

/** Stores the settings' notional and tolerance. */
function useSaveOrderSettings(): (notional: string, tolerance: number) => void {
  const [, setNotional] = useLayoutPreference('binaryOptionsOrderNotional');
  return (n, tol) => {
    setNotional(n);
    useAppState.setState((s) => ({ preferences: { ...s.preferences, boPriceTolerance: tol } }));
  };
}

/** The toolbar's and the trade footer's way into the order settings. */
export function OrderSettingsButton({ dataTestId }: { dataTestId: string }) {
  const [open, setOpen] = useState(false);
  const [notional] = useLayoutPreference('binaryOptionsOrderNotional');
  const save = useSaveOrderSettings();
  return (
    <>
      <button type="button" data-testid={dataTestId} className="rounded bg-layer-3 px-2 py-0.5 text-xs" onClick={() => setOpen(true)}>
        {t('order_settings', 'Order Settings')}
      </button>
      {open && <OrderSettings notional={notional} onSave={(n, tol) => (save(n, tol), setOpen(false))} onClose={() => setOpen(false)} />}
    </>
  );
}
