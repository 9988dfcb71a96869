// The settings panel's sections and rows for a context (account, page, viewport, edition), its
// open state, and the values its open and close events carry.
import { create } from 'zustand';
import { isWendmarkEdition } from '../../core/editions/edition';
import type { Preferences } from '../../core/state/preferences';
import { builtInStoredLayouts } from '../../services/layout/trade_layouts';
import { DEFAULT_PERPS_INFO_ITEMS, DEFAULT_SPOT_INFO_ITEMS, type LayoutPreferences } from '../../services/layout/layout_preferences';

export type SectionId = 'trading' | 'orderbook' | 'display' | 'sounds' | 'deposit' | 'withdraw' | 'security' | 'layout' | 'region';

export type RowId =
  | 'skip_confirm_order'
  | 'prefill_order_amount_from_position'
  | 'lock_input'
  | 'default_sltp_limit'
  | 'show_rfq_suggestions'
  | 'order_book_set_size'
  | 'orderbook_animation'
  | 'order_book_ask_bid_ratio'
  | 'disable_all_notifications'
  | 'direction_badge'
  | 'hide_pnl'
  | 'hide_position_size'
  | 'market_news'
  | 'show_ens_names'
  | 'fill_sound'
  | 'background_fill_notification'
  | 'fun_mode'
  | 'use_alternative_deposit_flow'
  | 'use_alternative_withdraw_flow'
  | 'auth_signatures_setting'
  | 'passkey_protection'
  | 'require_passkey_for_signing'
  | 'layout_edit_mode'
  | 'reset_layout'
  | 'action_view_mode'
  | 'notification_placement'
  | 'show_footer'
  | 'language'
  | 'date_formatting';

export interface SettingsSection {
  id: SectionId;
  heading: string;
  fallback: string;
  defaultOpen: boolean;
  rows: RowId[];
}

export interface SettingsContext {
  env: string | null;
  hasAccount: boolean;
  isTradePage: boolean;
  isMobile: boolean;
  hidePnl: boolean;
  /** The checkout deposit (withdrawal) is the potential flow. */
  checkoutDeposit: boolean;
  checkoutWithdraw: boolean;
  /** The session key's passkey state: no rows without passkeys or a remembered key. */
  passkey?: 'none' | 'unprotected' | 'protected';
}

export function settingsSections(ctx: SettingsContext): SettingsSection[] {
  const account = ctx.hasAccount;
  const sections: (SettingsSection | false)[] = [
    account && {
      id: 'trading', heading: 'settings_trading_section', fallback: 'Trading', defaultOpen: true,
      rows: ['skip_confirm_order', 'prefill_order_amount_from_position', 'lock_input', 'default_sltp_limit', 'show_rfq_suggestions'],
    },
    { id: 'orderbook', heading: 'order_book', fallback: 'Order Book', defaultOpen: true, rows: ['order_book_set_size', 'orderbook_animation', 'order_book_ask_bid_ratio'] },
    {
      id: 'display', heading: 'settings_display_section', fallback: 'Display', defaultOpen: true,
      rows: [
        'disable_all_notifications',
        ...(account ? (['direction_badge', 'hide_pnl', ...(ctx.hidePnl ? (['hide_position_size'] as const) : [])] as RowId[]) : []),
        'market_news',
        'show_ens_names',
      ],
    },
    {
      id: 'sounds', heading: 'sounds', fallback: 'Sounds', defaultOpen: false,
      rows: ['fill_sound', 'background_fill_notification', ...(isWendmarkEdition(ctx.env) ? [] : (['fun_mode'] as RowId[]))],
    },
    ctx.checkoutDeposit && { id: 'deposit', heading: 'deposit', fallback: 'Deposit', defaultOpen: false, rows: ['use_alternative_deposit_flow'] },
    ctx.checkoutWithdraw && { id: 'withdraw', heading: 'withdraw', fallback: 'Withdraw', defaultOpen: false, rows: ['use_alternative_withdraw_flow'] },
    {
      id: 'security', heading: 'security', fallback: 'Security', defaultOpen: false,
      rows: [
        'auth_signatures_setting',
        ...(account && ctx.passkey && ctx.passkey !== 'none' ? (['passkey_protection'] as RowId[]) : []),
        ...(account && ctx.passkey === 'protected' ? (['require_passkey_for_signing'] as RowId[]) : []),
      ],
    },
    !ctx.isMobile && {
      id: 'layout', heading: 'layout', fallback: 'Layout', defaultOpen: false,
      rows: [
        ...(ctx.isTradePage ? (['layout_edit_mode', 'reset_layout'] as RowId[]) : []),
        ...(account ? (['action_view_mode'] as RowId[]) : []),
        'notification_placement',
        'show_footer',
      ],
    },
    { id: 'region', heading: 'language_and_date_formatting', fallback: 'Language & Date Formatting', defaultOpen: false, rows: ['language', 'date_formatting'] },
  ];
  return sections.filter((s): s is SettingsSection => s !== false);
}

// ---- open state --------------------------------------------------------------------------------

export interface SettingsPanelState {
  isOpen: boolean;
  setOpen(open: boolean): void;
}

/** The panel's open state, shared so that other components can close it. */
export const useSettingsPanel = create<SettingsPanelState>()((set) => ({
  isOpen: false,
  setOpen: (isOpen) => set({ isOpen }),
}));

/** The values `SETTINGS_OPENED` and `SETTINGS_CLOSED` carry. */
export function settingsEventValues(p: Preferences, l: LayoutPreferences, language: string): Record<string, unknown> {
  return {
    skipConfirmOrder: p.skipConfirmOrder,
    prefillOrderAmountFromPosition: l.prefillOrderAmountFromPosition,
    lockInput: l.lockInput,
    obSetSize: p.obSetSize,
    orderbookFlashAnimation: p.orderbookFlashAnimation,
    orderBookAskBidRatio: l.orderBookAskBidRatio,
    showDirectionBadge: p.showDirectionBadge,
    hidePnl: p.hidePnl,
    hidePositionSize: p.hidePositionSize,
    orderFilledSound: p.orderFilledSound,
    orderFillSoundVariant: p.orderFillSoundVariant,
    backgroundFillNotification: p.backgroundFillNotification,
    funMode: p.funMode,
    depositMethod: l.depositMethod,
    selectedActionMode: l.actionFormDisplayMode,
    notificationPlacement: p.notificationPlacement,
    hideNotifications: l.hideNotifications,
    showFooter: l.showFooter,
    showMarketNews: l.showMarketNews,
    resolveEnsNames: p.resolveEnsNames,
    dateFormatting: p.dateFormatting,
    language,
  };
}

/** What confirming the layout reset writes. */
export function layoutResetValues(): Pick<
  LayoutPreferences,
  'desktopTradeViewLayoutsV3' | 'sortedPerpsInfoItems' | 'sortedSpotInfoItems' | 'hiddenTradePanels' | 'showMarketDock' | 'showMarketNews' | 'tradeLayoutPreset'
> {
  return {
    desktopTradeViewLayoutsV3: builtInStoredLayouts(),
    sortedPerpsInfoItems: [...DEFAULT_PERPS_INFO_ITEMS],
    sortedSpotInfoItems: [...DEFAULT_SPOT_INFO_ITEMS],
    hiddenTradePanels: [],
    showMarketDock: null,
    showMarketNews: false,
    tradeLayoutPreset: 'classic',
  };
}
