import { describe, expect, it } from 'vitest';
import { defaultPreferences } from '../../core/state/preferences';
import { builtInStoredLayouts } from '../../services/layout/trade_layouts';
import { defaultLayoutPreferences } from '../../services/layout/layout_preferences';
import { layoutResetValues, settingsEventValues, settingsSections, type SettingsContext } from './settings_model';

const ctx = (over: Partial<SettingsContext> = {}): SettingsContext => ({
  env: 'mainnet',
  hasAccount: false,
  isTradePage: true,
  isMobile: false,
  hidePnl: false,
  checkoutDeposit: false,
  checkoutWithdraw: false,
  ...over,
});
const rows = (c: SettingsContext) => settingsSections(c).flatMap((s) => s.rows);
const sectionIds = (c: SettingsContext) => settingsSections(c).map((s) => s.id);

describe('settings sections', () => {
  it('without an account: no trading section, no side badge, P&L or order-view rows', () => {
    const c = ctx();
    expect(sectionIds(c)).toEqual(['orderbook', 'display', 'sounds', 'security', 'layout', 'region']);
    for (const row of ['skip_confirm_order', 'direction_badge', 'hide_pnl', 'hide_position_size', 'action_view_mode']) expect(rows(c)).not.toContain(row);
  });

  it('with an account: the trading rows first, P&L rows, and the position-size row only while P&L is hidden', () => {
    const c = ctx({ hasAccount: true });
    const sections = settingsSections(c);
    expect(sections[0]).toMatchObject({ id: 'trading', defaultOpen: true, rows: ['skip_confirm_order', 'prefill_order_amount_from_position', 'lock_input', 'default_sltp_limit', 'show_rfq_suggestions'] });
    expect(sections.find((s) => s.id === 'display')?.rows).toEqual(['disable_all_notifications', 'direction_badge', 'hide_pnl', 'market_news', 'show_ens_names']);
    expect(settingsSections(ctx({ hasAccount: true, hidePnl: true })).find((s) => s.id === 'display')?.rows).toContain('hide_position_size');
    expect(rows(c)).toContain('action_view_mode');
  });

  it.each([
    [{ isMobile: true }, 'no layout section on mobile', (r: string[], s: string[]) => !s.includes('layout')],
    [{ isTradePage: false }, 'edit and reset only on the trade page', (r: string[]) => !r.includes('layout_edit_mode') && !r.includes('reset_layout') && r.includes('show_footer')],
    [{ env: 'wendmark-mainnet' }, 'no fun mode in the wendmark edition', (r: string[]) => !r.includes('fun_mode')],
    [{ env: 'pexa-mainnet' }, 'fun mode elsewhere', (r: string[]) => r.includes('fun_mode')],
    [{ checkoutDeposit: true }, 'the deposit section with the checkout flow', (_r: string[], s: string[]) => s.includes('deposit') && !s.includes('withdraw')],
  ] as const)('%o: %s', (over, _name, holds) => {
    const c = ctx(over);
    expect(holds(rows(c), sectionIds(c))).toBe(true);
  });

  it('opens trading, order book and display by default and collapses the rest', () => {
    const open = settingsSections(ctx({ hasAccount: true })).filter((s) => s.defaultOpen).map((s) => s.id);
    expect(open).toEqual(['trading', 'orderbook', 'display']);
  });

  it('reports the 22 current values when opened and closed', () => {
    const values = settingsEventValues(defaultPreferences(), defaultLayoutPreferences(), 'ja');
    expect(Object.keys(values)).toHaveLength(22);
    expect(values).toMatchObject({ language: 'ja', selectedActionMode: 'modal', depositMethod: 'funkit', notificationPlacement: 'bottom-right', showFooter: true });
  });

  it('resets the layout to the built-in one', () => {
    expect(layoutResetValues()).toEqual({
      desktopTradeViewLayoutsV3: builtInStoredLayouts(),
      sortedPerpsInfoItems: defaultLayoutPreferences().sortedPerpsInfoItems,
      sortedSpotInfoItems: defaultLayoutPreferences().sortedSpotInfoItems,
      hiddenTradePanels: [],
      showMarketDock: null,
      showMarketNews: false,
      tradeLayoutPreset: 'classic',
    });
  });
});
