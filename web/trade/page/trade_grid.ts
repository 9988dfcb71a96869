// The trade grid's state over the layout preferences: inputs of the active layouts, commits of
// custom layouts, panel toggles and presets, and the hooks the grid host and the edit toolbar use.
import { useMemo } from 'react';
import { Analytics } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { selectIsCurrentMarketSpot } from '../../core/state/market_selectors';
import {
  DEFAULT_PERPS_INFO_ITEMS,
  DEFAULT_SPOT_INFO_ITEMS,
  layoutPreferencesStore,
  useLayoutPreferencesState,
  type LayoutPreferences,
} from '../../services/layout/layout_preferences';
import {
  activeLayout,
  activeLayouts,
  availablePanels,
  builtInStoredLayouts,
  DEFAULT_PANEL_ITEMS,
  effectivePreset,
  isDockShown,
  layoutBottom,
  separateTrades,
  snapshotLayouts,
  variantOf,
  WIDTH_CLASSES,
  type GridInputs,
  type GridItem,
  type TradeLayoutPreset,
  type TradeLayouts,
  type WidthClass,
} from '../../services/layout/trade_layouts';
import type { TradePanelId } from '../../services/layout/trade_panels';

export type GridPreferences = Pick<
  LayoutPreferences,
  'desktopTradeViewLayoutsV3' | 'tradeLayoutPreset' | 'orderBookTradesLayout' | 'showMarketDock' | 'showMarketNews' | 'hiddenTradePanels'
>;

export function gridInputs(prefs: GridPreferences, isSpotMarket: boolean): GridInputs {
  const preset = effectivePreset(prefs.tradeLayoutPreset, isSpotMarket);
  return {
    layouts: prefs.desktopTradeViewLayoutsV3,
    preset,
    orderBookTradesLayout: prefs.orderBookTradesLayout,
    showDock: isDockShown(prefs.showMarketDock, preset),
    showMarketNews: prefs.showMarketNews,
    hiddenTradePanels: prefs.hiddenTradePanels,
  };
}

/** The record after committing custom layouts (a partial map merged into the stored ones). */
export function withCommittedLayouts(prefs: LayoutPreferences, isSpotMarket: boolean, partial: TradeLayouts): LayoutPreferences {
  const showDock = isDockShown(prefs.showMarketDock, effectivePreset(prefs.tradeLayoutPreset, isSpotMarket));
  return {
    ...prefs,
    showMarketDock: prefs.showMarketDock ?? showDock,
    desktopTradeViewLayoutsV3: { ...prefs.desktopTradeViewLayoutsV3, ...partial },
    tradeLayoutPreset: 'custom',
  };
}

/** Whether a panel is on the grid (the strip and the dock by their switches; others in the desktop layout). */
export function isPanelShownIn(prefs: LayoutPreferences, isSpotMarket: boolean, panel: TradePanelId): boolean {
  const input = gridInputs(prefs, isSpotMarket);
  if (panel === 'MarketNews') return input.showMarketNews;
  if (panel === 'MarketDock') return input.showDock;
  return activeLayout('desktop', input).some((item) => item.i === panel);
}

/** The record after showing or hiding a panel. */
export function withPanelShown(prefs: LayoutPreferences, isSpotMarket: boolean, panel: TradePanelId, shown: boolean): LayoutPreferences {
  if (panel === 'MarketNews') return { ...prefs, showMarketNews: shown };
  let next = withCommittedLayouts(prefs, isSpotMarket, snapshotLayouts(gridInputs(prefs, isSpotMarket)));
  if (panel === 'MarketDock') return { ...next, showMarketDock: shown };
  if (!shown) {
    return next.hiddenTradePanels.includes(panel) ? next : { ...next, hiddenTradePanels: [...next.hiddenTradePanels, panel] };
  }
  next = { ...next, hiddenTradePanels: next.hiddenTradePanels.filter((id) => id !== panel) };
  const layouts = { ...next.desktopTradeViewLayoutsV3 };
  for (const widthClass of WIDTH_CLASSES) {
    const variant = variantOf(widthClass, next.orderBookTradesLayout);
    const list = layouts[variant] ?? [];
    if (list.some((item) => item.i === panel)) continue;
    const { minW: _minW, ...base } = DEFAULT_PANEL_ITEMS[panel];
    layouts[variant] = [...list, { i: panel, ...base, x: 0, y: layoutBottom(list) }];
  }
  return { ...next, desktopTradeViewLayoutsV3: layouts };
}

