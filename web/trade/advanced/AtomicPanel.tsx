// The atomic basket panel, shown in place of the order form while the atomic tab is chosen: the
// header controls (auto-balance, reverse, reduce only, TWAP), the leg groups with the market picker,
// the amount and its slider, the summary, the banners and the place button with its confirmation,
// then the status of the placed legs until they fill (closing 5 s later) or the panel is closed.
import { useEffect, useMemo, useRef, useState } from 'react';
import { create } from 'zustand';
import { useQuery } from '@tanstack/react-query';
import { InlineBanner, Input, KitButton, Modal, Tooltip, toastSuccess } from '../../ui/components';
import { Button } from '../../ui/components/Button';
import { ToggleSwitch } from '../../ui/components/toggles';
import { StatLine } from '../../ui/display/stats';
import { tr } from '../../ui/i18n';
import { useAppState } from '../../core/state/app_state';
import type { AppState } from '../../core/state/slices';
import { sanitizeNumericInput } from '../../core/state/calc/amounts';
import { formatDisplayPrice, formatDisplaySize, formatUsd } from '../../core/state/calc/format';
import { isSpotMarket, selectOrderBookMetas, selectRwaCoins, type MarketMeta } from '../../core/state/market_selectors';
import { leverageOfFraction } from '../../core/state/calc/margin';
import { selectMarketRows } from '../markets/market_rows';
import { changeText, changeTone } from '../markets/cells';
import { selectActiveOrders, selectInactiveOrders, selectRawPositions } from '../../core/state/account_selectors';
import { sendOrderBatch } from '../../core/signing/pipeline';
import { core } from '../../core/init/init_common_package';
import { apiGroup, queryClient, successful } from '../../core/state/query_client';
import { Analytics, Events } from '../../services/analytics';
import { showBatchResultToasts, showToastFromError } from '../../services/errors/error_toasts';
import { useIsStreamHealthy } from '../order/submit/PlaceOrder';
import { TwapRuntimeFields } from './SpreadOrderFields';
import { orderStatusPresentation } from '../order/model';
import { t } from '../../content';
import { selectMarket } from '../markets/select_market';
import {
  ATOMIC_LEGS_PAID,
  ATOMIC_LEGS_STANDARD,
  ATOMIC_MAX_SLIPPAGE,
  atomicAmountText,
  atomicButton,
  atomicLegLimit,
  atomicNeedsConfirmation,
  atomicSliderValue,
  allLegsFilled,
  basketNames,
  findSavedBasket,
  savedBaskets,
  legStatus,
  longShare,
  percentSums,
  type AtomicItem,
  type AtomicLegOrder,
  type LegStatus,
  type FoundOrder,
  type PlacedLeg,
  type ServerBasket,
} from './atomic';
import { ATOMIC_FAILED_KEY, mergeRetriedLegs, placeAtomicOrder, startCloseCountdown } from './atomic_flow';
import { atomicBasketActions, saveBasket } from './atomic_store';
import { selectAtomicLegContext, selectAtomicMatchInfo, selectAtomicSliderMax } from './atomic_selectors';
import { DEFAULT_PICKER_SORT, PICKER_TABS, atomicPickerRows, choosePickerColumn, isRankedBySearch, type PickerMarket, type PickerSort, type PickerTab } from './atomic_picker';

const basket = atomicBasketActions(useAppState);

/** The placed legs the status panel follows; they live only while the panel is shown. */
export const useAtomicPlacement = create<{ legs: PlacedLeg[]; sides: Record<number, 0 | 1>; isTwap: boolean; placing: boolean }>(() => ({ legs: [], sides: {}, isTwap: false, placing: false }));

const prefs = (s: AppState) => s.preferences;
const setPref = <K extends keyof AppState['preferences']>(key: K, value: AppState['preferences'][K]) => useAppState.getState().setPreference(key, value);

function runtimeSeconds(s: AppState): number {
  return (Number(s.runtimeHours) || 0) * 3600 + (Number(s.runtimeMinutes) || 0) * 60;
}

const symbolOf = (metas: Record<number, MarketMeta>) => (id: number) => metas[id]?.symbol ?? String(id);

// ---- placement ---------------------------------------------------------------------------------------------

async function place(orders: readonly AtomicLegOrder[], isRetry: boolean): Promise<void> {
  const s = useAppState.getState();
  const p = s.preferences;
  const metas = selectOrderBookMetas(s);
  const accountIndex = s.accountIndex;
  if (accountIndex === null || accountIndex === undefined) return;
  useAtomicPlacement.setState({ placing: true });
  try {
    const legs = await placeAtomicOrder(
      {
        accountIndex,
        orders,
        isRetry,
        reduceOnly: p.atomicReduceOnly,
        isTwap: p.atomicIsTwap,
        runtimeSeconds: runtimeSeconds(s),
        slippage: p.atomicMaxSlippage,
        isSpot: (id) => isSpotMarket(metas[id]),
        symbolOf: symbolOf(metas),
      },
      {
        sendOrderBatch,
        showBatchResultToasts: (groups, labelOf) => showBatchResultToasts(groups, labelOf, ATOMIC_FAILED_KEY),
        // a time-out shows as a warning, anything else as an error
        showBatchError: (error) => void showToastFromError(error, ATOMIC_FAILED_KEY),
        report: (error, tags) => core.captureException(error, { tags }),
        track: (event, data) => Analytics.track(event, data),
        saveBasket: isRetry ? undefined : () => saveCurrentBasket(),
        now: () => Date.now(),
      },
    );
    if (!legs) return;
    const sides = Object.fromEntries(orders.map((o) => [o.marketId, o.isAsk]));
    useAtomicPlacement.setState((st) =>
      isRetry ? { legs: mergeRetriedLegs(st.legs, legs), sides: { ...st.sides, ...sides } } : { legs, sides, isTwap: p.atomicIsTwap },
    );
  } finally {
    useAtomicPlacement.setState({ placing: false });
  }
}

