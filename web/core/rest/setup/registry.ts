// Registries of operation groups built on one configuration.
import { API_GROUPS, OrderApi } from '../generated/apis.gen';
import { ClientConfiguration, type ConfigurationParameters, type Middleware } from '../runtime';

export type ApiGroupName = keyof typeof API_GROUPS;

/** One instance of every operation group, in registry order. */
export type ApiRegistry = { [K in ApiGroupName]: InstanceType<(typeof API_GROUPS)[K]> };

export const API_GROUP_ORDER = Object.keys(API_GROUPS) as ApiGroupName[];

export function createApiRegistry(configuration: ClientConfiguration): ApiRegistry {
  const registry = {} as Record<ApiGroupName, unknown>;
  for (const name of API_GROUP_ORDER) registry[name] = new API_GROUPS[name](configuration);
  return registry as ApiRegistry;
}

/** Builds every group on `basePath` with the given middleware (the strategy worker's way). */
export function buildApiClients(
  basePath: string,
  middleware: Middleware[],
  extra: Omit<ConfigurationParameters, 'basePath' | 'middleware'> = {},
): ApiRegistry {
  return createApiRegistry(new ClientConfiguration({ ...extra, basePath, middleware }));
}

/** The partner chain's order group: its own host, no middleware (no auth, no server, no toasts). */
export function createPartnerOrderApi(
  basePath: string,
  extra: Omit<ConfigurationParameters, 'basePath' | 'middleware'> = {},
): OrderApi {
  return new OrderApi(new ClientConfiguration({ ...extra, basePath }));
}
