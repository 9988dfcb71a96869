// Opening outside addresses: inside the desktop shell through the system browser (paths of the page
// are made absolute against the public web application's origin), on the web in a new tab.
import { captureException } from '../../core/errors/capture_exception';
import { buildSettings } from '../build_settings';
import { invoke, isDesktop } from './bridge';

export interface ExternalDeps {
  desktop: boolean;
  publicOrigin: string;
  open: (url: string) => Promise<unknown>;
  windowOpen: (url: string, target: string, features?: string) => Window | null;
  report: (error: unknown) => void;
  /** In the shell without a public origin, a page path opens in this window. */
  navigateHere: (path: string) => void;
}

/** Follows a path of this page within it (the router follows the history), never loading it again. */
export function navigateWithinPage(path: string): void {
  window.history.pushState(null, '', path);
  window.dispatchEvent(new PopStateEvent('popstate'));
}

const pageDeps = (): ExternalDeps => ({
  desktop: isDesktop,
  publicOrigin: buildSettings.publicWebOrigin,
  open: (path) => invoke('plugin:shell|open', { path }),
  windowOpen: (url, target, features) => window.open(url, target, features),
  report: (error) => captureException(error, { tags: { feature: 'open_external' } }),
  navigateHere: navigateWithinPage,
});

export type ExternalTarget = { kind: 'url'; url: string } | { kind: 'path'; path: string } | { kind: 'refused' };

/** http(s) addresses and paths that start with exactly one "/"; everything else is refused. */
export function classifyExternal(target: string): ExternalTarget {
  if (target.startsWith('/')) return target.startsWith('//') ? { kind: 'refused' } : { kind: 'path', path: target };
  try {
    const url = new URL(target);
    if ((url.protocol === 'https:' || url.protocol === 'http:') && !url.username && !url.password) return { kind: 'url', url: url.href };
  } catch {
    // not an address
  }
  return { kind: 'refused' };
}

/** Opens a URL outside the page; answers whether it was handed on. */
export function openExternal(target: string, deps: ExternalDeps = pageDeps()): boolean {
  const t = classifyExternal(target);
  if (t.kind === 'refused') {
    deps.report(new Error(`refused to open "${target.slice(0, 64)}" outside the page`));
    return false;
  }
  if (deps.desktop) {
    if (t.kind === 'path' && deps.publicOrigin === '') {
      deps.navigateHere(t.path);
      return true;
    }
    const url = t.kind === 'path' ? new URL(t.path, deps.publicOrigin).href : t.url;
    deps.open(url).catch((error: unknown) => deps.report(error));
    return true;
  }
  deps.windowOpen(t.kind === 'path' ? t.path : t.url, '_blank', 'noopener,noreferrer');
  return true;
}

/**
 * For an address known only after an asynchronous step: on the web an empty window is opened now,
 * while the click is still being handled. The opener navigates it (or closes it when called
 * without an address) and answers whether a window was opened.
 */
export function prepareExternalWindow(deps: ExternalDeps = pageDeps()): (url?: string) => boolean {
  if (deps.desktop) {
    return (url) => {
      if (url) openExternal(url, deps);
      return true;
    };
  }
  let prepared = deps.windowOpen('', '_blank');
  return (url) => {
    if (!url) {
      prepared?.close();
      return true;
    }
    const t = classifyExternal(url);
    if (t.kind === 'refused') {
      prepared?.close();
      deps.report(new Error(`refused to open "${url.slice(0, 64)}" outside the page`));
      return false;
    }
    if (!prepared || prepared.closed) prepared = deps.windowOpen('', '_blank');
    if (!prepared) return false;
    prepared.opener = null;
    prepared.location.href = t.kind === 'path' ? t.path : t.url;
    return true;
  };
}
