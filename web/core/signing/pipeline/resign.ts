// The re-signing loop: with local nonces, a transaction the exchange refuses for its nonce (21104:
// used, or too far behind) is signed again with a fresh nonce, at most three more times, unless
// the exchange holds that very transaction (the refusal was of a copy sent again): then it is
// followed to its outcome.
import { TxError } from '../../errors/errors';
import { core } from '../../init/init_common_package';
import type { Transaction } from '../../rest';
import type { TxSigned } from '../signer_facade';
import { followHeldTx, heldTransaction, sendAndConfirmTx } from './confirm';
import { getNextNonce } from './nonces';
import { INVALID_NONCE_CODE } from './tx_kinds';

export const MAX_NONCE_RETRIES = 3;

/** Whether a failure is the exchange's refusal of a nonce. */
export const isNonceRefusal = (error: unknown): boolean => error instanceof TxError && error.code === INVALID_NONCE_CODE;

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
      return await sendAndConfirmTx(txType, signed);
    } catch (error) {
      // a refused copy of this very transaction, which the exchange took: signing again would
      // send it twice (an order twice under one client order index)
      const held = isNonceRefusal(error) ? await heldTransaction(signed.txHash) : null;
      if (held) return followHeldTx(held);
      if (!isRetriableNonceError(error, attempt)) throw error;
    }
  }
}
