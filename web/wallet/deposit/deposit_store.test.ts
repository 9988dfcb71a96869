// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { backStep, closedState, dialogTitle, initialDepositState, readLastL1Deposit, syncFunFlowFlag, writeLastL1Deposit, type DepositStep } from './deposit_store';

const at = (step: DepositStep, selectedDepositId: number | null = null) => ({ ...initialDepositState(), isModalOpen: true, step, selectedDepositId, token: { name: 'USDC' } as never });

describe('dialog steps', () => {
  it.each([
    ['fill', { isModalOpen: false, step: 'choose', token: null, selectedDepositId: null, failure: null }],
    ['pendingDeposit', { isModalOpen: false, step: 'choose', token: null, selectedDepositId: null, failure: null }],
    ['Tx_WaitSign', { isModalOpen: false }],
    ['Tx_WaitReceipt', { isModalOpen: false }],
  ] as const)('closing at %s', (step, after) => {
    expect(closedState(at(step, 3))).toEqual(after);
  });
  it.each([
    ['pendingDeposit', 7, 'ongoingDeposits'],
    ['pendingDeposit', null, 'choose'],
    ['ongoingDeposits', null, 'choose'],
    ['fill', null, 'choose'],
  ] as const)('back from %s (selected %s) goes to %s', (step, selected, next) => {
    expect(backStep(at(step, selected))).toBe(next);
  });
  it.each([
    ['fill', false, 'deposit_modal_title_create'],
    ['pendingDeposit', true, 'deposit_to_quarvel'],
    ['ongoingDeposits', true, 'ongoing_deposits'],
    ['choose', true, 'deposit'],
  ] as const)('title at %s with account %s', (step, has, key) => {
    expect(dialogTitle(step, has)[0]).toBe(key);
  });
});

describe('browser storage', () => {
  beforeEach(() => localStorage.clear());
  it('keeps an awaited L1 deposit and refuses a damaged one', () => {
    const hash = '0x' + 'ab'.repeat(32);
    writeLastL1Deposit({ amount: '25', token: 'USDC', hash });
    expect(readLastL1Deposit()).toEqual({ amount: '25', token: 'USDC', hash });
    localStorage.setItem('lastL1Deposit', '{"hash":"0x12"}');
    expect(readLastL1Deposit()).toBeNull();
    localStorage.setItem('lastL1Deposit', 'not json');
    expect(readLastL1Deposit()).toBeNull();
    writeLastL1Deposit(null);
    expect(localStorage.getItem('lastL1Deposit')).toBeNull();
  });
  it('enable_fun in the address stores the flag; its absence removes it', () => {
    expect(syncFunFlowFlag('?x=1&enable_fun')).toBe(true);
    expect(localStorage.getItem('fun_flow_enabled')).toBe('true');
    syncFunFlowFlag('?x=1');
    expect(localStorage.getItem('fun_flow_enabled')).toBeNull();
  });
});
