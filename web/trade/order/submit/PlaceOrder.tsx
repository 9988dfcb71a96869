// The order form's last step on the page: the place button with its state, the confirmation, and
// the switch of an isolated-only market to isolated margin.
import { useMutation } from '@tanstack/react-query';
import { useEffect, useRef, type ReactNode } from 'react';
import { showToastFromError } from '../../../services/errors/error_toasts';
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
import { Analytics, Events } from '../../../services/analytics';
import { placeButtonState, type PlaceButtonState, type StrategyBlock } from './button_state';
import { confirmationWarningKeys, shouldConfirmOrder, type OrderWarningFlags } from './confirmation';
import { ConfirmOrderModalView } from './ConfirmOrderModal';
import { isPlaceOrderDisabled, isStreamHealthy } from './disabled';
import { PlaceOrderButtonView } from './PlaceOrderButton';
import { freezeOrder, orderFormKey, usePlaceOrder, type FrozenOrder } from './placement';
import { useLaunchStrategy, useStrategyLaunchGate } from '../../../strategies';
import { readAdvancedTwap, useTwapStrategyForm } from '../../advanced/AdvancedTwap';
import { readStrategyTab, useChaseForm, useIcebergForm, useStrategyTab } from '../../advanced/StrategyTabs';
import { useLayoutPreference } from '../../../services/layout/layout_preferences';
import { t } from '../../../content';
import { pageGateActions } from '../../../services/gate_actions';
import { useRfqApprovalBlocked, useRfqPlaceInstead } from '../../advanced/RfqPanel';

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

/** The client TWAP's part of the button: whether it applies, its first failing check, the strategy engine gate. */
export interface ClientTwapState {
  isClientTwap: boolean;
  /** the iceberg or chase-limit tab: a client strategy on the limit form */
  strategyTab: 'iceberg' | 'chase-limit' | null;
  invalidReason: string | null;
  engineReady: boolean;
  /** the launch gate's refusal (Remember Me, the running limit) */
  blocked: StrategyBlock | null;
}

const NO_CLIENT_TWAP: ClientTwapState = { isClientTwap: false, strategyTab: null, invalidReason: null, engineReady: true, blocked: null };

