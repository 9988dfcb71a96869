import { afterEach, describe, expect, it, vi } from 'vitest';
import { API_GROUPS, ClientConfiguration, OrderApi } from '../rest';
import { AuthTokenProvider } from '../rest/setup/auth_tokens';
import {
  ApiKeySlot,
  core,
  initCommonPackage,
  Platform,
  resetCommonPackageForTests,
  setReferenceSnapshotReset,
  type CommonPackageOptions,
} from './init_common_package';
import { createPageCoreOptions, type PageCoreDeps } from './page_core_options';
import { createWorkerCoreOptions, type WorkerAccount, type WorkerCoreDeps } from './worker_core_options';

afterEach(resetCommonPackageForTests);

const hex = (bytes: Uint8Array) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
const SHA256_ABC = 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad';

function memoryStorage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
  };
}

function pageDeps(overrides: Partial<PageCoreDeps> = {}): PageCoreDeps {
  return {
    env: 'mainnet',
    restApiBase: 'http://127.0.0.1:8790',
    apiClients: {},
    signers: {},
    boEnabled: true,
    getMobileLoginL1Address: () => '',
    getCachedQueryData: () => undefined,
    showToastFromError: () => undefined,
    storage: memoryStorage(),
    viewportWidthAtLoad: 1280,
    ...overrides,
  };
}

describe('core before initialisation', () => {
  it('answers its defaults', async () => {
    expect(core.getItem('apiKeyIndex')).toBeNull();
    expect(() => core.setItem('k', 'v')).not.toThrow();
    await expect(core.sha256.digest(new Uint8Array([1]))).rejects.toThrow(
      new Error('sha256 not initialized — call initCommonPackage with sha256'),
    );
    expect(core.captureException(new Error('x'))).toBe('');
    expect(core.showToastFromError(new Error('x'))).toBeUndefined();
    expect(Object.keys(core.apiClients)).toEqual(Object.keys(API_GROUPS));
    expect(Object.values(core.apiClients).every((group) => group === null)).toBe(true);
    expect(core.websocketConfig).toEqual({ flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50, boEnabled: false });
    expect([core.env, core.rpcToken, core.restApiBase, core.signers, core.getApiKeyIndex, core.getPlatform, core.isRegistered, core.skipNonce]).toEqual([
      null, null, null, null, null, null, null, false,
    ]);
  });
});

describe('initCommonPackage', () => {
  it('fills every slot and copies the given REST groups over the registry', () => {
    const registry = core.apiClients;
    const orderApi = new OrderApi(new ClientConfiguration());
    const showToastFromError = vi.fn();
    const options = createPageCoreOptions(pageDeps({ apiClients: { orderApi }, showToastFromError }));
    initCommonPackage(options);
    expect(core.showToastFromError).toBe(showToastFromError);
    expect(core.apiClients).toBe(registry);
    expect(core.apiClients.orderApi).toBe(orderApi);
    expect(core.apiClients.accountApi).toBeNull();
    expect([core.env, core.restApiBase, core.skipNonce, core.rpcToken]).toEqual(['mainnet', 'http://127.0.0.1:8790', true, null]);
    expect(core.websocketConfig).toEqual({ flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50, boEnabled: true });
  });

  it('defaults the optional keys', () => {
    const { restApiBase: _, skipNonce: __, ...options } = createPageCoreOptions(pageDeps());
    initCommonPackage({ ...options, websocketConfigParam: { flushInterval: 100, throttleInterval: null, accountThrottleInterval: null } } as CommonPackageOptions);
    expect([core.restApiBase, core.skipNonce, core.websocketConfig.boEnabled]).toEqual([null, false, false]);
  });

  it.each([
    ['mainnet', false],
    ['testnet', false],
    ['wendmark-mainnet', true],
    ['pexa-testnet', true],
  ])('empties the built-in reference data in %s: %s', (env, emptied) => {
    const reset = vi.fn();
    setReferenceSnapshotReset(reset);
    initCommonPackage(createPageCoreOptions(pageDeps({ env })));
    expect(reset).toHaveBeenCalledTimes(emptied ? 1 : 0);
  });

  it('empties the reference data of a store that registers after initialisation', () => {
    initCommonPackage(createPageCoreOptions(pageDeps({ env: 'wendmark-testnet' })));
    const reset = vi.fn();
    setReferenceSnapshotReset(reset);
    setReferenceSnapshotReset(reset);
    expect(reset).toHaveBeenCalledTimes(1);
  });
});

