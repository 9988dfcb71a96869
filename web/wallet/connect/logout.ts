// Logging out and disconnecting. Every step runs even when an earlier one failed; failures are
// reported, so that a broken step never leaves keys or the account of the last user behind.
import type { AppStore } from '../../core/state/store';
import type { Preferences } from '../../core/state/preferences';
import { ACCOUNT_SWITCH_REASON } from '../strategies';

export interface LogoutDeps {
  store: AppStore;
  stopStrategies: (reason: string) => Promise<void>;
  dropRegisteredQueries: () => void;
  /** Clears the remembered-signer vault and every passkey-protected entry. */
  clearRememberedKeys: () => Promise<void>;
  showCleanupWarning: () => void;
  /** Removes `lastAccountIndex` and `lastL1Address`. */
  forgetAccount: () => void;
  clearTableSelection: () => void;
  logoutStream: () => void;
  /** The session's dialog flags at their defaults. */
  dialogFlagDefaults: () => Record<string, unknown>;
  clearAuthTokens: () => void;
  setPreferences: (patch: Partial<Pick<Preferences, 'mobileLoginL1Address' | 'authenticatedViaL1Changepubkey'>>) => void;
  dropAccountQueries: () => void;
  report: (error: unknown, context: string) => void;
}

export async function logout(d: LogoutDeps): Promise<void> {
  const step = async (context: string, work: () => unknown) => {
    try {
      await work();
    } catch (error) {
      d.report(error, context);
    }
  };
  await step('logout_stop_strategies', () => d.stopStrategies(ACCOUNT_SWITCH_REASON));
  await step('logout_registered_queries', d.dropRegisteredQueries);
  await step('logout_remembered_keys', async () => {
    try {
      await d.clearRememberedKeys();
    } catch (error) {
      d.showCleanupWarning();
      throw error;
    }
  });
  await step('logout_account_storage', d.forgetAccount);
  await step('logout_table_selection', d.clearTableSelection);
  await step('logout_stream', d.logoutStream);
  await step('logout_store', () =>
    d.store.setState({
      ...d.dialogFlagDefaults(),
      accountIndex: 0,
      accountExistence: 'NoWallet',
      l1Address: '',
      userTier: null,
      userTierName: null,
      userTierLastUpdate: null,
      accountLimits: null,
      accountTradingMode: null,
    }),
  );
  await step('logout_auth_tokens', d.clearAuthTokens);
  await step('logout_preferences', () => d.setPreferences({ mobileLoginL1Address: '', authenticatedViaL1Changepubkey: false }));
  await step('logout_account_queries', d.dropAccountQueries);
}

// ---- disconnect ------------------------------------------------------------------------------

export const DISCONNECT_FAILED = 'dynamic_disconnect_failed';

export interface DisconnectDeps {
  kitLogout: (() => Promise<void>) | null;
  /** The connected wallet's connector id and name (fallback connection), if any. */
  connector: { id: string; name: string } | null;
  request: ((args: { method: string; params?: unknown }) => Promise<unknown>) | null;
  fallbackDisconnect: () => Promise<void>;
  report: (error: unknown, context: string) => void;
}

/** MetaMask announces itself as "io.metamask" (or the legacy "metaMask"/"MetaMask"). */
export function isMetaMask(connector: { id: string; name: string } | null): boolean {
  if (!connector) return false;
  return /^io\.metamask(\.|$)/.test(connector.id) || connector.id === 'metaMask' || connector.name === 'MetaMask';
}

export async function disconnectWallet(d: DisconnectDeps): Promise<void> {
  const attempt = async (work: () => Promise<unknown>) => {
    try {
      await work();
    } catch (error) {
      d.report(error, DISCONNECT_FAILED);
    }
  };
  if (d.kitLogout) await attempt(d.kitLogout);
  if (isMetaMask(d.connector) && d.request) {
    await attempt(() => d.request!({ method: 'wallet_revokePermissions', params: [{ eth_accounts: {} }] }));
  }
  await attempt(d.fallbackDisconnect);
}

/** After disconnecting: "/" (replacing history) unless the page is under /trade. */
export function pathAfterDisconnect(pathname: string): string | null {
  return pathname === '/trade' || pathname.startsWith('/trade/') ? null : '/';
}
