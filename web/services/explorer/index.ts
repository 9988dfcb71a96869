// Client of the explorer service: the shared REST runtime on the explorer's own base path.
import { ClientConfiguration, type ConfigurationParameters } from '../../core/rest/runtime';
import {
  ExplorerAccountsApi,
  ExplorerBatchesApi,
  ExplorerBlocksApi,
  ExplorerLogsApi,
  ExplorerMarketsApi,
  ExplorerSearchApi,
  ExplorerTotalApi,
} from './generated/apis.gen';

export * from './generated/apis.gen';
export * from './generated/records.gen';
export * from './enumerations';

export const EXPLORER_DEFAULT_BASE_PATH = '/api';

/** The runtime's configuration with the explorer's default base path. */
export class ExplorerConfiguration extends ClientConfiguration {
  constructor(private readonly explorerParameters: ConfigurationParameters = {}) {
    super(explorerParameters);
  }

  override get basePath(): string {
    return (this.explorerParameters.basePath ?? EXPLORER_DEFAULT_BASE_PATH).replace(/\/+$/, '');
  }
}

export interface ExplorerClients {
  accountsApi: ExplorerAccountsApi;
  batchesApi: ExplorerBatchesApi;
  blocksApi: ExplorerBlocksApi;
  logsApi: ExplorerLogsApi;
  marketsApi: ExplorerMarketsApi;
  searchApi: ExplorerSearchApi;
  totalApi: ExplorerTotalApi;
}

/** The seven groups on the explorer service's host (its REST root is host + "/api"), no middleware. */
export function createExplorerClients(host: string, fetchApi?: ConfigurationParameters['fetchApi']): ExplorerClients {
  const configuration = new ExplorerConfiguration({
    basePath: host.replace(/\/+$/, '') + EXPLORER_DEFAULT_BASE_PATH,
    fetchApi,
  });
  return {
    accountsApi: new ExplorerAccountsApi(configuration),
    batchesApi: new ExplorerBatchesApi(configuration),
    blocksApi: new ExplorerBlocksApi(configuration),
    logsApi: new ExplorerLogsApi(configuration),
    marketsApi: new ExplorerMarketsApi(configuration),
    searchApi: new ExplorerSearchApi(configuration),
    totalApi: new ExplorerTotalApi(configuration),
  };
}
