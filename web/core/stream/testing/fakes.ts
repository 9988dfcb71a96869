// Test doubles for the stream: a socket driven by the test and a small global store.
import { pack } from 'msgpackr';
import { createAppStore as createGlobalStore } from '../../state/store';
import type { AssetMeta, PerpsMarketMeta } from '../../state/types';
import type { AppStoreApi, StreamAppState } from '../app_store';
import type { SocketLike } from '../connection';
import { createWebSocketStore, type StreamSettings, type StreamStoreDeps, type WebSocketStore } from '../store';

export class FakeSocket implements SocketLike {
  binaryType = 'blob';
  readyState = 0;
  sent: Record<string, unknown>[] = [];
  closed = false;
  onopen: ((event: unknown) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  onclose: ((event: unknown) => void) | null = null;
  constructor(readonly url: string) {}

  send(data: string): void {
    this.sent.push(JSON.parse(data) as Record<string, unknown>);
  }
  close(): void {
    this.closed = true;
    this.readyState = 3;
  }
  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }
  /** the server sends a JSON text frame */
  receive(message: unknown): void {
    this.onmessage?.({ data: JSON.stringify(message) });
  }
  /** the server sends a MessagePack binary frame */
  receiveBinary(message: unknown): void {
    const bytes = pack(message);
    this.onmessage?.({ data: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) });
  }
  receiveRaw(data: unknown): void {
    this.onmessage?.({ data });
  }
  /** the server (or the network) closes the socket */
  drop(): void {
    this.readyState = 3;
    this.onclose?.({});
  }
  fail(): void {
    this.onerror?.({});
  }
  /** channels of the subscribe frames sent so far */
  subscribed(): string[] {
    return this.sent.filter((m) => m.type === 'subscribe').map((m) => m.channel as string);
  }
  unsubscribed(): string[] {
    return this.sent.filter((m) => m.type === 'unsubscribe').map((m) => m.channel as string);
  }
}

/** The page's global store (a fresh instance) that counts its writes. */
export function createAppStore(over: Partial<StreamAppState> = {}): AppStoreApi & { writes: number } {
  const store = createGlobalStore();
  store.setState(over);
  const api = {
    writes: 0,
    getState: store.getState,
    setState: (patch: Parameters<typeof store.setState>[0]) => {
      api.writes++;
      store.setState(patch);
    },
    subscribe: (listener: (state: StreamAppState, previous: StreamAppState) => void) => store.subscribe(listener),
  };
  return api;
}

/** A market's reference record reduced to what a test sets. */
export const marketMeta = (fields: Record<string, unknown>) => fields as unknown as PerpsMarketMeta;
export const assetMeta = (fields: Record<string, unknown>) => fields as unknown as AssetMeta;

export interface StreamHarness {
  store: WebSocketStore;
  app: ReturnType<typeof createAppStore>;
  sockets: FakeSocket[];
  socket(): FakeSocket;
  captured: { error: unknown; tags: Record<string, string | number> }[];
  settings: StreamSettings;
}

export function streamHarness(options: { app?: Partial<StreamAppState>; settings?: Partial<StreamSettings>; deps?: Partial<StreamStoreDeps> } = {}): StreamHarness {
  const app = createAppStore({
    perpsOrderBookMetas: { 0: marketMeta({ market_id: 0, market_flags: 0 }), 1: marketMeta({ market_id: 1, market_flags: 0 }) },
    assetMetas: { 1: assetMeta({ asset_id: 1 }), 3: assetMeta({ asset_id: 3 }) },
    ...options.app,
  });
  const sockets: FakeSocket[] = [];
  const captured: StreamHarness['captured'] = [];
  const settings: StreamSettings = { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50, boEnabled: false, ...options.settings };
  const store = createWebSocketStore({
    app: () => app,
    settings: () => settings,
    socketFactory: () => (url) => {
      const s = new FakeSocket(url);
      sockets.push(s);
      return s;
    },
    capture: (error, tags) => captured.push({ error, tags }),
    isWendmark: () => false,
    now: () => Date.now(),
    ...options.deps,
  });
  return {
    store,
    app,
    sockets,
    socket: () => sockets[sockets.length - 1],
    captured,
    settings,
  };
}

/** Opens a connection through `init` and answers its open. */
export async function connect(h: StreamHarness, token: string | null = null): Promise<FakeSocket> {
  await h.store.getState().init('wss://example.test/stream', () => {}, async () => ({ token }), 'json', null);
  const s = h.socket();
  s.open();
  return s;
}
