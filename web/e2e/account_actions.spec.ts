// The account tables' bulk actions on the built page against the testbed: a signed-in account with
// positions and resting orders set through the control API cancels all its orders (which then show
// once each in the order history), closes all its positions, extends an order's expiry, and switches
// to the unified trading mode to turn an asset's collateral role off and on and move it into margin.
// The testbed's journal shows what the page sent; its state shows the effect.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { journalMark, sentTypes } from './journal';
import { control, createAccountAndSignIn } from './test_wallet';

const state = (index: number) => control(`/accounts/state?index=${index}`);

async function openTrade(page: Page): Promise<void> {
  await page.goto('/trade/ETH');
  await expect(page.getByTestId('user-orders-table')).toBeVisible({ timeout: 30_000 });
}

test.describe('account table actions on the testbed', () => {

  test('cancel all orders, then close all positions (standard session)', async ({ page }) => {
    // orders placed, cancelled as one, then positions closed as one, each signed and followed on the exchange: up to 26 s, on two cores or a busy machine
    test.setTimeout(60_000);
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '100000' });
    await control('/accounts/state', {
      index: accountIndex,
      positions: [
        { market_id: 0, size: '0.5', entry_price: '3000' },
        { market_id: 1, size: '-0.01', entry_price: '60000' },
      ],
    });
    await control('/accounts/orders', {
      index: accountIndex,
      orders: [
        { market_id: 0, side: 'buy', price: 100_000, size: 100 },
        { market_id: 0, side: 'buy', price: 100_100, size: 100 },
        { market_id: 1, side: 'buy', price: 500_000, size: 100 },
      ],
    });
    await openTrade(page);

    await page.getByTestId('tab-open_orders').click();
    await expect(page.getByTestId('open-orders-table').locator('tbody tr[data-index]')).toHaveCount(3, { timeout: 30_000 });
    let mark = await journalMark();
    await page.getByTestId('cancel-all-orders-button').click();
    const cancelDialog = page.getByTestId('cancel-orders-modal');
    await expect(cancelDialog.getByTestId('cancel-orders-row')).toHaveCount(3);
    await cancelDialog.getByTestId('confirm-cancel-all-orders-button').click();
    // the listed orders are all the account's orders in two markets: one cancel-all
    await expect.poll(() => sentTypes(mark), { timeout: 20_000 }).toEqual([16]);
    await expect.poll(async () => (await state(accountIndex)).open_orders.length, { timeout: 20_000 }).toBe(0);
    await expect(cancelDialog).toBeHidden();
    // the cancelled orders reach the history both live and on its REST page: each shows once. The
    // live cancels are in once the open orders are gone; the REST page once it has been answered and
    // the table has stopped loading.
    await expect(page.getByTestId('open-orders-table').locator('tbody tr[data-index]')).toHaveCount(0, { timeout: 30_000 });
    const restPage = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/v1/accountInactiveOrders', { timeout: 30_000 });
    await page.getByTestId('tab-order_history').click();
    await restPage;
    const historyTable = page.getByTestId('order-history-table');
    const history = historyTable.locator('tbody tr[data-index]');
    await expect(history).toHaveCount(3, { timeout: 30_000 });
    await expect(historyTable.locator('tbody tr:not([data-index])')).toHaveCount(0);
    await expect(history).toHaveCount(3);

    await page.getByTestId('tab-positions').click();
    await expect(page.getByTestId('positions-table').locator('tbody tr[data-index]')).toHaveCount(2, { timeout: 30_000 });
    mark = await journalMark();
    await page.getByTestId('close-all-positions-button').click();
    const closeDialog = page.getByTestId('close-all-positions-modal');
    await expect(closeDialog).toBeVisible();
    await closeDialog.getByTestId('confirm-close-all-positions-button').click();
    // two reduce-only market orders without a size, in one batch
    await expect.poll(() => sentTypes(mark), { timeout: 20_000 }).toEqual([14, 14]);
    await expect.poll(async () => (await state(accountIndex)).positions.filter((p: any) => Number(p.position) !== 0).length, { timeout: 20_000 }).toBe(0);
    await expect(closeDialog).toBeHidden({ timeout: 20_000 });
  });

  test('extend an order expiry (premium session): cancelled and placed again 28 days out', async ({ page }) => {
    // an order cancelled and placed again, both signed, after a premium sign-in: up to 21 s, on two cores or a busy machine
    test.setTimeout(50_000);
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '100000' });
    await control('/accounts/state', { index: accountIndex, tier: 1 });
    const soon = Date.now() + 2 * 86_400_000;
    const [orderId] = (await control('/accounts/orders', { index: accountIndex, orders: [{ market_id: 0, side: 'buy', price: 100_000, size: 100, expiry_ms: soon }] })).order_ids;
    await openTrade(page);
    await page.getByTestId('tab-open_orders').click();
    const extend = page.getByTestId('extend-order-button');
    await expect(extend).toBeEnabled({ timeout: 30_000 });
    // within 3 days of expiry: the warning colour
    await expect(extend).toHaveClass(/text-warn/);

    const mark = await journalMark();
    await extend.click();
    await page.getByTestId('extend-order-modal').getByTestId('extend-order-confirm').click();
    await expect.poll(() => sentTypes(mark), { timeout: 30_000 }).toEqual([15, 14]);
    await expect(page.getByText('Order extended')).toBeVisible({ timeout: 30_000 });
    const open = (await state(accountIndex)).open_orders;
    expect(open).toHaveLength(1);
    expect(open[0].order_id).not.toBe(orderId);
    expect(open[0].order_expiry).toBeGreaterThan(Date.now() + 27 * 86_400_000);
  });

  test('trading mode both ways, collateral off and on, and ETH moved into margin', async ({ page }) => {
    // six signed account changes, each followed on the exchange and in the page: up to 34 s, on two cores or a busy machine
    test.setTimeout(70_000);
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '10000' });
    // a new account's first key switches it to the unified mode on its own: wait for that first
    await expect.poll(async () => (await state(accountIndex)).trading_mode, { timeout: 60_000 }).toBe(1);
    await control('/accounts/state', { index: accountIndex, assets: { '1': '2' } });
    const eth = async () => (await state(accountIndex)).assets.find((a: any) => a.asset_id === 1);
    await openTrade(page);

    const modeButton = page.getByTestId('account-trading-mode-button');
    await expect(modeButton).toHaveText('Unified', { timeout: 30_000 });
    await modeButton.click();
    const modal = page.getByTestId('account-trading-mode-modal');
    const toSimple = modal.getByTestId('use-simple-trading-button');
    const toggle = modal.getByTestId('collateral-toggle-ETH');
    const confirm = page.getByTestId('asset-collateral-confirm');
    const collateral = async (text: string, mode: string) => {
      await expect(toggle).toHaveText(text, { timeout: 20_000 });
      const mark = await journalMark();
      await toggle.click();
      await confirm.click();
      await expect.poll(() => sentTypes(mark), { timeout: 20_000 }).toEqual([42]);
      await expect.poll(async () => (await eth()).margin_mode, { timeout: 20_000 }).toBe(mode);
      await expect(confirm).toBeHidden({ timeout: 20_000 });
    };

    // ETH is collateral in the unified mode, which keeps the simple mode out of reach until it is off
    await expect(toggle).toHaveText('Disable', { timeout: 20_000 });
    await expect(toSimple).toBeDisabled();
    await collateral('Disable', 'disabled');
    let mark = await journalMark();
    await toSimple.click();
    await expect.poll(() => sentTypes(mark), { timeout: 20_000 }).toEqual([41]);
    await expect.poll(async () => (await state(accountIndex)).trading_mode, { timeout: 20_000 }).toBe(0);
    await expect(modal).toBeHidden({ timeout: 20_000 });
    await expect(modeButton).toHaveText('Simple');

    // and back to unified, where ETH is turned on again and 1.5 ETH of it moved into margin
    mark = await journalMark();
    await modeButton.click();
    await modal.getByTestId('use-unified-trading-button').click();
    await expect.poll(() => sentTypes(mark), { timeout: 20_000 }).toEqual([41]);
    await expect(modeButton).toHaveText('Unified', { timeout: 20_000 });
    await collateral('Enable', 'enabled');

    // a transfer to the account itself, from the spot route to the perps route
    mark = await journalMark();
    await modal.getByTestId('edit-margin-ETH').click();
    const margin = page.getByTestId('asset-margin-modal');
    await margin.getByTestId('asset-margin-input').fill('1.5');
    await margin.getByTestId('asset-margin-confirm').click();
    await expect.poll(() => sentTypes(mark), { timeout: 30_000 }).toEqual([12]);
    await expect
      .poll(
        async () => {
          const e = await eth();
          return [e.balance, e.margin_balance];
        },
        { timeout: 20_000 },
      )
      .toEqual(['0.5000', '1.5000']);
    await expect(margin).toBeHidden({ timeout: 20_000 });
  });
});
