// The explorer's queries: the explorer service's reads with their refresh, and the exchange's
// account reads for the account page. Everything lives in the query cache.
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { buildSettings } from '../../services/build_settings';
import type { Account } from '../../core/rest';
import { apiGroup, successful } from '../../core/state/query_client';
import { createExplorerClients, type ExplorerClients, type PubdataType } from '../../services/explorer';
import { queriedTypes } from './explorer_rules';

export const MAIN_REFRESH_MS = 10_000;
export const ACCOUNT_REFRESH_MS = 60_000;
export const ACCOUNT_LOGS_PAGE = 50;
/** At most this many pages of a wallet's accounts are read. */
const MAX_ACCOUNT_PAGES = 20;

let clients: ExplorerClients | null = null;
/** The explorer service's clients on the configured host. */
export function explorerClients(): ExplorerClients {
  clients ??= createExplorerClients(buildSettings.explorerBaseUrl);
  return clients;
}

const once = { staleTime: Infinity, refetchOnWindowFocus: false, retry: 1 } as const;

export const useTotals = () => useQuery({ queryKey: ['totals'], queryFn: () => explorerClients().totalApi.totalGet(), refetchInterval: MAIN_REFRESH_MS });

export const useRecentBatches = () => useQuery({ queryKey: ['recentBatches'], queryFn: () => explorerClients().batchesApi.batchesGet(), refetchInterval: MAIN_REFRESH_MS });

export const useRecentBlocks = () => useQuery({ queryKey: ['recentBlocks'], queryFn: () => explorerClients().blocksApi.blocksGet(), refetchInterval: MAIN_REFRESH_MS });

/** A block: refreshed every 10 s on the main page, read once on detail pages. */
export function useBlock(blockNumber: number | null, live = false) {
  return useQuery({
    queryKey: ['block', blockNumber],
    queryFn: () => explorerClients().blocksApi.blocksBlockIdGet({ blockId: blockNumber as number }),
    enabled: blockNumber !== null,
    ...(live ? { refetchInterval: MAIN_REFRESH_MS } : once),
  });
}

export const useBatch = (batchNumber: number | null) =>
  useQuery({ queryKey: ['batch', batchNumber], queryFn: () => explorerClients().batchesApi.batchesBatchIdGet({ batchId: batchNumber as number }), enabled: batchNumber !== null, ...once });

export const useLog = (hash: string | null) => useQuery({ queryKey: ['log', hash], queryFn: () => explorerClients().logsApi.logsHashGet({ hash: hash as string }), enabled: hash !== null, ...once });

export const useMarketLogs = (symbol: string | null) =>
  useQuery({ queryKey: ['marketLogs', symbol], queryFn: () => explorerClients().marketsApi.marketsSymbolLogsGet({ symbol: symbol as string }), enabled: symbol !== null, ...once });

/** One page of an account's logs (50 a page), filtered by public-data types (with their V2 variants). */
export function useAccountLogs(param: string | null, selected: readonly PubdataType[] | null, page: number) {
  const types = queriedTypes(selected);
  return useQuery({
    queryKey: ['accountLogs', { param, pubdataTypesKey: types?.join(',') ?? 'all' }, page],
    queryFn: () =>
      explorerClients().accountsApi.accountsParamLogsGet({ param: param as string, ...(types ? { pub_data_type: types } : {}), limit: String(ACCOUNT_LOGS_PAGE), offset: String(page * ACCOUNT_LOGS_PAGE) }),
    enabled: param !== null,
    placeholderData: keepPreviousData,
    ...once,
  });
}

export const useRecentPositions = (param: string | null) =>
  useQuery({ queryKey: ['recentPositions', param], queryFn: () => explorerClients().accountsApi.accountsParamPositionsGet({ param: param as string }), enabled: param !== null, ...once });

/** Every active account of an L1 address (all pages). */
export async function readWalletAccounts(address: string): Promise<Account[]> {
  const out: Account[] = [];
  let cursor: string | undefined;
  for (let page = 0; page < MAX_ACCOUNT_PAGES; page++) {
    const list = successful(await apiGroup('accountApi').account({ by: 'l1_address', value: address, active_only: true, ...(cursor ? { cursor } : {}) }));
    out.push(...(list.accounts ?? []));
    if (!list.next_cursor || list.next_cursor === cursor || (list.accounts ?? []).length === 0) break;
    cursor = list.next_cursor;
  }
  return out;
}

export const useExplorerWalletAccounts = (address: string | null) =>
  useQuery({
    queryKey: ['explorerAccount', { by: 'l1_address', value: address?.toLowerCase() ?? '' }],
    queryFn: () => readWalletAccounts(address as string),
    enabled: address !== null,
    refetchInterval: ACCOUNT_REFRESH_MS,
  });

export const useExplorerAccountByIndex = (index: number | null) =>
  useQuery({
    queryKey: ['account', { by: 'index', value: index }],
    queryFn: async () => successful(await apiGroup('accountApi').account({ by: 'index', value: index as number })).accounts?.[0] ?? null,
    enabled: index !== null,
    refetchInterval: ACCOUNT_REFRESH_MS,
  });

/** The name an account goes by (its metadata name), null when it has none; read once per index. */
export const useAccountName = (index: string | null) =>
  useQuery({
    queryKey: ['accountName', index],
    queryFn: async () => {
      const list = successful(await apiGroup('accountApi').accountMetadata({ by: 'index', value: index as string })).account_metadatas ?? [];
      const name = list.find((m) => String(m.account_index) === index)?.name?.trim();
      return name ? name : null;
    },
    enabled: index !== null && /^\d{1,18}$/.test(index),
    ...once,
  });
