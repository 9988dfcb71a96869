// The outside checkout kit behind a small interface of our own: begin a deposit or a withdrawal, its
// recent deposits, the blocked states it reports, and the callbacks a withdrawal needs. The build
// loads no kit unless its key is set; tests and the default build use the fake below.
import type { ClientTransfer, TransferOutcome } from '../../core/signing/pipeline';

/** The exchange's own funds dialogs ("Classic") or the checkout kit ("NEW"). */
export type FundsIntegration = 'quarvel' | 'funkit';

/** Why the kit refuses to run for this visitor. */
export type CheckoutBlock = 'fullGeoblock' | 'semiGeoblock' | 'unloggedin';

/** One target asset the kit offers. */
export interface CheckoutCandidate {
  title: string;
  routingId: string;
  /** shown as the "Collateral" badge */
  badge?: string;
}

/** What a deposit through the kit pays into. */
export interface CheckoutItem {
  targetChain: string;
  targetAsset: string;
  recipient: string;
  routingId: string;
  ticker: string;
  title: string;
  candidates: CheckoutCandidate[];
  /** minimum deposit in USD per candidate routing id */
  minUsdByRoutingId: Record<string, number>;
  /** modal title per candidate routing id ("Deposit" otherwise) */
  modalTitleByRoutingId: Record<string, string>;
  startStep: 'source_change';
}

/** The kit's appearance and identity, fixed per build and theme. */
export interface CheckoutConfig {
  appName: string;
  apiKey: string;
  externalUserId?: string;
  titleAlignment: 'left';
  fontFamily: string;
  colors: { dark: Record<string, string>; light: Record<string, string> };
  modalZIndex: number;
  overlayBlur: false;
  confirmation: { destination: string; href: string };
}

/** A deposit (or withdrawal) the kit lists among its recent ones. */
export interface CheckoutDeposit {
  id: string;
  state: string;
  isWithdrawal: boolean;
  /** ms */
  updatedAt: number;
}

export interface CheckoutCallbacks {
  /** the kit refuses to run: the caller closes it (and may open its own dialog) */
  onBlocked(reason: CheckoutBlock): void;
  onClose(): void;
}

/** What a withdrawal through the kit is given; the kit calls these as it needs them. */
export interface CheckoutWithdrawal {
  walletAddress: string;
  title: string;
  /** minimum secure withdrawal per symbol (decimal text) */
  minSecureWithdrawal: Record<string, string>;
  /** source balance per asset symbol (decimal text) */
  sourceBalances: Record<string, string>;
  /** tokens the kit may offer as sources */
  sourceTokens: string[];
  /** the signing client for layer-2 transfers (each one wallet-signed); answers the outcome, never throws */
  transfers: { transfer(t: ClientTransfer): Promise<TransferOutcome> };
  /** a secure withdrawal of an asset index and a decimal amount on the given L1 chain; answers the hash */
  secureWithdraw(args: { assetIndex: number; amount: string; chainId: number }): Promise<string>;
  /** runs before any signature (stops strategies) */
  beforeSign(): Promise<void>;
}

/** A transfer the kit lists among the visitor's recent ones (what the withdrawal history reads). */
export interface CheckoutTransfer {
  isWithdrawal: boolean;
  state: string;
  /** executed directly on the destination chain */
  directExecution: boolean;
  /** transaction hashes in order, the source one first and the destination one last */
  txHashes: string[];
  destinationChainId: unknown;
}

export interface CheckoutKit {
  beginDeposit(config: CheckoutConfig, item: CheckoutItem, callbacks: CheckoutCallbacks): Promise<void>;
  beginWithdrawal(config: CheckoutConfig, withdrawal: CheckoutWithdrawal, callbacks: CheckoutCallbacks): Promise<void>;
  /** the newest deposits and withdrawals of the visitor, at most `limit` */
  recentDeposits(limit: number): Promise<CheckoutDeposit[]>;
  /** the visitor's transfers updated since `sinceMs` (ms), newest first, `limit` from `offset` */
  recentTransfers?(o: { sinceMs: number; limit: number; offset: number }): Promise<CheckoutTransfer[]>;
  close(): void;
}

