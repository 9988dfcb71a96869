import { describe, expect, it, vi } from 'vitest';
import { createAppStore } from '../../core/state/store';
import { AuthTokenProvider } from '../../core/rest/setup/auth_tokens';
import { provideAppParts } from '../../services/app_parts';
import { stopAllStrategies } from '../strategies';
import { forgetAccount, LAST_ACCOUNT_INDEX_KEY, LAST_L1_ADDRESS_KEY, rememberAccount } from '../account_model';
import { disconnectWallet, isMetaMask, logout, pathAfterDisconnect, type LogoutDeps } from './logout';

function memory() {
  const map = new Map<string, string>();
  return { getItem: (k: string) => map.get(k) ?? null, setItem: (k: string, v: string) => void map.set(k, v), removeItem: (k: string) => void map.delete(k), map };
}

function setup() {
  const store = createAppStore();
  store.setState({ accountIndex: 7, l1Address: '0xabc', accountExistence: 'Exists', userTier: 'plus', accountTradingMode: 1 as never, showOnboarding: true, showTransferModal: true });
  store.getState().setPreference('mobileLoginL1Address', '0xqr');
  store.getState().setPreference('authenticatedViaL1Changepubkey', true);
  const storage = memory();
  rememberAccount(storage, 7, '0xabc');
  const vault = new Map([['7:0', 'seed']]);
  const passkeys = new Map([['7:0', 'envelope']]);
  const queries = new Set(['account', 'isRegistered', 'markets']);
  const created = vi.fn(async () => ({ token: `t${created.mock.calls.length}`, deadline: Math.floor(Date.now() / 1000) + 3_600 }));
  const tokens = new AuthTokenProvider({ getSigner: () => ({ createAuthToken: created }), getApiKeyIndex: () => 0, isRegistered: () => true });
  const report = vi.fn();
  const deps: LogoutDeps = {
    store,
    stopStrategies: (reason) => stopAllStrategies(reason, (e) => report(e, 'strategy-account-switch')),
    dropRegisteredQueries: () => queries.delete('isRegistered'),
    clearRememberedKeys: async () => {
      passkeys.clear();
      vault.clear();
    },
    showCleanupWarning: vi.fn(),
    forgetAccount: () => forgetAccount(storage),
    clearTableSelection: vi.fn(),
    logoutStream: vi.fn(),
    dialogFlagDefaults: () => ({ showOnboarding: false, showTransferModal: false }),
    clearAuthTokens: () => tokens.clear(),
    setPreferences: (patch) => {
      for (const [k, v] of Object.entries(patch)) store.getState().setPreference(k as never, v as never);
    },
    dropAccountQueries: () => queries.delete('account'),
    report,
  };
  return { store, storage, vault, passkeys, queries, tokens, created, report, deps };
}