/** The record after choosing a preset: everything the grid arranges goes back to its default. */
export function withPreset(prefs: LayoutPreferences, preset: TradeLayoutPreset): LayoutPreferences {
  return {
    ...prefs,
    tradeLayoutPreset: preset,
    desktopTradeViewLayoutsV3: builtInStoredLayouts(),
    sortedPerpsInfoItems: [...DEFAULT_PERPS_INFO_ITEMS],
    sortedSpotInfoItems: [...DEFAULT_SPOT_INFO_ITEMS],
    hiddenTradePanels: [],
    showMarketDock: null,
  };
}

/** Writes every key that differs (each write stores the whole record). */
export function writeRecord(next: LayoutPreferences, store = layoutPreferencesStore): void {
  const state = store.getState();
  const current = state.layoutPreferences;
  for (const key of Object.keys(next) as (keyof LayoutPreferences)[]) {
    if (next[key] !== current[key]) store.getState().setLayoutPreference(key, next[key] as never);
  }
}

const currentIsSpot = () => selectIsCurrentMarketSpot(useAppState.getState());

export function commitCustomLayouts(partial: TradeLayouts): void {
  writeRecord(withCommittedLayouts(layoutPreferencesStore.getState().layoutPreferences, currentIsSpot(), partial));
}

export function setPanelShown(panel: TradePanelId, shown: boolean): void {
  writeRecord(withPanelShown(layoutPreferencesStore.getState().layoutPreferences, currentIsSpot(), panel, shown));
  Analytics.track(Analytics.Constants.Events.SETTINGS_CHANGED, { setting: 'tradePanelVisibility', value: `${panel}:${shown}` });
}

export function choosePreset(preset: TradeLayoutPreset): void {
  writeRecord(withPreset(layoutPreferencesStore.getState().layoutPreferences, preset));
  Analytics.track(Analytics.Constants.Events.SETTINGS_CHANGED, { setting: 'tradeLayoutPreset', value: preset });
}

export interface TradeGridState {
  preset: TradeLayoutPreset;
  showDock: boolean;
  layouts: Record<WidthClass, GridItem[]>;
  separateTrades: boolean;
  showMarketNews: boolean;
  availablePanels: TradePanelId[];
  isPanelShown: (panel: TradePanelId) => boolean;
  snapshot: (changed?: { widthClass: WidthClass; items: readonly GridItem[] }) => TradeLayouts;
}

/** Everything the grid host and the edit toolbar read, recomputed when an input changes. */
export function useTradeGrid(): TradeGridState {
  const prefs = useLayoutPreferencesState((s) => s.layoutPreferences);
  const isSpot = useAppState((s) => selectIsCurrentMarketSpot(s));
  const { desktopTradeViewLayoutsV3, tradeLayoutPreset, orderBookTradesLayout, showMarketDock, showMarketNews, hiddenTradePanels } = prefs;
  return useMemo(() => {
    const relevant = { desktopTradeViewLayoutsV3, tradeLayoutPreset, orderBookTradesLayout, showMarketDock, showMarketNews, hiddenTradePanels };
    const input = gridInputs(relevant, isSpot);
    const layouts = activeLayouts(input);
    return {
      preset: input.preset,
      showDock: input.showDock,
      layouts,
      separateTrades: separateTrades(orderBookTradesLayout),
      showMarketNews,
      availablePanels: availablePanels(input.preset, orderBookTradesLayout, hiddenTradePanels, layouts.desktop),
      isPanelShown: (panel) => (panel === 'MarketNews' ? showMarketNews : panel === 'MarketDock' ? input.showDock : layouts.desktop.some((i) => i.i === panel)),
      snapshot: (changed) => snapshotLayouts(input, changed),
    };
  }, [desktopTradeViewLayoutsV3, tradeLayoutPreset, orderBookTradesLayout, showMarketDock, showMarketNews, hiddenTradePanels, isSpot]);
}
