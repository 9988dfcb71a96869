// When the page loads its wallet libraries. A visitor's first trade page carries none of them: the
// connection starts at once only when the build configures the hosted kit or this browser remembers
// a wallet the page connected (so that it reconnects as before); otherwise it starts when the user
// picks a wallet to connect or a flow asks for the L1 clients. Until then nothing is connected, the
// address question counts as settled (no address), as it would after a reconnect that found
// nothing, and the wallets the browser announces (EIP-6963) are listed from their announcements.
import { useAppState } from '../../core/state/app_state';
import type { AppStore } from '../../core/state/store';
import type { PublicClient } from 'viem';
import type { ClientSources } from './clients';
import { decideAddress } from './address_decision';
import { GENERIC_INJECTED_ID, idleConnectionState, LAST_WALLET_KEY, walletRuntime, type InPageWallet, type WalletRuntime } from './connection';

/** Keys the wallet connector keeps while it remembers a connection ("wagmi" is its storage prefix). */
const RECENT_CONNECTOR_KEY = 'wagmi.recentConnectorId';
const CONNECTOR_STORE_KEY = 'wagmi.store';

/** Whether this browser remembers a wallet the page connected. */
export function walletRemembered(storage: Pick<Storage, 'getItem'> | null | undefined): boolean {
  try {
    if (!storage) return false;
    if (storage.getItem(LAST_WALLET_KEY) || storage.getItem(RECENT_CONNECTOR_KEY)) return true;
    const raw = storage.getItem(CONNECTOR_STORE_KEY);
    if (!raw) return false;
    // the connector's store keeps its connections as {__type: "Map", value: [[uid, connection], ...]}
    const connections = (JSON.parse(raw) as { state?: { connections?: { value?: unknown } } } | null)?.state?.connections?.value;
    return Array.isArray(connections) && connections.length > 0;
  } catch {
    return false;
  }
}

type Starter = (o: { startSettled: boolean }) => Promise<() => void>;
const defaultStarter: Starter = async (o) => (await import('./page_wallet_start')).startPageWallet(o);

let starter: Starter = defaultStarter;
let starting: Promise<WalletRuntime> | null = null;
let stopRunning: (() => void) | null = null;
/** Counts sessions: a start that lands after its session ended is stopped at once. */
let generation = 0;
let sessionActive = false;

/** Tests replace how the connection starts. */
export function setWalletStarter(next: Starter | null): void {
  starter = next ?? defaultStarter;
}

/**
 * The running connection, started when there is none. `startSettled`: the address question was
 * already answered without a wallet, so the start's reconnect does not make it open again.
 */
export function ensurePageWallet(o: { startSettled?: boolean } = {}): Promise<WalletRuntime> {
  const running = walletRuntime();
  if (running) return Promise.resolve(running);
  if (starting) return starting;
  const mine = generation;
  const attempt = starter({ startSettled: o.startSettled ?? sessionActive })
    .then((stop) => {
      const runtime = walletRuntime();
      if (mine !== generation || !runtime) {
        stop();
        throw new Error('The wallet connection was stopped while it started');
      }
      stopRunning = stop;
      return runtime;
    })
    .finally(() => {
      if (starting === attempt) starting = null;
    });
  starting = attempt;
  return attempt;
}

/** Applies the address decision while no connection runs (the QR sign-in's address, else none). */
function decideWithoutWallet(store: AppStore): () => void {
  const apply = () => {
    if (walletRuntime()) return;
    const d = decideAddress({
      qrAddress: store.getState().preferences.mobileLoginL1Address,
      kitConfigured: false,
      kitLoaded: false,
      kitAddress: null,
      fallbackAddress: null,
      kitWaitOver: false,
      reconnectDone: true,
    });
    const now = store.getState();
    if (now.l1Address !== d.address || now.l1Initialized !== d.l1Initialized) store.setState({ l1Address: d.address, l1Initialized: d.l1Initialized });
  };
  apply();
  return store.subscribe((s, prev) => s.preferences.mobileLoginL1Address !== prev.preferences.mobileLoginL1Address && apply());
}

interface Announcement {
  info?: { uuid?: unknown; name?: unknown; icon?: unknown; rdns?: unknown };
  provider?: unknown;
}

/**
 * Lists the wallets the browser announces, as the connection lists them once it runs: one entry per
 * reverse-DNS name (the connection's connector id), first announcement wins.
 */
export function listAnnouncedWallets(target: EventTarget, onList: (wallets: InPageWallet[]) => void): () => void {
  const byId = new Map<string, InPageWallet>();
  const announced = (event: Event) => {
    const detail = (event as CustomEvent<Announcement>).detail;
    const info = detail?.info;
    if (!info || !detail.provider || typeof info.rdns !== 'string' || info.rdns === '' || info.rdns === GENERIC_INJECTED_ID || byId.has(info.rdns)) return;
    byId.set(info.rdns, { id: info.rdns, name: typeof info.name === 'string' ? info.name : info.rdns, icon: typeof info.icon === 'string' ? info.icon : undefined });
    onList([...byId.values()]);
  };
  target.addEventListener('eip6963:announceProvider', announced);
  target.dispatchEvent(new Event('eip6963:requestProvider'));
  return () => target.removeEventListener('eip6963:announceProvider', announced);
}

/** Connects a wallet of the in-page list, starting the connection first when it does not run. */
export async function connectListedWallet(connectorId: string): Promise<void> {
  const running = walletRuntime();
  if (running) return running.connectFallback(connectorId);
  idleConnectionState.setState({ connecting: true });
  try {
    const runtime = await ensurePageWallet();
    await runtime.connectFallback(connectorId);
  } finally {
    idleConnectionState.setState({ connecting: false });
  }
}

export interface WalletSessionOptions {
  store?: AppStore;
  storage?: Pick<Storage, 'getItem'> | null;
  kitConfigured: boolean;
  /** Where wallets announce themselves (the window); none: no list before the connection runs. */
  announcements?: EventTarget | null;
}

/** The page's wallet session (mounted once inside the start gate); answers its end. */
export function startWalletSession(o: WalletSessionOptions): () => void {
  const store = o.store ?? useAppState;
  generation++;
  sessionActive = true;
  const atStart = o.kitConfigured || walletRemembered(o.storage);
  const stopDeciding = atStart ? () => {} : decideWithoutWallet(store);
  const stopListing = o.announcements ? listAnnouncedWallets(o.announcements, (wallets) => idleConnectionState.setState({ wallets })) : () => {};
  if (atStart) void ensurePageWallet({ startSettled: false }).catch(() => {});
  return () => {
    generation++;
    sessionActive = false;
    stopDeciding();
    stopListing();
    starting = null;
    const stop = stopRunning;
    stopRunning = null;
    stop?.();
  };
}

let clientsModule: Promise<typeof import('./clients')> | null = null;

/** The L1 clients' module (with the wallet libraries), loaded once on first use. */
export function loadClients(): Promise<typeof import('./clients')> {
  clientsModule ??= import('./clients');
  return clientsModule;
}

/** What the L1 clients need, with the connection started when it was not running. */
export async function pageClientSources(): Promise<ClientSources> {
  const runtime = await ensurePageWallet();
  const s = runtime.state.getState();
  return { kit: s.kitLoaded ? s.kit : null, config: runtime.config, chains: runtime.chains };
}

/** The public client of a chain (the kit wallet's, else the fallback connection's). */
export async function pagePublicClient(chainId?: number): Promise<PublicClient> {
  const [c, sources] = await Promise.all([loadClients(), pageClientSources()]);
  return c.unifiedPublicClient(sources, chainId);
}
