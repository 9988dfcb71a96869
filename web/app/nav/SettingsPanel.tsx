// The settings panel: the one place where display and trading preferences change. A sheet at the
// top right (a bottom sheet on mobile) with collapsible sections; every toggle tracks its change.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Dialog, DropdownMenu as Menu } from 'radix-ui';
import { useLocation } from 'react-router';
import { Analytics } from '../../services/analytics';
import { environmentName } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { FILL_SOUND_VARIANTS, type PreferenceKey } from '../../core/state/preferences';
import { Button } from '../../ui/components/Button';
import { useViewport } from '../../ui/components/hooks';
import { Modal } from '../../ui/components/Modal';
import { ToggleSwitch } from '../../ui/components/toggles';
import { Icon } from '../../ui/icons/Icon';
import { DropdownMenu, DropdownMenuContent, Select } from '../../ui/menus/menus';
import { tr } from '../../ui/i18n';
import { SignatureModeDialog } from '../../wallet';
import { layoutPreferencesStore, setLayoutPreferenceWith, useLayoutPreferencesState, type LayoutPreferences } from '../../services/layout/layout_preferences';
import { DateFormatItems, DATE_FORMAT_NAMES, LanguageItems, useCurrentLanguage } from './LocalizationPicker';
import { layoutResetValues, settingsEventValues, settingsSections, useSettingsPanel, type RowId, type SettingsSection } from './settings_model';
import { LANGUAGES } from '../../core/state/constants/languages';
import { pageSigning } from '../../services/signing/page_signing';
import { useIntegrationChoice } from '../../wallet';
import { useWithdrawIntegration } from '../../wallet';
import { PasskeyProtectionRow, switchPasskeyProtection, usePasskeyStatus, type PasskeyStatus, type PasskeySigning } from './passkey_rows';

export const SECTION_SCROLL_DELAY_MS = 150;

const Events = () => Analytics.Constants.Events;
const trackChange = (setting: string, value: unknown) => Analytics.track(Events().SETTINGS_CHANGED, { setting, value });

type Toggle = { text: string; fallback: string } & ({ pref: PreferenceKey } | { layout: keyof LayoutPreferences });

const TOGGLES: Partial<Record<RowId, Toggle>> = {
  skip_confirm_order: { text: 'skip_confirm_order', fallback: 'Skip order confirmation', pref: 'skipConfirmOrder' },
  prefill_order_amount_from_position: { text: 'prefill_order_amount_from_position', fallback: 'Prefill order amount from position', layout: 'prefillOrderAmountFromPosition' },
  lock_input: { text: 'lock_input', fallback: 'Lock order size input', layout: 'lockInput' },
  default_sltp_limit: { text: 'default_sltp_limit', fallback: 'Limit price for TP/SL by default', pref: 'conditionalLimitPrefill' },
  show_rfq_suggestions: { text: 'show_rfq_suggestions', fallback: 'Show RFQ suggestions', pref: 'showRfqSuggestions' },
  order_book_set_size: { text: 'order_book_set_size', fallback: 'Clicking the order book sets the size', pref: 'obSetSize' },
  orderbook_animation: { text: 'orderbook_animation', fallback: 'Order book flash animation', pref: 'orderbookFlashAnimation' },
  order_book_ask_bid_ratio: { text: 'order_book_ask_bid_ratio', fallback: 'Show bid/ask ratio', layout: 'orderBookAskBidRatio' },
  disable_all_notifications: { text: 'disable_all_notifications', fallback: 'Disable all notifications', layout: 'hideNotifications' },
  direction_badge: { text: 'direction_badge', fallback: 'Side badge', pref: 'showDirectionBadge' },
  hide_position_size: { text: 'hide_position_size', fallback: 'Hide position size', pref: 'hidePositionSize' },
  market_news: { text: 'market_news', fallback: 'Market news', layout: 'showMarketNews' },
  show_ens_names: { text: 'show_ens_names', fallback: 'Show ENS names', pref: 'resolveEnsNames' },
  background_fill_notification: { text: 'background_fill_notification', fallback: 'Fill notifications in the background', pref: 'backgroundFillNotification' },
  fun_mode: { text: 'fun_mode', fallback: 'Fun mode', pref: 'funMode' },
  show_footer: { text: 'show_footer', fallback: 'Show footer', layout: 'showFooter' },
  require_passkey_for_signing: { text: 'require_passkey_for_signing', fallback: 'Confirm signing with your passkey', layout: 'requirePasskeyForSigning' },
};

function Row({ label, children, testId }: { label: ReactNode; children: ReactNode; testId?: string }) {
  return (
    <div data-testid={testId} className="flex min-h-8 items-center justify-between gap-3 px-1 text-sm">
      <span className="text-dim">{label}</span>
      {children}
    </div>
  );
}

