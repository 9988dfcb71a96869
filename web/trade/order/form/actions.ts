// The order form's setters. Each is one store update: the fields of the order-form slice and, where
// a setter also changes a persisted preference, the preference record in the same update (written
// to storage first; a failed write keeps the old record, as the preference setter does).
import Decimal from 'decimal.js';
import { Analytics, Events } from '../../../services/analytics';
import { core } from '../../../core/init/init_common_package';
import {
  MAX_SLIPPAGE_PERCENT,
  OrderDirection,
  PREFERENCES_STORAGE_KEY,
  defaultScaleForm,
  serializePreferences,
  type AppState,
  type AppStore,
  type ChildOrderForm,
  type Preferences,
  type ScaleForm,
} from '../../../core/state';
import { useAppState } from '../../../core/state/app_state';
import { selectCurrentMarket } from '../../../core/state/market_selectors';
import {
  DEFAULT_TIME_IN_FORCE_UNIT,
  DEFAULT_TIME_IN_FORCE_VALUE,
  clampTimeInForceValue,
  orderTypeAfterPriceClick,
  type FormOrderType,
  type TimeInForceKind,
} from '../model';
import { selectPositionAwareIsShort, selectStopLossInfo, selectTakeProfitInfo } from './selectors';

export type ChildKind = 'takeProfit' | 'stopLoss';

export const defaultChildOrderForm = (): ChildOrderForm => ({ pinnedInput: 'triggerPrice', pinnedValueInputValue: '', limitPriceInputValue: '' });

const CAPTURE = { tags: { feature: 'preferences' } };

/** A price moved by s % (up for a buy), printed at d decimals; empty when it comes to 0 or is not a number. */
export function slippedPriceText(text: string, slippagePercent: number, up: boolean, decimals: number): string {
  const n = Number(text);
  if (text === '' || !Number.isFinite(n) || n === 0) return '';
  const s = new Decimal(slippagePercent).dividedBy(100);
  const moved = new Decimal(n).times(up ? s.plus(1) : new Decimal(1).minus(s));
  if (moved.lessThanOrEqualTo(0)) return '';
  return moved.toDecimalPlaces(decimals, Decimal.ROUND_HALF_UP).toFixed(decimals);
}

export interface OrderTypeContext {
  marketId?: number;
  marketName?: string;
  /** Size in base display units of an open position, used to fill a conditional order. */
  positionSizeText?: string | null;
  /** false when the caller records the change itself (the strategy tabs) */
  record?: boolean;
}

