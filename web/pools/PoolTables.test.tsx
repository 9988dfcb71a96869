// @vitest-environment happy-dom
// The pool page's tables: the pool's open orders come only from the signed-in account's orders
// channel, so their tab is offered only while the pool itself is that account.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../core/init/init_common_package';
import { initCoreForTest } from '../core/state/testing/core_services';
import { defaultTableFilters, useAppState } from '../core/state';
import { order, perpsMarket, position } from '../core/state/testing/fixtures';
import { useWebSocketState } from '../core/stream';
import { PoolTables } from './PoolTables';

const POOL = 140_737_488_356_328;
const eth = perpsMarket(1, 'ETH');

beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLElement.prototype, 'offsetWidth', { configurable: true, get: () => 1200 });
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => 1200 });
  HTMLElement.prototype.getBoundingClientRect = function () {
    return { x: 0, y: 0, top: 0, left: 0, bottom: 600, right: 1200, width: 1200, height: 600, toJSON: () => ({}) } as DOMRect;
  };
});

const initial = useAppState.getState();

function seed(signedIn: number) {
  useAppState.setState({
    ...initial,
    accountIndex: signedIn,
    accountExistence: 'Exists',
    currentMarketId: 1,
    perpsOrderBookMetas: { 1: eth },
    spotOrderBookMetas: {},
    perpsMarketsStats: { 1: { market_id: 1, mark_price: 110 } },
    tableFilters: defaultTableFilters(),
    accounts: {
      [POOL]: {
        positions: { 1: position(1, 2, 100) },
        activeOrders: { 1: [order(1, false, 1, 90, { order_id: 'p1', created_at: 1, updated_at: 1 })] },
        inactiveOrders: {},
        trades: {},
        assetBalances: {},
      },
    },
  });
  const channels: Record<string, { retries: number; timeout: null }> = {};
  for (const kind of ['account_all_orders', 'account_all_positions_fe', 'account_all_assets']) channels[`${kind}/${POOL}`] = { retries: 1, timeout: null };
  useWebSocketState.setState({ channels });
}

function renderTables() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <PoolTables poolIndex={POOL} />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  initCoreForTest();
});

afterEach(() => {
  cleanup();
  resetCommonPackageForTests();
});

describe('pool tables', () => {
  it('list the pool’s open orders while the pool is the signed-in account', async () => {
    seed(POOL);
    renderTables();
    fireEvent.click(screen.getByTestId('pool-tab-open-orders'));
    await waitFor(() => expect(within(screen.getByTestId('open-orders-table')).queryAllByTestId(/^row-\d+$/)).toHaveLength(1));
  });

  it('offer no open-orders tab to anyone else, since no channel carries them', () => {
    seed(1001);
    renderTables();
    expect(screen.getByTestId('pool-tab-positions')).toBeTruthy();
    expect(screen.queryByTestId('pool-tab-open-orders')).toBeNull();
  });
});
