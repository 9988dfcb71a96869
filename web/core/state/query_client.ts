// The shared data cache. Queries fetch when first used and then at their own refresh interval:
// never again on window focus or on mount, and without retries unless a query asks for them.
// Mutations run whatever the network state says.
import { QueryClient } from '@tanstack/react-query';
import { TxError } from '../errors/errors';
import { core, type ApiClientRegistry, type ApiGroupName } from '../init/init_common_package';

export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: { refetchOnWindowFocus: false, refetchOnMount: false, retryOnMount: false, retry: 0 },
      mutations: { networkMode: 'always' },
    },
  });
}

/** The page's data cache. */
export const queryClient = createQueryClient();

/** A REST operation group of the initialised core. */
export function apiGroup<K extends ApiGroupName>(name: K): NonNullable<ApiClientRegistry[K]> {
  const group = core.apiClients[name];
  if (!group) throw new Error(`The REST group ${name} is not initialised`);
  return group as NonNullable<ApiClientRegistry[K]>;
}

/** The answer itself when its result code says success (or it carries none); else the failure. */
export function successful<T extends { code?: number; message?: string }>(answer: T): T {
  if (typeof answer.code === 'number' && answer.code !== 200) throw new TxError(answer.message ?? `code ${answer.code}`, answer.code);
  return answer;
}
