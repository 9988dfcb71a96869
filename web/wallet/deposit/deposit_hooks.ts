// The deposit views' data: token entries, networks, the wallet balance, bridge records, fast-bridge
// figures, the integration choice and whether a deposit is pending.
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import type { Hex } from 'viem';
import { depositCheckoutEnabled, depositFlowSwitchShown, gaslessDepositEnabled, settingsReader } from '../../content';
import { isMainNetwork, isPexaEdition, isWendmarkEdition } from '../../core/editions/edition';
import { apiGroup } from '../../core/state/query_client';
import { useAppState } from '../../core/state/app_state';
import { depositNetworks as tableNetworks, type DepositNetwork } from '../../core/state/constants/chains';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { buildSettings } from '../../services/build_settings';
import { TESTBED_L1_CONTRACTS } from '../../core/state/constants/testbed_l1';
import { checkoutKit } from './checkout_kit';
import { depositTokens, integrationChoice, needsSponsorship, normaliseBridges, type BridgeRecord, type TokenEntry } from './deposit_model';
import { gaslessOffer, type GaslessOffer } from './gasless';
import { BALANCE_OF_ABI, BRIDGE_INFO_KEY, fetchBridges, latestBridgesKey, nextBridgeFastKey, rpcOf } from './deposit_services';
import { FUN_FLOW_KEY, useDepositState } from './deposit_store';

export function useL1ChainId(): number {
  return useAppState((s) => Number(s.l1Info?.l1_providers?.[0]?.chainId ?? 1));
}

export function useDepositTokens(): TokenEntry[] {
  const assets = useAppState((s) => s.assetMetas);
  const unified = useAppState((s) => s.accountTradingMode === 1);
  return useMemo(
    () =>
      depositTokens(
        Object.values(assets).flatMap((a) => (a ? [{ ...a, l1_address: a.l1_address ?? '' }] : [])),
        { unified, wendmark: isWendmarkEdition() },
      ),
    [assets, unified],
  );
}

/** The networks of the build: the exchange's L1 first, then the table's, each with its USDC address. */
export function useDepositNetworks(): DepositNetwork[] {
  const l1 = useL1ChainId();
  return useMemo(() => {
    const list = tableNetworks(buildSettings.depositNetworks);
    // the testbed's second chain holds USDC at the testbed's fixed address
    if (buildSettings.testbedL1Base !== '') {
      const arbitrum = list.find((n) => n.chainKey === 'arbitrum');
      if (arbitrum && arbitrum.spotAddresses.length === 0) arbitrum.spotAddresses = [{ name: 'USDC', address: TESTBED_L1_CONTRACTS.sourceUsdc }];
    }
    const main = list.find((n) => n.chainId === l1);
    return main ? [main, ...list.filter((n) => n !== main)] : list;
  }, [l1]);
}

/** The networks a connected-wallet deposit of a token may use. */
export function connectedNetworks(all: DepositNetwork[], token: TokenEntry | null, l1: number): DepositNetwork[] {
  if (token?.isSpot) return all.filter((n) => n.chainId === l1);
  return all.filter((n) => n.chainKey !== 'solana' && n.chainKey !== 'hyperEVM');
}

/** The networks an external deposit may come from. */
export function externalNetworks(all: DepositNetwork[], l1: number): DepositNetwork[] {
  return all.filter((n) => n.chainId !== l1 && n.chainKey !== 'solana');
}

/** The wallet's balance of a token on a chain (decimal text), read again on focus. */
export function useTokenBalance(chainId: number | null, token: TokenEntry | null, networks: DepositNetwork[]) {
  const wallet = useAppState((s) => s.l1Address);
  const l1 = useL1ChainId();
  return useQuery({
    queryKey: ['tokenBalance', chainId, token?.label ?? null, wallet],
    enabled: chainId !== null && token !== null && /^0x[0-9a-fA-F]{40}$/.test(wallet),
    refetchOnWindowFocus: true,
    // a deposit sent from the last fill step spent some of it: a new fill step reads it again
    refetchOnMount: true,
    // a chain that answered slowly once must not leave the balance (and so the amount check) blank:
    // retried at once, then read again every 5 s while it stays unread
    retry: 2,
    refetchInterval: (query) => (query.state.status === 'error' ? 5_000 : false),
    queryFn: async (): Promise<{ units: bigint; decimals: number }> => {
      const t = token!;
      const url = rpcOf(chainId!, l1);
      if (!url) throw new Error('No public client available');
      const reads = (await import('../l1/rpc_reads')).rpcPublicClient(url);
      if (t.isNative) return { units: await reads.getBalance({ address: wallet as Hex }), decimals: 18 };
      const address = (chainId === l1 ? t.asset.l1_address : networks.find((n) => n.chainId === chainId)?.spotAddresses.find((s) => s.name === t.name)?.address) as Hex | undefined;
      if (!address || !/^0x[0-9a-fA-F]{40}$/.test(address)) throw new Error('No Token address provided');
      const units = await reads.readContract({ address, abi: BALANCE_OF_ABI, functionName: 'balanceOf', args: [wallet as Hex] });
      return { units, decimals: chainId === l1 ? t.asset.l1_decimals : 6 };
    },
  });
}

