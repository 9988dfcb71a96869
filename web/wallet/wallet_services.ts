// The page's services for the account and key flows: the signing facade, the vault, the pipeline,
// the REST client and the connected wallet, gathered once so that the flows stay testable.
import { captureException } from '../core/errors/capture_exception';
import { core } from '../core/init/init_common_package';
import { isRegisteredQueryKey } from '../core/rest/setup/page_client';
import { useAppState } from '../core/state/app_state';
import { apiGroup, queryClient } from '../core/state/query_client';
import { checkSecureRandom, checkSignerIntegrity } from '../core/signing/signer_integrity';
import { translated } from '../core/signing/texts';
import { createClient, getRevokePubKeyTransaction, sendChangePubKey, sendRevokePubKey } from '../core/signing/pipeline/operations';
import { nextNonce } from '../core/signing/pipeline/nonces';
import { errorServices } from '../core/errors/error_services';
import { buildSettings } from '../services/build_settings';
import { pageSigning } from '../services/signing/page_signing';
import { pageApi } from '../services/rest/page_registry';
import type { AccountServices } from './account_hooks';
import { browserRandomBytes, type GenerateDeps, type L1Chain, type RegisterDeps, type RevokeDeps } from './keys';
import { chainLabel, createL1Wallet, type L1Settings, type L1Wallet } from './connect/l1_wallet';
import { guardedAction } from './strategies';
import { useTableSelectionState } from '../services/tables/selection';

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function sessionSlot(): number {
  return core.getApiKeyIndex?.() ?? 0;
}

/** The connected wallet's L1 operations, or null without a wallet address. */
export function currentWallet(): L1Wallet | null {
  const address = useAppState.getState().l1Address;
  return /^0x[0-9a-fA-F]{40}$/.test(address) ? createL1Wallet(address as `0x${string}`, l1Settings) : null;
}

export function requireWallet(): L1Wallet {
  const wallet = currentWallet();
  if (!wallet) throw new Error('No wallet connected');
  return wallet;
}

/** The exchange's L1 chain and the contract that takes changePubKey, from the L1 information. */
export function l1Settings(): L1Settings {
  const info = useAppState.getState().l1Info;
  const named = (name: string) => info?.contract_addresses?.find((c) => c.name === name)?.address as `0x${string}` | undefined;
  return {
    chainId: Number(info?.l1_providers?.[0]?.chainId ?? 1),
    contract: named('L1CoreMessagingContract') ?? named('ZkQuarvelContract') ?? null,
  };
}

export const accountServices: AccountServices = {
  verify: (accountIndex, force) => pageSigning.verifyRememberedKey(accountIndex, force),
  vaultGeneration: () => pageSigning.vault.generation(),
  sessionSlot,
  hasRememberedKey: async (accountIndex, apiKeyIndex) =>
    pageSigning.passkeys.hasEnvelope({ accountIndex, apiKeyIndex }) || (await pageSigning.vault.silentRead(accountIndex, apiKeyIndex)) !== null,
  isLockedPasskeyKey: (accountIndex, apiKeyIndex) => pageSigning.passkeys.isLocked({ accountIndex, apiKeyIndex }),
  capture: captureException,
  clearTableSelection: () => useTableSelectionState.getState().clear(),
};

/** The key the exchange reports for one slot of the account. */
export async function slotPublicKey(accountIndex: number, apiKeyIndex: number): Promise<string | undefined> {
  const list = await apiGroup('accountApi').apikeys({ account_index: accountIndex, api_key_index: apiKeyIndex });
  return list.api_keys?.find((k) => k.api_key_index === apiKeyIndex)?.public_key;
}

const setProof = (proof: { message: string; signature: string }) => useAppState.setState({ proof });

export function generateDeps(): GenerateDeps {
  return {
    checkSecureRandom: () => checkSecureRandom(),
    randomBytes: () => browserRandomBytes(),
    signMessage: (message) => requireWallet().signMessage(message),
    walletChainId: () => requireWallet().chainId(),
    l1ChainId: l1Settings().chainId,
    switchChain: (id) => requireWallet().switchChain(id),
    l2ChainId: buildSettings.l2ChainId,
    now: () => Date.now(),
    nextNonce,
    loadSignerModule: () => pageSigning.loadSignerModule(),
    createClient: (a) => createClient(a),
    afterInstall: () => checkSignerIntegrity(globalThis),
    sessionSlot,
    setProof,
    capture: captureException,
    sleep,
  };
}

export function l1Chain(): L1Chain {
  const wallet = requireWallet();
  const { symbol, network } = chainLabel(l1Settings().chainId);
  return {
    changePubKey: (a) => wallet.changePubKey(a),
    waitForReceipt: (hash) => wallet.waitForReceipt(hash),
    nativeSymbol: symbol,
    networkName: network,
  };
}

export function translate(key: string, english: string, values?: Record<string, string>): string {
  const text = errorServices().t(key, { defaultValue: english, ...(values ?? {}) });
  const out = typeof text === 'string' && text !== '' && text !== key ? text : english;
  return Object.entries(values ?? {}).reduce((t, [k, v]) => t.split(`{{${k}}}`).join(v), out);
}

export function registerDeps(): RegisterDeps {
  return {
    slotPublicKey,
    signMessage: (message) => requireWallet().signMessage(message),
    sessionSlot,
    setProof,
    sendChangePubKey: (a) => sendChangePubKey({ ...a, skipConfirmation: true }),
    l1: l1Chain,
    sleep,
    translate,
  };
}

export function revokeDeps(): RevokeDeps {
  return {
    stopStrategies: () => guardedAction(async () => undefined),
    nextNonce,
    revokeBody: async (a) => (await getRevokePubKeyTransaction(a)).body,
    signMessage: (message) => requireWallet().signMessage(message),
    sendRevoke: (a) => sendRevokePubKey(a),
  };
}

export function markRegistered(accountIndex: number, registered: boolean): void {
  queryClient.setQueryData(isRegisteredQueryKey(accountIndex), registered);
  // the key list of the account changed with the registration
  void queryClient.invalidateQueries({ queryKey: ['apikeys', accountIndex] });
}

export { pageSigning, pageApi, translated };
