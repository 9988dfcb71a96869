import { afterEach, describe, expect, it, vi } from 'vitest';
import { createConfig, custom } from 'wagmi';
import { mock } from 'wagmi/connectors';
import { defineChain } from 'viem';
import { createStore } from 'zustand/vanilla';
import type { Config } from 'wagmi';
import { createAppStore } from '../../core/state/store';
import { idleConnectionState, INITIAL_CONNECTION_STATE, LAST_WALLET_KEY, setWalletRuntime, walletRuntime, type WalletConnectionState, type WalletRuntime } from './connection';
import { connectListedWallet, ensurePageWallet, listAnnouncedWallets, setWalletStarter, startWalletSession, walletRemembered } from './wallet_access';
import { createWalletRuntime } from './wallet_runtime';

const QR = '0x00000000000000000000000000000000000000c1';
const WALLET = '0x00000000000000000000000000000000000000C3';

const storageOf = (entries: Record<string, string>) => ({ getItem: (k: string) => entries[k] ?? null });

describe('a remembered wallet', () => {
  const store = (connections: unknown[]) => JSON.stringify({ state: { connections: { __type: 'Map', value: connections } }, version: 2 });
  it.each([
    ['nothing stored', {}, false],
    ['the last wallet the page connected', { [LAST_WALLET_KEY]: 'io.metamask' }, true],
    ["the connector's recent connector", { 'wagmi.recentConnectorId': '"io.metamask"' }, true],
    ["the connector's store with a connection", { 'wagmi.store': store([['uid', { accounts: [WALLET] }]]) }, true],
    ["the connector's store without connections", { 'wagmi.store': store([]) }, false],
    ["an unreadable connector's store", { 'wagmi.store': '{not json' }, false],
    ['an unrelated key', { other: '1' }, false],
  ])('%s', (_name, entries, remembered) => {
    expect(walletRemembered(storageOf(entries))).toBe(remembered);
  });

  it('a storage that fails to read, or none, remembers nothing', () => {
    expect(walletRemembered({ getItem: () => { throw new Error('denied'); } })).toBe(false);
    expect(walletRemembered(null)).toBe(false);
  });
});

/** A window stand-in where wallets answer the page's request for announcements. */
function announcer(details: { info: Record<string, unknown>; provider: unknown }[]) {
  const target = new EventTarget();
  const announce = () => {
    for (const detail of details) target.dispatchEvent(new CustomEvent('eip6963:announceProvider', { detail }));
  };
  target.addEventListener('eip6963:requestProvider', announce);
  return { target, announce };
}

describe('the wallets the browser announces', () => {
  it('are listed as the connection lists them: one per reverse-DNS name, only with a provider, never the generic one', () => {
    const provider = { request: async () => null };
    const { target } = announcer([
      { info: { uuid: '1', name: 'MetaMask', icon: 'data:a', rdns: 'io.metamask' }, provider },
      { info: { uuid: '2', name: 'MetaMask again', icon: 'data:b', rdns: 'io.metamask' }, provider },
      { info: { uuid: '3', name: 'No provider', rdns: 'com.none' }, provider: null },
      { info: { uuid: '4', name: 'Generic', rdns: 'injected' }, provider },
      { info: { uuid: '5', name: 'Rabby', rdns: 'io.rabby' }, provider },
    ]);
    const lists: string[][] = [];
    const stop = listAnnouncedWallets(target, (wallets) => lists.push(wallets.map((w) => `${w.id}:${w.name}:${w.icon ?? ''}`)));
    expect(lists.at(-1)).toEqual(['io.metamask:MetaMask:data:a', 'io.rabby:Rabby:']);
    stop();
    target.dispatchEvent(new CustomEvent('eip6963:announceProvider', { detail: { info: { rdns: 'late.wallet', name: 'Late' }, provider } }));
    expect(lists.at(-1)).toEqual(['io.metamask:MetaMask:data:a', 'io.rabby:Rabby:']);
  });

  it('a wallet announced after the request is added', () => {
    const { target } = announcer([]);
    const lists: string[][] = [];
    const stop = listAnnouncedWallets(target, (wallets) => lists.push(wallets.map((w) => w.id)));
    target.dispatchEvent(new CustomEvent('eip6963:announceProvider', { detail: { info: { rdns: 'dev.local', name: 'Local' }, provider: {} } }));
    expect(lists).toEqual([['dev.local']]);
    stop();
  });
});

function fakeRuntime(): WalletRuntime & { connected: string[]; stopped: boolean } {
  const r = {
    state: createStore<WalletConnectionState>()(() => ({ ...INITIAL_CONNECTION_STATE })),
    config: {} as Config,
    chains: [],
    kitConfigured: false,
    connected: [] as string[],
    stopped: false,
    async connectFallback(id: string) {
      r.connected.push(id);
    },
    stop() {
      r.stopped = true;
    },
  };
  return r;
}

