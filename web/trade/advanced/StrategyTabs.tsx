// The iceberg and chase-limit tabs of the order panel (desktop only; both set the limit form type):
// their form stores (reset when the market changes), the tab choice, their fields, and the reading of
// the form through the kinds' configuration builders into the button's text or a configuration.
import { useEffect, useRef } from 'react';
import { create } from 'zustand';
import { PillTabs } from '../../ui/components/PillTabs';
import { ToggleSwitch } from '../../ui/components/toggles';
import { tr } from '../../ui/i18n';
import { Analytics, Events } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import type { AppState } from '../../core/state/slices';
import { selectCurrentMarketPosition } from '../../core/state/account_selectors';
import { selectBestPrices, selectCurrentMarket } from '../../core/state/market_selectors';
import { layoutPreferencesStore, setLayoutPreferenceWith, useLayoutPreference } from '../../services/layout/layout_preferences';
import { NumericInput, midPriceText } from '../order/form/components/fields';
import { orderFormActions, type OrderFormActions } from '../order/form/actions';
import { selectBaseAmount, selectLimitPrice, selectPositionAwareIsShort, selectReduceOnly, selectSliderMax } from '../order/form/selectors';
import { buildChaseLimitConfig, buildIcebergConfig, type ChaseLimitConfig, type ChunkUnit, type IcebergConfig } from '../../strategies';
import { fieldDecimals } from '../order/sizing';
import { checkOf, convertChunkText, defaultChaseForm, defaultIcebergForm, type ChaseForm, type IcebergForm, type StrategyCheck } from '../../strategies';

export const useIcebergForm = create<IcebergForm>(() => defaultIcebergForm());
export const useChaseForm = create<ChaseForm>(() => defaultChaseForm());

export type StrategyTab = 'iceberg' | 'chase-limit';

/** The strategy tab the order panel shows, if any. */
export function selectedStrategyTab(): StrategyTab | null {
  const p = layoutPreferencesStore.getState().layoutPreferences;
  if (p.isIcebergTabSelected) return 'iceberg';
  if (p.isChaseLimitTabSelected) return 'chase-limit';
  return null;
}

export function useStrategyTab(): StrategyTab | null {
  const [iceberg] = useLayoutPreference('isIcebergTabSelected');
  const [chase] = useLayoutPreference('isChaseLimitTabSelected');
  return iceberg ? 'iceberg' : chase ? 'chase-limit' : null;
}

/** Leaves both strategy tabs (choosing any other form type). */
export function leaveStrategyTabs(): void {
  setLayoutPreferenceWith('isIcebergTabSelected', false);
  setLayoutPreferenceWith('isChaseLimitTabSelected', false);
}

/** Selects a strategy tab: the limit type, the tab's flag, and the type change recorded. */
export function chooseStrategyTab(tab: StrategyTab, context: { marketId?: number; marketName?: string }, actions: OrderFormActions = orderFormActions): void {
  // one event for the choice: the tab, not also the limit type under it
  actions.setOrderType('limit', { ...context, record: false });
  setLayoutPreferenceWith('isIcebergTabSelected', tab === 'iceberg');
  setLayoutPreferenceWith('isChaseLimitTabSelected', tab === 'chase-limit');
  Analytics.track(Events.ORDER_TYPE_CHANGED, { type: tab, marketId: context.marketId, marketName: context.marketName });
}

/** Clears both strategy forms whenever the market changes. */
export function useResetStrategyTabFormsOnMarketChange(): void {
  const market = useAppState((s) => s.currentMarketId);
  useEffect(() => {
    useIcebergForm.setState(defaultIcebergForm());
    useChaseForm.setState(defaultChaseForm());
  }, [market]);
}

export interface ReadStrategyTab<C> {
  check: StrategyCheck | null;
  config: C | null;
}

const chunkOf = (value: string, unit: ChunkUnit) => (value === '' ? null : { unit, value });

/**
 * The largest size the account's margin allows for the tab's limit order (the slider's 100 %), so
 * the form refuses a size short of margin in its own order of checks; null while the account's
 * entry has not arrived.
 */
export function availableStrategySize(s: AppState): number | null {
  const account = s.accountIndex;
  if (account === null || account === undefined || !s.accounts[account]) return null;
  return selectSliderMax(s, { orderType: 'limit' });
}

