// The order form panel: type tabs and dropdown, side switch, price and size inputs, the slider,
// reduce-only and TP/SL, time in force, the place button slot, banners, the summary box and the
// dialogs it opens (slippage limits, the order-types guide).
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { InlineBanner, Input, Modal, PillTabs, KitButton, toastSuccess } from '../../../../ui/components';
import { StatLine } from '../../../../ui/display/stats';
import { tr } from '../../../../ui/i18n';
import { RichText } from '../../../../content';
import { OrderDirection, type AppState } from '../../../../core/state';
import { useAppState } from '../../../../core/state/app_state';
import { sanitizeNumericInput } from '../../../../core/state/calc/amounts';
import { isSpotMarket, selectCurrentMarket, selectMidPrice } from '../../../../core/state/market_selectors';
import { selectCurrentMarketPosition } from '../../../../core/state/account_selectors';
import { MAX_SLIPPAGE_PERCENT } from '../../../../core/state/preferences';
import type { FormOrderType } from '../../model';
import { displaySizeText, repeatTwapSlices, twapRuntimeOfSlices } from '../../sizing';
import { orderFormActions, type OrderFormActions } from '../actions';
import { selectOrderFormBanners, type Banner } from '../checks';
import { selectOrderType } from '../selectors';
import { selectOrderSummary } from '../summary';
import { LimitPriceField, OrderSizeSlider, ReduceOnlyAndTpSlRow, SizeField, TimeInForceSection, TriggerPriceField, midPriceText } from './fields';
import { OrderTypesGuide } from './guide';
import { useLayoutPreference } from '../../../../services/layout/layout_preferences';
import { ScaleOrderFields, TwapRuntimeFields } from '../../../advanced/SpreadOrderFields';
import { SpotViewLink, SwapPanel, useIsSwapViewShown } from '../../../advanced/SwapPanel';
import { RfqPanel } from '../../../advanced/RfqPanel';
import { AdvancedTwapFields } from '../../../advanced/AdvancedTwap';
import { ChaseLimitFields, IcebergFields, chooseStrategyTab, useStrategyTab, type StrategyTab } from '../../../advanced/StrategyTabs';
import { chooseAtomicTab, chooseRfqTab, leaveOrderTabs } from '../../../advanced/order_tabs';
import { AtomicPanel } from '../../../advanced/AtomicPanel';
import { RfqStateCard, useRfqInputsLocked } from '../../../advanced/RfqPanel';

// ---- order type tabs -------------------------------------------------------------------------------

const TAB_TYPES: readonly FormOrderType[] = ['market', 'limit'];
const MENU_TYPES: readonly FormOrderType[] = ['conditional', 'twap', 'scale'];
const TYPE_TEXT: Readonly<Record<FormOrderType, [string, string]>> = {
  market: ['market', 'Market'],
  limit: ['limit', 'Limit'],
  conditional: ['conditional', 'Conditional'],
  twap: ['twap', 'TWAP'],
  scale: ['scale', 'Scale'],
};
const typeText = (type: FormOrderType) => tr(TYPE_TEXT[type][0], TYPE_TEXT[type][1]);
const STRATEGY_TABS: readonly StrategyTab[] = ['chase-limit', 'iceberg'];
const STRATEGY_TEXT: Readonly<Record<StrategyTab, [string, string]>> = { 'chase-limit': ['chase_limit', 'Chase Limit'], iceberg: ['iceberg', 'Iceberg'] };
const strategyText = (tab: StrategyTab) => tr(STRATEGY_TEXT[tab][0], STRATEGY_TEXT[tab][1]);

function positionSizeText(state: AppState): string | null {
  const position = selectCurrentMarketPosition(state);
  const market = selectCurrentMarket(state);
  if (!position || position.position === 0 || !market) return null;
  return displaySizeText(position.position, market);
}

/**
 * Market, Limit and RFQ tabs and a dropdown with Conditional (perpetual markets only), TWAP, Scale,
 * Atomic and, on desktop, Chase Limit and Iceberg, each with its guide button.
 */
