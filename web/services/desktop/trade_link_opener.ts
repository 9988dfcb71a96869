// How a click on a recent trade opens the trade's explorer page: a new window in a browser, the
// shell's opener inside the desktop shell (which installs it at start).

/** Opens a page of this site in a new window without handing it this window. */
export type OpenExternal = (url: string) => void;

let openExternal: OpenExternal = (url) => {
  window.open(url, '_blank', 'noopener,noreferrer');
};

/** The desktop integration installs the shell's link opener here. */
export function setTradeLinkOpener(opener: OpenExternal | null): void {
  openExternal =
    opener ??
    ((url) => {
      window.open(url, '_blank', 'noopener,noreferrer');
    });
}

/** Opens an address with the opener installed now. */
export function openTradeLink(url: string): void {
  openExternal(url);
}
