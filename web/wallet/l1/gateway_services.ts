// The L1 contract page's services: the contract operations with every write first tried as a call
// on its chain (a revert shows its reason before the wallet is asked to sign; a rescue sends a
// fixed gas limit, so no estimate would catch it), receipts on the write's chain, and the key flow
// of changePubKey registered through L1.
import type { Hash, Hex } from 'viem';
import { useAppState } from '../../core/state/app_state';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import * as clients from '../connect/clients';
import { pageClientSources } from '../connect/wallet_access';
import { rememberAccount } from '../account_model';
import { generateKeys, registerKey, type CancelFlag } from '../keys';
import { guardedAction } from '../strategies';
import { generateDeps, markRegistered, pageSigning, registerDeps, sessionSlot } from '../wallet_services';
import { createL1Operations, type L1Operations } from './operations';
import { pageL1Deps } from './use_l1_contract';
import { preflighted } from './gateway_run';

const base = pageL1Deps();

export const gatewayOperations: L1Operations = createL1Operations({
  ...base,
  walletClient: async (chainId) => preflighted(await base.walletClient(chainId), await base.publicClient(chainId)),
});

export async function gatewayWaitTx(hash: Hex, chainId: number): Promise<{ status: 'success' | 'reverted'; blockNumber: bigint }> {
  const receipt = await clients.waitTx(await pageClientSources(), hash as Hash, chainId);
  return { status: receipt.status, blockNumber: receipt.blockNumber };
}

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/**
 * A new key for the slot, registered through L1. The session's slot is then remembered and the
 * account marked signed in ("Success"); another slot answers its private key, and the session's own
 * key is checked again afterwards.
 */
export async function gatewayChangePubKey(accountIndex: number, apiKeyIndex: number): Promise<string> {
  const cancel: CancelFlag = { cancelled: false };
  const single = layoutPreferencesStore.getState().layoutPreferences.authSignaturesMode === 'single';
  const made = await guardedAction(async () => {
    const keys = await generateKeys({ accountIndex, apiKeyIndex, useL1: true, isEmbeddedWallet: false, singleSignature: single, cancel }, generateDeps());
    await registerKey(
      { accountIndex, apiKeyIndex, pk: keys.pk, message: keys.body, nonce: keys.nonce, useL1: true, shouldRefreshKey: true, finishAfterSend: true, cancel },
      registerDeps(),
    );
    return keys;
  });
  if (apiKeyIndex === sessionSlot()) {
    await pageSigning.remembered.save(accountIndex, apiKeyIndex, { pk: made.pk, seed: made.seed });
    markRegistered(accountIndex, true);
    rememberAccount(storage(), accountIndex, useAppState.getState().l1Address);
    useAppState.getState().setPreference('authenticatedViaL1Changepubkey', true);
    return 'Success';
  }
  const verified = await pageSigning.verifyRememberedKey(accountIndex, true).catch(() => 'failed');
  if (verified !== 'verified') markRegistered(accountIndex, false);
  return made.prv;
}
