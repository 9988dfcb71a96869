// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../../core/init/init_common_package';
import { useAppState } from '../../core/state/app_state';
import type { AppState } from '../../core/state/slices';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { asset, balance, perpsMarket, position, spotMarket, stateWith, token } from '../../core/state/testing/fixtures';
import type { AccountEntry, AccountExistence, MarketStats } from '../../core/state/types';
import { useCrossRiskState } from '../positions/CrossMarginRisk';
import AccountOverviewPanel from './AccountOverviewPanel';
import { accountOverviewTexts, selectAccountOverview } from './account_overview';

beforeEach(() => {
  initCoreForTest();
  useCrossRiskState.setState({ shown: false });
});
afterEach(() => {
  cleanup();
  resetCommonPackageForTests();
});

const mark = (id: number, price: number): MarketStats => ({ market_id: id, mark_price: price, mid_price: price });

/**
 * 1,000 USDC of cross collateral and a cross BTC long of 2 entered at 100, marked at 110, at 10 %
 * initial margin: account value 1,000 + 20 = 1,020; requirement 2 x 110 x 10 % = 22; usage
 * 22 / 1,020 = 2.156 %; leverage 220 / 1,020 = 0.21x; free for a market buy 1,020 - 22 = 998.
 */
function fixture(fields: Partial<AppState> = {}, entry: Partial<AccountEntry> = {}): Partial<AppState> {
  return {
    tokens: [token('BTC'), token('ETH')],
    perpsOrderBookMetas: { 1: perpsMarket(1, 'BTC') },
    spotOrderBookMetas: { 2048: spotMarket(2048, 'ETH/USDC', 2, 3) },
    assetMetas: { 2: asset(2, 'ETH'), 3: asset(3, 'USDC') },
    assetsStats: { 2: { index_price: 2000 }, 3: { index_price: 1 } },
    perpsMarketsStats: { 1: mark(1, 110) },
    currentMarketId: 1,
    accountIndex: 7,
    accountTradingMode: 1,
    orderBookMetasLoaded: true,
    accountExistence: 'Exists',
    accounts: {
      7: {
        positions: { 1: position(1, 2, 100) },
        assetBalances: { 3: balance(3, { margin_balance: 1000 }), 2: balance(2, { balance: 0.5, margin_mode: 'disabled' }) },
        activeOrders: {},
        ...entry,
      } as AccountEntry,
    },
    ...fields,
  };
}

describe('account overview figures', () => {
  it.each<[string, Partial<AppState>, Partial<AccountEntry>, Record<string, string>]>([
    ['a cross long on a perpetual market', {}, {}, { accountValue: '$1,020.00', crossMarginUsage: '2.15%', availableToTrade: '$998.00', leverage: '0.2x' }],
    ['the same account on a spot market: the quote asset available', { currentMarketId: 2048 }, {}, { accountValue: '$1,020.00', availableToTrade: '998.00 USDC' }],
    ['no positions: no leverage used, nothing required', {}, { positions: {} }, { accountValue: '$1,000.00', crossMarginUsage: '0%', leverage: '0x', availableToTrade: '$1,000.00' }],
    // a long of 20 entered at 100 and marked at 40 loses 1,200 of the 1,000
    ['a value below zero: usage is infinite', { perpsMarketsStats: { 1: mark(1, 40) } }, { positions: { 1: position(1, 20, 100) } }, { accountValue: '-$200.00', crossMarginUsage: '∞', availableToTrade: '$0.00' }],
    ['positions and balances still loading', {}, { positions: undefined, assetBalances: undefined }, { accountValue: '-', crossMarginUsage: '-', availableToTrade: '-', leverage: '-' }],
  ])('%s', (_name, fields, entry, expected) => {
    const texts = accountOverviewTexts(selectAccountOverview(stateWith(fixture(fields, entry))));
    expect(texts).toMatchObject(expected);
  });
});

describe('account panel', () => {
  const show = (fields: Partial<AppState>, entry: Partial<AccountEntry> = {}) => {
    act(() => useAppState.setState(fixture(fields, entry)));
    return render(<AccountOverviewPanel />);
  };

  it('without a wallet offers to connect one and shows no figures', () => {
    show({ accountExistence: 'NoWallet', showWalletOptions: false });
    expect(screen.queryByTestId('account-overview-value')).toBeNull();
    fireEvent.click(screen.getByTestId('gate-cta-connect'));
    expect(useAppState.getState().showWalletOptions).toBe(true);
  });

  it.each<AccountExistence>(['Deciding', 'ShouldDeposit', 'KeysDontMatch', 'DepositInProgress'])('%s: no figures and no state name on screen', (existence) => {
    show({ accountExistence: existence });
    expect(screen.queryByTestId('account-overview-value')).toBeNull();
    expect(screen.getByTestId('account-overview').textContent).not.toContain(existence);
  });

  it("shows the account's figures", () => {
    show({});
    expect(screen.getByTestId('account-overview-value').textContent).toBe('$1,020.00');
    expect(screen.getByTestId('account-overview-usage').textContent).toBe('2.15%');
    expect(screen.getByTestId('account-overview-available').textContent).toBe('$998.00');
    expect(screen.getByTestId('account-overview-leverage').textContent).toBe('0.2x');
    expect(screen.queryByTestId('cross-margin-risk')).toBeNull();
  });

  it('watches the cross margin usage: above 100 % the critical alert, with the close of the largest position', () => {
    // a long of 100 at 100 with 11 % initial margin: 1,100 required of 1,000
    show({ perpsMarketsStats: { 1: mark(1, 100) } }, { positions: { 1: position(1, 100, 100, { initial_margin_fraction: 1100 }) } });
    expect(screen.getByTestId('account-overview-usage').textContent).toBe('110%');
    expect(screen.getByTestId('cross-margin-risk-critical')).toBeTruthy();
    expect(screen.getByTestId('cross-margin-risk-close').textContent).toBe('Close BTC');
  });
});
