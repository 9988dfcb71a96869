// The deposit dialog's page-wide state (not persisted) and its step transitions.
import { create } from 'zustand';
import type { TokenEntry } from './deposit_model';

export type DepositStep = 'choose' | 'fill' | 'fillExternal' | 'Tx_WaitSign' | 'Tx_WaitReceipt' | 'Tx_Failed' | 'pendingDeposit' | 'ongoingDeposits';

export interface CheckoutTracking {
  watchingSince: number;
  pollingSince: number;
  notifiedIds: string[];
}

export interface DepositState {
  step: DepositStep;
  isModalOpen: boolean;
  isFunkitModalOpen: boolean;
  depositMethod: 'connected' | 'external' | null;
  depositChain: number | null;
  selectedDepositId: number | null;
  token: TokenEntry | null;
  txAmount: string;
  /** the error of a failed step (shown under `collateral_failed`) */
  failure: string | null;
  /** when the step was entered (the pending view waits for a newer bridge list) */
  stepSince: number;
  checkoutTracking: CheckoutTracking | null;
  isFunkitTrackingExpired: boolean;
  /** an L1 deposit is being followed until the exchange takes it */
  pendingL1: boolean;
}

export const initialDepositState = (): DepositState => ({
  step: 'choose',
  isModalOpen: false,
  isFunkitModalOpen: false,
  depositMethod: null,
  depositChain: null,
  selectedDepositId: null,
  token: null,
  txAmount: '',
  failure: null,
  stepSince: 0,
  checkoutTracking: null,
  isFunkitTrackingExpired: false,
  pendingL1: false,
});

export const useDepositState = create<DepositState>()(() => initialDepositState());

const BUSY: readonly DepositStep[] = ['Tx_WaitSign', 'Tx_WaitReceipt'];

/** The state after closing: the step back to choose and token and selection cleared, unless a wallet step runs. */
export function closedState(s: DepositState): Partial<DepositState> {
  if (BUSY.includes(s.step)) return { isModalOpen: false };
  return { isModalOpen: false, step: 'choose', token: null, selectedDepositId: null, failure: null };
}

/** Back: from a selected pending deposit to the list, otherwise to choose. */
export function backStep(s: DepositState): DepositStep {
  return s.step === 'pendingDeposit' && s.selectedDepositId !== null ? 'ongoingDeposits' : 'choose';
}

export const depositActions = {
  open(): void {
    useDepositState.setState({ isModalOpen: true });
  },
  close(): void {
    useDepositState.setState((s) => closedState(s));
  },
  step(step: DepositStep, extra: Partial<DepositState> = {}): void {
    useDepositState.setState({ step, stepSince: Date.now(), ...extra });
  },
  back(): void {
    useDepositState.setState((s) => ({ step: backStep(s), stepSince: Date.now(), ...(backStep(s) === 'choose' ? { selectedDepositId: null } : {}) }));
  },
  reset(): void {
    useDepositState.setState(initialDepositState());
  },
};

/** Dialog title key: creating an account without one, else by step. */
export function dialogTitle(step: DepositStep, hasAccount: boolean): [string, string] {
  if (!hasAccount) return ['deposit_modal_title_create', 'Deposit to create your account'];
  if (step === 'pendingDeposit') return ['deposit_to_quarvel', 'Deposit to Quarvel'];
  if (step === 'ongoingDeposits') return ['ongoing_deposits', 'Ongoing deposits'];
  return ['deposit', 'Deposit'];
}

// ---- browser storage ---------------------------------------------------------------------------

export const LAST_L1_DEPOSIT_KEY = 'lastL1Deposit';
export const LAST_DEPOSIT_KEY = 'lastDeposit';
export const FUN_FLOW_KEY = 'fun_flow_enabled';

export interface LastL1Deposit {
  amount: string;
  token: string;
  hash: string;
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function readLastL1Deposit(): LastL1Deposit | null {
  const raw = storage()?.getItem(LAST_L1_DEPOSIT_KEY);
  if (!raw) return null;
  try {
    const v = JSON.parse(raw) as Partial<LastL1Deposit>;
    return typeof v.hash === 'string' && /^0x[0-9a-fA-F]{64}$/.test(v.hash) ? { amount: String(v.amount ?? ''), token: String(v.token ?? ''), hash: v.hash } : null;
  } catch {
    return null;
  }
}

export function writeLastL1Deposit(v: LastL1Deposit | null): void {
  const s = storage();
  if (!s) return;
  if (v) s.setItem(LAST_L1_DEPOSIT_KEY, JSON.stringify(v));
  else s.removeItem(LAST_L1_DEPOSIT_KEY);
}

export const readLastDeposit = () => storage()?.getItem(LAST_DEPOSIT_KEY) ?? null;
export const writeLastDeposit = (createdAt: string) => storage()?.setItem(LAST_DEPOSIT_KEY, createdAt);

/** `enable_fun` in the page's address stores the flag, its absence removes it. */
export function syncFunFlowFlag(search: string): boolean {
  const on = new URLSearchParams(search).has('enable_fun');
  const s = storage();
  if (on) s?.setItem(FUN_FLOW_KEY, 'true');
  else s?.removeItem(FUN_FLOW_KEY);
  return on;
}
