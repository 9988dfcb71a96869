// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18next from 'i18next';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configureErrorServices, resetErrorServices, type ErrorServices, type ToastOptions } from '../../core/errors/error_services';
import { TxError, TxTimeoutError, UserFacingError } from '../../core/errors/errors';
import { initCommonPackage, resetCommonPackageForTests } from '../../core/init/init_common_package';
import { createPageCoreOptions } from '../../core/init/page_core_options';
import { ResponseError } from '../../core/rest/runtime';
import { showBatchResultToasts, showToastFromError, errorMessageOf } from './error_toasts';

const i18n = i18next.createInstance();
await i18n.init({
  lng: 'en',
  resources: {
    en: {
      translation: {
        errors_generic_try_again: 'Something went wrong. Please try again later.',
        order_may_still_go_through: 'Your transaction may still go through.',
        order_failed: 'Order failed',
        upgrade_account_type: 'Upgrade Account Type',
        upgrade_to_premium: 'Switch to Premium Account.',
        upgrade_to_premium_advanced: 'Switch to Advanced Account.',
        update_margin_mode: 'Update margin mode',
        api_errors: {
          invalid_nonce: 'Invalid nonce',
          invalid_margin_mode: 'Invalid margin mode. <Switch/>',
          maximum_active_limit_order_count_reached: 'Maximum active limit order count reached ({{limit}})',
          maximum_active_limit_order_count_per_market_reached: 'Maximum active limit order count per market reached ({{limit}})',
          maximum_pending_order_count_reached: 'Maximum pending order count reached ({{limit}})',
          maximum_pending_order_count_per_market_reached: 'Maximum pending order count per market reached ({{limit}})',
          encourage_to_premium: 'You can only reduce or cancel orders unless you upgrade to Premium. <Switch/>',
          encourage_to_premium_advanced: 'You can only reduce or cancel orders unless you upgrade to Advanced. <Switch/>',
          maker_only_api_key_can_only_be_used_with_premium_accounts: 'Maker-only api key can only be used with premium accounts',
          maker_only_api_key_can_only_be_used_with_premium_accounts_advanced: 'Maker-only api key can only be used with advanced accounts',
        },
      },
    },
  },
});

interface Shown {
  kind: 'error' | 'warning';
  message: ReactNode;
  options?: ToastOptions;
}

let shown: Shown[];
let services: Pick<ErrorServices, 'track' | 'openAccountTierSwitch' | 'openMarginModeModal'>;

function setSession({ tier = null as string | null, naming = null as string | null, address = null as string | null } = {}) {
  configureErrorServices({ getUserTier: () => tier, getSessionItem: (key) => (key === 'tier_naming' ? naming : null), getWalletAddress: () => address });
}

beforeEach(() => {
  shown = [];
  services = { track: vi.fn(), openAccountTierSwitch: vi.fn(), openMarginModeModal: vi.fn() };
  configureErrorServices({
    ...services,
    t: (key, options) => i18n.t(key, options ?? {}),
    toast: {
      error: (message, options) => shown.push({ kind: 'error', message, options }),
      warning: (message, options) => shown.push({ kind: 'warning', message, options }),
    },
  });
  setSession();
});

afterEach(() => {
  cleanup();
  resetErrorServices();
  resetCommonPackageForTests();
});

/** The toast's visible text and its button, when it has one. */
function renderToast(message: ReactNode) {
  const { container } = render(<div>{message}</div>);
  return { text: container.textContent, button: container.querySelector('button') };
}