describe('page values', () => {
  it('digests with Web Crypto and names a missing crypto.subtle', async () => {
    const options = createPageCoreOptions(pageDeps());
    expect(hex(await options.sha256.digest(new TextEncoder().encode('abc')))).toBe(SHA256_ABC);
    const bare = createPageCoreOptions(pageDeps({ crypto: () => ({}) as Crypto }));
    await expect(bare.sha256.digest(new Uint8Array())).rejects.toThrow(new Error('sha256: crypto.subtle is not available'));
  });

  it.each([
    ['a stored index', { apiKeyIndex: '7' }, '0xqr', 500, 7],
    ['a stored index that is not a number', { apiKeyIndex: '"7"' }, '', 1280, ApiKeySlot.DESKTOP],
    ['broken JSON', { apiKeyIndex: '{' }, '', 1280, ApiKeySlot.DESKTOP],
    ['a stored fraction', { apiKeyIndex: '2.5' }, '', 1280, ApiKeySlot.DESKTOP],
    ['a QR sign-in', {}, '0xqr', 500, ApiKeySlot.QR],
    ['a narrow viewport', {}, '', 767, ApiKeySlot.MOBILE_BROWSER],
    ['a 768 px viewport', {}, '', 768, ApiKeySlot.DESKTOP],
  ])('API key index from %s', (_, stored, qrAddress, width, index) => {
    const options = createPageCoreOptions(
      pageDeps({ storage: memoryStorage(stored), getMobileLoginL1Address: () => qrAddress, viewportWidthAtLoad: width }),
    );
    expect(options.getApiKeyIndex()).toBe(index);
  });

  it.each([
    ['wendmark-testnet', { as_mobile_app_enabled: 'true' }, Platform.PlatformMobileApp],
    ['wendmark-mainnet', { as_mobile_app_enabled: 'true' }, Platform.PlatformWeb],
    ['wendmark-testnet', { as_mobile_app_enabled: 'yes' }, Platform.PlatformWeb],
    ['mainnet', { apiKeyIndex: '2' }, Platform.PlatformMobileBrowser],
    ['mainnet', { apiKeyIndex: '1' }, Platform.PlatformMobileBrowser],
    ['mainnet', { apiKeyIndex: '5' }, Platform.PlatformWeb],
  ])('platform in %s with %o', (env, stored, platform) => {
    expect(createPageCoreOptions(pageDeps({ env, storage: memoryStorage(stored) })).getPlatform()).toBe(platform);
  });

  it('treats an account as registered with a read-only token or a verified key', () => {
    const cache = new Map([[JSON.stringify(['isRegistered', 5]), true], [JSON.stringify(['isRegistered', 6]), false]]);
    const getCachedQueryData = (key: readonly unknown[]) => cache.get(JSON.stringify(key));
    const page = createPageCoreOptions(pageDeps({ getCachedQueryData }));
    expect([5, 6, 7].map(page.isRegistered)).toEqual([true, false, false]);
    const support = createPageCoreOptions(pageDeps({ getCachedQueryData, storage: memoryStorage({ auth_token: 'ro:1:single:9:ab' }) }));
    expect(support.isRegistered(7)).toBe(true);
  });
});

