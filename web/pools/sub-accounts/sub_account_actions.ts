// The page side of sub-accounts: the wallet's account metadata, creating a sub-account with its
// persistent toast, renaming and colouring (both keep what the other wrote).
import { queryOptions, useQuery } from '@tanstack/react-query';
import type { AccountMetadata } from '../../core/rest';
import { captureException } from '../../core/errors/capture_exception';
import { sendCreateSubAccount, setSubAccountMetadata } from '../../core/signing/pipeline';
import { useAppState } from '../../core/state/app_state';
import { accountQueryKey } from '../../core/state/data_hooks';
import { apiGroup, queryClient, successful } from '../../core/state/query_client';
import { dismissToast, toastLoading, toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { pagePostActionPollDeps } from '../../wallet';
import { createSubAccount, singleFlight, type CreateSubAccountDeps } from './create';
import { editedMetadata } from './model';

export const accountMetadataQueryKey = (address: string) => ['accountMetadata', address] as const;

export function accountMetadataQuery(address: string) {
  return queryOptions({
    queryKey: accountMetadataQueryKey(address),
    queryFn: async (): Promise<AccountMetadata[]> => successful(await apiGroup('accountApi').accountMetadata({ by: 'l1_address', value: address })).account_metadatas ?? [],
    enabled: address !== '',
  });
}

export function useAccountMetadata() {
  const address = useAppState((s) => s.l1Address);
  return useQuery(accountMetadataQuery(address));
}

export const CREATED_TOAST_MS = 8_000;
const CREATING_TOAST_ID = 'sub-account-creating';

function pageCreateDeps(address: string): CreateSubAccountDeps {
  const poll = pagePostActionPollDeps(address);
  return {
    send: (accountIndex) => sendCreateSubAccount({ accountIndex }),
    writeName: ({ master, target, name }) => setSubAccountMetadata({ targetAccountIndex: target, masterAccountIndex: master, name, description: '', instance: 0 }),
    fetchList: poll.fetchList,
    fetchMetadata: async () => successful(await apiGroup('accountApi').accountMetadata({ by: 'l1_address', value: address })).account_metadatas ?? [],
    commit: async (list, metadata) => {
      queryClient.setQueryData(accountQueryKey(address), list);
      if (metadata) queryClient.setQueryData(accountMetadataQueryKey(address), metadata);
      await queryClient.invalidateQueries({ queryKey: ['explorerAccount'] });
    },
    poll,
    capture: (e) => void captureException(e),
    now: () => Date.now(),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  };
}

/**
 * Creates a sub-account of the current (main) account under a persistent toast; the toast turns
 * into the success text, or goes when the creation fails (the caller shows the error). One at a
 * time: a second call while one runs sends nothing.
 */
export const createSubAccountFromPage = singleFlight(async (accountIndex: number, name: string) => {
  const address = useAppState.getState().l1Address;
  toastLoading({ id: CREATING_TOAST_ID, title: tr('sub_account_creating', 'Creating sub-account…'), subtitle: tr('sub_account_creating_subtitle', 'This can take about 20 seconds.') });
  try {
    const created = await createSubAccount({ accountIndex, name }, pageCreateDeps(address), tr('sub_account_create_slow', 'Your sub-account was created; it will show in your accounts shortly.'));
    toastSuccess({
      id: CREATING_TOAST_ID,
      duration: CREATED_TOAST_MS,
      title: created.named ? tr('sub_account_created_named', 'Sub-account {{name}} created', { name: name.trim() }) : tr('sub_account_created', 'Sub-account created'),
    });
    return created;
  } catch (e) {
    dismissToast(CREATING_TOAST_ID);
    void queryClient.invalidateQueries({ queryKey: ['account'] });
    throw e;
  }
});

export interface MetadataWrite {
  mainIndex: number | undefined;
  target: number;
  current: Pick<AccountMetadata, 'name' | 'description' | 'metadata' | 'instance'> | undefined;
}

class AccountNotFound extends Error {
  constructor() {
    super(tr('api_errors.account_not_found', 'Account not found'));
  }
}

async function writeMetadata(w: MetadataWrite, change: { name?: string; color?: string }): Promise<void> {
  if (w.mainIndex === undefined) throw new AccountNotFound();
  const m = editedMetadata(w.current, change);
  await setSubAccountMetadata({ targetAccountIndex: w.target, masterAccountIndex: w.mainIndex, ...m });
  await queryClient.invalidateQueries({ queryKey: ['accountMetadata'] });
}

export async function renameAccount(w: MetadataWrite, name: string): Promise<void> {
  await writeMetadata(w, { name });
  toastSuccess({ title: tr('sub_account_renamed', 'Sub-account renamed') });
}

export async function colorAccount(w: MetadataWrite, color: string): Promise<void> {
  await writeMetadata(w, { color });
  toastSuccess({ title: tr('sub_account_color_updated', 'Colour updated') });
}
