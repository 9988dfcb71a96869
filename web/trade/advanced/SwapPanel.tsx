// The spot swap: the market order typed as "From" one asset "To" the other, with a flip, "Max",
// the balances, four summary rows and one button that places an immediate-or-cancel market order.
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { StatLine } from '../../ui/display/stats';
import { tr } from '../../ui/i18n';
import { OrderDirection } from '../../core/state';
import { useAppState } from '../../core/state/app_state';
import { selectAssetBalances, selectAvailableToTrade } from '../../core/state/account_selectors';
import { toDisplaySize } from '../../core/state/calc/amounts';
import { formatDisplayPrice } from '../../core/state/calc/format';
import { selectCurrentMarketFees } from '../../core/state/fee_selectors';
import { isSpotMarket, selectCurrentMarket, selectCurrentMarketMarkPrice, selectMidPrice } from '../../core/state/market_selectors';
import { EntryPoints } from '../../core/analytics/events';
import { orderFormActions } from '../order/form/actions';
import { selectNotEnoughMargin } from '../order/form/checks';
import { NumericInput } from '../order/form/components/fields';
import { selectBaseAmount, selectBaseAmountInputValue, selectOrderType, selectQuoteAmount, selectQuoteAmountInputValue } from '../order/form/selectors';
import { feePercentText } from '../order/form/summary';
import { readPlaceOrderArgs, usePlaceStandardOrder } from '../order/submit/placement';
import { readWarningFlags } from '../order/submit/PlaceOrder';
import { shouldConfirmOrder } from '../order/submit/confirmation';
import { isSwapViewShown, swapMaxText, swapMinReceived, swapRate, swapSymbols, swapUnits } from './swap';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../ui/menus/menus';
import { MarketIcon } from '../markets/cells';
import { selectMarketRows } from '../markets/market_rows';
import { selectMarket } from '../markets/select_market';

/**
 * Whether the order panel shows the swap in place of the market form. The order type is the one the
 * tabs show (a conditional type kept from a perpetual market reads as market on spot), so the swap
 * and its link follow what the user sees.
 */
export function useIsSwapViewShown(): boolean {
  const market = useAppState(selectCurrentMarket);
  const orderType = useAppState(selectOrderType);
  const [swap] = useLayoutPreference('isSwapTabSelected');
  const [atomic] = useLayoutPreference('isAtomicTabSelected');
  return isSwapViewShown({ isSpot: isSpotMarket(market), isSwapTabSelected: swap, orderType, otherTabSelected: atomic });
}

/** "Use swap UI instead" / "Use market UI instead" under the size field of spot market orders. */
export function SpotViewLink() {
  const market = useAppState(selectCurrentMarket);
  const orderType = useAppState(selectOrderType);
  const [swap, setSwap] = useLayoutPreference('isSwapTabSelected');
  if (!isSpotMarket(market) || orderType !== 'market') return null;
  return (
    <button
      type="button"
      className="self-start text-xs text-accent underline"
      data-testid="spot-view-link"
      onClick={() => {
        if (swap) {
          setSwap(false);
          return;
        }
        orderFormActions.setOrderType('market', { marketId: market?.market_id, marketName: market?.symbol });
        setSwap(true);
      }}
    >
      {swap ? tr('use_market_ui_instead', 'Use market UI instead') : tr('use_swap_ui_instead', 'Use swap UI instead')}
    </button>
  );
}
SpotViewLink.displayName = 'SpotViewLink';

/**
 * The asset chip of a swap field. On the base side it lists every active spot market by its base
 * symbol and icon, the current one marked; choosing one selects that market. The quote side is a
 * plain chip.
 */