/** A starter whose starts land when the test lets them. */
function starter() {
  const starts: { startSettled: boolean; runtime: WalletRuntime & { stopped: boolean; connected: string[] }; land: () => void }[] = [];
  setWalletStarter(
    (o) =>
      new Promise((resolve) => {
        const runtime = fakeRuntime();
        starts.push({
          startSettled: o.startSettled,
          runtime,
          land: () => {
            setWalletRuntime(runtime);
            resolve(() => {
              runtime.stop();
              if (walletRuntime() === runtime) setWalletRuntime(null);
            });
          },
        });
      }),
  );
  return starts;
}

describe('the wallet session', () => {
  let end: (() => void) | null = null;
  afterEach(() => {
    end?.();
    end = null;
    setWalletStarter(null);
    setWalletRuntime(null);
    idleConnectionState.setState({ ...INITIAL_CONNECTION_STATE });
  });

  it('with nothing remembered and no kit: no wallet libraries, the question settled with no address, a QR sign-in still answers', () => {
    const starts = starter();
    const store = createAppStore();
    end = startWalletSession({ store, storage: storageOf({}), kitConfigured: false });
    expect(starts).toEqual([]);
    expect(store.getState()).toMatchObject({ l1Initialized: true, l1Address: '' });
    store.getState().setPreference('mobileLoginL1Address', QR);
    expect(store.getState()).toMatchObject({ l1Initialized: true, l1Address: QR });
  });

  it.each([
    ['a remembered wallet', { [LAST_WALLET_KEY]: 'io.metamask' }, false],
    ['a configured kit', {}, true],
  ])('with %s the connection starts at once and the question waits for it', async (_name, entries, kitConfigured) => {
    const starts = starter();
    const store = createAppStore();
    end = startWalletSession({ store, storage: storageOf(entries), kitConfigured });
    expect(starts.map((s) => s.startSettled)).toEqual([false]);
    expect(store.getState().l1Initialized).toBe(false);
    starts[0]!.land();
    await expect(ensurePageWallet()).resolves.toBe(starts[0]!.runtime);
    expect(starts).toHaveLength(1);
  });

  it('picking a listed wallet starts the connection once, settled, then connects that wallet', async () => {
    const starts = starter();
    const { target } = announcer([{ info: { uuid: '1', name: 'Local', rdns: 'dev.local' }, provider: {} }]);
    end = startWalletSession({ store: createAppStore(), storage: storageOf({}), kitConfigured: false, announcements: target });
    expect(idleConnectionState.getState().wallets.map((w) => w.id)).toEqual(['dev.local']);
    const first = connectListedWallet('dev.local');
    const second = ensurePageWallet();
    expect(idleConnectionState.getState().connecting).toBe(true);
    expect(starts.map((s) => s.startSettled)).toEqual([true]);
    starts[0]!.land();
    await first;
    await expect(second).resolves.toBe(starts[0]!.runtime);
    expect(starts[0]!.runtime.connected).toEqual(['dev.local']);
    expect(idleConnectionState.getState().connecting).toBe(false);
  });

  it('a start that lands after the session ended is stopped at once', async () => {
    const starts = starter();
    const stop = startWalletSession({ store: createAppStore(), storage: storageOf({ [LAST_WALLET_KEY]: 'x' }), kitConfigured: false });
    const pending = ensurePageWallet();
    stop();
    starts[0]!.land();
    await expect(pending).rejects.toThrow(/stopped/);
    expect(starts[0]!.runtime.stopped).toBe(true);
    expect(walletRuntime()).toBeNull();
  });
});

describe('a runtime started after the page settled on no wallet', () => {
  it('keeps the question settled and restores nothing, even from a wallet that would reconnect', async () => {
    const store = createAppStore();
    store.setState({ l1Initialized: true, l1Address: '' });
    const chain = defineChain({ id: 1, name: 'Ethereum', nativeCurrency: { name: 'ETH', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: ['http://127.0.0.1:1/l1'] } } });
    const config = createConfig({
      chains: [chain],
      connectors: [mock({ accounts: [WALLET], features: { reconnect: true, defaultConnected: true } })],
      transports: { 1: custom({ request: async () => null }) },
      storage: null,
      multiInjectedProviderDiscovery: false,
    });
    const runtime = createWalletRuntime({ config, chains: [], store, loadKit: null, track: () => {}, startSettled: true });
    expect(store.getState()).toMatchObject({ l1Initialized: true, l1Address: '' });
    await vi.waitFor(() => expect(runtime.state.getState().wallets.map((w) => w.id)).toEqual(['mock']));
    expect(store.getState()).toMatchObject({ l1Initialized: true, l1Address: '' });
    runtime.stop();
  });
});
