// What the bar, the side menu and the footer read from the page: the link context and the
// statuses shared by the footer and the side menu.
import { useQuery } from '@tanstack/react-query';
import { useLocation } from 'react-router';
import { environmentName } from '../../core/editions/edition';
import { HEALTH_DEFAULT, HEALTH_QUERY_KEY, type HealthRecord } from '../../core/stream';
import { useAppState } from '../../core/state/app_state';
import { useWebSocketState } from '../../core/stream/page_store';
import { buildSettings } from '../../services/build_settings';
import { LAST_SYMBOL_STORAGE_KEY, symbolForPath } from '../routes/trade_symbols';
import { BINARY_OPTIONS_BLOCKED_COUNTRIES, useUserCountry } from '../routes/user_country';
import { navLinks, type LinkContext, type NavLink } from '../../services/nav/links';
import { isAgentAvailable, useAgentAvailability } from '../../assistant';

function lastSymbol(): string | null {
  try {
    return globalThis.localStorage?.getItem(LAST_SYMBOL_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
}

/** "/trade/" + the symbol of the current trade path, else the last symbol ("/trade" without one). */
export function tradePathFor(pathname: string, last: string | null): string {
  const match = /^\/trade\/([^/]+)/.exec(pathname);
  if (match) return `/trade/${match[1]}`;
  return last ? `/trade/${symbolForPath(last)}` : '/trade';
}

export function useNavLinks(): NavLink[] {
  const { pathname } = useLocation();
  const accountIndex = useAppState((s) => s.accountIndex);
  const mobileLogin = useAppState((s) => s.preferences.mobileLoginL1Address);
  const country = useUserCountry();
  const assistantEnabled = isAgentAvailable(useAgentAvailability());
  const ctx: LinkContext = {
    env: environmentName(),
    tradePath: tradePathFor(pathname, lastSymbol()),
    loggedIn: accountIndex > 0,
    mobileQrLogin: mobileLogin !== '',
    assistantEnabled,
    countryBlocked: typeof country === 'string' && BINARY_OPTIONS_BLOCKED_COUNTRIES.includes(country),
    outside: buildSettings.outside,
  };
  return navLinks(ctx);
}

/** The health query's last record (the page's health watch keeps it fresh). */
export function useHealth(): HealthRecord {
  const { data } = useQuery<HealthRecord>({ queryKey: HEALTH_QUERY_KEY, queryFn: () => HEALTH_DEFAULT, enabled: false });
  return data ?? HEALTH_DEFAULT;
}

/** The stream connects or is absent. */
export function useStreamReconnecting(): boolean {
  const ws = useWebSocketState((s) => s.ws);
  const loading = useWebSocketState((s) => s.wsLoading);
  return loading || ws === null;
}

export type WalletStatus = 'wallet_flagged' | 'geo_blocked' | 'authentication_required' | 'wallet_connected' | 'wallet_not_connected';

export interface WalletStatusInputs {
  flagged: boolean;
  geoBlocked: boolean;
  existence: string;
  l1Address: string;
}

/** The wallet status of the footer and the side menu, first match wins. */
export function walletStatusOf(i: WalletStatusInputs): WalletStatus {
  if (i.flagged) return 'wallet_flagged';
  if (i.geoBlocked) return 'geo_blocked';
  if (i.existence === 'KeysDontMatch') return 'authentication_required';
  if (i.l1Address !== '') return 'wallet_connected';
  return 'wallet_not_connected';
}

export const STATUS_COLOUR: Record<WalletStatus, 'red' | 'orange' | 'green'> = {
  wallet_flagged: 'red',
  geo_blocked: 'red',
  authentication_required: 'orange',
  wallet_connected: 'green',
  wallet_not_connected: 'red',
};
