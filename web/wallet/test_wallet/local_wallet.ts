// The local test wallet of the default testbed build: the testbed hands out its key through the
// control API, and the page announces it like any browser wallet, so that a person running the
// desktop client against the testbed can connect, register a key and trade. A build configured
// for a real exchange never loads this module.
import type { Hex } from 'viem';
import { installInjectedWallet } from './injected_provider';
import type { WalletHandler } from './wallet_handler';

const SOURCE_CHAIN_ID = 42161;

export const LOCAL_WALLET_RDNS = 'dev.quarvel.local-test-wallet';
const BINDING = '__quarvelLocalWallet';
const GRANT_KEY = 'quarvel_local_wallet_granted';
const ICON = 'data:image/svg+xml,%3Csvg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"%3E%3Crect width="24" height="24" rx="6" fill="%23888"/%3E%3C/svg%3E';

export async function announceLocalWallet(testbedOrigin: string, rpcUrl: string): Promise<void> {
  const response = await fetch(`${testbedOrigin}/__testbed/wallet`);
  if (!response.ok) return;
  const wallet = (await response.json()) as { private_key?: string; chain_id?: number };
  if (typeof wallet.private_key !== 'string' || !/^0x[0-9a-f]{64}$/i.test(wallet.private_key)) return;
  // the grant survives a reload, as a browser wallet's does
  const granted = (() => {
    try {
      return localStorage.getItem(GRANT_KEY) === '1';
    } catch {
      return false;
    }
  })();
  // the handler (with the signing library) loads on the wallet's first request, not with the page
  let handler: Promise<WalletHandler> | null = null;
  const handlerOf = () =>
    (handler ??= import('./wallet_handler').then(({ createWalletHandler }) =>
      createWalletHandler({
        privateKey: wallet.private_key as Hex,
        rpcUrl,
        chainId: wallet.chain_id ?? 1,
        // the testbed's second chain, where USDC also lives
        chains: { [SOURCE_CHAIN_ID]: `${rpcUrl.replace(/\/+$/, '')}/${SOURCE_CHAIN_ID}` },
        startConnected: granted,
        onConnection: (connected) => {
          try {
            if (connected) localStorage.setItem(GRANT_KEY, '1');
            else localStorage.removeItem(GRANT_KEY);
          } catch {
            // not kept: the next load asks again
          }
        },
      }),
    ));
  (window as unknown as Record<string, unknown>)[BINDING] = async (payload: { method: string; params?: unknown }) => (await handlerOf()).handle(payload);
  installInjectedWallet({ bindingName: BINDING, uuid: 'quarvel-local-test-wallet', name: 'Local test wallet', rdns: LOCAL_WALLET_RDNS, icon: ICON });
}
