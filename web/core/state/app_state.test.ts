import { describe, expect, it } from 'vitest';
import { useAppState } from './app_state';
import { initCoreForTest } from './testing/core_services';
import type { PerpsMarketMeta, Token } from './types';

describe("the page's store", () => {
  it('is emptied of the built-in markets, assets and tokens when the core starts in a partner edition', () => {
    useAppState.setState({
      perpsOrderBookMetas: { 0: { market_id: 0 } as PerpsMarketMeta },
      assetMetas: { 3: { asset_id: 3 } as never },
      tokens: [{ symbol: 'ETH', backend_symbol: 'ETH' } as Token],
    });
    initCoreForTest({ env: 'pexa-mainnet' });
    expect(useAppState.getState()).toMatchObject({ perpsOrderBookMetas: {}, spotOrderBookMetas: {}, assetMetas: {}, tokens: [] });
  });
});
