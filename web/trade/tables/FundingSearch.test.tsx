// @vitest-environment happy-dom
import { act, cleanup, render } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetCommonPackageForTests } from '../../core/init/init_common_package';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { perpsMarket } from '../../core/state/testing/fixtures';
import { defaultTableFilters, useAppState } from '../../core/state';
import { FundingHistoryTable } from './HistoryTables';
import { fundingMarketIds } from './model/funding';

const markets = [perpsMarket(1, 'ETH', { strategy_index: 2 } as never), perpsMarket(2, 'BTC', { strategy_index: 2 } as never), perpsMarket(3, 'ETHFI', { strategy_index: 5 } as never)];

describe('funding market ids of a pool page', () => {
  it.each([
    ['neither index nor search: no restriction', undefined, '', undefined],
    ['the strategy index', 2, '', [1, 2]],
    ['the search', undefined, ' eth', [1, 3]],
    ['both', 2, 'eth', [1]],
    ['nothing matches: an empty list', 5, 'btc', []],
  ])('%s', (_name, index, search, ids) => expect(fundingMarketIds(markets, index, search)).toEqual(ids));
});

const positionFunding = vi.fn();
const initial = useAppState.getState();

beforeEach(() => {
  initCoreForTest({ apiClients: { accountApi: { positionFunding } as never } });
  useAppState.setState({ ...initial, perpsOrderBookMetas: Object.fromEntries(markets.map((m) => [m.market_id, m])), tableFilters: defaultTableFilters() });
  positionFunding.mockReset();
  positionFunding.mockResolvedValue({ code: 200, position_fundings: [], next_cursor: '' });
});

afterEach(() => {
  cleanup();
  resetCommonPackageForTests();
  vi.useRealTimers();
});

const step = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

describe('the funding table on a pool page', () => {
  it('asks with the searched markets 300 ms after typing; a search matching nothing asks nothing', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const view = (search: string) => (
      <QueryClientProvider client={client}>
        <FundingHistoryTable accountIndex={9} allowActions={false} unfiltered marketSearch={search} />
      </QueryClientProvider>
    );
    const { rerender } = render(view(''));
    await step(10);
    expect(positionFunding).toHaveBeenCalledTimes(1);
    expect(positionFunding.mock.calls[0][0].market_ids).toBeUndefined();

    rerender(view('btc'));
    await step(299);
    expect(positionFunding).toHaveBeenCalledTimes(1);
    await step(30);
    expect(positionFunding).toHaveBeenCalledTimes(2);
    expect(positionFunding.mock.calls[1][0].market_ids).toEqual([2]);

    rerender(view('zzz'));
    await step(400);
    expect(positionFunding).toHaveBeenCalledTimes(2);
  });
});
