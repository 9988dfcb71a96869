// The order form's last step on the page: the place button with its state, the confirmation, and
// the switch of an isolated-only market to isolated margin.
import { useMutation } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { showToastFromError } from '../../../app/errors/error_toasts';
import { sendUpdateLeverage } from '../../../core/signing/pipeline';
import { useAppState } from '../../../core/state/app_state';
import { selectInitialMarginFraction, selectIsCurrentMarketIsolatedOnly, selectIsMarginModeChangeRequired, selectPerpsEquity } from '../../../core/state/account_selectors';
import { ISOLATED } from '../../../core/state/calc/margin';
import { useIsSelectedAccountPool, useIsSelectedPoolFrozen, useSelectedAccount } from '../../../core/state/data_hooks';
import { selectCurrentMarket, selectIsCurrentMarketSpot } from '../../../core/state/market_selectors';
import type { SelectorArgs } from '../../../core/state/selectors';
import type { AppState } from '../../../core/state/slices';
import { useWebSocketState } from '../../../core/stream';
import {
  selectInvalidStopLossPriceText,
  selectInvalidTakeProfitPriceText,
  selectIsMarketOrderFairPriceMissing,
  selectIsPlaceOrderSizeInvalid,
  selectIsReduceOnlyInvalid,
  selectIsSourceAmountZero,
  selectLimitPrice,
  selectNotEnoughMargin,
  selectOrderType,
  selectPositionAwareIsShort,
  selectShouldShowScaleLimitPriceWarning,
  selectShowEntryPriceProtectionWarning,
  selectShowOppositeSidePositionWarning,
  selectShowPreIpoSLTPWarning,
  selectShowTriggerLimitPriceProtectionWarning,
  selectTriggerPrice,
  selectVeryHighSlippage,
  selectVeryHighSpread,
  typedPrice,
} from '../index';
import { placeButtonState, type PlaceButtonState } from './button_state';
import { confirmationWarningKeys, shouldConfirmOrder, type OrderWarningFlags } from './confirmation';
import { ConfirmOrderModalView } from './ConfirmOrderModal';
import { isPlaceOrderDisabled, isStreamHealthy } from './disabled';
import { PlaceOrderButtonView } from './PlaceOrderButton';
import { usePlaceOrder } from './placement';
import { t } from './text';

export const ENABLE_TRADING_MUTATION_KEY = ['enableIsolatedTrading'] as const;

/** The book is missing or stale. */
export const selectIsBookUnavailable = (s: AppState) => s.orderBook === null || s.orderBookStale;

export interface DisabledOptions {
  direction?: number;
  isAdvancedTWAP?: boolean;
  includeSLTP?: boolean;
}

/** The disabled test for the form (under an optional direction override). */
export function readOrderDisabled(state: AppState, streamHealthy: boolean, { direction, isAdvancedTWAP = false, includeSLTP = true }: DisabledOptions = {}): boolean {
  const args: SelectorArgs = { ...(direction !== undefined ? { direction } : {}), isAdvancedTWAP };
  return isPlaceOrderDisabled(
    {
      sizeInvalid: selectIsPlaceOrderSizeInvalid(state, args),
      stopLossPriceInvalid: selectInvalidStopLossPriceText(state, args) !== null,
      takeProfitPriceInvalid: selectInvalidTakeProfitPriceText(state, args) !== null,
      reduceOnlyInvalid: selectIsReduceOnlyInvalid(state, args),
      notEnoughMargin: selectNotEnoughMargin(state, args),
      bookUnavailable: selectIsBookUnavailable(state),
      streamHealthy,
    },
    includeSLTP,
  );
}

export function useIsStreamHealthy(): boolean {
  return useWebSocketState(isStreamHealthy);
}

export function useIsOrderDisabled(options: DisabledOptions = {}): boolean {
  const healthy = useIsStreamHealthy();
  return useAppState((s) => readOrderDisabled(s, healthy, options));
}

/** The warnings of the form the confirmation repeats. */
export function readWarningFlags(s: AppState): OrderWarningFlags {
  return {
    veryHighSlippage: selectVeryHighSlippage(s),
    veryHighSpread: selectVeryHighSpread(s),
    fairPriceMissing: selectIsMarketOrderFairPriceMissing(s),
    entryPriceProtection: selectShowEntryPriceProtectionWarning(s),
    triggerLimitPriceProtection: selectShowTriggerLimitPriceProtectionWarning(s),
    oppositeSidePosition: selectShowOppositeSidePositionWarning(s) !== null,
    scaleImmediateFill: selectShouldShowScaleLimitPriceWarning(s),
    preIpoSLTP: selectShowPreIpoSLTPWarning(s),
  };
}