/** The iceberg tab read through its builder. */
export function readIceberg(s: AppState, form: IcebergForm = useIcebergForm.getState()): ReadStrategyTab<IcebergConfig> {
  const market = selectCurrentMarket(s);
  if (!market) return { check: null, config: null };
  const position = selectCurrentMarketPosition(s);
  const built = buildIcebergConfig({
    accountIndex: s.accountIndex,
    market,
    size: selectBaseAmount(s),
    isShort: selectPositionAwareIsShort(s),
    reduceOnly: selectReduceOnly(s),
    limitPrice: selectLimitPrice(s),
    positionSize: position ? Math.abs(Number(position.position)) : null,
    availableSize: availableStrategySize(s),
    chunk: chunkOf(form.icebergChunkSizeInputValue, form.icebergChunkUnit),
    postOnly: s.preferences.postOnly,
  });
  return built.ok ? { check: null, config: built.config } : { check: checkOf(built), config: null };
}

/** The best price a chase starts from: the bid for a buy, the ask for a sell. */
function bestPriceOf(s: AppState): number {
  const best = selectBestPrices(s);
  return selectPositionAwareIsShort(s) ? best.bestAskPrice : best.bestBidPrice;
}

/** The chase-limit tab read through its builder. */
export function readChaseLimit(s: AppState, form: ChaseForm = useChaseForm.getState()): ReadStrategyTab<ChaseLimitConfig> {
  const market = selectCurrentMarket(s);
  if (!market) return { check: null, config: null };
  const built = buildChaseLimitConfig({
    accountIndex: s.accountIndex,
    market,
    size: selectBaseAmount(s),
    isShort: selectPositionAwareIsShort(s),
    reduceOnly: selectReduceOnly(s),
    price: bestPriceOf(s),
    availableSize: availableStrategySize(s),
    maxDistancePercent: form.chaseDistancePercent === '' ? 0 : form.chaseDistancePercent,
    indexDistanceEnabled: form.chaseIndexPriceDistanceEnabled,
    maxIndexPriceDistancePercent: form.chaseIndexPriceDistancePercent,
    chunk: chunkOf(form.chaseChunkSizeInputValue, form.chaseChunkUnit),
  });
  return built.ok ? { check: null, config: built.config } : { check: checkOf(built), config: null };
}

/** The selected tab's strategy read through its builder; null outside the strategy tabs. */
export function readStrategyTab(s: AppState, tab: StrategyTab | null = selectedStrategyTab()): ({ kind: StrategyTab } & ReadStrategyTab<IcebergConfig | ChaseLimitConfig>) | null {
  if (tab === 'iceberg') return { kind: tab, ...readIceberg(s) };
  if (tab === 'chase-limit') return { kind: tab, ...readChaseLimit(s) };
  return null;
}

const UNITS: readonly ChunkUnit[] = ['base', 'quote', 'percent'];

/** The typed chunk in another unit, at the form's size and the price the tab values it at. */
export function convertChunk(s: AppState, text: string, from: ChunkUnit, to: ChunkUnit, price: number): string {
  const market = selectCurrentMarket(s);
  if (!market) return '';
  return convertChunkText(text, from, to, {
    size: selectBaseAmount(s),
    price,
    sizeDecimals: market.size_decimals,
    fieldDecimals: { base: fieldDecimals('size', market), quote: fieldDecimals('quote', market), percent: fieldDecimals('percentage', market) },
  });
}

/** The iceberg values its chunk at the limit price, the chase limit at the best price. */
const icebergPrice = (s: AppState) => selectLimitPrice(s);

function ChunkField({ value, unit, onChange, priceOf, testId }: { value: string; unit: ChunkUnit; onChange: (value: string, unit: ChunkUnit) => void; priceOf: (s: AppState) => number; testId: string }) {
  const market = useAppState(selectCurrentMarket);
  const amountInBase = useAppState((s) => s.preferences.isAmountInBase);
  const setUnit = (next: ChunkUnit) => {
    const s = useAppState.getState();
    onChange(convertChunk(s, value, unit, next, priceOf(s)), next);
  };
  // outside percent the chunk's unit follows the size field's base/quote choice
  const seen = useRef(amountInBase);
  useEffect(() => {
    if (seen.current === amountInBase) return;
    seen.current = amountInBase;
    const next: ChunkUnit = amountInBase ? 'base' : 'quote';
    if (unit !== 'percent' && unit !== next) setUnit(next);
  });
  return (
    <div className="flex flex-col gap-1">
      <NumericInput
        field={unit === 'percent' ? 'percentage' : unit === 'quote' ? 'quote' : 'size'}
        market={market}
        value={value}
        onValue={(t) => onChange(t, unit)}
        label={<span title={tr('strategy_chunk_size_tooltip', 'The size of each order shown on the book.')}>{tr('chunk_size', 'Chunk size')}</span>}
        testId={testId}
      />
      <PillTabs
        items={UNITS.map((id) => ({ id, label: id === 'percent' ? '%' : id === 'quote' ? '$' : tr('base', 'Base'), dataTestId: `${testId}-unit-${id}` }))}
        value={unit}
        onChange={setUnit}
      />
    </div>
  );
}

