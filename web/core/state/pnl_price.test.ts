import { beforeEach, describe, expect, it } from 'vitest';
import { selectPositionPnlPrice } from './account_selectors';
import { useAppState } from './app_state';
import { perpsMarket } from './testing/fixtures';
import type { AppState } from '.';

const initial = useAppState.getState();

describe('the price a position line reads its PnL at', () => {
  beforeEach(() => {
    useAppState.setState(initial, true);
    useAppState.setState({
      perpsOrderBookMetas: { 1: perpsMarket(1, 'ETH'), 7: perpsMarket(7, 'XAU') },
      tokens: [
        { symbol: 'XAU', backend_symbol: 'XAU', asset_type: 'RWA', is_allowed_mainnet: true, categories: [] },
        { symbol: 'ETH', backend_symbol: 'ETH', asset_type: 'CRYPTO', is_allowed_mainnet: true, categories: [] },
      ],
    } as unknown as Partial<AppState>);
  });

  it.each([
    ['a crypto market reads the mark', 1, { mark_price: 2000, mid_price: 2010 }, 2000],
    ['a real-world-asset market reads the mid', 7, { mark_price: 2400, mid_price: 2405.5 }, 2405.5],
    ['a real-world-asset market without a mid reads the mark', 7, { mark_price: 2400, mid_price: 0 }, 2400],
    ['no statistics: 0', 7, undefined, 0],
  ])('%s', (_, marketId, stats, price) => {
    useAppState.setState({ perpsMarketsStats: stats ? { [marketId]: stats } : {} } as unknown as Partial<AppState>);
    expect(selectPositionPnlPrice(useAppState.getState(), { marketId })).toBe(price);
  });
});
