// Test wiring of the core's storage and error capture.
import { vi } from 'vitest';
import { initCommonPackage, type CommonPackageOptions } from '../../init/init_common_package';

export interface MemoryStorage {
  entries: Map<string, string>;
  getItem: (key: string) => string | null;
  setItem: (key: string, value: string) => void;
}

export function memoryStorage(entries: Record<string, string> = {}): MemoryStorage {
  const map = new Map(Object.entries(entries));
  return {
    entries: map,
    getItem: vi.fn((key: string) => map.get(key) ?? null),
    setItem: vi.fn((key: string, value: string) => void map.set(key, value)),
  };
}

/**
 * Initialises the core with the given storage (and REST clients, for code that reads through them)
 * and a spy as error capture; answers the spy.
 */
export function initCoreForTest<S extends Pick<MemoryStorage, 'getItem' | 'setItem'> = MemoryStorage>(
  options: { storage?: S; env?: string; apiClients?: CommonPackageOptions['apiClients'] } = {},
) {
  const captureException = vi.fn((_value: unknown) => 'id');
  const storage = options.storage ?? (memoryStorage() as unknown as S);
  const coreOptions: CommonPackageOptions = {
    setItem: (key, value) => storage.setItem(key, value),
    getItem: (key) => storage.getItem(key),
    env: options.env ?? 'mainnet',
    sha256: { digest: () => Promise.reject(new Error('unused')) },
    apiClients: options.apiClients ?? {},
    websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50 },
    captureException,
    showToastFromError: () => {},
    signers: null,
    getApiKeyIndex: () => 0,
    getPlatform: () => 0,
    isRegistered: () => false,
    rpcToken: null,
  };
  initCommonPackage(coreOptions);
  return { captureException, storage };
}
