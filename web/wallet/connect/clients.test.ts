import { describe, expect, it } from 'vitest';
import { createConfig, custom } from 'wagmi';
import { mock } from 'wagmi/connectors';
import { connect } from 'wagmi/actions';
import { createPublicClient, defineChain, type PublicClient, type WalletClient } from 'viem';
import { chainName, NO_PUBLIC_CLIENT, NO_WALLET_CLIENT, SWITCH_NOT_SUPPORTED, switchNetwork, unifiedPublicClient, unifiedWalletClient } from './clients';
import { fakeKit } from './test_kit';

const ADDRESS = '0x00000000000000000000000000000000000000C3';
const chainOf = (id: number, name: string) =>
  defineChain({ id, name, nativeCurrency: { name: 'ETH', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: [`http://127.0.0.1:1/l1/${id}`] } } });
const eth = chainOf(1, 'Ethereum');
const arb = chainOf(42161, 'Arbitrum One');
const rpc = custom({ request: async ({ method }: { method: string }) => (method === 'eth_chainId' ? '0x1' : null) });

function sources(kit = null as ReturnType<typeof fakeKit> | null, switchChain = true) {
  const config = createConfig({
    chains: [eth, arb],
    connectors: [mock({ accounts: [ADDRESS], features: switchChain ? {} : { switchChainError: true } })],
    transports: { 1: rpc, 42161: rpc },
    storage: null,
    multiInjectedProviderDiscovery: false,
  });
  return { kit, config, chains: [{ id: 1, name: 'Ethereum', nativeSymbol: 'ETH' }, { id: 42161, name: 'Arbitrum One', nativeSymbol: 'ETH' }] };
}

describe('the unified clients', () => {
  it('fail with their own texts when nothing can serve them', async () => {
    const s = sources();
    expect(() => unifiedPublicClient(s, 8453)).toThrow(NO_PUBLIC_CLIENT);
    await expect(unifiedWalletClient(s, 1)).rejects.toThrow(NO_WALLET_CLIENT);
    await expect(switchNetwork(s, 42161)).rejects.toThrow(SWITCH_NOT_SUPPORTED);
    expect([NO_PUBLIC_CLIENT, NO_WALLET_CLIENT, SWITCH_NOT_SUPPORTED]).toEqual(['No public client available', 'No wallet client available', 'Network switching not supported']);
  });

  it('use the fallback connection without a kit: its chain, its account, its switch', async () => {
    const s = sources();
    expect(unifiedPublicClient(s, 42161).chain?.id).toBe(42161);
    await connect(s.config, { connector: s.config.connectors[0]! });
    const wallet = await unifiedWalletClient(s);
    expect(wallet.account?.address).toBe(ADDRESS);
    await switchNetwork(s, 42161);
    expect(s.config.state.connections.get(s.config.state.current!)?.chainId).toBe(42161);
    // a chain the connection does not know is not switched to
    await expect(switchNetwork(s, 8453)).rejects.toThrow(SWITCH_NOT_SUPPORTED);
  });

  it("prefer the loaded kit's EVM wallet, filling in a missing chain of its wallet client", async () => {
    const kit = fakeKit({ loaded: true, wallet: { address: ADDRESS, connectorKey: 'turnkeyhd', chain: 'EVM', supportsNetworkSwitching: true } });
    const kitPublic = createPublicClient({ chain: eth, transport: rpc }) as PublicClient;
    const chainless = { account: { address: ADDRESS, type: 'json-rpc' }, chain: undefined, request: async () => null } as unknown as WalletClient;
    kit.set({ publicClient: kitPublic, walletClient: chainless, networks: [{ chainId: 42161, name: 'Arbitrum One', vanityName: 'Arbitrum' }] });
    const s = sources(kit);
    expect(unifiedPublicClient(s)).toBe(kitPublic);
    expect((await unifiedWalletClient(s, 42161)).chain?.id).toBe(42161);
    await switchNetwork(s, 42161);
    expect(kit.calls).toContain('switch:42161');
    // a non-EVM kit wallet: the fallback's public client
    kit.set({ wallet: { address: 'So1ana', connectorKey: 'phantom', chain: 'SOL', supportsNetworkSwitching: false } });
    expect(unifiedPublicClient(s)).not.toBe(kitPublic);
  });

  it.each([
    [42161, 'Arbitrum'],
    [1, 'Ethereum'],
    [8453, 'Chain 8453'],
  ])('chain %i is called %s', (id, name) => {
    const kit = fakeKit({ loaded: true });
    kit.set({ networks: [{ chainId: 42161, name: 'Arbitrum One', vanityName: 'Arbitrum' }] });
    expect(chainName({ kit, chains: sources().chains }, id)).toBe(name);
  });
});