describe('showToastFromError', () => {
  it('shows a UserFacingError with its own message and level', async () => {
    await showToastFromError(new UserFacingError('Wallet busy', 'warning'));
    await showToastFromError(new UserFacingError('Rejected'), 'order_failed', 'order-7');
    expect(shown).toEqual([
      { kind: 'warning', message: 'Wallet busy', options: { id: 'error:Wallet busy' } },
      { kind: 'error', message: 'Rejected', options: { id: 'order-7' } },
    ]);
  });

  it('shows a time-out as a warning', async () => {
    await showToastFromError(new TxTimeoutError('0xh'), 'order_failed');
    expect(shown).toEqual([
      { kind: 'warning', message: 'Your transaction may still go through.', options: { id: 'error:order_may_still_go_through' } },
    ]);
  });

  it('gives repeated failures one id so the toast replaces itself', async () => {
    const error = new ResponseError(new Response(JSON.stringify({ code: 21104, message: 'invalid nonce' }), { status: 400 }));
    await showToastFromError(error);
    await showToastFromError(new TxError('invalid nonce', 21104));
    expect(shown.map((s) => [s.kind, s.message, s.options?.id])).toEqual([
      ['error', 'Invalid nonce', 'error:api_errors.invalid_nonce'],
      ['error', 'Invalid nonce', 'error:api_errors.invalid_nonce'],
    ]);
  });

  it('uses the fallback text for codes it does not know', async () => {
    await showToastFromError(new TxError('new', 21999), 'order_failed');
    expect(shown[0]).toMatchObject({ kind: 'error', message: 'Order failed', options: { id: 'error:order_failed' } });
  });

  it.each([
    [21717, null, 'Maximum active limit order count reached (250)', true],
    [21717, 'premium', 'Maximum active limit order count reached (1500)', false],
    [21717, 'premium_2', 'Maximum active limit order count reached (1500)', false],
    [21718, 'plus', 'Maximum active limit order count per market reached (250)', true],
    [21719, 'standard', 'Maximum pending order count reached (50)', true],
    [21720, 'premium', 'Maximum pending order count per market reached (100)', false],
  ])('limit %i for tier %s quotes the tier limit', async (code, tier, text, upgrade) => {
    setSession({ tier });
    await showToastFromError(new TxError('limit', code));
    expect(shown).toHaveLength(1);
    expect(shown[0].kind).toBe('error');
    const toast = renderToast(shown[0].message);
    expect(toast.text).toBe(upgrade ? `${text} Upgrade Account Type` : text);
    expect(toast.button !== null).toBe(upgrade);
  });

  it('opens the account type switch from the upgrade button', async () => {
    await showToastFromError(new TxError('limit', 21717));
    renderToast(shown[0].message);
    fireEvent.click(screen.getByRole('button', { name: 'Upgrade Account Type' }));
    expect(services.track).toHaveBeenCalledWith('Tier Switch Button Clicked', { source: 'error_toast' });
    expect(services.openAccountTierSwitch).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['advanced', 'You can only reduce or cancel orders unless you upgrade to Advanced. Switch to Advanced Account.'],
    ['premium', 'You can only reduce or cancel orders unless you upgrade to Premium. Switch to Premium Account.'],
  ])('puts the upgrade button into the premium upsell (%s naming)', async (naming, text) => {
    setSession({ naming });
    await showToastFromError(new TxError('blocked', 52002));
    expect(shown[0].options).toEqual({ id: 'error:api_errors.encourage_to_premium' });
    const toast = renderToast(shown[0].message);
    expect(toast.text).toBe(text);
    fireEvent.click(toast.button!);
    expect(services.track).toHaveBeenCalledWith('Tier Switch Button Clicked', { source: 'error_toast' });
    expect(services.openAccountTierSwitch).toHaveBeenCalled();
  });

  it('names premium by the connected address', async () => {
    setSession({ address: '0xABCDEF0123456789abcdef0123456789abcdef01' });
    await showToastFromError(new TxError('maker only', 62009));
    expect(shown[0].message).toBe('Maker-only api key can only be used with advanced accounts');
  });

  it('offers the margin mode dialog for an invalid margin mode', async () => {
    await showToastFromError(new TxError('invalid margin mode', 21613));
    const toast = renderToast(shown[0].message);
    expect(toast.text).toBe('Invalid margin mode. Update margin mode');
    fireEvent.click(toast.button!);
    expect(services.openMarginModeModal).toHaveBeenCalledTimes(1);
    expect(services.openAccountTierSwitch).not.toHaveBeenCalled();
  });

  it('takes the edition from the initialised core', async () => {
    initCommonPackage({
      ...createPageCoreOptions({
        env: 'wendmark-mainnet', restApiBase: 'http://x', apiClients: {}, signers: {}, boEnabled: false,
        getMobileLoginL1Address: () => '', getCachedQueryData: () => undefined, showToastFromError,
      }),
    });
    setSession({ tier: 'premium', naming: 'advanced' });
    await showToastFromError(new TxError('limit', 21719));
    await showToastFromError(new TxError('blocked', 52002));
    expect(renderToast(shown[0].message).text).toBe('Maximum pending order count reached (2000)');
    expect(renderToast(shown[1].message).text).toContain('Switch to Premium Account.');
  });
});

describe('showBatchResultToasts', () => {
  const symbols = ['BTC', 'ETH', '', 'SOL'];

  it('groups entries by outcome and text, time-outs first', async () => {
    await showBatchResultToasts(
      {
        failed: [
          { index: 0, error: new TxError('invalid nonce', 21104) },
          { index: 1, error: new TxError('invalid nonce', 21104) },
          { index: 2, error: new UserFacingError('Rejected') },
        ],
        timedOut: [{ index: 3, error: new TxTimeoutError('0x3') }],
      },
      (i) => symbols[i],
      'order_failed',
    );
    expect(shown).toEqual([
      { kind: 'warning', message: 'Your transaction may still go through.', options: { description: 'SOL' } },
      { kind: 'error', message: 'Invalid nonce', options: { description: 'BTC, ETH' } },
      { kind: 'error', message: 'Rejected', options: undefined },
    ]);
  });

  it('quotes the tier limit in the text of a limit rejection', async () => {
    setSession({ tier: 'plus' });
    expect(await errorMessageOf(new TxError('limit', 21719))).toBe('Maximum pending order count reached (500)');
  });
});
