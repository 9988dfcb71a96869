// The withdraw dialog's page-wide state (not kept across reloads).
import { create } from 'zustand';
import type { WithdrawType } from './withdraw_rules';

export interface WithdrawDialogState {
  isModalOpen: boolean;
  isFunkitModalOpen: boolean;
  withdrawType: WithdrawType | null;
  surveyModal: { open: boolean; amount: number };
}

export const useWithdrawDialog = create<WithdrawDialogState>(() => ({
  isModalOpen: false,
  isFunkitModalOpen: false,
  withdrawType: null,
  surveyModal: { open: false, amount: 0 },
}));

export function openWithdrawDialog(type: WithdrawType | null = null): void {
  useWithdrawDialog.setState({ isModalOpen: true, withdrawType: type });
}

/** Closing resets the type, so the next opening starts at the choice. */
export function closeWithdrawDialog(): void {
  useWithdrawDialog.setState({ isModalOpen: false, withdrawType: null });
}

export function setWithdrawType(type: WithdrawType | null): void {
  useWithdrawDialog.setState({ withdrawType: type });
}

export function openWithdrawalSurvey(amount: number): void {
  useWithdrawDialog.setState({ surveyModal: { open: true, amount } });
}