export function OrderTypeTabs({ actions = orderFormActions, isMobile = false }: { actions?: OrderFormActions; isMobile?: boolean }) {
  const type = useAppState(selectOrderType);
  const market = useAppState(selectCurrentMarket);
  const [menuOpen, setMenuOpen] = useState(false);
  const spot = isSpotMarket(market);
  const strategyTab = useStrategyTab();
  const rfqTab = useAppState((s) => s.preferences.isRfqTabSelected && s.preferences.orderType === 'market');
  const [atomicTab] = useLayoutPreference('isAtomicTabSelected');
  const context = { marketId: market?.market_id, marketName: market?.symbol };
  const choose = (next: FormOrderType) => {
    setMenuOpen(false);
    leaveOrderTabs();
    const state = useAppState.getState();
    actions.setOrderType(next, { marketId: market?.market_id, marketName: market?.symbol, positionSizeText: positionSizeText(state) });
  };
  const menuTypes = MENU_TYPES.filter((t) => !(spot && t === 'conditional'));
  const strategyTabs = isMobile ? [] : STRATEGY_TABS;
  const inMenu = atomicTab || strategyTab !== null || (!rfqTab && menuTypes.includes(type as FormOrderType));
  const chooseTab = (tab: StrategyTab) => {
    setMenuOpen(false);
    leaveOrderTabs();
    chooseStrategyTab(tab, context, actions);
  };
  return (
    <div className="relative flex items-center gap-2">
      <PillTabs
        items={[
          ...TAB_TYPES.map((t) => ({ id: t as string, label: typeText(t), dataTestId: `order-type-tab-${t}` })),
          { id: 'rfq', label: tr('rfq', 'RFQ'), dataTestId: 'order-type-tab-rfq' },
        ]}
        value={atomicTab || strategyTab !== null ? '' : rfqTab ? 'rfq' : TAB_TYPES.includes(type as FormOrderType) ? type : ''}
        onChange={(id) => {
          if (id === 'rfq') {
            setMenuOpen(false);
            chooseRfqTab(context, actions);
          } else choose(id as FormOrderType);
        }}
      />
      <button type="button" aria-haspopup="menu" aria-expanded={menuOpen} data-testid="order-type-menu" data-selected={inMenu || undefined} onClick={() => setMenuOpen(!menuOpen)}>
        {atomicTab ? tr('atomic', 'Atomic') : strategyTab ? strategyText(strategyTab) : inMenu ? typeText(type as FormOrderType) : tr('more', 'More')}
      </button>
      {menuOpen && (
        <div role="menu" className="absolute right-0 top-full z-10 flex flex-col rounded-control bg-elevated p-1">
          {menuTypes.map((t) => (
            <div key={t} className="flex items-center justify-between gap-2">
              <button type="button" role="menuitem" data-testid={`order-type-option-${t}`} onClick={() => choose(t)}>
                {typeText(t)}
              </button>
              <button
                type="button"
                aria-label={tr('order_types_title', 'Order types on Quarvel')}
                data-testid={`order-type-info-${t}`}
                onClick={() => {
                  setMenuOpen(false);
                  useAppState.setState({ orderTypesEducationType: t });
                }}
              >
                ?
              </button>
            </div>
          ))}
          <div className="flex items-center justify-between gap-2">
            <button
              type="button"
              role="menuitem"
              data-testid="order-type-option-atomic"
              onClick={() => {
                setMenuOpen(false);
                chooseAtomicTab(context);
              }}
            >
              {tr('atomic', 'Atomic')}
            </button>
          </div>
          {strategyTabs.map((tab) => (
            <div key={tab} className="flex items-center justify-between gap-2">
              <button type="button" role="menuitem" data-testid={`order-type-option-${tab}`} onClick={() => chooseTab(tab)}>
                {strategyText(tab)}
              </button>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
OrderTypeTabs.displayName = 'OrderTypeTabs';

/** Buy / Sell (Long / Short on perpetual markets). */
export function DirectionSwitch({ actions = orderFormActions }: { actions?: OrderFormActions }) {
  const direction = useAppState((s) => s.preferences.orderDirection);
  const market = useAppState(selectCurrentMarket);
  const spot = isSpotMarket(market);
  // every atomic leg carries its own side; a request for quote holds the side it asked for
  const [atomicTab] = useLayoutPreference('isAtomicTabSelected');
  const rfqLocked = useRfqInputsLocked();
  return (
    <fieldset disabled={atomicTab || rfqLocked} className="contents" data-testid="order-form-side">
    <PillTabs
      full
      items={[
        { id: 'long', label: spot ? tr('buy', 'Buy') : tr('long', 'Long'), dataTestId: 'order-form-side-long' },
        { id: 'short', label: spot ? tr('sell', 'Sell') : tr('short', 'Short'), dataTestId: 'order-form-side-short' },
      ]}
      value={direction === OrderDirection.Short ? 'short' : 'long'}
      onChange={(id) => actions.setDirection(id === 'short' ? OrderDirection.Short : OrderDirection.Long)}
    />
    </fieldset>
  );
}
DirectionSwitch.displayName = 'DirectionSwitch';

// ---- slippage dialogs -----------------------------------------------------------------------------------

export type SlippageKind = 'maxSlippage' | 'maxSLTPSlippage';

/** The slippage field's text after a keystroke: 2 decimals, above 10 written as "10.00"; null refuses it. */
export function slippageInputText(text: string): string | null {
  const clean = sanitizeNumericInput(text, 2);
  if (clean === null) return null;
  return Number(clean) > MAX_SLIPPAGE_PERCENT ? MAX_SLIPPAGE_PERCENT.toFixed(2) : clean;
}

const SLIPPAGE_DIALOGS: Readonly<Record<SlippageKind, { flag: 'showAdjustSlippage' | 'showAdjustSLTPSlippage'; title: [string, string]; description: [string, string] }>> = {
  maxSlippage: {
    flag: 'showAdjustSlippage',
    title: ['adjust_max_slippage', 'Adjust Maximum Slippage'],
    description: ['max_slippage_modal_description', 'Max slippage modal description'],
  },
  maxSLTPSlippage: {
    flag: 'showAdjustSLTPSlippage',
    title: ['adjust_max_sltp_slippage', 'Adjust Maximum TP/SL Slippage'],
    description: ['max_sltp_slippage_modal_description', 'Max SL/TP slippage modal description'],
  },
};

export function SlippageDialog({ kind, actions = orderFormActions }: { kind: SlippageKind; actions?: OrderFormActions }) {
  const dialog = SLIPPAGE_DIALOGS[kind];
  const open = useAppState((s) => s[dialog.flag]);
  const current = useAppState((s) => s.preferences[kind]);
  const [text, setText] = useState('');
  useEffect(() => {
    if (open) setText(String(current));
  }, [open, current]);
  const close = () => useAppState.setState({ [dialog.flag]: false } as Partial<AppState>);
  const confirm = () => {
    const value = Number(text);
    actions.setMaxSlippage(kind, value);
    toastSuccess({ title: tr('max_slippage_toasts_success', 'Maximum slippage set to {{slippage}}%', { slippage: text }) });
    close();
  };
  return (
    <Modal
      open={open}
      onOpenChange={(o) => !o && close()}
      title={tr(dialog.title[0], dialog.title[1])}
      dataTestId={`slippage-dialog-${kind}`}
      buttons={[
        <KitButton key="confirm" disabled={text === ''} data-testid="slippage-confirm" onClick={confirm}>
          {tr('confirm', 'Confirm')}
        </KitButton>,
      ]}
    >
      <p className="text-muted">{tr(dialog.description[0], dialog.description[1])}</p>
      <Input
        label={tr('max_slippage', 'Max Slippage')}
        value={text}
        inputMode="decimal"
        data-testid="slippage-input"
        rightSlot={<span className="text-muted">%</span>}
        onChange={(e) => {
          const next = slippageInputText(e.target.value);
          if (next !== null) setText(next);
        }}
      />
    </Modal>
  );
}
SlippageDialog.displayName = 'SlippageDialog';

// ---- banners and summary -----------------------------------------------------------------------------------

export function OrderFormBanners() {
  const banners = useAppState(selectOrderFormBanners);
  return (
    <div className="flex flex-col gap-1" data-testid="order-form-banners">
      {banners.map((banner: Banner) => (
        <InlineBanner key={banner.key} variant={banner.variant}>
          <span data-testid={`banner-${banner.key}`}>
            {banner.action === 'updateSlippage' ? (
              <RichText
                i18nKey="too_much_slippage_banner"
                components={{ UpdateSlippage: (children) => <button type="button" onClick={() => useAppState.setState({ showAdjustSlippage: true })}>{children}</button> }}
              />
            ) : (
              tr(banner.key, banner.key, banner.values)
            )}
          </span>
        </InlineBanner>
      ))}
    </div>
  );
}
OrderFormBanners.displayName = 'OrderFormBanners';

const SUMMARY_ACTIONS = {
  slippage: () => useAppState.setState({ showAdjustSlippage: true }),
  sltpSlippage: () => useAppState.setState({ showAdjustSLTPSlippage: true }),
  feeTiers: () => useAppState.setState({ showFeeTiersModal: true }),
} as const;

export function OrderSummaryBox() {
  const rows = useAppState(selectOrderSummary);
  return (
    <div className="flex flex-col gap-1" data-testid="order-summary">
      {rows.map((row) => {
        const text = row.valueKey ? row.valueKey.map((v) => tr(v.key, v.fallback, v.values)).join(' ') : row.value;
        const value = row.after !== undefined ? `${text} → ${row.after}` : text;
        return (
          <StatLine
            key={row.id}
            size="sm"
            label={tr(row.titleKey, row.title)}
            value={value}
            dataTestId={`summary-${row.id}`}
            onValueClick={row.action ? SUMMARY_ACTIONS[row.action] : undefined}
          />
        );
      })}
    </div>
  );
}
OrderSummaryBox.displayName = 'OrderSummaryBox';

// ---- prefills --------------------------------------------------------------------------------------------

const TRIGGER_TYPES = new Set(['stop-loss', 'stop-loss-limit', 'take-profit', 'take-profit-limit']);
const LIMIT_PRICED = new Set(['limit', 'stop-loss-limit', 'take-profit-limit']);

/** The form a repeated order fills in; null for the types that are not repeated. */
export function repeatOrderFields(
  pending: NonNullable<AppState['pendingRepeatOrder']>,
  market: NonNullable<ReturnType<typeof selectCurrentMarket>>,
  displayPrice: (price: number) => string,
  displaySize: (size: number) => string,
): { fields: Partial<AppState>; orderType: FormOrderType; isShort: boolean } | null {
  const { order, size } = pending;
  const type = order.type;
  let orderType: FormOrderType;
  if (type === 'market') orderType = 'market';
  else if (type === 'limit') orderType = 'limit';
  else if (TRIGGER_TYPES.has(type)) orderType = 'conditional';
  else if (type === 'twap') orderType = 'twap';
  else return null;
  const fields: Partial<AppState> = {
    displayedForm: { type: 'placeOrder' },
    takeProfit: { pinnedInput: 'triggerPrice', pinnedValueInputValue: '', limitPriceInputValue: '' },
    stopLoss: { pinnedInput: 'triggerPrice', pinnedValueInputValue: '', limitPriceInputValue: '' },
    timeInForce: 'gtd',
    timeInForceValue: '28',
    timeInForceUnit: 'd',
    scale: { startPriceInputValue: '', endPriceInputValue: '', orderCountInputValue: '', skewInputValue: '1.00' },
    limitPriceInputValue: LIMIT_PRICED.has(type) ? displayPrice(Number(order.price)) : '',
    triggerPriceInputValue: TRIGGER_TYPES.has(type) ? displayPrice(Number(order.trigger_price)) : '',
    reduceOnly: !!order.reduce_only,
    pinnedValueInputValue: size ? displaySize(size) : '',
  };
  if (orderType === 'twap') {
    const slices = repeatTwapSlices(Number(order.order_expiry), Number(order.created_at), Number(order.initial_base_amount), market.size_decimals);
    Object.assign(fields, twapRuntimeOfSlices(slices));
  }
  return { fields, orderType, isShort: !!order.is_ask };
}

/** Fills the form on entering a market (the mid price once for a limit order) and from an order to repeat. */
export function useOrderFormPrefills(actions: OrderFormActions = orderFormActions) {
  const marketId = useAppState((s) => s.currentMarketId);
  const mid = useAppState(selectMidPrice);
  const pending = useAppState((s) => s.pendingRepeatOrder);
  const formType = useAppState((s) => s.displayedForm.type);
  const filledFor = useRef<number | null>(null);
  const shownForm = useRef(formType);
  useEffect(() => {
    // every change of the displayed form starts its advanced fields afresh
    if (shownForm.current === formType) return;
    shownForm.current = formType;
    actions.resetAdvancedFields();
  }, [formType, actions]);
  useEffect(() => {
    const state = useAppState.getState();
    const market = selectCurrentMarket(state);
    if (!market || !mid || filledFor.current === marketId) return;
    filledFor.current = marketId;
    if (selectOrderType(state) === 'limit' && state.limitPriceInputValue === '') actions.setLimitPrice(midPriceText(mid, market));
  }, [marketId, mid, actions]);
  useEffect(() => {
    if (!pending) return;
    const market = selectCurrentMarket(useAppState.getState());
    if (!market || Number(pending.order.market_index) !== market.market_id) return;
    const repeat = repeatOrderFields(pending, market, (p) => midPriceText(p, market), (size) => displaySizeText(size, market));
    if (!repeat) {
      actions.fillForm({ pendingRepeatOrder: null });
      return;
    }
    actions.fillForm(
      { ...repeat.fields, pendingRepeatOrder: null },
      { orderType: repeat.orderType, isAmountInBase: true, pinnedInput: 'base', orderDirection: repeat.isShort ? OrderDirection.Short : OrderDirection.Long },
    );
  }, [pending, actions]);
}

// ---- the panel ---------------------------------------------------------------------------------------------

export interface OrderFormProps {
  /** Show the lock button beside the slider; the layout preference `lockInput` when absent. */
  showLock?: boolean;
  /** A position click fills the size; the layout preference `prefillOrderAmountFromPosition` when absent. */
  prefillFromPosition?: boolean;
  /** The place button (built by the placement code) and anything else under the inputs. */
  placeButton?: ReactNode;
  isMobile?: boolean;
}

export function OrderForm({ showLock, prefillFromPosition, placeButton, isMobile = false }: OrderFormProps) {
  useOrderFormPrefills();
  // Unless the caller decides, the person's layout preferences do.
  const [lockInput] = useLayoutPreference('lockInput');
  const [prefillOrderAmountFromPosition] = useLayoutPreference('prefillOrderAmountFromPosition');
  const lock = showLock ?? lockInput;
  const fillFromPosition = prefillFromPosition ?? prefillOrderAmountFromPosition;
  const type = useAppState(selectOrderType);
  const market = useAppState(selectCurrentMarket);
  const spot = isSpotMarket(market);
  const swapView = useIsSwapViewShown();
  const [atomicTab] = useLayoutPreference('isAtomicTabSelected');
  return (
    <div className="flex flex-col gap-3 p-3" data-testid="order-form">
      <OrderTypeTabs isMobile={isMobile} />
      <DirectionSwitch />
      {atomicTab ? (
        <AtomicPanel />
      ) : swapView ? (
        <>
          <SwapPanel />
          <SpotViewLink />
        </>
      ) : (
        <OrderInputs type={type} fillFromPosition={fillFromPosition} lock={lock} placeButton={placeButton} />
      )}
      <SlippageDialog kind="maxSlippage" />
      <SlippageDialog kind="maxSLTPSlippage" />
      <OrderTypesGuide isSpot={spot} isMobile={isMobile} />
    </div>
  );
}
OrderForm.displayName = 'OrderForm';

function TwapRuntime() {
  const [advanced] = useLayoutPreference('advancedTwapEnabled');
  return (
    <>
      {advanced ? <TwapRuntimeFields maxHours={24} label={tr('twap_running_time_randomized_input_label', 'Running Time (1m - 24h)')} /> : <TwapRuntimeFields />}
      <AdvancedTwapFields />
    </>
  );
}
TwapRuntime.displayName = 'TwapRuntime';

function OrderInputs({ type, fillFromPosition, lock, placeButton }: { type: string; fillFromPosition: boolean; lock: boolean; placeButton?: ReactNode }) {
  const strategyTab = useStrategyTab();
  const rfqLocked = useRfqInputsLocked();
  if (strategyTab) {
    return (
      <>
        {strategyTab === 'iceberg' && <LimitPriceField />}
        <SizeField prefillFromPosition={fillFromPosition} />
        {strategyTab === 'iceberg' ? <IcebergFields /> : <ChaseLimitFields />}
        <OrderSizeSlider showLock={lock} />
        <ReduceOnlyAndTpSlRow icebergTab />
        {placeButton}
        <OrderFormBanners />
        <OrderSummaryBox />
      </>
    );
  }
  return (
    <>
      {type === 'conditional' && <TriggerPriceField />}
      {(type === 'limit' || type === 'conditional') && <LimitPriceField />}
      {type === 'scale' && <ScaleOrderFields />}
      {type === 'twap' && <TwapRuntime />}
      <RfqStateCard />
      <fieldset disabled={rfqLocked} className="contents" data-testid="order-form-size-inputs">
        <SizeField prefillFromPosition={fillFromPosition} />
      </fieldset>
      <SpotViewLink />
      <RfqPanel />
      <fieldset disabled={rfqLocked} className="contents">
        <OrderSizeSlider showLock={lock} />
      </fieldset>
      <ReduceOnlyAndTpSlRow />
      {(type === 'limit' || type === 'scale') && <TimeInForceSection />}
      {placeButton}
      <OrderFormBanners />
      <OrderSummaryBox />
    </>
  );
}
OrderInputs.displayName = 'OrderInputs';
