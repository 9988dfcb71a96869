// Nonces per (account, API key). With local nonces (the page and the strategy worker) they come from
// the clock: the current time in ms, or the last one handed out + 1 when the clock has not moved
// past it, so that nonces of one pair strictly increase within this page or worker. Without local
// nonces the exchange is asked for the pair's next nonce.
import { core } from '../../init/init_common_package';
import { sessionApiKeyIndex, transactionApi } from './services';

const lastNonces = new Map<string, number>();

/** The next local nonce of the pair (synchronous, so that concurrent callers never share one). */
export function nextLocalNonce(accountIndex: number, apiKeyIndex: number): number {
  const key = `${accountIndex}:${apiKeyIndex}`;
  const now = Date.now();
  const last = lastNonces.get(key);
  const nonce = last !== undefined && now <= last ? last + 1 : now;
  lastNonces.set(key, nonce);
  return nonce;
}

/** The exchange's next nonce for the pair (GET /api/v1/nextNonce). */
export async function nextNonce(accountIndex: number, apiKeyIndex: number): Promise<number> {
  const answer = await transactionApi().nextNonce({ account_index: accountIndex, api_key_index: apiKeyIndex });
  if (!Number.isSafeInteger(answer.nonce) || answer.nonce < 0) throw new Error('Failed to get nonce');
  return answer.nonce;
}

/** The nonce for the next transaction of the pair (the session's API key by default). */
export async function getNextNonce(accountIndex: number, apiKeyIndex: number = sessionApiKeyIndex()): Promise<number> {
  if (core.skipNonce) return nextLocalNonce(accountIndex, apiKeyIndex);
  return nextNonce(accountIndex, apiKeyIndex);
}

/** Forgets every local nonce (tests only). */
export function resetNoncesForTests(): void {
  lastNonces.clear();
}
