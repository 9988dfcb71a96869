// Inside the desktop shell a click on a recent trade goes through the shell's opener like every
// other outside link: `window.open` gives nothing there. A page of this site is handed on as its
// path, so that it opens on the public web application.
import { provideAppParts } from '../../services/app_parts';
import type { OpenExternal } from '../../services/desktop/trade_link_opener';
import { isDesktop } from '../../services/desktop/bridge';
import { openExternal } from '../../services/desktop/external';

/** The trade-link opener of the shell: own-origin addresses become paths, others pass as they are. */
export function shellTradeLinkOpener(pageOrigin: string, open: (target: string) => unknown = openExternal): OpenExternal {
  return (url) => {
    let target = url;
    try {
      const u = new URL(url);
      if (u.origin === pageOrigin) target = `${u.pathname}${u.search}${u.hash}`;
    } catch {
      // not an address: handed on as it is, the opener refuses it
    }
    open(target);
  };
}

/** Installs the shell's opener for recent trades; outside the shell the panel keeps its own. */
export function installTradeLinkOpener(desktop: boolean = isDesktop): void {
  if (desktop) provideAppParts({ openTradeLink: shellTradeLinkOpener(window.location.origin) });
}
