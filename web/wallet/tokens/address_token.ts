// The hand-off token a sign-in link carries as `d` in the page address.

/** The `d` of the page address, removed from it (the rest of the address stays). */
export function takeAddressToken(win: Pick<Window, 'location' | 'history'> = window): string | null {
  const url = new URL(win.location.href);
  const d = url.searchParams.get('d');
  if (!d) return null;
  url.searchParams.delete('d');
  win.history.replaceState(win.history.state, '', `${url.pathname}${url.search}${url.hash}`);
  return d;
}
