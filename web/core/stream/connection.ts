// One WebSocket to the exchange stream: its address, the frame decoding (JSON text or MessagePack
// binary) and the numeric normalisation every decoded message goes through.
import { Unpackr } from 'msgpackr/unpack';
import type { ClientMessage } from './channels';

export type StreamEncoding = 'json' | 'msgpack';

/**
 * The page's own parameter `encoding` when it names one (any case); else JSON on "localhost" (the
 * desktop shell serves the page there); else MessagePack.
 */
export function chooseEncoding(page: { search: string; hostname: string }): StreamEncoding {
  const asked = new URLSearchParams(page.search).get('encoding')?.toLowerCase();
  if (asked === 'json' || asked === 'msgpack') return asked;
  return page.hostname === 'localhost' ? 'json' : 'msgpack';
}

/** The stream address with its query: encoding, readonly, then auth and server. */
export function buildStreamUrl(base: string, encoding: StreamEncoding, token: string | null | undefined, customServer: string | null | undefined): string {
  let url = `${base}?encoding=${encoding}&readonly=true`;
  if (token) url += `&auth=${encodeURIComponent(token)}`;
  if (customServer) url += `&server=${encodeURIComponent(customServer)}`;
  else if (token) url += '&server=auth';
  return url;
}

/** What the connection needs of a WebSocket (the browser's, or `ws` in Node tests). */
export interface SocketLike {
  binaryType: string;
  readonly readyState: number;
  send(data: string): void;
  close(): void;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  onclose: ((event: unknown) => void) | null;
}

export type SocketFactory = (url: string) => SocketLike;

export const browserSocketFactory: SocketFactory = (url) => new WebSocket(url) as unknown as SocketLike;

const SOCKET_OPEN = 1;

export type StreamMessage = Record<string, unknown> & { type?: string; channel?: string };

export interface StreamConnectionHandlers {
  onOpen(): void;
  onMessage(message: StreamMessage): void;
  /** an error before the socket opened */
  onEarlyError(): void;
  onClose(): void;
  /** numeric normalisation; a throw drops the message and is reported */
  transform(message: StreamMessage): void;
  reportTransformError(error: unknown): void;
}

/**
 * The largest frame read. The largest snapshots (the statistics of every market, an account's
 * orders over all its markets) run to hundreds of kilobytes; a frame past this limit is dropped
 * before it is decoded, so that a runaway one cannot hold the page's thread for seconds (a frame
 * at the limit decodes and normalises in under 0.1 s).
 */
export const MAX_FRAME_BYTES = 4 * 1024 * 1024;

export class FrameTooLargeError extends Error {
  constructor(readonly bytes: number) {
    super(`stream frame of ${bytes} bytes dropped: over the limit of ${MAX_FRAME_BYTES} bytes`);
    this.name = 'FrameTooLargeError';
  }
}

/** The frame's size in bytes (a text frame by its length, which its UTF-8 bytes never undercut). */
function frameBytes(data: unknown): number {
  if (typeof data === 'string') return data.length;
  if (data instanceof ArrayBuffer || ArrayBuffer.isView(data)) return data.byteLength;
  return 0;
}

const unpackr = new Unpackr({ useRecords: false, mapsAsObjects: true, int64AsType: 'number' });

/** A decoded frame, or undefined for anything that is not a message object. */
export function decodeFrame(data: unknown): StreamMessage | undefined {
  let value: unknown;
  try {
    if (typeof data === 'string') value = JSON.parse(data);
    else if (data instanceof ArrayBuffer) value = unpackr.unpack(new Uint8Array(data));
    else if (ArrayBuffer.isView(data)) value = unpackr.unpack(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
    else return undefined;
  } catch {
    return undefined;
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return undefined;
  return value as StreamMessage;
}

export class StreamConnection {
  private socket: SocketLike | null;
  private opened = false;

  constructor(
    readonly url: string,
    private handlers: StreamConnectionHandlers,
    factory: SocketFactory,
  ) {
    const socket = factory(url);
    this.socket = socket;
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => {
      this.opened = true;
      handlers.onOpen();
    };
    socket.onmessage = (event) => this.receive(event.data);
    socket.onerror = () => {
      if (!this.opened) {
        this.close();
        handlers.onEarlyError();
      }
    };
    socket.onclose = () => {
      this.detach();
      handlers.onClose();
    };
  }

  /** A frame that is too large, fails normalisation or fails its handler is dropped and reported. */
  private receive(data: unknown): void {
    const bytes = frameBytes(data);
    if (bytes > MAX_FRAME_BYTES) {
      this.handlers.reportTransformError(new FrameTooLargeError(bytes));
      return;
    }
    const message = decodeFrame(data);
    if (message === undefined) return;
    try {
      this.handlers.transform(message);
      this.handlers.onMessage(message);
    } catch (e) {
      this.handlers.reportTransformError(e);
    }
  }

  private detach(): void {
    const s = this.socket;
    if (!s) return;
    s.onopen = null;
    s.onmessage = null;
    s.onerror = null;
    s.onclose = null;
  }

  /** Detaches every handler, then closes; nothing more is reported. */
  close(): void {
    const s = this.socket;
    this.detach();
    this.socket = null;
    try {
      s?.close();
    } catch {
      // closing a socket that never connected may throw in some engines
    }
  }

  /** Sends the message as JSON text whatever the encoding; nothing when the socket is gone. */
  sendMessage(message: ClientMessage): void {
    const s = this.socket;
    if (!s || s.readyState !== SOCKET_OPEN) return;
    s.send(JSON.stringify(message));
  }
}