/** The iceberg's own fields: chunk size and the post-only switch (the limit price and size are the form's). */
export function IcebergFields({ actions = orderFormActions }: { actions?: OrderFormActions }) {
  const form = useIcebergForm();
  const postOnly = useAppState((s) => s.preferences.postOnly);
  useResetStrategyTabFormsOnMarketChange();
  const valid = useAppState((s) => readIceberg(s, form).config !== null);
  return (
    <div className="flex flex-col gap-2 text-xs" data-testid="iceberg-fields">
      <ChunkField
        value={form.icebergChunkSizeInputValue}
        unit={form.icebergChunkUnit}
        onChange={(t, u) => useIcebergForm.setState({ icebergChunkSizeInputValue: t, icebergChunkUnit: u })}
        priceOf={icebergPrice}
        testId="iceberg-chunk"
      />
      <label className="flex items-center justify-between">
        <span>{tr('post_only', 'Post Only')}</span>
        <ToggleSwitch isOn={postOnly} dataTestId="iceberg-post-only" onClick={() => actions.setPostOnly(!postOnly)} />
      </label>
      <p className="text-secondary">{tr('iceberg_browser_warning', 'Iceberg orders run in this browser: keep this tab open until they finish.')}</p>
      {valid && (
        <p className="text-secondary">
          {postOnly
            ? tr('strategy_remainder_market_order', 'A remainder below the minimum order size is sent as a market order.')
            : tr('iceberg_warning_non_post_only', 'Without Post Only, chunks may fill at once as taker orders.')}
        </p>
      )}
    </div>
  );
}
IcebergFields.displayName = 'IcebergFields';

/** The chase-limit's own fields; the form's limit price follows the best price. */
export function ChaseLimitFields({ actions = orderFormActions }: { actions?: OrderFormActions }) {
  const form = useChaseForm();
  const market = useAppState(selectCurrentMarket);
  const isShort = useAppState(selectPositionAwareIsShort);
  const best = useAppState(bestPriceOf);
  useResetStrategyTabFormsOnMarketChange();
  useEffect(() => {
    if (market && best > 0) actions.setLimitPrice(midPriceText(best, market));
  }, [best, market, actions]);
  const set = (patch: Partial<ChaseForm>) => useChaseForm.setState(patch);
  return (
    <div className="flex flex-col gap-2 text-xs" data-testid="chase-limit-fields">
      <NumericInput
        field="percentage"
        market={null}
        value={form.chaseDistancePercent}
        onValue={(t) => set({ chaseDistancePercent: t })}
        label={isShort ? tr('distance_from_best_ask', 'Distance from Best ask') : tr('distance_from_best_bid', 'Distance from Best bid')}
        rightSlot="%"
        testId="chase-distance"
      />
      <ChunkField
        value={form.chaseChunkSizeInputValue}
        unit={form.chaseChunkUnit}
        onChange={(t, u) => set({ chaseChunkSizeInputValue: t, chaseChunkUnit: u })}
        priceOf={bestPriceOf}
        testId="chase-chunk"
      />
      <label className="flex items-center justify-between">
        <span>{tr('max_index_price_distance', 'Max Index Price Distance')}</span>
        <ToggleSwitch isOn={form.chaseIndexPriceDistanceEnabled} dataTestId="chase-index-switch" onClick={() => set({ chaseIndexPriceDistanceEnabled: !form.chaseIndexPriceDistanceEnabled })} />
      </label>
      {form.chaseIndexPriceDistanceEnabled && (
        <NumericInput
          field="percentage"
          market={null}
          value={form.chaseIndexPriceDistancePercent}
          onValue={(t) => set({ chaseIndexPriceDistancePercent: t })}
          rightSlot="%"
          testId="chase-index-distance"
        />
      )}
      <p className="text-secondary">{tr('chase_limit_browser_warning', 'Chase limit orders run in this browser: keep this tab open until they finish.')}</p>
    </div>
  );
}
ChaseLimitFields.displayName = 'ChaseLimitFields';
