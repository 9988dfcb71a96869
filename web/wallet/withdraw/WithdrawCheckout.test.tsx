// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { useAppState } from '../../core/state/app_state';
import { createFakeCheckoutKit, installCheckoutKit } from '../deposit/checkout_kit';
import { beginCheckoutWithdrawal, switchWithdrawIntegration } from './WithdrawCheckout';
import { useWithdrawDialog } from './withdraw_store';

const WALLET = '0x00000000000000000000000000000000000a11ce';
const L1 = 31337;
const initial = useAppState.getState();

function account() {
  useAppState.setState({
    l1Address: WALLET,
    accountIndex: 12,
    accountTradingMode: 1,
    assetMetas: {
      3: { asset_id: 3, symbol: 'USDC', size_decimals: 6, min_withdrawal_amount: '1' },
      20: { asset_id: 20, symbol: 'SPY', size_decimals: 4, min_withdrawal_amount: '0.1' },
    } as never,
    l1Info: { ...initial.l1Info, l1_providers: [{ chainId: String(L1) }] } as never,
  });
}

afterEach(() => {
  installCheckoutKit(null);
  useAppState.setState(initial, true);
  useWithdrawDialog.setState({ isModalOpen: false, isFunkitModalOpen: false, withdrawType: null });
});

describe('the kit withdrawal on the page', () => {
  it("begins with the account's wallet, assets and L1 chain, and marks the kit open", async () => {
    const kit = createFakeCheckoutKit();
    installCheckoutKit(kit);
    account();
    beginCheckoutWithdrawal();
    await Promise.resolve();
    expect(useWithdrawDialog.getState()).toMatchObject({ isFunkitModalOpen: true, isModalOpen: false });
    const began = kit.began[0]!;
    if (began.kind !== 'withdrawal') throw new Error('a deposit began');
    expect(began.withdrawal).toMatchObject({ walletAddress: WALLET, sourceTokens: ['USDC'], minSecureWithdrawal: { USDC: '1', SPY: '0.1' } });
    expect(began.config.appName).toBe('Quarvel');
    // the chain the page reads as its L1 is the only one a secure withdrawal is sent for
    await expect(began.withdrawal.secureWithdraw({ assetIndex: 3, amount: '1', chainId: 1 })).rejects.toThrow('Unexpected withdrawal chain');
  });

  it('opens the own dialog when there is no kit', () => {
    account();
    beginCheckoutWithdrawal();
    expect(useWithdrawDialog.getState()).toMatchObject({ isFunkitModalOpen: false, isModalOpen: true });
  });

  it('the switch to Classic stores the choice, closes the kit and opens the own dialog; NEW does the opposite', async () => {
    const kit = createFakeCheckoutKit();
    installCheckoutKit(kit);
    account();
    beginCheckoutWithdrawal();
    await Promise.resolve();
    switchWithdrawIntegration('quarvel');
    expect(kit.closed).toBe(1);
    expect(layoutPreferencesStore.getState().layoutPreferences.withdrawMethodV2).toBe('quarvel');
    expect(useWithdrawDialog.getState()).toMatchObject({ isFunkitModalOpen: false, isModalOpen: true });
    switchWithdrawIntegration('funkit');
    await Promise.resolve();
    expect(layoutPreferencesStore.getState().layoutPreferences.withdrawMethodV2).toBe('funkit');
    expect(useWithdrawDialog.getState()).toMatchObject({ isFunkitModalOpen: true, isModalOpen: false });
    expect(kit.began.map((b) => b.kind)).toEqual(['withdrawal', 'withdrawal']);
  });
});
