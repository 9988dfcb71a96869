// The page's services for the sign-in hand-off: the receiving routine bound to the vault, the store
// and the query cache, installed as the receiver the desktop dialog and the web dialog call.
import { isDesktop } from '../../services/desktop/bridge';
import { buildSettings } from '../../services/build_settings';
import { isRegisteredQueryKey } from '../../core/rest/setup/page_client';
import { checkSecureRandom } from '../../core/signing/signer_integrity';
import { sendChangePubKey } from '../../core/signing/pipeline/operations';
import { selectCurrentMarket } from '../../core/state/market_selectors';
import { useAppState } from '../../core/state/app_state';
import { queryClient } from '../../core/state/query_client';
import { rememberAccount } from '../account_model';
import { ApiKeySlot, browserRandomBytes, generateKeys } from '../keys';
import { generateDeps, pageSigning, requireWallet } from '../wallet_services';
import { generateHandOff, type GenerateHandOffDeps } from './generate_handoff';
import { receiveHandoff, type HandOffAccount, type ReceiveHandOffDeps, type ReceiveHandOffInput } from './receive_handoff';

/** Makes this session a QR-login session of the account (its key is then verified under the QR slot). */
export function switchToHandOffAccount({ accountIndex, address }: HandOffAccount): void {
  useAppState.getState().setPreference('mobileLoginL1Address', address);
  rememberAccount(globalThis.localStorage, accountIndex, address);
  useAppState.setState({ accountIndex, accountExistence: 'Deciding' });
  // every account's registration answer is asked again, now under the QR slot
  queryClient.removeQueries({ queryKey: isRegisteredQueryKey(accountIndex).slice(0, 1) });
}

export function pageReceiveDeps(): ReceiveHandOffDeps {
  return {
    subtle: () => globalThis.crypto?.subtle,
    nowMs: () => Date.now(),
    removePasskeyEntry: (accountIndex, apiKeyIndex) => void pageSigning.passkeys.remove({ accountIndex, apiKeyIndex }),
    storeKey: (accountIndex, apiKeyIndex, signer) => pageSigning.vault.write(accountIndex, apiKeyIndex, signer),
    switchAccount: switchToHandOffAccount,
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  };
}

export function pageReceiveHandoff(input: ReceiveHandOffInput) {
  return receiveHandoff(input, pageReceiveDeps());
}

/** The origin a hand-off link is made for: the public web origin in the shell and for the app. */
export function handOffLinkOrigin(forMobileApp: boolean): string {
  return forMobileApp || isDesktop ? buildSettings.publicWebOrigin : globalThis.location.origin;
}

export function pageGenerateDeps(): GenerateHandOffDeps {
  return {
    accountIndex: () => useAppState.getState().accountIndex,
    address: () => useAppState.getState().l1Address,
    checkSecureRandom: () => void checkSecureRandom(),
    makeKey: async (accountIndex) => {
      // the key generator of the API keys page, with a seed of its own (one wallet signature only)
      const made = await generateKeys(
        { accountIndex, apiKeyIndex: ApiKeySlot.QR, useL1: false, isEmbeddedWallet: false, singleSignature: true, cancel: { cancelled: false } },
        { ...generateDeps(), checkSecureRandom: () => true },
      );
      return { seed: made.seed, pk: made.pk, body: made.body, nonce: made.nonce };
    },
    signMessage: (message) => requireWallet().signMessage(message),
    randomBytes: () => browserRandomBytes(),
    subtle: () => globalThis.crypto?.subtle,
    nowMs: () => Date.now(),
    waitForSigner: () => pageSigning.loadSignerModule(),
    sendKeyChange: (change) => sendChangePubKey(change),
    setMobileLoginSignature: (value) => useAppState.setState({ mobileLoginSignature: value }),
    linkOrigin: handOffLinkOrigin,
    market: () => {
      const market = selectCurrentMarket(useAppState.getState());
      return market?.symbol ?? null;
    },
  };
}

export function pageGenerateHandOff(options: { forMobileApp?: boolean } = {}) {
  return generateHandOff(options, pageGenerateDeps());
}
