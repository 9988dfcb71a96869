// What the referral views do beyond reading: the affiliate console hand-off with a short read-only
// token, social shares of the referral link and copying.
import { getApiErrorKey } from '../../core/errors/api_error_key';
import { AFFILIATE_TOKEN_NAME, AFFILIATE_TOKEN_SECONDS, affiliateConsoleTarget, shareAddress, TELEGRAM_SHARE_TEXT, xShareText } from './model';

export const TOKEN_LIMIT_KEY = 'api_errors.maximum_number_of_10_api_tokens_for_the_account_exceeded';

export interface ConsoleDeps {
  desktop: boolean;
  /** Opens an empty tab now, while the click still counts; null when refused. */
  openTab: () => { location: { href: string }; close: () => void } | null;
  openExternal: (url: string) => void;
  createToken: (input: { name: string; expiry: number }) => Promise<{ api_token: string }>;
  nowSec: () => number;
  /** Shows the toast of a translation key. */
  toastKey: (key: string) => void;
  errorKey?: (error: unknown) => Promise<string>;
}

/**
 * Opens the affiliate console at its address with a one-hour read-only token in the fragment. The
 * tab is opened first (inside the desktop shell the address is opened outside instead); a failed
 * token closes it again.
 */
export async function openAffiliateConsole(url: URL, deps: ConsoleDeps): Promise<boolean> {
  const tab = deps.desktop ? null : deps.openTab();
  if (!deps.desktop && !tab) {
    deps.toastKey('something_went_wrong');
    return false;
  }
  let token: string;
  try {
    token = (await deps.createToken({ name: AFFILIATE_TOKEN_NAME, expiry: Math.floor(deps.nowSec()) + AFFILIATE_TOKEN_SECONDS })).api_token;
  } catch (error) {
    tab?.close();
    const key = await (deps.errorKey ?? ((e) => getApiErrorKey(e, 'something_went_wrong')))(error);
    deps.toastKey(key === TOKEN_LIMIT_KEY ? 'affiliate_console_token_limit' : key);
    return false;
  }
  const target = affiliateConsoleTarget(url, token);
  if (tab) {
    try {
      tab.location.href = target;
    } catch {
      tab.close();
      deps.toastKey('something_went_wrong');
      return false;
    }
  } else deps.openExternal(target);
  return true;
}

/** The share addresses of a referral link; a platform without an endpoint is not offered. */
export function shareTargets(settings: { telegramShareUrl: string; xPostUrl: string; xHandle: string }, linkWithSource: (source: string) => string | null) {
  const telegramLink = linkWithSource('telegram');
  const xLink = linkWithSource('x');
  return {
    telegram: settings.telegramShareUrl !== '' && telegramLink ? shareAddress(settings.telegramShareUrl, telegramLink, TELEGRAM_SHARE_TEXT) : null,
    x: settings.xPostUrl !== '' && xLink ? shareAddress(settings.xPostUrl, xLink, xShareText(settings.xHandle || 'Quarvel')) : null,
  };
}
