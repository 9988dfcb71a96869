// The mobile app banner of the page document: a small banner of our own, configured by meta tags,
// loaded on Android and on iOS browsers other than Safari (which shows its own), outside the partner
// editions and only when a store address is configured. The page counts it as shown while an
// element of class "smartbanner" exists and the exit cookie is not set; the navigation bar then
// moves down and `PageShell` gets shorter by its height.
import { useSyncExternalStore } from 'react';
import { isPartnerEdition } from '../../core/editions/edition';
import { buildSettings } from '../../services/build_settings';

export const SMART_BANNER_HEIGHT = 64;
export const SMART_BANNER_EXIT_COOKIE = 'smartbanner_exited';

/** The banner is shown: its element exists and the person has not closed it. */
export function isSmartBannerShown(doc: Pick<Document, 'querySelector' | 'cookie'>): boolean {
  if (doc.querySelector('.smartbanner') === null) return false;
  return !doc.cookie.split(';').some((part) => part.trim() === `${SMART_BANNER_EXIT_COOKIE}=1`);
}

export interface SmartBannerClient {
  userAgent: string;
  /** Brave exposes `navigator.brave` */
  brave: boolean;
}

/** Android, or iOS in a browser other than Safari. */
export function smartBannerPlatform(client: SmartBannerClient): 'android' | 'ios' | null {
  if (client.brave) return null;
  const ua = client.userAgent;
  if (/android/i.test(ua)) return 'android';
  if (/iphone|ipad|ipod/i.test(ua)) {
    // Safari on iOS names no other browser in its agent text
    const otherBrowser = /CriOS|FxiOS|EdgiOS|OPiOS|GSA\/|YaBrowser|DuckDuckGo/i.test(ua);
    return otherBrowser ? 'ios' : null;
  }
  return null;
}

const listeners = new Set<() => void>();
let watching: (() => void) | null = null;

function notify(): void {
  for (const l of listeners) l();
}

function watch(): () => void {
  const observer = new MutationObserver(notify);
  observer.observe(document.body, { childList: true });
  const store = (globalThis as { cookieStore?: EventTarget }).cookieStore;
  store?.addEventListener('change', notify);
  return () => {
    observer.disconnect();
    store?.removeEventListener('change', notify);
  };
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (listeners.size === 1 && typeof document !== 'undefined') watching = watch();
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) {
      watching?.();
      watching = null;
    }
  };
}

const snapshot = () => (typeof document === 'undefined' ? false : isSmartBannerShown(document));

/** Whether the banner is shown, re-checked when the document's top level or the cookies change. */
export function useSmartBannerShown(): boolean {
  return useSyncExternalStore(subscribe, snapshot, () => false);
}

function meta(doc: Document, name: string, content: string): void {
  const element = doc.createElement('meta');
  element.name = name;
  element.content = content;
  doc.head.appendChild(element);
}

const readMeta = (doc: Document, name: string) => doc.querySelector<HTMLMetaElement>(`meta[name="${name}"]`)?.content ?? '';

/** Writes the banner's configuration as meta tags. */
export function writeSmartBannerMeta(doc: Document, stores: { appStore: string; playStore: string }): void {
  meta(doc, 'smartbanner:title', 'Quarvel');
  meta(doc, 'smartbanner:author', 'Quarvel');
  meta(doc, 'smartbanner:price', 'Available ');
  meta(doc, 'smartbanner:price-suffix-apple', ' - On the App Store');
  meta(doc, 'smartbanner:price-suffix-google', ' - In Google Play');
  meta(doc, 'smartbanner:icon-apple', '/icons/app-icon.png');
  meta(doc, 'smartbanner:icon-google', '/icons/app-icon.png');
  meta(doc, 'smartbanner:button', 'Open');
  meta(doc, 'smartbanner:button-url-apple', stores.appStore);
  meta(doc, 'smartbanner:button-url-google', stores.playStore);
  meta(doc, 'smartbanner:enabled-platforms', 'android,ios');
  meta(doc, 'smartbanner:hide-path', '/');
}

/** Draws the banner from the meta tags (nothing on the hidden path or after the person closed it). */
export function showSmartBanner(doc: Document, platform: 'android' | 'ios', path: string): HTMLElement | null {
  if (!readMeta(doc, 'smartbanner:enabled-platforms').split(',').includes(platform)) return null;
  if (readMeta(doc, 'smartbanner:hide-path') === path) return null;
  if (doc.cookie.split(';').some((p) => p.trim() === `${SMART_BANNER_EXIT_COOKIE}=1`)) return null;
  const url = readMeta(doc, platform === 'ios' ? 'smartbanner:button-url-apple' : 'smartbanner:button-url-google');
  if (!/^https:\/\//.test(url)) return null;
  const banner = doc.createElement('div');
  banner.className = `smartbanner smartbanner--${platform}`;
  banner.style.cssText = `position:fixed;top:0;left:0;right:0;height:${SMART_BANNER_HEIGHT}px;z-index:60;display:flex;align-items:center;gap:8px;padding:0 12px;background:var(--color-surface);color:var(--color-ink);border-bottom:0.5px solid var(--color-line);font-size:13px`;
  const close = doc.createElement('button');
  close.type = 'button';
  close.className = 'smartbanner__exit';
  close.setAttribute('aria-label', 'Close');
  close.textContent = '×';
  close.addEventListener('click', () => {
    doc.cookie = `${SMART_BANNER_EXIT_COOKIE}=1; path=/; max-age=${60 * 60 * 24 * 365}; SameSite=Lax`;
    banner.remove();
    notify();
  });
  const icon = doc.createElement('img');
  icon.src = readMeta(doc, platform === 'ios' ? 'smartbanner:icon-apple' : 'smartbanner:icon-google');
  icon.alt = '';
  icon.width = 40;
  icon.height = 40;
  const info = doc.createElement('div');
  info.style.cssText = 'flex:1;min-width:0;display:flex;flex-direction:column';
  const title = doc.createElement('strong');
  title.textContent = readMeta(doc, 'smartbanner:title');
  const price = doc.createElement('span');
  price.textContent = readMeta(doc, 'smartbanner:price') + readMeta(doc, platform === 'ios' ? 'smartbanner:price-suffix-apple' : 'smartbanner:price-suffix-google');
  info.append(title, price);
  const open = doc.createElement('a');
  open.className = 'smartbanner__button';
  open.href = url;
  open.target = '_blank';
  open.rel = 'noopener noreferrer';
  open.textContent = readMeta(doc, 'smartbanner:button');
  banner.append(close, icon, info, open);
  doc.body.prepend(banner);
  notify();
  return banner;
}

/** Loads the banner when this edition, browser and build call for it. */
export function loadSmartBanner(doc: Document = document, nav: Navigator = navigator, stores = buildSettings.outside): void {
  if (isPartnerEdition()) return;
  if (stores.appStore === '' && stores.playStore === '') return;
  const platform = smartBannerPlatform({ userAgent: nav.userAgent, brave: 'brave' in nav });
  if (!platform) return;
  writeSmartBannerMeta(doc, stores);
  showSmartBanner(doc, platform, doc.location.pathname);
}
