// The profile service of every name cell: the batched profile look-up, ENS names through the
// wallet's mainnet client, the name an address shows, and the owner's profile save.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { mainnet } from 'viem/chains';
import { isPartnerEdition } from '../../core/editions/edition';
import { apiGroup, successful } from '../../core/state/query_client';
import { usePreference } from '../../core/state/preference_hooks';
import { useAppState } from '../../core/state/app_state';
import { useAccountList } from '../../core/state/data_hooks';
import { shortAddress } from '../../core/state/constants/enumerations';
import { multipart, sessionApiKeyIndex } from '../../core/signing/pipeline/services';
import { pagePublicClient } from '../../wallet';
import { chooseName, isAddress, labelOf, ProfileBatcher, savedProfile, type NameKind, type NameSource, type Profile } from './model';

export const PROFILE_FRESH_MS = 60_000;
export const ENS_FRESH_MS = 1_800_000;
const ETHEREUM_CHAIN_ID = 1;

export const profileBatcher = new ProfileBatcher(async (block) => successful(await apiGroup('accountApi').publicProfiles({ l1_addresses: block.join(',') })).profiles ?? []);

export const publicProfileKey = (address: string) => ['publicProfile', address.toLowerCase()] as const;

export function usePublicProfile(address: string | null | undefined) {
  const enabled = !isPartnerEdition() && isAddress(address);
  return useQuery({
    queryKey: publicProfileKey(address ?? ''),
    queryFn: () => profileBatcher.lookup(address),
    enabled,
    staleTime: PROFILE_FRESH_MS,
    refetchOnMount: true,
    retryOnMount: true,
  });
}

/** The address's ENS name through the mainnet client; null when it has none or there is no client. */
export async function readEnsName(address: string): Promise<string | null> {
  const client = await pagePublicClient(ETHEREUM_CHAIN_ID);
  // the chain entries carry no ENS contracts: the mainnet resolver's address is given
  return (await client.getEnsName({ address: address as `0x${string}`, universalResolverAddress: mainnet.contracts.ensUniversalResolver.address })) ?? null;
}

export function useEnsName(address: string | null | undefined, enabled = true) {
  return useQuery({
    queryKey: ['ensName', address ?? ''],
    queryFn: () => readEnsName(address as string),
    enabled: enabled && isAddress(address),
    retry: false,
    staleTime: ENS_FRESH_MS,
  });
}

export interface AddressName {
  label: string;
  name: string | null;
  kind: NameKind | null;
  shortAddress: string;
  profile: Profile | null;
  /** the look-up answered (with or without a profile) */
  serviceAvailable: boolean;
}

/** The name of an address: while the profile loads there is none; a failed look-up leaves the short address. */
export function useAddressName(address: string): AddressName {
  const profile = usePublicProfile(address);
  const [resolveEnsNames] = usePreference('resolveEnsNames');
  const p = profile.data ?? null;
  const wantsEns = p?.display_name_source === 'ens' || (!p?.display_name_source && resolveEnsNames);
  const ens = useEnsName(address, profile.isSuccess && wantsEns);
  const chosen = profile.isSuccess ? chooseName(p, ens.data ?? null, resolveEnsNames) : null;
  return { label: labelOf(address, chosen), name: chosen?.name ?? null, kind: chosen?.kind ?? null, shortAddress: shortAddress(address), profile: p, serviceAvailable: profile.isSuccess };
}

/** Saves the owner's display-name source (and username) in the main account's metadata. */
export function useSaveProfile() {
  const client = useQueryClient();
  const { mainAccount } = useAccountList();
  const address = useAppState((s) => s.l1Address);
  return useMutation({
    mutationFn: async ({ source, username }: { source: NameSource; username?: string }) => {
      if (!mainAccount) throw new Error('missing main account');
      const profile: Record<string, string> = { display_name_source: source };
      if (username !== undefined) profile.username = username;
      return successful(
        await multipart().setAccountMetadata({
          master_account_index: mainAccount.index,
          target_account_index: mainAccount.index,
          api_key_index: sessionApiKeyIndex(),
          metadata: JSON.stringify({ profile }),
        }),
      );
    },
    onSuccess: (_r, { source, username }) => {
      client.setQueryData<Profile | null>(publicProfileKey(address), (old) => savedProfile(old, address, source, username));
    },
  });
}
