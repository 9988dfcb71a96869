// Approving and revoking the advanced-order fee with the wallet, the page's own record of what was
// signed here, and the account re-read of a QR-login session waiting for an approval made on the
// wallet's device.
import { create } from 'zustand';
import type { SignMessage } from '../../core/signing/pipeline/operations';
import { ACCOUNT_REFRESH_AFTER_APPROVAL_MS, QR_SESSION_REREAD_MS, approveFields, revokeFields, type ApprovalFields, type FeeSystemConfig } from './fee_approval';

export type ApprovalDialogSource = 'rfq' | 'strategy' | 'terms' | null;

interface FeeApprovalStore {
  /** account -> expiry of an approval signed in this page; 0 after a revocation here */
  expiries: Record<number, number>;
  dialogOpen: boolean;
  dialogSource: ApprovalDialogSource;
  openDialog(source: ApprovalDialogSource): void;
  closeDialog(): void;
}

export const useFeeApprovalStore = create<FeeApprovalStore>((set) => ({
  expiries: {},
  dialogOpen: false,
  dialogSource: null,
  openDialog: (source) => set({ dialogOpen: true, dialogSource: source }),
  closeDialog: () => set({ dialogOpen: false, dialogSource: null }),
}));

export interface ApprovalDeps {
  send(input: ApprovalFields & { accountIndex: number; signMessage: SignMessage }): Promise<unknown>;
  signMessage: SignMessage;
  setLocalExpiry(accountIndex: number, expiry: number): void;
  resetDismissedTerms(): void;
  refreshAccount(): void;
  report(error: unknown, context: string): void;
  showError(error: unknown): void;
  now(): number;
  schedule(run: () => void, ms: number): void;
}

async function signAndSend(accountIndex: number, fields: ApprovalFields, deps: ApprovalDeps, afterSuccess: () => void): Promise<boolean> {
  try {
    await deps.send({ ...fields, accountIndex, signMessage: deps.signMessage });
  } catch (error) {
    deps.report(error, 'useApproveIntegratorMutation');
    deps.showError(error);
    return false;
  }
  afterSuccess();
  deps.schedule(() => deps.refreshAccount(), ACCOUNT_REFRESH_AFTER_APPROVAL_MS);
  return true;
}

/** Wallet-signed approval of the fee collector for 365 days (transaction kind 45). */
export function approveAdvancedOrderFee(accountIndex: number, config: FeeSystemConfig, deps: ApprovalDeps): Promise<boolean> {
  const fields = approveFields(config, deps.now());
  return signAndSend(accountIndex, fields, deps, () => {
    deps.setLocalExpiry(accountIndex, fields.approvalExpiry);
    deps.resetDismissedTerms();
  });
}

/** Revocation: every maximum fee 0 and expiry 0. */
export function revokeAdvancedOrderFee(accountIndex: number, config: FeeSystemConfig, deps: ApprovalDeps): Promise<boolean> {
  return signAndSend(accountIndex, revokeFields(config), deps, () => deps.setLocalExpiry(accountIndex, 0));
}

export interface RereadDeps {
  isFocused(): boolean;
  /** subscribes to the window gaining focus; answers the unsubscribe */
  onFocus(listener: () => void): () => void;
  reread(): void;
}

/** While an approval is required elsewhere: the account is re-read on focus and every 15 s while focused. */
export function startApprovalReread(deps: RereadDeps): () => void {
  const timer = setInterval(() => {
    if (deps.isFocused()) deps.reread();
  }, QR_SESSION_REREAD_MS);
  const off = deps.onFocus(() => deps.reread());
  return () => {
    clearInterval(timer);
    off();
  };
}
