import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createConfig, custom } from 'wagmi';
import { mock } from 'wagmi/connectors';
import { connect } from 'wagmi/actions';
import { defineChain } from 'viem';
import { createAppStore } from '../../core/state/store';
import { decideAddress, KIT_LOAD_WAIT_MS } from './address_decision';
import { connectWallet, LAST_WALLET_KEY, setWalletRuntime, type WalletRuntime } from './connection';
import { createWalletRuntime } from './wallet_runtime';
import { fakeKit } from './test_kit';

const QR = '0x00000000000000000000000000000000000000c1';
const KIT = '0x00000000000000000000000000000000000000c2';
const WAGMI = '0x00000000000000000000000000000000000000C3';

describe('the wallet address', () => {
  const base = { qrAddress: '', kitConfigured: true, kitLoaded: false, kitAddress: null, fallbackAddress: null, kitWaitOver: false, reconnectDone: true };
  it.each([
    ['QR address with no wallet', { qrAddress: QR }, QR, true],
    ['QR address wins over every wallet', { qrAddress: QR, kitLoaded: true, kitAddress: KIT, fallbackAddress: WAGMI }, QR, true],
    ['kit loaded with its wallet', { kitLoaded: true, kitAddress: KIT, fallbackAddress: WAGMI }, KIT, true],
    ['kit loaded without a wallet: the fallback one', { kitLoaded: true, fallbackAddress: WAGMI }, WAGMI, true],
    ['fallback wallet first, kit still loading', { fallbackAddress: WAGMI, kitAddress: KIT }, WAGMI, true],
    ['kit loading, nothing else', {}, '', false],
    ['kit never loaded, wait over', { kitWaitOver: true }, '', true],
    ['no kit: settled when the reconnect ends', { kitConfigured: false, reconnectDone: true }, '', true],
    ['no kit: not before', { kitConfigured: false, reconnectDone: false }, '', false],
    ['no kit: the 5 s rule does not apply', { kitConfigured: false, reconnectDone: false, kitWaitOver: true }, '', false],
  ])('%s', (_name, inputs, address, initialized) => {
    expect(decideAddress({ ...base, ...inputs })).toEqual({ address, l1Initialized: initialized });
  });
});

const chain = defineChain({ id: 1, name: 'Ethereum', nativeCurrency: { name: 'ETH', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: ['http://127.0.0.1:1/l1'] } } });
const noRpc = custom({ request: async () => null });

function config(reconnect = false) {
  return createConfig({
    chains: [chain],
    connectors: [mock({ accounts: [WAGMI], features: { reconnect } })],
    transports: { 1: noRpc },
    storage: null,
    multiInjectedProviderDiscovery: false,
  });
}

describe('the address decision at run time', () => {
  let runtime: WalletRuntime | null = null;
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
  afterEach(() => {
    runtime?.stop();
    runtime = null;
    setWalletRuntime(null);
    vi.useRealTimers();
  });
  const flush = () => vi.advanceTimersByTimeAsync(0);

  it('a configured kit that never loads settles the question at 5,000 ms, not 4,999', async () => {
    const store = createAppStore();
    runtime = createWalletRuntime({ config: config(), chains: [], store, loadKit: () => new Promise(() => {}), track: () => {} });
    await vi.advanceTimersByTimeAsync(KIT_LOAD_WAIT_MS - 1);
    expect(store.getState().l1Initialized).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(store.getState()).toMatchObject({ l1Initialized: true, l1Address: '' });
  });

  it('without a kit the question settles when the reconnect ends, with no wait', async () => {
    const store = createAppStore();
    runtime = createWalletRuntime({ config: config(), chains: [], store, loadKit: null, track: () => {} });
    expect(store.getState().l1Initialized).toBe(false);
    await flush();
    expect(store.getState()).toMatchObject({ l1Initialized: true, l1Address: '' });
  });

  it('takes the fallback wallet first, then the kit wallet once the kit has loaded', async () => {
    const store = createAppStore();
    const kit = fakeKit();
    const cfg = config();
    runtime = createWalletRuntime({ config: cfg, chains: [], store, loadKit: async () => kit, track: () => {} });
    await connect(cfg, { connector: cfg.connectors[0]! });
    await flush();
    expect(store.getState()).toMatchObject({ l1Initialized: true, l1Address: WAGMI });
    kit.set({ loaded: true, wallet: { address: KIT, connectorKey: 'metamask', chain: 'EVM', supportsNetworkSwitching: true } });
    expect(store.getState().l1Address).toBe(KIT);
  });

  it('a QR sign-in reports its address with no wallet connected', async () => {
    const store = createAppStore();
    runtime = createWalletRuntime({ config: config(), chains: [], store, loadKit: () => new Promise(() => {}), track: () => {} });
    store.getState().setPreference('mobileLoginL1Address', QR);
    expect(store.getState()).toMatchObject({ l1Initialized: true, l1Address: QR });
  });

  it("the kit's connection events mark the fresh connection, remember the wallet and are tracked with their method", async () => {
    const store = createAppStore();
    const kit = fakeKit({ loaded: true });
    const storage = new Map<string, string>();
    const track = vi.fn();
    runtime = createWalletRuntime({
      config: config(),
      chains: [],
      store,
      loadKit: async () => kit,
      track,
      storage: { getItem: (k) => storage.get(k) ?? null, setItem: (k, v) => void storage.set(k, v) },
    });
    await flush();
    kit.fire('authSuccess', 'rabby');
    expect(store.getState().didJustConnect).toBe(true);
    expect(storage.get(LAST_WALLET_KEY)).toBe('rabby');
    expect(track).toHaveBeenCalledWith('Connect Wallet Connected', { method: 'auth_success' });
  });

  it("connect opens the kit's sign-in once it has loaded, else the in-page list", async () => {
    const store = createAppStore();
    const kit = fakeKit();
    runtime = createWalletRuntime({ config: config(), chains: [], store, loadKit: async () => kit, track: () => {} });
    setWalletRuntime(runtime);
    await flush();
    connectWallet(store);
    expect(store.getState().showWalletOptions).toBe(true);
    expect(kit.calls).toEqual([]);
    store.setState({ showWalletOptions: false });
    kit.set({ loaded: true });
    connectWallet(store);
    expect(kit.calls).toEqual(['openAuth']);
    expect(store.getState().showWalletOptions).toBe(false);
  });
});
