import { describe, expect, it, vi } from 'vitest';
import { openAffiliateConsole, shareTargets, TOKEN_LIMIT_KEY, type ConsoleDeps } from './actions';

const URL_ = new URL('https://console.example/in');

function deps(over: Partial<ConsoleDeps> = {}) {
  const tab = { location: { href: '' }, close: vi.fn() };
  const d: ConsoleDeps = {
    desktop: false,
    openTab: () => tab,
    openExternal: vi.fn(),
    createToken: vi.fn(async () => ({ api_token: 'ro:7:single:100:ab' })),
    nowSec: () => 1000.7,
    toastKey: vi.fn(),
    errorKey: async () => 'api_errors.other',
    ...over,
  };
  return { d, tab };
}

describe('affiliate console', () => {
  it('opens the tab first, asks a one-hour token named for the console, then sends the tab with it', async () => {
    const { d, tab } = deps();
    expect(await openAffiliateConsole(URL_, d)).toBe(true);
    expect(d.createToken).toHaveBeenCalledWith({ name: 'affiliate-console', expiry: 4600 });
    expect(tab.location.href).toBe('https://console.example/in#token=ro%3A7%3Asingle%3A100%3Aab');
  });
  it('inside the desktop shell the address is opened outside', async () => {
    const { d } = deps({ desktop: true, openTab: () => null });
    expect(await openAffiliateConsole(URL_, d)).toBe(true);
    expect(d.openExternal).toHaveBeenCalledWith('https://console.example/in#token=ro%3A7%3Asingle%3A100%3Aab');
  });
  it.each([
    ['the token limit', TOKEN_LIMIT_KEY, 'affiliate_console_token_limit'],
    ['another failure', 'api_errors.other', 'api_errors.other'],
  ])('%s closes the tab and shows its text', async (_n, key, toast) => {
    const { d, tab } = deps({ createToken: async () => Promise.reject(new Error('x')), errorKey: async () => key });
    expect(await openAffiliateConsole(URL_, d)).toBe(false);
    expect(tab.close).toHaveBeenCalled();
    expect(d.toastKey).toHaveBeenCalledWith(toast);
  });
  it('a refused tab asks no token', async () => {
    const { d } = deps({ openTab: () => null });
    expect(await openAffiliateConsole(URL_, d)).toBe(false);
    expect(d.createToken).not.toHaveBeenCalled();
    expect(d.toastKey).toHaveBeenCalledWith('something_went_wrong');
  });
});

describe('share targets', () => {
  const link = (source: string) => `https://app.example/?referral=AB&source=${source}`;
  it('offers only the platforms with an endpoint', () => {
    expect(shareTargets({ telegramShareUrl: '', xPostUrl: '', xHandle: '' }, link)).toEqual({ telegram: null, x: null });
    const t = shareTargets({ telegramShareUrl: 'https://t.example/share', xPostUrl: 'https://x.example/intent', xHandle: '@quarvel' }, link);
    expect(t.telegram).toContain('source%3Dtelegram');
    expect(t.x).toMatch(/^https:\/\/x\.example\/intent\?url=.*source%3Dx&text=Trade%20perps%20on%20%40quarvel%21/);
  });
});