/** Kit colour names and the design tokens they take; the values resolve in whichever theme is on. */
const CHECKOUT_COLORS: Readonly<Record<string, string>> = {
  background: 'var(--color-bg)',
  surface: 'var(--color-surface)',
  text: 'var(--color-ink)',
  secondaryText: 'var(--color-dim)',
  border: 'var(--color-line)',
  success: 'var(--color-success)',
  danger: 'var(--color-danger)',
  warning: 'var(--color-warn)',
  link: 'var(--color-link)',
};

/** The kit's modal sits under the page's own dialogs and toasts. */
export const CHECKOUT_MODAL_Z_INDEX = 49;

/** The configuration every begin is given: the product's name and look and the build's kit key. */
export function checkoutConfig(o: { wendmark: boolean; apiKey: string; qrLoginAddress?: string | null; portfolioHref: string }): CheckoutConfig {
  return {
    appName: o.wendmark ? 'Quarvel (Wendmark)' : 'Quarvel',
    apiKey: o.apiKey,
    ...(o.qrLoginAddress ? { externalUserId: o.qrLoginAddress } : {}),
    titleAlignment: 'left',
    fontFamily: 'Inter',
    colors: { dark: { ...CHECKOUT_COLORS }, light: { ...CHECKOUT_COLORS } },
    modalZIndex: CHECKOUT_MODAL_Z_INDEX,
    overlayBlur: false,
    confirmation: { destination: 'Quarvel Account', href: o.portfolioHref },
  };
}

/** States of a kit deposit the page reads. */
export const CHECKOUT_PENDING = 'PENDING_RECEIVAL';
export const CHECKOUT_COMPLETED = 'COMPLETED';

/** A kit of our own for tests: records what it was asked and answers what the test sets. */
export interface FakeCheckoutKit extends CheckoutKit {
  began: Array<{ kind: 'deposit'; config: CheckoutConfig; item: CheckoutItem } | { kind: 'withdrawal'; config: CheckoutConfig; withdrawal: CheckoutWithdrawal }>;
  deposits: CheckoutDeposit[];
  /** the next begin fails with this error */
  failNext: Error | null;
  /** the next begin reports this block */
  blockNext: CheckoutBlock | null;
  closed: number;
  fetches: number[];
}

export function createFakeCheckoutKit(): FakeCheckoutKit {
  const kit: FakeCheckoutKit = {
    began: [],
    deposits: [],
    failNext: null,
    blockNext: null,
    closed: 0,
    fetches: [],
    async beginDeposit(config, item, callbacks) {
      take(callbacks);
      kit.began.push({ kind: 'deposit', config, item });
    },
    async beginWithdrawal(config, withdrawal, callbacks) {
      take(callbacks);
      kit.began.push({ kind: 'withdrawal', config, withdrawal });
    },
    async recentDeposits(limit) {
      kit.fetches.push(limit);
      return [...kit.deposits].sort((a, b) => b.updatedAt - a.updatedAt).slice(0, limit);
    },
    close() {
      kit.closed += 1;
    },
  };
  const take = (callbacks: CheckoutCallbacks) => {
    if (kit.failNext) {
      const e = kit.failNext;
      kit.failNext = null;
      throw e;
    }
    if (kit.blockNext) {
      const reason = kit.blockNext;
      kit.blockNext = null;
      callbacks.onBlocked(reason);
    }
  };
  return kit;
}

let installed: CheckoutKit | null = null;

/** The build's kit: none unless a kit was installed (its key set). */
export function checkoutKit(): CheckoutKit | null {
  return installed;
}

export function installCheckoutKit(kit: CheckoutKit | null): void {
  installed = kit;
}
