// @vitest-environment happy-dom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultPreferences, useAppState } from '../../core/state';
import { perpsMarket, spotMarket, token } from '../../core/state/testing/fixtures';
import OrderFormPanel from '../order/form/OrderFormPanel';
import { TradableMarketGate } from './InactiveMarket';
import { MobileTradeFooter } from './MarketHeader';
import { buildSettings } from '../../services/build_settings';
import { formatUsd, openInterestLimit } from '../../core/state';
import { MarketIntroDialog, renderIntroduction } from './MarketIntroDialog';

beforeEach(() => {
  useAppState.setState({
    tokens: [token('ETH'), token('NEWCO', { categories: ['UPCOMING'] }), token('LUNA')],
    perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH'), 3: perpsMarket(3, 'LUNA', { status: 'inactive' }) },
    spotOrderBookMetas: { 2048: spotMarket(2048, 'ETH/USDC', 1, 3) },
    currentMarketId: 0,
    preferences: defaultPreferences(),
  });
});
afterEach(cleanup);

function Page() {
  return (
    <>
      <TradableMarketGate>
        <button type="button">Place Order</button>
      </TradableMarketGate>
      <MobileTradeFooter onOpenOrderSheet={() => undefined} />
    </>
  );
}

describe('the trade page of a market that does not trade', () => {
  it.each([
    ['a delisted market', 3, 'delisted', 'LUNA has been delisted and no longer trades.'],
    ['an upcoming market', -3, 'upcoming', 'NEWCO has not started trading yet.'],
  ] as const)('%s shows its notice in place of the order entry and offers no Buy or Sell', (_, id, state, text) => {
    useAppState.setState({ currentMarketId: id });
    render(<Page />);
    const notice = screen.getByTestId('inactive-market');
    expect(notice.dataset.state).toBe(state);
    expect(notice.textContent).toContain(text);
    expect(screen.queryByRole('button', { name: 'Place Order' })).toBeNull();
    expect(screen.queryByTestId('mobile-trade-footer')).toBeNull();
  });

  it('gives the order entry and the footer back when the page moves on to a trading market', () => {
    useAppState.setState({ currentMarketId: 3 });
    render(<Page />);
    expect(screen.getByTestId('inactive-market')).toBeTruthy();
    act(() => useAppState.setState({ currentMarketId: 0 }));
    expect(screen.queryByTestId('inactive-market')).toBeNull();
    expect(screen.getByRole('button', { name: 'Place Order' })).toBeTruthy();
    expect(screen.getByTestId('mobile-buy')).toBeTruthy();
  });

  it('keeps the order panel free of any form or leverage button on a delisted market', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    useAppState.setState({ currentMarketId: 3 });
    render(<OrderFormPanel />);
    expect(screen.getByTestId('inactive-market').dataset.state).toBe('delisted');
    expect(screen.queryAllByRole('textbox')).toEqual([]);
    expect(screen.queryAllByRole('button')).toEqual([]);
    expect(log).not.toHaveBeenCalled();
    log.mockRestore();
  });

  it('does not offer "Enable Trading" for an isolated-only market that no longer trades', () => {
    // market_flags 1: isolated margin only, while the account would start in cross margin
    useAppState.setState({
      perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH', { market_flags: 1 }), 3: perpsMarket(3, 'LUNA', { status: 'inactive', market_flags: 1 }) },
    });
    const { unmount } = render(<MarketIntroDialog />);
    expect(screen.getByRole('button', { name: 'Enable Trading' })).toBeTruthy();
    unmount();
    act(() => useAppState.setState({ currentMarketId: 3 }));
    render(<MarketIntroDialog />);
    expect(screen.queryByRole('button', { name: 'Enable Trading' })).toBeNull();
  });
});

describe('the market introduction dialog', () => {
  const config = (liquidation_mode: number) => ({
    market_margin_mode: 0,
    insurance_fund_account_index: 281474976710655,
    liquidation_mode,
    force_reduce_only: false,
    trading_hours: '',
    rfq_enabled: false,
  });
  let docs = '';
  beforeEach(() => {
    docs = buildSettings.outside.docs;
    buildSettings.outside.docs = 'https://docs.example/';
  });
  afterEach(() => {
    buildSettings.outside.docs = docs;
  });

  it('shows a perpetual market in liquidation mode with its leverage, the mode and the documentation link', () => {
    // min initial margin 500 / 10,000 = 5 % -> 20x; no announcement text and no margin change: the mode alone opens it
    useAppState.setState({ perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH', { market_config: config(1) }) } });
    render(<MarketIntroDialog />);
    expect(screen.getByTestId('market-intro-header').textContent).toBe('Trade ETH with up to 20x leverage');
    const mode = screen.getByTestId('market-liquidation-mode');
    expect(mode.textContent).toContain('liquidation mode');
    expect(screen.getByRole('link', { name: 'Docs' }).getAttribute('href')).toBe('https://docs.example/trading/liquidation-mode');
    expect(screen.getByRole('button', { name: 'Got it' })).toBeTruthy();
  });

  it.each([
    ['a perpetual market out of liquidation mode', 0, perpsMarket(0, 'ETH', { market_config: config(0) })],
    ['a spot market', 2048, spotMarket(2048, 'ETH/USDC', 1, 3)],
  ] as const)('stays closed for %s without announcement or margin change', (_, id, market) => {
    useAppState.setState({ currentMarketId: id, perpsOrderBookMetas: { 0: id === 0 ? market : perpsMarket(0, 'ETH') } });
    render(<MarketIntroDialog />);
    expect(screen.queryByTestId('market-intro')).toBeNull();
  });

  it.each([
    // the limit still loading: its place is a skeleton
    ['while the limit loads', true, 'Open interest is capped at .<img src=x>'],
    ['once the limit is known', false, 'Open interest is capped at $100,000,000.<img src=x>'],
  ] as const)('renders an announcement %s, with only its mapped tags as elements', (_, loading, text) => {
    const limit = formatUsd(openInterestLimit(100_000_000_000_000) ?? 0, { digits: 0 });
    render(<div data-testid="text">{renderIntroduction(`Open interest is capped at <loader>${limit}</loader>.<br/><img src=x>`, loading)}</div>);
    const body = screen.getByTestId('text');
    expect(body.textContent).toBe(text);
    expect(screen.queryByTestId('market-intro-loader') !== null).toBe(loading);
    expect(body.querySelector('br')).not.toBeNull();
    expect(body.querySelector('img')).toBeNull();
  });
});
