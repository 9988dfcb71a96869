// The X account link: the authorisation address (followed only on the configured X origin), the
// callback values taken from the address before routing, and the connect, callback and
// disconnect mutations with their cache updates.
import { useRef, useState } from 'react';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { apiGroup, successful } from '../../core/state/query_client';
import { useAppState } from '../../core/state/app_state';
import { useAccountList } from '../../core/state/data_hooks';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { showToastFromError } from '../../services/errors/error_toasts';
import { buildSettings } from '../../services/build_settings';
import { publicProfileKey } from './hooks';
import type { Profile } from './model';

export const X_CALLBACK_PATH = '/connect/x/callback';

/** The authorisation address when it is https on the configured X origin; otherwise null. */
export function xAuthorizeTarget(authorizeUrl: string, allowedOrigin: string): string | null {
  if (!allowedOrigin) return null;
  let url: URL;
  try {
    url = new URL(authorizeUrl);
  } catch {
    return null;
  }
  return url.protocol === 'https:' && url.origin === allowedOrigin && url.username === '' && url.password === '' ? url.href : null;
}

/** A field the exchange must answer; a missing or empty value fails naming the field. */
export function requiredField(answer: Record<string, unknown>, field: string): string {
  const v = answer[field];
  if (typeof v !== 'string' || v === '') throw new Error(`missing ${field}`);
  return v;
}

export interface XCallbackValues {
  code: string | null;
  state: string | null;
  error: string | null;
}
export type XCallbackClass = 'complete' | 'reload' | 'denied' | 'missing_code';

export function classifyXCallback(v: XCallbackValues): XCallbackClass {
  if (v.code && v.state) return 'complete';
  if (v.code === null && v.state === null && v.error === null) return 'reload';
  if (v.error === 'access_denied') return 'denied';
  return 'missing_code';
}

let captured: XCallbackValues | null = null;

/**
 * At page load, before routing: on the callback path the query values are kept (once) and the
 * address is replaced by the bare callback path, so the code never stays in the address or history.
 */
export function captureXCallback(location: Pick<Location, 'pathname' | 'search'>, history: Pick<History, 'replaceState' | 'state'>): void {
  if (location.pathname !== X_CALLBACK_PATH) return;
  const params = new URLSearchParams(location.search);
  if (captured === null) captured = { code: params.get('code'), state: params.get('state'), error: params.get('error') };
  if (location.search !== '') history.replaceState(history.state, '', X_CALLBACK_PATH);
}

/** The captured values, taken once (a second take reads as a reload). */
export function takeXCallback(): XCallbackValues {
  const v = captured ?? { code: null, state: null, error: null };
  captured = { code: null, state: null, error: null };
  return v;
}

function useUpdateOwnProfile() {
  const client = useQueryClient();
  const address = useAppState((s) => s.l1Address);
  return (change: (old: Profile) => Profile) =>
    client.setQueryData<Profile | null>(publicProfileKey(address), (old) => change(old ?? { l1_address: address.toLowerCase(), guild_id: 0, guild_name: '' }));
}

/** Starts the link: asks for the authorisation address and leaves for it (a second press is ignored while one runs). */
export function useConnectX(navigate: (url: string) => void = (url) => window.location.assign(url)) {
  const { mainAccount } = useAccountList();
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const start = async () => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    Analytics.track(Events.PROFILE_X_CONNECT_STARTED, {});
    try {
      if (!mainAccount) throw new Error('missing main account');
      const answer = successful(await apiGroup('accountApi').connectX({ account_index: mainAccount.index, redirect_uri: window.location.origin + X_CALLBACK_PATH }));
      const target = xAuthorizeTarget(requiredField(answer as unknown as Record<string, unknown>, 'authorize_url'), buildSettings.social.xAuthOrigin);
      if (!target) throw new Error('the X authorisation address is not on the X origin');
      navigate(target);
    } catch (e) {
      Analytics.track(Events.PROFILE_X_CONNECT_FAILED, { reason: 'request' });
      void showToastFromError(e);
      running.current = false;
      setBusy(false);
    }
  };
  /** Called when the page is shown again after leaving for the X sign-in. */
  const reset = () => {
    running.current = false;
    setBusy(false);
  };
  return { start, busy, reset };
}

export function useXCallback() {
  const update = useUpdateOwnProfile();
  return useMutation({
    mutationFn: async ({ accountIndex, code, state }: { accountIndex: number; code: string; state: string }) => {
      const answer = successful(await apiGroup('accountApi').connectXCallback({ account_index: accountIndex, code, state })) as unknown as Record<string, unknown>;
      return { x_user_id: requiredField(answer, 'x_user_id'), x_handle: requiredField(answer, 'x_handle') };
    },
    onSuccess: (linked) => {
      update((old) => ({ ...old, ...linked }));
      Analytics.track(Events.PROFILE_X_CONNECTED, {});
    },
    onError: (e) => {
      Analytics.track(Events.PROFILE_X_CONNECT_FAILED, { reason: 'error' });
      void showToastFromError(e);
    },
  });
}

export function useDisconnectX() {
  const { mainAccount } = useAccountList();
  const update = useUpdateOwnProfile();
  return useMutation({
    mutationFn: async () => {
      if (!mainAccount) throw new Error('missing main account');
      return successful(await apiGroup('accountApi').disconnectX({ account_index: mainAccount.index }));
    },
    onSuccess: () => {
      update(({ x_user_id: _id, x_handle: _handle, display_name_source: source, ...rest }) => (source && source !== 'x' ? { ...rest, display_name_source: source } : rest));
      Analytics.track(Events.PROFILE_X_DISCONNECTED, {});
    },
    onError: (e) => void showToastFromError(e),
  });
}
