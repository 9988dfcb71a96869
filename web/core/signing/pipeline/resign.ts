// The re-signing loop: with local nonces, a transaction the exchange refuses for its nonce (21104:
// used, or too far behind) is signed again with a fresh nonce, at most three more times.
import { core } from '../../init/init_common_package';
import type { Transaction } from '../../rest';
import type { TxSigned } from '../signer_facade';
import { isNonceRefusal, sendAndConfirmTx } from './confirm';
import { getNextNonce } from './nonces';

export const MAX_NONCE_RETRIES = 3;

/** Whether a failure is the exchange's stale-nonce refusal that a fresh signature may cure. */
export function isRetriableNonceError(error: unknown, retriesMade: number): boolean {
  return isNonceRefusal(error) && core.skipNonce && retriesMade < MAX_NONCE_RETRIES;
}

/** Signs with a fresh nonce of the session's key, sends and confirms; re-signs on 21104. */
export async function signAndConfirm(
  txType: number,
  accountIndex: number,
  sign: (nonce: number) => Promise<TxSigned>,
): Promise<Transaction> {
  for (let attempt = 0; ; attempt++) {
    const nonce = await getNextNonce(accountIndex);
    const signed = await sign(nonce);
    try {
      // a refused copy of a transaction the exchange took is followed there, never signed again
      // (that would place an order twice under one client order index)
      return await sendAndConfirmTx(txType, signed);
    } catch (error) {
      if (!isRetriableNonceError(error, attempt)) throw error;
    }
  }
}