describe('logout', () => {
  it('leaves no account, remembered key, passkey entry or cached token behind, even when the strategy stop throws', async () => {
    const t = setup();
    provideAppParts({
      stopAllStrategies: async () => {
        throw new Error('worker gone');
      },
    });
    try {
      await logout(t.deps);
    } finally {
      provideAppParts({ stopAllStrategies: undefined });
    }
    expect(t.storage.map.has(LAST_ACCOUNT_INDEX_KEY)).toBe(false);
    expect(t.storage.map.has(LAST_L1_ADDRESS_KEY)).toBe(false);
    expect(t.vault.size + t.passkeys.size).toBe(0);
    expect([...t.queries]).toEqual(['markets']);
    expect(t.store.getState()).toMatchObject({
      accountIndex: 0,
      l1Address: '',
      accountExistence: 'NoWallet',
      userTier: null,
      accountTradingMode: null,
      showOnboarding: false,
      showTransferModal: false,
    });
    expect(t.store.getState().preferences).toMatchObject({ mobileLoginL1Address: '', authenticatedViaL1Changepubkey: false });
    expect(t.deps.clearTableSelection).toHaveBeenCalled();
    expect(t.deps.logoutStream).toHaveBeenCalled();
    expect(t.report).toHaveBeenCalledWith(expect.objectContaining({ message: 'worker gone' }), 'strategy-account-switch');
  });

  it('forgets cached auth tokens: the next request signs a new one', async () => {
    const t = setup();
    expect((await t.tokens.getAuthToken(7))?.token).toBe('t1');
    expect((await t.tokens.getAuthToken(7))?.token).toBe('t1');
    await logout(t.deps);
    expect((await t.tokens.getAuthToken(7))?.token).toBe('t2');
    expect(t.created).toHaveBeenCalledTimes(2);
  });

  it('runs every later step when one fails, shows the persistent clean-up warning and reports each failure', async () => {
    const t = setup();
    t.deps.clearRememberedKeys = async () => {
      throw new Error('indexeddb blocked');
    };
    t.deps.logoutStream = () => {
      throw new Error('stream gone');
    };
    await logout(t.deps);
    expect(t.deps.showCleanupWarning).toHaveBeenCalledTimes(1);
    expect(t.report.mock.calls.map(([e, c]) => [(e as Error).message, c])).toEqual([
      ['indexeddb blocked', 'logout_remembered_keys'],
      ['stream gone', 'logout_stream'],
    ]);
    expect(t.storage.map.has(LAST_ACCOUNT_INDEX_KEY)).toBe(false);
    expect(t.store.getState().accountExistence).toBe('NoWallet');
    expect([...t.queries]).toEqual(['markets']);
  });
});

describe('disconnect', () => {
  it.each([
    [{ id: 'io.metamask', name: 'MetaMask' }, true],
    [{ id: 'io.metamask.flask', name: 'MetaMask Flask' }, true],
    [{ id: 'metaMask', name: 'MetaMask' }, true],
    [{ id: 'io.rabby', name: 'Rabby Wallet' }, false],
    [{ id: 'dev.quarvel.test-wallet', name: 'Test wallet' }, false],
    [null, false],
  ])('asks %o to revoke its account permission: %s', async (connector, revoked) => {
    const request = vi.fn(async (_args: { method: string; params?: unknown }) => null);
    const order: string[] = [];
    await disconnectWallet({
      kitLogout: async () => void order.push('kit'),
      connector,
      request: async (args) => {
        order.push('revoke');
        return request(args);
      },
      fallbackDisconnect: async () => void order.push('fallback'),
      report: () => {},
    });
    expect(isMetaMask(connector)).toBe(revoked);
    expect(order).toEqual(revoked ? ['kit', 'revoke', 'fallback'] : ['kit', 'fallback']);
    if (revoked) expect(request).toHaveBeenCalledWith({ method: 'wallet_revokePermissions', params: [{ eth_accounts: {} }] });
  });

  it('reports a failing step as dynamic_disconnect_failed and goes on', async () => {
    const report = vi.fn();
    const fallback = vi.fn(async () => {});
    await disconnectWallet({
      kitLogout: async () => {
        throw new Error('kit down');
      },
      connector: { id: 'io.metamask', name: 'MetaMask' },
      request: async () => {
        throw new Error('refused');
      },
      fallbackDisconnect: fallback,
      report,
    });
    expect(fallback).toHaveBeenCalled();
    expect(report.mock.calls.map(([e, c]) => [(e as Error).message, c])).toEqual([
      ['kit down', 'dynamic_disconnect_failed'],
      ['refused', 'dynamic_disconnect_failed'],
    ]);
  });

  it.each([
    ['/portfolio', '/'],
    ['/apikeys', '/'],
    ['/trade', null],
    ['/trade/ETH', null],
    ['/trader', '/'],
  ])('leaving %s goes to %s', (path, next) => {
    expect(pathAfterDisconnect(path)).toBe(next);
  });
});
