// Services that the error model needs from the rest of the page. The page (and tests) hand them in
// through configureErrorServices; until then translations come from the shared i18next instance,
// toasts go to sonner and everything else does nothing.
import i18next from 'i18next';
import type { ReactNode } from 'react';
import { toast as sonnerToast } from 'sonner';

export type Translate = (key: string, options?: Record<string, unknown>) => string;

export interface ToastOptions {
  id?: string;
  description?: ReactNode;
}

/** The two toast kinds the error model shows; sonner's `toast` fits this shape. */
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

const defaults: ErrorServices = {
  t: (key, options) => i18next.t(key, options ?? {}) as string,
  toast: sonnerToast,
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