export function useBridges() {
  const wallet = useAppState((s) => s.l1Address);
  const open = useDepositState((s) => s.isModalOpen);
  return useQuery({
    queryKey: latestBridgesKey(wallet),
    enabled: /^0x[0-9a-fA-F]{40}$/.test(wallet),
    refetchInterval: open ? 5_000 : 60_000,
    queryFn: async () => ({ at: Date.now(), records: normaliseBridges(await fetchBridges(wallet)) as BridgeRecord[] }),
  });
}

export function useNextBridgeFast(): boolean | null {
  const wallet = useAppState((s) => s.l1Address);
  const open = useDepositState((s) => s.isModalOpen);
  const q = useQuery({
    queryKey: nextBridgeFastKey(wallet),
    enabled: open && /^0x[0-9a-fA-F]{40}$/.test(wallet),
    refetchInterval: open ? 10_000 : false,
    queryFn: async () => (await apiGroup('bridgeApi').bridgesIsNextBridgeFast({ l1_address: wallet })).is_next_bridge_fast,
  });
  return q.data ?? null;
}

export function useFastBridgeLimit(): string | null {
  const open = useDepositState((s) => s.isModalOpen);
  const q = useQuery({
    queryKey: BRIDGE_INFO_KEY,
    enabled: open,
    refetchInterval: 10_000,
    queryFn: async () => (await apiGroup('bridgeApi').fastbridgeInfo({})).fast_bridge_limit,
  });
  return q.data ?? null;
}

export function funFlowEnabled(): boolean {
  try {
    return localStorage.getItem(FUN_FLOW_KEY) === 'true';
  } catch {
    return false;
  }
}

/** The integration choice of this page. */
export function useIntegrationChoice() {
  const { t } = useTranslation('settings');
  const read = settingsReader(t as never);
  const [stored] = useLayoutPreference('depositMethod');
  const existence = useAppState((s) => s.accountExistence);
  const wallet = useAppState((s) => s.l1Address);
  const resolved = wallet === '' || (existence !== 'Deciding' && existence !== 'NoWallet');
  return {
    ...integrationChoice({
      kitAvailable: buildSettings.checkoutKitKey !== '' && checkoutKit() !== null,
      funFlowEnabled: funFlowEnabled(),
      remoteFunFlow: depositCheckoutEnabled(read),
      mainnetNonPexa: isMainNetwork() && !isPexaEdition(),
      accountResolved: resolved,
      stored,
    }),
    switchShown: depositFlowSwitchShown(read),
  };
}

/**
 * The gas-covered deposit offered for a token on a chain: only when the offer applies and the wallet
 * needs the gas paid (read every 30 s and on focus; a contract wallet never does).
 */
export function useGaslessOffer(chainId: number | null, token: TokenEntry | null): GaslessOffer | null {
  const { t } = useTranslation('settings');
  const enabled = gaslessDepositEnabled(settingsReader(t as never));
  const wallet = useAppState((s) => s.l1Address);
  const l1 = useL1ChainId();
  const offer = gaslessOffer({ enabled, chainId, wallet, token: token ? { isSpot: token.isSpot, l1Address: token.asset.l1_address } : null, addresses: buildSettings.gaslessDeposit });
  const sponsorship = useQuery({
    queryKey: ['gaslessDepositGasCheck', chainId, wallet.toLowerCase()],
    enabled: offer !== null,
    refetchInterval: 30_000,
    refetchOnWindowFocus: true,
    queryFn: async () => {
      const url = rpcOf(chainId!, l1);
      if (!url) throw new Error('No public client available');
      const reads = (await import('../l1/rpc_reads')).rpcPublicClient(url);
      const [code, balance, gasPrice] = await Promise.all([reads.getCode({ address: wallet as Hex }), reads.getBalance({ address: wallet as Hex }), reads.getGasPrice()]);
      return needsSponsorship({ hasCode: code !== undefined && code !== '0x', balance, gasPrice });
    },
  });
  return offer !== null && sponsorship.data === true ? offer : null;
}
