// When the chart offers quick orders (the price click, the "+" button and the floating pills).

export interface QuickEntryContext {
  /** an account is selected, exists and may trade */
  canAct: boolean;
  isMobile: boolean;
  /** the market only takes orders that reduce a position */
  reduceOnlyMarket: boolean;
  /** the built-in chart is still loading its first data (always false for the widget) */
  chartLoading: boolean;
  /** the widget shows one of its own dialogs or menus (always false for the built-in chart) */
  widgetOverlayOpen?: boolean;
}

export function quickEntryAllowed(c: QuickEntryContext): boolean {
  return c.canAct && !c.isMobile && !c.reduceOnlyMarket && !c.chartLoading && !c.widgetOverlayOpen;
}
