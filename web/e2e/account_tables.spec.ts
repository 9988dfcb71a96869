// The account tables in Chromium over the testbed: a pool account (whose positions, trades and
// balances the stream gives without a signing key) gets positions and funding through the
// testbed's control API, and a harness page shows its tables with the page's stream client and
// store. The harness is built into a temporary folder and served beside the testbed.
import type { APIRequestContext, Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { serveHarness } from './harness_server';
import { TESTBED } from './ports';

const CONTROL = `${TESTBED}/__testbed`;

const harness = serveHarness(new URL('./tables_harness/vite.config.ts', import.meta.url));

test.beforeEach(async ({ page, request }) => {
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await request.post(`${CONTROL}/stream`, { data: { ignore_subscribes: false } });
});

test.afterEach(async ({ request }) => {
  // the stream answers subscribes again for the specs that follow
  await request.post(`${CONTROL}/stream`, { data: { ignore_subscribes: false } });
});

let wallet = 0x7ab1e000;

/** A pool account with a long ETH and a short BTC position, and one funding payment. */
async function poolWithPositions(request: APIRequestContext): Promise<number> {
  const address = `0x${(wallet++).toString(16).padStart(40, '0')}`;
  const created = await request.post(`${CONTROL}/accounts`, { data: { l1_address: address, account_type: 2, collateral: '100000000000' } });
  expect(created.ok()).toBe(true);
  const account = ((await created.json()) as { account: { index: number } }).account.index;
  for (const [market, side, size] of [
    [0, 'buy', 10_000],
    [1, 'sell', 10_000],
  ] as const) {
    const trade = await request.post(`${CONTROL}/trades`, { data: { type: 'liquidation', account_index: account, market_id: market, side, size } });
    expect(trade.ok(), await trade.text()).toBe(true);
  }
  expect((await request.post(`${CONTROL}/funding`, { data: { rates: { '0': '0.0100', '1': '0.0100' } } })).ok()).toBe(true);
  return account;
}

async function open(page: Page, account: number, query = ''): Promise<void> {
  await page.goto(`${harness.origin}/${query ? `?${query}&` : '?'}rest=${encodeURIComponent(TESTBED)}&account=${account}`);
}

const positionRows = (page: Page) => page.getByTestId('positions-table').locator('tbody tr[data-index]');

test.describe('account tables on the testbed', () => {
  test('positions show with their count, and the side filter clears a selection', async ({ page, request }) => {
    const account = await poolWithPositions(request);
    await open(page, account);
    await expect(page.getByTestId('tab-count-positions')).toHaveText('(2)', { timeout: 20_000 });
    await expect(positionRows(page)).toHaveCount(2);

    await page.getByTestId('positions-select-button').click();
    await page.locator('[data-testid^="select-row-"]').first().check();
    await expect(page.getByTestId('positions-selected-count')).toHaveText('1');
    await page.getByTestId('positions-side-filter-bids').click();
    // the selection went with the filter change, and only the long is listed
    await expect(page.getByTestId('positions-selected-count')).toHaveCount(0);
    await expect(page.getByTestId('positions-select-button')).toBeVisible();
    await expect(positionRows(page)).toHaveCount(1);
    await expect(positionRows(page).first()).toContainText('ETH');
  });

  test('tab=funding_history selects that tab and leaves the address; an unknown tab is ignored', async ({ page, request }) => {
    const account = await poolWithPositions(request);
    await open(page, account, 'tab=funding_history');
    await expect(page.getByTestId('tab-funding_history')).toHaveAttribute('aria-selected', 'true', { timeout: 20_000 });
    await expect.poll(() => new URL(page.url()).searchParams.has('tab')).toBe(false);
    await expect(page.getByTestId('funding-history-table').locator('tbody tr[data-index]').first()).toBeVisible({ timeout: 20_000 });

    await open(page, account, 'tab=nonsense');
    await expect(page.getByTestId('tab-positions')).toHaveAttribute('aria-selected', 'true', { timeout: 20_000 });
    expect(new URL(page.url()).searchParams.get('tab')).toBe('nonsense');
  });

  test('hidePnl masks PnL and margin but not funding', async ({ page, request }) => {
    const account = await poolWithPositions(request);
    await open(page, account);
    await expect(positionRows(page)).toHaveCount(2, { timeout: 20_000 });
    await page.evaluate(() => (window as unknown as { tablesHarness: { setPreference(k: string, v: unknown): void } }).tablesHarness.setPreference('hidePnl', true));
    const eth = positionRows(page).filter({ hasText: 'ETH' });
    await expect(eth.locator('[data-testid$="_unrealizedPnl"]')).toHaveText('***');
    await expect(eth.locator('[data-testid$="_margin"]')).toContainText('***');
    await expect(eth.locator('[data-testid$="_funding"]')).toHaveText(/\$/);
    await expect(eth.locator('[data-testid$="_funding"]')).not.toContainText('***');
  });

  test('ignored subscribes lead to the channel error state', async ({ page, request }) => {
    const account = await poolWithPositions(request);
    await request.post(`${CONTROL}/stream`, { data: { ignore_subscribes: true } });
    await page.clock.install();
    await open(page, account);
    // the tables mount once the account channels have been asked for
    await expect(page.getByTestId('tab-positions')).toBeVisible({ timeout: 20_000 });
    await expect(page.getByTestId('table-loading-row').first()).toBeVisible();
    // ten subscribe sends 3, 6, 10 and then 15 s apart
    for (let i = 0; i < 14; i++) await page.clock.runFor(15_000);
    await expect(page.getByText('channel_subscribe_something_went_wrong')).toBeVisible({ timeout: 20_000 });
  });

  test('on mobile there is no strategies tab and the side control cycles', async ({ page, request }) => {
    const account = await poolWithPositions(request);
    await page.setViewportSize({ width: 390, height: 800 });
    await open(page, account);
    await expect(page.getByTestId('tab-positions')).toBeVisible({ timeout: 20_000 });
    await expect(page.getByTestId('tab-strategies')).toHaveCount(0);
    const sides: string[] = [];
    for (let i = 0; i < 3; i++) {
      await page.getByTestId('positions-side-filter').click();
      sides.push(await page.evaluate(() => (window as unknown as { tablesHarness: { filters(): { side: string } } }).tablesHarness.filters().side));
    }
    expect(sides).toEqual(['bids', 'asks', 'all']);

    // each position is a collapsible row: market, value and PnL in its summary, the rest inside
    const rows = page.getByTestId('positions-table').getByTestId('mobile-expandable-list').locator('[data-index]');
    await expect(rows).toHaveCount(2, { timeout: 20_000 });
    const eth = rows.filter({ hasText: 'ETH' });
    const btc = rows.filter({ hasText: 'BTC' });
    await expect(eth.locator('[data-side]')).toHaveAttribute('data-side', 'long');
    await expect(btc.locator('[data-side]')).toHaveAttribute('data-side', 'short');
    await expect(eth).toContainText('unrealized_pnl_title');
    await expect(eth).not.toContainText('funding');
    await eth.locator('[aria-expanded]').click();
    await expect(eth.locator('[aria-expanded]')).toHaveAttribute('aria-expanded', 'true');
    await expect(eth).toContainText('funding');
    await expect(eth).toContainText('entry_price');
    await expect(btc).not.toContainText('funding');

    // a tap on another market's cell opens that market; its row stays folded
    await btc.getByTestId('mobile-market-link').click();
    await expect.poll(() => new URL(page.url()).pathname).toBe('/trade/BTC');
    await expect(btc.locator('[aria-expanded]')).toHaveAttribute('aria-expanded', 'false');
  });

  test('a liquidation price inside the market\'s price-cap band is marked', async ({ page, request }) => {
    // 2,000 USDC behind a 0.1 BTC short: liquidated some 20 % above the mark, inside a 50 % cap
    const address = `0x${(wallet++).toString(16).padStart(40, '0')}`;
    const created = await request.post(`${CONTROL}/accounts`, { data: { l1_address: address, account_type: 2, collateral: '2000' } });
    const account = ((await created.json()) as { account: { index: number } }).account.index;
    const trade = await request.post(`${CONTROL}/trades`, { data: { type: 'liquidation', account_index: account, market_id: 1, side: 'sell', size: 10_000 } });
    expect(trade.ok(), await trade.text()).toBe(true);
    const cap = (market: number, bps: number) => request.post(`${CONTROL}/markets/config`, { data: { market_id: market, price_cap_bps: bps } });
    expect((await cap(1, 5000)).ok()).toBe(true);
    try {
      await open(page, account);
      const btc = positionRows(page).filter({ hasText: 'BTC' });
      await expect(btc.getByTestId('liquidation-price-within-cap')).toBeVisible({ timeout: 20_000 });
      await expect(btc.getByTestId('liquidation-price-within-cap')).toHaveAttribute('title', 'liq_price_reachable_while_closed');
    } finally {
      await cap(1, 0);
    }
  });
});