export const SAVED_BASKETS_KEY = 'atomicOrdersHistory';

async function listSavedBaskets(): Promise<ServerBasket[]> {
  const listed = successful(await apiGroup('atomicordersApi').atomicOrdersList({}));
  return (listed.atomic_orders ?? []) as ServerBasket[];
}

/** The account's saved baskets as the exchange lists them (one retry; enabled once the account exists). */
function useSavedBasketList() {
  const account = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  return useQuery({ queryKey: [SAVED_BASKETS_KEY, account], queryFn: listSavedBaskets, enabled: exists && account !== null && account !== undefined, retry: 1 }, queryClient);
}

async function saveCurrentBasket(): Promise<void> {
  const api = apiGroup('atomicordersApi');
  const account = useAppState.getState().accountIndex;
  const cached = queryClient.getQueryData<ServerBasket[]>([SAVED_BASKETS_KEY, account]) ?? (await listSavedBaskets());
  const items = useAppState.getState().preferences.currentAtomic.items;
  const metas = selectOrderBookMetas(useAppState.getState());
  const match = findSavedBasket(savedBaskets(cached, symbolOf(metas)), items);
  await saveBasket(
    {
      create: (r) => api.atomicOrdersCreate(r),
      update: (r) => api.atomicOrdersUpdate(r),
      delete: (r) => api.atomicOrdersDelete(r),
    },
    cached,
    items,
    String(Date.now()),
    match?.serverId,
  );
  // read again even where no menu shows it now: the status panel stands in the form's place while
  // the placement is followed, and the menu, back with the form, reads no list on its own
  await queryClient.invalidateQueries({ queryKey: [SAVED_BASKETS_KEY], refetchType: 'all' });
}

/** A basket's two sides: the longs in the buy colour, " vs ", the shorts in the sell colour. */
function BasketName({ longs, shorts }: { longs: string; shorts: string }) {
  return (
    <span>
      <span className="text-up">{longs}</span>
      {' vs '}
      <span className="text-down">{shorts}</span>
    </span>
  );
}
BasketName.displayName = 'BasketName';

