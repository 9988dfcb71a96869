// Read-only link access (wendmark edition): a link with `auth_token` and `l1_address` lends this
// browser read access to an account. The route loader keeps it (only a well-formed, unexpired
// token with a proper address) and cleans the address; the reader answers it until it expires.
import { useEffect, useReducer } from 'react';
import { redirect, type LoaderFunction } from 'react-router';
import { acceptedLinkAccess, tokenExpiryOf, type LinkAccess } from './read_only_model';

export const LINK_ACCESS_KEY = 'linkAccess';
/** setTimeout takes at most 2^31 - 1 ms. */
export const MAX_TIMER_MS = 2 ** 31 - 1;

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

function storage(): Store | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** The stored link access while it is well-formed and unexpired, else null. */
export function readLinkAccess(marker: string, nowSec: number, store: Store | undefined = storage()): LinkAccess | null {
  const record = readLinkAccessRecord(store);
  return record ? acceptedLinkAccess(record, marker, nowSec) : null;
}

export function clearLinkAccess(store: Store | undefined = storage()): void {
  try {
    store?.removeItem(LINK_ACCESS_KEY);
  } catch {
    // nothing stored that could be read back
  }
}

/** The link token the REST client sends while it is not expired. */
export function linkAccessToken(marker: string, nowSec: number, store: Store | undefined = storage()): string | null {
  return readLinkAccess(marker, nowSec, store)?.token ?? null;
}

/**
 * The route loader: keeps `auth_token` + `l1_address` as link access when they are acceptable,
 * then sends the browser to the same path without them (the hash only when it is the current URL).
 */
export function createLinkAccessLoader(deps: { enabled: () => boolean; marker: string; nowSec: () => number; store?: () => Store | undefined; currentHref?: () => string }): LoaderFunction {
  return ({ request }) => {
    if (!deps.enabled()) return null;
    const url = new URL(request.url);
    const token = url.searchParams.get('auth_token');
    const address = url.searchParams.get('l1_address');
    if (token === null && address === null) return null;
    if (token !== null && address !== null) {
      const access = acceptedLinkAccess({ token, address }, deps.marker, deps.nowSec());
      if (access) {
        try {
          (deps.store ?? storage)()?.setItem(LINK_ACCESS_KEY, JSON.stringify(access));
        } catch {
          // not kept: the page stays without link access
        }
      }
    }
    url.searchParams.delete('auth_token');
    url.searchParams.delete('l1_address');
    const current = deps.currentHref?.() ?? globalThis.location?.href;
    const hash = current === request.url ? url.hash : '';
    return redirect(`${url.pathname}${url.search}${hash}`);
  };
}

export interface LinkAccessState {
  token: string | null;
  address: string | null;
  hasAccess: boolean;
  isExpired: boolean;
}

/**
 * The stored link access while it is valid; re-renders at its expiry, and forgets it once the
 * account exists (the user's own session then reads the account).
 */
export function useLinkAccess(marker: string, accountExists: boolean): LinkAccessState {
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const nowSec = Date.now() / 1000;
  const stored = readLinkAccessRecord();
  const access = stored ? acceptedLinkAccess(stored, marker, nowSec) : null;
  const expiry = access ? tokenExpiryOf(access.token, marker) : null;
  const valid = access !== null;
  const storedToken = stored?.token ?? null;
  useEffect(() => {
    if (accountExists && storedToken !== null) clearLinkAccess();
  }, [accountExists, storedToken]);
  useEffect(() => {
    if (!valid || expiry === null) return;
    const ms = expiry * 1000 - Date.now();
    if (ms >= MAX_TIMER_MS) return;
    const timer = setTimeout(rerender, Math.max(0, ms) + 10);
    return () => clearTimeout(timer);
  }, [valid, expiry]);
  return { token: access?.token ?? null, address: access?.address ?? null, hasAccess: valid, isExpired: stored !== null && !valid };
}

/** The stored record as written (well-formed, any expiry), or null. */
function readLinkAccessRecord(store: Store | undefined = storage()): LinkAccess | null {
  try {
    const raw = store?.getItem(LINK_ACCESS_KEY);
    if (!raw) return null;
    const v = JSON.parse(raw) as Record<string, unknown>;
    return typeof v?.token === 'string' && typeof v?.address === 'string' ? { token: v.token, address: v.address } : null;
  } catch {
    return null;
  }
}
