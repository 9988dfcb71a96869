// @vitest-environment happy-dom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import i18next from 'i18next';
import type { ReactNode } from 'react';
import { MemoryRouter, useLocation } from 'react-router';
import { Analytics } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { defaultPreferences } from '../../core/state/preferences';
import { defaultLayoutPreferences, layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { builtInStoredLayouts } from '../../services/layout/trade_layouts';
import { LocalizationPicker, useCurrentLanguage, useLocaleParameter } from './LocalizationPicker';
import { SettingsPanel } from './SettingsPanel';
import { navShortcuts } from './NavShortcuts';
import { useSettingsPanel } from './settings_model';
import type { PasskeySigning } from './passkey_rows';

const mainAccount = vi.hoisted(() => ({ current: undefined as { index: number } | undefined }));
vi.mock('../../core/state/data_hooks', async (original) => ({
  ...(await original<typeof import('../../core/state/data_hooks')>()),
  useAccountList: () => ({ mainAccount: mainAccount.current }),
}));

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname + location.search}</output>;
}

function page(children: ReactNode, path = '/trade/ETH') {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={[path]}>
        {children}
        <Where />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeAll(async () => {
  if (!i18next.isInitialized) await i18next.init({ lng: 'en', fallbackLng: 'en', resources: {} });
});

let track: { mock: { calls: unknown[][] } };
beforeEach(() => {
  track = vi.spyOn(Analytics, 'track').mockImplementation(() => {});
  useAppState.setState({ accountIndex: 0, preferences: defaultPreferences() });
  layoutPreferencesStore.setState({ layoutPreferences: defaultLayoutPreferences() });
  useSettingsPanel.setState({ isOpen: false });
  mainAccount.current = undefined;
});
afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  await i18next.changeLanguage('en');
  localStorage.clear();
});

const tracked = (event: 'SETTINGS_OPENED' | 'SETTINGS_CLOSED' | 'SETTINGS_CHANGED') => track.mock.calls.filter((c) => c[0] === Analytics.Constants.Events[event]).map((c) => c[1] as Record<string, unknown>);

describe('settings panel', () => {
  it('without an account shows no trading rows; opening and closing report the 22 values', async () => {
    page(<SettingsPanel />);
    fireEvent.click(screen.getByTestId('customization-dropdown-trigger'));
    const panel = await screen.findByTestId('settings-panel');
    expect(within(panel).queryByTestId('settings-section-trading')).toBeNull();
    expect(within(panel).queryByTestId('settings-row-hide_pnl')).toBeNull();
    expect(within(panel).getByTestId('settings-section-orderbook')).toBeTruthy();
    expect(Object.keys(tracked('SETTINGS_OPENED')[0])).toHaveLength(22);
    fireEvent.click(screen.getByTestId('settings-panel-close'));
    expect(useSettingsPanel.getState().isOpen).toBe(false);
    expect(tracked('SETTINGS_CLOSED')).toHaveLength(1);
  });

  it('toggles write the store they belong to and track the change', async () => {
    useAppState.setState({ accountIndex: 33 });
    page(<SettingsPanel />);
    act(() => useSettingsPanel.getState().setOpen(true));
    fireEvent.click(await screen.findByTestId('settings-toggle-order_book_set_size'));
    expect(useAppState.getState().preferences.obSetSize).toBe(true);
    fireEvent.click(screen.getByTestId('settings-toggle-lock_input'));
    expect(layoutPreferencesStore.getState().layoutPreferences.lockInput).toBe(true);
    expect(screen.queryByTestId('settings-row-hide_position_size')).toBeNull();
    fireEvent.click(screen.getByTestId('settings-toggle-hide_pnl'));
    expect(useAppState.getState().preferences).toMatchObject({ hidePnl: true, hidePositionSize: true });
    expect(screen.getByTestId('settings-row-hide_position_size')).toBeTruthy();
    expect(tracked('SETTINGS_CHANGED')).toEqual([
      { setting: 'obSetSize', value: true },
      { setting: 'lockInput', value: true },
      { setting: 'hidePnl', value: true },
    ]);
  });

  it('resets the layout only on confirmation', async () => {
    layoutPreferencesStore.setState({
      layoutPreferences: { ...defaultLayoutPreferences(), hiddenTradePanels: ['Trades'], showMarketNews: true, tradeLayoutPreset: 'custom', desktopTradeViewLayoutsV3: {} },
    });
    page(<SettingsPanel />);
    act(() => useSettingsPanel.getState().setOpen(true));
    fireEvent.click(within(await screen.findByTestId('settings-section-layout')).getByRole('button', { name: /layout/i }));
    fireEvent.click(await screen.findByTestId('settings-layout-reset'));
    expect(layoutPreferencesStore.getState().layoutPreferences.tradeLayoutPreset).toBe('custom');
    fireEvent.click(await screen.findByTestId('confirm-reset-layout-confirm'));
    expect(layoutPreferencesStore.getState().layoutPreferences).toMatchObject({
      hiddenTradePanels: [],
      showMarketNews: false,
      tradeLayoutPreset: 'classic',
      showMarketDock: null,
      desktopTradeViewLayoutsV3: builtInStoredLayouts(),
    });
    expect(tracked('SETTINGS_CHANGED')).toEqual([
      { setting: 'resetLayout', value: 'triggered' },
      { setting: 'resetLayout', value: 'confirmed' },
    ]);
  });
});