function readButtonState(s: AppState, account: { ready: boolean; pool: boolean; frozen: boolean }, disabled: boolean, client: ClientTwapState = NO_CLIENT_TWAP): PlaceButtonState {
  const market = selectCurrentMarket(s);
  const isShort = selectPositionAwareIsShort(s);
  return placeButtonState({
    existence: s.accountExistence,
    accountReady: account.ready && selectPerpsEquity(s) !== null,
    isPoolAccount: account.pool,
    isPoolFrozen: account.frozen,
    marketIsolatedOnly: selectIsCurrentMarketIsolatedOnly(s),
    marginModeChangeRequired: selectIsMarginModeChangeRequired(s),
    orderType: selectOrderType(s),
    isClientTwap: client.isClientTwap,
    strategyTab: client.strategyTab,
    sizeZero: selectIsSourceAmountZero(s),
    limitPrice: selectLimitPrice(s),
    triggerPrice: selectTriggerPrice(s),
    scaleStartPrice: typedPrice(s.scale.startPriceInputValue, market, isShort),
    scaleEndPrice: typedPrice(s.scale.endPriceInputValue, market, isShort),
    scaleOrderCount: Number(s.scale.orderCountInputValue) || 0,
    scaleSkew: Number(s.scale.skewInputValue) || 0,
    runtimeHours: s.runtimeHours,
    runtimeMinutes: s.runtimeMinutes,
    clientTwapInvalidReason: client.invalidReason,
    strategyEngineReady: client.engineReady,
    timeInForce: s.timeInForce,
    timeInForceValue: s.timeInForceValue,
    timeInForceUnit: s.timeInForceUnit,
    disabled,
    rfqApprovalBlocked: false,
    strategyBlock: client.blocked,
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
  const { placeOrder: placeExchangeOrder, placeFrozen, isLoading: placing } = usePlaceOrder();
  // the order the open confirmation shows, read when it opened: confirming sends exactly this
  const frozenOrder = useRef<FrozenOrder | null>(null);
  // a request for quote that follows the form waits for its fee approval
  const isRfqApprovalBlocked = useRfqApprovalBlocked();
  const gate = useStrategyLaunchGate();
  const launch = useLaunchStrategy();
  const [advancedTwap] = useLayoutPreference('advancedTwapEnabled');
  const twapForm = useTwapStrategyForm();
  const strategyTab = useStrategyTab();
  // the strategy tabs' forms: a change of either reads the form again
  useIcebergForm();
  useChaseForm();
  const clientText = useAppState((s) => {
    const tab = s.preferences.orderType === 'limit' ? strategyTab : null;
    const client = (s.preferences.orderType === 'twap' && advancedTwap) || tab !== null;
    if (!client) return JSON.stringify(NO_CLIENT_TWAP);
    const read = tab ? readStrategyTab(s, tab)! : readAdvancedTwap(s, twapForm);
    return JSON.stringify({
      isClientTwap: tab === null,
      strategyTab: tab,
      invalidReason: read.check ? t(read.check.key, read.check.values) : null,
      engineReady: gate.kind !== 'loading',
      blocked: gate.kind === 'blocked' ? { textKey: gate.textKey, ...('values' in gate ? { values: gate.values, tierSwitch: gate.tierSwitch } : {}) } : null,
    } satisfies ClientTwapState);
  });
  const client = JSON.parse(clientText) as ClientTwapState;
  const placeOrder = () => {
    if (client.strategyTab) {
      const read = readStrategyTab(useAppState.getState(), client.strategyTab);
      if (read?.config) launch.mutate({ kind: read.kind, config: read.config });
      return;
    }
    if (!client.isClientTwap) {
      placeExchangeOrder();
      return;
    }
    const read = readAdvancedTwap(useAppState.getState(), twapForm);
    if (read.config) launch.mutate({ kind: 'advanced-twap', config: read.config });
  };
  const isLoading = placing || launch.isPending;
  const enable = useEnableIsolatedTrading();
  const disabled = useAppState((s) => readOrderDisabled(s, healthy));
  // records built per read are compared as text, so that an unchanged state keeps its snapshot
  const stateText = useAppState((s) => JSON.stringify(readButtonState(s, { ready: selected !== undefined, pool, frozen }, disabled || isRfqApprovalBlocked, client)));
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
  // on the request-for-quote tab, a size that needs no quote is placed as a plain market order
  const placeInstead = useRfqPlaceInstead();

  const exchangeOrder = !client.strategyTab && !client.isClientTwap;
  const closeConfirmation = () => {
    frozenOrder.current = null;
    useAppState.setState({ showConfirmOrder: false });
  };
  const press = () => {
    const s = useAppState.getState();
    if (shouldConfirmOrder(readWarningFlags(s), s.preferences.skipConfirmOrder)) {
      frozenOrder.current = exchangeOrder ? freezeOrder(true) : null;
      useAppState.setState({ showConfirmOrder: true });
    } else placeOrder();
  };
  const confirm = () => {
    const s = useAppState.getState();
    if (readWarningFlags(s).preIpoSLTP) s.setPreference('preIpoSLTPWarningAcknowledged', true);
    const order = frozenOrder.current;
    if (order && exchangeOrder) placeFrozen(order);
    else placeOrder();
    closeConfirmation();
  };
  // opened from elsewhere: freeze now; a change of the typed order while it is open needs a new confirmation
  const liveKey = useAppState((s) => (s.showConfirmOrder ? orderFormKey(s) : null));
  useEffect(() => {
    if (!open) return;
    if (!frozenOrder.current) {
      if (exchangeOrder) frozenOrder.current = freezeOrder(true);
    } else if (liveKey !== null && liveKey !== frozenOrder.current.formKey) closeConfirmation();
  });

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
        placeText={placeInstead ? t('rfq_place_market_order_instead') : undefined}
        regularTwapNote={client.isClientTwap}
        gateActions={pageGateActions()}
        onSwitchAccountType={() => {
          Analytics.track(Events.TIER_SWITCH_BUTTON_CLICKED, { source: 'strategy_limit' });
          useAppState.setState({ showAccountTierSwitch: true });
        }}
      />
      <ConfirmOrderModalView
        open={open}
        onOpenChange={(next) => (next ? useAppState.setState({ showConfirmOrder: true }) : closeConfirmation())}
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
