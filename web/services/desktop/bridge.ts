// The page's client of the desktop shell's command bridge. Every wire name the page uses lives
// here; the rest of the page calls only these functions. Outside the shell (a browser), the
// bridge object is absent and `isDesktop` is false.
import { captureException } from '../../core/errors/capture_exception';

type CallbackId = number;

interface DesktopInternals {
  invoke<T>(cmd: string, payload?: unknown, options?: InvokeOptions): Promise<T>;
  transformCallback(callback: (data: never) => void, once?: boolean): CallbackId;
  unregisterCallback(id: CallbackId): void;
}

interface DesktopEventInternals {
  unregisterListener(event: string, eventId: number): void;
}

export interface InvokeOptions {
  headers?: Record<string, string>;
}

type DesktopWindow = typeof globalThis & {
  __DESKTOP_INTERNALS__?: DesktopInternals;
  __DESKTOP_EVENT_PLUGIN_INTERNALS__?: DesktopEventInternals;
};

const desktopWindow = (): DesktopWindow => globalThis as DesktopWindow;

/** Whether the page runs inside the desktop shell; decided once, when this module loads. */
export const isDesktop: boolean = typeof desktopWindow().__DESKTOP_INTERNALS__ !== 'undefined';

function internals(): DesktopInternals {
  const value = desktopWindow().__DESKTOP_INTERNALS__;
  if (!value) throw new Error('the desktop bridge is not available');
  return value;
}

export function invoke<T>(cmd: string, args: Record<string, unknown> | Uint8Array | ArrayBuffer | number[] = {},
  options?: InvokeOptions): Promise<T> {
  return internals().invoke<T>(cmd, args, options);
}

/** Ordered messages from the shell: delivers to `onmessage` strictly in index order. */
export class Channel<T = unknown> {
  readonly id: CallbackId;
  onmessage: (message: T) => void;
  private nextIndex = 0;
  private readonly early = new Map<number, { message?: T; end?: boolean }>();
  private endIndex: number | null = null;

  constructor(onmessage?: (message: T) => void) {
    this.onmessage = onmessage ?? (() => {});
    this.id = internals().transformCallback((raw: never) => this.receive(raw as { index: number; message?: T; end?: boolean }));
  }

  private receive(raw: { index: number; message?: T; end?: boolean }): void {
    if (raw.end) this.endIndex = raw.index;
    else this.early.set(raw.index, { message: raw.message });
    this.drain();
  }

  private drain(): void {
    for (;;) {
      if (this.endIndex !== null && this.nextIndex === this.endIndex) {
        internals().unregisterCallback(this.id);
        this.endIndex = null;
        return;
      }
      const entry = this.early.get(this.nextIndex);
      if (!entry) return;
      this.early.delete(this.nextIndex);
      this.nextIndex += 1;
      try {
        this.onmessage(entry.message as T);
      } catch (error) {
        // reported later so that one bad handler does not break the order of the rest
        queueMicrotask(() => {
          throw error;
        });
      }
    }
  }

  __DESKTOP_TO_IPC_KEY__(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

/** A native resource held by the shell (an update, downloaded bytes). */
export class Resource {
  constructor(readonly rid: number) {}

  close(): Promise<void> {
    return invoke<void>('plugin:resources|close', { rid: this.rid });
  }
}

export type EventTarget =
  | { kind: 'Any' }
  | { kind: 'AnyLabel'; label: string }
  | { kind: 'Window'; label: string };

export interface DesktopEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

export async function listen<T>(event: string, handler: (event: DesktopEvent<T>) => void,
  target: EventTarget | string = { kind: 'Any' }): Promise<UnlistenFn> {
  const resolvedTarget: EventTarget = typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target;
  const handlerId = internals().transformCallback(handler as (data: never) => void);
  const eventId = await invoke<number>('plugin:event|listen', { event, target: resolvedTarget, handler: handlerId });
  return async () => {
    desktopWindow().__DESKTOP_EVENT_PLUGIN_INTERNALS__?.unregisterListener(event, eventId);
    await invoke<void>('plugin:event|unlisten', { event, eventId });
  };
}

export async function once<T>(event: string, handler: (event: DesktopEvent<T>) => void,
  target?: EventTarget | string): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | undefined;
  let fired = false;
  unlisten = await listen<T>(event, (e) => {
    if (fired) return;
    fired = true;
    void unlisten?.();
    handler(e);
  }, target);
  return unlisten;
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke<void>('plugin:event|emit', { event, payload });
}

export function emitTo(target: EventTarget | string, event: string, payload?: unknown): Promise<void> {
  const resolvedTarget: EventTarget = typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target;
  return invoke<void>('plugin:event|emit_to', { target: resolvedTarget, event, payload });
}

export interface CloseRequestedEvent {
  preventDefault(): void;
  isPreventDefault(): boolean;
}

export const CLOSE_REQUESTED_EVENT = 'desktop://close-requested';
export const DEEP_LINK_EVENT = 'deep-link://new-url';
const MAIN_WINDOW: EventTarget = { kind: 'Window', label: 'main' };

/**
 * Holds the window's close request for `handler`. Unless the handler calls preventDefault, the
 * window is then destroyed without asking again.
 */
export function onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn> {
  const answer = async () => {
    let prevented = false;
    const event: CloseRequestedEvent = {
      preventDefault: () => {
        prevented = true;
      },
      isPreventDefault: () => prevented,
    };
    await handler(event);
    if (!prevented) await invoke<void>('plugin:window|destroy', { label: 'main' });
  };
  // the shell does not wait for the answer, so a failure is reported here instead of going unhandled
  return listen<null>(CLOSE_REQUESTED_EVENT, () => {
    answer().catch((error: unknown) => captureException(error));
  }, MAIN_WINDOW);
}