describe('settings panel: passkey rows', () => {
  const signer = { pk: 'aa', seed: 'bb' };
  function fakeSigning(state: { envelope: boolean; remembered: boolean; available?: boolean; disableFails?: boolean }) {
    const signing = {
      passkeys: {
        available: () => state.available ?? true,
        hasEnvelope: () => state.envelope,
        disable: vi.fn(async () => {
          if (state.disableFails) throw new Error('Passkey was not selected.');
          Object.assign(state, { envelope: false, remembered: true });
        }),
      },
      vault: { silentRead: vi.fn(async () => (state.remembered ? signer : null)) },
      offerPasskeyProtection: vi.fn(async () => {
        Object.assign(state, { envelope: true, remembered: false });
        return 'submitted' as const;
      }),
    };
    return signing as typeof signing & PasskeySigning;
  }
  const openSecurity = async () => {
    act(() => useSettingsPanel.getState().setOpen(true));
    fireEvent.click(within(await screen.findByTestId('settings-section-security')).getByRole('button', { name: /security/i }));
  };

  it.each([
    ['no account', 0, { envelope: true, remembered: false }, []],
    ['passkeys unavailable', 33, { envelope: false, remembered: true, available: false }, []],
    ['a key kept for this page only', 33, { envelope: false, remembered: false }, []],
    ['a plain remembered key', 33, { envelope: false, remembered: true }, ['passkey_protection']],
    ['a passkey-protected key', 33, { envelope: true, remembered: false }, ['passkey_protection', 'require_passkey_for_signing']],
  ])('%s: %j rows', async (_name, accountIndex, state, expected) => {
    useAppState.setState({ accountIndex });
    page(<SettingsPanel signing={fakeSigning(state)} />);
    await openSecurity();
    const section = screen.getByTestId('settings-section-security');
    await act(async () => {});
    const shown = ['passkey_protection', 'require_passkey_for_signing'].filter((row) => within(section).queryByTestId(`settings-row-${row}`));
    expect(shown).toEqual(expected);
  });

  it('protecting offers the passkey for the remembered key, then signing can require it; unprotecting unlocks it back', async () => {
    useAppState.setState({ accountIndex: 33, l1Address: '0xAbC0000000000000000000000000000000000001' });
    const state = { envelope: false, remembered: true };
    const signing = fakeSigning(state);
    page(<SettingsPanel signing={signing} />);
    await openSecurity();
    fireEvent.click(await screen.findByTestId('settings-toggle-passkey_protection'));
    // the panel closes for the passkey prompt
    expect(useSettingsPanel.getState().isOpen).toBe(false);
    await vi.waitFor(() => expect(tracked('SETTINGS_CHANGED')).toEqual([{ setting: 'passkeyProtection', value: true }]));
    expect(signing.offerPasskeyProtection).toHaveBeenCalledWith({ accountIndex: 33, apiKeyIndex: 0 }, signer, signer, '0xAbC0000000000000000000000000000000000001');

    await openSecurity();
    fireEvent.click(await screen.findByTestId('settings-toggle-require_passkey_for_signing'));
    expect(layoutPreferencesStore.getState().layoutPreferences.requirePasskeyForSigning).toBe(true);
    fireEvent.click(screen.getByTestId('settings-toggle-passkey_protection'));
    await vi.waitFor(() => expect(screen.queryByTestId('settings-row-require_passkey_for_signing')).toBeNull());
    expect(signing.passkeys.disable).toHaveBeenCalledWith({ accountIndex: 33, apiKeyIndex: 0 });
    expect(tracked('SETTINGS_CHANGED').slice(1)).toEqual([
      { setting: 'requirePasskeyForSigning', value: true },
      { setting: 'passkeyProtection', value: false },
    ]);
  });

  it('a refused passkey leaves the key protected and tracks nothing', async () => {
    useAppState.setState({ accountIndex: 33 });
    const signing = fakeSigning({ envelope: true, remembered: false, disableFails: true });
    page(<SettingsPanel signing={signing} />);
    await openSecurity();
    fireEvent.click(await screen.findByTestId('settings-toggle-passkey_protection'));
    await vi.waitFor(() => expect(signing.passkeys.disable).toHaveBeenCalled());
    await act(async () => {});
    expect(screen.getByTestId('settings-toggle-passkey_protection').getAttribute('aria-checked')).toBe('true');
    expect(tracked('SETTINGS_CHANGED')).toEqual([]);
  });
});

