// Read-only tokens over the exchange: the account's list, creation and revocation (both refresh the
// list), and the support chat hand-off that lends a support bot a short-lived token.
import type { QueryClient } from '@tanstack/react-query';
import type { ReadOnlyToken, ReadOnlyTokenCreated } from '../../core/rest';
import { apiGroup } from '../../core/state/query_client';
import { READ_ONLY_SCOPES, SUPPORT_TOKEN_LIFETIME_S, SUPPORT_TOKEN_NAME, supportStart, type SupportTopic } from './read_only_model';

export const readOnlyTokensKey = (accountIndex: number) => ['readOnlyTokens', accountIndex] as const;

export async function listReadOnlyTokens(accountIndex: number): Promise<ReadOnlyToken[]> {
  return (await apiGroup('accountApi').tokens({ account_index: accountIndex })).api_tokens ?? [];
}

export interface CreateTokenInput {
  accountIndex: number;
  name: string;
  /** Unix seconds. */
  expiry: number;
  subAccountAccess: boolean;
}

/** Creates a read-only token (the created record carries the token text, shown once). */
export async function createReadOnlyToken(input: CreateTokenInput, client?: QueryClient): Promise<ReadOnlyTokenCreated> {
  const created = await apiGroup('accountApi').tokensCreate({
    account_index: input.accountIndex,
    name: input.name,
    expiry: input.expiry,
    sub_account_access: input.subAccountAccess,
    scopes: READ_ONLY_SCOPES,
  });
  if (created.code !== undefined && created.code !== 200) throw Object.assign(new Error(created.message ?? 'token not created'), { code: created.code });
  void client?.invalidateQueries({ queryKey: ['readOnlyTokens'] });
  return created;
}

export async function revokeReadOnlyToken(accountIndex: number, tokenId: number, client?: QueryClient): Promise<void> {
  const result = await apiGroup('accountApi').tokensRevoke({ account_index: accountIndex, token_id: tokenId });
  if (result.code !== undefined && result.code !== 200) throw Object.assign(new Error(result.message ?? 'token not revoked'), { code: result.code });
  void client?.invalidateQueries({ queryKey: ['readOnlyTokens'] });
}

export interface SupportChatDeps {
  accountIndex: () => number;
  botUrl: string;
  marker: string;
  nowSec: () => number;
  /** Opens an empty tab now (a press's activation is used before any request); null when refused. */
  openTab: () => { location: { href: string }; close: () => void } | null;
  create: (input: CreateTokenInput) => Promise<ReadOnlyTokenCreated>;
  /** Shows `something_went_wrong`. */
  showError: (error: unknown) => void;
}

/**
 * Opens the support bot with a 360 s read-only token packed into its `start` parameter. The tab is
 * opened first, so that pop-up blockers let it through, and closed again when anything fails.
 */
export async function openSupportChat(topic: SupportTopic, deps: SupportChatDeps): Promise<boolean> {
  if (deps.botUrl === '') return false;
  const tab = deps.openTab();
  try {
    const created = await deps.create({
      accountIndex: deps.accountIndex(),
      name: SUPPORT_TOKEN_NAME,
      expiry: Math.floor(deps.nowSec()) + SUPPORT_TOKEN_LIFETIME_S,
      subAccountAccess: false,
    });
    const url = new URL(deps.botUrl);
    url.searchParams.set('start', supportStart(topic, created.api_token, deps.marker));
    if (!tab) throw new Error('the support tab was blocked');
    tab.location.href = url.toString();
    return true;
  } catch (error) {
    tab?.close();
    deps.showError(error);
    return false;
  }
}