function readButtonState(s: AppState, account: { ready: boolean; pool: boolean; frozen: boolean }, disabled: boolean): PlaceButtonState {
  const market = selectCurrentMarket(s);
  const isShort = selectPositionAwareIsShort(s);
  return placeButtonState({
    accountReady: account.ready && selectPerpsEquity(s) !== null,
    isPoolAccount: account.pool,
    isPoolFrozen: account.frozen,
    marketIsolatedOnly: selectIsCurrentMarketIsolatedOnly(s),
    marginModeChangeRequired: selectIsMarginModeChangeRequired(s),
    orderType: selectOrderType(s),
    isClientTwap: false,
    sizeZero: selectIsSourceAmountZero(s),
    limitPrice: selectLimitPrice(s),
    triggerPrice: selectTriggerPrice(s),
    scaleStartPrice: typedPrice(s.scale.startPriceInputValue, market, isShort),
    scaleEndPrice: typedPrice(s.scale.endPriceInputValue, market, isShort),
    scaleOrderCount: Number(s.scale.orderCountInputValue) || 0,
    scaleSkew: Number(s.scale.skewInputValue) || 0,
    runtimeHours: s.runtimeHours,
    runtimeMinutes: s.runtimeMinutes,
    clientTwapInvalidReason: null,
    strategyEngineReady: true,
    timeInForce: s.timeInForce,
    timeInForceValue: s.timeInForceValue,
    timeInForceUnit: s.timeInForceUnit,
    disabled,
    rfqApprovalBlocked: false,
    strategyLimitReached: false,
    notEnoughMargin: selectNotEnoughMargin(s),
    reduceOnlyInvalid: selectIsReduceOnlyInvalid(s),
  });
}

/** Switches the current isolated-only market to isolated margin at the current fraction. */
function useEnableIsolatedTrading() {
  return useMutation({
    mutationKey: ENABLE_TRADING_MUTATION_KEY,
    mutationFn: async () => {
      const s = useAppState.getState();
      try {
        await sendUpdateLeverage({
          accountIndex: s.accountIndex,
          marketId: s.currentMarketId,
          initialMarginFraction: selectInitialMarginFraction(s),
          marginMode: ISOLATED,
        });
      } catch (error) {
        await showToastFromError(error);
      }
    },
  });
}

export interface PlaceOrderProps {
  /** opens the deposit */
  onAddFunds?: () => void;
  rfqInvitation?: ReactNode;
  /** the form's summary box, repeated in the confirmation */
  summary?: ReactNode;
}

/** The place button and its confirmation, wired to the form in the store. */
export function PlaceOrder({ onAddFunds, rfqInvitation, summary }: PlaceOrderProps) {
  const selected = useSelectedAccount();
  const pool = useIsSelectedAccountPool();
  const frozen = useIsSelectedPoolFrozen();
  const healthy = useIsStreamHealthy();
  const { placeOrder, isLoading, isRfqApprovalBlocked } = usePlaceOrder();
  const enable = useEnableIsolatedTrading();
  const disabled = useAppState((s) => readOrderDisabled(s, healthy));
  // records built per read are compared as text, so that an unchanged state keeps its snapshot
  const stateText = useAppState((s) => JSON.stringify(readButtonState(s, { ready: selected !== undefined, pool, frozen }, disabled || isRfqApprovalBlocked)));
  const flagsText = useAppState((s) => JSON.stringify(readWarningFlags(s)));
  const state = JSON.parse(stateText) as PlaceButtonState;
  const warnings = JSON.parse(flagsText) as OrderWarningFlags;
  const orderType = useAppState(selectOrderType);
  const isShort = useAppState((s) => selectPositionAwareIsShort(s));
  const isSpot = useAppState((s) => selectIsCurrentMarketSpot(s));
  const skip = useAppState((s) => s.preferences.skipConfirmOrder);
  const open = useAppState((s) => s.showConfirmOrder);
  const bookUnavailable = useAppState(selectIsBookUnavailable);
  const typeLabel = t(orderType);

  const press = () => {
    const s = useAppState.getState();
    if (shouldConfirmOrder(readWarningFlags(s), s.preferences.skipConfirmOrder)) useAppState.setState({ showConfirmOrder: true });
    else placeOrder();
  };
  const confirm = () => {
    const s = useAppState.getState();
    if (readWarningFlags(s).preIpoSLTP) s.setPreference('preIpoSLTPWarningAcknowledged', true);
    placeOrder();
    useAppState.setState({ showConfirmOrder: false });
  };

  return (
    <>
      <PlaceOrderButtonView
        state={state}
        typeLabel={typeLabel}
        isShort={isShort}
        isLoading={isLoading || enable.isPending}
        onPress={press}
        onEnableTrading={() => enable.mutate()}
        onAddFunds={onAddFunds}
        rfqInvitation={rfqInvitation}
      />
      <ConfirmOrderModalView
        open={open}
        onOpenChange={(next) => useAppState.setState({ showConfirmOrder: next })}
        warningKeys={confirmationWarningKeys(warnings, isShort)}
        isShort={isShort}
        isSpot={isSpot}
        typeLabel={typeLabel}
        summary={summary}
        skipConfirmOrder={skip}
        onSkipConfirmOrderChange={(next) => useAppState.getState().setPreference('skipConfirmOrder', next)}
        confirmDisabled={bookUnavailable || disabled || isRfqApprovalBlocked}
        isLoading={isLoading}
        onConfirm={confirm}
      />
    </>
  );
}
PlaceOrder.displayName = 'PlaceOrder';