describe('strategy worker values', () => {
  function workerDeps(overrides: Partial<WorkerCoreDeps> = {}) {
    let account: WorkerAccount | null = null;
    // the worker's own token cache, signing for its authenticated account and key
    const tokens = new AuthTokenProvider({
      getSigner: () => ({
        createAuthToken: async ({ accountIndex, apiKeyIndex }) => ({
          token: `token-${accountIndex}-${apiKeyIndex}`,
          deadline: Math.floor(Date.now() / 1000) + 3600,
        }),
      }),
      getApiKeyIndex: () => account?.apiKeyIndex ?? 0,
      isRegistered: (accountIndex) => account?.accountIndex === accountIndex,
    });
    vi.spyOn(tokens, 'getAuthToken');
    const deps: WorkerCoreDeps = {
      env: 'mainnet',
      restApiBase: 'https://rest.example',
      buildApiClients: vi.fn(() => ({ orderApi: new OrderApi(new ClientConfiguration()) })),
      customServer: null,
      getAuthenticatedAccount: () => account,
      tokens,
      captureException: vi.fn(() => ''),
      signers: {},
      ...overrides,
    };
    return { deps, signIn: (a: WorkerAccount) => void (account = a) };
  }

  /** The worker's two REST middlewares as it hands them to the registry builder. */
  function workerHooks(deps: WorkerCoreDeps) {
    createWorkerCoreOptions(deps);
    const [request, report] = vi.mocked(deps.buildApiClients).mock.calls[0][1];
    return { request, report };
  }

  it('refuses storage and toasts with clear texts', () => {
    const options = createWorkerCoreOptions(workerDeps().deps);
    expect(() => options.setItem('k', 'v')).toThrow(new Error('setItem is not implemented in the strategy worker'));
    expect(() => options.getItem('k')).toThrow(new Error('getItem is not implemented in the strategy worker'));
    expect(() => options.showToastFromError(new Error('x'))).toThrow(new Error('showToastFromError is not implemented in the strategy worker'));
  });

  it('answers for its authenticated account only', () => {
    const { deps, signIn } = workerDeps();
    const options = createWorkerCoreOptions(deps);
    expect(() => options.getApiKeyIndex()).toThrow(new Error('The strategy worker is not authenticated'));
    expect(options.isRegistered(3)).toBe(false);
    signIn({ accountIndex: 3, apiKeyIndex: 4 });
    expect(options.getApiKeyIndex()).toBe(4);
    expect([options.isRegistered(3), options.isRegistered(4)]).toEqual([true, false]);
    expect(options.getPlatform()).toBe(Platform.PlatformWeb);
    expect(options.websocketConfigParam).toEqual({ flushInterval: 250, throttleInterval: null, accountThrottleInterval: null });
    expect([options.skipNonce, options.rpcToken, options.restApiBase]).toEqual([true, null, 'https://rest.example']);
    expect(deps.buildApiClients).toHaveBeenCalledWith('https://rest.example', [
      expect.objectContaining({ pre: expect.any(Function) }),
      expect.objectContaining({ post: expect.any(Function), onError: expect.any(Function) }),
    ]);
  });

  describe('REST middleware', () => {
    const fetch = vi.fn<typeof globalThis.fetch>();

    it('adds the account token except where the exchange needs none', async () => {
      const { deps, signIn } = workerDeps();
      const { request } = workerHooks(deps);
      const headersOf = async (url: string, init: RequestInit = {}) => {
        const headers = new Headers((await request.pre!({ fetch, url, init }))!.init.headers);
        return [headers.get('Authorization'), headers.get('PreferAuthServer')];
      };

      expect(await headersOf('https://rest.example/api/v1/accountActiveOrders')).toEqual([null, null]);
      signIn({ accountIndex: 3, apiKeyIndex: 4 });
      expect(await headersOf('https://rest.example/api/v1/accountActiveOrders?x=1')).toEqual(['token-3-4', 'true']);
      expect(await headersOf('https://rest.example/api/v1/nextNonce?account_index=3')).toEqual([null, null]);
      expect(await headersOf('https://rest.example/api/v1/apikeys')).toEqual([null, null]);
      expect(await headersOf('https://rest.example/api/v1/accountActiveOrders', { headers: { authorization: 'ro:token' } })).toEqual(['ro:token', null]);
      expect(await headersOf('https://rest.example/api/v1/accountActiveOrders', { headers: new Headers({ Accept: 'x' }) })).toEqual(['token-3-4', 'true']);
      expect(deps.tokens.getAuthToken).toHaveBeenCalledTimes(2);
    });

    it('sends the custom server along when it is a plain server name', async () => {
      const urlsWith = async (customServer: string | null) => {
        const { request } = workerHooks(workerDeps({ customServer }).deps);
        const urlOf = async (url: string) => (await request.pre!({ fetch, url, init: {} }))!.url;
        return [await urlOf('https://rest.example/api/v1/info'), await urlOf('https://rest.example/api/v1/tx?by=hash')];
      };
      expect(await urlsWith('eu-1.b_2')).toEqual(['https://rest.example/api/v1/info?server=eu-1.b_2', 'https://rest.example/api/v1/tx?by=hash&server=eu-1.b_2']);
      for (const ignored of [null, '', 'eu 1', 'x&y=1', '../admin', 'a'.repeat(65)]) {
        expect(await urlsWith(ignored), String(ignored)).toEqual(['https://rest.example/api/v1/info', 'https://rest.example/api/v1/tx?by=hash']);
      }
    });

    it('reports failed answers and failed requests with the endpoint', async () => {
      const { deps } = workerDeps();
      const { report } = workerHooks(deps);
      const url = 'https://rest.example/api/v1/sendTx?x=1';
      expect(await report.post!({ fetch, url, init: {}, response: new Response('{}', { status: 200 }) })).toBeUndefined();
      expect(await report.post!({ fetch, url, init: {}, response: new Response('{}', { status: 503 }) })).toBeUndefined();
      const dropped = new TypeError('Failed to fetch');
      expect(await report.onError!({ fetch, url, init: {}, error: dropped })).toBeUndefined();
      const tags = { tags: { feature: 'strategy-worker-api', endpoint: '/api/v1/sendTx' } };
      expect(vi.mocked(deps.captureException).mock.calls).toEqual([
        [new Error('Request failed with status 503'), tags],
        [dropped, tags],
      ]);
    });
  });
});