function ToggleRow({ id, toggle }: { id: RowId; toggle: Toggle }) {
  const prefValue = useAppState((s) => ('pref' in toggle ? s.preferences[toggle.pref] : null));
  const layoutValue = useLayoutPreferencesState((s) => ('layout' in toggle ? s.layoutPreferences[toggle.layout] : null));
  const on = Boolean('pref' in toggle ? prefValue : layoutValue);
  const flip = () => {
    if ('pref' in toggle) {
      useAppState.getState().setPreference(toggle.pref, !on as never);
      trackChange(toggle.pref, !on);
    } else {
      setLayoutPreferenceWith(toggle.layout, !on as never);
      trackChange(toggle.layout, !on);
    }
  };
  return (
    <Row label={tr(toggle.text, toggle.fallback)} testId={`settings-row-${id}`}>
      <ToggleSwitch isOn={on} onClick={flip} aria-label={tr(toggle.text, toggle.fallback)} dataTestId={`settings-toggle-${id}`} />
    </Row>
  );
}

function Section({ section, children }: { section: SettingsSection; children: ReactNode }) {
  const [open, setOpen] = useState(section.defaultOpen);
  const ref = useRef<HTMLElement>(null);
  useEffect(() => {
    if (!open || section.defaultOpen) return;
    const timer = setTimeout(() => ref.current?.scrollIntoView?.({ behavior: 'smooth', block: 'nearest' }), SECTION_SCROLL_DELAY_MS);
    return () => clearTimeout(timer);
  }, [open, section.defaultOpen]);
  return (
    <section ref={ref} data-testid={`settings-section-${section.id}`} className="border-b border-line py-1 last:border-b-0">
      <button type="button" aria-expanded={open} onClick={() => setOpen((o) => !o)} className="flex w-full items-center justify-between px-1 py-1.5 text-sm font-medium text-ink">
        {tr(section.heading, section.fallback)}
        <Icon name="chevDown" className={`h-3 w-3 transition-transform ${open ? 'rotate-180' : ''}`} />
      </button>
      {open && <div className="flex flex-col pb-1">{children}</div>}
    </section>
  );
}