describe('language and date picker', () => {
  it.each([
    [12, ['en', 'zh', 'ko', 'ja', 'es', 'ru']],
    [700_000, ['en', 'zh', 'ja', 'es', 'ru']],
    [undefined, ['en', 'zh', 'ja', 'es', 'ru']],
  ])('a wallet whose main account is %s sees %j', async (index, codes) => {
    mainAccount.current = index === undefined ? undefined : { index };
    page(<LocalizationPicker />);
    fireEvent.pointerDown(screen.getByTestId('localization-picker-trigger-navbar'), { button: 0, ctrlKey: false });
    await screen.findByText('Date formatting');
    expect(screen.queryAllByTestId(/^language-/).map((el) => el.getAttribute('data-testid')!.slice('language-'.length))).toEqual(codes);
    expect(screen.queryAllByTestId(/^date-format-/)).toHaveLength(2);
  });

  it('remembers the language and keeps ?locale= in step (none for English)', async () => {
    function Synced() {
      // the bar keeps the address in step; here the same hook runs alone
      useLocaleParameter(useCurrentLanguage());
      return <LocalizationPicker />;
    }
    page(<Synced />, '/portfolio?x=1');
    fireEvent.pointerDown(screen.getByTestId('localization-picker-trigger-navbar'), { button: 0, ctrlKey: false });
    fireEvent.click(await screen.findByTestId('language-ja'));
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    expect(localStorage.getItem('selected_locale')).toBe('ja');
    expect(screen.getByTestId('where').textContent).toBe('/portfolio?x=1&locale=ja');
    await act(async () => void (await i18next.changeLanguage('en')));
    expect(screen.getByTestId('where').textContent).toBe('/portfolio?x=1');
  });
});


describe('bar shortcuts by screen, edition and account state', () => {
  const desktop = { isMobile: false, isTablet: false };
  const tablet = { isMobile: false, isTablet: true };
  const phone = { isMobile: true, isTablet: true };
  it.each([
    // screen, env, existence, wallet menu -> team access, invite, device link, deposit, deposit icon
    ['desktop, main network, wallet', desktop, 'mainnet', 'Exists', true, [true, true, true, true, false]],
    ['desktop without the wallet menu: no device link', desktop, 'mainnet', 'Exists', false, [true, true, false, true, false]],
    ['wendmark: no invite, no device link, no team access', desktop, 'wendmark-mainnet', 'Exists', true, [false, false, false, true, false]],
    ['pexa: no team access', desktop, 'pexa-mainnet', 'Exists', true, [false, true, true, true, false]],
    ['tablet, main network, waiting for a first deposit', tablet, 'mainnet', 'ShouldDeposit', true, [true, true, true, true, true]],
    ['phone, main network, deposit in progress', phone, 'mainnet', 'DepositInProgress', true, [false, false, false, false, true]],
    ['phone, main network, account being created', phone, 'mainnet', 'Creating', true, [false, false, false, false, true]],
    ['phone, main network, account exists', phone, 'mainnet', 'Exists', true, [false, false, false, false, false]],
    ['phone, test network, waiting for a first deposit', phone, 'testnet', 'ShouldDeposit', true, [false, false, false, false, false]],
  ] as const)('%s', (_name, screenSize, env, existence, walletMenu, want) => {
    const s = navShortcuts({ ...screenSize, env, existence, walletMenu });
    expect([s.teamAccess, s.invite, s.qrLogin, s.deposit, s.depositIcon]).toEqual(want);
  });
});