export function SpotAssetSelect({ unit, symbol }: { unit: 'base' | 'quote'; symbol: string }) {
  const currentId = useAppState((s) => s.currentMarketId);
  const rows = useAppState(selectMarketRows);
  if (unit === 'quote') {
    return (
      <span className="rounded-pill bg-fill px-2 text-sm" data-testid="swap-asset-quote">
        {symbol}
      </span>
    );
  }
  const spot = rows.filter((r) => r.isSpot && !r.isUpcoming);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger shape="chip" size="sm" text={symbol} dataTestId="swap-asset-base" />
      <DropdownMenuContent>
        {spot.map((r) => (
          <DropdownMenuItem
            key={r.marketId}
            text={r.baseSymbol}
            startIcon={<MarketIcon logo={r.logo} symbol={r.baseSymbol} size={16} />}
            selected={r.marketId === currentId}
            dataTestId={`swap-asset-option-${r.marketId}`}
            onSelect={() => selectMarket(r.marketId, r.symbol, 'spot_swap')}
          />
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
SpotAssetSelect.displayName = 'SpotAssetSelect';

export function SwapPanel() {
  const market = useAppState(selectCurrentMarket);
  const isBuy = useAppState((s) => s.preferences.orderDirection === OrderDirection.Long);
  const pinned = useAppState((s) => s.preferences.pinnedInput);
  const typed = useAppState((s) => s.pinnedValueInputValue);
  const baseText = useAppState(selectBaseAmountInputValue);
  const quoteText = useAppState(selectQuoteAmountInputValue);
  const baseAmount = useAppState(selectBaseAmount);
  const quoteAmount = useAppState(selectQuoteAmount);
  const available = useAppState(selectAvailableToTrade);
  const balances = useAppState(selectAssetBalances);
  const fees = useAppState(selectCurrentMarketFees);
  const maxSlippage = useAppState((s) => s.preferences.maxSlippage);
  const mid = useAppState(selectMidPrice);
  const mark = useAppState(selectCurrentMarketMarkPrice);
  const lastTrade = useAppState((s) => (s.currentMarketId === null ? null : (s.spotMarketsStats?.[s.currentMarketId]?.last_trade_price ?? null)));
  const notEnough = useAppState(selectNotEnoughMargin);
  const stale = useAppState((s) => !s.orderBook || s.orderBookStale);
  const place = usePlaceStandardOrder();
  const [confirming, setConfirming] = useState(false);
  const units = swapUnits(isBuy);
  const side = useRef<boolean | null>(null);

  // on first show and on every flip the From field is cleared and pinned
  useEffect(() => {
    if (side.current === isBuy) return;
    side.current = isBuy;
    orderFormActions.setPinnedSize(units.from, '');
  }, [isBuy, units.from]);

  if (!market) return null;
  const symbols = swapSymbols(market.symbol);
  const fieldText = (unit: 'base' | 'quote') => (pinned === unit ? typed : unit === 'base' ? baseText : quoteText);
  const decimalsOf = (unit: 'base' | 'quote') => (unit === 'base' ? market.display_size_decimals : market.display_price_decimals);
  const symbolOf = (unit: 'base' | 'quote') => (unit === 'base' ? symbols.base : symbols.quote);
  const fromAvailable = available === null ? null : isBuy ? available : toDisplaySize(available, market);
  const receiving = balances[isBuy ? market.base_asset_id : market.quote_asset_id];
  const rate = swapRate(mid, Number(lastTrade) || null, mark);
  const minReceived = swapMinReceived(isBuy, baseAmount, quoteAmount, maxSlippage);
  const typeInto = (unit: 'base' | 'quote', text: string) => orderFormActions.setPinnedSize(unit, text);

  const send = () => {
    const args = readPlaceOrderArgs(useAppState.getState(), EntryPoints.SWAP);
    if (!args) return;
    place.mutate(args, { onSuccess: () => orderFormActions.setPinnedSize(units.from, '') });
    setConfirming(false);
  };
  const press = () => {
    const s = useAppState.getState();
    if (shouldConfirmOrder(readWarningFlags(s), s.preferences.skipConfirmOrder)) setConfirming(true);
    else send();
  };
  const field = (role: 'from' | 'to') => {
    const unit = units[role];
    const balance =
      role === 'from'
        ? fromAvailable
        : receiving
          ? Number(receiving.balance)
          : 0;
    return (
      <div className="flex flex-col gap-1 rounded-control bg-surface-2 p-2" data-testid={`swap-${role}`}>
        <div className="flex justify-between text-xs text-secondary">
          <span>{role === 'from' ? tr('from', 'From') : tr('to', 'To')}</span>
          <span data-testid={`swap-${role}-balance`}>{`${balance ?? 0} ${symbolOf(unit)}`}</span>
        </div>
        <NumericInput
          field={unit === 'base' ? 'size' : 'quote'}
          market={market}
          value={fieldText(unit)}
          onValue={(text) => typeInto(unit, text)}
          rightSlot={
            <span className="flex items-center gap-1">
              {role === 'from' && (
                <button
                  type="button"
                  className="text-xs text-accent"
                  data-testid="swap-max"
                  onClick={() => {
                    const text = swapMaxText(fromAvailable, decimalsOf(unit));
                    if (text !== null) typeInto(unit, text);
                  }}
                >
                  {tr('max', 'Max')}
                </button>
              )}
              <SpotAssetSelect unit={unit} symbol={symbolOf(unit)} />
            </span>
          }
          testId={`swap-${role}-input`}
        />
      </div>
    );
  };
  const paying = symbolOf(units.from);
  return (
    <div className="flex flex-col gap-2" data-testid="swap-panel">
      {field('from')}
      <button
        type="button"
        aria-label={tr('swap', 'Swap')}
        className="self-center text-secondary"
        data-testid="swap-flip"
        onClick={() => useAppState.getState().setPreference('orderDirection', isBuy ? OrderDirection.Short : OrderDirection.Long)}
      >
        ⇅
      </button>
      {field('to')}
      <div className="flex flex-col gap-1 text-xs">
        <StatLine label={tr('exchange_rate', 'Exchange Rate')} value={rate ? `1 ${symbols.base} = ${formatDisplayPrice(rate, market)} ${symbols.quote}` : '—'} />
        <StatLine
          label={tr('fees', 'Fees')}
          value={`${feePercentText(fees.takerFee)}`}
          valueTestId="swap-fees"
          onValueClick={fees.takerFee !== 0 ? () => useAppState.setState({ showFeeTiersModal: true }) : undefined}
        />
        <StatLine label={tr('max_slippage', 'Max Slippage')} value={`${maxSlippage.toFixed(2)}%`} onValueClick={() => useAppState.setState({ showAdjustSlippage: true })} />
        <StatLine
          label={tr('min_received', 'Min. Received')}
          valueTestId="swap-min-received"
          value={minReceived === null ? '—' : isBuy ? `${minReceived.toFixed(market.display_size_decimals)} ${symbols.base}` : `${minReceived.toFixed(market.display_price_decimals)} ${symbols.quote}`}
        />
      </div>
      {notEnough ? (
        <Button disabled variant="neutral" text={tr('insufficient_symbol_balance', 'Insufficient {{symbol}} balance', { symbol: paying })} dataTestId="swap-button" />
      ) : (
        <Button
          variant={isBuy ? 'buyLong' : 'sellShort'}
          disabled={!(baseAmount > 0) || stale}
          isLoading={place.isPending}
          text={tr('swap_from_for_to', 'Swap {{from}} for {{to}}', { from: paying, to: symbolOf(units.to) })}
          dataTestId="swap-button"
          onClick={press}
        />
      )}
      <Modal
        open={confirming}
        onOpenChange={setConfirming}
        title={tr('confirm', 'Confirm')}
        dataTestId="swap-confirm"
        buttons={[<Button key="c" variant={isBuy ? 'buyLong' : 'sellShort'} disabled={!(baseAmount > 0) || notEnough} text={tr('confirm', 'Confirm')} dataTestId="swap-confirm-button" onClick={send} />]}
      >
        {tr('swap_from_for_to', 'Swap {{from}} for {{to}}', { from: paying, to: symbolOf(units.to) })}
      </Modal>
    </div>
  );
}
SwapPanel.displayName = 'SwapPanel';