export function createOrderFormActions(store: AppStore) {
  /** One update: `fields`, and `prefs` merged into the persisted record when given. */
  const update = (fields: Partial<AppState> | ((state: AppState) => Partial<AppState>), prefs?: Partial<Preferences>) => {
    const state = store.getState();
    const patch: Partial<AppState> = typeof fields === 'function' ? fields(state) : { ...fields };
    if (prefs) {
      const next: Preferences = { ...state.preferences, ...prefs };
      try {
        core.setItem(PREFERENCES_STORAGE_KEY, serializePreferences(next));
        patch.preferences = next;
      } catch (error) {
        core.captureException(error, CAPTURE);
      }
    }
    store.setState(patch);
  };

  const displayPriceDecimals = (state: AppState) => selectCurrentMarket(state)?.display_price_decimals ?? 2;
  const childInfoOf = (state: AppState, kind: ChildKind) => (kind === 'takeProfit' ? selectTakeProfitInfo(state) : selectStopLossInfo(state));

  /** The child's limit refilled from its computed trigger, moved against the child (it sells when the parent buys). */
  const prefilledChildLimit = (state: AppState, kind: ChildKind): string => {
    const info = childInfoOf(state, kind);
    const childSells = !selectPositionAwareIsShort(state);
    return slippedPriceText(info.triggerPriceInputValue, state.preferences.maxSLTPSlippage, !childSells, displayPriceDecimals(state));
  };

  const setChild = (kind: ChildKind, pinned: string, text: string) =>
    update((state) => {
      const child: ChildOrderForm = { ...state[kind], pinnedInput: pinned, pinnedValueInputValue: text };
      if (state.preferences.conditionalLimitPrefill) {
        child.limitPriceInputValue = prefilledChildLimit({ ...state, [kind]: child }, kind);
      }
      return { [kind]: child } as Partial<AppState>;
    });

  const setChildLimit = (kind: ChildKind, text: string) =>
    update((state) => {
      const info = childInfoOf(state, kind);
      return { [kind]: { pinnedInput: 'triggerPrice', pinnedValueInputValue: info.triggerPriceInputValue, limitPriceInputValue: text } } as Partial<AppState>;
    });

  const setScale = (field: keyof ScaleForm, text: string) => update((state) => ({ scale: { ...state.scale, [field]: text } }));

  const clearedChildren = () => ({ takeProfit: defaultChildOrderForm(), stopLoss: defaultChildOrderForm() });

  const actions = {
    setPinnedSize: (pinned: 'base' | 'quote' | 'percentage', text: string) => update({ pinnedValueInputValue: text }, { pinnedInput: pinned }),
    setLimitPrice: (text: string) => update({ limitPriceInputValue: text }),
    setTriggerPrice: (text: string) =>
      update((state) => {
        if (!state.preferences.conditionalLimitPrefill) return { triggerPriceInputValue: text };
        const isBuy = !selectPositionAwareIsShort(state);
        return {
          triggerPriceInputValue: text,
          limitPriceInputValue: slippedPriceText(text, state.preferences.maxSLTPSlippage, isBuy, displayPriceDecimals(state)),
        };
      }),
    setTimeInForce: (kind: TimeInForceKind) => update({ timeInForce: kind }),
    setTimeInForceValue: (text: string) => update((state) => ({ timeInForceValue: clampTimeInForceValue(text, state.timeInForceUnit) })),
    setTimeInForceUnit: (unit: string) =>
      update((state) => ({ timeInForceUnit: unit, timeInForceValue: clampTimeInForceValue(state.timeInForceValue, unit) })),
    setDirection: (direction: OrderDirection) => update(clearedChildren(), { orderDirection: direction }),
    toggleReduceOnly: () => update((state) => ({ reduceOnly: !state.reduceOnly })),
    setTakeProfit: (pinned: string, text: string) => setChild('takeProfit', pinned, text),
    setStopLoss: (pinned: string, text: string) => setChild('stopLoss', pinned, text),
    setTakeProfitLimit: (text: string) => setChildLimit('takeProfit', text),
    setStopLossLimit: (text: string) => setChildLimit('stopLoss', text),
    setScaleStart: (text: string) => setScale('startPriceInputValue', text),
    setScaleEnd: (text: string) => setScale('endPriceInputValue', text),
    setScaleCount: (text: string) => setScale('orderCountInputValue', text),
    setScaleSkew: (text: string) => setScale('skewInputValue', text),
    clearTakeProfitStopLoss: () => update(clearedChildren()),
    clearPrices: () => update({ limitPriceInputValue: '', triggerPriceInputValue: '', timeInForce: 'gtd' }),
    resetAfterSubmission: () => update({ ...clearedChildren(), isInputLocked: false }),
    resetToOrderForm: () =>
      update({
        displayedForm: { type: 'placeOrder' },
        pinnedValueInputValue: '',
        limitPriceInputValue: '',
        triggerPriceInputValue: '',
        isInputLocked: false,
        reduceOnly: false,
        ...clearedChildren(),
        scale: defaultScaleForm(),
      }),
    resetAdvancedFields: () =>
      update({
        timeInForce: 'gtd',
        timeInForceValue: DEFAULT_TIME_IN_FORCE_VALUE,
        timeInForceUnit: DEFAULT_TIME_IN_FORCE_UNIT,
        scale: defaultScaleForm(),
        triggerPriceInputValue: '',
        isInputLocked: false,
        ...clearedChildren(),
      }),
    lockInputs: (flag: boolean) => update({ isInputLocked: flag }),
    toggleInputLock: () => {
      const next = !store.getState().isInputLocked;
      update({ isInputLocked: next });
      Analytics.track(Events.SLIDER_LOCK_TOGGLED, { isInputLocked: next });
    },
    setAmountInBase: (inBase: boolean) => update({}, { isAmountInBase: inBase }),
    setPostOnly: (on: boolean) => update({}, { postOnly: on }),
    setGainOption: (option: '%' | '$') => update({}, { gainOption: option }),
    setLossOption: (option: '%' | '$') => update({}, { lossOption: option }),
    /** Stores a maximum slippage (percent, at most 10). */
    setMaxSlippage: (kind: 'maxSlippage' | 'maxSLTPSlippage', value: number) =>
      update({}, { [kind]: Math.min(Math.max(0, value), MAX_SLIPPAGE_PERCENT) } as Partial<Preferences>),
    /**
     * Chooses a form order type: when it changes, records the change, stores it, clears the prices
     * and, for a conditional order with an open position, fills the size with the position.
     */
    setOrderType: (type: FormOrderType, context: OrderTypeContext = {}) => {
      const state = store.getState();
      if (state.preferences.orderType === type) return;
      if (context.record !== false) Analytics.track(Events.ORDER_TYPE_CHANGED, { type, marketId: context.marketId, marketName: context.marketName });
      const fill = type === 'conditional' && context.positionSizeText;
      update(
        {
          limitPriceInputValue: '',
          triggerPriceInputValue: '',
          timeInForce: 'gtd',
          ...(fill ? { pinnedValueInputValue: context.positionSizeText as string } : {}),
        },
        { orderType: type, ...(fill ? { pinnedInput: 'base' as const, isAmountInBase: true } : {}) },
      );
    },
    /** A price clicked in the book or the chart: the type follows the price-click map, then the limit price is set. */
    applyPriceClick: (displayPriceText: string, context: OrderTypeContext = {}) => {
      const current = store.getState().preferences.orderType;
      const next = orderTypeAfterPriceClick(current);
      if (next !== current) actions.setOrderType(next, context);
      actions.setLimitPrice(displayPriceText);
    },
    /** Fills several fields (and preferences) in one update: forms registered elsewhere, repeated orders. */
    fillForm: (fields: Partial<AppState>, prefs?: Partial<Preferences>) => update(fields, prefs),
    /** A cumulative size clicked in the book: the pinned base size. */
    applySizeClick: (displaySizeText: string) => update({ pinnedValueInputValue: displaySizeText }, { pinnedInput: 'base', isAmountInBase: true }),
  };
  return actions;
}

export type OrderFormActions = ReturnType<typeof createOrderFormActions>;

/** The page's order-form setters (over the page's store). */
export const orderFormActions: OrderFormActions = createOrderFormActions(useAppState);

export { OrderDirection };