/** The saved-basket dropdown: choosing an entry switches reduce-only off and replaces the basket. */
function SavedBasketsMenu() {
  const [open, setOpen] = useState(false);
  const items = useAppState((s) => s.preferences.currentAtomic.items);
  const metas = useAppState(selectOrderBookMetas);
  const list = useSavedBasketList();
  const saved = useMemo(() => savedBaskets(list.data ?? [], symbolOf(metas)), [list.data, metas]);
  const current = basketNames(items, symbolOf(metas));
  const sideSymbols = (legs: readonly AtomicItem[], isAsk: number) => {
    const symbols = legs.filter((l) => l.isAsk === isAsk).sort((a, b) => a.marketId - b.marketId).map((l) => symbolOf(metas)(l.marketId));
    return symbols.length ? symbols.join(', ') : '-';
  };
  return (
    <div className="relative">
      <button type="button" className="w-full rounded-control border border-line px-2 py-1 text-left" aria-haspopup="menu" aria-expanded={open} data-testid="atomic-saved" onClick={() => setOpen(!open)}>
        {items.length === 0 ? <span className="text-muted">{tr('select_saved_atomic_order', 'Select a saved order')}</span> : <BasketName longs={current.longsName} shorts={current.shortsName} />}
      </button>
      {open && (
        <div role="menu" className="absolute left-0 right-0 top-full z-10 flex max-h-64 flex-col overflow-y-auto rounded-control bg-elevated p-1" data-testid="atomic-saved-menu">
          {list.isSuccess && saved.length === 0 && <div className="text-secondary">{tr('no_saved_atomic_orders', 'No saved atomic orders')}</div>}
          {saved.map((entry) => (
            <button
              key={entry.serverId}
              type="button"
              role="menuitem"
              className="text-left"
              data-testid={`atomic-saved-${entry.serverId}`}
              onClick={() => {
                setOpen(false);
                basket.load(entry.items);
              }}
            >
              <BasketName longs={sideSymbols(entry.items, 0)} shorts={sideSymbols(entry.items, 1)} />
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
SavedBasketsMenu.displayName = 'SavedBasketsMenu';

// ---- the panel ---------------------------------------------------------------------------------------------

export function AtomicPanel() {
  const placed = useAtomicPlacement((st) => st.legs.length > 0);
  return placed ? <AtomicStatusPanel /> : <AtomicForm />;
}
AtomicPanel.displayName = 'AtomicPanel';

function AtomicHeader() {
  const p = useAppState(prefs);
  return (
    <div className="flex flex-col gap-2 text-xs" data-testid="atomic-header">
      <div className="flex items-center justify-between gap-2">
        <span className="font-semibold">
          {`${tr('long', 'Long')}/${tr('short', 'Short')}`}
          {p.atomicAutoBalance && <span className="ml-2 rounded bg-elevated px-1" data-testid="atomic-auto-balance-badge">{tr('auto_balance', 'Auto Balance')}</span>}
        </span>
        <span className="flex items-center gap-2">
          <span title={tr('atomic_auto_balance_explanation', 'Splits the amount 50/50 between longs and shorts, and evenly across the markets on each side.')}>
            <ToggleSwitch isOn={p.atomicAutoBalance} disabled={p.atomicReduceOnly} dataTestId="atomic-auto-balance" onClick={() => basket.setAutoBalance(!p.atomicAutoBalance)} />
          </span>
          <button type="button" disabled={p.atomicReduceOnly} data-testid="atomic-reverse" onClick={basket.reverse} aria-label={tr('reverse', 'Reverse')}>
            ⇄
          </button>
        </span>
      </div>
      <label className="flex items-center justify-between">
        <span>{tr('reduce_only', 'Reduce Only')}</span>
        <ToggleSwitch isOn={p.atomicReduceOnly} dataTestId="atomic-reduce-only" onClick={() => setPref('atomicReduceOnly', !p.atomicReduceOnly)} />
      </label>
      <label className="flex items-center justify-between" title={tr('atomic_twap_explanation', 'Spreads each order over the running time you set instead of filling it at once.')}>
        <span>{tr('twap', 'TWAP')}</span>
        <ToggleSwitch isOn={p.atomicIsTwap} dataTestId="atomic-twap" onClick={() => setPref('atomicIsTwap', !p.atomicIsTwap)} />
      </label>
      {p.atomicIsTwap && <TwapRuntimeFields />}
      <SavedBasketsMenu />
    </div>
  );
}
AtomicHeader.displayName = 'AtomicHeader';

type GroupId = 'buys' | 'sells' | 'longs' | 'shorts';
const GROUP_TEXT: Record<GroupId, { title: [string, string]; empty: [string, string] | null }> = {
  buys: { title: ['buys', 'Buys'], empty: ['add_spot_buys', 'Add spot buys'] },
  sells: { title: ['sells', 'Sells'], empty: null },
  longs: { title: ['longs', 'Longs'], empty: ['add_perp_longs', 'Add perp longs'] },
  shorts: { title: ['shorts', 'Shorts'], empty: ['add_perp_shorts', 'Add perp shorts'] },
};

/** The group a leg sits in: by side outside reduce-only, by what it reduces inside. */
export function legGroup(leg: AtomicItem, spot: boolean, reduceOnly: boolean, shortPosition: boolean): GroupId {
  if (reduceOnly) return spot ? 'sells' : shortPosition ? 'longs' : 'shorts';
  if (spot) return leg.isAsk === 0 ? 'buys' : 'sells';
  return leg.isAsk === 0 ? 'longs' : 'shorts';
}

function LegGroups({ onOpenPicker }: { onOpenPicker: () => void }) {
  const items = useAppState((s) => s.preferences.currentAtomic.items);
  const reduceOnly = useAppState((s) => s.preferences.atomicReduceOnly);
  const metas = useAppState(selectOrderBookMetas);
  const positions = useAppState(selectRawPositions);
  const groups: GroupId[] = reduceOnly ? ['sells', 'longs', 'shorts'] : ['buys', 'sells', 'longs', 'shorts'];
  const byGroup = (g: GroupId) => items.filter((i) => legGroup(i, isSpotMarket(metas[i.marketId]), reduceOnly, (positions[i.marketId]?.sign ?? 1) === -1) === g);
  return (
    <div className="flex flex-col gap-2 text-xs" data-testid="atomic-legs">
      {groups.map((g) => {
        const legs = byGroup(g);
        const text = GROUP_TEXT[g];
        if (legs.length === 0 && (!text.empty || reduceOnly)) return null;
        return (
          <div key={g} className="flex flex-col gap-1" data-testid={`atomic-group-${g}`}>
            <div className="flex items-center justify-between">
              <button type="button" className="font-semibold" data-testid={`atomic-group-${g}-open`} onClick={onOpenPicker}>
                {legs.length === 0 && text.empty ? tr(text.empty[0], text.empty[1]) : tr(text.title[0], text.title[1])}
              </button>
              {!reduceOnly && legs.length > 0 && (
                <button type="button" className="text-secondary" data-testid={`atomic-group-${g}-sort`} onClick={basket.sortLegs}>
                  {tr('sort', 'Sort')}
                </button>
              )}
            </div>
            {legs.map((leg) => (
              <LegRow key={leg.marketId} leg={leg} />
            ))}
          </div>
        );
      })}
    </div>
  );
}
LegGroups.displayName = 'LegGroups';

function LegRow({ leg }: { leg: AtomicItem }) {
  const market = useAppState((s) => selectOrderBookMetas(s)[leg.marketId]);
  const autoBalance = useAppState((s) => s.preferences.atomicAutoBalance);
  const reduceOnly = useAppState((s) => s.preferences.atomicReduceOnly);
  const ctx = useAppState(selectAtomicLegContext);
  const spot = isSpotMarket(market);
  const imf = Number((market as { default_initial_margin_fraction?: unknown } | undefined)?.default_initial_margin_fraction) || 0;
  const position = ctx.position(leg.marketId);
  const held = spot ? ctx.holding(leg.marketId) : (position?.size ?? 0);
  const step = 10 ** -(market?.size_decimals ?? 0);
  return (
    <div className="flex items-center justify-between gap-2" data-testid={`atomic-leg-${leg.marketId}`}>
      <span className={leg.isAsk === 1 ? 'text-down' : 'text-up'}>{market?.symbol ?? leg.marketId}</span>
      <span className="text-secondary">{spot ? tr('spot', 'Spot') : imf > 0 ? `${Math.round(10000 / imf)}x` : ''}</span>
      {reduceOnly ? (
        held >= step && market ? (
          <span>{`${formatDisplaySize(held, market)} ${market.symbol.split('/')[0]}`}</span>
        ) : (
          <span className="text-warning">{spot ? tr('owned_asset_size_too_small', 'Owned asset size too small') : tr('no_open_position_in_market', 'No open position in this market')}</span>
        )
      ) : autoBalance ? (
        <span data-testid={`atomic-leg-${leg.marketId}-percentage`}>{`${leg.percentage}%`}</span>
      ) : (
        <span className="flex w-20 items-center gap-1">
          <Input
            value={leg.percentage}
            inputMode="decimal"
            data-testid={`atomic-leg-${leg.marketId}-percentage`}
            onChange={(e) => {
              const text = sanitizeNumericInput(e.target.value, 2);
              if (text !== null) basket.addOrUpdateLeg({ ...leg, percentage: text });
            }}
          />
          %
        </span>
      )}
      <button type="button" data-testid={`atomic-leg-${leg.marketId}-remove`} aria-label={tr('remove', 'Remove')} onClick={() => basket.removeLeg(leg.marketId)}>
        ✕
      </button>
    </div>
  );
}
LegRow.displayName = 'LegRow';

// ---- picker ---------------------------------------------------------------------------------------------------

const PICKER_TAB_TEXT: Record<PickerTab, [string, string]> = {
  ALL: ['all', 'All'],
  FAVORITES: ['favorites', 'Favorites'],
  PERPS: ['perps', 'Perps'],
  SPOT: ['spot', 'Spot'],
  RWA: ['rwa', 'RWA'],
};

/** The listed markets as the picker shows them: price from the spot mid or the perpetual mark. */
function usePickerMarkets(): PickerMarket[] {
  const rows = useAppState(selectMarketRows);
  const rwa = useAppState(selectRwaCoins);
  const perpsStats = useAppState((s) => s.perpsMarketsStats);
  const spotStats = useAppState((s) => s.spotMarketsStats);
  return useMemo(
    () =>
      rows
        .filter((r) => !r.isUpcoming)
        .map((r) => {
          const stats = r.isSpot ? spotStats[r.marketId] : perpsStats[r.marketId];
          const price = Number(r.isSpot ? stats?.mid_price : stats?.mark_price);
          return {
            marketId: r.marketId,
            symbol: r.symbol,
            isSpot: r.isSpot,
            isFavorite: r.isFavorite,
            isRwa: rwa.has(r.baseSymbol) || rwa.has(r.backendSymbol),
            price: stats && Number.isFinite(price) ? price : null,
            change: r.change,
          };
        }),
    [rows, rwa, perpsStats, spotStats],
  );
}

function MarketPicker({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [search, setSearch] = useState('');
  const [tab, setTab] = useState<PickerTab>('ALL');
  const [sort, setSort] = useState<PickerSort>(DEFAULT_PICKER_SORT);
  const metas = useAppState(selectOrderBookMetas);
  const items = useAppState((s) => s.preferences.currentAtomic.items);
  const reduceOnly = useAppState((s) => s.preferences.atomicReduceOnly);
  const markets = usePickerMarkets();
  const ctx = useAppState(selectAtomicLegContext);
  const tier = useAppState((s) => s.userTier);
  const limit = atomicLegLimit(tier);
  const full = items.length >= limit;
  useEffect(() => {
    if (open) {
      setSearch('');
      setTab('ALL');
      setSort(DEFAULT_PICKER_SORT);
    }
  }, [open]);
  const rows = useMemo(
    () =>
      atomicPickerRows(markets, {
        tab,
        query: search,
        sort,
        reduceOnly,
        reducible: (id) => (isSpotMarket(metas[id]) ? ctx.holding(id) >= 10 ** -(metas[id]?.size_decimals ?? 0) : (ctx.position(id)?.size ?? 0) > 0),
      }),
    [markets, tab, search, sort, reduceOnly, metas, ctx],
  );
  const ranked = isRankedBySearch(sort, search);
  const add = (marketId: number, isAsk: 0 | 1) => basket.addOrUpdateLeg({ marketId, isAsk, percentage: '0' });
  const column = (id: PickerSort['column'], text: string) => (
    <button type="button" data-testid={`atomic-picker-sort-${id}`} data-sorted={!ranked && sort.column === id ? (sort.desc ? 'desc' : 'asc') : undefined} onClick={() => setSort(choosePickerColumn(sort, id, search))}>
      {text}
      {!ranked && sort.column === id ? (sort.desc ? ' ↓' : ' ↑') : ''}
    </button>
  );
  return (
    <Modal open={open} onOpenChange={(o) => !o && onClose()} title={tr('atomic_markets_modal_title', 'Add markets to atomic order')} dataTestId="atomic-picker">
      <Input value={search} placeholder={tr('search', 'Search')} data-testid="atomic-picker-search" onChange={(e) => setSearch(e.target.value)} />
      <div className="flex gap-2 text-xs">
        {PICKER_TABS.map((t) => (
          <button key={t} type="button" data-selected={tab === t || undefined} data-testid={`atomic-picker-tab-${t.toLowerCase()}`} onClick={() => setTab(t)}>
            {tr(PICKER_TAB_TEXT[t][0], PICKER_TAB_TEXT[t][1])}
          </button>
        ))}
      </div>
      <div className="flex justify-between text-xs text-secondary">
        {column('market', tr('market', 'Market'))}
        {column('price', tr('price', 'Price'))}
        <span />
      </div>
      <div className="flex max-h-80 flex-col gap-1 overflow-y-auto text-xs" data-testid="atomic-picker-rows">
        {rows.length === 0 && <div className="text-secondary">{tr('no_markets', 'No Markets')}</div>}
        {rows.map((row) => {
          const m = metas[row.marketId];
          const spot = row.isSpot;
          const imf = Number((m as { default_initial_margin_fraction?: unknown } | undefined)?.default_initial_margin_fraction) || 0;
          const inBasket = items.some((i) => i.marketId === row.marketId);
          return (
            <div key={row.marketId} className="flex items-center justify-between gap-2" data-testid={`atomic-picker-row-${row.marketId}`}>
              <span className="flex items-center gap-1">
                <span>{row.symbol}</span>
                <span className="rounded bg-elevated px-1 text-secondary">{spot ? tr('spot', 'Spot') : imf > 0 ? `${Math.floor(leverageOfFraction(imf))}x` : ''}</span>
              </span>
              <span className="flex flex-col items-end">
                <span>{row.price !== null && m ? formatDisplayPrice(row.price, m) : '--'}</span>
                <span className={changeTone(row.change)}>{changeText(row.change)}</span>
              </span>
              <span className="flex gap-1">
                {inBasket ? (
                  <button type="button" data-testid={`atomic-picker-remove-${row.marketId}`} onClick={() => basket.removeLeg(row.marketId)}>
                    {tr('remove', 'Remove')}
                  </button>
                ) : reduceOnly ? (
                  <button type="button" disabled={full} data-testid={`atomic-picker-add-${row.marketId}`} onClick={() => add(row.marketId, ctx.position(row.marketId)?.isShort ? 1 : 0)}>
                    {tr('add', 'Add')}
                  </button>
                ) : (
                  <>
                    <button type="button" className="text-up" disabled={full} data-testid={`atomic-picker-long-${row.marketId}`} onClick={() => add(row.marketId, 0)}>
                      {spot ? tr('buy', 'Buy') : tr('long', 'Long')}
                    </button>
                    {!spot && (
                      <button type="button" className="text-down" disabled={full} data-testid={`atomic-picker-short-${row.marketId}`} onClick={() => add(row.marketId, 1)}>
                        {tr('short', 'Short')}
                      </button>
                    )}
                  </>
                )}
              </span>
            </div>
          );
        })}
      </div>
      {full && limit < ATOMIC_LEGS_PAID && (
        <div className="flex flex-col gap-1 text-xs text-warning" data-testid="atomic-picker-limit">
          {tr('atomic_markets_modal_max_orders_reached', 'Max {{standard}} markets to an atomic order for your current tier. Premium has max {{premium}} markets', {
            standard: ATOMIC_LEGS_STANDARD,
            premium: ATOMIC_LEGS_PAID,
          })}
          <button
            type="button"
            className="text-accent"
            data-testid="atomic-picker-tier-switch"
            onClick={() => {
              Analytics.track(Events.TIER_SWITCH_BUTTON_CLICKED, { source: 'atomic_markets_modal' });
              useAppState.setState({ showAccountTierSwitch: true });
            }}
          >
            {tr('switch_to_plus_or_premium_account', 'Switch to Plus or Premium Account')}
          </button>
        </div>
      )}
    </Modal>
  );
}
MarketPicker.displayName = 'MarketPicker';

// ---- amount, summary, banners, button ------------------------------------------------------------------------------

function AmountAndSlider() {
  const input = useAppState((s) => s.preferences.atomicInput);
  const max = useAppState(selectAtomicSliderMax);
  const locked = useAppState((s) => s.isInputLocked);
  const [slider, setSlider] = useState<number | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => (timer.current ? clearTimeout(timer.current) : undefined), []);
  const shown = slider ?? atomicSliderValue(input, max.atomicSliderMax);
  return (
    <div className="flex flex-col gap-1 text-xs">
      <Input
        label={tr('amount', 'Amount')}
        value={atomicAmountText(input, max.atomicSliderMax)}
        inputMode="decimal"
        data-testid="atomic-amount"
        rightSlot={<span className="text-muted">USDC</span>}
        onChange={(e) => {
          const text = sanitizeNumericInput(e.target.value, 2);
          if (text !== null) basket.setAmount(text, 'size');
        }}
      />
      <input
        type="range"
        min={0}
        max={100}
        step={1}
        value={shown}
        disabled={locked}
        data-testid="atomic-slider"
        onChange={(e) => {
          const value = Math.floor(Number(e.target.value));
          setSlider(value);
          if (timer.current) clearTimeout(timer.current);
          timer.current = setTimeout(() => {
            basket.setAmount(String(value), 'percentage');
            setSlider(null);
          }, 250);
        }}
      />
      <StatLine size="sm" label={tr('available_to_trade', 'Available to Trade')} value={formatUsd(max.availableToTrade)} dataTestId="atomic-available" />
    </div>
  );
}
AmountAndSlider.displayName = 'AmountAndSlider';

function LegOrderList({ orders }: { orders: readonly AtomicLegOrder[] }) {
  const metas = useAppState(selectOrderBookMetas);
  if (orders.length === 0) return <div className="text-secondary">{tr('no_orders_will_be_placed', 'No orders will be placed')}</div>;
  return (
    <div className="flex flex-col gap-1 text-xs" data-testid="atomic-leg-orders">
      {orders.map((o) => {
        const m = metas[o.marketId];
        return (
          <div key={o.marketId} className={o.isAsk === 1 ? 'text-down' : 'text-up'} data-testid={`atomic-leg-order-${o.marketId}`}>
            {`${m?.symbol ?? o.marketId} ${m ? formatDisplaySize(o.baseAmount / 10 ** m.size_decimals, m) : o.baseAmount} @ ${m ? formatDisplayPrice(o.midPrice, m) : o.midPrice}`}
          </div>
        );
      })}
    </div>
  );
}
LegOrderList.displayName = 'LegOrderList';

function ConfirmAtomicDialog({ orders, risky, onConfirm, onClose }: { orders: readonly AtomicLegOrder[] | null; risky: { protection: number[]; fairMissing: number[] }; onConfirm: () => void; onClose: () => void }) {
  const skip = useAppState((s) => s.preferences.skipConfirmOrder);
  const metas = useAppState(selectOrderBookMetas);
  const names = (ids: number[]) => ids.map(symbolOf(metas)).join(', ');
  const banners = risky.protection.length > 0 || risky.fairMissing.length > 0;
  return (
    <Modal
      open={orders !== null}
      onOpenChange={(o) => !o && onClose()}
      title={tr('confirm', 'Confirm')}
      dataTestId="atomic-confirm"
      buttons={[
        <KitButton key="confirm" data-testid="atomic-confirm-button" onClick={onConfirm}>
          {`${tr('confirm', 'Confirm')} ${tr('place_atomic_order', 'Place Atomic Order')}`}
        </KitButton>,
      ]}
    >
      {risky.protection.length > 0 && (
        <InlineBanner variant="danger">
          {`${tr('order_far_from_mark_price_warning', 'You are about to place an order that is far from mark price which can result in large losses')} ${names(risky.protection)}`}
        </InlineBanner>
      )}
      {risky.fairMissing.length > 0 && (
        <InlineBanner variant="danger">{`${tr('market_order_fair_price_unavailable_warning', 'The fair price of this market is unavailable')} ${names(risky.fairMissing)}`}</InlineBanner>
      )}
      <LegOrderList orders={orders ?? []} />
      {!banners && (
        <label className="flex items-center justify-between text-xs">
          <span>{tr('dont_show_again', "Don't show again")}</span>
          <ToggleSwitch isOn={skip} dataTestId="atomic-confirm-skip" onClick={() => setPref('skipConfirmOrder', !skip)} />
        </label>
      )}
    </Modal>
  );
}
ConfirmAtomicDialog.displayName = 'ConfirmAtomicDialog';

/** The maximum atomic slippage field: 2 decimals, above 10 written as "10.00". */
export function atomicSlippageText(text: string): string | null {
  const clean = sanitizeNumericInput(text, 2);
  if (clean === null) return null;
  return Number(clean) > ATOMIC_MAX_SLIPPAGE ? ATOMIC_MAX_SLIPPAGE.toFixed(2) : clean;
}

function AtomicSlippageDialog() {
  const open = useAppState((s) => s.showAdjustAtomicSlippage);
  const current = useAppState((s) => s.preferences.atomicMaxSlippage);
  const [text, setText] = useState('');
  useEffect(() => {
    if (open) setText(String(current));
  }, [open, current]);
  const close = () => useAppState.setState({ showAdjustAtomicSlippage: false });
  return (
    <Modal
      open={open}
      onOpenChange={(o) => !o && close()}
      title={tr('adjust_max_atomic_slippage', 'Adjust Maximum Atomic Order Slippage')}
      dataTestId="atomic-slippage-dialog"
      buttons={[
        <KitButton
          key="confirm"
          disabled={text === ''}
          data-testid="atomic-slippage-confirm"
          onClick={() => {
            setPref('atomicMaxSlippage', Number(text));
            toastSuccess({ title: tr('max_slippage_toasts_success', 'Maximum slippage set to {{slippage}}%', { slippage: text }) });
            close();
          }}
        >
          {tr('confirm', 'Confirm')}
        </KitButton>,
      ]}
    >
      <p className="text-muted">{tr('max_atomic_slippage_modal_description', 'The largest price move each leg of an atomic order accepts.')}</p>
      <Input
        value={text}
        inputMode="decimal"
        data-testid="atomic-slippage-input"
        rightSlot={<span className="text-muted">%</span>}
        onChange={(e) => {
          const next = atomicSlippageText(e.target.value);
          if (next !== null) setText(next);
        }}
      />
    </Modal>
  );
}
AtomicSlippageDialog.displayName = 'AtomicSlippageDialog';

function AtomicForm() {
  const [pickerOpen, setPickerOpen] = useState(false);
  const [confirming, setConfirming] = useState<AtomicLegOrder[] | null>(null);
  const [previewOpen, setPreviewOpen] = useState(false);
  const p = useAppState(prefs);
  const match = useAppState(selectAtomicMatchInfo);
  const max = useAppState(selectAtomicSliderMax);
  const metas = useAppState(selectOrderBookMetas);
  const runtime = useAppState(runtimeSeconds);
  const placing = useAtomicPlacement((st) => st.placing);
  const healthy = useIsStreamHealthy();
  const amountText = atomicAmountText(p.atomicInput, max.atomicSliderMax);
  const button = atomicButton({
    match,
    slider: max,
    items: p.currentAtomic.items,
    amountText,
    reduceOnly: p.atomicReduceOnly,
    isTwap: p.atomicIsTwap,
    runtimeSeconds: runtime,
    placing,
    streamHealthy: healthy,
    maximumText: (id) => ({ key: 'maximum_order_size_warning', values: { amount: formatUsd(Number((metas[id] as { order_quote_limit?: unknown } | undefined)?.order_quote_limit) || 0) } }),
  });
  const sums = percentSums(p.currentAtomic.items);
  const share = longShare(match.longQuoteAmount, match.shortQuoteAmount);
  const orders = match.ordersToPlace ?? [];
  const press = () => {
    if (atomicNeedsConfirmation(p.skipConfirmOrder, match)) setConfirming(orders);
    else void place(orders, false);
  };
  const names = (ids: number[] | undefined) => (ids ?? []).map(symbolOf(metas)).join(', ');
  return (
    <div className="flex flex-col gap-3" data-testid="atomic-panel">
      <AtomicHeader />
      <div className="flex h-1.5 overflow-hidden rounded" data-testid="atomic-long-short-bar" data-long={share}>
        <span className="bg-up" style={{ width: `${share}%` }} />
        <span className="bg-down" style={{ width: `${share === 0 && match.shortQuoteAmount === 0 ? 0 : 100 - share}%` }} />
      </div>
      <LegGroups onOpenPicker={() => setPickerOpen(true)} />
      <div className="text-xs text-secondary" data-testid="atomic-percent-sums">{`${sums.long}% / ${sums.short}%`}</div>
      <AmountAndSlider />
      <div className="flex flex-col gap-1" data-testid="atomic-summary">
        <StatLine size="sm" label={tr('order_value', 'Order Value')} value={formatUsd(match.totalOrderSize ?? 0)} dataTestId="atomic-order-value" />
        <StatLine size="sm" label={tr('margin_required', 'Margin Required')} value={formatUsd(match.marginRequired ?? 0)} />
        <StatLine
          size="sm"
          label={tr('slippage', 'Slippage')}
          value={`${tr('max', 'Max')}: ${p.atomicMaxSlippage}%`}
          dataTestId="atomic-slippage"
          onValueClick={() => useAppState.setState({ showAdjustAtomicSlippage: true })}
        />
        <StatLine size="sm" label={tr('preview', 'Preview')} value={tr('see_orders', 'See Orders')} dataTestId="atomic-preview" onValueClick={() => setPreviewOpen(!previewOpen)} />
        {previewOpen && <LegOrderList orders={orders} />}
      </div>
      <div className="flex flex-col gap-1" data-testid="atomic-banners">
        {button.banners.map((b, i) => (
          <InlineBanner key={`${b.key}-${i}`} variant={b.style}>
            <span data-testid={`atomic-banner-${b.key}`}>
              {tr(b.key, b.key, b.values)}
              {b.markets && b.markets.length > 0 && <span className="ml-1 text-down">{names(b.markets)}</span>}
            </span>
          </InlineBanner>
        ))}
      </div>
      <Button
        variant={button.danger ? 'sellShort' : 'primary'}
        text={button.labelKey === 'enter_amount' ? tr('enter_amount', 'Enter Amount') : button.labelKey === 'not_enough_margin' ? tr('not_enough_margin', 'Not Enough Margin') : tr('place_atomic_order', 'Place Atomic Order')}
        disabled={button.disabled}
        isLoading={placing}
        dataTestId="atomic-place"
        onClick={press}
      />
      <MarketPicker open={pickerOpen} onClose={() => setPickerOpen(false)} />
      <ConfirmAtomicDialog
        orders={confirming}
        risky={{ protection: match.priceProtectionMarkets, fairMissing: match.fairPriceMissingMarkets }}
        onClose={() => setConfirming(null)}
        onConfirm={() => {
          const chosen = confirming ?? [];
          setConfirming(null);
          void place(chosen, false);
        }}
      />
      <AtomicSlippageDialog />
    </div>
  );
}
AtomicForm.displayName = 'AtomicForm';

// ---- status panel ---------------------------------------------------------------------------------------------------

interface TrackedOrder extends FoundOrder {
  order_index: number | string;
  type: string;
  time_in_force?: string;
  is_ask: boolean;
}

interface StatusRow {
  status: LegStatus;
  /** the leg's order as the account lists it; absent while not found */
  order?: TrackedOrder;
}

const HISTORY_PAGE_SIZE = 100;
const HISTORY_REFRESH_MS = 5_000;

/** The account's latest finished orders, read while some placed leg is in neither of the store's lists. */
function useLegHistory(account: number | null | undefined, enabled: boolean): TrackedOrder[] {
  const query = useQuery(
    {
      queryKey: ['inactiveOrders', 'atomic', account],
      queryFn: async () =>
        (successful(await apiGroup('orderApi').accountInactiveOrders({ account_index: account!, limit: HISTORY_PAGE_SIZE, market_type: ['all'] })).orders ?? []) as unknown as TrackedOrder[],
      enabled: enabled && account !== null && account !== undefined,
      refetchInterval: HISTORY_REFRESH_MS,
      retry: 1,
    },
    queryClient,
  );
  return query.data ?? [];
}

/** Each placed leg's order: the account's active orders, then its inactive ones, then the order history. */
function useLegStatuses(): StatusRow[] {
  const { legs, sides, isTwap } = useAtomicPlacement();
  const account = useAppState((s) => s.accountIndex);
  const active = useAppState(selectActiveOrders);
  const inactive = useAppState(selectInactiveOrders);
  const ctx = useAppState(selectAtomicLegContext);
  const slippage = useAppState((s) => s.preferences.atomicMaxSlippage);
  const inStore = useMemo(() => {
    const find = (lists: Record<number, TrackedOrder[]>, leg: PlacedLeg) => (lists[leg.marketId] ?? []).find((o) => String(o.order_index) === leg.orderId);
    return legs.map((leg) => (leg.orderId === 'unknown' ? undefined : (find(active as never, leg) ?? find(inactive as never, leg))));
  }, [legs, active, inactive]);
  const missing = legs.some((leg, k) => leg.orderId !== 'unknown' && !inStore[k]);
  const history = useLegHistory(account, missing);
  return useMemo(
    () =>
      legs.map((leg, k) => {
        const order = inStore[k] ?? (leg.orderId === 'unknown' ? undefined : history.find((o) => String(o.order_index) === leg.orderId));
        return { status: legStatus(leg, order, { market: ctx.market(leg.marketId), isTwap, maxSlippage: slippage, isAsk: sides[leg.marketId] ?? 0 }), order };
      }),
    [legs, inStore, history, sides, isTwap, ctx, slippage],
  );
}

/** Opens the TWAP tab of the account tables through the address's `tab` parameter. */
function openTwapTable(): void {
  const url = new URL(window.location.href);
  url.searchParams.set('tab', 'twap');
  window.history.replaceState(window.history.state, '', `${url.pathname}${url.search}${url.hash}`);
  window.dispatchEvent(new PopStateEvent('popstate', { state: window.history.state }));
}

const QUIET_STATUSES = new Set(['in-progress', 'pending', 'filled', 'open']);

/** The information tip of a leg that ended without filling: why, and the retry order. */
function LegStatusTip({ row }: { row: StatusRow }) {
  const metas = useAppState(selectOrderBookMetas);
  const { status, order } = row;
  if (QUIET_STATUSES.has(status.status)) return null;
  const presentation = order ? orderStatusPresentation(order) : null;
  const why = presentation?.descriptionKey ?? presentation?.labelKey;
  const retry = status.retryOrderPreview;
  const m = metas[status.marketId];
  const spot = isSpotMarket(m);
  const side = retry?.isAsk === 1 ? (spot ? tr('sell', 'Sell') : tr('short', 'Short')) : spot ? tr('buy', 'Buy') : tr('long', 'Long');
  const title = (
    <span className="flex flex-col gap-1" data-testid={`atomic-status-${status.marketId}-tip`}>
      {why && <span>{t(why)}</span>}
      {retry && m && <span>{`${side} ${formatDisplaySize(retry.baseAmount / 10 ** m.size_decimals, m)} @ ${formatDisplayPrice(retry.midPrice, m)}`}</span>}
    </span>
  );
  return (
    <Tooltip title={title}>
      <span className="cursor-help text-secondary" data-testid={`atomic-status-${status.marketId}-info`} tabIndex={0}>
        ⓘ
      </span>
    </Tooltip>
  );
}
LegStatusTip.displayName = 'LegStatusTip';

function AtomicStatusPanel() {
  const rows = useLegStatuses();
  const statuses = useMemo(() => rows.map((r) => r.status), [rows]);
  const isTwap = useAtomicPlacement((st) => st.isTwap);
  const placing = useAtomicPlacement((st) => st.placing);
  const healthy = useIsStreamHealthy();
  const metas = useAppState(selectOrderBookMetas);
  const [left, setLeft] = useState<number | null>(null);
  const [previewOpen, setPreviewOpen] = useState(false);
  const [confirming, setConfirming] = useState<LegStatus[] | null>(null);
  const done = allLegsFilled(statuses);
  const close = () => useAtomicPlacement.setState({ legs: [], sides: {} });
  useEffect(() => {
    if (!done) {
      setLeft(null);
      return;
    }
    return startCloseCountdown(setLeft, close);
  }, [done]);
  const retries = statuses.filter((st) => st.retryOrderPreview);
  const send = (list: readonly LegStatus[]) => void place(list.map((st) => st.retryOrderPreview!), true);
  // a retry whose price fails the check is confirmed first
  const retry = (list: LegStatus[]) => (list.some((st) => st.retryPriceRisk) ? setConfirming(list) : send(list));
  const risky = (kind: LegStatus['retryPriceRisk']) => (confirming ?? []).filter((st) => st.retryPriceRisk === kind).map((st) => st.marketId);
  return (
    <div className="flex flex-col gap-2 text-xs" data-testid="atomic-status">
      <div className="font-semibold">{tr('atomic_order_statuses', 'Atomic Order Statuses')}</div>
      {rows.map((row) => {
        const st = row.status;
        const m = metas[st.marketId];
        const full = st.initialAmount > 0 && st.filledAmount === st.initialAmount;
        const partly = st.filledAmount > 0 && !full;
        const tone = full ? 'text-up' : partly ? 'text-warning' : 'text-down';
        return (
          <div key={`${st.marketId}-${st.orderId}`} className="flex items-center justify-between gap-2" data-testid={`atomic-status-${st.marketId}`} data-status={st.status}>
            <button
              type="button"
              className={!isTwap && partly ? 'text-warning' : ''}
              data-testid={`atomic-status-${st.marketId}-market`}
              onClick={() => m && selectMarket(st.marketId, m.symbol, 'atomic_status')}
            >
              {m?.symbol ?? st.marketId}
            </button>
            {st.retryOrderPreview && (
              <button type="button" disabled={placing || !healthy} data-testid={`atomic-status-${st.marketId}-retry`} onClick={() => retry([st])}>
                {tr('retry', 'Retry')}
              </button>
            )}
            {isTwap ? (
              st.filledAmount > 0 && (
                <button type="button" className="text-accent" data-testid={`atomic-status-${st.marketId}-see-twap`} onClick={openTwapTable}>
                  {tr('see_twap', 'See TWAP')}
                </button>
              )
            ) : (
              <span className="flex items-center gap-1">
                <span className={tone} data-testid={`atomic-status-${st.marketId}-fill`}>
                  {full ? tr('filled', 'Filled') : `${m ? formatDisplaySize(st.filledAmount, m) : st.filledAmount} / ${m ? formatDisplaySize(st.initialAmount, m) : st.initialAmount}`}
                </span>
                <LegStatusTip row={row} />
              </span>
            )}
          </div>
        );
      })}
      {retries.length > 0 && (
        <>
          <StatLine size="sm" label={tr('preview', 'Preview')} value={tr('see_orders', 'See Orders')} dataTestId="atomic-status-preview" onValueClick={() => setPreviewOpen(!previewOpen)} />
          {previewOpen && <LegOrderList orders={retries.map((st) => st.retryOrderPreview!)} />}
          <Button
            variant="neutral"
            text={tr('retry_failed_orders', 'Retry {{count}} failed orders', { count: retries.length })}
            disabled={placing || !healthy}
            dataTestId="atomic-retry-all"
            onClick={() => retry(retries)}
          />
        </>
      )}
      {left !== null && <div data-testid="atomic-status-countdown">{tr('closing_in_seconds', 'Closing in {{count}} seconds', { count: left })}</div>}
      <Button variant="neutral" text={tr('close_atomic_execution_status', 'Close atomic execution status')} disabled={placing} dataTestId="atomic-status-close" onClick={close} />
      <ConfirmAtomicDialog
        orders={confirming ? confirming.map((st) => st.retryOrderPreview!) : null}
        risky={{ protection: risky('priceProtection'), fairMissing: risky('fairPriceMissing') }}
        onClose={() => setConfirming(null)}
        onConfirm={() => {
          const chosen = confirming ?? [];
          setConfirming(null);
          send(chosen);
        }}
      />
    </div>
  );
}
AtomicStatusPanel.displayName = 'AtomicStatusPanel';
