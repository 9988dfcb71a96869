// @vitest-environment happy-dom
// The account's binary-options history lists read 100 rows a page: the next page starts at the
// last answer's cursor, and the list ends where the exchange names no further page.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetCommonPackageForTests } from '../../core/init/init_common_package';
import { useAppState } from '../../core/state/app_state';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { useBOInactiveOrders, useBOTradeHistory } from './queries';

const rows = (n: number, from: number) => Array.from({ length: n }, (_, i) => ({ id: from + i }));
// two pages: 100 rows naming a cursor, then 30 rows without one
const answer = (request: { cursor?: string }, key: 'orders' | 'trades') =>
  request.cursor === 'p2' ? { code: 200, [key]: rows(30, 100) } : { code: 200, [key]: rows(100, 0), next_cursor: 'p2' };
const accountInactiveOrders = vi.fn(async (r: { cursor?: string }) => answer(r, 'orders'));
const trades = vi.fn(async (r: { cursor?: string }) => answer(r, 'trades'));

beforeEach(() => {
  accountInactiveOrders.mockClear();
  trades.mockClear();
  initCoreForTest({ apiClients: { orderApi: { accountInactiveOrders, trades } as never } });
  useAppState.setState({ accountIndex: 7, accountExistence: 'Exists' } as never);
});
afterEach(() => resetCommonPackageForTests());

interface Paged {
  data?: { pages: readonly unknown[] };
  hasNextPage: boolean;
  fetchNextPage: () => Promise<unknown>;
}

const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>{children}</QueryClientProvider>;

describe('binary-options history paging', () => {
  it.each([
    ['order history', (): Paged => useBOInactiveOrders({ market_id: 3 }), accountInactiveOrders, 'orders'],
    ['trade history', (): Paged => useBOTradeHistory({ market_id: 3 }), trades, 'trades'],
    ['settled positions', (): Paged => useBOTradeHistory({ type: 'market-settlement' }), trades, 'trades'],
  ] as const)('%s: 100 rows, then the next 100 from the cursor, then no further page', async (_, hook, api, key) => {
    const { result } = renderHook(hook, { wrapper });
    await waitFor(() => expect(result.current.data?.pages).toHaveLength(1));
    expect(api).toHaveBeenCalledTimes(1);
    expect(api.mock.calls[0]![0]).toMatchObject({ account_index: 7, limit: 100 });
    expect(api.mock.calls[0]![0]).not.toHaveProperty('cursor');
    expect(result.current.hasNextPage).toBe(true);

    await act(async () => void (await result.current.fetchNextPage()));
    await waitFor(() => expect(result.current.data?.pages).toHaveLength(2));
    expect(api.mock.calls[1]![0]).toMatchObject({ account_index: 7, limit: 100, cursor: 'p2' });
    const all = (result.current.data?.pages ?? []).flatMap((p) => (p as unknown as Record<string, { id: number }[]>)[key] ?? []);
    expect(all.map((r) => r.id)).toEqual(rows(130, 0).map((r) => r.id));
    expect(result.current.hasNextPage).toBe(false);
  });
});