function SettingsRows({
  rows,
  onCloseRequest,
  onSignatures,
  onReset,
  passkey = 'none',
  onPasskey = () => {},
}: {
  rows: readonly RowId[];
  onCloseRequest: () => void;
  onSignatures: () => void;
  onReset: () => void;
  passkey?: PasskeyStatus;
  onPasskey?: (on: boolean) => void;
}) {
  const prefs = useAppState((s) => s.preferences);
  const layout = useLayoutPreferencesState((s) => s.layoutPreferences);
  const language = useCurrentLanguage();
  const setPref = useAppState((s) => s.setPreference);
  const row = (id: RowId): ReactNode => {
    const toggle = TOGGLES[id];
    if (toggle) return <ToggleRow key={id} id={id} toggle={toggle} />;
    switch (id) {
      case 'hide_pnl':
        return (
          <Row key={id} label={tr('hide_pnl', 'Hide PnL')} testId="settings-row-hide_pnl">
            <ToggleSwitch
              isOn={prefs.hidePnl}
              dataTestId="settings-toggle-hide_pnl"
              aria-label={tr('hide_pnl', 'Hide PnL')}
              onClick={() => {
                const next = !prefs.hidePnl;
                setPref('hidePnl', next);
                setPref('hidePositionSize', next);
                trackChange('hidePnl', next);
              }}
            />
          </Row>
        );
      case 'fill_sound':
        return (
          <Row key={id} label={tr('order_filled_sound', 'Order fill sound')} testId="settings-row-fill_sound">
            <div className="flex items-center gap-2">
              <Select
                shape="chip"
                size="sm"
                dataTestId="settings-fill-sound-variant"
                options={FILL_SOUND_VARIANTS.map((v) => ({ key: v, text: tr(`fill_sound_${v.replace('-', '_')}`, v) }))}
                selectedOption={prefs.orderFillSoundVariant}
                onChange={(v) => {
                  setPref('orderFillSoundVariant', v);
                  trackChange('orderFillSoundVariant', v);
                }}
              />
              <ToggleSwitch
                isOn={prefs.orderFilledSound}
                dataTestId="settings-toggle-fill_sound"
                aria-label={tr('order_filled_sound', 'Order fill sound')}
                onClick={() => {
                  setPref('orderFilledSound', !prefs.orderFilledSound);
                  trackChange('orderFilledSound', !prefs.orderFilledSound);
                }}
              />
            </div>
          </Row>
        );
      case 'use_alternative_deposit_flow':
      case 'use_alternative_withdraw_flow': {
        const key = id === 'use_alternative_deposit_flow' ? 'depositMethod' : 'withdrawMethodV2';
        const on = layout[key] === 'quarvel';
        return (
          <Row key={id} label={tr(id, id === 'use_alternative_deposit_flow' ? 'Use the alternative deposit flow' : 'Use the alternative withdrawal flow')}>
            <ToggleSwitch
              isOn={on}
              dataTestId={`settings-toggle-${id}`}
              onClick={() => {
                const next = on ? 'funkit' : 'quarvel';
                setLayoutPreferenceWith(key, next);
                trackChange(key === 'depositMethod' ? 'changeDepositIntegration' : 'changeWithdrawIntegration', next);
              }}
            />
          </Row>
        );
      }
      case 'auth_signatures_setting':
        return (
          <Row key={id} label={tr('auth_signatures_setting', 'Auth signatures')}>
            <Button
              size="sm"
              variant="neutral"
              dataTestId="settings-auth-signatures"
              text={layout.authSignaturesMode === 'single' ? tr('one_signature', '1 signature') : tr('two_signatures', '2 signatures')}
              onClick={onSignatures}
            />
          </Row>
        );
      case 'passkey_protection':
        return <PasskeyProtectionRow key={id} status={passkey} onSwitch={onPasskey} />;
      case 'layout_edit_mode':
        return (
          <Row key={id} label={tr('layout_edit_mode', 'Layout edit mode')}>
            <Button
              size="sm"
              variant="neutral"
              dataTestId="settings-layout-edit"
              text={tr('edit', 'Edit')}
              onClick={() => {
                setPref('customizableEditMode', true);
                trackChange('customizableEditMode', true);
                onCloseRequest();
              }}
            />
          </Row>
        );
      case 'reset_layout':
        return (
          <Row key={id} label={tr('reset_layout', 'Reset layout')}>
            <Button
              size="sm"
              variant="neutral"
              dataTestId="settings-layout-reset"
              text={tr('reset', 'Reset')}
              onClick={() => {
                trackChange('resetLayout', 'triggered');
                onReset();
              }}
            />
          </Row>
        );
      case 'action_view_mode':
        return (
          <Row key={id} label={tr('action_view_mode', 'Order actions')}>
            <Select
              shape="chip"
              size="sm"
              dataTestId="settings-action-view-mode"
              options={[
                { key: 'side_panel', text: tr('side_panel', 'Side panel') },
                { key: 'modal', text: tr('modal', 'Modal') },
              ]}
              selectedOption={layout.actionFormDisplayMode}
              onChange={(mode) => {
                setLayoutPreferenceWith('actionFormDisplayMode', mode);
                trackChange('actionFormDisplayMode', mode);
              }}
            />
          </Row>
        );
      case 'notification_placement':
        return (
          <Row key={id} label={tr('notification_placement', 'Notification placement')}>
            <Select
              shape="chip"
              size="sm"
              dataTestId="settings-notification-placement"
              options={[
                { key: 'bottom-left', text: tr('bottom_left', 'Bottom left') },
                { key: 'bottom-right', text: tr('bottom_right', 'Bottom right') },
              ]}
              selectedOption={prefs.notificationPlacement}
              onChange={(placement) => {
                setPref('notificationPlacement', placement);
                trackChange('notificationPlacement', placement);
              }}
            />
          </Row>
        );
      case 'language':
        return (
          <Row key={id} label={tr('language', 'Language')}>
            <DropdownMenu>
              <Menu.Trigger data-testid="localization-picker-trigger-settings" className="inline-flex h-6 items-center gap-1 rounded-pill bg-fill px-2 text-sm text-ink">
                {LANGUAGES.find((l) => l.code === language)?.name ?? language}
                <Icon name="chevDown" className="h-3 w-3" />
              </Menu.Trigger>
              <DropdownMenuContent align="end">
                <LanguageItems language={language} />
              </DropdownMenuContent>
            </DropdownMenu>
          </Row>
        );
      case 'date_formatting':
        return (
          <Row key={id} label={tr('date_formatting', 'Date formatting')}>
            <DropdownMenu>
              <Menu.Trigger data-testid="settings-date-formatting" className="inline-flex h-6 items-center gap-1 rounded-pill bg-fill px-2 text-sm text-ink">
                {DATE_FORMAT_NAMES[prefs.dateFormatting]}
                <Icon name="chevDown" className="h-3 w-3" />
              </Menu.Trigger>
              <DropdownMenuContent align="end">
                <DateFormatItems />
              </DropdownMenuContent>
            </DropdownMenu>
          </Row>
        );
      default:
        return null;
    }
  };
  return <>{rows.map(row)}</>;
}

function ResetLayoutDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const confirm = () => {
    const values = layoutResetValues();
    for (const [key, value] of Object.entries(values)) setLayoutPreferenceWith(key as keyof LayoutPreferences, value as never);
    trackChange('resetLayout', 'confirmed');
    onClose();
  };
  return (
    <Modal
      open={open}
      onOpenChange={(next) => !next && onClose()}
      title={tr('reset_layout', 'Reset layout')}
      dataTestId="confirm-reset-layout"
      buttons={[
        <Button key="cancel" variant="neutral" text={tr('cancel', 'Cancel')} onClick={onClose} />,
        <Button key="confirm" dataTestId="confirm-reset-layout-confirm" text={tr('confirm', 'Confirm')} onClick={confirm} />,
      ]}
    >
      <p className="text-sm text-dim">{tr('confirm_reset_layout', 'Reset the trade layout to its defaults?')}</p>
    </Modal>
  );
}

function currentEventValues(language: string) {
  return settingsEventValues(useAppState.getState().preferences, layoutPreferencesStore.getState().layoutPreferences, language);
}

export function SettingsPanel({ signing = pageSigning }: { signing?: PasskeySigning }) {
  const isOpen = useSettingsPanel((s) => s.isOpen);
  const setOpen = useSettingsPanel((s) => s.setOpen);
  const { isMobile } = useViewport();
  const { pathname } = useLocation();
  const hasAccount = useAppState((s) => s.accountIndex > 0);
  const hidePnl = useAppState((s) => s.preferences.hidePnl);
  const language = useCurrentLanguage();
  const [signatures, setSignatures] = useState(false);
  const [reset, setReset] = useState(false);
  const [passkey, refreshPasskey] = usePasskeyStatus(signing, isOpen && hasAccount);
  const depositFlow = useIntegrationChoice();
  const withdrawFlow = useWithdrawIntegration();
  const sections = settingsSections({
    passkey: hasAccount ? passkey : 'none',
    env: environmentName(),
    hasAccount,
    isTradePage: pathname === '/trade' || pathname.startsWith('/trade/'),
    isMobile,
    hidePnl,
    // the checkout kit is an outside service: with no kit in the build both stay off
    checkoutDeposit: depositFlow.potentialIntegration === 'funkit',
    checkoutWithdraw: withdrawFlow.potentialIntegration === 'funkit',
  });
  const changeOpen = (next: boolean) => {
    if (next === useSettingsPanel.getState().isOpen) return;
    setOpen(next);
    Analytics.track(next ? Events().SETTINGS_OPENED : Events().SETTINGS_CLOSED, currentEventValues(language));
  };
  const sheet = isMobile
    ? 'inset-x-0 bottom-0 max-h-[92dvh] rounded-t-modal'
    : 'right-4 top-4 w-[356px] max-w-[calc(100vw-2rem)] max-h-[calc(100vh-2rem)] rounded-modal';
  return (
    <>
      <Dialog.Root open={isOpen} onOpenChange={changeOpen}>
        <Dialog.Trigger
          data-testid="customization-dropdown-trigger"
          aria-label="settings"
          className="inline-flex h-7 w-7 items-center justify-center rounded-control text-dim hover:bg-fill hover:text-ink"
        >
          <Icon name="gear" className="h-4 w-4" />
        </Dialog.Trigger>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
          <Dialog.Content data-testid="settings-panel" aria-describedby={undefined} className={`settings-sheet fixed z-50 flex flex-col border border-line bg-overlay shadow-lg ${sheet}`}>
            <div className="flex items-center justify-between px-3 pb-1 pt-3">
              <Dialog.Title className="text-base font-medium">{tr('settings', 'Settings')}</Dialog.Title>
              <Dialog.Close data-testid="settings-panel-close" aria-label={tr('close', 'Close')} className="text-dim hover:text-ink">
                <Icon name="x" className="h-4 w-4" />
              </Dialog.Close>
            </div>
            <div className="min-h-0 flex-1 overflow-y-auto px-2 pb-2">
              {sections.map((section) => (
                <Section key={section.id} section={section}>
                  <SettingsRows rows={section.rows} onCloseRequest={() => changeOpen(false)} onSignatures={() => {
                    changeOpen(false);
                    setSignatures(true);
                  }} onReset={() => setReset(true)} passkey={passkey} onPasskey={(on) => {
                    // the passkey prompt is a dialog of its own
                    if (on) changeOpen(false);
                    void switchPasskeyProtection(signing, on).then(refreshPasskey);
                  }} />
                </Section>
              ))}
            </div>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
      <SignatureModeDialog open={signatures} onClose={() => setSignatures(false)} />
      <ResetLayoutDialog open={reset} onClose={() => setReset(false)} />
    </>
  );
}
SettingsPanel.displayName = 'SettingsPanel';

/** The bar's gear button is the panel's trigger. */
export const SettingsButton = SettingsPanel;
