// Services that the error model needs from the rest of the page. The page (and tests) hand them in
// through configureErrorServices; until then a translation is its key, and toasts, reports and
// everything else do nothing.
import type { ReactNode } from 'react';

export type Translate = (key: string, options?: Record<string, unknown>) => string;

export interface ToastOptions {
  id?: string;
  description?: ReactNode;
  /** How long the toast stays, in ms; Infinity keeps it until it is closed. */
  duration?: number;
}

/** The two toast kinds the error model shows. */
export interface ToastSink {
  error(message: ReactNode, options?: ToastOptions): unknown;
  warning(message: ReactNode, options?: ToastOptions): unknown;
}

export type TagValue = string | number | boolean | null | undefined;

export interface CaptureContext {
  tags?: Record<string, TagValue>;
  contexts?: Record<string, Record<string, unknown>>;
}

/** Sends one error to the error reporter and answers the report's id (empty when nothing was sent). */
export type ErrorReporter = (error: Error, context?: CaptureContext) => string;

export interface ErrorServices {
  t: Translate;
  toast: ToastSink;
  report: ErrorReporter;
  /** Product analytics event. */
  track(event: string, properties?: Record<string, unknown>): void;
  /** The store's `userTierName` when set, else its `userTier`; null when unknown. */
  getUserTier(): string | null;
  /** The connected wallet address, or null. */
  getWalletAddress(): string | null;
  /** Sets the store flag `showAccountTierSwitch`. */
  openAccountTierSwitch(): void;
  /** Sets the store flag `showMarginModeModal`. */
  openMarginModeModal(): void;
  /** sessionStorage read; null when absent or unreadable. */
  getSessionItem(key: string): string | null;
}

function readSessionStorage(key: string): string | null {
  try {
    return globalThis.sessionStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

const silentToast: ToastSink = { error: () => undefined, warning: () => undefined };

const defaults: ErrorServices = {
  t: (key) => key,
  toast: silentToast,
  report: () => '',
  track: () => {},
  getUserTier: () => null,
  getWalletAddress: () => null,
  openAccountTierSwitch: () => {},
  openMarginModeModal: () => {},
  getSessionItem: readSessionStorage,
};

let current: ErrorServices = { ...defaults };

export function errorServices(): ErrorServices {
  return current;
}

/** Replaces the given services; the others keep their current value. */
export function configureErrorServices(services: Partial<ErrorServices>): void {
  current = { ...current, ...services };
}

/** Back to the built-in services (tests). */
export function resetErrorServices(): void {
  current = { ...defaults };
}
