// How a click on a recent trade opens the trade's explorer page: a new window in a browser, the
// shell's opener inside the desktop shell (app provides it as the page's part at start).
import { appPart } from '../app_parts';

/** Opens a page of this site in a new window without handing it this window. */
export type OpenExternal = (url: string) => void;

const inNewWindow: OpenExternal = (url) => {
  window.open(url, '_blank', 'noopener,noreferrer');
};

/** Opens an address with the page's trade-link opener, else in a new window. */
export function openTradeLink(url: string): void {
  (appPart('openTradeLink') ?? inNewWindow)(url);
}
