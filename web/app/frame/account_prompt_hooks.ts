// What the account prompts read and do together: the session key's nonce, whether the account is
// new, the account type change, the referral discount eligibility of the wallet, and applying the
// stored invite code.
import { useQuery, type QueryClient } from '@tanstack/react-query';
import { Analytics } from '../../services/analytics';
import { readErrorBody } from '../../core/errors/error_body';
import { core } from '../../core/init/init_common_package';
import { timestampMs } from '../../core/state/account_list';
import { useAppState } from '../../core/state/app_state';
import { useSelectedAccount } from '../../core/state/data_hooks';
import { apiGroup, successful } from '../../core/state/query_client';
import type { UserTier } from '../../core/state/types';
import { multipart } from '../../core/signing/pipeline/services';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { fetchReferralsPage } from '../../services/referrals/referred_accounts';
import { buildSettings } from '../../services/build_settings';
import { currentTierNaming, showToastFromError } from '../../services/errors/error_toasts';
import type { TierNaming } from '../../core/errors/tier';
import { isNewAccount } from './prompt_rules';
import { applyReferralCode } from './referral_intake';

export function localStore(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The nonce of the session's key on the account; null while unknown. */
export function useSessionKeyNonce(accountIndex: number, enabled: boolean): number | null {
  const slot = core.getApiKeyIndex?.() ?? 0;
  const { data } = useQuery({
    queryKey: ['apikeys', accountIndex, slot],
    enabled: enabled && accountIndex > 0,
    queryFn: async () => (await apiGroup('accountApi').apikeys({ account_index: accountIndex, api_key_index: slot })).api_keys ?? [],
  });
  const key = data?.find((k) => k.api_key_index === slot);
  return key ? key.nonce : null;
}

export const accountCreatedAtMs = (account: { created_at?: unknown } | null | undefined): number | null =>
  typeof account?.created_at === 'number' && account.created_at > 0 ? timestampMs(account.created_at) : null;

/** Whether the selected account is new (null while unknown). */
export function useNewAccount(enabled: boolean, nowMs: () => number = Date.now): boolean | null {
  const account = useSelectedAccount();
  const nonce = useSessionKeyNonce(account?.index ?? 0, enabled && !!account);
  return isNewAccount(nonce, accountCreatedAtMs(account), nowMs());
}

/** Posts the account type change; answers whether it went through (a failure is shown). */
export async function changeAccountType(accountIndex: number, from: UserTier | null, to: UserTier, extra: Record<string, unknown> = {}): Promise<boolean> {
  try {
    const answer = await multipart().changeAccountTier({ account_index: accountIndex, new_tier: to });
    if (answer && typeof answer.code === 'number' && answer.code !== 200) throw Object.assign(new Error(answer.message ?? 'changeAccountTier failed'), { code: answer.code });
  } catch (error) {
    void showToastFromError(error);
    return false;
  }
  Analytics.track(Analytics.Constants.Events.TIER_SWITCHED, { oldTier: from, newTier: to, ...extra });
  toastSuccess({ title: tr('tier_changed_successfully', 'Account type changed') });
  return true;
}

export interface DiscountEligibility {
  /** the code the wallet joined with ('' when none) */
  usedCode: string;
  eligible: boolean;
}

/** What the exchange says of the wallet's referral discount; null while unknown (or when the read failed). */
export function useDiscountEligibility(address: string, enabled: boolean): { data: DiscountEligibility | null; settled: boolean } {
  const query = useQuery({
    queryKey: ['referralDiscountEligibility', address],
    queryFn: async (): Promise<DiscountEligibility> => {
      const page = await fetchReferralsPage({ address, start: null, end: null, isEligible: false, linkToken: null }, '');
      return { usedCode: page.used_code ?? '', eligible: page.l1_eligible === true };
    },
    enabled: enabled && address !== '',
    retry: 1,
  });
  return { data: query.data ?? null, settled: !enabled || address === '' || query.isSuccess || query.isError };
}

async function exchangeCodeAndMessage(error: unknown): Promise<{ code?: number; message?: string }> {
  const body = await readErrorBody(error);
  const v = (body ?? error) as { code?: unknown; message?: unknown } | null;
  if (!v || typeof v !== 'object') return {};
  return { code: typeof v.code === 'number' ? v.code : undefined, message: typeof v.message === 'string' ? v.message : undefined };
}

/** Removes `referral` and `source` from the page address. */
export type AddressCleaner = () => void;

/** Applies the stored code for the wallet; answers whether it was applied. */
export function applyStoredReferral(l1Address: string, code: string, source: string | null, client: QueryClient, clearAddress: AddressCleaner): Promise<boolean> {
  return applyReferralCode(l1Address, code, source, {
    storage: localStore(),
    post: async (body) => successful(await apiGroup('referralApi').referralUse(body)),
    errorOf: exchangeCodeAndMessage,
    clearAddress,
    refreshReferrals: () => void client.invalidateQueries({ queryKey: ['userReferrals'] }),
    track: (event, properties) => Analytics.track((Analytics.Constants.Events as Record<string, string>)[event] ?? event, properties),
    showError: (error) => void showToastFromError(error),
    salt: buildSettings.referralSignatureSalt,
  });
}

/** The account type read again after a change. */
export const refreshAccountLimits = (client: QueryClient) => void client.invalidateQueries({ queryKey: ['account_limits'] });

/** Whether the premium tier is called "advanced" in this session's texts (it follows the wallet address). */
export function useTierNaming(): TierNaming {
  useAppState((s) => s.l1Address);
  return currentTierNaming();
}
