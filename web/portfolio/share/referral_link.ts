// The one referral link of the page: the application's address, "/?referral=" and the code, and
// "&source=" with a source when one is given. Every caller that shows or shares a referral link
// builds it here.
import { buildSettings } from '../../services/build_settings';
import { isDesktop } from '../../services/desktop/bridge';

/**
 * The application's address: the public web origin, else the page's own origin. Inside the desktop
 * shell the page's origin is the loopback server, which nobody else can open: without a public
 * origin there is no address to hand out (null).
 */
export function applicationAddress(publicOrigin: string = buildSettings.publicWebOrigin, desktop: boolean = isDesktop, pageOrigin: string = globalThis.location?.origin ?? ''): string | null {
  if (publicOrigin !== '') return publicOrigin.replace(/\/+$/, '');
  if (desktop || pageOrigin === '' || pageOrigin === 'null') return null;
  return pageOrigin;
}

/** The link for a base address (null base: none). */
export function buildReferralLink(base: string | null, code: string, source?: string): string | null {
  if (base === null || code === '') return null;
  const link = `${base}/?referral=${encodeURIComponent(code)}`;
  return source ? `${link}&source=${encodeURIComponent(source)}` : link;
}

/** The referral link of a code; null when the page has no address to hand out or there is no code. */
export function referralLink(code: string, source?: string): string | null {
  return buildReferralLink(applicationAddress(), code, source);
}

/** An address as shown: without its "https://" or "http://" prefix. */
export function withoutScheme(address: string): string {
  return address.replace(/^https?:\/\//, '');
}

/**
 * The shown referral text: the link without its prefix when there is a code (and the option is on),
 * else the application's address without prefix; empty when the page has no address.
 */
export function shownReferralText(base: string | null, code: string | null, enabled = true): string {
  if (base === null) return '';
  const link = enabled && code ? buildReferralLink(base, code) : null;
  return withoutScheme(link ?? base);
}
